// The export's fixture site through every template layout, as a visitor meets it: every
// internal link, picture, stylesheet and script of every page resolves to a file of the export
// folder (walked with HtmlDocument), with the base URL set and without one, and every page
// opens in a browser engine with its pictures loaded and its paging bar on one line.

#include "exportfixture.h"
#include "exportjob.h"
#include "fakes.h"
#include "htmldocument.h"
#include "layoutlist.h"
#include "messages.h"
#include "sitesettings.h"
#include "testenv.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

namespace {

QString pageText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QStringDecoder decoder("windows-1252");
    return decoder.isValid() ? decoder.decode(f.readAll()) : QString::fromLatin1(f.readAll());
}

// The page files of the export folder (not the support page popupbild.htm), sorted.
QStringList pageFiles(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, { "*.htm", "*.html", "*.php" }, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName() != QLatin1String("popupbild.htm"))
            out << path;
    }
    out.sort();
    return out;
}

// Everything wrong with the addresses of one page: an internal address whose file is missing
// or lies outside the export folder, a fragment without its anchor, a file address, a web
// address without a host. missing: files the run reported as found nowhere.
QStringList addressProblems(const QString &folder, const QString &path, const QStringList &missing)
{
    const HtmlDocument doc(pageText(path), QUrl::fromLocalFile(path));
    QSet<QString> anchors;
    for (const HtmlDocument::Element &e : doc.elementsByTagName(QStringLiteral("*"))) {
        if (e.hasAttribute(QStringLiteral("id")))
            anchors << e.attribute(QStringLiteral("id"));
        if (e.tagName() == QLatin1String("a") && e.hasAttribute(QStringLiteral("name")))
            anchors << e.attribute(QStringLiteral("name"));
    }
    QList<std::pair<QString, QString>> addresses; // what, address as written
    const std::pair<const char *, const char *> kinds[] = { { "img", "src" }, { "script", "src" },
                                                            { "a", "href" },  { "area", "href" },
                                                            { "link", "href" } };
    for (const auto &[tag, attribute] : kinds)
        for (const HtmlDocument::Element &e : doc.elementsByTagName(QLatin1String(tag)))
            if (e.hasAttribute(QLatin1String(attribute)))
                addresses.append({ QLatin1String(tag), e.attribute(QLatin1String(attribute)) });
    // Files handed to the popup and print-order scripts.
    static const QRegularExpression scriptArgument(QStringLiteral("(?:popupfenster|picturetransfer)\\('([^']*)'"));
    for (const auto &[what, address] : QList(addresses))
        if (address.startsWith(QLatin1String("javascript:")))
            for (const QRegularExpressionMatch &m : scriptArgument.globalMatch(address))
                addresses.append({ what + QStringLiteral(" script argument"), m.captured(1) });

    QStringList problems;
    const QString name = QFileInfo(path).fileName();
    for (const auto &[what, address] : addresses) {
        const QUrl url = doc.resolve(address);
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            // Outside addresses, and the absolute addresses of external and auction pages.
            if (url.host().isEmpty())
                problems << name + QStringLiteral(": address without host in ") + what + QStringLiteral(": ") + address;
            continue;
        }
        if (scheme == QLatin1String("javascript") || scheme == QLatin1String("mailto") || scheme == QLatin1String("data"))
            continue;
        if (address.trimmed().startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            problems << name + QStringLiteral(": file address in ") + what + QStringLiteral(": ") + address;
            continue;
        }
        const QString file = QFileInfo(url.toLocalFile()).absoluteFilePath();
        if (!url.isLocalFile() || !file.startsWith(folder))
            problems << name + QStringLiteral(": outside the export folder: ") + address;
        else if (!QFileInfo(file).isFile() && !missing.contains(QFileInfo(file).fileName()))
            problems << name + QStringLiteral(": missing ") + what + QStringLiteral(": ") + address;
        else if (url.hasFragment() && file == QFileInfo(path).absoluteFilePath() && !anchors.contains(url.fragment()))
            problems << name + QStringLiteral(": no anchor for ") + address;
    }
    return problems;
}

} // namespace

class TestTemplateBrowser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyAddressResolves_data();
    void everyAddressResolves();
    void everyPageOpensInABrowser_data();
    void everyPageOpensInABrowser();

private:
    void addRows();
    void exportSite(int index, const QString &basisUrl, int paging);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<fixture::Project> m_project;
    QStringList m_missing; // names of the files the run found nowhere
};

void TestTemplateBrowser::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_clock = std::make_unique<FakeClock>();
    m_prompter = std::make_unique<FakePrompter>();
    m_project = std::make_unique<fixture::Project>();
    QVERIFY(m_project->isOpen());
    QVERIFY(m_project->fill());
    QVERIFY(OpenLanguageDb());
}

void TestTemplateBrowser::cleanup()
{
    m_project.reset();
    m_prompter.reset();
    m_clock.reset();
    m_env.reset();
}

void TestTemplateBrowser::addRows()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("basisUrl");
    QTest::addColumn<int>("paging");
    const std::pair<int, const char *> layouts[] = {
        { 1, "Navigation in Laschen oben" }, { 2, "ohne alles" }, { 3, "einfache Tabelle" }, { 5, "user layout" } };
    for (const auto &[index, name] : layouts) {
        QTest::addRow("%s, base URL, text links floating", name) << index << "www.example.org" << 0;
        QTest::addRow("%s, no base URL, text links fixed", name) << index << "" << 1;
        QTest::addRow("%s, no base URL, pictures fixed", name) << index << "" << 3;
    }
}

void TestTemplateBrowser::exportSite(int index, const QString &basisUrl, int paging)
{
    ExportRequest request = m_project->request();
    const QStringList entries = builtInLayouts() + userLayoutEntries();
    request.layoutIndex = index;
    request.layoutEntry = entries.value(index);
    request.settings.basisUrl = basisUrl;
    request.settings.blaettern = paging;
    ExportJob job(request);
    const ExportResult r = job.run();
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(r.statusText()));
    QCOMPARE(r.pagesWritten, 11);
    m_missing.clear();
    for (const QString &m : r.missingFiles)
        m_missing << QFileInfo(m).fileName();
    // The fixture's one missing picture, reported as such.
    QCOMPARE(m_missing, QStringList { "fehlt.jpg" });
}

void TestTemplateBrowser::everyAddressResolves_data() { addRows(); }

void TestTemplateBrowser::everyAddressResolves()
{
    QFETCH(int, index);
    QFETCH(QString, basisUrl);
    QFETCH(int, paging);
    exportSite(index, basisUrl, paging);
    const QString folder = m_project->exportFolder();
    const QStringList pages = pageFiles(folder);
    QCOMPARE(pages.size(), 11);
    QStringList problems;
    for (const QString &page : pages)
        problems << addressProblems(folder, page, m_missing);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestTemplateBrowser::everyPageOpensInABrowser_data() { addRows(); }

void TestTemplateBrowser::everyPageOpensInABrowser()
{
    QFETCH(int, index);
    QFETCH(QString, basisUrl);
    QFETCH(int, paging);
    exportSite(index, basisUrl, paging);
    QWebEngineView view;
    view.resize(1200, 900);
    view.show();
    // Per page: the local pictures that did not load, the stylesheets and the paging bar.
    const QString probe = QStringLiteral(R"((function () {
        var broken = [];
        for (var i = 0; i < document.images.length; i++) {
            var img = document.images[i];
            if (img.src.indexOf('file:') == 0 && !(img.complete && img.naturalWidth > 0)
                && img.src.indexOf('fehlt.jpg') < 0)
                broken.push(img.getAttribute('src'));
        }
        var bar = document.getElementById('nsgvrnav');
        var box = bar ? bar.getBoundingClientRect() : null;
        var sheets = 0;
        for (var k = 0; k < document.styleSheets.length; k++) {
            var href = document.styleSheets[k].href;
            if (href && href.indexOf('file:') == 0)
                sheets++;
        }
        return JSON.stringify({ broken: broken.join(' '), sheets: sheets,
                                barWidth: box ? box.width : -1, barHeight: box ? box.height : -1 });
    })())");
    for (const QString &page : pageFiles(m_project->exportFolder())) {
        if (page.endsWith(QLatin1String(".php")))
            continue; // source text for a server
        const QString name = QFileInfo(page).fileName();
        QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
        view.load(QUrl::fromLocalFile(page));
        QVERIFY2(loaded.wait(20000), qPrintable(name));
        QVERIFY2(loaded.first().first().toBool(), qPrintable(name));
        QString answer;
        view.page()->runJavaScript(probe, [&answer](const QVariant &v) { answer = v.toString(); });
        QTRY_VERIFY_WITH_TIMEOUT(!answer.isEmpty(), 10000);
        const QJsonObject o = QJsonDocument::fromJson(answer.toUtf8()).object();
        QVERIFY2(o.value(QStringLiteral("broken")).toString().isEmpty(),
                 qPrintable(name + QStringLiteral(": ") + o.value(QStringLiteral("broken")).toString()));
        // The layouts with a stylesheet keep the paging bar on one line, not word by word down
        // the page ("ohne alles" has no stylesheet, "einfache Tabelle" no paging bar; external
        // and auction pages with a base URL take the stylesheet from the web).
        if (o.value(QStringLiteral("sheets")).toInt() == 0 || o.value(QStringLiteral("barWidth")).toDouble() < 0)
            continue;
        const double width = o.value(QStringLiteral("barWidth")).toDouble();
        const double height = o.value(QStringLiteral("barHeight")).toDouble();
        QVERIFY2(width > 20 && height > 0 && height < 25,
                 qPrintable(QStringLiteral("%1: paging bar %2 x %3").arg(name).arg(width).arg(height)));
    }
}

QTEST_MAIN(TestTemplateBrowser)
#include "tst_templatebrowser.moc"
