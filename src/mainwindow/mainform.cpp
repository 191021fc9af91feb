#include "mainform.h"

#include "apppaths.h"
#include "editorcommands.h"
#include "editorcommandtables.h"
#include "endrequests.h"
#include "htmlfilecommands.h"
#include "files.h"
#include "ftppassword.h"
#include "globals.h"
#include "helpkey.h"
#include "htmldocument.h"
#include "htmleditor.h"
#include "imodehead.h"
#include "picturemenus.h"
#include "ini.h"
#include "layoutscheme.h"
#include "layouttab.h"
#include "messages.h"
#include "pagefields.h"
#include "pagehtml.h"
#include "pagetree.h"
#include "projectdb.h"
#include "exportfolder.h"
#include "firststart.h"
#include "frmassistent.h"
#include "frmhtmlexport.h"
#include "frmmove1.h"
#include "lastactivepage.h"
#include "movestate.h"
#include "pages.h"
#include "preview.h"
#include "projectopen.h"
#include "printpartner.h"
#include "projectguard.h"
#include "prompter.h"
#include "questionguard.h"
#include "settingsbinding.h"
#include "shell.h"
#include "shopbinding.h"
#include "qttranslations.h"
#include "setlanguage.h"
#include "splitterbar.h"
#include "thumbnailcommands.h"
#include "uilanguage.h"
#include "windowlayout.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <array>

namespace {

constexpr int kEditorWaitMs = 30000;

// The editor tab's caption while it holds the site header.
QString headerCaption() { return inLanguage(AktSprache, QStringLiteral("Seitenkopf"), QStringLiteral("Page header")); }

// The help page of each tab of tabHtml.
QString tabHelpPage(int tab)
{
    // "Normal" and "HTML" are both the editor.
    static const QStringList pages{QStringLiteral("htmleditor.htm"), QStringLiteral("htmleditor.htm"),
                                   QStringLiteral("seiteneinstellungen.htm"), QStringLiteral("layout.htm"),
                                   QStringLiteral("export.htm"), QStringLiteral("sonstiges.htm"),
                                   QStringLiteral("imode.htm")};
    return tab >= 0 && tab < pages.size() ? pages.at(tab) : QStringLiteral("index.htm");
}

// The source box keeps line breaks as "\n"; the editor may hold "\r\n".
bool sameSource(QString editorHtml, const QString &sourceText)
{
    return editorHtml.remove(u'\r') == sourceText;
}

void setSourceText(QPlainTextEdit *box, const QString &text)
{
    QSignalBlocker block(box);
    box->setPlainText(text);
}

} // namespace

Mainform::Mainform(HtmlEditor *editor, QWidget *editorView, QWidget *parent)
    : QMainWindow(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("Mainform"));
    installDialogHelpKey();
    setWindowTitle(programTitle());
    setMinimumWidth(twipsToPixels(kMinWindowWidth));
    if (m_editor)
        m_editor->setParent(this);
    buildMenus();
    buildHelpMenu();
    buildToolbarAndStatus();
    buildPanes(editorView);
    m_tree = std::make_unique<PageTree>(static_cast<PageTreeView *>(TreeView1));
    m_fields = std::make_unique<PageFields>(*this);
    m_settings = std::make_unique<SettingsBinding>(*this);
    m_shop = std::make_unique<ShopBinding>(*this);
    m_thumbnails = new ThumbnailCommands(*this);
    m_settings->fillLists();
    m_settings->apply(SiteSettings::initial());
    m_imode = std::make_unique<ImodeHead>(*this);
    m_pictures = std::make_unique<PictureMenus>(*this);
    m_tab0Caption = tabHtml->tabText(0);
    centralWidget()->installEventFilter(this);
    connectHandlers();
    m_editorCommands = new EditorCommands(*this);
    m_htmlFile = new HtmlFileCommands(*this, *m_editorCommands);
    m_guard = std::make_unique<ProjectGuard>(*this);
    setProjectHost(this);
    // A paste's pictures of this computer stay where they are the project's.
    setPastePictureFolders(projectPictureFolders);
}

Mainform::~Mainform()
{
    // Nothing the editor still has on its way reaches the window's parts as they go.
    if (m_editor)
        m_editor->blockSignals(true);
    if (&projectHost() == this)
        setProjectHost(nullptr);
}

void Mainform::connectHandlers()
{
    connect(FileExit, &QAction::triggered, this, &Mainform::FileExit_Click);
    connect(OpenProject, &QAction::triggered, this, &Mainform::OpenProject_Click);
    connect(NewProject, &QAction::triggered, this, &Mainform::NewProject_Click);
    connect(ENG, &QAction::triggered, this, &Mainform::eng_Click);
    connect(GER, &QAction::triggered, this, &Mainform::GER_Click);
    connect(seitespeichern, &QAction::triggered, this, &Mainform::seitespeichern_Click);
    connect(seiteneu, &QAction::triggered, this, &Mainform::seiteneu_Click);
    connect(seiteloeschen, &QAction::triggered, this, &Mainform::seiteloeschen_Click);
    connect(html, &QAction::triggered, this, &Mainform::html_Click);
    connect(seitenvorschauButton, &QAction::triggered, this, &Mainform::seitenvorschau);
    connect(mnuTest, &QAction::triggered, this, &Mainform::mnuTest_Click);
    for (int i = 0; i < SeiteSub.size(); ++i)
        connect(SeiteSub.at(i), &QAction::triggered, this, [this, i] { SeiteSub_Click(i); });
    connect(NetSub.at(0), &QAction::triggered, this, &Mainform::html_Click);
    connect(mnuShop, &QAction::triggered, this, [this] { m_shop->mnuShop_Click(); });
    connect(cbEbayHTMLkopieren, &QPushButton::clicked, this, [this] { m_shop->cbEbayHTMLkopieren_Click(); });
    connect(cbebaykategorien, &QPushButton::clicked, this, [this] { m_shop->cbebaykategorien_Click(); });
    connect(CbEbayMetatag, &QPushButton::clicked, this, [this] { m_shop->CbEbayMetatag_Click(); });

    auto *view = static_cast<PageTreeView *>(TreeView1);
    view->dragAllowed = [this] { return SeiteGeladen && !m_kopfModus && !projectReadOnly(); };
    connect(view, &PageTreeView::nodePressed, this, [this](QTreeWidgetItem *node) {
        treeNodePressed(node ? PageTree::keyOf(node) : QString(), node ? node->text(0) : QString());
    });
    // The keyboard chooses a page as a press does: the highlighted page is the one shown.
    connect(view, &PageTreeView::nodeChosen, this, [this](QTreeWidgetItem *node) {
        treeNodePressed(PageTree::keyOf(node), node->text(0));
    });
    connect(view, &PageTreeView::nodeDropped, this, [this](QTreeWidgetItem *target) {
        treeNodeDropped(PageTree::keyOf(target), target->text(0));
    });

    // F1 opens the page of the area that has the focus: the focus entering an area makes it the
    // area in use, as a click on a tab or in the tree does.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        const QString page = areaHelpPage(now);
        if (!page.isEmpty())
            HilfeSeite = page;
    });

    // A click on the tab already shown changes no tab, but makes its area the one in use.
    connect(tabHtml, &QTabWidget::tabBarClicked, this, [this](int tab) {
        if (tab >= 0 && tabHtml->isTabEnabled(tab))
            HilfeSeite = tabHelpPage(tab);
    });
    connect(TabTree, &QTabWidget::tabBarClicked, this, [](int tab) {
        if (tab >= 0)
            HilfeSeite = QStringLiteral("baumbereich.htm");
    });
    connect(tabHtml, &QTabWidget::currentChanged, this, [this](int now) {
        const int previous = m_tabHtmlShown;
        m_tabHtmlShown = now;
        if (!m_translating)
            tabHtml_Click(previous);
    });
    connect(TabTree, &QTabWidget::currentChanged, this, [this](int now) {
        const int previous = m_tabTreeShown;
        m_tabTreeShown = now;
        if (!m_translating)
            TabTree_Click(previous);
    });

    // Edits of the page mark it as changed; loads clear the mark at their end.
    // Key and mouse presses arrive at once, before any other click is handled, so a tree
    // press right after typing still finds the page marked; a change by a command arrives
    // later as contentChanged.
    if (m_editor) {
        connect(m_editor, &HtmlEditor::onkeypress, this, &Mainform::pageChangedByUser);
        connect(m_editor, &HtmlEditor::onmousedown, this, &Mainform::pageChangedByUser);
        connect(m_editor, &HtmlEditor::contentChanged, this, &Mainform::pageChangedByUser);
    }
    connect(tbhtml, &QPlainTextEdit::textChanged, this, &Mainform::pageChangedByUser);
    connect(tbdateiname, &QLineEdit::textChanged, this, &Mainform::pageChangedByUser);
    connect(tbScript, &QPlainTextEdit::textChanged, this, &Mainform::pageChangedByUser);
    for (QRadioButton *b : std::as_const(opseitentyp))
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                pageChangedByUser();
        });
    for (QPlainTextEdit *box : std::as_const(tbmeta))
        connect(box, &QPlainTextEdit::textChanged, this, &Mainform::pageChangedByUser);

    connect(cbeinstellungen, &QPushButton::clicked, this, [this] { cbeinstellungen_Click(); });
    for (QPushButton *b : std::as_const(cbeinzwei))
        connect(b, &QPushButton::clicked, this, [this] { cbeinstellungen_Click(); });
    connect(cbpfad, &QPushButton::clicked, this, &Mainform::cbpfad_Click);
    connect(tbpfadexport, &QLineEdit::textChanged, this, [](const QString &text) { tbpfadexport_Change(text); });
    connect(tbpfadexport, &QLineEdit::editingFinished, this, &Mainform::tbpfadexport_LostFocus);
    m_layout->connectControls();

    connect(imgSplitter, &SplitterBar::dragStarted, this, [this] {
        picSplitter->setGeometry(imgSplitter->x(), imgSplitter->y(), std::max(1, imgSplitter->width() / 2),
                                 std::max(1, imgSplitter->height() - twipsToPixels(20)));
        picSplitter->show();
        picSplitter->raise();
    });
    connect(imgSplitter, &SplitterBar::dragMoved, this, [this](int x) {
        const double wanted = pixelsToTwips(imgSplitter->x() + x);
        picSplitter->move(twipsToPixels(splitterDragPosition(wanted, pixelsToTwips(centralWidget()->width()))),
                          picSplitter->y());
    });
    connect(imgSplitter, &SplitterBar::dragEnded, this, [this] {
        m_splitterX = pixelsToTwips(picSplitter->x());
        SizeControls(m_splitterX);
        picSplitter->hide();
    });
}

// ---- Start and end ------------------------------------------------------------------------------

void Mainform::Form_Load()
{
    restorePlacement();
    m_settings->fillLists();
    m_settings->setTooltips();
    show();
    SizeControls(m_splitterX);
    AktSprache = normaliseLanguage(ReadINI(QStringLiteral("Language"), QStringLiteral("Lang"), iniFilePath()));
    setLanguageTicks();
    applyLanguage();
    openLastProject();
    if (m_unloaded)
        return; // the user went to the window that holds the project
    showStartWizard();
}

void Mainform::FileExit_Click()
{
    // The paste window holds every close of the window back: a paste is read to its end first.
    finishPasteBeforeLeaving();
    close();
}

void Mainform::closeEvent(QCloseEvent *event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    // The page in the editor and the site settings are never dropped without the user's word;
    // no other close ends the program while a question on the way out is open.
    const ClosingQuestions holdOtherCloses(this);
    if (!keepChangesBeforeLeaving(true) || !keepSettingsBeforeLeaving()) {
        event->ignore();
        return;
    }
    // A window that refuses to close keeps what the user chose to keep there (the shop
    // window's article edits, a running export): the program stays, with its project.
    const auto windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (*it != this && !(*it)->isHidden() && !(*it)->close()) {
            event->ignore();
            return;
        }
    unload();
    event->accept();
    emit unloaded();
}

void Mainform::unload()
{
    storePlacement();
    if (dbProjekt().isValid()) {
        WriteLastActivePage(AktSeitenKey);
        WriteExpandedNodes();
    }
    closeProjectDb();
    CloseLanguageDb();
    m_unloaded = true;
}

void Mainform::storePageWithoutQuestions()
{
    if (m_unloaded)
        return;
    const SilentPrompts silent;
    // A file shown instead of a page is the File menu's, not the project's: it stays as it is.
    if (SeiteGeaendert && dbProjekt().isValid() && !m_htmlFile->fileShown())
        SavePage(AktSeitenKey);
}

void Mainform::endWithoutQuestions()
{
    if (m_unloaded)
        return;
    const SilentPrompts silent;
    storePageWithoutQuestions();
    unload();
}

bool Mainform::keepChangesBeforeLeaving(bool ask)
{
    if (m_htmlFile->fileShown())
        return m_htmlFile->leaveFile();
    finishPasteBeforeLeaving();
    if (!SeiteGeaendert)
        return true;
    if (!dbProjekt().isValid()) {
        SeiteGeaendert = false; // no project to save into
        return true;
    }
    if (!ask)
        return SavePage(AktSeitenKey);
    switch (GetMsg(10, AktSprache.trimmed(), m_kopfModus ? QString() : pageName(AktSeitenKey), QStringLiteral("L"))) {
    case MsgBox::Yes:
        return SavePage(AktSeitenKey);
    case MsgBox::No:
        SeiteGeaendert = false;
        return true;
    default:
        return false; // Cancel, or no box could be shown
    }
}

void Mainform::finishPasteBeforeLeaving()
{
    if (!m_editor || m_htmlFile->fileShown())
        return;
    // The editor's paste window shows how far it is, and the person may stop the paste there
    // (the editor then tells how it ended); nothing else reaches the page meanwhile. A paste
    // going in is in the page read already.
    const bool reading = m_editor->pasteBeingRead() >= 0;
    if (!m_editor->finishPaste() || !reading)
        return;
    SeiteGeaendert = true; // the paste is going into the page; a save stores it whole
    statusBar()->showMessage(pasteEndedText(HtmlEditor::PasteEnd::In), 15000);
}

bool Mainform::keepSettingsBeforeLeaving()
{
    if (!dbProjekt().isValid() || m_settings->collect() == m_storedSettings)
        return true;
    switch (GetMsg(kMsgSettingsChanged, AktSprache.trimmed())) {
    case MsgBox::Yes:
        return cbeinstellungen_Click();
    case MsgBox::No:
        return true;
    default:
        return false; // Cancel, or no box could be shown
    }
}

// ---- Projects ----------------------------------------------------------------------------------

void Mainform::openLastProject()
{
    QString file = ReadINI(QStringLiteral("LastFile"), QStringLiteral("File1"), iniFilePath());
    if (file == QLatin1String("nio") || file == QLatin1String("Fehler")) {
        // First start: a new project from the template, in the user's data folder.
        QString problem;
        file = firstStartProject(&problem);
        if (file.isEmpty()) {
            hideSplashIfVisible();
            GetMsg(6, AktSprache.trimmed());
        }
    }
    ::DialogOpenChangeNewDB(file);
    if (!dbProjekt().isValid())
        SeiteGeaendert = false; // no project, no page: nothing waits to be saved
    // The project is open in another window and the user opened nothing here (went to that
    // window, cancelled, or gave up on another project): this one ends, rather than stay
    // without a project.
    if (!dbProjekt().isValid() && m_guard->asked())
        close();
}

void Mainform::OpenProject_Click()
{
    if (!keepChangesBeforeLeaving(true) || !keepSettingsBeforeLeaving() || !m_shop->closeForProjectChange())
        return;
    const bool changed = SeiteGeaendert;
    if (!::DialogOpenChangeNewDB(QString()))
        SeiteGeaendert = changed; // the page in the editor is still the one it was
}

void Mainform::NewProject_Click()
{
    if (!keepChangesBeforeLeaving(true) || !keepSettingsBeforeLeaving() || !m_shop->closeForProjectChange())
        return;
    const bool changed = SeiteGeaendert;
    const QString file = ::NewProject_Click();
    if (file.isEmpty())
        SeiteGeaendert = changed;
    else // the new site's first settings, its folder proposed for the export
        FrmAssistent::zeigen(*this, false, 1, QFileInfo(file).absolutePath());
}

void Mainform::loadCurrentPage()
{
    if (QTreeWidgetItem *node = m_tree->node(AktSeitenKey))
        LoadPage(node, QString());
    GeladenerSeitenKey = AktSeitenKey;
}

bool Mainform::selectTreeNode(const QString &key)
{
    QTreeWidgetItem *node = m_tree->ensureNode(key);
    if (!node)
        return false;
    m_tree->select(node);
    return true;
}

void Mainform::serveEventsOnce() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void Mainform::setMoveBusy(bool busy)
{
    TreeView1->setUpdatesEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void Mainform::restoreDropHighlight() { static_cast<PageTreeView *>(TreeView1)->setDropHighlight(nullptr); }

// ---- Page tree -----------------------------------------------------------------------------------

void Mainform::ZeigeStruktur()
{
    if (!dbProjekt().isValid()) {
        m_tree->clear();
        return;
    }
    QString error;
    const bool read = m_tree->rebuild(&error);
    if (!m_tree->hasRoot()) {
        hideSplashIfVisible();
        if (read)
            GetMsg(9, AktSprache.trimmed());
    }
    if (!read) {
        hideSplashIfVisible();
        ReportFormA(error, 0, QStringLiteral("ZeigeStruktur"));
        return;
    }
    // The stored last active page is selected again; when it is gone (or no page is current
    // yet) the home page is.
    SetLastActivePage();
    if (!m_tree->node(AktSeitenKey)) {
        if (QTreeWidgetItem *home = m_tree->node(QStringLiteral("@00"))) {
            m_tree->select(home);
            AktSeitenKey = QStringLiteral("@00");
        }
    }
}

void Mainform::WriteExpandedNodes()
{
    if (!dbProjekt().isValid())
        return;
    QString error;
    if (!writeExpandedStates(m_tree->expandedStates(), &error))
        ReportFormA(error, 0, QStringLiteral("WriteExpandedNodes"));
}

void Mainform::treeNodePressed(const QString &key, const QString &text)
{
    HilfeSeite = QStringLiteral("baumbereich.htm");
    // A press beside the nodes changes nothing; the shown page stays the highlighted one.
    if (key.isEmpty()) {
        m_tree->select(m_tree->node(AktSeitenKey));
        return;
    }
    if (!m_htmlFile->leaveFile()) {
        m_tree->select(m_tree->node(AktSeitenKey));
        return;
    }
    if (key == AktSeitenKey && !m_kopfModus && SeiteGeladen) {
        m_tree->select(m_tree->node(key)); // the page is shown already
        return;
    }
    finishPasteBeforeLeaving();
    GeladenerSeitenKey = AktSeitenKey;
    if (SeiteGeaendert && !SavePage(GeladenerSeitenKey)) {
        // The changed page stays in the editor, and stays the selected one.
        m_tree->select(m_tree->node(GeladenerSeitenKey));
        return;
    }
    // The save rebuilt the tree: the pressed page is found again by its key.
    QTreeWidgetItem *node = m_tree->ensureNode(key);
    if (!node)
        return;
    AktSeitenKey = key;
    AktSeitenText = text;
    LoadPage(node, QString());
}

void Mainform::treeNodeDropped(const QString &targetKey, const QString &targetText)
{
    MoveErfolgt = true;
    DropZielKey = targetKey;
    DropZielText = targetText;
    if (AktSeitenKey.isEmpty() || DropZielKey.isEmpty())
        return;
    QTreeWidgetItem *source = m_tree->node(AktSeitenKey);
    DragQuelleId = AktSeitenKey.mid(1);
    MoveQuelleId = DragQuelleId;
    MoveQuelleText = source ? source->text(0) : AktSeitenText;
    MoveZielText = DropZielText;
    MoveZielId = DropZielKey.mid(1);
    if (DragQuelleId == QLatin1String("00")) {
        GetMsg(8, AktSprache.trimmed());
        return;
    }
    if (MoveZielId.trimmed() == DragQuelleId.trimmed())
        return;
    // The page in the editor is stored before its ID can change; the dialog then names it
    // by the heading it was just stored with.
    finishPasteBeforeLeaving();
    if (SeiteGeaendert) {
        if (!SavePage(AktSeitenKey))
            return;
        if (QTreeWidgetItem *saved = m_tree->node(AktSeitenKey))
            MoveQuelleText = saved->text(0);
    }
    // The expanded states belong to the IDs as they are before the move.
    WriteExpandedNodes();
    Moving();
    if (!MoveErfolgt)
        return;
    // The moved page is found by the ID the move gave it, never by its heading.
    AktSeitenKey = MoveGeschobenId.isEmpty() ? QStringLiteral("@00") : QStringLiteral("@") + MoveGeschobenId;
    WriteLastActivePage(AktSeitenKey);
    ZeigeStruktur();
    if (!m_tree->selected())
        m_tree->select(m_tree->node(QStringLiteral("@00")));
    LoadPage(m_tree->selected(), QString());
    GeladenerSeitenKey = AktSeitenKey;
}

void Mainform::Moving()
{
    frmMove1 dialog(this);
    dialog.exec();
}

void Mainform::AddNewPage()
{
    if (AktSeitenKey.isEmpty() || m_kopfModus)
        return;
    QTreeWidgetItem *current = m_tree->ensureNode(AktSeitenKey);
    if (!current)
        return;
    current->setExpanded(true); // reads its sub-pages
    const std::optional<QString> id = AddNewPageId(AktSeitenKey, current->childCount());
    if (!id)
        return;
    const QString key = QStringLiteral("@") + *id;
    QTreeWidgetItem *node = m_tree->addNewNode(current, key, newPageNodeText(key));
    m_tree->select(node);
    LoadPage(node, QString());
    GeladenerSeitenKey = AktSeitenKey;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    SeiteGeaendert = true;
    if (m_editor)
        m_editor->setEditorFocus();
}

void Mainform::seiteneu_Click()
{
    if (m_kopfModus)
        return;
    finishPasteBeforeLeaving();
    if (!SavePage(AktSeitenKey))
        return;
    AddNewPage();
}

void Mainform::seiteloeschen_Click()
{
    if (m_kopfModus || !dbProjekt().isValid() || !m_htmlFile->leaveFile())
        return;
    // The page deleted is the page shown (the tree highlights it).
    const QString key = AktSeitenKey;
    if (key.isEmpty())
        return;
    GeladenerSeitenKey = key;
    switch (DelPage(key, pageName(key))) {
    case DeleteOutcome::Deleted:
        break;
    case DeleteOutcome::NotStored:
        // A page that was added but never saved: it goes from the tree only.
        if (m_tree->node(key) && key != QLatin1String("@00")) {
            SeiteGeaendert = false;
            AktSeitenKey = QStringLiteral("@00");
            WriteLastActivePage(AktSeitenKey);
            ZeigeStruktur();
            LoadPage(m_tree->node(QStringLiteral("@00")), QString());
            GeladenerSeitenKey = AktSeitenKey;
        }
        return;
    default:
        return;
    }
    SeiteGeaendert = false;
    AktSeitenKey = QStringLiteral("@00");
    WriteLastActivePage(AktSeitenKey);
    ZeigeStruktur();
    LoadPage(m_tree->node(QStringLiteral("@00")), QString());
    GeladenerSeitenKey = AktSeitenKey;
}

QString Mainform::pageName(const QString &key) const
{
    if (key.isEmpty())
        return QString();
    const QTreeWidgetItem *node = m_tree->node(key);
    QString heading = node ? node->text(0) : QString();
    if (!node)
        if (const std::optional<PageRecord> row = readPage(key.mid(1)))
            heading = row->ueberschrift;
    // Both at once: a heading may hold a "%2" of its own.
    const QString form = messageText(kMsgPageName, AktSprache.trimmed());
    return form.isEmpty() ? QString() : form.arg(heading.trimmed(), key.mid(1));
}

// ---- Page store ----------------------------------------------------------------------------------

void Mainform::pageChangedByUser()
{
    // A view has nothing to save: what happens in the editor is no change of the project.
    if (SeiteGeladen && !m_loadingSettings && !projectReadOnly())
        SeiteGeaendert = true;
}

bool Mainform::waitForEditor()
{
    if (!m_editor || !m_editor->Busy())
        return true;
    setStatusPanel(3, LayoutScheme::spinnerBase());
    // The spinner steps with the time waited.
    QTimer spinner;
    connect(&spinner, &QTimer::timeout, this,
            [this] { setStatusPanel(3, LayoutScheme::spinnerNext(StatusBar1.at(2)->text())); });
    spinner.start(LayoutScheme::kSpinnerStepMs);
    QEventLoop loop;
    connect(m_editor, &HtmlEditor::DocumentComplete, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(kEditorWaitMs);
    while (m_editor->Busy() && limit.isActive()) {
        // Started from inside a posted event, the loop would otherwise not see the engine's
        // queued work until something else woke the dispatcher.
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    setStatusPanel(3, QString());
    return !m_editor->Busy();
}

void Mainform::setStatusPanel(int panel, const QString &text)
{
    if (panel >= 1 && panel <= StatusBar1.size())
        StatusBar1.at(panel - 1)->setText(text);
}

void Mainform::LoadPage(QTreeWidgetItem *node, const QString &id)
{
    SeiteGeladen = false;
    QString key;
    if (!id.isEmpty()) {
        key = QStringLiteral("@") + id;
    } else {
        key = PageTree::keyOf(node);
        AktSeitenKey = key;
        WriteLastActivePage(AktSeitenKey);
    }
    m_fields->clearAuctionNumber();
    const std::optional<PageRecord> row = readPage(key.mid(1));
    const QString nodeText = node ? node->text(0) : (row ? row->ueberschrift.trimmed() : QString());
    QString html;
    unlockEditor();
    if (row) {
        setWindowTitle(QStringLiteral("Galvora: ") + row->ueberschrift.trimmed());
        m_fields->setPageType(row->typ());
        if (row->html && HtmlDocument::nestsDeeperThan(*row->html)) {
            showRefusedPage(key);
        } else if (!row->html) {
            m_editor->NewDocument();
            waitForEditor();
            html = PageHtml::withHeading(m_editor->bodyInnerHTML(), nodeText, PageHtml::NewHeading::EmptyPage);
            m_editor->setBodyInnerHTML(html);
        } else {
            html = PageHtml::withHeading(*row->html, nodeText, PageHtml::NewHeading::StoredPage);
            m_editor->setDocumentHTML(html);
            waitForEditor();
        }
        farbenaktualisieren();
        m_fields->show(row->dateinameOrDefault(), std::nullopt, row->script.value_or(QStringLiteral(" ")));
    } else {
        setWindowTitle(inLanguage(AktSprache, QStringLiteral("Galvora: Neue Seite"), QStringLiteral("Galvora: New page")));
        m_editor->NewDocument();
        waitForEditor();
        html = PageHtml::withHeading(m_editor->bodyInnerHTML(), nodeText, PageHtml::NewHeading::UnsavedPage);
        m_editor->setBodyInnerHTML(html);
        farbenaktualisieren();
        m_fields->show(QStringLiteral("*.htm"), std::nullopt, std::nullopt);
    }
    setSourceText(tbhtml, html);
    if (node) {
        setStatusPanel(2, QStringLiteral("ID:") + key);
        m_tree->select(m_tree->node(key));
    }
    SeiteGeaendert = false;
    SeiteGeladen = true;
}

bool Mainform::SavePage(const QString &key)
{
    if (!dbProjekt().isValid())
        return false;
    if (projectReadOnly()) {
        plainMessageBox(readOnlyRefusalText(), MsgBox::Exclamation);
        return false;
    }
    // A file in the editor is never stored as a page or header.
    if (!m_htmlFile->leaveFile())
        return false;
    const bool sourceShown = tabHtml->currentIndex() == 1;
    // The engine lost its document and started again empty: what the editor holds is not the
    // user's page, so the stored page (or header) is kept as it is.
    if (!sourceShown && m_editor && m_editor->documentLost()) {
        if (SeiteGeaendert)
            plainMessageBox(QStringLiteral("Der HTML-Editor musste neu gestartet werden. Die Änderungen seit dem "
                                           "letzten Speichern sind verloren; die gespeicherte Seite bleibt erhalten."),
                            MsgBox::Exclamation);
        SeiteGeaendert = false;
        return true;
    }
    // An editor that does not answer gives no page: the stored one stays as it is.
    const QString editorBody = sourceShown || !m_editor ? QString() : m_editor->bodyInnerHTML();
    if (!sourceShown && m_editor && !m_editor->answered()) {
        GetMsg(kMsgEditorSilent, AktSprache.trimmed());
        return false;
    }
    if (m_kopfModus) {
        const QString header = sourceShown ? tbhtml->toPlainText() : editorBody;
        QString error;
        if (!writeSetting(QStringLiteral("KopfHTML"), header, &error)) {
            ReportFormA(error, 0, QStringLiteral("SavePage"));
            return false;
        }
        SeiteGeaendert = false;
        return true;
    }
    if (key.isEmpty() || key == m_refusedPageKey) {
        SeiteGeaendert = false; // a locked page is never written over
        return true;
    }
    const QString id = key.mid(1);
    if (pageRowCount(id) > 1) {
        GetMsg(17, AktSprache.trimmed());
        return false;
    }
    const QString pattern = m_fields->dateiname();
    if (const QString problem = PageHtml::patternProblem(pattern, id, siteSettings().exportpfad, dbProjektPfad());
        !problem.isEmpty()) {
        GetMsg(kMsgBadFileName, AktSprache.trimmed(), problem + QStringLiteral(" (") + pattern + u')',
               QStringLiteral("R"));
        return false;
    }
    // The source box wins while it is shown; a server-script page keeps its source as typed.
    if (sourceShown && !sameSource(m_editor->bodyInnerHTML(), tbhtml->toPlainText()))
        m_editor->setBodyInnerHTML(tbhtml->toPlainText());
    const QString body = sourceShown ? tbhtml->toPlainText() : editorBody;
    PageRecord page;
    page.id = id;
    page.ueberschrift = PageHtml::storedHeading(PageHtml::headingOf(body));
    page.html = PageHtml::isServerScriptPage(pattern) ? tbhtml->toPlainText() : body;
    page.seitentypId = m_fields->pageType();
    page.dateiname = pattern;
    page.script = m_fields->script();
    if (const std::optional<PageRecord> old = readPage(id))
        page.expanded = old->expanded;
    QString error;
    switch (writePage(page, &error)) {
    case PageWriteResult::Written:
        break;
    case PageWriteResult::Duplicate:
        GetMsg(17, AktSprache.trimmed());
        return false;
    case PageWriteResult::Failed:
        ReportFormA(error, 0, QStringLiteral("SavePage"));
        return false;
    }
    SeiteGeaendert = false;
    WriteLastActivePage(AktSeitenKey);
    WriteExpandedNodes();
    ZeigeStruktur();
    return true;
}

void Mainform::seitespeichern_Click() { SavePage(AktSeitenKey); }

void Mainform::SeiteSub_Click(int index)
{
    switch (index) {
    case 0: seiteneu_Click(); break;
    case 1: seiteloeschen_Click(); break;
    case 2: seitenvorschau(); break;
    default: break;
    }
}

void Mainform::html_Click()
{
    // A changed page that cannot be saved stays in the editor; the export then shows the
    // site as last saved, as it would anyway.
    if (SeiteGeaendert)
        SavePage(AktSeitenKey);
    frmHTMLExport::SettingsSource source;
    source.settings = [this] { return siteSettings(); };
    source.setBasisUrl = [this](const QString &basisUrl) { tbbasisurl->setPlainText(basisUrl); };
    source.setExportFolder = [this](const QString &folder) { setExportFolder(folder); };
    frmHTMLExport::zeigen(this, source);
}

void Mainform::seitenvorschau()
{
    // The preview shows the page as last saved; the page in the editor is not saved first.
    const ExportResult result = ::seitenvorschau(siteSettings(), StatusBar1.at(1)->text());
    if (!result.basisUrl.isEmpty() && result.basisUrl != tbbasisurl->toPlainText())
        tbbasisurl->setPlainText(result.basisUrl);
}

// ---- Site settings ------------------------------------------------------------------------------

void Mainform::einstellungenladen()
{
    QString error;
    if (!einstellungenladen(&error))
        ReportFormA(error, 0, QStringLiteral("einstellungenladen"));
}

bool Mainform::einstellungenladen(QString *error)
{
    if (dbProjektPfad().isEmpty()) {
        hideSplashIfVisible();
        GetMsg(24, AktSprache.trimmed());
        close();
        return false;
    }
    FrmAssistent::closeOpen(); // it belongs to the project that was open
    // The editor is emptied for the project's page: it no longer holds a header, so nothing
    // typed into it may be saved as one (the callers saved the old project's header first).
    endHeaderMode();
    if (m_editor)
        m_editor->setDocumentHTML(QStringLiteral("<html><body></body></html>"));
    // Every control starts from its initial value, so nothing of the project that was open
    // before (its FTP access above all) is carried into this one.
    SiteSettings s = SiteSettings::initial();
    const SiteSettingsLoad load = loadSiteSettings(dbProjekt(), s);
    if (!load.ok) {
        if (error)
            *error = load.error;
        return false;
    }
    if (s.ftpPasswort.isEmpty() && !s.ftpUser.trimmed().isEmpty())
        s.ftpPasswort = FtpPassword::lookup(s.ftpServer, s.ftpUser);
    m_loadingSettings = true;
    const bool layoutFound = m_settings->apply(s);
    tbpfadexport_Change(tbpfadexport->text());
    const bool folderChosen = tbpfadexport_LostFocus();
    m_loadingSettings = false;
    m_storedSettings = m_settings->collect();
    // A folder the user chose for a missing one is a change of the settings, saved with them.
    if (folderChosen)
        m_storedSettings.exportpfad = s.exportpfad;
    if (!layoutFound) {
        hideSplashIfVisible();
        plainMessageBox(QStringLiteral("Bitte überpüfen Sie auf der Lasche 'Layout' das Feld 'Grundlayout'!"));
    }
    farbenaktualisieren();
    return true;
}

bool Mainform::cbeinstellungen_Click()
{
    if (!dbProjekt().isValid()) {
        GetMsg(24, AktSprache.trimmed());
        return false;
    }
    if (projectReadOnly()) {
        plainMessageBox(readOnlyRefusalText(), MsgBox::Exclamation);
        return false;
    }
    const SiteSettings s = m_settings->collect();
    FtpPassword::remember(s.ftpServer, s.ftpUser, s.ftpPasswort);
    const SiteSettingsSave saved = saveSiteSettings(dbProjekt(), s);
    if (!saved.ok) {
        ReportFormA(saved.error, 0, QStringLiteral("cbeinstellungen_Click"));
        return false;
    }
    m_storedSettings = s;
    return true;
}

SiteSettings Mainform::siteSettings() const { return m_settings->collect(); }

void Mainform::cbpfad_Click() { tbpfadexport->setText(::cbpfad_Click(tbpfadexport->text())); }

bool Mainform::tbpfadexport_LostFocus()
{
    bool chosen = false;
    const QString folder = ::tbpfadexport_LostFocus(tbpfadexport->text(), &chosen);
    if (tbpfadexport->text() != folder)
        tbpfadexport->setText(folder);
    return chosen;
}

void Mainform::setExportFolder(const QString &folder)
{
    tbpfadexport->setText(folder);
    tbpfadexport_Change(folder);
}

// ---- Tabs -----------------------------------------------------------------------------------------

QString Mainform::headerDefault() const
{
    return QStringLiteral("<div align=center> ") + tbtitel->toPlainText().toHtmlEscaped() + QStringLiteral(" </div>");
}

void Mainform::tabHtml_Click(int previousTab)
{
    if (previousTab == 0 && m_editor) {
        if (PageHtml::isServerScriptPage(tbdateiname->text()) && !m_kopfModus) {
            if (GetMsg(7, AktSprache.trimmed(), pageName(AktSeitenKey), QStringLiteral("L")) == MsgBox::Yes)
                setSourceText(tbhtml, m_editor->bodyInnerHTML());
        } else {
            const QString before = tbhtml->toPlainText();
            setSourceText(tbhtml, inLanguage(AktSprache, QStringLiteral("Bitte warten - HTML wird geladen ..."),
                                             QStringLiteral("Please wait - loading HTML ...")));
            waitForEditor();
            const QString body = m_editor->bodyInnerHTML();
            if (!m_editor->answered()) {
                // No answer is no page: the source box keeps what it had and the editor stays
                // in front, so nothing empty can be saved or written back.
                setSourceText(tbhtml, before);
                {
                    QSignalBlocker block(tabHtml);
                    tabHtml->setCurrentIndex(0);
                }
                m_tabHtmlShown = 0;
                GetMsg(kMsgEditorSilent, AktSprache.trimmed());
                return;
            }
            setSourceText(tbhtml, body);
        }
    } else if (previousTab == 1 && m_editor) {
        const QString source = tbhtml->toPlainText();
        if (!sameSource(m_editor->bodyInnerHTML(), source)) {
            const bool changed = SeiteGeaendert;
            m_editor->setBodyInnerHTML(source);
            SeiteGeaendert = changed; // the edit was counted when the source was typed
        }
    }
    m_editorCommands->tabShown(tabHtml->currentIndex());
    HilfeSeite = tabHelpPage(tabHtml->currentIndex());
}

QString Mainform::areaHelpPage(const QWidget *w) const
{
    if (!w)
        return QString();
    if (w == TabTree || TabTree->isAncestorOf(w))
        return QStringLiteral("baumbereich.htm");
    if (w == tabHtml || tabHtml->isAncestorOf(w))
        return tabHelpPage(tabHtml->currentIndex());
    return QString();
}

void Mainform::TabTree_Click(int previousTab)
{
    if (previousTab == 0 && TabTree->currentIndex() == 1) {
        if (!keepChangesBeforeLeaving(false)) {
            QSignalBlocker block(TabTree);
            TabTree->setCurrentIndex(0);
            m_tabTreeShown = 0;
            return;
        }
        m_kopfModus = true;
        if (tabHtml->currentIndex() == 2)
            tabHtml->setCurrentIndex(0); // the page's own settings are out of reach now
        m_tab0Caption = tabHtml->tabText(0);
        tabHtml->setTabText(0, headerCaption());
        tabHtml->setTabEnabled(2, false);
        loadHeader();
        HilfeSeite = QStringLiteral("baumbereich.htm"); // the tree's page tells of the header too
        return;
    }
    if (previousTab != 0 && TabTree->currentIndex() == 0 && m_kopfModus) {
        if (!keepChangesBeforeLeaving(false)) {
            QSignalBlocker block(TabTree);
            TabTree->setCurrentIndex(1);
            m_tabTreeShown = 1;
            return;
        }
        endHeaderMode();
        if (m_editor)
            m_editor->NewDocument();
        if (!GeladenerSeitenKey.isEmpty())
            LoadPage(m_tree->ensureNode(AktSeitenKey), QString());
        HilfeSeite = QStringLiteral("baumbereich.htm");
    }
}

void Mainform::endHeaderMode()
{
    if (!m_kopfModus)
        return;
    m_kopfModus = false;
    tabHtml->setTabEnabled(2, true);
    tabHtml->setTabText(0, m_tab0Caption);
    if (TabTree->currentIndex() != 0) {
        QSignalBlocker block(TabTree);
        TabTree->setCurrentIndex(0);
    }
    m_tabTreeShown = 0;
}

void Mainform::loadHeader()
{
    if (!dbProjekt().isValid() || !m_editor)
        return;
    SeiteGeladen = false;
    unlockEditor();
    const std::optional<QString> stored = readSetting(QStringLiteral("KopfHTML"));
    m_editor->NewDocument();
    waitForEditor();
    const QString header = stored ? *stored : headerDefault();
    m_editor->setBodyInnerHTML(header);
    setSourceText(tbhtml, header);
    farbenaktualisieren();
    SeiteGeaendert = false;
    SeiteGeladen = true;
}

void Mainform::reloadEditorContent()
{
    if (m_kopfModus) {
        loadHeader();
    } else if (QTreeWidgetItem *node = m_tree->node(AktSeitenKey)) {
        LoadPage(node, QString());
    } else {
        if (m_editor)
            m_editor->NewDocument();
        SeiteGeaendert = false;
        SeiteGeladen = true;
        setWindowTitle(programTitle());
    }
}

// ---- Layout ------------------------------------------------------------------------------------------

void Mainform::SizeControls(double x)
{
    QWidget *client = centralWidget();
    const PaneLayout l = sizeControls(x, pixelsToTwips(client->width()), pixelsToTwips(client->height()), 0, 0, 0);
    const int top = twipsToPixels(l.top);
    const int height = std::max(0, twipsToPixels(l.tabTreeHeight));
    TabTree->setGeometry(0, top, std::max(0, twipsToPixels(l.tabTreeWidth)), height);
    imgSplitter->setGeometry(twipsToPixels(l.x), top, std::max(1, twipsToPixels(l.tabHtmlLeft - l.x)), height);
    tabHtml->setGeometry(twipsToPixels(l.tabHtmlLeft), top, std::max(0, twipsToPixels(l.tabHtmlWidth)), height);
}

bool Mainform::eventFilter(QObject *watched, QEvent *event)
{
    // The panes follow the client area (between toolbar and status bar).
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        SizeControls(m_splitterX);
    if (watched == labelPrinzora && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        labelPrinzora_Click();
    return QMainWindow::eventFilter(watched, event);
}

void Mainform::labelPrinzora_Click() { shell().open(QString::fromLatin1(kPrintPartnerAddress)); }

// ---- Language ------------------------------------------------------------------------------------------

void Mainform::setLanguageTicks()
{
    ENG->setChecked(AktSprache.compare(QLatin1String("ENG"), Qt::CaseInsensitive) == 0);
    GER->setChecked(!ENG->isChecked());
}

void Mainform::applyLanguage()
{
    // The translation switches tabs to caption them; those switches are no user's.
    m_translating = true;
    if (m_kopfModus)
        tabHtml->setTabText(0, m_tab0Caption);
    applyQtTranslations(AktSprache);
    Setlanguage(this);
    m_tab0Caption = tabHtml->tabText(0);
    if (m_kopfModus) {
        tabHtml->setTabText(0, headerCaption());
        tabHtml->setTabEnabled(2, false);
    }
    m_tabHtmlShown = tabHtml->currentIndex();
    m_tabTreeShown = TabTree->currentIndex();
    m_translating = false;
    m_editorCommands->afterTranslation();
    m_settings->translate();
    // The toolbars' own names (the menu that shows or hides them).
    const QList<std::array<QString, 3>> toolbars{
        {QStringLiteral("Toolbar1"), QStringLiteral("Format"), QStringLiteral("Format")},
        {QStringLiteral("Toolbar2"), QStringLiteral("Seite"), QStringLiteral("Page")},
        {QStringLiteral("Toolbar3"), QStringLiteral("Bilder"), QStringLiteral("Pictures")}};
    for (const auto &[name, german, english] : toolbars)
        if (auto *bar = findChild<QToolBar *>(name))
            bar->setWindowTitle(inLanguage(AktSprache, german, english));
    m_layout->reapply(); // the translation's visible states know nothing of the base layout
    m_guard->showAccess(); // nor of a project opened as a view
    // The windows that are open (or only hidden) take the language too.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == this || top->windowType() == Qt::Desktop)
            continue;
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(top, &change);
    }
}

void Mainform::eng_Click()
{
    AktSprache = QStringLiteral("ENG");
    setLanguageTicks();
    WriteINI(QStringLiteral("Language"), QStringLiteral("Lang"), AktSprache.trimmed(), iniFilePath());
    applyLanguage();
}

void Mainform::GER_Click()
{
    AktSprache = QStringLiteral("GER");
    setLanguageTicks();
    WriteINI(QStringLiteral("Language"), QStringLiteral("Lang"), AktSprache.trimmed(), iniFilePath());
    applyLanguage();
}
