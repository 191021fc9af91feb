#pragma once

// The page editor's commands in the main window: the menus Edit, View, Insert, Format, Table
// and 2D, the Pictures menu's first item, the formatting toolbar Toolbar1 with the two font
// boxes, the pictures toolbar Toolbar3, the editor's events and its context menu.
//
// Every control is a child of the main window with the objectName the window translation
// uses. The command tables are those of editorcommandtables.h.

#include "editorcommandtables.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class FormSuchenErsetzen;
class HtmlEditor;
class Mainform;
class QAction;
class QComboBox;
class QMenu;
class QToolBar;

class EditorCommands : public QObject
{
    Q_OBJECT
public:
    explicit EditorCommands(Mainform &window);
    ~EditorCommands() override;

    // ---- Controls -----------------------------------------------------------------------
    QList<QAction *> editsub;    // Edit, 0 to 11
    QList<QAction *> ViewSub;    // View, 0 Borders, 1 Document Details
    QList<QAction *> FormatSub;  // Format, 16 block formats
    QList<QAction *> InsertSub1; // Insert, 0 to 5
    QList<QAction *> TableSub;   // Table, 0 to 11
    QAction *mnut2 = nullptr;
    QAction *mnuTableProperties = nullptr;
    QList<QAction *> D2DSub;     // 2D, 0 to 8
    QAction *voksub0 = nullptr;  // Pictures, item 0 (objectName "voksub", index 0)
    QToolBar *Toolbar1 = nullptr;
    QComboBox *FontCombo = nullptr;
    QComboBox *FontSizeCombo = nullptr;
    QToolBar *Toolbar3 = nullptr;
    QAction *vok_eins = nullptr;

    // The font names of FontCombo, in its order.
    static const QStringList &FontNames();
    // The formatting button of a ToolbarCommands key.
    QAction *toolbarButton(const QString &key) const;

    // ---- State --------------------------------------------------------------------------
    // False until the editor's first document is complete: the font boxes do nothing.
    bool EditorReady = false;
    const EditorContextMenu &contextMenu() const { return m_context; }

    // ---- Handlers -----------------------------------------------------------------------
    void Edit_Click();
    void Table_Click();
    void Format_Click();
    void editsub_Click(int index);
    void ViewSub_Click(int index);
    void FormatSub_Click(int index);
    void TableSub_Click(int index);
    void D2DSub_Click(int index);
    void InsertSub1_Click(int index);
    void voksub0_Click() { InsertSub1_Click(0); }
    void Toolbar1_ButtonClick(const QString &key);
    void FontCombo_Click(int listIndex);
    void FontSizeCombo_Click(int listIndex);
    void mnuTableProperties_Click();

    void UpdateFontCombos();
    void ResetEditorToolbar();

    // The editor's events.
    void DHTMLEdit1_DocumentComplete();
    void DHTMLEdit1_DisplayChanged();
    void DHTMLEdit1_ShowContextMenu();
    void DHTMLEdit1_ContextMenuAction(int itemIndex);

    // After a tab switch: the formatting toolbar works only on the editor tab.
    void tabShown(int tab);
    // After the window translation: the states the translation set are the editor's again.
    void afterTranslation();

    // The search-and-replace window, once it was opened.
    FormSuchenErsetzen *searchWindow() const;

private:
    void buildMenus();
    void buildToolbars();
    void connectHandlers();
    bool editorShown() const;
    // False with message 2 when the editor tab is not shown (the command would be lost).
    bool requireEditor();
    // Message 2 (the command needs the editor tab), with the editor's help page for F1.
    void notInEditor();
    void SetMenuItemState(QAction *item, int command);
    void refreshD2DItem();
    void addShadow();
    void removeShadow();

    Mainform &m_w;
    HtmlEditor *m_editor = nullptr;
    QStringList m_formatNames;
    EditorContextMenu m_context;
    QPointer<FormSuchenErsetzen> m_search;
};
