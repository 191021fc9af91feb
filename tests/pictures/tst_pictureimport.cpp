#include "../projectdb/projectfixture.h"
#include "htmldocument.h"
#include "pictureimport.h"
#include "testenv.h"
#include "testpictures.h"
#include "vokrecord.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

using namespace TestPictures;

// The insertion: page HTML, sub-page IDs and rows, and whole runs of the import.
class TestPictureImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageHtml_data();
    void pageHtml();
    void subPageHtml();
    void hostileNamesEscaped();
    void subPageIds_data();
    void subPageIds();
    void refusals_data();
    void refusals();
    void runOnPageGoesOnPastFailures();
    void runIntoSubPages();
    void subPagePrefixIsPageId_data();
    void subPagePrefixIsPageId();
    void writesOnlyIntoItsOwnVok_data();
    void writesOnlyIntoItsOwnVok();

private:
    QString run(ImportRequest request, PictureImport **out = nullptr);
    ImportRequest subPagesOf01(const QStringList &names) const;
    QString src(const QString &name) const { return m_dir->filePath(QStringLiteral("fotos/") + name); }
    QString site() const { return m_dir->filePath(QStringLiteral("site/")); }
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PictureImport> m_import;
};

void TestPictureImport::initTestCase() { m_env = std::make_unique<TestEnvironment>(); }

void TestPictureImport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(site());
    const QString db = m_dir->filePath(QStringLiteral("projekt.db"));
    QVERIFY(copyTemplate(db));
    QVERIFY(openProjectDb(db));
}

void TestPictureImport::cleanup()
{
    m_import.reset();
    closeProjectDb();
}

static PictureHtmlStyle style(int columns, bool border, bool popup, bool printOrder)
{
    PictureHtmlStyle s;
    s.columns = columns;
    s.border = border;
    s.popup = popup;
    s.printOrder = printOrder;
    s.printPartnerId = QStringLiteral("4711");
    s.programFolder = QStringLiteral("/prog");
    s.vokFolder = QStringLiteral("/site/vok/");
    return s;
}

void TestPictureImport::pageHtml_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("border");
    QTest::addColumn<bool>("popup");
    QTest::addColumn<bool>("printOrder");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QString>("html");
    const QString img1 = "<img border=0 alt=\"a\" src=\"file:///site/vok/a.jpg\" /><br />";
    const QString img2 = "<img border=0 alt=\"b\" src=\"file:///site/vok/b.jpg\" /><br />";
    const QString img3 = "<img border=0 alt=\"c\" src=\"file:///site/vok/c.jpg\" /><br />";
    QTest::newRow("blocks") << 0 << false << false << false << 2
                            << "<div align=\"center\"><br />\r\n" + img1 + "</div>\r\n"
            + "<div align=\"center\"><br />\r\n" + img2 + "</div>\r\n";
    QTest::newRow("3 in 2 columns with border")
        << 2 << true << false << false << 3
        << "<table border=1 cellpadding=1 cellspacing=1 align=center><tr><td>" + img1 + "</td><td>" + img2
            + "</td></tr><tr><td>" + img3 + "</td><td>&nbsp;</td></tr></table>";
    QTest::newRow("2 in 2 columns, no border") << 2 << false << false << false << 2
                                               << "<table border=0 cellpadding=0 cellspacing=0 align=center><tr><td>"
            + img1 + "</td><td>" + img2 + "</td></tr></table>";
    QTest::newRow("popup only") << 0 << false << true << false << 1
                                << "<div align=\"center\"><br />\r\n<a href='file:///fotos/a.jpg' target=_blank>"
            + img1 + "</a></div>\r\n";
    QTest::newRow("print order only")
        << 0 << false << false << true << 1
        << "<div align=\"center\"><br />\r\n" + img1
            + "<a href=\"javascript:picturetransfer(&#39;file:///fotos/a.jpg&#39;,&#39;4711&#39;)\">"
              "<img alt='Papierbild bestellen' src='file:///prog/karre.gif' border=0></a></div>\r\n";
    QTest::newRow("popup and print order")
        << 0 << false << true << true << 1
        << "<div align=\"center\"><br />\r\n<a href='file:///fotos/a.jpg' target=_blank>" + img1
            + "<img alt='Originalgröße anzeigen' src='file:///prog/lupe.gif' border=0></a>"
              "<a href=\"javascript:picturetransfer(&#39;file:///fotos/a.jpg&#39;,&#39;4711&#39;)\">"
              "<img alt='Papierbild bestellen' src='file:///prog/karre.gif' border=0></a></div>\r\n";
}

void TestPictureImport::pageHtml()
{
    QFETCH(int, columns);
    QFETCH(bool, border);
    QFETCH(bool, popup);
    QFETCH(bool, printOrder);
    QFETCH(int, pictures);
    QFETCH(QString, html);
    PagePictureHtml builder(style(columns, border, popup, printOrder));
    const QStringList names = { "a", "b", "c" };
    for (int i = 0; i < pictures; ++i)
        builder.add({ "/fotos/" + names[i] + ".jpg", names[i], names[i] + ".jpg" });
    QCOMPARE(builder.finish(), html);
}

void TestPictureImport::subPageHtml()
{
    const QString html = subPagePictureHtml(style(0, false, true, true), { "/fotos/Urlaub.jpg", "Urlaub", "0104_urlaub_580.jpg" },
                                            "Urlaub");
    QCOMPARE(html,
             QStringLiteral("<body><p align=\"center\">\r\n<h3 align=\"center\" style=\"font-size:16pt;\" "
                            "id=\"ueberschrift\">Urlaub</h3>\r\n<p align=\"center\"><img alt=\"Urlaub\" "
                            "src=\"file:///site/vok/0104_urlaub_580.jpg\" /><br><a href='file:///fotos/Urlaub.jpg' "
                            "target=_blank><img alt='Originalgröße anzeigen' src='file:///prog/lupe.gif' border=0></a> "
                            "<a href=\"javascript:picturetransfer(&#39;file:///fotos/Urlaub.jpg&#39;,&#39;4711&#39;)\">"
                            "<img alt='Papierbild bestellen' src='file:///prog/karre.gif' border=0></a></p><p>&nbsp;</p>"
                            "\r\n</p></body>"));
}

void TestPictureImport::hostileNamesEscaped()
{
    // A name with an apostrophe, quotes, markup and " -- ": every address survives the parse
    // whole, and nothing of the name becomes markup or script.
    const QString source = "/fotos/Tom's \"<b>\" -- & Co.jpg";
    PictureHtmlStyle s = style(0, false, true, true);
    s.printPartnerId = "1');alert('x";
    PagePictureHtml builder(s);
    builder.add({ source, "tom's \"<b>\" -- & co", "tom_s.jpg" });
    HtmlDocument doc(builder.finish());
    QCOMPARE(doc.images().size(), 3);
    QCOMPARE(doc.images().at(0).attribute("alt"), QStringLiteral("tom's \"<b>\" -- & co"));
    QCOMPARE(doc.elementsByTagName("b").size(), 0);
    const QList<HtmlDocument::Element> links = doc.links();
    QCOMPARE(links.size(), 2);
    QCOMPARE(QUrl(links.at(0).attribute("href")).toLocalFile(), source);
    const QString call = links.at(1).attribute("href");
    QVERIFY(call.startsWith("javascript:picturetransfer('file:///fotos/Tom%27s"));
    const QString url = call.mid(call.indexOf('\'') + 1).section('\'', 0, 0);
    QCOMPARE(QUrl(url).toLocalFile(), source);
    QVERIFY(call.endsWith(",'1\\');alert(\\'x')"));
}

void TestPictureImport::subPageIds_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("tooDeep");
    QTest::addColumn<bool>("full");
    QTest::newRow("after 0103") << QStringList { "01", "0101", "0102", "0103" } << "01" << 2
                                << QStringList { "0104", "0105" } << false << false;
    QTest::newRow("02 then 04") << QStringList { "01", "03" } << "" << 2 << QStringList { "02", "04" } << false << false;
    QTest::newRow("home page 00") << QStringList {} << "00" << 1 << QStringList { "01" } << false << false;
    QTest::newRow("fourth level") << QStringList { "01020304" } << "01020304" << 1 << QStringList {} << true << false;
    QTest::newRow("third level") << QStringList {} << "010203" << 1 << QStringList { "01020301" } << false << false;
    QStringList many;
    for (int i = 1; i <= 97; ++i)
        many << QStringLiteral("05%1").arg(i, 2, 10, QLatin1Char('0'));
    QTest::newRow("99 never given") << many << "05" << 3 << QStringList { "0598" } << false << true;
}

void TestPictureImport::subPageIds()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, parent);
    QFETCH(int, count);
    QFETCH(QStringList, ids);
    QFETCH(bool, tooDeep);
    QFETCH(bool, full);
    const SubPageIds got = planSubPageIds(parent, count, [&](const QString &id) { return existing.contains(id); });
    QCOMPARE(got.ids, ids);
    QCOMPARE(got.tooDeep, tooDeep);
    QCOMPARE(got.full, full);
}

QString TestPictureImport::run(ImportRequest request, PictureImport **out)
{
    m_import = std::make_unique<PictureImport>(request);
    QSignalSpy finished(m_import.get(), &PictureImport::finished);
    const PictureImport::Refusal refusal = m_import->start();
    if (out)
        *out = m_import.get();
    if (refusal != PictureImport::Started)
        return QStringLiteral("refused %1").arg(int(refusal));
    if (!finished.wait(30000))
        return QStringLiteral("no end");
    return QString();
}

void TestPictureImport::refusals_data()
{
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("refusal");
    QTest::newRow("100 pictures") << 100 << "580" << "@01" << int(ImportRequest::ThisPage)
                                  << int(PictureImport::TooMany);
    QTest::newRow("size 0") << 1 << "0" << "@01" << int(ImportRequest::ThisPage) << int(PictureImport::BadSize);
    QTest::newRow("size letters") << 1 << "abc" << "@01" << int(ImportRequest::ThisPage) << int(PictureImport::BadSize);
    QTest::newRow("fourth level") << 1 << "580" << "@01020304" << int(ImportRequest::SubPages)
                                  << int(PictureImport::TooDeep);
    QTest::newRow("nothing") << 0 << "580" << "@01" << int(ImportRequest::ThisPage) << int(PictureImport::Nothing);
}

void TestPictureImport::refusals()
{
    QFETCH(int, pictures);
    QFETCH(QString, size);
    QFETCH(QString, node);
    QFETCH(int, mode);
    QFETCH(int, refusal);
    QVERIFY(writeFile(src("a.jpg"), encode(quadrants(QSize(100, 80)), "jpeg")));
    ImportRequest r;
    for (int i = 0; i < pictures; ++i)
        r.sources << src("a.jpg");
    r.sizeText = size;
    r.nodeKey = node;
    r.mode = ImportRequest::Mode(mode);
    r.exportFolder = site();
    QCOMPARE(run(r), QStringLiteral("refused %1").arg(refusal));
    QVERIFY(!QFileInfo::exists(site() + "vok"));
    QCOMPARE(pageRowCount("01020304" "01"), 0);
}

void TestPictureImport::runOnPageGoesOnPastFailures()
{
    QVERIFY(writeFile(src("eins.jpg"), encode(quadrants(QSize(800, 600)), "jpeg")));
    QVERIFY(writeFile(src("kaputt.jpg"), "no picture"));
    QVERIFY(writeFile(src("Tom's.png"), encode(quadrants(QSize(300, 200)), "png")));
    ImportRequest r;
    r.sources = { src("eins.jpg"), src("kaputt.jpg"), src("Tom's.png") };
    r.nodeKey = "@01";
    r.exportFolder = site();
    r.style = style(0, false, true, false);
    r.threads = 2;
    PictureImport *import = nullptr;
    QSignalSpy *entries = nullptr;
    m_import = std::make_unique<PictureImport>(r);
    QSignalSpy spy(m_import.get(), &PictureImport::entryDone);
    entries = &spy;
    QSignalSpy finished(m_import.get(), &PictureImport::finished);
    QCOMPARE(int(m_import->start()), int(PictureImport::Started));
    QVERIFY(finished.wait(30000));
    import = m_import.get();
    QCOMPARE(entries->size(), 3);
    QCOMPARE(entries->at(0).at(0).toInt(), 0);
    QCOMPARE(entries->at(0).at(2).toString(), QStringLiteral("01_eins_580.jpg   --   Bild auf Seite eingefügt!"));
    QCOMPARE(entries->at(1).at(1).toBool(), false);
    QCOMPARE(entries->at(2).at(2).toString(), QStringLiteral("tom_s.jpg   --   Bild auf Seite eingefügt!"));
    QCOMPARE(import->failures().size(), 1);
    QVERIFY(import->failures().at(0).contains("kaputt.jpg"));
    HtmlDocument doc(import->pageHtml());
    QCOMPARE(doc.images().size(), 2);
    QCOMPARE(doc.images().at(0).attribute("alt"), QStringLiteral("eins"));
    QCOMPARE(doc.images().at(1).attribute("alt"), QStringLiteral("tom's"));
    QCOMPARE(QUrl(doc.links().at(1).attribute("href")).toLocalFile(), src("Tom's.png"));
    // What the import made is recorded as conversions of its sources.
    VokRecord record(site() + "vok/");
    QVERIFY(record.isConversionOf("01_eins_580.jpg", QFileInfo(src("eins.jpg")).canonicalFilePath()));
    QVERIFY(record.isConversionOf("tom_s.jpg", QFileInfo(src("Tom's.png")).canonicalFilePath()));
    QCOMPARE(QDir(site() + "vok").entryList(QDir::Files),
             QStringList({ "01_eins_580.jpg", "tom_s.jpg" }));
}

// One new sub-page of page 01 for each picture of fotos/ named, plain blocks.
ImportRequest TestPictureImport::subPagesOf01(const QStringList &names) const
{
    ImportRequest r;
    r.mode = ImportRequest::SubPages;
    for (const QString &name : names)
        r.sources << src(name);
    r.nodeKey = "@01";
    r.exportFolder = site();
    r.style = style(0, false, false, false);
    return r;
}

void TestPictureImport::runIntoSubPages()
{
    QVERIFY(setPages(pagesOf({ "00=Start", "01=Reisen", "0101=Alt" })));
    QVERIFY(writeFile(src("Strand.jpg"), encode(quadrants(QSize(800, 600)), "jpeg")));
    QVERIFY(writeFile(src("kaputt.jpg"), "no picture"));
    QVERIFY(writeFile(src("Berg.jpg"), encode(quadrants(QSize(400, 300)), "jpeg")));
    ImportRequest r = subPagesOf01({ "Strand.jpg", "kaputt.jpg", "Berg.jpg" });
    r.shadow = true;
    r.background = "FFFFFF";
    PictureImport *import = nullptr;
    QCOMPARE(run(r, &import), QString());
    QCOMPARE(import->madePages(), QStringList({ "0102", "0103" }));
    QCOMPARE(import->failures().size(), 1);
    const std::optional<PageRecord> strand = readPage("0102");
    QVERIFY(strand);
    QCOMPARE(strand->ueberschrift, QStringLiteral("Strand"));
    QCOMPARE(strand->dateiname.value_or(QString()), QStringLiteral("*.htm"));
    HtmlDocument doc(*strand->html);
    QCOMPARE(doc.images().at(0).attribute("src"), pictureFileUrl(site() + "vok/0102_strand_580_shd.jpg"));
    QCOMPARE(doc.images().at(0).attribute("alt"), QStringLiteral("0102_strand_580"));
    QVERIFY(QFileInfo::exists(site() + "vok/0102_strand_580_shd.jpg"));
    const std::optional<PageRecord> berg = readPage("0103");
    QVERIFY(berg);
    QCOMPARE(berg->ueberschrift, QStringLiteral("Berg"));
    QVERIFY(berg->html->contains("berg_shd.jpg"));
    QCOMPARE(pageRowCount("0104"), 0);
}

void TestPictureImport::subPagePrefixIsPageId_data()
{
    QTest::addColumn<QByteArray>("second"); // the second picture's content; empty: missing
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("damaged") << QByteArray("no picture") << QStringList { "0102", "0103" };
    QTest::newRow("missing") << QByteArray() << QStringList { "0102", "0103" };
    // Its header reads, its rows do not: it fails while converted, its number stays unused.
    QTest::newRow("fails converting") << encode(cameraLike(QSize(900, 600)), "png").left(20000)
                                      << QStringList { "0102", "0104" };
}

void TestPictureImport::subPagePrefixIsPageId()
{
    QFETCH(QByteArray, second);
    QFETCH(QStringList, pages);
    QVERIFY(setPages(pagesOf({ "00=Start", "01=Reisen", "0101=Alt" })));
    QVERIFY(writeFile(src("Strand.jpg"), encode(quadrants(QSize(800, 600)), "jpeg")));
    if (!second.isEmpty())
        QVERIFY(writeFile(src("zwei.png"), second));
    QVERIFY(writeFile(src("Berg.jpg"), encode(quadrants(QSize(900, 600)), "jpeg")));
    const ImportRequest r = subPagesOf01({ "Strand.jpg", "zwei.png", "Berg.jpg" });
    PictureImport *import = nullptr;
    QCOMPARE(run(r, &import), QString());
    QVERIFY2(import->madePages() == pages, qPrintable(import->madePages().join(' ') + " / " + import->failures().join(' ')));
    QCOMPARE(import->insertedCount(), 2);
    QCOMPARE(import->failures().size(), 1);
    QVERIFY2(import->failures().at(0).contains(src("zwei.png")), qPrintable(import->failures().at(0)));
    QVERIFY2(import->failures().at(0).contains("kann nicht gelesen werden"), qPrintable(import->failures().at(0)));
    // Every picture's file name begins with the ID of the page it is on.
    for (const QString &id : pages) {
        const std::optional<PageRecord> page = readPage(id);
        QVERIFY(page);
        const QString file = QUrl(HtmlDocument(*page->html).images().at(0).attribute("src")).fileName();
        QVERIFY2(file.startsWith(id + "_"), qPrintable(id + ": " + file));
    }
}

void TestPictureImport::writesOnlyIntoItsOwnVok_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("vok a link to a folder outside") << "vok";
    QTest::newRow("a link appears at the picture's name") << "name";
}

// The import writes its pictures and its record only into the vok it opened in the export
// folder: a link at vok is refused with a line naming it (its pictures fail), and a link at a
// picture's name is replaced by the picture, never followed.
void TestPictureImport::writesOnlyIntoItsOwnVok()
{
    QFETCH(QString, link);
    QVERIFY(writeFile(src("eins.jpg"), encode(quadrants(QSize(800, 600)), "jpeg")));
    const QString outside = m_dir->filePath(QStringLiteral("draussen/"));
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(writeFile(outside + "eigen.txt", "meins"));
    if (link == QLatin1String("name")) {
        // The name is planned while it is free; the link appears before the picture is written.
        const QString vok = site() + "vok/";
        QVERIFY(QDir().mkpath(vok));
        const VokRecord record(vok);
        ImportNaming naming;
        naming.maxSize = 580;
        PicturePlanner planner(vok, record, naming);
        const PicturePlan plan = planner.plan(src("eins.jpg"), QStringLiteral("01"));
        QCOMPARE(plan.action, PicturePlan::Convert);
        QVERIFY(QFile::link(outside + "ziel.jpg", vok + plan.target));
        ConversionSettings settings;
        settings.vokFolder = vok;
        const PictureResult made = makePicture(plan, settings);
        QVERIFY2(made.ok, qPrintable(made.error));
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList({ "eigen.txt" }));
        QVERIFY(!QFileInfo(vok + plan.target).isSymLink());
        QCOMPARE(QImage(vok + plan.target).width(), 580);
        return;
    }
    QVERIFY(QFile::link(outside, site() + "vok"));
    ImportRequest r;
    r.sources = { src("eins.jpg") };
    r.nodeKey = "@01";
    r.exportFolder = site();
    r.style = style(0, false, true, false);
    PictureImport *import = nullptr;
    QCOMPARE(run(r, &import), QString());
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList({ "eigen.txt" }));
    QCOMPARE(import->insertedCount(), 0);
    QCOMPARE(import->failures().size(), 1);
    QVERIFY2(import->failures().first().contains(QDir::toNativeSeparators(site() + "vok")),
             qPrintable(import->failures().first()));
}

QTEST_MAIN(TestPictureImport)
#include "tst_pictureimport.moc"
