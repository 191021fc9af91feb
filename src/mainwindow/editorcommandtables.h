#pragma once

// The page editor's command tables and the rules that map the menus, toolbars and the
// context menu onto the editing control's commands. Headless: the windows read these
// tables; tests read them without a window.

#include "htmleditor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLocale;

class HtmlEditor;

// One formatting-toolbar button and its command.
struct ToolbarCommand
{
    QString key;
    int command = 0;
};

// The eleven formatting buttons in the order the display refresh reads them.
const QList<ToolbarCommand> &InitToolbarCommands();
// The command of a formatting-toolbar key; 0 for any other key.
int toolbarCommandFor(const QString &key);

// The menu tables: the index is the menu item's index; 0 is no command (a separator or an
// item with an action of its own).
struct MenuCommands
{
    QList<int> EditCommands;   // Edit menu, items 0 to 8
    QList<int> InsertCommands; // Insert menu, items 0 and 1
    QList<int> TableCommands;  // Table menu, items 0 to 11
    QList<int> D2DCommands;    // 2D menu, items 0 to 8
};
const MenuCommands &InitMenuCommands();

// Design captions of the menus' items ("-" is a separator).
QStringList editCaptions();
QStringList tableCaptions();
QStringList d2dCaptions();
QStringList insertCaptions();

// The window colour value (red in the lowest byte) as "#RRGGBB".
QString ColorToHtml(unsigned int colour);

// The editor context menu: its layout for the statuses of the moment, and the action of an
// entry. The statuses are read once, when the menu is built.
class EditorContextMenu
{
public:
    enum class Action {
        None,
        Command,         // ExecCommand(command, option)
        PictureDialog,   // ExecCommand(DECMD_IMAGE, 0), failures ignored
        AddShadow,
        RemoveShadow,
        TableProperties, // the table-properties command of the main window
    };
    struct Choice
    {
        Action action = Action::None;
        int command = 0;
        int option = 0;
    };

    // Builds the layout from the statuses status(command) answers.
    void build(const std::function<int(int)> &status);

    QStringList captions() const { return m_captions; }
    QList<int> states() const { return m_states; }
    Choice choice(int itemIndex) const;

    bool CtxCanPosition = false;
    bool CtxIsAbsolute = false;
    bool CtxInTable = false;
    bool CtxPicture = false;
    int CtxEditLast = 6;
    int CtxPositionCount = 0;
    int CtxTableCount = 0;

private:
    QStringList m_captions;
    QList<int> m_states;
};

// The marquee element for a selection's plain text (escaped, so the text stays text).
QString marqueeHtml(const QString &selectedText);

// The caption of the editor's block format name (the name the Format menu hands back to the
// editor) in the interface language; a name the program does not know is shown as it is.
QString blockFormatCaption(const QString &editorName);

// The status line after a paste or a dropped HTML that left out count pictures of this
// computer (files the editor did not copy and the project does not use), in the interface
// language.
QString localPicturesDroppedText(int count);

// The status line after a paste that went by steps, with its progress window: in the page,
// stopped, or lost (the page was replaced, or the editor ended, before it was in); in the
// interface language.
QString pasteEndedText(HtmlEditor::PasteEnd how);
// The status line after a drop that left out picture files the editor could not take (their
// names, which are not valid UTF-8, say), in the interface language.
QString dropRefusedText(const QStringList &names);

// The drop shadow of a picture: the file and address rules of adding and removing it.
namespace Shadow {
// The local file behind a picture address: a "file:" address (also "file://" with a plain
// path) becomes its path; anything else that is no absolute path gives an empty text.
QString localPath(const QString &address);
// The address to put back for a local path, in the form the picture had ("file:" kept).
QString addressFor(const QString &originalAddress, const QString &path);
// The original beside a shadow file: the source its mark names (Imaging::madeFrom) when it is
// there, else the name without "_shd" before the extension, with the
// shadow's extension or, where that file does not exist, .gif, .png, .jpg or .jpeg. Empty
// when the name has no "_shd" or no such file exists.
QString originalPath(const QString &shadowFilePath);
} // namespace Shadow

// The insert-table dialog's checks. A count is a positive number in the user's format,
// rounded to the nearest whole number (halves to the even one), from 1 to maximum; none
// otherwise.
std::optional<int> tableCount(const QString &text, const QLocale &locale, int maximum);
inline constexpr int kMaxTableRows = 1000;
inline constexpr int kMaxTableColumns = 100;
// True when attribute text would break the table's markup: "<", ">" or a quote left open.
bool breaksMarkup(const QString &attributes);
