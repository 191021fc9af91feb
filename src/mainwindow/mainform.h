#pragma once

#include "projecthost.h"
#include "sitesettings.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <memory>

class EditorCommands;
class Form1;
class HtmlEditor;
class HtmlFileCommands;
class LayoutTab;
class ImodeHead;
class PictureMenus;
class PageFields;
class PageTree;
class ProjectGuard;
class SettingsBinding;
class ShopBinding;
class SplitterBar;
class ThumbnailCommands;
class UpDown;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// The numbered message for a page file name that cannot be saved.
inline constexpr int kMsgBadFileName = 310;
// The numbered question before unsaved site settings would be dropped (Yes, No, Cancel).
inline constexpr int kMsgSettingsChanged = 311;
// The editor gave no answer: its page is not taken (nothing is saved or shown as the source).
inline constexpr int kMsgEditorSilent = 330;
// A page nested too deeply for the editor (and the exports) is not shown; it stays as stored.
inline constexpr int kMsgPageTooDeep = 337;
// How a question names the page it is about: heading (%1) and ID (%2), put in front of it.
inline constexpr int kMsgPageName = 315;

// The main window. Its controls are public members named as the program's texts and the
// window translation name them (objectName = the member's name, with umlauts); a control
// array is a list whose elements share the objectName and carry the property "index".
//
// The window is split by concern: PageTree runs the page tree TreeView1, PageFields the
// page's own fields, SettingsBinding the site settings controls. The editing control is
// an HtmlEditor; its view sits on tab 0 of tabHtml.
class Mainform : public QMainWindow, public ProjectHost
{
    Q_OBJECT
public:
    // editor: the editing control; editorView: the widget that shows it (nullptr: none).
    // The window takes ownership of both.
    Mainform(HtmlEditor *editor, QWidget *editorView, QWidget *parent = nullptr);
    ~Mainform() override;

    // ---- Start and end ---------------------------------------------------------------
    // The load sequence: placement, lists, tooltips, show, language, last project.
    void Form_Load();
    // File > Exit.
    void FileExit_Click();
    // True once the window has gone through its unload (the program ends).
    bool isUnloaded() const { return m_unloaded; }
    // The session manager asks the program to save: the page being edited is stored as the
    // exit's "Ja" would store it, without a question (what would be asked or reported goes to
    // the error output).
    void storePageWithoutQuestions();
    // An end from outside (SIGTERM, SIGHUP, the session's end, endrequests.h): the page is
    // stored as above, then what the exit stores, and the project is closed (its lock goes),
    // without a question. A paste still being read stays out of the page (the page is stored as
    // it stands); one already going in is stored whole. The caller then ends the program.
    void endWithoutQuestions();

signals:
    // The window went through its unload: the program ends.
    void unloaded();

public:

    // ---- Pages -------------------------------------------------------------------------
    // Shows the page of node (id empty) or the page with that ID (node may be null).
    void LoadPage(QTreeWidgetItem *node, const QString &id);
    // Saves the editor's page (or, in header mode, the site header) under key ("@" + ID).
    // Returns false when nothing could be stored; the page stays in the editor, changed.
    bool SavePage(const QString &key);
    // Rebuilds the page tree and selects the last active page.
    void ZeigeStruktur() override;
    void WriteExpandedNodes();
    // Adds a new sub-page of the current page to the tree and shows it (its row comes with
    // its first save).
    void AddNewPage();
    // Shows the page-move dialog for the move globals.
    void Moving();
    // Saves a changed page (or header) before something replaces it: the page is saved, or,
    // when the user is asked (ask), saved or dropped as the user says. False: keep the page.
    bool keepChangesBeforeLeaving(bool ask);
    // A paste still being read is not in the page yet, so leaving the page (another page, the
    // header, an exit) would lose it: it is read to its end first, with the editor's paste
    // window up, and then counts as a change of the page. Stopping it there drops the paste;
    // the page is left as it stands. The status line says which.
    void finishPasteBeforeLeaving();
    // The same for the site settings: when the controls hold values that were never saved,
    // the user is asked whether to save them. False: keep the project open as it is.
    bool keepSettingsBeforeLeaving();

    // ---- Site settings -------------------------------------------------------------------
    void einstellungenladen();
    // Saves the settings controls into the project; false when nothing could be stored.
    bool cbeinstellungen_Click();
    // The colour refresh of the previews, the editor's display and the corner preview.
    void farbenaktualisieren();
    // Redraws the i-mode head logo preview from the table and menu text colours.
    void imodelogo();
    // The site settings as the controls hold them now (the exports take this snapshot).
    SiteSettings siteSettings() const;

    // ---- Tabs, splitter, language ------------------------------------------------------
    void tabHtml_Click(int previousTab);
    void TabTree_Click(int previousTab);
    void SizeControls(double x);
    void eng_Click();
    void GER_Click();
    void HelpSub1_Click(int index);
    bool kopfModus() const { return m_kopfModus; }
    // The help page of the area of the window that holds w: the tree panel's, or that of the
    // tab the page area shows; "" for a widget outside both.
    QString areaHelpPage(const QWidget *w) const;

    // ---- Shared page state ------------------------------------------------------------------
    QString AktSeitenKey;       // "@" + ID of the current page
    QString AktSeitenText;      // text of the node last pressed
    QString GeladenerSeitenKey; // key under which a changed page is saved when another is pressed
    bool SeiteGeaendert = false;
    bool SeiteGeladen = true;

    HtmlEditor *editor() const { return m_editor; }
    PageTree *pageTree() const { return m_tree.get(); }
    // The editor's menus, toolbars and context menu; the File menu's HTML-file commands.
    EditorCommands *editorCommands() const { return m_editorCommands; }
    HtmlFileCommands *htmlFileCommands() const { return m_htmlFile; }
    // Shows the current page (or, in header mode, the header) in the editor again.
    void reloadEditorContent();
    ShopBinding *shop() const { return m_shop.get(); }
    ThumbnailCommands *thumbnailCommands() const { return m_thumbnails; }
    ImodeHead *imodeHead() const { return m_imode.get(); }
    // The export folder box takes folder (one the user chose or created for a missing one).
    void setExportFolder(const QString &folder);
    PictureMenus *pictureMenus() const { return m_pictures.get(); }

    // ---- ProjectHost ----------------------------------------------------------------------
    bool einstellungenladen(QString *error) override;
    void loadCurrentPage() override;
    void setSeiteGeaendert(bool changed) override { SeiteGeaendert = changed; }
    QString aktSeitenKey() const override { return AktSeitenKey; }
    void setAktSeitenKey(const QString &key) override { AktSeitenKey = key; }
    bool selectTreeNode(const QString &key) override;
    void serveEventsOnce() override;
    void setMoveBusy(bool busy) override;
    void restoreDropHighlight() override;
    // The project lock's part (projectguard.cpp): the question when the project is held by
    // another window, and the window shown for changes or as a view.
    ProjectInUseChoice projectInUse(const QString &path, const ProjectHolder &holder) override;
    void projectAccessChanged() override;

    // ---- Controls ------------------------------------------------------------------------------
    // Menus
    // The menu bar, left to right: File, Edit, View, Seite, vok, Net, Insert1, Format, Table,
    // D2D_xxxx (hidden), Extras, Help1.
    QMenu *File = nullptr;
    QAction *NewProject = nullptr;
    QAction *OpenProject = nullptr;
    QAction *FileExit = nullptr;
    QMenu *Edit = nullptr;
    QMenu *View = nullptr;
    QMenu *Seite = nullptr;
    QList<QAction *> SeiteSub;  // 0 new page, 1 delete page, 2 page preview
    QMenu *vok = nullptr;
    QMenu *Net = nullptr;
    QList<QAction *> NetSub;    // 0 export the whole site
    QMenu *Insert1 = nullptr;
    QMenu *Format = nullptr;
    QMenu *Table = nullptr;
    QMenu *D2D_xxxx = nullptr;
    QMenu *Extras = nullptr;
    QAction *mnuShop = nullptr;
    QAction *mnuE1 = nullptr;
    QMenu *Language = nullptr;
    QAction *ENG = nullptr;
    QAction *GER = nullptr;
    QMenu *Help1 = nullptr;
    QAction *mnuTest = nullptr; // hidden: opens the imaging test window
    QList<QAction *> HelpSub1;  // property "index": 0 help, 1 separator, 3 start wizard, 4 about box
    // Page toolbar and status bar
    QToolBar *Toolbar2 = nullptr;
    QAction *seitespeichern = nullptr;
    QAction *seiteneu = nullptr;
    QAction *seiteloeschen = nullptr;
    QAction *html = nullptr;
    QAction *seitenvorschauButton = nullptr; // objectName "seitenvorschau"
    QList<QLabel *> StatusBar1; // panels 1 to 3 at indexes 0 to 2
    // Left pane
    QTabWidget *TabTree = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QLabel *LabelKopfbereich = nullptr;
    SplitterBar *imgSplitter = nullptr;
    QFrame *picSplitter = nullptr;
    // Right pane
    QTabWidget *tabHtml = nullptr;
    QWidget *DHTMLEdit1 = nullptr;
    QPlainTextEdit *tbhtml = nullptr;
    // Page settings tab
    QLineEdit *tbdateiname = nullptr;
    QList<QRadioButton *> opseitentyp; // elements 1 to 4 at indexes 0 to 3
    QPlainTextEdit *tbScript = nullptr;
    QLineEdit *TBEbayArtikelnummer = nullptr;
    QPushButton *cbEbayHTMLkopieren = nullptr;
    QPushButton *cbebaykategorien = nullptr;
    QPushButton *CbEbayMetatag = nullptr;
    // Site settings
    QLineEdit *tbpfadexport = nullptr;
    QPushButton *cbpfad = nullptr;
    QPlainTextEdit *tbtitel = nullptr;
    QPlainTextEdit *tbbasisurl = nullptr;
    QList<QPlainTextEdit *> tbmeta;
    QLineEdit *tbText = nullptr;
    QLineEdit *tbmenuetext = nullptr;
    QLineEdit *Tbtabelle = nullptr;
    QLineEdit *tbhintergrund = nullptr;
    QLineEdit *tbmenue = nullptr;
    QLineEdit *tbhintergrundaussen = nullptr;
    QLineEdit *tbRahmeninaktiv = nullptr;
    QLineEdit *tbHyperlink = nullptr;
    QPlainTextEdit *tbschriftart = nullptr;
    QList<QLabel *> Labelfarbe;        // captions 1 to 8 (property "index"), in the tab's row order
    QList<QPushButton *> cbfarbe;      // buttons 0 to 7; property "field" names their colour field
    QLabel *lblelement = nullptr;      // the preview element last touched by the mouse
    QCheckBox *CheckRundeEcke = nullptr;
    QLabel *LabelRadius = nullptr;
    QLineEdit *tbradius = nullptr;
    UpDown *UpDownRadius = nullptr;
    QLabel *LEADEcke = nullptr;        // the round-corner preview
    QLabel *Label1 = nullptr;          // caption of ComboMenüspalte
    QLabel *Label2 = nullptr;          // caption of ComboInhalt
    QGroupBox *FrameFTP = nullptr;
    QLineEdit *tbFTPServer = nullptr;
    QLineEdit *tbftpverzeichnis = nullptr;
    QLineEdit *tbftpverzeichnisimode = nullptr;
    QLineEdit *tbftpuser = nullptr;
    QLineEdit *tbftppasswort = nullptr;
    QComboBox *ComboInhalt = nullptr;
    QComboBox *ComboMenuespalte = nullptr;
    QComboBox *ComboGrundlayout = nullptr;
    QComboBox *ComboBlaettern = nullptr;
    QList<QRadioButton *> Opimmodekopf;
    QLineEdit *tbimodekopftext = nullptr;
    QLabel *Lblimodegif = nullptr;
    QLabel *picImodeKopf = nullptr;
    QLineEdit *tbPrinzoraID = nullptr;
    QLabel *labelPrinzora = nullptr; // the print partner's address; a click opens it
    QLineEdit *tbVorschauBreite = nullptr;
    QLineEdit *tbVorschauAnzahl = nullptr;
    QCheckBox *CheckVorschauBilderNeu = nullptr;
    QCheckBox *CheckVorschauMeldung = nullptr;
    QRadioButton *OptionVorschauMitTitel = nullptr;
    QRadioButton *OptionVorschauOhneTitel = nullptr;
    QPushButton *cbeinstellungen = nullptr;
    QList<QPushButton *> cbeinzwei;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class LayoutTab;
    void buildMenus();
    void buildHelpMenu();
    // The start wizard, modal, unless the user switched it off.
    void showStartWizard();
    void buildToolbarAndStatus();
    void buildPanes(QWidget *editorView);
    QWidget *buildPageSettingsTab();
    QWidget *buildLayoutTab();
    QWidget *buildExportTab();
    QWidget *buildOtherTab();
    QWidget *buildImodeTab();
    void connectHandlers();
    // What every end stores (placement, last page, expanded nodes); the databases are closed.
    void unload();
    void fillLists();
    void restorePlacement();
    void storePlacement();
    void applyLanguage();
    void setLanguageTicks();
    void openLastProject();
    void OpenProject_Click();
    void NewProject_Click();
    void treeNodePressed(const QString &key, const QString &text);
    void treeNodeDropped(const QString &targetKey, const QString &targetText);
    void pageChangedByUser();
    void seitespeichern_Click();
    void seiteneu_Click();
    void seiteloeschen_Click();
    void SeiteSub_Click(int index);
    // Publishing: the export window for the whole site (the changed page saved first), and the
    // preview of the current page as last saved.
    void html_Click();
    void seitenvorschau();
    // The imaging test window, modeless and single.
    void mnuTest_Click();
    // The print partner's web address in the browser.
    void labelPrinzora_Click();
    void cbpfad_Click();
    // Prepares the folder the box names; true when the user chose a folder for a missing one.
    bool tbpfadexport_LostFocus();
    bool waitForEditor();
    void setStatusPanel(int panel, const QString &text);
    // The page of key as a question names it: its heading (as the tree shows it) and its ID.
    QString pageName(const QString &key) const;
    QString headerDefault() const;
    // The page of key is stored nested deeper than the editor can take: the editor and the source
    // box stay empty and locked, and nothing of the page is saved until another page is shown.
    void showRefusedPage(const QString &key);
    void unlockEditor();
    void loadHeader();
    // Back to page mode without saving or loading anything: the tree tab, the editor tab's
    // caption and the page settings tab as outside header mode.
    void endHeaderMode();

    HtmlEditor *m_editor = nullptr;
    std::unique_ptr<PageTree> m_tree;
    std::unique_ptr<PageFields> m_fields;
    std::unique_ptr<SettingsBinding> m_settings;
    EditorCommands *m_editorCommands = nullptr; // children of the window
    HtmlFileCommands *m_htmlFile = nullptr;
    std::unique_ptr<ShopBinding> m_shop;
    ThumbnailCommands *m_thumbnails = nullptr; // owned as a child
    LayoutTab *m_layout = nullptr; // child object: the tab "Layout"
    std::unique_ptr<ImodeHead> m_imode;
    std::unique_ptr<PictureMenus> m_pictures;
    std::unique_ptr<ProjectGuard> m_guard;
    QPointer<Form1> m_form1;
    bool m_kopfModus = false;    // the editor holds the site header
    QString m_refusedPageKey;    // the page shown locked, not loaded (showRefusedPage)
    bool m_translating = false;  // tab switches of the translation are no user's switches
    bool m_loadingSettings = false;
    bool m_unloaded = false;
    SiteSettings m_storedSettings; // the settings as the project's table holds them
    QString m_tab0Caption;       // the editor tab's caption outside header mode
    int m_tabHtmlShown = 0;
    int m_tabTreeShown = 0;
    double m_splitterX = 2000;   // picSplitter's left edge in twips
};
