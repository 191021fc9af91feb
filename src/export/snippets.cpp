/*
 * Holds the fixed HTML snippets of the navigationlinks layout and fills in their colour and font
 * placeholders. placeholderValues escapes the settings' colours and font for HTML or for CSS, and
 * farbzuweisung writes those values into one line. SnippetTable::htmldefs fills slots 1 to 27, and
 * at() hands them out. Snippets also carry placeholders that farbzuweisung leaves alone, such as
 * [gvr:Überschrift], [gvr:ID], [gvr:Titel], [gvr:Kopf], [gvr:Inhaltbreite] and [gvr:Menübreite],
 * so callers must replace those themselves.
 */
#include "snippets.h"

#include "exportrules.h"

#include "htmlescape.h"
#include "sitesettings.h"

namespace {
// at() returns a reference, so an index outside the table needs an empty string that outlives the
// call.
const QString kEmpty;
// Multi-line snippets join their lines with CR LF, never a bare LF.
const QLatin1String CRLF("\r\n");
} // namespace

QString &farbzuweisung(QString &line, const PlaceholderValues &v)
{
    // Every placeholder handled here starts with this text, so a line without it is returned at
    // once instead of being searched seven times.
    static const QString marker = QStringLiteral("[gvr:");
    // The order is fixed and parallel to values below: entries 0 to 5 are colours and entry 6 is
    // the font.
    static const QString placeholders[7] = {
        QStringLiteral("[gvr:Hintergrundfarbe]"), QStringLiteral("[gvr:Hintergrundfarbeaussen]"),
        QStringLiteral("[gvr:Textfarbe]"),        QStringLiteral("[gvr:Menütextfarbe]"),
        QStringLiteral("[gvr:Tabellenfarbe]"),    QStringLiteral("[gvr:Menüaktivfarbe]"),
        QStringLiteral("[gvr:Schriftart]"),
    };
    if (!line.contains(marker))
        return line;
    // values[i] fills placeholders[i].
    const QString *values[7] = { &v.hintergrund, &v.hintergrundaussen, &v.text, &v.menuetext,
                                 &v.tabelle,     &v.menueaktiv,        &v.schriftart };
    // A placeholder's value is read only when the line holds it; QString::replace does not
    // search the inserted text again, so a value holding its own placeholder is put in once.
    for (int i = 0; i < 7; ++i) {
        if (!line.contains(placeholders[i]))
            continue;
        // Colours get a leading "#", so a stored "FF0000" for [gvr:Textfarbe] becomes "#FF0000";
        // the font (i == 6) goes in without it.
        line.replace(placeholders[i], i < 6 ? QLatin1Char('#') + *values[i] : *values[i]);
    }
    return line;
}

PlaceholderValues placeholderValues(const SiteSettings &s, PlaceholderContext context)
{
    // In HTML the colours stand unquoted after "bgColor=" or "color=", while the font stands in
    // quoted face='…' attributes, so each gets its own escape; in a style sheet all seven go
    // through cssEscape.
    const bool html = context == PlaceholderContext::Html;
    auto colour = [html](const QString &value) { return html ? htmlUnquotedEscape(value) : cssEscape(value); };
    // Aggregate initialisation: these seven values must follow the field order of
    // PlaceholderValues, or colours land in the wrong placeholders.
    return { colour(s.hintergrundfarbe), colour(s.hintergrundfarbeaussen), colour(s.textfarbe),
             colour(s.menuetextfarbe),   colour(s.tabellenfarbe),          colour(s.menueaktivfarbe),
             html ? htmlEscape(s.schriftart) : cssEscape(s.schriftart) };
}

const QString &SnippetTable::at(int n) const
{
    // Slot 0 and slots 28 to 100 lie inside the table but are never filled by htmldefs, so they
    // return an empty text too; n = -1 or n = 101 return kEmpty.
    if (n < 0 || n >= Size)
        return kEmpty;
    return m_snippets[size_t(n)];
}

void SnippetTable::htmldefs(const QString &layout, bool rundeEcke, const QString &hyperlink)
{
    // Any other name returns without touching the table, so a fresh table keeps only empty slots.
    if (layout != QLatin1String("navigationlinks"))
        return;
    // With rundeEcke the four corner cells show the pictures vok/ecke-*.jpg; without it,
    // non-breaking spaces keep those cells from collapsing.
    const QString obenLinks = rundeEcke ? QStringLiteral("<img alt='' src='vok/ecke-ol.jpg' hspace=0 vspace=0 align=top>")
                                        : QStringLiteral("&nbsp;&nbsp;");
    const QString obenRechts = rundeEcke
        ? QStringLiteral("<img alt='' src='vok/ecke-or.jpg' align='right' hspace=0 vspace=0>")
        : QStringLiteral("&nbsp;&nbsp;&nbsp;");
    const QString untenLinks = rundeEcke ? QStringLiteral("<img src='vok/ecke-ul.jpg' hspace=0 vspace=0>")
                                         : QStringLiteral("&nbsp;");
    const QString untenRechts = rundeEcke ? QStringLiteral("<img src='vok/ecke-ur.jpg' align='right' hspace=0 vspace=0>")
                                          : QStringLiteral("&nbsp;&nbsp;&nbsp;");
    // hyperlink is written into CSS text after a literal "#", so it is escaped for CSS, not HTML.
    // For example, "0000FF" gives "color : #0000FF" in each of the four link rules.
    const QString H = cssEscape(hyperlink);
    auto &s = m_snippets;

    s[1] = QStringLiteral("<HTML><HEAD>");
    // [gvr:Titel] and [gvr:Überschrift] are not colour placeholders; the caller replaces them.
    s[2] = QStringLiteral("<TITLE>[gvr:Titel]: [gvr:Überschrift]</TITLE>");
    // This style block contains [gvr:Schriftart] as CSS text, which is why snippet 3 must be
    // filled with StyleSheet values and not Html ones.
    s[3] = QStringLiteral("<STYLE type=text/css>") + CRLF
        + QStringLiteral("h3,div,p,td {FONT-FAMILY: [gvr:Schriftart]; FONT-SIZE:10pt}") + CRLF;
    s[3] += QStringLiteral("A:link {TEXT-DECORATION: none; color : #") + H + QStringLiteral(";}") + CRLF
        + QStringLiteral("A:visited {TEXT-DECORATION: none; color : #") + H + QStringLiteral(";}") + CRLF
        + QStringLiteral("A:active {TEXT-DECORATION: none; color : #") + H + QStringLiteral(";}") + CRLF
        + QStringLiteral("A:hover {TEXT-DECORATION: underline; color : #") + H + QStringLiteral(";}") + CRLF
        + QStringLiteral("</STYLE>");
    s[4] = QStringLiteral("</HEAD>") + CRLF;
    // The colour placeholder stands unquoted after "=", and farbzuweisung supplies the "#", so the
    // value must be safe in an attribute without quotes.
    s[5] = QStringLiteral("<BODY bgColor=[gvr:Hintergrundfarbeaussen]>");
    s[6] = QStringLiteral("<TABLE id=tabelle bgColor=[gvr:Hintergrundfarbe] cellSpacing=0 cellPadding=0 "
                          "width=[gvr:Inhaltbreite] border=0 align=center>");
    s[7] = QStringLiteral(" <TR valign=top> ");
    // Every row of the outer table spans six columns. Here that is a corner cell, a four-column
    // header cell holding the anchor 'oben' (the target of a "#oben" link) and [gvr:Kopf], and a
    // second corner cell. Snippets 9, 14 and 16 keep the same count.
    s[8] = QStringLiteral("<TD bgcolor=[gvr:Tabellenfarbe]>") + obenLinks + QStringLiteral("</td>")
        + QStringLiteral("<TD align=left bgColor=[gvr:Tabellenfarbe] colspan=4><a name='oben'></a>")
        + QStringLiteral("[gvr:Kopf]</TD>") + QStringLiteral("<TD bgColor=[gvr:Tabellenfarbe]>") + obenRechts
        + QStringLiteral("</td></TR>");
    // Opens the middle row and its menu cell; the menu table of snippets 10 to 13 sits inside that
    // cell, and snippet 13 closes it.
    s[9] = QStringLiteral("<TR><td bgcolor=[gvr:Tabellenfarbe]></td>")
        + QStringLiteral("<TD bgColor=[gvr:Tabellenfarbe] vAlign=top>");
    // The menu table has three columns; every menu row snippet adds up to three through its
    // colSpan values.
    s[10] = QStringLiteral("<TABLE cellPadding=0 cellSpacing=0 width='[gvr:Menübreite]'>") + CRLF;
    // The home row without a link shows the heading in Menüaktivfarbe across all three columns.
    s[11] = QStringLiteral("   <tr><TD colSpan=3><FONT face='[gvr:Schriftart]' size=2 color=[gvr:Menüaktivfarbe]>"
                           "[gvr:Überschrift]</FONT></TD>")
        + CRLF + QStringLiteral("   </tr>") + CRLF;
    // A link row: the caller fills [gvr:ID] as the href and [gvr:Überschrift] as the text.
    s[12] = QStringLiteral("   <TR>") + CRLF
        + QStringLiteral("       <TD bgColor=[gvr:Tabellenfarbe] width=8><FONT face='[gvr:Schriftart]' size=2 "
                         "color=[gvr:Menütextfarbe]>&#149;</font></TD>")
        + CRLF
        + QStringLiteral("       <TD colSpan=2><A href='[gvr:ID]'><FONT face='[gvr:Schriftart]' size=2 "
                         "color=[gvr:Menütextfarbe]>[gvr:Überschrift]</FONT></A></TD>")
        + CRLF + QStringLiteral("   </TR>");
    // Closes the menu table and the menu cell opened by snippet 9; the line breaks leave space
    // below the last menu row.
    s[13] = QStringLiteral("<tr valign=bottom><TD valign=bottom colspan=3 bgColor=[gvr:Tabellenfarbe] "
                           "align=center><br><br><br><br>")
        + CRLF + QStringLiteral("</TD></tr>") + CRLF + QStringLiteral("</TABLE><!-- Menü Ende --></TD>");
    s[14] = QStringLiteral("<td bgColor=[gvr:Hintergrundfarbe]>&nbsp;&nbsp;</td><!-- Inhalt -->") + CRLF
        + QStringLiteral("<TD vAlign=top bgColor=[gvr:Hintergrundfarbe]><FONT color=[gvr:Textfarbe] "
                         "face='[gvr:Schriftart]' size=2>")
        + CRLF;
    // The caller fills [gvr:Überschrift] and [gvr:einleitenderText]; the page content follows this
    // snippet.
    s[15] = QStringLiteral("<p align=center><br>") + CRLF
        + QStringLiteral("<font color=[gvr:Textfarbe] size=+2><b>[gvr:Überschrift]</b></font>") + CRLF
        + QStringLiteral("</p>") + CRLF + QStringLiteral("<b>[gvr:einleitenderText]</b> ");
    // Closes the middle row and opens the bottom row. Its wide cell holds the absolutely
    // positioned div 'gvrnav' with a nested layer. Snippet 17 closes these, so the paging text
    // written between 16 and 17 ends up inside them.
    s[16] = QStringLiteral("</FONT></TD><td bgColor=[gvr:Hintergrundfarbe]>&nbsp;&nbsp;</td><td width=6 "
                           "bgColor=[gvr:Tabellenfarbe]>&nbsp;</td></TR>")
        + CRLF + QStringLiteral("<tr><TD bgColor=[gvr:Tabellenfarbe] valign=bottom>") + untenLinks
        + QStringLiteral("</TD>") + CRLF
        + QStringLiteral("<td id=zelle bgColor=[gvr:Tabellenfarbe] colspan=4>&nbsp;") + CRLF
        + QStringLiteral("<div ID='gvrnav' STYLE='position:absolute;'>") + CRLF
        + QStringLiteral("<table bgColor=[gvr:Tabellenfarbe] border=0 cellpadding=0 cellspacing=0><tr>") + CRLF
        + QStringLiteral("<td><layer ID='nsgvrnav' bgColor=[gvr:Tabellenfarbe] STYLE='position:absolute;'>");
    // Loads gvrnav.js and, where document.all or document.layers exist, calls navposition() every
    // 800 ms; the text of exportPageMark() is appended after the closing HTML tag.
    s[17] = QStringLiteral("</layer></td></tr></table></div></td>") + CRLF
        + QStringLiteral("<TD bgColor=[gvr:Tabellenfarbe] valign='bottom'>") + untenRechts + QStringLiteral("</TD>")
        + CRLF + QStringLiteral("</TR></TABLE>") + CRLF + QStringLiteral("<P></P></BODY>") + CRLF
        + QStringLiteral("<SCRIPT language='Javascript1.2' src='gvrnav.js' type='text/javascript'></SCRIPT>") + CRLF
        + QStringLiteral("<SCRIPT language='Javascript1.2'>") + CRLF + QStringLiteral("//navposition();") + CRLF
        + QStringLiteral("if ((document.all) || (document.layers)){") + CRLF
        + QStringLiteral("  setInterval('navposition()', 800);") + CRLF + QStringLiteral("}") + CRLF
        + QStringLiteral("</SCRIPT ></HTML>") + CRLF + CRLF + CRLF + CRLF
        + exportPageMark();
    // Snippets 18, 20, 22 and 24 show a heading in Menüaktivfarbe without a link, while 12, 19,
    // 21, 23 and 25 link to [gvr:ID] in Menütextfarbe.
    s[18] = QStringLiteral("<TR> ") + CRLF
        + QStringLiteral("  <TD bgColor=[gvr:Tabellenfarbe] width=8><FONT color=[gvr:Menüaktivfarbe] "
                         "face='[gvr:Schriftart]' size=2>&#149;</font></TD> ")
        + CRLF
        + QStringLiteral("  <TD bgColor=[gvr:Tabellenfarbe] colSpan=2><FONT color=[gvr:Menüaktivfarbe] "
                         "face='[gvr:Schriftart]' size=2>[gvr:Überschrift]</FONT></TD> ")
        + CRLF + QStringLiteral("</TR> ");
    // [gvr:aktivID] stands inside an HTML comment, so whatever fills it does not show on the page.
    s[19] = QStringLiteral("<!-- [gvr:aktivID] -->") + CRLF + QStringLiteral("<TR>") + CRLF
        + QStringLiteral("  <TD bgColor=[gvr:Tabellenfarbe]>&nbsp;</TD>") + CRLF
        + QStringLiteral("  <TD bgColor=[gvr:Tabellenfarbe] width=8><FONT color=[gvr:Menütextfarbe] "
                         "face='[gvr:Schriftart]' size=2>&#149;</font></TD>")
        + CRLF
        + QStringLiteral("  <TD><A href='[gvr:ID]'><FONT face='[gvr:Schriftart]' size=2 "
                         "color=[gvr:Menütextfarbe]>[gvr:Überschrift]</FONT></A></TD>")
        + CRLF + QStringLiteral("</TR>");
    s[20] = QStringLiteral("<!-- [gvr:aktivID] -->") + CRLF + QStringLiteral("<TR>") + CRLF
        + QStringLiteral("  <TD bgColor=[gvr:Tabellenfarbe]>&nbsp;</TD>") + CRLF
        + QStringLiteral("  <TD bgColor=[gvr:Tabellenfarbe] width=8><FONT color=[gvr:Menüaktivfarbe] "
                         "face='[gvr:Schriftart]' size=2>&#149;</font></TD>")
        + CRLF
        + QStringLiteral("  <TD><FONT color=[gvr:Menüaktivfarbe] face='[gvr:Schriftart]' "
                         "size=2>[gvr:Überschrift]</FONT></TD>")
        + CRLF + QStringLiteral("</TR>");
    // Snippets 21 and 22 repeat the rows of 19 and 20 with font size 1 in every cell.
    s[21] = QStringLiteral("<!-- [gvr:aktivID] -->") + CRLF + QStringLiteral("<TR>") + CRLF
        + QStringLiteral("  <TD bgColor=[gvr:Tabellenfarbe]><font size=1>&nbsp;</font></TD>") + CRLF
        + QStringLiteral("  <TD bgColor=[gvr:Tabellenfarbe] width=8><FONT color=[gvr:Menütextfarbe] "
                         "face='[gvr:Schriftart]' size=1>&#149;</font></TD>")
        + CRLF
        + QStringLiteral("  <TD><A href='[gvr:ID]'><FONT face='[gvr:Schriftart]' size=1 "
                         "color=[gvr:Menütextfarbe]>[gvr:Überschrift]</FONT></A></TD>")
        + CRLF + QStringLiteral("</TR>");
    s[22] = QStringLiteral("<!-- [gvr:aktivID] -->") + CRLF + QStringLiteral("<TR>") + CRLF
        + QStringLiteral("  <TD bgColor=[gvr:Tabellenfarbe]><font size=1>&nbsp;</font></TD>") + CRLF
        + QStringLiteral("  <TD bgColor=[gvr:Tabellenfarbe] width=8><FONT color=[gvr:Menüaktivfarbe] "
                         "face='[gvr:Schriftart]' size=1>&#149;</font></TD>")
        + CRLF
        + QStringLiteral("  <TD><FONT color=[gvr:Menüaktivfarbe] face='[gvr:Schriftart]' "
                         "size=1>[gvr:Überschrift]</FONT></TD>")
        + CRLF + QStringLiteral("</TR>");
    // Snippets 23 and 24 indent further with a two-column spacer and put the bullet and the
    // heading in one cell.
    s[23] = QStringLiteral("<!-- [gvr:aktivID] -->") + CRLF + QStringLiteral("<TR>") + CRLF
        + QStringLiteral("  <TD bgColor=[gvr:Tabellenfarbe] colSpan=2><font size=1>&nbsp;</font></TD>") + CRLF
        + QStringLiteral("  <TD><FONT face='[gvr:Schriftart]' size=1><FONT color=[gvr:Menütextfarbe] "
                         "face='[gvr:Schriftart]'>&#149;</font>")
        + CRLF
        + QStringLiteral("  <A href='[gvr:ID]'><font color=[gvr:Menütextfarbe]>[gvr:Überschrift]</FONT></A></font></TD>")
        + CRLF + QStringLiteral("</TR>");
    s[24] = QStringLiteral("<!-- [gvr:aktivID] -->") + CRLF + QStringLiteral("<TR>") + CRLF
        + QStringLiteral("  <TD bgColor=[gvr:Tabellenfarbe] colSpan=2><font size=1>&nbsp;</font></TD>") + CRLF
        + QStringLiteral("  <TD bgColor=[gvr:Tabellenfarbe]><FONT color=[gvr:Menüaktivfarbe] face='[gvr:Schriftart]' "
                         "size=1 ><FONT color=[gvr:Menüaktivfarbe] face='[gvr:Schriftart]'>&#149;</font>")
        + CRLF + QStringLiteral("  [gvr:Überschrift]</FONT></TD>") + CRLF + QStringLiteral("</TR>");
    s[25] = QStringLiteral("<tr><TD colSpan=3><A href='[gvr:ID]'><FONT face='[gvr:Schriftart]' size=2 "
                           "color=[gvr:Menütextfarbe]>[gvr:Überschrift]</FONT></A></TD>")
        + CRLF + QStringLiteral("</tr>") + CRLF;
    // The caller fills [gvr:Text] and [gvr:Bild]; [gvr:Bild] lands in a quoted src attribute.
    s[26] = QStringLiteral("<p align=center><br>") + CRLF + QStringLiteral("[gvr:Text]<br></p>") + CRLF;
    s[27] = QStringLiteral("<p align=center><br>") + CRLF + QStringLiteral("<img src='[gvr:Bild]'></p>") + CRLF;
}
