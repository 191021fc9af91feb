/*
 * Builds the page editor's menus and formatting toolbar on the main window, connects them to the
 * HtmlEditor, and keeps their enabled and checked states in step with it. Menu items are made as
 * control arrays: each item carries its array name and an index, and one handler per array maps
 * that index to an editor command through InitMenuCommands. The constructor's order matters,
 * because menus and toolbars must exist before connectHandlers wires them. ResetEditorToolbar then
 * disables the format controls until DocumentComplete reads the block-format names and sets
 * EditorReady; afterwards DisplayChanged keeps buttons, font boxes and the status bar current.
 */
#include "editorcommands.h"

#include "accessiblenames.h"
#include "colours.h"
#include "files.h"
#include "formsuchenersetzen.h"
#include "frmtabelleneigenschaften.h"
#include "globals.h"
#include "htmleditor.h"
#include "inserthtmldlg.h"
#include "inserttabledlg.h"
#include "mainform.h"
#include "messages.h"
#include "picturetoolbar.h"
#include "projectdb.h"
#include "prompter.h"
#include "shadow.h"
#include "tagattributes.h"
#include "windowlayout.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>

// Outside any namespace: the resource's initialiser is a global function.
static void initIconResources() { Q_INIT_RESOURCE(icons); }

namespace {

// The Format menu has this many block-format slots. DocumentComplete names and shows only as many
// as the editor reports, up to this count.
constexpr int kFormatItems = 16;
// How long the status line keeps what the editor tells of a paste or a drop.
constexpr int kEditorMessageMs = 15000;

// Tags an action with its array's name and its index as the property "index", so each item of a
// control array can be told apart.
QAction *element(QAction *a, const QString &name, int index)
{
    a->setObjectName(name);
    a->setProperty("index", index);
    return a;
}

// Menu items of a control array, separators included ("-").
QList<QAction *> addItems(QMenu *menu, const QString &name, const QStringList &captions)
{
    // A "-" caption becomes a separator that still takes its index, so indices match the caption
    // list. For example, {"Cut", "-", "Paste"} gives Paste the index 2.
    QList<QAction *> items;
    for (int i = 0; i < captions.size(); ++i) {
        QAction *a = captions.at(i) == QLatin1String("-") ? menu->addSeparator() : menu->addAction(captions.at(i));
        items << element(a, name, i);
    }
    return items;
}

// The desktop theme's icon of that name, else the one the program brings along.
QIcon toolbarIcon(const QString &name, const QPalette &palette)
{
    // The compiled-in icon resources are registered before the first picture is read from them.
    initIconResources();
    // Our pictures are drawn in the toolbar's text colour, so that they stand out on a light
    // and a dark toolbar alike.
    const QColor ink = palette.color(QPalette::ButtonText);
    QIcon own;
    for (const qreal scale : {1.0, 2.0}) {
        QImage picture(QStringLiteral(":/galvora/icons/") + name
                       + (scale > 1 ? QStringLiteral("@2x.png") : QStringLiteral(".png")));
        // Premultiplied ARGB gives every picture an alpha channel. The SourceIn fill keeps each
        // pixel's alpha and replaces its colour with ink, so the shape is recoloured and the
        // transparent background stays transparent.
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter paint(&picture);
        paint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        paint.fillRect(picture.rect(), ink);
        paint.end();
        QPixmap pixmap = QPixmap::fromImage(picture);
        // The @2x picture is marked as double density, so a high-DPI screen picks it instead of
        // scaling up the 1x picture.
        pixmap.setDevicePixelRatio(scale);
        own.addPixmap(pixmap);
    }
    // The desktop theme's icons are made for a light palette; a dark one takes ours.
    if (ink.lightness() > palette.color(QPalette::Button).lightness())
        return own;
    // On a light toolbar the theme's icon of that name is used, with ours as the fallback when the
    // theme has none. For example, text lightness 30 against button lightness 240 lands here.
    return QIcon::fromTheme(name, own);
}

} // namespace

// m_editor is taken once and may be null. The handlers that reach it check m_editor or editorShown
// first.
EditorCommands::EditorCommands(Mainform &window) : QObject(&window), m_w(window), m_editor(window.editor())
{
    buildMenus();
    buildToolbars();
    connectHandlers();
    ResetEditorToolbar();
}

EditorCommands::~EditorCommands()
{
    // Deleting null, when no search window was ever opened, does nothing.
    delete m_search.data();
}

FormSuchenErsetzen *EditorCommands::searchWindow() const { return m_search.data(); }

const QStringList &EditorCommands::FontNames()
{
    // FontCombo is filled from this list, and FontCombo_Click reads the chosen index back from it,
    // so one order serves both.
    static const QStringList names{QStringLiteral("Arial"),   QStringLiteral("Times New Roman"),
                                   QStringLiteral("Tahoma"),  QStringLiteral("Courier"),
                                   QStringLiteral("Verdana"), QStringLiteral("Wingdings")};
    return names;
}

void EditorCommands::buildMenus()
{
    // Items are addressed by their position in editCaptions(). Item 10 is the snap-to-grid toggle
    // that editsub_Click handles, so reordering the captions moves these settings.
    editsub = addItems(m_w.Edit, QStringLiteral("editsub"), editCaptions());
    editsub.at(6)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    editsub.at(8)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    editsub.at(10)->setCheckable(true);

    ViewSub = addItems(m_w.View, QStringLiteral("ViewSub"), {QStringLiteral("Borders"), QStringLiteral("Document Details")});
    for (QAction *a : std::as_const(ViewSub))
        a->setCheckable(true);

    // The block formats are named by the editor's first document; unnamed items stay hidden.
    FormatSub = addItems(m_w.Format, QStringLiteral("FormatSub"), QStringList(kFormatItems, QString()));
    for (QAction *a : std::as_const(FormatSub)) {
        a->setCheckable(true);
        a->setVisible(false);
    }

    InsertSub1 = addItems(m_w.Insert1, QStringLiteral("InsertSub1"), insertCaptions());
    // Items 2 and 5 of the Insert menu are hidden. InsertSub1_Click still handles 5 (font size
    // 12pt) and ignores 2.
    InsertSub1.at(2)->setVisible(false);
    InsertSub1.at(5)->setVisible(false);

    TableSub = addItems(m_w.Table, QStringLiteral("TableSub"), tableCaptions());
    // The properties item stays outside the TableSub array, so TableSub's indices keep matching
    // tableCaptions(), and the item has a handler of its own.
    mnut2 = m_w.Table->addSeparator();
    mnut2->setObjectName(QStringLiteral("mnut2"));
    mnuTableProperties = m_w.Table->addAction(QStringLiteral("Tabelleneigenschaften"));
    mnuTableProperties->setObjectName(QStringLiteral("mnuTableProperties"));

    D2DSub = addItems(m_w.D2D_xxxx, QStringLiteral("D2DSub"), d2dCaptions());

    // Item 0 of the Pictures menu comes first, before whatever the picture tools added.
    voksub0 = element(new QAction(QStringLiteral("insert a picture"), m_w.vok), QStringLiteral("voksub"), 0);
    const QList<QAction *> vokItems = m_w.vok->actions();
    // With a null "before" action, insertAction appends, which covers a Pictures menu that is
    // still empty.
    m_w.vok->insertAction(vokItems.isEmpty() ? nullptr : vokItems.first(), voksub0);
}

void EditorCommands::buildToolbars()
{
    // The page and pictures toolbars share the first row; the formatting toolbar has a row of
    // its own, so that none of its controls goes behind an overflow button.
    Toolbar3 = pictureToolbar(m_w);
    m_w.addToolBarBreak(Qt::TopToolBarArea);
    Toolbar1 = new QToolBar(QStringLiteral("Format"), &m_w);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_w.addToolBar(Qt::TopToolBarArea, Toolbar1);

    FontCombo = new QComboBox;
    FontCombo->setObjectName(QStringLiteral("FontCombo"));
    FontCombo->setEditable(true);
    // An editable box with a read-only line edit lets setEditText show a font the list lacks, or
    // an empty text, while the user can still only pick from the list.
    FontCombo->lineEdit()->setReadOnly(true);
    FontCombo->addItems(FontNames());
    // The minimum widths are given in twips (2000 and 800) and converted to pixels.
    FontCombo->setMinimumWidth(twipsToPixels(2000));
    FontSizeCombo = new QComboBox;
    FontSizeCombo->setObjectName(QStringLiteral("FontSizeCombo"));
    FontSizeCombo->setEditable(true);
    FontSizeCombo->lineEdit()->setReadOnly(true);
    // The sizes run from 1 to 7, so FontSizeCombo_Click turns list index i into size i + 1.
    for (int i = 1; i <= 7; ++i)
        FontSizeCombo->addItem(QString::number(i));
    FontSizeCombo->setMinimumWidth(twipsToPixels(800));
    // Loading selects the first entries; that applies nothing.
    FontCombo->setCurrentIndex(0);
    FontSizeCombo->setCurrentIndex(0);
    setControlName(FontCombo, QStringLiteral("Schriftart"), QStringLiteral("Font"));
    setControlName(FontSizeCombo, QStringLiteral("Schriftgröße"), QStringLiteral("Font size"));
    Toolbar1->addWidget(FontCombo)->setObjectName(QStringLiteral("Font"));
    Toolbar1->addWidget(FontSizeCombo)->setObjectName(QStringLiteral("FontSize"));

    struct Button
    {
        const char *key;
        const char *tip;
        const char *text;
        const char *icon; // of the desktop's theme, with our own picture where it has none
        const char *german, *english; // what a screen reader calls it
    };
    // Text glyphs stand in as icons where every font has them; the justify buttons take
    // pictures, their glyphs are in hardly any font.
    const Button buttons[] = {
        {"Bold", "Bold", "B", nullptr, "Fett", "Bold"},
        {"Italic", "Italic", "I", nullptr, "Kursiv", "Italic"},
        {"Underline", "Underline", "U", nullptr, "Unterstrichen", "Underline"},
        {"Color", "Color", "A", nullptr, "Schriftfarbe", "Font colour"},
        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"Numbers", "Numbers", "1.", nullptr, "Nummerierte Liste", "Numbered list"},
        {"Bullets", "Bullets", "•", nullptr, "Aufzählung", "Bulleted list"},
        {"Outdent", "Outdent", "⇤", nullptr, "Einzug verkleinern", "Decrease indent"},
        {"Indent", "Indent", "⇥", nullptr, "Einzug vergrößern", "Increase indent"},
        {"LeftJustify", "Left Justify", "Left Justify", "format-justify-left", "Linksbündig", "Align left"},
        {"Center", "Center", "Center", "format-justify-center", "Zentriert", "Centre"},
        {"RightJustify", "Right Justify", "Right Justify", "format-justify-right", "Rechtsbündig", "Align right"},
    };
    // An entry with a null key stands for a separator.
    for (const Button &b : buttons) {
        if (!b.key) {
            Toolbar1->addSeparator();
            continue;
        }
        QAction *a = Toolbar1->addAction(QString::fromUtf8(b.text));
        a->setObjectName(QLatin1String(b.key));
        a->setToolTip(QLatin1String(b.tip));
        if (b.icon)
            a->setIcon(toolbarIcon(QLatin1String(b.icon), Toolbar1->palette()));
        const QString key = QLatin1String(b.key);
        // Every button except Color toggles; Color opens a colour dialog instead.
        a->setCheckable(key != QLatin1String("Color"));
        QFont f = a->font();
        f.setBold(key == QLatin1String("Bold"));
        f.setItalic(key == QLatin1String("Italic"));
        f.setUnderline(key == QLatin1String("Underline"));
        a->setFont(f);
        setControlName(Toolbar1->widgetForAction(a), QString::fromUtf8(b.german), QString::fromUtf8(b.english));
    }

    // vok_eins sits on the pictures toolbar and runs the same handler as voksub0.
    vok_eins = addPictureButton(m_w, QStringLiteral("vok_eins"), QStringLiteral("ein Bild einfügen"),
                                QStringLiteral("ein Bild einfügen"), QStyle::SP_FileDialogNewFolder);
}

QAction *EditorCommands::toolbarButton(const QString &key) const
{
    // Buttons are found by the object name set from Button::key. An unknown key gives null.
    for (QAction *a : Toolbar1->actions())
        if (a->objectName() == key)
            return a;
    return nullptr;
}

void EditorCommands::connectHandlers()
{
    // A dialog an editor command opens (Find, Hyperlink, the picture's file dialog, a message)
    // belongs to the page area, wherever the focus was when the command was chosen. The menus
    // see their items' triggers (also by shortcut) before the items' own handlers below.
    const auto pageArea = [this] { HilfeSeite = m_w.areaHelpPage(m_w.tabHtml); };
    for (QMenu *menu : {m_w.Edit, m_w.View, m_w.Insert1, m_w.Format, m_w.Table, m_w.D2D_xxxx})
        connect(menu, &QMenu::triggered, this, pageArea);
    connect(Toolbar1, &QToolBar::actionTriggered, this, pageArea);
    connect(voksub0, &QAction::triggered, this, pageArea);
    connect(vok_eins, &QAction::triggered, this, pageArea);
    connect(m_w.Edit, &QMenu::aboutToShow, this, &EditorCommands::Edit_Click);
    connect(m_w.Table, &QMenu::aboutToShow, this, &EditorCommands::Table_Click);
    connect(m_w.Format, &QMenu::aboutToShow, this, &EditorCommands::Format_Click);
    // Each item's lambda captures its own index i, so one handler serves the whole array. For
    // example, the third TableSub item calls TableSub_Click(2).
    auto connectArray = [this](const QList<QAction *> &items, void (EditorCommands::*handler)(int)) {
        for (int i = 0; i < items.size(); ++i)
            connect(items.at(i), &QAction::triggered, this, [this, handler, i] { (this->*handler)(i); });
    };
    connectArray(editsub, &EditorCommands::editsub_Click);
    connectArray(ViewSub, &EditorCommands::ViewSub_Click);
    connectArray(FormatSub, &EditorCommands::FormatSub_Click);
    connectArray(InsertSub1, &EditorCommands::InsertSub1_Click);
    connectArray(TableSub, &EditorCommands::TableSub_Click);
    connectArray(D2DSub, &EditorCommands::D2DSub_Click);
    connect(mnuTableProperties, &QAction::triggered, this, &EditorCommands::mnuTableProperties_Click);
    connect(voksub0, &QAction::triggered, this, &EditorCommands::voksub0_Click);
    connect(vok_eins, &QAction::triggered, this, &EditorCommands::voksub0_Click);
    for (const ToolbarCommand &c : InitToolbarCommands()) {
        QAction *button = toolbarButton(c.key);
        // QAction has already toggled a checkable button when triggered fires, so the lambda flips
        // it back before running the command.
        connect(button, &QAction::triggered, this, [this, button, key = c.key] {
            // The pressed state follows the editor, never the click.
            if (button->isCheckable())
                button->setChecked(!button->isChecked());
            Toolbar1_ButtonClick(key);
        });
    }
    // Only a user's choice applies a font: showing one never does.
    connect(FontCombo, &QComboBox::activated, this, &EditorCommands::FontCombo_Click);
    connect(FontSizeCombo, &QComboBox::activated, this, &EditorCommands::FontSizeCombo_Click);
    if (m_editor) {
        connect(m_editor, &HtmlEditor::DocumentComplete, this, &EditorCommands::DHTMLEdit1_DocumentComplete);
        connect(m_editor, &HtmlEditor::DisplayChanged, this, &EditorCommands::DHTMLEdit1_DisplayChanged);
        connect(m_editor, &HtmlEditor::ShowContextMenu, this, &EditorCommands::DHTMLEdit1_ShowContextMenu);
        connect(m_editor, &HtmlEditor::ContextMenuAction, this, &EditorCommands::DHTMLEdit1_ContextMenuAction);
        connect(m_editor, &HtmlEditor::localPicturesDropped, this,
                [this](int count) {
                    // The drop count goes to status label 2, and only when the bar has at least
                    // three labels.
                    if (m_w.StatusBar1.size() >= 3)
                        m_w.StatusBar1.at(2)->setText(localPicturesDroppedText(count));
                });
        // A paste never ends unseen: in, stopped, or (it could not go in) with a message box.
        connect(m_editor, &HtmlEditor::pasteEnded, this, [this](HtmlEditor::PasteEnd how) {
            m_w.statusBar()->showMessage(pasteEndedText(how), kEditorMessageMs);
            if (how == HtmlEditor::PasteEnd::Lost)
                plainMessageBox(pasteEndedText(how));
        });
        connect(m_editor, &HtmlEditor::dropRefused, this, [this](const QStringList &names) {
            m_w.statusBar()->showMessage(dropRefusedText(names), kEditorMessageMs);
        });
    }
}

// The editor counts as shown only when it exists and tab 0 of tabHtml is current.
bool EditorCommands::editorShown() const { return m_editor && m_w.tabHtml->currentIndex() == 0; }

void EditorCommands::notInEditor()
{
    // The message sends the user to the editor: its help is the editor's page.
    HilfeSeite = QStringLiteral("htmleditor.htm");
    GetMsg(2, AktSprache.trimmed());
}

bool EditorCommands::requireEditor()
{
    if (editorShown())
        return true;
    notInEditor();
    return false;
}

// ---- Menu states ---------------------------------------------------------------------------------

void EditorCommands::SetMenuItemState(QAction *item, int command)
{
    // Command 0 marks an item without an editor command; its enabled state is left as it is.
    if (command == 0 || !m_editor)
        return;
    item->setEnabled(isAvailable(m_editor->QueryStatus(command)));
}

void EditorCommands::Edit_Click()
{
    // Items and commands pair by index, and the loop runs over the command list, so that list must
    // not be longer than editsub.
    const QList<int> &commands = InitMenuCommands().EditCommands;
    for (int i = 0; i < commands.size(); ++i)
        SetMenuItemState(editsub.at(i), commands.at(i));
}

void EditorCommands::Table_Click()
{
    const QList<int> &commands = InitMenuCommands().TableCommands;
    for (int i = 0; i < commands.size(); ++i)
        SetMenuItemState(TableSub.at(i), commands.at(i));
}

void EditorCommands::Format_Click()
{
    if (!m_editor)
        return;
    // Only a status of DECMDF_DISABLED clears the items. Any other unavailable status leaves them
    // as they were.
    const int status = m_editor->QueryStatus(DECMD_GETBLOCKFMT);
    if (isAvailable(status)) {
        const QString current = m_editor->ExecCommand(DECMD_GETBLOCKFMT, OLECMDEXECOPT_DONTPROMPTUSER).toString();
        for (int i = 0; i < FormatSub.size(); ++i) {
            FormatSub.at(i)->setEnabled(true);
            // Only the item whose name equals the current block format is checked. For example, if
            // current equals m_formatNames[3], item 3 alone is checked.
            FormatSub.at(i)->setChecked(i < m_formatNames.size() && m_formatNames.at(i) == current);
        }
    } else if (status == DECMDF_DISABLED) {
        for (QAction *a : std::as_const(FormatSub)) {
            a->setEnabled(false);
            a->setChecked(false);
        }
    }
}

// ---- Menu items -----------------------------------------------------------------------------------

void EditorCommands::editsub_Click(int index)
{
    // Item 11 works on either tab: tab 0 runs the editor's find, tab 1 opens the search window,
    // and any other tab gets the message. Every other item needs the editor shown.
    if (index == 11) {
        switch (m_w.tabHtml->currentIndex()) {
        case 0:
            if (m_editor)
                m_editor->ExecCommand(DECMD_FINDTEXT);
            return;
        case 1:
            // The search window is made on first use and reused afterwards.
            if (!m_search)
                m_search = new FormSuchenErsetzen(m_w);
            m_search->show();
            m_search->raise();
            m_search->activateWindow();
            return;
        default:
            notInEditor();
            return;
        }
    }
    if (!editorShown())
        return;
    if (index == 10) {
        // The check mark is set from the value read back from the editor, not from the click.
        m_editor->setSnapToGrid(!m_editor->SnapToGrid());
        editsub.at(10)->setChecked(m_editor->SnapToGrid());
        return;
    }
    const QList<int> &commands = InitMenuCommands().EditCommands;
    // An index beyond the command list, or one whose command is 0, does nothing.
    if (index >= 0 && index < commands.size() && commands.at(index) != 0)
        m_editor->ExecCommand(commands.at(index), OLECMDEXECOPT_DODEFAULT);
}

void EditorCommands::ViewSub_Click(int index)
{
    if (!m_editor)
        return;
    // Each item toggles its editor flag and then shows the value read back from the editor.
    if (index == 0) {
        m_editor->setShowBorders(!m_editor->ShowBorders());
        ViewSub.at(0)->setChecked(m_editor->ShowBorders());
    } else if (index == 1) {
        m_editor->setShowDetails(!m_editor->ShowDetails());
        ViewSub.at(1)->setChecked(m_editor->ShowDetails());
    }
}

void EditorCommands::FormatSub_Click(int index)
{
    // The index must have a block-format name, so the hidden slots past m_formatNames do nothing.
    if (!requireEditor() || index < 0 || index >= m_formatNames.size())
        return;
    if (isAvailable(m_editor->QueryStatus(DECMD_SETBLOCKFMT)))
        m_editor->ExecCommand(DECMD_SETBLOCKFMT, OLECMDEXECOPT_DONTPROMPTUSER, m_formatNames.at(index));
}

void EditorCommands::TableSub_Click(int index)
{
    if (!requireEditor())
        return;
    // Item 0 opens the insert-table dialog. The condition index > 0 below keeps its command from
    // ever running.
    if (index == 0) {
        InsertTableDlg dialog(m_editor, &m_w);
        dialog.exec();
        return;
    }
    const QList<int> &commands = InitMenuCommands().TableCommands;
    if (index > 0 && index < commands.size() && commands.at(index) != 0)
        m_editor->ExecCommand(commands.at(index), OLECMDEXECOPT_DODEFAULT);
}

void EditorCommands::D2DSub_Click(int index)
{
    if (!requireEditor())
        return;
    const QList<int> &commands = InitMenuCommands().D2DCommands;
    if (index >= 0 && index < commands.size() && commands.at(index) != 0)
        m_editor->ExecCommand(commands.at(index), OLECMDEXECOPT_DODEFAULT);
    // The first item's caption and state are refreshed after every command, because that command
    // may have switched the position mode.
    refreshD2DItem();
}

void EditorCommands::refreshD2DItem()
{
    const int status = m_editor->QueryStatus(DECMD_MAKE_ABSOLUTE);
    // A latched status means the selection is already absolute, so the item offers the 1D setting.
    // After making a selection absolute, the caption flips.
    D2DSub.at(0)->setText(status == DECMDF_LATCHED ? QStringLiteral("Set Position Attribute To 1D")
                                                   : QStringLiteral("Set Position Attribute To Absolute"));
    D2DSub.at(0)->setEnabled(status == DECMDF_LATCHED || status == DECMDF_ENABLED);
}

void EditorCommands::InsertSub1_Click(int index)
{
    if (!requireEditor())
        return;
    switch (index) {
    case 0:
    case 1: {
        // A refused or failing command changes nothing and reports nothing.
        const int command = InitMenuCommands().InsertCommands.at(index);
        if (command != 0)
            m_editor->ExecCommand(command, OLECMDEXECOPT_DODEFAULT);
        break;
    }
    case 3: {
        InsertHTMLDlg dialog(m_editor, &m_w);
        dialog.exec();
        break;
    }
    case 4: {
        // The selected text is wrapped by marqueeHtml and pasted back. With no selection, message
        // 3 is shown and nothing is inserted.
        const QString text = m_editor->selectionText();
        if (text.isEmpty()) {
            GetMsg(3, AktSprache.trimmed());
            return;
        }
        m_editor->pasteHTML(marqueeHtml(text));
        break;
    }
    case 5:
        // The element at the caret gets a 12pt font size as an inline style.
        m_editor->caretElement().setStyleProperty(QStringLiteral("font-size"), QStringLiteral("12pt"));
        break;
    default:
        break;
    }
}

// ---- Formatting toolbar and font boxes ------------------------------------------------------------

void EditorCommands::Toolbar1_ButtonClick(const QString &key)
{
    if (!editorShown())
        return;
    if (key == QLatin1String("Color")) {
        // Cancelling the colour dialog changes nothing.
        const std::optional<QColor> chosen = prompter().colour(Qt::black, QString());
        if (!chosen || !chosen->isValid())
            return;
        m_editor->ExecCommand(DECMD_SETFORECOLOR, OLECMDEXECOPT_DONTPROMPTUSER,
                              u'#' + qColorToHtmlColour(*chosen));
        return;
    }
    // Other keys map to an editor command; a key without one does nothing.
    const int command = toolbarCommandFor(key);
    if (command != 0)
        m_editor->ExecCommand(command, OLECMDEXECOPT_DONTPROMPTUSER);
}

void EditorCommands::FontCombo_Click(int listIndex)
{
    // Nothing is applied before DocumentComplete has set EditorReady, nor while the editor tab is
    // not shown.
    if (!EditorReady || !editorShown() || listIndex < 0 || listIndex >= FontNames().size())
        return;
    if (isAvailable(m_editor->QueryStatus(DECMD_SETFONTNAME)))
        m_editor->ExecCommand(DECMD_SETFONTNAME, OLECMDEXECOPT_DONTPROMPTUSER, FontNames().at(listIndex));
}

void EditorCommands::FontSizeCombo_Click(int listIndex)
{
    if (!EditorReady || !editorShown() || listIndex < 0 || listIndex > 6)
        return;
    // List index 0 to 6 becomes font size 1 to 7.
    m_editor->ExecCommand(DECMD_SETFONTSIZE, OLECMDEXECOPT_DONTPROMPTUSER, listIndex + 1);
}

void EditorCommands::UpdateFontCombos()
{
    if (!m_editor)
        return;
    int status = m_editor->QueryStatus(DECMD_GETFONTNAME);
    // For an enabled or latched status the box shows the editor's font name. For DECMDF_NINCHED
    // the box is empty but stays enabled, and for any other status it is empty and disabled.
    if (status == DECMDF_ENABLED || status == DECMDF_LATCHED) {
        FontCombo->setEditText(m_editor->ExecCommand(DECMD_GETFONTNAME, OLECMDEXECOPT_DONTPROMPTUSER).toString());
        FontCombo->setEnabled(true);
    } else {
        FontCombo->setEditText(QString());
        FontCombo->setEnabled(status == DECMDF_NINCHED);
    }
    status = m_editor->QueryStatus(DECMD_GETFONTSIZE);
    if (status == DECMDF_ENABLED || status == DECMDF_LATCHED) {
        bool ok = false;
        const int size = m_editor->ExecCommand(DECMD_GETFONTSIZE, OLECMDEXECOPT_DONTPROMPTUSER).toInt(&ok);
        // A size that is not a number, or is below 1, leaves the box empty rather than showing a
        // wrong size.
        FontSizeCombo->setEditText(ok && size >= 1 ? QString::number(size) : QString());
        FontSizeCombo->setEnabled(true);
    } else {
        FontSizeCombo->setEditText(QString());
        FontSizeCombo->setEnabled(status == DECMDF_NINCHED);
    }
}

void EditorCommands::ResetEditorToolbar()
{
    FontCombo->setEditText(QString());
    FontCombo->setEnabled(false);
    FontSizeCombo->setEditText(QString());
    FontSizeCombo->setEnabled(false);
    for (const ToolbarCommand &c : InitToolbarCommands())
        toolbarButton(c.key)->setEnabled(false);
    // Pending events are processed, excluding user input, so the disabled controls are painted at
    // once without acting on any click.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The formatting toolbar is enabled only on tab 0, and only for a project that is not read-only.
void EditorCommands::tabShown(int tab) { Toolbar1->setEnabled(tab == 0 && !projectReadOnly()); }

void EditorCommands::afterTranslation()
{
    // The translation may enable the formatting buttons; the editor decides again.
    DHTMLEdit1_DisplayChanged();
    tabShown(m_w.tabHtml->currentIndex());
    // A button that shows a picture is listed by its tooltip where the bar has no room for it.
    for (QAction *a : Toolbar1->actions())
        if (!a->icon().isNull())
            a->setText(a->toolTip());
    // Unnamed block-format items stay hidden whatever the translation said.
    for (int i = 0; i < FormatSub.size(); ++i) {
        if (i < m_formatNames.size())
            FormatSub.at(i)->setText(blockFormatCaption(m_formatNames.at(i)));
        else
            FormatSub.at(i)->setVisible(false);
    }
}

// ---- Editor events -----------------------------------------------------------------------------------

void EditorCommands::DHTMLEdit1_DocumentComplete()
{
    // This runs once. After EditorReady is set, later documents keep the names read from the first
    // one.
    if (EditorReady || !m_editor)
        return;
    const QStringList names = m_editor->ExecCommand(DECMD_GETBLOCKFMTNAMES, OLECMDEXECOPT_DONTPROMPTUSER).toStringList();
    // At most as many names as FormatSub has items are kept. For example, 20 names fill the 16
    // items and the last four are dropped.
    m_formatNames = names.mid(0, FormatSub.size());
    for (int i = 0; i < m_formatNames.size(); ++i) {
        FormatSub.at(i)->setText(blockFormatCaption(m_formatNames.at(i)));
        FormatSub.at(i)->setVisible(true);
    }
    UpdateFontCombos();
    EditorReady = true;
}

void EditorCommands::DHTMLEdit1_DisplayChanged()
{
    if (!m_editor)
        return;
    for (const ToolbarCommand &c : InitToolbarCommands()) {
        // Each button's enabled state comes from its command's status, and a latched status shows
        // it pressed.
        const int status = m_editor->QueryStatus(c.command);
        QAction *button = toolbarButton(c.key);
        button->setEnabled(isAvailable(status));
        if (button->isCheckable())
            button->setChecked(status == DECMDF_LATCHED);
    }
    UpdateFontCombos();
    if (isAvailable(m_editor->QueryStatus(DECMD_GETBLOCKFMT))) {
        const QVariant format = m_editor->ExecCommand(DECMD_GETBLOCKFMT, OLECMDEXECOPT_DONTPROMPTUSER);
        // Label 0 shows the block format only when the editor returned a value and the bar has at
        // least one label.
        if (format.isValid() && !m_w.StatusBar1.isEmpty())
            m_w.StatusBar1.at(0)->setText(blockFormatCaption(format.toString()));
    }
}

void EditorCommands::DHTMLEdit1_ShowContextMenu()
{
    if (!m_editor)
        return;
    // The menu is rebuilt from the current statuses each time it opens. ContextMenuAction later
    // maps the chosen index back through this same build.
    m_context.build([this](int command) { return m_editor->QueryStatus(command); });
    m_editor->SetContextMenu(m_context.captions(), m_context.states());
}

void EditorCommands::DHTMLEdit1_ContextMenuAction(int itemIndex)
{
    if (!m_editor)
        return;
    const EditorContextMenu::Choice c = m_context.choice(itemIndex);
    switch (c.action) {
    case EditorContextMenu::Action::Command:
    case EditorContextMenu::Action::PictureDialog:
        // A plain command and the picture dialog both run as an editor command with the option the
        // menu chose.
        m_editor->ExecCommand(c.command, c.option);
        break;
    case EditorContextMenu::Action::AddShadow:
        addShadow();
        break;
    case EditorContextMenu::Action::RemoveShadow:
        removeShadow();
        break;
    case EditorContextMenu::Action::TableProperties:
        mnuTableProperties_Click();
        break;
    case EditorContextMenu::Action::None:
        break;
    }
}

// ---- Table properties ----------------------------------------------------------------------------------

void EditorCommands::mnuTableProperties_Click()
{
    if (!requireEditor())
        return;
    const QString notInTable = inLanguage(AktSprache, QStringLiteral("Bitte stellen Sie den Cursor in die Tabelle."),
                                          QStringLiteral("Please place the cursor in the table."));
    // A control selection is refused with the same message as a caret outside any table.
    if (m_editor->selectionType().compare(QLatin1String("control"), Qt::CaseInsensitive) == 0) {
        plainMessageBox(notInTable);
        return;
    }
    // A null table in the result means the caret is not inside a table.
    const TableElements found = findTableElements(m_editor->caretElement());
    if (found.table.isNull()) {
        plainMessageBox(notInTable);
        return;
    }
    FrmTabelleneigenschaften dialog(&m_w);
    // The dialog takes its values from the table found here before it is shown.
    dialog.EigenschaftenErmitteln(found);
    dialog.exec();
}

// ---- Shadows -----------------------------------------------------------------------------------------------

void EditorCommands::addShadow()
{
    const HtmlElement picture = m_editor->selectedElement();
    // Only a selected img element is handled; any other selection does nothing.
    if (picture.tagName() != QLatin1String("img"))
        return;
    const QString address = picture.getAttribute(QStringLiteral("src")).toString();
    const QString path = Shadow::localPath(address);
    if (path.isEmpty() || !FileExists(path))
        return; // a picture on the web has no file to shadow
    QString folder, name, ext;
    SplitPath(path, folder, name, ext);
    // The shadow picture is made in the original's folder, using the trimmed text of
    // tbhintergrund.
    const ShadowResult made = MakeShadowImage(folder, name, ext, m_w.tbhintergrund->text().trimmed());
    if (!made.ok()) {
        plainMessageBox(QStringLiteral("Der Schatten konnte nicht erzeugt werden:\n") + made.error,
                        MsgBox::Exclamation);
        return;
    }
    // The address keeps its form, so the export still finds and copies the picture.
    picture.setAttribute(QStringLiteral("src"), Shadow::addressFor(address, folder + made.fileName));
}

void EditorCommands::removeShadow()
{
    const HtmlElement picture = m_editor->selectedElement();
    if (picture.tagName() != QLatin1String("img"))
        return;
    const QString address = picture.getAttribute(QStringLiteral("src")).toString();
    // An empty result means no original could be found for the picture's file, and the user is
    // asked to insert the picture again.
    const QString original = Shadow::originalPath(Shadow::localPath(address));
    if (original.isEmpty()) {
        plainMessageBox(inLanguage(AktSprache, QStringLiteral("Die Originaldatei wurde nicht gefunden!\nBitte fügen Sie das Bild erneut ein!"),
                                   QStringLiteral("The original file was not found!\nPlease insert the picture again!")));
        return;
    }
    picture.setAttribute(QStringLiteral("src"), Shadow::addressFor(address, original));
}
