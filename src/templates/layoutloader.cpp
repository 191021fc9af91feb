/*
 * Turns a base-layout choice into a template tree ready to render. layoutNameForChoice maps a list
 * position and entry text to a built-in layout name, to a user layout's file name, or to a
 * LayoutError. LadeTemplate gives a root Template its NavInfo and the site's placeholder values
 * from siteValues, whose script value is headBlock's markup. It then fills the root from a
 * built-in builder or from the named file under the program folder's "xml". A loaded file's
 * "file:" references in src and href are cut to bare names, and banner and startnav nodes are
 * appended.
 */
#include "layoutloader.h"

#include "htmldocument.h"
#include "htmlescape.h"
#include "files.h"
#include "builtinlayouts.h"
#include "filelocaliser.h"
#include "pagelinks.h"
#include "template.h"
#include "templatetext.h"

#include "clock.h"
#include "uilanguage.h"

#include <QDir>
#include <QFileInfo>

#ifndef GALVORA_VERSION_MAJOR
#define GALVORA_VERSION_MAJOR 0
#define GALVORA_VERSION_MINOR 0
#define GALVORA_VERSION_PATCH 0
#endif

namespace {
// Each line headBlock writes ends in a carriage return and line feed.
const QString crlf = QStringLiteral("\r\n");
// Where the generator meta tag points.
const QString productAddress = QStringLiteral("https://www.galvora.example");

// Refusal reason shared by layoutNameForChoice's checks, handed to uiText as a German and an
// English text.
QString noLayoutFile()
{
    return uiText(QStringLiteral("Der Eintrag nennt keine Layoutdatei."), QStringLiteral("The entry names no layout file."));
}

QString notBareLayoutName()
{
    return uiText(QStringLiteral("Der Name der Layoutdatei ist kein einfacher Dateiname."),
                  QStringLiteral("The name of the layout file is no plain file name."));
}
}

// Positions 0 to 3 of the base-layout list: layoutNameForChoice refuses 0, the standard layout,
// and maps 1 to 3 to the built-in layouts; position 4 holds the separator.
QStringList builtInLayoutEntries()
{
    return { QStringLiteral("Navigation linke Seite"), QStringLiteral("Navigation in Laschen oben"),
             QStringLiteral("ohne alles"), QStringLiteral("einfache Tabelle") };
}

// layoutNameForChoice refuses this divider both at position 4 and by its text.
QString layoutSeparatorEntry() { return QStringLiteral("-- benutzerdefinierte Layouts --"); }

// Positions 1 to 3 return a built-in name at once; any other position must be a user layout entry
// whose file name is cut out of the entry text, and every refusal carries an empty name.
LayoutChoice layoutNameForChoice(int index, const QString &entryText, const QString &xmlFolder)
{
    switch (index) {
    case 1:
        return { LayoutName::Tabnavigation, std::nullopt };
    case 2:
        return { LayoutName::Sparta, std::nullopt };
    case 3:
        return { LayoutName::EinfacheTabelle, std::nullopt };
    default:
        break;
    }
    const QString folder = QDir(xmlFolder).absolutePath();
    auto refuse = [&](const QString &reason) {
        return LayoutChoice { QString(), LayoutError { entryText.isEmpty() ? folder : entryText, 0, reason } };
    };
    if (index == 0)
        return refuse(uiText(QStringLiteral("Das Standardlayout wird nicht aus Vorlagen erzeugt."),
                             QStringLiteral("The standard layout is not made from templates.")));
    if (index < 0 || entryText.isEmpty())
        return refuse(uiText(QStringLiteral("Es ist kein Grundlayout gewählt."), QStringLiteral("No base layout is chosen.")));
    if (index == 4 || entryText == layoutSeparatorEntry())
        return refuse(uiText(QStringLiteral("Der Eintrag nennt kein Layout."), QStringLiteral("The entry names no layout.")));
    // The entry is "display name (file name)"; a display name may hold " (" itself, so the
    // first cut that names a layout file of the folder counts.
    if (!entryText.endsWith(u')'))
        return refuse(noLayoutFile());
    QString firstCandidate;
    // Each " (" is tried as the start of the file name, which runs up to the final ")": in "Blau
    // (blau.xml)" the cut at 4 gives mid(6, 15 - 4 - 3 = 8) = "blau.xml"; in "Alt (neu) (a.xml)"
    // the first cut "neu) (a.xml" fails unless such a file exists, so "a.xml" is tried next.
    for (qsizetype open = entryText.indexOf(QStringLiteral(" (")); open >= 0;
         open = entryText.indexOf(QStringLiteral(" ("), open + 1)) {
        const QString fileName = entryText.mid(open + 2, entryText.size() - open - 3);
        // The first cut is kept so that an entry naming a missing file still yields that name.
        if (firstCandidate.isEmpty())
            firstCandidate = fileName;
        // The first cut that is a bare name and an existing file of the folder wins.
        if (isBareFileName(fileName) && QFileInfo(folder + u'/' + fileName).isFile())
            return { fileName, std::nullopt };
    }
    // Empty when no cut gives any text, for example an entry without " (" that still ends in ")".
    if (firstCandidate.isEmpty())
        return refuse(noLayoutFile());
    // No cut names an existing file, so the first one decides: refused if not bare, otherwise
    // returned.
    if (!isBareFileName(firstCandidate))
        return refuse(notBareLayoutName());
    // The loader reports the missing file with its path.
    return { firstCandidate, std::nullopt };
}

// The markup that the [gvr:Scripts] value holds: optional description, author and keywords tags
// with escaped content, fixed date, robots and generator tags, the picture popup script and script
// includes; [gvr:Kompletterlink] and [gvr:script] stay in the text as placeholders.
QString headBlock(const TemplateSiteSettings &s, const QDate &today)
{
    QString h;
    // An empty setting leaves its tag out.
    if (!s.metaDescription.isEmpty())
        h += QStringLiteral("<meta name='description' content='") + htmlEscape(s.metaDescription) + "'>" + crlf;
    if (!s.metaAuthor.isEmpty())
        h += QStringLiteral("<meta name='author' content='") + htmlEscape(s.metaAuthor) + "'>" + crlf;
    if (!s.metaKeywords.isEmpty())
        h += QStringLiteral("<meta name='keywords' content='") + htmlEscape(s.metaKeywords) + "'>" + crlf;
    // The date tag is always written, as today's year-month-day.
    h += QStringLiteral("<meta name='date' content='") + today.toString(QStringLiteral("yyyy-MM-dd")) + "'>" + crlf;
    h += QStringLiteral("<meta name='revisit' content='After 20 days'>") + crlf;
    h += QStringLiteral("<meta name='expires' content='NEVER'>") + crlf;
    h += QStringLiteral("<meta name='imagetoolbar' content='no'>") + crlf;
    h += QStringLiteral("<meta name='robots' content='INDEX,FOLLOW'>") + crlf;
    h += crlf;
    h += crlf;
    h += QStringLiteral("<meta name='generator' content='") + productAddress + QStringLiteral(" Version ")
        + QStringLiteral("%1.%2.%3.0").arg(GALVORA_VERSION_MAJOR).arg(GALVORA_VERSION_MINOR).arg(GALVORA_VERSION_PATCH)
        + "'>" + crlf;
    h += crlf;
    h += QStringLiteral("<script language=JavaScript>") + crlf;
    h += QStringLiteral("function popupfenster(source, bu)") + crlf;
    h += QStringLiteral("     {") + crlf;
    h += QStringLiteral("    if (bu == null) { bu = \"\";};") + crlf;
    h += QStringLiteral("        bu = bu.replace(/ /g,\"%20\");") + crlf;
    h += QStringLiteral("        scu = source.replace(/ /g,\"%20\");") + crlf;
    h += QStringLiteral("        f1 = open('popupbild.htm?src=' + source + '&bu=' + bu,'fenster1','width=320,height=350,"
                        "screenx=-0,screeny=-100,scrollbars=Yes,resizable=Yes,left=10,top=10');")
        + crlf;
    h += QStringLiteral("        f1.focus();") + crlf;
    h += QStringLiteral("     }") + crlf;
    h += QStringLiteral("</script>") + crlf;
    h += QStringLiteral("<script src='[gvr:Kompletterlink]picturetransfer.js' TYPE='text/javascript'></script>") + crlf;
    h += crlf;
    // Without start navigation, the head only notes the paging type in an HTML comment; the line
    // break after the branch ends that comment's line, and it gives the script form a second line
    // break.
    if (withStartnav(s.blaetternTyp))
        h += QStringLiteral("<SCRIPT language='Javascript1.2' src='[gvr:Kompletterlink]gvrnav.js' "
                            "type='text/javascript'></SCRIPT>")
            + crlf;
    else
        h += QStringLiteral("<!-- Blättern-Typ:") + QString::number(s.blaetternTyp) + QStringLiteral(" -->");
    h += crlf;
    h += QStringLiteral("<!-- benutzerdef. Script -->") + crlf;
    h += QStringLiteral("[gvr:script]") + crlf;
    return h;
}

// For Pages, texts are HTML-escaped and colours escaped for unquoted attributes; for any other use
// both go through cssEscape. colour puts "#" in front, so "FF0000" becomes "#FF0000" before
// escaping.
std::shared_ptr<SeitenAttribute> siteValues(const TemplateSiteSettings &s, const QDate &today, SiteValuesFor use)
{
    const bool pages = use == SiteValuesFor::Pages;
    // Texts for quoted attributes and element content; colours for attributes with or without
    // quotes; in the stylesheet both as CSS text.
    auto text = [pages](const QString &value) { return pages ? htmlEscape(value) : cssEscape(value); };
    auto plainColour = [pages](const QString &value) { return pages ? htmlUnquotedEscape(value) : cssEscape(value); };
    auto colour = [&](const QString &value) { return plainColour(QStringLiteral("#") + value); };
    auto values = std::make_shared<SeitenAttribute>();
    values->Add(QStringLiteral("[gvr:Schriftart]"), text(s.schriftart));
    values->Add(QStringLiteral("[gvr:Hintergrundfarbe]"), colour(s.hintergrundfarbe));
    // The outer background colour is taken as it stands, without "#".
    values->Add(QStringLiteral("[gvr:Hintergrundfarbeaussen]"), plainColour(s.hintergrundfarbeAussen));
    values->Add(QStringLiteral("[gvr:Textfarbe]"), colour(s.textfarbe));
    values->Add(QStringLiteral("[gvr:Menütextfarbe]"), colour(s.menuetextfarbe));
    values->Add(QStringLiteral("[gvr:Tabellenfarbe]"), colour(s.tabellenfarbe));
    values->Add(QStringLiteral("[gvr:Menüaktivfarbe]"), colour(s.menueaktivfarbe));
    values->Add(QStringLiteral("[gvr:Hyperlinkfarbe]"), colour(s.hyperlinkfarbe));
    values->Add(QStringLiteral("[gvr:Inhaltbreite]"), text(s.inhaltbreite));
    // The header goes into every page balanced, so that a stray end or cell tag of it stays
    // inside the header's area.
    values->Add(QStringLiteral("[gvr:Kopf]"),
                pages ? HtmlDocument::balancedFragment(s.kopfHtml, QStringLiteral("body")) : s.kopfHtml);
    values->Add(QStringLiteral("[gvr:Tabellenfarbeinaktiv]"), colour(s.rahmeninaktivfarbe));
    values->Add(QStringLiteral("[gvr:Titel]"), text(s.titel));
    // The script value is the head block itself, placeholders included.
    values->Add(QStringLiteral("[gvr:Scripts]"), headBlock(s, today));
    // The generation date in day.month.year form, not escaped.
    values->Add(QStringLiteral("[gvr:GenDat]"), today.toString(QStringLiteral("dd.MM.yyyy")));
    return values;
}

namespace {
// A layout names its pictures by bare names that resolve under the program folder's
// "xml/vok"; a "file:" address in a layout is cut down to its file name.
QString bareFileReference(const QString &value)
{
    // Only the first "file:" counts: "file:C:\x\pic.gif" becomes "pic.gif" once backslashes turn
    // into slashes, text before "file:" is kept, and so is everything from the first single quote
    // after it.
    const qsizetype p = value.indexOf(QLatin1String("file:"));
    if (p < 0)
        return value;
    QString rest = value.mid(p + 5);
    const qsizetype quote = rest.indexOf(u'\'');
    const QString post = quote >= 0 ? rest.mid(quote) : QString();
    QString path = quote >= 0 ? rest.left(quote) : rest;
    path.replace(u'\\', u'/');
    return value.left(p) + path.mid(path.lastIndexOf(u'/') + 1) + post;
}

// Code without "file:" is returned as it is; otherwise every src value, then every href value,
// goes through bareFileReference.
QString confined(const QString &code)
{
    if (!code.contains(QLatin1String("file:")))
        return code;
    return rewriteAttributeValues(rewriteAttributeValues(code, QLatin1String("src"), bareFileReference),
                                  QLatin1String("href"), bareFileReference);
}

// Cuts the normal and the active code of a node and of all its descendants.
void confineLayoutFileReferences(Template &node)
{
    node.setCode(confined(node.Code()));
    node.setCodeActive(confined(node.CodeActive()));
    if (node.hasChildren()) {
        for (const auto &child : *node.Children())
            confineLayoutFileReferences(*child);
    }
}
}

// Returns the root and no error, or a null root with the error of a refused name or a failed load;
// no file is read for the three built-in names.
LoadedLayout LadeTemplate(const QString &name, const TemplateSiteSettings &settings, const QString &programFolder,
                          const QString &homePattern)
{
    // One date serves the site values and the head block alike.
    const QDate today = appClock().now().date();
    auto values = siteValues(settings, today, SiteValuesFor::Pages);

    auto nav = std::make_shared<NavInfo>();
    // Without a pattern the home page entry matches "*.htm"; its ID is "00".
    nav->Homepage().setDateiname(homePattern.isEmpty() ? QStringLiteral("*.htm") : homePattern);
    nav->Homepage().setSeitenid(QStringLiteral("00"));
    nav->Homepage().setUeberschrift(QStringLiteral("Homepage"));
    // Only the tabs layout has a bottom row of its own for a floating paging box.
    nav->setInFlow(name != LayoutName::Tabnavigation);

    auto root = std::make_shared<Template>();
    root->setTemplateName(QStringLiteral("root"));
    root->setNavInfo(nav);
    root->setBlaetterntyp(settings.blaetternTyp);
    root->setSeitenAttribute(values);

    if (name == LayoutName::Sparta) {
        baueSparta(*root, settings.blaetternTyp);
    } else if (name == LayoutName::EinfacheTabelle) {
        baueEinfacheTabelle(*root, settings.blaetternTyp);
    } else if (name == LayoutName::Tabnavigation) {
        baueTabnavigation(*root, settings.blaetternTyp);
    } else {
        // The path is built first so that the refusal of a name that is not bare tells where it
        // would have looked.
        const QString path = programFolder + QStringLiteral("/xml/") + name;
        if (!isBareFileName(name))
            return { nullptr, LayoutError { path, 0, notBareLayoutName() } };
        // On a load error the partly filled root is dropped and a null root is returned.
        if (auto error = root->LadeAusDatei(path))
            return { nullptr, error };
        // Only layouts read from a file have their references cut and get the appended nodes, so
        // the banner follows all of the file's top-level nodes.
        confineLayoutFileReferences(*root);
        // The banner shares the root's placeholder values object.
        auto banner = bannerNode();
        banner->setSeitenAttribute(values);
        root->Children()->Add(banner);
        // The startnav node goes last, after the banner.
        if (withStartnav(settings.blaetternTyp))
            root->Children()->Add(startnavNode());
    }
    return { root, std::nullopt };
}
