#pragma once

#include "layoutxml.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class SeitenAttribute;
class Template;

// The site values the template layouts use, taken once per run from the site settings and
// the export's site header.
struct TemplateSiteSettings
{
    QString schriftart;             // font name
    QString hintergrundfarbe;       // inner background, RRGGBB
    QString hintergrundfarbeAussen; // outer background, RRGGBB
    QString textfarbe;
    QString menuetextfarbe;
    QString tabellenfarbe;
    QString menueaktivfarbe;
    QString hyperlinkfarbe;
    QString inhaltbreite;           // "90%", "800 px" …
    QString kopfHtml;               // the site header's body HTML
    QString rahmeninaktivfarbe;
    QString titel;
    QString metaDescription;
    QString metaAuthor;
    QString metaKeywords;
    int blaetternTyp = -1;          // paging style 0 to 4, -1 for none chosen
};

// The names of the built-in template layouts.
namespace LayoutName {
inline const QString Tabnavigation = QStringLiteral("tabnavigation");
inline const QString Sparta = QStringLiteral("sparta");
inline const QString EinfacheTabelle = QStringLiteral("einfachetabelle");
}

// The entries of the base-layout list: 0 to 3 the built-in layouts, 4 the separator,
// from 5 on the user layouts (settings/layoutlist.h: userLayoutEntries()).
QStringList builtInLayoutEntries();
QString layoutSeparatorEntry();

// The layout name of the base-layout entry at index with text entryText: a built-in
// layout's name, or the file name in a user layout's entry "display name (file name)".
// Index 0 is the standard layout, which this generator does not write; the separator, an
// entry naming no layout file, or a file name that is not a bare name is refused.
struct LayoutChoice
{
    QString name;
    std::optional<LayoutError> error;
};
LayoutChoice layoutNameForChoice(int index, const QString &entryText, const QString &xmlFolder);

// The head block ("[gvr:Scripts]"): meta tags, the popup script, the picture transfer
// and paging scripts, and the page's own script placeholder. Meta texts are escaped.
QString headBlock(const TemplateSiteSettings &settings, const QDate &today);

// The fourteen site placeholders in their replacement order. For pages the text values
// are HTML-escaped and the colours escaped for attributes with or without quotes (the header
// and head block are HTML and stay as they are); for the stylesheet the values are CSS text
// (cssEscape).
enum class SiteValuesFor { Pages, Stylesheet };
std::shared_ptr<SeitenAttribute> siteValues(const TemplateSiteSettings &settings, const QDate &today,
                                            SiteValuesFor use);

// A layout ready to render: its root node, or why it cannot be used.
struct LoadedLayout
{
    std::shared_ptr<Template> root;
    std::optional<LayoutError> error;
};

// Builds the template tree of a layout: a built-in layout by its name, anything else a
// layout file of that (bare) name in the program folder's "xml", read completely before
// anything is written. The root gets the site placeholders, the paging style and a
// navigation object whose home target is the home page (homePattern: its file-name
// pattern). The date of the head block is the clock's today.
LoadedLayout LadeTemplate(const QString &name, const TemplateSiteSettings &settings, const QString &programFolder,
                          const QString &homePattern = QString());
