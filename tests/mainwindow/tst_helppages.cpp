// The help folders of the program folder: every area page in both languages, links and
// pictures that resolve inside their folder, and F1 of each area opening its own page.

#include "apppaths.h"
#include "fakehtmleditor.h"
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
#include <QTabWidget>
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

QString readUtf8(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every value of the attribute in the page, in order.
QStringList attributeValues(const QString &html, const QString &attribute)
{
    QStringList values;
    const QRegularExpression re(QStringLiteral("\\b%1\\s*=\\s*\"([^\"]*)\"").arg(attribute),
                                QRegularExpression::CaseInsensitiveOption);
    for (auto it = re.globalMatch(html); it.hasNext();)
        values << it.next().captured(1);
    return values;
}

} // namespace

class TestHelpPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void folderHoldsEveryPage_data();
    void folderHoldsEveryPage();
    void linksAndPicturesStayInTheFolder_data();
    void linksAndPicturesStayInTheFolder();
    void areaHelpOpensItsOwnPage_data();
    void areaHelpOpensItsOwnPage();

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<FakeShell> m_shell;
};

void TestHelpPages::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_prompter = std::make_unique<FakePrompter>();
    m_prompter->defaultAnswer = MsgBox::No;
    m_shell = std::make_unique<FakeShell>();
    HilfeSeite.clear();
}

void TestHelpPages::cleanup()
{
    closeProjectDb();
    m_shell.reset();
    m_prompter.reset();
    m_env.reset();
    HilfeSeite.clear();
}

void TestHelpPages::folderHoldsEveryPage_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("German") << QStringLiteral("hilfe");
    QTest::newRow("English") << QStringLiteral("help");
}

void TestHelpPages::folderHoldsEveryPage()
{
    QFETCH(QString, folder);
    const QString base = AppPaths::programFolder() + u'/' + folder + u'/';
    const QString index = readUtf8(base + QStringLiteral("index.htm"));
    QVERIFY2(!index.isEmpty(), qPrintable(base));
    const QStringList fromIndex = attributeValues(index, QStringLiteral("href"));
    for (const QString &page : kPages) {
        const QString html = readUtf8(base + page);
        QVERIFY2(!html.isEmpty(), qPrintable(folder + u'/' + page));
        // Self-contained pages in a declared character set, with the way back to the contents.
        QVERIFY2(html.contains(QStringLiteral("<meta charset=\"utf-8\">"), Qt::CaseInsensitive), qPrintable(page));
        QVERIFY2(!html.contains(QStringLiteral("<script"), Qt::CaseInsensitive), qPrintable(page));
        QVERIFY2(!html.contains(QStringLiteral("<title></title>")), qPrintable(page));
        if (page != QLatin1String("index.htm")) {
            QVERIFY2(attributeValues(html, QStringLiteral("href")).contains(QStringLiteral("index.htm")), qPrintable(page));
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
    const QStringList pages = dir.entryList({QStringLiteral("*.htm")}, QDir::Files);
    QVERIFY(pages.size() >= kPages.size());
    int pictures = 0;
    for (const QString &page : pages) {
        const QString html = readUtf8(dir.filePath(page));
        QStringList targets = attributeValues(html, QStringLiteral("href")) + attributeValues(html, QStringLiteral("src"));
        pictures += attributeValues(html, QStringLiteral("src")).size();
        for (const QString &target : std::as_const(targets)) {
            const QString where = folder + u'/' + page + QStringLiteral(": ") + target;
            const QUrl url(target);
            // No outside address, no absolute path: the folder works wherever it is installed.
            QVERIFY2(url.isRelative() && !target.startsWith(u'/') && !target.contains(QStringLiteral("..")),
                     qPrintable(where));
            const QString file = url.path();
            if (file.isEmpty()) { // an anchor in the same page
                QVERIFY2(html.contains(QStringLiteral("id=\"%1\"").arg(url.fragment())), qPrintable(where));
                continue;
            }
            QVERIFY2(QFileInfo(dir.filePath(file)).isFile(), qPrintable(where));
            if (url.hasFragment())
                QVERIFY2(readUtf8(dir.filePath(file)).contains(QStringLiteral("id=\"%1\"").arg(url.fragment())),
                         qPrintable(where));
        }
    }
    // The pages show the real windows.
    QVERIFY(pictures >= 10);
}

void TestHelpPages::areaHelpOpensItsOwnPage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("tab"); // the page area's tab; -1: the page tree
    QTest::addColumn<QString>("page");
    const QStringList tabPages{QStringLiteral("seitenbereich.htm"), QStringLiteral("htmleditor.htm"),
                               QStringLiteral("seiteneinstellungen.htm"), QStringLiteral("layout.htm"),
                               QStringLiteral("export.htm"), QStringLiteral("sonstiges.htm"),
                               QStringLiteral("imode.htm")};
    for (const QString &language : {QStringLiteral("GER"), QStringLiteral("ENG")}) {
        const QString folder = language == QLatin1String("ENG") ? QStringLiteral("help/") : QStringLiteral("hilfe/");
        for (int tab = 0; tab < tabPages.size(); ++tab)
            QTest::addRow("%s tab %d", qPrintable(language), tab) << language << tab << folder + tabPages.at(tab);
        QTest::addRow("%s tree", qPrintable(language)) << language << -1 << folder + QStringLiteral("baumbereich.htm");
    }
}

void TestHelpPages::areaHelpOpensItsOwnPage()
{
    QFETCH(QString, language);
    QFETCH(int, tab);
    QFETCH(QString, page);
    CloseLanguageDb();
    QVERIFY(OpenLanguageDb());
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), {{"00", "Start"}, {"01", "Reisen"}}).isEmpty());
    auto *editor = new FakeHtmlEditor;
    Mainform w(editor, new QWidget);
    QVERIFY(showMainform(w));
    AktSprache = language;
    if (tab < 0) {
        // Away from the tab that was shown, then into the tree.
        w.tabHtml->setCurrentIndex(3);
        QVERIFY(pressTreeNode(w, QStringLiteral("@01")));
    } else {
        // From another tab, so that the switch is a real one.
        w.tabHtml->setCurrentIndex(tab == 0 ? 1 : 0);
        w.tabHtml->setCurrentIndex(tab);
    }
    m_shell->opened.clear();
    w.HelpSub1_Click(0);
    QCOMPARE(m_shell->opened, QStringList{AppPaths::programFolder() + u'/' + page});
    w.SeiteGeaendert = false;
}

QTEST_MAIN(TestHelpPages)
#include "tst_helppages.moc"
