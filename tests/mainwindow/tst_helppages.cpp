// The help folders of the program folder: every area page in both languages, links and
// pictures that resolve inside their folder, and F1 of each area opening its own page.

#include "apppaths.h"
#include "fakehtmleditor.h"
#include "formobjektanzeigen.h"
#include "formsuchenersetzen.h"
#include "frmbildkonvertierer.h"
#include "frmassistent.h"
#include "frmgvrshop.h"
#include "frmhtmlexport.h"
#include "frmimode.h"
#include "frmmove1.h"
#include "frmtabelleneigenschaften.h"
#include "inserthtmldlg.h"
#include "inserttabledlg.h"
#include "editorcommands.h"
#include "frmfilescan.h"
#include "picturemenus.h"
#include "shopbinding.h"
#include "fakes.h"
#include "globals.h"
#include "help.h"
#include "mainform.h"
#include "mainformfixture.h"
#include "messages.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QGroupBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTextDocumentFragment>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QtTest>

namespace {

// The area pages the program opens, and the wizard's quick guide.
const QStringList kPages{QStringLiteral("index.htm"),          QStringLiteral("bildereinfuegen.htm"),
                         QStringLiteral("seitenbereich.htm"),  QStringLiteral("htmleditor.htm"),
                         QStringLiteral("seiteneinstellungen.htm"), QStringLiteral("layout.htm"),
                         QStringLiteral("export.htm"),         QStringLiteral("sonstiges.htm"),
                         QStringLiteral("imode.htm"),          QStringLiteral("baumbereich.htm"),
                         QStringLiteral("seitenveroeffentlichen.htm"), QStringLiteral("kurzanleitung.htm")};

// Reads the whole file as UTF-8 and returns an empty string when the file cannot be opened. A file
// that exists but is empty also comes back empty, so callers treat an empty result as a missing
// page.
QString readUtf8(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every value of the attribute in the page, in order.
QStringList attributeValues(const QString &html, const QString &attribute)
{
    QStringList values;
    // Matches only double-quoted values, with any spacing around "=" and in any letter case. For
    // example, `<a HREF = "layout.htm">` yields "layout.htm". The leading \b keeps "href" from
    // matching inside a longer word such as "xhref". Single-quoted or unquoted values are not
    // found.
    const QRegularExpression re(QStringLiteral("\\b%1\\s*=\\s*\"([^\"]*)\"").arg(attribute),
                                QRegularExpression::CaseInsensitiveOption);
    // globalMatch walks the matches in document order, so the list keeps the order and any repeats
    // found in the page.
    for (auto it = re.globalMatch(html); it.hasNext();)
        values << it.next().captured(1);
    return values;
}

// One of the program's windows over the main window, by its name; own holds it unless the
// main window keeps it (the shop, the picture import).
QWidget *openWindow(Mainform &w, FakeHtmlEditor *editor, const QString &window, std::unique_ptr<QWidget> &own)
{
    // Chooses the window by its exact name. Every name without a branch of its own, "frmgvrshop"
    // among them, falls through to the shop at the end.
    if (window == QLatin1String("frmHTMLExport"))
        own = std::make_unique<frmHTMLExport>(&w);
    else if (window == QLatin1String("frmimode"))
        own = std::make_unique<frmimode>(&w);
    else if (window == QLatin1String("FrmAssistent")) {
        // FrmAssistent takes the main window by reference. Delete-on-close is cleared so that
        // closing the wizard, for example with Escape, does not delete a widget that own still
        // holds.
        own = std::make_unique<FrmAssistent>(w);
        own->setAttribute(Qt::WA_DeleteOnClose, false);
    } else if (window == QLatin1String("InsertTableDlg"))
        own = std::make_unique<InsertTableDlg>(editor, &w);
    else if (window == QLatin1String("InsertHTMLDlg"))
        own = std::make_unique<InsertHTMLDlg>(editor, &w);
    else if (window == QLatin1String("FormSuchenErsetzen"))
        own = std::make_unique<FormSuchenErsetzen>(w);
    else if (window == QLatin1String("FrmTabelleneigenschaften"))
        own = std::make_unique<FrmTabelleneigenschaften>(&w);
    else if (window == QLatin1String("frmMove1"))
        own = std::make_unique<frmMove1>(&w);
    else if (window == QLatin1String("formobjektanzeigen"))
        own = std::make_unique<formobjektanzeigen>(&w);
    else if (window == QLatin1String("frmBildkonvertierer"))
        own = std::make_unique<frmBildkonvertierer>(&w);
    else if (window == QLatin1String("FrmFileScan")) {
        // The import window is opened through the picture menu's item 2 and stays with the main
        // window, so own is left empty. A null result is caught by the caller's QVERIFY.
        w.pictureMenus()->voksub_Click(2);
        return w.pictureMenus()->importWindow();
    } else {
        // The shop is opened through its menu entry and, like the import window, is kept by the
        // main window rather than by own.
        w.shop()->mnuShop_Click();
        return w.shop()->shopWindow();
    }
    // Reached only by the branches that built a window into own.
    return own.get();
}

// Shows shown as the active window with the focus in its last control that takes it.
void focusLastControl(QWidget *shown)
{
    // Window activation goes through the window system asynchronously. QTRY_COMPARE therefore
    // polls until the window is active, so that later key clicks reach it.
    shown->show();
    shown->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), shown);
    // A QTRY or QVERIFY failure here only returns from this helper, which is why callers check
    // QTest::currentTestFailed() right after calling it.
    QList<QWidget *> focusable;
    // Collects every descendant that could take the focus now: visible, enabled and with a focus
    // policy. The last one in findChildren's order gets the focus.
    for (QWidget *child : shown->findChildren<QWidget *>())
        if (child->isVisible() && child->isEnabled() && child->focusPolicy() != Qt::NoFocus)
            focusable << child;
    // A window with no control that can take the focus fails here instead of sending keys to
    // nothing.
    QVERIFY(!focusable.isEmpty());
    focusable.last()->setFocus();
}

} // namespace

// Each private slot is a test, and each slot ending in _data supplies the rows for the test of the
// same name. init and cleanup run around every row, and initTestCase runs once before all of them.
class TestHelpPages : public QObject
{
    Q_OBJECT

private slots:
    // Installs a header editor factory that builds a FakeHtmlEditor with no view. Every
    // frmHTMLExport built afterwards then gets this editor instead of a real one.
    // tabLeavesTheHeaderPreview calls this again to put the factory back.
    void initTestCase();
    // Gives each row a fresh environment, a prompter answering No by default, and a new shell. It
    // also clears HilfeSeite so that no row starts with the help page an earlier row left behind.
    void init();
    // Closes the project database and releases the fakes in the reverse order of their creation.
    // It clears HilfeSeite once more after that.
    void cleanup();

    void folderHoldsEveryPage_data();
    void folderHoldsEveryPage();
    void linksAndPicturesStayInTheFolder_data();
    void linksAndPicturesStayInTheFolder();
    void areaHelpOpensItsOwnPage_data();
    void areaHelpOpensItsOwnPage();
    void windowHelpKeyOpensItsOwnPage_data();
    void windowHelpKeyOpensItsOwnPage();
    void dialogHelpKeyOpensItsOwnersPage_data();
    void dialogHelpKeyOpensItsOwnersPage();
    void exportHelpLeavesTheAreaPage();
    void helpKeyFollowsTheFocus_data();
    void helpKeyFollowsTheFocus();
    void editorCommandDialogsOpenTheEditorPage_data();
    void editorCommandDialogsOpenTheEditorPage();
    void clickOnTheShownTabOpensItsPage();
    void escapeClosesEveryWindow_data();
    void escapeClosesEveryWindow();
    void tabLeavesTheHeaderPreview();
    void wizardGuideFollowsLinksAndFits_data();
    void wizardGuideFollowsLinksAndFits();
    void wizardNamesTheTabsOfItsFields_data();
    void wizardNamesTheTabsOfItsFields();
    void pagesNameTheCaptionsOfTheirLanguage_data();
    void pagesNameTheCaptionsOfTheirLanguage();

private:
    // The main window over a project of two pages, with the language database opened anew.
    std::unique_ptr<Mainform> mainWindow(FakeHtmlEditor **editor = nullptr);

    // Supplies the file path for the project database that mainWindow and helpKeyFollowsTheFocus
    // build.
    std::unique_ptr<TestEnvironment> m_env;
    // Records the message boxes shown, read back through messageNumbers() and boxes in
    // editorCommandDialogsOpenTheEditorPage.
    std::unique_ptr<FakePrompter> m_prompter;
    // Its opened list is cleared before each help action and compared after it, so each row checks
    // exactly the paths that action produced.
    std::unique_ptr<FakeShell> m_shell;
};

void TestHelpPages::initTestCase()
{
    // The view out-parameter is set to null, so the export window gets an editor without a
    // separate view widget.
    frmHTMLExport::setHeaderEditorFactory([](QWidget *parent, QWidget **view) {
        *view = nullptr;
        return new FakeHtmlEditor(parent);
    });
}

void TestHelpPages::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_prompter = std::make_unique<FakePrompter>();
    m_prompter->defaultAnswer = MsgBox::No;
    m_shell = std::make_unique<FakeShell>();
    HilfeSeite.clear();
}

// Returns null if the language database, the project of pages "00" and "01", or showing the window
// fails. Callers turn a null result into a failure with QVERIFY(mainform).
std::unique_ptr<Mainform> TestHelpPages::mainWindow(FakeHtmlEditor **editor)
{
    // The database is closed first so that OpenLanguageDb opens it anew for every main window,
    // rather than reusing a connection from an earlier row.
    CloseLanguageDb();
    if (!OpenLanguageDb()
        || makeProject(m_env->file(QStringLiteral("p.db")), {{"00", "Start"}, {"01", "Reisen"}}).isEmpty())
        return nullptr;
    // The fake editor and a plain QWidget as its view are handed to the Mainform constructor.
    auto *fake = new FakeHtmlEditor;
    auto w = std::make_unique<Mainform>(fake, new QWidget);
    if (!showMainform(*w))
        return nullptr;
    // The editor out-parameter is filled only on success, so a caller never holds a pointer for a
    // window that was not returned.
    if (editor)
        *editor = fake;
    return w;
}

void TestHelpPages::cleanup()
{
    closeProjectDb();
    m_shell.reset();
    m_prompter.reset();
    m_env.reset();
    HilfeSeite.clear();
}

// The two help folders, one row per language. linksAndPicturesStayInTheFolder reuses these rows.
void TestHelpPages::folderHoldsEveryPage_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("German") << QStringLiteral("hilfe");
    QTest::newRow("English") << QStringLiteral("help");
}

void TestHelpPages::folderHoldsEveryPage()
{
    QFETCH(QString, folder);
    // The base path ends with a slash, so page names can be appended directly.
    const QString base = AppPaths::programFolder() + u'/' + folder + u'/';
    const QString index = readUtf8(base + QStringLiteral("index.htm"));
    QVERIFY2(!index.isEmpty(), qPrintable(base));
    // Every link of the contents page. It is used below to require that the contents page links
    // each area page.
    const QStringList fromIndex = attributeValues(index, QStringLiteral("href"));
    // Checks only the fixed list kPages. Extra pages in the folder are covered by
    // linksAndPicturesStayInTheFolder.
    for (const QString &page : kPages) {
        const QString html = readUtf8(base + page);
        QVERIFY2(!html.isEmpty(), qPrintable(folder + u'/' + page));
        // Self-contained pages in a declared character set, with the way back to the contents.
        QVERIFY2(html.contains(QStringLiteral("<meta charset=\"utf-8\">"), Qt::CaseInsensitive), qPrintable(page));
        // Scripts are rejected. Together with the charset check above, this keeps each page
        // readable without anything beyond plain HTML.
        QVERIFY2(!html.contains(QStringLiteral("<script"), Qt::CaseInsensitive), qPrintable(page));
        // Only a literally empty title element fails. A missing title element is not caught here.
        QVERIFY2(!html.contains(QStringLiteral("<title></title>")), qPrintable(page));
        // index.htm is exempt from linking back to itself and from being listed in its own links.
        if (page != QLatin1String("index.htm")) {
            // The back link must be exactly "index.htm". A link such as "index.htm#top" would not
            // count.
            QVERIFY2(attributeValues(html, QStringLiteral("href")).contains(QStringLiteral("index.htm")), qPrintable(page));
            // The contents page must link the page by its bare name, as collected in fromIndex.
            QVERIFY2(fromIndex.contains(page), qPrintable(QStringLiteral("index.htm does not link ") + page));
        }
    }
}

void TestHelpPages::linksAndPicturesStayInTheFolder_data()
{
    folderHoldsEveryPage_data();
}

void TestHelpPages::linksAndPicturesStayInTheFolder()
{
    QFETCH(QString, folder);
    const QDir dir(AppPaths::programFolder() + u'/' + folder);
    // Takes every .htm file in the folder, not only those in kPages, so extra pages are checked
    // too.
    const QStringList pages = dir.entryList({QStringLiteral("*.htm")}, QDir::Files);
    // Only the count is compared here. folderHoldsEveryPage checks that the listed pages
    // themselves exist.
    QVERIFY(pages.size() >= kPages.size());
    int pictures = 0;
    for (const QString &page : pages) {
        const QString html = readUtf8(dir.filePath(page));
        // Links and picture sources are checked alike: each must resolve to a file inside the
        // folder.
        QStringList targets = attributeValues(html, QStringLiteral("href")) + attributeValues(html, QStringLiteral("src"));
        // Counts picture sources across all pages for the total checked after the loop.
        pictures += attributeValues(html, QStringLiteral("src")).size();
        for (const QString &target : std::as_const(targets)) {
            const QString where = folder + u'/' + page + QStringLiteral(": ") + target;
            // QUrl splits a target such as "layout.htm#tabs" into the path "layout.htm" and the
            // fragment "tabs".
            const QUrl url(target);
            // No outside address, no absolute path: the folder works wherever it is installed.
            QVERIFY2(url.isRelative() && !target.startsWith(u'/') && !target.contains(QStringLiteral("..")),
                     qPrintable(where));
            const QString file = url.path();
            // A target such as "#tabs" has an empty path, and it then refers to the current page.
            if (file.isEmpty()) { // an anchor in the same page
                // An anchor must appear in exactly the form id="name" with double quotes. A name=
                // anchor or a single-quoted id does not count.
                QVERIFY2(html.contains(QStringLiteral("id=\"%1\"").arg(url.fragment())), qPrintable(where));
                continue;
            }
            // The file part must name an existing file in the same folder, not a directory.
            QVERIFY2(QFileInfo(dir.filePath(file)).isFile(), qPrintable(where));
            // A fragment on a link to another page must be an id in that target page.
            if (url.hasFragment())
                QVERIFY2(readUtf8(dir.filePath(file)).contains(QStringLiteral("id=\"%1\"").arg(url.fragment())),
                         qPrintable(where));
        }
    }
    // The pages show the real windows.
    QVERIFY(pictures >= 10);
}

// Three negative tab codes stand for tree cases. Every other value is an index of the main
// window's page tabs, from 0 to 6.
void TestHelpPages::areaHelpOpensItsOwnPage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("tab"); // the page area's tab; -1: the page tree; -2: the header tab; -3: back to the tree tab
    QTest::addColumn<QString>("page");
    // "Normal" is the editor as much as "HTML" is.
    const QStringList tabPages{QStringLiteral("htmleditor.htm"), QStringLiteral("htmleditor.htm"),
                               QStringLiteral("seiteneinstellungen.htm"), QStringLiteral("layout.htm"),
                               QStringLiteral("export.htm"), QStringLiteral("sonstiges.htm"),
                               QStringLiteral("imode.htm")};
    // Any language other than "ENG" maps to the German folder "hilfe/".
    for (const QString &language : {QStringLiteral("GER"), QStringLiteral("ENG")}) {
        const QString folder = language == QLatin1String("ENG") ? QStringLiteral("help/") : QStringLiteral("hilfe/");
        // One row per tab, expecting that tab's page. For example, "ENG tab 3" expects
        // help/layout.htm.
        for (int tab = 0; tab < tabPages.size(); ++tab)
            QTest::addRow("%s tab %d", qPrintable(language), tab) << language << tab << folder + tabPages.at(tab);
        // All three tree cases expect the tree page, whichever route led into the tree area.
        QTest::addRow("%s tree", qPrintable(language)) << language << -1 << folder + QStringLiteral("baumbereich.htm");
        QTest::addRow("%s header tab", qPrintable(language)) << language << -2 << folder + QStringLiteral("baumbereich.htm");
        QTest::addRow("%s tree tab", qPrintable(language)) << language << -3 << folder + QStringLiteral("baumbereich.htm");
    }
}

void TestHelpPages::areaHelpOpensItsOwnPage()
{
    QFETCH(QString, language);
    QFETCH(int, tab);
    QFETCH(QString, page);
    FakeHtmlEditor *editor = nullptr;
    const std::unique_ptr<Mainform> mainform = mainWindow(&editor);
    QVERIFY(mainform);
    Mainform &w = *mainform;
    // The language is set after the window is built. The folder is chosen when help is opened, not
    // when the window is built.
    AktSprache = language;
    if (tab == -1) {
        // Away from the tab that was shown, then into the tree.
        w.tabHtml->setCurrentIndex(3);
        QVERIFY(pressTreeNode(w, QStringLiteral("@01")));
    } else if (tab < -1) {
        // Away from the tree area, then the header tab above the tree (and back).
        w.tabHtml->setCurrentIndex(3);
        // Tree tab 1 is the header tab, and showing it puts the main window into header mode.
        w.TabTree->setCurrentIndex(1);
        QVERIFY(w.kopfModus());
        // The -3 case then shows tab 4 and returns to tree tab 0, which ends header mode. The tree
        // tab was touched last, so the tree page is still expected.
        if (tab == -3) {
            w.tabHtml->setCurrentIndex(4);
            w.TabTree->setCurrentIndex(0);
            QVERIFY(!w.kopfModus());
        }
    } else {
        // From another tab, so that the switch is a real one.
        w.tabHtml->setCurrentIndex(tab == 0 ? 1 : 0);
        w.tabHtml->setCurrentIndex(tab);
    }
    // Clears earlier opens so that only the help call below is compared.
    m_shell->opened.clear();
    // The first help menu item opens the page of the area in use. Exactly one full path is
    // expected.
    w.HelpSub1_Click(0);
    QCOMPARE(m_shell->opened, QStringList{AppPaths::programFolder() + u'/' + page});
    // Clears the page-changed flag before the main window is destroyed at the end of the row, as
    // every main-window test here does.
    w.SeiteGeaendert = false;
}

void TestHelpPages::windowHelpKeyOpensItsOwnPage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("page");
    // Pairs each window name with the page its F1 must open. "frmgvrshop" is reached through
    // openWindow's final branch, the shop.
    const QList<QPair<QString, QString>> windows{{QStringLiteral("frmHTMLExport"), QStringLiteral("seitenveroeffentlichen.htm")},
                                                 {QStringLiteral("frmimode"), QStringLiteral("imode.htm")},
                                                 {QStringLiteral("frmgvrshop"), QStringLiteral("sonstiges.htm")},
                                                 {QStringLiteral("FrmAssistent"), QStringLiteral("kurzanleitung.htm")},
                                                 {QStringLiteral("InsertTableDlg"), QStringLiteral("htmleditor.htm")},
                                                 {QStringLiteral("InsertHTMLDlg"), QStringLiteral("htmleditor.htm")},
                                                 {QStringLiteral("FormSuchenErsetzen"), QStringLiteral("htmleditor.htm")},
                                                 {QStringLiteral("FrmTabelleneigenschaften"), QStringLiteral("htmleditor.htm")},
                                                 {QStringLiteral("frmMove1"), QStringLiteral("baumbereich.htm")},
                                                 {QStringLiteral("formobjektanzeigen"), QStringLiteral("bildereinfuegen.htm")},
                                                 {QStringLiteral("frmBildkonvertierer"), QStringLiteral("bildereinfuegen.htm")}};
    for (const QString &language : {QStringLiteral("GER"), QStringLiteral("ENG")}) {
        const QString folder = language == QLatin1String("ENG") ? QStringLiteral("help/") : QStringLiteral("hilfe/");
        // Adds one row per language and window, named for example "GER frmimode", with the page
        // prefixed by the language's folder.
        for (const auto &[window, page] : windows)
            QTest::addRow("%s %s", qPrintable(language), qPrintable(window)) << language << window << folder + page;
    }
}

// F1 in a window of its own, whatever control has the focus there, opens that window's page.
void TestHelpPages::windowHelpKeyOpensItsOwnPage()
{
    QFETCH(QString, language);
    QFETCH(QString, window);
    QFETCH(QString, page);
    FakeHtmlEditor *editor = nullptr;
    const std::unique_ptr<Mainform> mainform = mainWindow(&editor);
    QVERIFY(mainform);
    Mainform &w = *mainform;
    AktSprache = language;
    // The main window's area page is another one: the window does not borrow it.
    w.tabHtml->setCurrentIndex(3);
    // own is declared after mainform, so it is destroyed first, while its parent window still
    // exists.
    std::unique_ptr<QWidget> own;
    QWidget *shown = openWindow(w, editor, window, own);
    QVERIFY(shown);
    focusLastControl(shown);
    // focusLastControl reports its failures only by returning from itself, so the row stops here
    // instead of pressing F1 in a window that is not ready.
    if (QTest::currentTestFailed())
        return;
    m_shell->opened.clear();
    // F1 goes to the control with the focus, or to the window itself when nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown, Qt::Key_F1);
    QCOMPARE(m_shell->opened, QStringList{AppPaths::programFolder() + u'/' + page});
    // Hidden explicitly because the shop and import windows belong to the main window and are not
    // destroyed with own.
    shown->hide();
    w.SeiteGeaendert = false;
}

void TestHelpPages::dialogHelpKeyOpensItsOwnersPage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("page");
    for (const QString &language : {QStringLiteral("GER"), QStringLiteral("ENG")}) {
        const QString folder = language == QLatin1String("ENG") ? QStringLiteral("help/") : QStringLiteral("hilfe/");
        // Over the main window the area in use: the editor's own input boxes.
        QTest::addRow("%s Mainform", qPrintable(language)) << language << QStringLiteral("Mainform")
                                                           << folder + QStringLiteral("htmleditor.htm");
        // Both rows expect the owner's page: the editor page for the main window on tab 0, and the
        // publishing page for the export window.
        QTest::addRow("%s frmHTMLExport", qPrintable(language)) << language << QStringLiteral("frmHTMLExport")
                                                                << folder + QStringLiteral("seitenveroeffentlichen.htm");
    }
}

// F1 in an input box or message box opens the page of the window it was opened over.
void TestHelpPages::dialogHelpKeyOpensItsOwnersPage()
{
    QFETCH(QString, language);
    QFETCH(QString, owner);
    QFETCH(QString, page);
    const std::unique_ptr<Mainform> mainform = mainWindow();
    QVERIFY(mainform);
    Mainform &w = *mainform;
    AktSprache = language;
    // Tab 1 and then tab 0 make a real switch to the editor tab, so the editor is the main
    // window's area in use.
    w.tabHtml->setCurrentIndex(1);
    w.tabHtml->setCurrentIndex(0);
    std::unique_ptr<frmHTMLExport> exportWindow;
    QWidget *parent = &w;
    // For the export owner, the export window is shown and becomes the parent of both dialogs.
    // Otherwise the dialogs sit over the main window.
    if (owner == QLatin1String("frmHTMLExport")) {
        exportWindow = std::make_unique<frmHTMLExport>(&w);
        exportWindow->show();
        parent = exportWindow.get();
    }
    // Kind 0 is a plain input dialog and kind 1 a Yes/No question box. Neither has help of its
    // own, so F1 must resolve through its parent.
    for (int kind = 0; kind < 2; ++kind) {
        std::unique_ptr<QDialog> dialog;
        if (kind == 0)
            dialog = std::make_unique<QInputDialog>(parent);
        else
            dialog = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Galvora"), QStringLiteral("?"),
                                                   QMessageBox::Yes | QMessageBox::No, parent);
        dialog->show();
        dialog->activateWindow();
        // Waits until the dialog is the active window, so that the F1 below reaches it rather than
        // its owner.
        QTRY_COMPARE(QApplication::activeWindow(), dialog.get());
        m_shell->opened.clear();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog.get(), Qt::Key_F1);
        QCOMPARE(m_shell->opened, QStringList{AppPaths::programFolder() + u'/' + page});
    }
    w.SeiteGeaendert = false;
}

// The export window's help button opens its page and leaves the main window's F1 as it was.
void TestHelpPages::exportHelpLeavesTheAreaPage()
{
    const std::unique_ptr<Mainform> mainform = mainWindow();
    QVERIFY(mainform);
    Mainform &w = *mainform;
    AktSprache = QStringLiteral("GER");
    // Tab 3 makes layout.htm the main window's area page before the export window is built.
    w.tabHtml->setCurrentIndex(3);
    {
        // The export window lives only in this block, so the second check runs after it is
        // destroyed.
        frmHTMLExport exportWindow(&w);
        m_shell->opened.clear();
        // The help button must open the publishing page in the German folder.
        exportWindow.cbhilfe->click();
        QCOMPARE(m_shell->opened, QStringList{AppPaths::programFolder() + QStringLiteral("/hilfe/seitenveroeffentlichen.htm")});
    }
    // After the export window is gone, the main window's help must still open layout.htm. Opening
    // the export window's help must not have replaced the area page.
    m_shell->opened.clear();
    w.HelpSub1_Click(0);
    QCOMPARE(m_shell->opened, QStringList{AppPaths::programFolder() + QStringLiteral("/hilfe/layout.htm")});
    w.SeiteGeaendert = false;
}

void TestHelpPages::helpKeyFollowsTheFocus_data()
{
    QTest::addColumn<QString>("language");
    // The steps run in order, and the last one decides which page F1 opens.
    QTest::addColumn<QStringList>("steps"); // "tree" presses a page in the tree, "editor", "source", "title" take the focus
    QTest::addColumn<QString>("page");
    for (const QString &language : {QStringLiteral("GER"), QStringLiteral("ENG")}) {
        const QString folder = language == QLatin1String("ENG") ? QStringLiteral("help/") : QStringLiteral("hilfe/");
        const QString editor = folder + QStringLiteral("htmleditor.htm");
        // With no tree press before it, this row checks the very first F1 after start.
        QTest::addRow("%s first F1 in the editor", qPrintable(language)) << language << QStringList{"editor"} << editor;
        QTest::addRow("%s editor after a tree press", qPrintable(language))
            << language << QStringList{"tree", "editor"} << editor;
        QTest::addRow("%s tree after the editor", qPrintable(language))
            << language << QStringList{"editor", "tree"} << folder + QStringLiteral("baumbereich.htm");
        // The HTML source box on tab 1 counts as the editor, so it expects the editor page.
        QTest::addRow("%s source box", qPrintable(language)) << language << QStringList{"tree", "source"} << editor;
        // The title box on tab 4 expects the export tab's page.
        QTest::addRow("%s title box of the export tab", qPrintable(language))
            << language << QStringList{"tree", "title"} << folder + QStringLiteral("export.htm");
    }
}

// F1 opens the page of the area that has the focus, from the first F1 after the start on.
void TestHelpPages::helpKeyFollowsTheFocus()
{
    QFETCH(QString, language);
    QFETCH(QStringList, steps);
    QFETCH(QString, page);
    CloseLanguageDb();
    QVERIFY(OpenLanguageDb());
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), {{"00", "Start"}, {"01", "Reisen"}}).isEmpty());
    // The main window is built here instead of through mainWindow() so that its view can take the
    // focus. A plain QWidget has no focus policy by default, so setFocus on it would do nothing.
    auto *view = new QWidget; // the editor's view takes the focus as the real one does
    view->setFocusPolicy(Qt::StrongFocus);
    Mainform w(new FakeHtmlEditor, view);
    QVERIFY(showMainform(w));
    AktSprache = language;
    // The window must be active for focus changes and the F1 key to be delivered to it.
    w.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &w);
    for (const QString &step : std::as_const(steps)) {
        if (step == QLatin1String("tree")) {
            QVERIFY(pressTreeNode(w, QStringLiteral("@01")));
        } else if (step == QLatin1String("editor")) {
            w.tabHtml->setCurrentIndex(0);
            // MouseFocusReason gives the view the focus as a click would.
            view->setFocus(Qt::MouseFocusReason);
        } else if (step == QLatin1String("source")) {
            w.tabHtml->setCurrentIndex(1);
            w.tbhtml->setFocus(Qt::MouseFocusReason);
        } else if (step == QLatin1String("title")) {
            w.tabHtml->setCurrentIndex(4);
            w.tbtitel->setFocus(Qt::MouseFocusReason);
        }
        // Delivers the pending focus events before the next step, so that each step sees the focus
        // the previous one set.
        QCoreApplication::processEvents();
    }
    m_shell->opened.clear();
    // F1 goes to whichever control the last step left focused.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QCOMPARE(m_shell->opened, QStringList{AppPaths::programFolder() + u'/' + page});
    w.SeiteGeaendert = false;
}

void TestHelpPages::editorCommandDialogsOpenTheEditorPage_data()
{
    QTest::addColumn<QString>("language");
    // Two languages times five items make ten rows.
    QTest::addColumn<QString>("command"); // the item chosen, with the focus in the page tree
    for (const QString &language : {QStringLiteral("GER"), QStringLiteral("ENG")})
        for (const QString &command : {QStringLiteral("Suchen"), QStringLiteral("Hyperlink"), QStringLiteral("Laufschrift"),
                                       QStringLiteral("Bild einfügen"), QStringLiteral("Tabelle, Layout gezeigt")})
            QTest::addRow("%s %s", qPrintable(language), qPrintable(command)) << language << command;
}

// The dialogs the main window's editor commands open ("Suchen", "Hyperlink", the marquee's
// message, the picture's file dialog) open the editor's page with F1 (ShowHelp with an empty
// name, as the dialog key does over the main window), wherever the focus was.
void TestHelpPages::editorCommandDialogsOpenTheEditorPage()
{
    QFETCH(QString, language);
    QFETCH(QString, command);
    const std::unique_ptr<Mainform> mainform = mainWindow();
    QVERIFY(mainform);
    Mainform &w = *mainform;
    AktSprache = language;
    // "Tabelle, Layout gezeigt": an editor command with another tab shown, which message 2
    // refuses; it sends the user to the editor, whose page F1 opens.
    const bool refused = command.contains(QStringLiteral("Layout"));
    w.tabHtml->setCurrentIndex(refused ? 3 : 0);
    // Every row puts the focus in the tree first, so the result cannot come from the editor
    // already being in use.
    QVERIFY(pressTreeNode(w, QStringLiteral("@01")));
    EditorCommands *c = w.editorCommands();
    QString pageDuringCommand;
    // What F1 in the command's dialog opens, asked as the command has run.
    const auto during = [&] { pageDuringCommand = helpPagePath(QString()); };
    QMetaObject::Connection probe;
    // "Bild einfügen" has no branch of its own and takes the picture item vok_eins. The refused
    // row takes the first table item.
    QAction *item = command == QLatin1String("Suchen")      ? c->editsub.at(8)
                    : command == QLatin1String("Hyperlink") ? c->InsertSub1.at(1)
                    : command == QLatin1String("Laufschrift") ? c->InsertSub1.at(4)
                    : refused                                 ? c->TableSub.at(0)
                                                              : c->vok_eins;
    // Qt calls slots in the order they were connected. The probe therefore runs after the item's
    // earlier connections, with whatever help page the command set.
    probe = connect(item, &QAction::triggered, this, during);
    item->trigger();
    // Disconnected right away, because the lambda refers to local variables that end with the row.
    disconnect(probe);
    const QString folder = language == QLatin1String("ENG") ? QStringLiteral("/help/") : QStringLiteral("/hilfe/");
    QCOMPARE(pageDuringCommand, AppPaths::programFolder() + folder + QStringLiteral("htmleditor.htm"));
    if (refused) {
        // A refused command must show exactly one message, number 2.
        QCOMPARE(m_prompter->messageNumbers(), QList<int>{2});
        // The message text must begin with "This command" in English only, which shows that it
        // follows the active language.
        QCOMPARE(m_prompter->boxes.first().text.startsWith(QStringLiteral("This command")), language == QLatin1String("ENG"));
    }
    w.SeiteGeaendert = false;
}

// A click on the tab already shown makes its area the one in use, as a click on another tab
// does (at start "Normal" is shown while the focus may be in the tree).
void TestHelpPages::clickOnTheShownTabOpensItsPage()
{
    // The language is set before the window is built. This row does not change it later.
    AktSprache = QStringLiteral("GER");
    const std::unique_ptr<Mainform> mainform = mainWindow();
    QVERIFY(mainform);
    Mainform &w = *mainform;
    QCOMPARE(w.tabHtml->currentIndex(), 0);
    QVERIFY(pressTreeNode(w, QStringLiteral("@01")));
    // The tree press makes the tree the area in use, with the tree page as the current help page.
    QCOMPARE(HilfeSeite, QStringLiteral("baumbereich.htm"));
    QTabBar *bar = w.tabHtml->tabBar();
    // Clicks tab 0, which is already shown. The index stays the same, so QTabWidget emits no
    // change of the current tab.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    QCOMPARE(w.tabHtml->currentIndex(), 0);
    m_shell->opened.clear();
    w.HelpSub1_Click(0);
    // Even without a tab change, the click must have made the editor the area in use.
    QCOMPARE(m_shell->opened, QStringList{AppPaths::programFolder() + QStringLiteral("/hilfe/htmleditor.htm")});
    // And the tree's tab above the tree gives the tree's page back.
    bar = w.TabTree->tabBar();
    // A click on the tree's first tab must bring the tree page back in the same way.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    m_shell->opened.clear();
    w.HelpSub1_Click(0);
    QCOMPARE(m_shell->opened, QStringList{AppPaths::programFolder() + QStringLiteral("/hilfe/baumbereich.htm")});
    w.SeiteGeaendert = false;
}

void TestHelpPages::escapeClosesEveryWindow_data()
{
    QTest::addColumn<QString>("window");
    // Seven windows are covered. The shop and the wizard have no row here.
    for (const char *window : {"FrmFileScan", "formobjektanzeigen", "frmHTMLExport", "frmimode", "InsertTableDlg",
                               "FrmTabelleneigenschaften", "frmMove1"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

// Escape closes every window, whatever control has the focus there.
void TestHelpPages::escapeClosesEveryWindow()
{
    QFETCH(QString, window);
    FakeHtmlEditor *editor = nullptr;
    const std::unique_ptr<Mainform> mainform = mainWindow(&editor);
    QVERIFY(mainform);
    Mainform &w = *mainform;
    std::unique_ptr<QWidget> own;
    // A QPointer becomes null if Escape deletes the window, so the check below works whether the
    // window is hidden or deleted.
    QPointer<QWidget> shown = openWindow(w, editor, window, own);
    QVERIFY(shown);
    focusLastControl(shown);
    if (QTest::currentTestFailed())
        return;
    // Escape goes to the focused control, or to the window itself when nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown.data(), Qt::Key_Escape);
    // Polls until the window is gone or hidden, allowing for a close that is delivered later.
    QTRY_VERIFY(!shown || shown->isHidden());
    w.SeiteGeaendert = false;
}

// In "HTML - Export" Tab and Shift+Tab lead out of the "Seitenkopf" preview, whose editable
// page would keep the key for itself.
void TestHelpPages::tabLeavesTheHeaderPreview()
{
    const std::unique_ptr<Mainform> mainform = mainWindow();
    QVERIFY(mainform);
    // The factory is replaced before the dialog is built, so its header preview becomes a
    // QPlainTextEdit, which treats Tab as text input.
    frmHTMLExport::setHeaderEditorFactory([](QWidget *parent, QWidget **view) {
        *view = new QPlainTextEdit(parent); // takes Tab itself, as an editable page does
        return new FakeHtmlEditor(parent);
    });
    frmHTMLExport dialog(mainform.get());
    // Puts back the factory of the other tests once this dialog has been built with the
    // replacement.
    initTestCase(); // the factory of the other tests again
    dialog.show();
    dialog.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&dialog));
    // Fails unless the preview is the QPlainTextEdit that the replacement factory created.
    auto *header = qobject_cast<QPlainTextEdit *>(dialog.DHTMLKopf);
    QVERIFY(header);
    // Both directions are checked, with Backtab sent together with Shift.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        header->setFocus();
        // Waits until the preview really has the focus, so the key is not sent while the focus is
        // still elsewhere.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(header));
        QTest::keyClick(header, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        // The focus must have moved to another control. The key number is shown on failure.
        QVERIFY2(QApplication::focusWidget() && QApplication::focusWidget() != header,
                 qPrintable(QString::number(int(key))));
        // An empty preview shows that the key was not also typed into it as a tab character.
        QVERIFY(header->toPlainText().isEmpty());
    }
}

void TestHelpPages::wizardGuideFollowsLinksAndFits_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("folder");
    // Each row pairs a language code with its help folder.
    QTest::newRow("German") << QStringLiteral("GER") << QStringLiteral("hilfe");
    QTest::newRow("English") << QStringLiteral("ENG") << QStringLiteral("help");
}

// The quick guide of the wizard is the help folder's page of the language: its pictures fit
// the tab without a scroll bar to the side, and a link opens its page.
void TestHelpPages::wizardGuideFollowsLinksAndFits()
{
    QFETCH(QString, language);
    QFETCH(QString, folder);
    const std::unique_ptr<Mainform> mainform = mainWindow();
    QVERIFY(mainform);
    Mainform &w = *mainform;
    AktSprache = language;
    FrmAssistent wizard(w);
    // The wizard lives on the stack, so a close must not delete it.
    wizard.setAttribute(Qt::WA_DeleteOnClose, false);
    wizard.show();
    // Tab 2 holds the quick guide.
    wizard.TabAssistent->setCurrentIndex(2);
    // Waits until the window is exposed, so that layout and sizes are final before the scroll bar
    // is measured.
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    QTextBrowser *guide = wizard.DHTMLEditKurzanleitung;
    QTRY_VERIFY(guide->isVisible());
    QCoreApplication::processEvents();
    const QString expected = readUtf8(AppPaths::programFolder() + u'/' + folder + QStringLiteral("/kurzanleitung.htm"));
    // The expected title is the text of the first h1 of the language's guide page. For example,
    // "<h1>Quick guide</h1>" gives "Quick guide".
    const QString title = QRegularExpression(QStringLiteral("<h1>([^<]*)</h1>")).match(expected).captured(1);
    QVERIFY(!title.isEmpty());
    // The shown text must contain that title, which shows that the guide loaded this language's
    // page.
    QVERIFY2(guide->toPlainText().contains(title), qPrintable(title));
    QVERIFY(guide->toHtml().contains(QStringLiteral("<img")));
    // A maximum of 0 means the content fits the width, so there is no horizontal scrolling.
    QCOMPARE(guide->horizontalScrollBar()->maximum(), 0);

    m_shell->opened.clear();
    // A relative link clicked in the guide must resolve into the folder of the current language.
    emit guide->anchorClicked(QUrl(QStringLiteral("index.htm")));
    QCOMPARE(m_shell->opened, QStringList{AppPaths::programFolder() + u'/' + folder + QStringLiteral("/index.htm")});
    wizard.hide();
    w.SeiteGeaendert = false;
}

void TestHelpPages::wizardNamesTheTabsOfItsFields_data()
{
    wizardGuideFollowsLinksAndFits_data();
}

// The wizard's frames name the main window's tab where their fields are kept.
void TestHelpPages::wizardNamesTheTabsOfItsFields()
{
    QFETCH(QString, language);
    const std::unique_ptr<Mainform> mainform = mainWindow();
    QVERIFY(mainform);
    Mainform &w = *mainform;
    // The language is set through the chooseLanguage helper rather than only through AktSprache,
    // so the tab captions compared below belong to that language.
    chooseLanguage(w, language);
    FrmAssistent wizard(w);
    wizard.setAttribute(Qt::WA_DeleteOnClose, false);
    // Returns the caption of the tab that contains the field, with every '&' removed, or an empty
    // string if no tab contains it. For example, "&Export" becomes "Export".
    const auto tabOf = [&w](QWidget *field) {
        for (int i = 0; i < w.tabHtml->count(); ++i)
            if (w.tabHtml->widget(i)->isAncestorOf(field))
                return w.tabHtml->tabText(i).remove(u'&');
        return QString();
    };
    // Each pair links a wizard field to the main window field that holds the same value.
    const QList<QPair<QWidget *, QWidget *>> fields{
        {static_cast<QWidget *>(wizard.tbtitel), static_cast<QWidget *>(w.tbtitel)},
        {static_cast<QWidget *>(wizard.tbbasisurl), static_cast<QWidget *>(w.tbbasisurl)},
        {static_cast<QWidget *>(wizard.tbexportpfad), static_cast<QWidget *>(w.tbpfadexport)},
        {static_cast<QWidget *>(wizard.tbFTPServer), static_cast<QWidget *>(w.tbFTPServer)}};
    for (const auto &[own, main] : fields) {
        // The wizard field's direct parent must be a group box, and its title is the text checked.
        auto *frame = qobject_cast<QGroupBox *>(own->parentWidget());
        QVERIFY(frame);
        const QString tab = tabOf(main);
        QVERIFY(!tab.isEmpty());
        // The frame title must name the tab in double quotes. A tab "Export" requires "\"Export\""
        // in the title.
        QVERIFY2(frame->title().contains(u'"' + tab + u'"'), qPrintable(frame->title() + QStringLiteral(" / ") + tab));
    }
    w.SeiteGeaendert = false;
}

void TestHelpPages::pagesNameTheCaptionsOfTheirLanguage_data()
{
    wizardGuideFollowsLinksAndFits_data();
}

// Every control a page names (class "ui", menu paths split at "▸") is named as the window
// shows it in the page's language: a caption or tooltip of the language database, or a
// button of the standard boxes.
void TestHelpPages::pagesNameTheCaptionsOfTheirLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, folder);
    // The language database is reopened before it is queried.
    CloseLanguageDb();
    QVERIFY(OpenLanguageDb());
    // Normalizes both sides before they are compared. "Speichern &unter...:" becomes "speichern
    // unter", and "Drag && Drop" becomes "drag & drop". The "&&" pair is first swapped for \x01 so
    // that removing mnemonic ampersands keeps a literal one.
    const auto normal = [](QString text) {
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(u'&');
        text.replace(u'\x01', u'&');
        text = text.simplified();
        while (text.endsWith(u':') || text.endsWith(u'.'))
            text.chop(1);
        return text.trimmed().toLower();
    };
    QSet<QString> captions;
    // The standard box buttons do not come from the language database, so their captions are added
    // by hand for each language.
    for (const QString &button : language == QLatin1String("ENG") ? QStringList{"Yes", "No", "Cancel"}
                                                                  : QStringList{"Ja", "Nein", "Abbrechen"})
        captions << normal(button);
    // Every caption and tooltip of the language is added in normalized form. An empty tooltip adds
    // an empty string to the set.
    QSqlQuery rows(dbLanguage());
    rows.prepare(QStringLiteral("SELECT CaptionText, ToolTipText FROM tbl_Language WHERE Language = ?"));
    rows.addBindValue(language);
    QVERIFY(rows.exec());
    while (rows.next())
        captions << normal(rows.value(0).toString()) << normal(rows.value(1).toString());

    const QDir dir(AppPaths::programFolder() + u'/' + folder);
    // Non-greedy and across lines, so each match ends at the first closing span. A span nested
    // inside one would cut the match short.
    const QRegularExpression ui(QStringLiteral("<span class=\"ui\">(.*?)</span>"),
                                QRegularExpression::DotMatchesEverythingOption);
    QStringList unknown;
    int named = 0;
    for (const QString &page : dir.entryList({QStringLiteral("*.htm")}, QDir::Files)) {
        const QString html = readUtf8(dir.filePath(page));
        for (auto it = ui.globalMatch(html); it.hasNext();) {
            // Converting the inner HTML to plain text drops markup and decodes entities, so that
            // "&amp;" compares as "&".
            const QString shown = QTextDocumentFragment::fromHtml(it.next().captured(1)).toPlainText();
            // A menu path such as "Datei ▸ Speichern" is checked one part at a time. Each part
            // counts as a name.
            for (const QString &part : shown.split(QStringLiteral("▸"))) {
                ++named;
                if (!captions.contains(normal(part)))
                    unknown << page + QStringLiteral(": ") + part.trimmed();
            }
        }
    }
    // More than 50 names must be found, so the check below cannot pass with the class missing from
    // the pages.
    QVERIFY(named > 50);
    // Every unknown name is listed, one per line, with its page, so a single run shows all of
    // them.
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u'\n')));
}

QTEST_MAIN(TestHelpPages)
#include "tst_helppages.moc"
