/*
 * Holds the fixed snippet table of the imode pages and builds menu lines from it. htmldefs sets a
 * fixed group of entries, at reads an entry with an empty fallback, and menuezeile puts a heading
 * and a target into one entry. The colour placeholders are then filled by farbzuweisung.
 */
#include "imodesnippets.h"

#include "htmlescape.h"

namespace {
// at returns this by reference for out-of-range numbers, so it must outlive every caller's use; a
// namespace-scope constant does.
const QString kEmpty;
const QLatin1String CRLF("\r\n");
} // namespace

void ImodeSnippetTable::htmldefs()
{
    auto &d = m_htmldef;
    d[1] = QStringLiteral("<HTML><HEAD>");
    d[2] = QStringLiteral("<TITLE>[gvr:Titel]: [gvr:Überschrift]</TITLE>");
    d[3] = QStringLiteral("</HEAD><BODY bgColor=[gvr:Hintergrundfarbe]><FONT color=[gvr:Textfarbe]>");
    // Entry 4 is a bare line end. Entries 5, 6 and 14 are set empty, which matches entries that
    // are never set.
    d[4] = CRLF;
    d[5] = QString();
    d[6] = QString();
    d[11] = QStringLiteral("[0] [gvr:Überschrift]<br>");
    d[12] = QStringLiteral("<A href='[gvr:ID]'>[gvr:Überschrift]</A><br>") + CRLF;
    d[14] = QString();
    d[15] = QStringLiteral("<!-- def15 --><br>");
    d[16] = QStringLiteral("<!-- def16 --><br>");
    d[17] = QStringLiteral("</font>");
    d[18] = QStringLiteral("<!-- def18 -->&nbsp;&gt;[gvr:Überschrift]&lt;<br>");
    // Entries 19 to 24 come in pairs by indent depth (two, three, then four spaces). The odd entry
    // links the heading, and the even one shows it as the current item between "&gt;" and "&lt;".
    d[19] = QStringLiteral("<!-- htmldef 19 [gvr:aktivID] -->") + CRLF
        + QStringLiteral("&nbsp;&nbsp;<A href='[gvr:ID]'>[gvr:Überschrift]</A><br>");
    d[20] = QStringLiteral("<!-- htmldef 20 [gvr:aktivID] -->") + CRLF
        + QStringLiteral("&nbsp;&nbsp;&gt;[gvr:Überschrift]&lt;<br>");
    d[21] = QStringLiteral("<!-- htmldef 21 [gvr:aktivID] -->") + CRLF
        + QStringLiteral("&nbsp;&nbsp;&nbsp;<A href='[gvr:ID]'>[gvr:Überschrift]</A><br>") + CRLF;
    d[22] = QStringLiteral("<!-- def 22 [gvr:aktivID] -->") + CRLF
        + QStringLiteral("&nbsp;&nbsp;&nbsp;&gt;[gvr:Überschrift]&lt;<br>") + CRLF;
    d[23] = QStringLiteral("<!-- def 23 [gvr:aktivID] -->") + CRLF
        + QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<A href='[gvr:ID]'>[gvr:Überschrift]</A><br>") + CRLF;
    d[24] = QStringLiteral("<!-- def 24 [gvr:aktivID] -->") + CRLF
        + QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&gt;[gvr:Überschrift]&lt;<br>") + CRLF;
    // Entry 25 is the only link that carries an access key ("0").
    d[25] = QStringLiteral("[0] <A href='[gvr:ID]' accesskey='0'>[gvr:Überschrift]</A><br>") + CRLF;
}

const QString &ImodeSnippetTable::at(int n) const
{
    // For example, at(-1) and at(501) both return kEmpty, and at(7) returns the empty default of
    // an entry that was never set.
    if (n < 0 || n >= Size)
        return kEmpty;
    return m_htmldef[size_t(n)];
}

QString ImodeSnippetTable::menuezeile(int index, const QString &title, const QString &target,
                                      const PlaceholderValues &values) const
{
    // The line is a copy, so the table entry keeps its placeholders for the next menu line.
    QString line = at(index);
    // A placeholder typed into a heading stays as typed.
    line.replace(QStringLiteral("[gvr:Überschrift]"), escapePageText(title));
    line.replace(QStringLiteral("[gvr:ID]"), htmlEscape(target));
    // The colour placeholders are filled last, on a line that already holds the title and the
    // target.
    return farbzuweisung(line, values);
}
