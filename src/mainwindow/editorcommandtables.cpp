/*
 * Holds the tables and text helpers behind the page editor's commands. Toolbar keys and menu
 * positions map to editor command numbers, with 0 where a position has no command. Captions and
 * messages come in the interface language chosen by AktSprache. EditorContextMenu::build reads
 * command states through the given status function, fills parallel caption and state lists and
 * records which optional groups it added; choice maps a clicked index back through those flags, so
 * build must run for the menu shown before choice is asked. The Shadow functions convert picture
 * addresses to local paths and back and find the picture a shadow copy was made from, while
 * tableCount and breaksMarkup check text given for inserting a table.
 */
#include "editorcommandtables.h"

#include "files.h"
#include "globals.h"
#include "htmleditor.h"
#include "htmlescape.h"
#include "imaging.h"

#include <QHash>
#include <QLocale>
#include <QUrl>

#include <cmath>

// Built once on first call; toolbarCommandFor matches these key strings exactly, case included.
const QList<ToolbarCommand> &InitToolbarCommands()
{
    static const QList<ToolbarCommand> table{
        {QStringLiteral("Bold"), DECMD_BOLD},
        {QStringLiteral("Italic"), DECMD_ITALIC},
        {QStringLiteral("Underline"), DECMD_UNDERLINE},
        {QStringLiteral("Numbers"), DECMD_ORDERLIST},
        {QStringLiteral("Bullets"), DECMD_UNORDERLIST},
        {QStringLiteral("Outdent"), DECMD_OUTDENT},
        {QStringLiteral("Indent"), DECMD_INDENT},
        {QStringLiteral("LeftJustify"), DECMD_JUSTIFYLEFT},
        {QStringLiteral("Center"), DECMD_JUSTIFYCENTER},
        {QStringLiteral("RightJustify"), DECMD_JUSTIFYRIGHT},
        {QStringLiteral("Color"), DECMD_SETFORECOLOR},
    };
    return table;
}

// Linear search over the eleven entries; an unknown or empty key yields 0.
int toolbarCommandFor(const QString &key)
{
    for (const ToolbarCommand &c : InitToolbarCommands())
        if (c.key == key)
            return c.command;
    return 0;
}

// Each list lines up by index with its caption list, with 0 at every "-" position. The Edit list
// stops after Find Text and the Insert list after Anchor..., so later captions have no entry here.
const MenuCommands &InitMenuCommands()
{
    static const MenuCommands tables{
        {DECMD_UNDO, DECMD_REDO, 0, DECMD_CUT, DECMD_COPY, DECMD_PASTE, DECMD_SELECTALL, 0, DECMD_FINDTEXT},
        {DECMD_IMAGE, DECMD_HYPERLINK},
        {DECMD_INSERTTABLE, 0, DECMD_INSERTROW, DECMD_INSERTCOL, DECMD_INSERTCELL, 0, DECMD_DELETEROWS,
         DECMD_DELETECOLS, DECMD_DELETECELLS, 0, DECMD_MERGECELLS, DECMD_SPLITCELL},
        {DECMD_MAKE_ABSOLUTE, DECMD_BRING_TO_FRONT, DECMD_SEND_TO_BACK, DECMD_BRING_FORWARD, DECMD_SEND_BACKWARD,
         DECMD_BRING_ABOVE_TEXT, DECMD_SEND_BELOW_TEXT, 0, DECMD_LOCK_ELEMENT},
    };
    return tables;
}

// Twelve entries; positions 0 to 8 match the Edit list of InitMenuCommands, where each "-" has
// command 0.
QStringList editCaptions()
{
    return {QStringLiteral("Undo"), QStringLiteral("Redo"), QStringLiteral("-"), QStringLiteral("Cut"),
            QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Select All"), QStringLiteral("-"),
            QStringLiteral("Find Text"), QStringLiteral("-"), QStringLiteral("Snap To Grid"),
            QStringLiteral("Replace")};
}

QStringList tableCaptions()
{
    return {QStringLiteral("Insert Table..."), QStringLiteral("-"), QStringLiteral("Insert Row"),
            QStringLiteral("Insert Column"), QStringLiteral("Insert Cell"), QStringLiteral("-"),
            QStringLiteral("Delete Rows"), QStringLiteral("Delete Columns"), QStringLiteral("Delete Cells"),
            QStringLiteral("-"), QStringLiteral("Merge Cells"), QStringLiteral("Split Cell")};
}

QStringList d2dCaptions()
{
    return {QStringLiteral("Set Position Attribute To Absolute"), QStringLiteral("Bring To Front"),
            QStringLiteral("Send To Back"), QStringLiteral("Bring Forward"), QStringLiteral("Send Back"),
            QStringLiteral("Bring Above Text"), QStringLiteral("Send Below Text"), QStringLiteral("-"),
            QStringLiteral("Lock Element")};
}

QStringList insertCaptions()
{
    return {QStringLiteral("Picture..."), QStringLiteral("Anchor..."), QStringLiteral("Button"),
            QStringLiteral("HTML"), QStringLiteral("Marquee"), QStringLiteral("12pt")};
}

// Reverses the byte order into #RRGGBB: 0x0000FF gives "0000FF" and then "#FF0000". Digits above
// the sixth are dropped, because only the last six are sliced.
QString ColorToHtml(unsigned int colour)
{
    QString s = QString::number(colour, 16).toUpper();
    // Padding keeps the three slices in range: 0x1234 becomes "001234" and then "#341200".
    if (s.size() < 6)
        s = QString(6 - s.size(), u'0') + s;
    // Red is the lowest byte: the last two digits.
    return u'#' + s.right(2) + s.mid(s.size() - 4, 2) + s.mid(s.size() - 6, 2);
}

// ---- Context menu ---------------------------------------------------------------------------

void EditorContextMenu::build(const std::function<int(int)> &status)
{
    // The captions in the interface language.
    const auto caption = [](const char *german, const char *english) {
        return inLanguage(AktSprache, QString::fromUtf8(german), QString::fromUtf8(english));
    };
    // These flags decide which groups are appended below and how choice maps indices, so they must
    // stay in step with the items added.
    CtxCanPosition = isAvailable(status(DECMD_MAKE_ABSOLUTE));
    // The SEND_TO_BACK state stands for "already absolute" and only picks the caption of the
    // position item.
    CtxIsAbsolute = isAvailable(status(DECMD_SEND_TO_BACK));
    CtxInTable = isAvailable(status(DECMD_INSERTROW));
    // Index of the fixed Font... item, the last one before any optional group; choice counts every
    // optional index from here.
    CtxEditLast = 6;
    // A picture needs positioning as well and an exact DECMDF_ENABLED status, not just
    // isAvailable.
    CtxPicture = CtxCanPosition && status(DECMD_IMAGE) == DECMDF_ENABLED;
    // Positioning alone adds an empty item and the position item, which makes 2. A picture adds
    // another empty item and three picture items, which makes 6.
    CtxPositionCount = CtxPicture ? 6 : (CtxCanPosition ? 2 : 0);
    // Eight table items: three empty ones, two inserts, two deletes and properties.
    CtxTableCount = CtxInTable ? 8 : 0;

    auto state = [&](int command) { return isAvailable(status(command)) ? CtxMenuNormal : CtxMenuGrayed; };
    // Captions and states are parallel lists of equal length; the empty captions at 3 and 5 have
    // no action in choice.
    m_captions = {caption("Ausschneiden", "Cut"), caption("Kopieren", "Copy"), caption("Einfügen", "Paste"), QString(),
                  caption("Alles Markieren", "Select all"), QString(), caption("Schriftart...", "Font...")};
    m_states = {state(DECMD_CUT), state(DECMD_COPY), state(DECMD_PASTE), CtxMenuNormal,
                state(DECMD_SELECTALL), CtxMenuNormal, state(DECMD_FONT)};
    // Every optional item is added as CtxMenuNormal; only the seven fixed items carry command
    // states.
    auto add = [this](const QString &text) {
        m_captions << text;
        m_states << CtxMenuNormal;
    };
    if (CtxCanPosition) {
        add(QString());
        add(CtxIsAbsolute ? caption("relative Positionierung", "Relative position")
                          : caption("absolute Positionierung", "Absolute position"));
    }
    if (CtxPicture) {
        add(QString());
        add(caption("Bildeigenschaften", "Picture properties"));
        add(caption("Schatten hinzufügen", "Add shadow"));
        add(caption("Schatten entfernen", "Remove shadow"));
    }
    if (CtxInTable) {
        add(QString());
        add(caption("Zeile einfügen", "Insert row"));
        add(caption("Spalte einfügen", "Insert column"));
        add(QString());
        add(caption("Zeile löschen", "Delete row"));
        add(caption("Spalte löschen", "Delete column"));
        add(QString());
        add(caption("Tabelleneigenschaften", "Table properties"));
    }
}

// Example with positioning and a picture: 7 and 9 are empty, 8 is the position item and 10 to 12
// are the picture items. The table group starts at 13, so Insert row at 14 gives t = 14 - (6 + 6)
// = 2.
EditorContextMenu::Choice EditorContextMenu::choice(int itemIndex) const
{
    using A = Action;
    switch (itemIndex) {
    case 0: return {A::Command, DECMD_CUT, OLECMDEXECOPT_DODEFAULT};
    case 1: return {A::Command, DECMD_COPY, OLECMDEXECOPT_DODEFAULT};
    case 2: return {A::Command, DECMD_PASTE, OLECMDEXECOPT_DODEFAULT};
    case 4: return {A::Command, DECMD_SELECTALL, OLECMDEXECOPT_DODEFAULT};
    case 6: return {A::Command, DECMD_FONT, OLECMDEXECOPT_PROMPTUSER};
    default: break;
    }
    const int e = CtxEditLast;
    // Returns DECMD_MAKE_ABSOLUTE whichever caption build chose for this item.
    if (CtxCanPosition && itemIndex == e + 2)
        return {A::Command, DECMD_MAKE_ABSOLUTE, OLECMDEXECOPT_DODEFAULT};
    if (CtxPicture) {
        if (itemIndex == e + 4)
            return {A::PictureDialog, DECMD_IMAGE, OLECMDEXECOPT_DODEFAULT};
        if (itemIndex == e + 5)
            return {A::AddShadow};
        if (itemIndex == e + 6)
            return {A::RemoveShadow};
    }
    if (CtxInTable) {
        // Subtracting the groups before the table makes t the same for every mix of groups; t 1, 4
        // and 7 are the table's empty items.
        const int t = itemIndex - (e + CtxPositionCount);
        switch (t) {
        case 2: return {A::Command, DECMD_INSERTROW, OLECMDEXECOPT_DODEFAULT};
        case 3: return {A::Command, DECMD_INSERTCOL, OLECMDEXECOPT_DODEFAULT};
        case 5: return {A::Command, DECMD_DELETEROWS, OLECMDEXECOPT_DODEFAULT};
        case 6: return {A::Command, DECMD_DELETECOLS, OLECMDEXECOPT_DODEFAULT};
        case 8: return {A::TableProperties};
        default: break;
        }
    }
    // Empty items and indices outside the built menu give a default-constructed Choice.
    return {};
}

QString marqueeHtml(const QString &selectedText)
{
    return QStringLiteral("<marquee>") + htmlEscape(selectedText) + QStringLiteral("</marquee>");
}

// Names missing from the table come back unchanged in either language.
QString blockFormatCaption(const QString &editorName)
{
    static const QHash<QString, QString> german{
        {QStringLiteral("Formatted"), QStringLiteral("Formatiert")},
        {QStringLiteral("Address"), QStringLiteral("Adresse")},
        {QStringLiteral("Heading 1"), QStringLiteral("Überschrift 1")},
        {QStringLiteral("Heading 2"), QStringLiteral("Überschrift 2")},
        {QStringLiteral("Heading 3"), QStringLiteral("Überschrift 3")},
        {QStringLiteral("Heading 4"), QStringLiteral("Überschrift 4")},
        {QStringLiteral("Heading 5"), QStringLiteral("Überschrift 5")},
        {QStringLiteral("Heading 6"), QStringLiteral("Überschrift 6")},
        {QStringLiteral("Numbered List"), QStringLiteral("Nummerierte Liste")},
        {QStringLiteral("Bulleted List"), QStringLiteral("Aufzählung")},
        {QStringLiteral("Directory List"), QStringLiteral("Verzeichnisliste")},
        {QStringLiteral("Menu List"), QStringLiteral("Menüliste")},
        {QStringLiteral("Definition Term"), QStringLiteral("Definitionsbegriff")},
        {QStringLiteral("Definition"), QStringLiteral("Definition")},
        {QStringLiteral("Normal"), QStringLiteral("Normal")},
    };
    return inLanguage(AktSprache, german.value(editorName, editorName), editorName);
}

// A count of exactly one gets the singular text; any other count, 0 included, fills %1 of the
// plural text.
QString localPicturesDroppedText(int count)
{
    if (count == 1)
        return inLanguage(AktSprache,
                          QStringLiteral("Ein Bild einer Datei dieses Computers wurde nicht eingefügt: es kam nicht "
                                         "aus dem Editor, und das Projekt verwendet die Datei nicht. Sein "
                                         "Alternativtext steht an seiner Stelle."),
                          QStringLiteral("A picture of a file on this computer was not pasted: it did not come from "
                                         "the editor, and the project does not use the file. Its alt text stands "
                                         "in its place."));
    return inLanguage(AktSprache,
                      QStringLiteral("%1 Bilder von Dateien dieses Computers wurden nicht eingefügt: sie kamen nicht "
                                     "aus dem Editor, und das Projekt verwendet die Dateien nicht. Ihr "
                                     "Alternativtext steht an ihrer Stelle."),
                      QStringLiteral("%1 pictures of files on this computer were not pasted: they did not come from "
                                     "the editor, and the project does not use the files. Their alt text stands "
                                     "in their place."))
        .arg(count);
}

// Lost, and any value outside the three cases, falls through to the last message.
QString pasteEndedText(HtmlEditor::PasteEnd how)
{
    switch (how) {
    case HtmlEditor::PasteEnd::In:
        return inLanguage(AktSprache, QStringLiteral("Der eingefügte Inhalt wurde in die Seite übernommen."),
                          QStringLiteral("The pasted content was put into the page."));
    case HtmlEditor::PasteEnd::Stopped:
        return inLanguage(AktSprache,
                          QStringLiteral("Einfügen abgebrochen: die Seite bleibt ohne den eingefügten Inhalt."),
                          QStringLiteral("Paste stopped: the page stays without the pasted content."));
    case HtmlEditor::PasteEnd::Lost:
        break;
    }
    return inLanguage(AktSprache,
                      QStringLiteral("Der eingefügte Inhalt konnte nicht in die Seite übernommen werden: die Seite "
                                     "wurde ersetzt, bevor er ganz darin war. Bitte fügen Sie ihn noch einmal ein."),
                      QStringLiteral("The pasted content could not be put into the page: the page was replaced "
                                     "before it was all in. Please paste it again."));
}

// All names fill %1, joined by comma and space; an empty list leaves nothing after the colon.
QString dropRefusedText(const QStringList &names)
{
    return inLanguage(AktSprache,
                      QStringLiteral("Nicht eingefügt (der Dateiname ist nicht lesbar, oder die Datei fehlt): %1"),
                      QStringLiteral("Not inserted (the file name cannot be read, or the file is missing): %1"))
        .arg(names.join(QStringLiteral(", ")));
}

// ---- Shadows --------------------------------------------------------------------------------

namespace Shadow {

QString localPath(const QString &address)
{
    if (address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(address);
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        return path.startsWith(u'/') ? path : QString();
    }
    return address.startsWith(u'/') ? address : QString();
}

// Keeps the form of the original: a file: original gets the new path back through
// pictureFileAddress, and any other original gets the bare path.
QString addressFor(const QString &originalAddress, const QString &path)
{
    if (originalAddress.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return pictureFileAddress(path);
    return path;
}

// Tries three rules in order and returns the first file that exists, or an empty string. The joins
// treat folder as ending in its separator and ext as lacking the dot.
QString originalPath(const QString &shadowFilePath)
{
    QString folder, name, ext;
    SplitPath(shadowFilePath, folder, name, ext);
    // A copy the program made names its source in its mark.
    if (const QString source = Imaging::madeFrom(shadowFilePath); !source.isEmpty() && FileExists(folder + source))
        return folder + source;
    // A PNG copy of another type names its source whole: "scan_shd.bmp.png" is of "scan.bmp".
    if (const qsizetype mark = name.lastIndexOf(QLatin1String("_shd.")); mark > 0 && ext == QLatin1String("png")
        && !name.mid(mark + 5).contains(u'.') && FileExists(folder + name.left(mark) + name.mid(mark + 4)))
        return folder + name.left(mark) + name.mid(mark + 4);
    // The plain rule needs at least one character before "_shd", so a name that is only "_shd" is
    // refused.
    if (!name.endsWith(QLatin1String("_shd")) || name.size() == 4)
        return QString();
    const QString base = folder + name.chopped(4) + u'.';
    // The shadow's own extension goes first, then the rest of gif, png, jpg and jpeg.
    // "photo_shd.png" tries photo.png, photo.gif, photo.jpg and photo.jpeg; the test is
    // case-sensitive, so "PNG" is followed by all four.
    QStringList extensions{ext};
    for (const char *e : {"gif", "png", "jpg", "jpeg"})
        if (QLatin1String(e) != ext)
            extensions << QLatin1String(e);
    for (const QString &e : std::as_const(extensions))
        if (FileExists(base + e))
            return base + e;
    return QString();
}

} // namespace Shadow

// ---- Insert table ----------------------------------------------------------------------------

std::optional<int> tableCount(const QString &text, const QLocale &locale, int maximum)
{
    // Yields a count from 1 to maximum, or nullopt for empty, unreadable or out-of-range text.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The locale's form goes first, so "2,5" reads as 2.5 under a German locale; the C form is the
    // fallback.
    bool ok = false;
    double value = locale.toDouble(t, &ok);
    if (!ok)
        value = t.toDouble(&ok);
    // !(value > 0) also refuses NaN, and the upper bound keeps huge values from reaching the int
    // conversion. With maximum 10, 10.5 passes and 10.6 is refused.
    if (!ok || !(value > 0) || value > double(maximum) + 0.5)
        return std::nullopt;
    // 10.5 gives 10, 2.5 gives 2 and 1.5 gives 2; 0.3 gives 0, which the next test refuses.
    const double rounded = std::nearbyint(value); // the default rounding: halves to even
    if (rounded < 1 || rounded > maximum)
        return std::nullopt;
    return int(rounded);
}

bool breaksMarkup(const QString &attributes)
{
    // True when the text has an angle bracket or leaves a quote open.
    if (attributes.contains(u'<') || attributes.contains(u'>'))
        return true;
    // Only the quote that opened closes it, so the other kind inside is plain text: title="it's"
    // is whole, while alt='x is left open.
    QChar open;
    for (const QChar c : attributes) {
        if (open.isNull()) {
            if (c == u'"' || c == u'\'')
                open = c;
        } else if (c == open) {
            open = QChar();
        }
    }
    return !open.isNull();
}
