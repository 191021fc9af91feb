/*
 * Tests FileLocaliser, which rewrites the src and href addresses in rendered page text to names in
 * the export folder's "vok" folder. It copies the named files there and reports what it
 * registered, copied from outside, could not find or refused. init builds a fresh temporary tree
 * before each test: an export folder with pictures, a program folder whose xml/vok holds layout
 * pictures, an outside picture folder and a text file beside them. Each localiser is made from
 * options(), and localise runs twice or through a second localiser to check that repeated
 * references and later runs reuse the copies already made.
 */
#include "filelocaliser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// File localisation of rendered pages: references become "vok/" names, the files are
// copied (never over another file) and registered, copies from outside are listed.
class TestTemplateLocaliser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void references_data();
    void references();
    void copiesAndRegisters();
    void nameClashGetsANewName();
    void onlyRegularFiles();
    void fullSizeLinkMakesBaseUrlEndWithSlash();

private:
    // Writes a file and creates its folders first; .jpg and .gif files get kPicture in front of
    // their content.
    void file(const QString &path, const QByteArray &content);
    FileLocaliser::Options options() const;

    // Recreated in init, so each test starts from a new tree and the previous QTemporaryDir's
    // folder goes with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Export folder, program folder and the outside picture folder, all inside m_dir.
    QString m_export, m_program, m_outside;
};

// Only pictures are copied, and the content decides: the test's pictures begin with the PNG
// signature and go on with a text that tells them apart.
static const QByteArray kPicture("\x89PNG\r\n\x1a\n");

void TestTemplateLocaliser::file(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The extension test ignores case; "picturetransfer.js" and "geheim.txt" are written as given,
    // without the signature.
    const bool picture = path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
    f.write(picture ? kPicture + content : content);
}

FileLocaliser::Options TestTemplateLocaliser::options() const
{
    // Export folder, program folder, a base URL ending in a slash and a default last member, in
    // the order Options declares them.
    return { m_export, m_program, QStringLiteral("http://example.org/"), {} };
}

void TestTemplateLocaliser::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_export = m_dir->filePath(QStringLiteral("export"));
    m_program = m_dir->filePath(QStringLiteral("program"));
    m_outside = m_dir->filePath(QStringLiteral("Bilder"));
    // The editor picture is already in export/vok, so it needs no copy; a&b.jpg tests entity
    // decoding and unter/seite.gif a file in a subfolder of the export folder.
    file(m_export + QStringLiteral("/vok/bild.jpg"), "editor picture");
    file(m_export + QStringLiteral("/picturetransfer.js"), "js");
    file(m_export + QStringLiteral("/vok/a&b.jpg"), "ampersand");
    file(m_export + QStringLiteral("/unter/seite.gif"), "inside");
    file(m_program + QStringLiteral("/xml/vok/knopf.gif"), "layout picture");
    // An upper-case extension, a blank and a non-ASCII letter in the name test how the copy's name
    // is lower-cased and percent-encoded.
    file(m_outside + QStringLiteral("/Groß Bild.JPG"), "full size");
    // A file outside the export folder, within reach of a relative path with "..".
    file(m_dir->filePath(QStringLiteral("geheim.txt")), "secret");
}

void TestTemplateLocaliser::references_data()
{
    QTest::addColumn<QString>("page");
    // base is the second argument of localise; where set, relative addresses and the vok/ names
    // are made absolute with it.
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");

    QTest::newRow("editor picture") << "<img src='file://%E/vok/bild.jpg'><img src=\"file://%E/vok/bild.jpg\">" << ""
                                    << "<img src='vok/bild.jpg'><img src=\"vok/bild.jpg\">";
    // The attribute's "&amp;" is decoded to "&" to find a&b.jpg, and the "&" is then
    // percent-encoded in the new address.
    QTest::newRow("attribute text decoded before the file is looked up")
        << "<img src=\"file://%E/vok/a&amp;b.jpg\">" << "" << "<img src=\"vok/a%26b.jpg\">";
    // A bare name is matched in any case against the layout pictures in the program's xml/vok and
    // copied under its lower-case name.
    QTest::newRow("layout picture by bare name, any case") << "<IMG SRC='KNOPF.GIF'>" << "" << "<IMG SRC='vok/knopf.gif'>";
    QTest::newRow("file inside the export folder") << "<img src='unter/seite.gif'>" << "" << "<img src='vok/seite.gif'>";
    // A missing file still gets its vok/ address; copiesAndRegisters shows such a file listed as
    // missing.
    QTest::newRow("missing file with folder") << "<img src='bilder/x.gif'>" << "" << "<img src='vok/x.gif'>";
    // A bare name of a file that exists beside the pages is left as written.
    QTest::newRow("bare name of a file beside the pages stays") << "<script src='picturetransfer.js'>" << ""
                                                                  << "<script src='picturetransfer.js'>";
    QTest::newRow("path leaving the export folder is not followed") << "<img src='../geheim.txt'>" << ""
                                                                      << "<img src='../geheim.txt'>";
    // With a base, "vok/bild.jpg" gains it, an address already starting with it is not doubled,
    // and an empty src becomes the base itself.
    QTest::newRow("type 2 puts the base in front")
        << "<img src='vok/bild.jpg'><script src='http://example.org/x.js'></script><img src=''>" << "http://example.org/"
        << "<img src='http://example.org/vok/bild.jpg'><script src='http://example.org/x.js'></script>"
           "<img src='http://example.org/'>";
    QTest::newRow("https and data addresses stay")
        << "<img src='https://cdn.example/a.png'><img src='data:image/gif;base64,R0lG'>" << "http://b/"
        << "<img src='https://cdn.example/a.png'><img src='data:image/gif;base64,R0lG'>";
    // Only attribute values inside a tag count, so the quotes of script code and the words of
    // running text are left alone.
    QTest::newRow("script expression names no file")
        << "f1 = open('popupbild.htm?src=' + source + '&bu=' + bu,'fenster1');" << "http://b/"
        << "f1 = open('popupbild.htm?src=' + source + '&bu=' + bu,'fenster1');";
    QTest::newRow("running text and unquoted values")
        << "the src of it; href to me; <img src=a.gif>" << "" << "the src of it; href to me; <img src=a.gif>";
    QTest::newRow("links of a type 2 page")
        << "<a href='0101.htm'>x</a><a href='#oben'>o</a><a href='javascript:popupfenster(1)'>p</a><a href='https://x/'>h</a>"
        << "http://example.org/"
        << "<a href='http://example.org/0101.htm'>x</a><a href='#oben'>o</a><a href='javascript:popupfenster(1)'>p</a>"
           "<a href='https://x/'>h</a>";
    QTest::newRow("full-size picture becomes absolute")
        << "<a href='file://%O/Gro%C3%9F%20Bild.JPG'>g</a>" << ""
        << "<a href='http://example.org/vok/gro%C3%9F%20bild.jpg'>g</a>";
    QTest::newRow("popup link stays relative")
        << "<a href=\"javascript:popupfenster('file://%O/Groß Bild.JPG','Unterschrift')\">p</a>" << ""
        << "<a href=\"javascript:popupfenster('vok/gro%C3%9F%20bild.jpg','Unterschrift')\">p</a>";
    // A browser drops it; with the local address it holds it goes.
    QTest::newRow("a tag the text ends in is no element")
        << "<img src='file://%E/vok/bild.jpg>" << "" << "";
    // Script content is not searched for attributes, even where it quotes src or href.
    QTest::newRow("a script naming src stays as written")
        << "<script>var q = i.getAttribute('src'); var h = 'href=\"x.htm\"';</script><p>Text danach.</p>" << "http://b/"
        << "<script>var q = i.getAttribute('src'); var h = 'href=\"x.htm\"';</script><p>Text danach.</p>";
    // Only attributes named exactly src or href hold addresses.
    QTest::newRow("srcdoc and data-src are no addresses")
        << "<iframe srcdoc=\"<p>Hallo</p>\"></iframe><img data-src='bilder/x.gif'>" << ""
        << "<iframe srcdoc=\"<p>Hallo</p>\"></iframe><img data-src='bilder/x.gif'>";
    QTest::newRow("addresses in text, comments and styles stay")
        << "<p>src=\"bilder/x.gif\"</p><!-- <img src='bilder/y.gif'> --><style>a[href='b/z.gif']{}</style>" << ""
        << "<p>src=\"bilder/x.gif\"</p><!-- <img src='bilder/y.gif'> --><style>a[href='b/z.gif']{}</style>";
    // Unquoted values end at a blank or ">", and the tag and attribute names keep their case.
    QTest::newRow("unquoted addresses are localised")
        << "<img src=file://%E/vok/bild.jpg alt=x><IMG SRC=bilder/x.gif>" << ""
        << "<img src=vok/bild.jpg alt=x><IMG SRC=vok/x.gif>";
    // A query or fragment is left out of the file lookup and put back after the new name; the
    // folder part is dropped.
    QTest::newRow("a query and a fragment name no file")
        << "<img src='unter/seite.gif?v=2'><iframe src='bilder/05.htm#x'></iframe>" << ""
        << "<img src='vok/seite.gif?v=2'><iframe src='vok/05.htm#x'></iframe>";
    // The missing document's href is removed entirely, while the missing picture's src still gets
    // a lower-case vok/ name.
    QTest::newRow("a word processor's link to a local document that is not there")
        << "<a href=\"file:///C:\\Users\\Petra\\Documents\\Preisliste%202024.docx\">p</a>"
           "<img src=\"file:///C:\\Users\\Petra\\Bild.png\">" << ""
        << "<a>p</a><img src=\"vok/bild.png\">";
    // Only the first src of an element is rewritten; the second stays as written.
    QTest::newRow("the first of two src attributes")
        << "<img src='bilder/x.gif' src='bilder/y.gif'>" << "" << "<img src='vok/x.gif' src='bilder/y.gif'>";
}

void TestTemplateLocaliser::references()
{
    QFETCH(QString, page);
    QFETCH(QString, base);
    QFETCH(QString, expected);
    // Only %E is replaced in the expected text, since no expected result names the outside folder.
    page.replace(QStringLiteral("%E"), m_export).replace(QStringLiteral("%O"), m_outside);
    expected.replace(QStringLiteral("%E"), m_export);
    // One localiser handles the page twice, so the second call meets its own copies and the names
    // it already gave.
    FileLocaliser localiser(options());
    QCOMPARE(localiser.localise(page, base), expected);
    // The same references on a later page come out the same.
    QCOMPARE(localiser.localise(page, base), expected);
}

void TestTemplateLocaliser::copiesAndRegisters()
{
    FileLocaliser localiser(options());
    QStringList registered;
    // registerFile is called with the path of each file the localiser places or finds in
    // export/vok; the lambda collects them.
    localiser.registerFile = [&](const QString &path) { registered << path; };
    const QString page = QStringLiteral("<img src='file://%1/vok/bild.jpg'><img src='knopf.gif'><img src='knopf.gif'>"
                                        "<a href='file://%2/Groß Bild.JPG'>g</a><img src='bilder/x.gif'>")
                             .arg(m_export, m_outside);
    localiser.localise(page, QString());
    localiser.localise(page, QString());
    // Each file is registered once, though the page names knopf.gif twice and is localised twice;
    // bilder/x.gif is not registered but listed as missing, under its path in the export folder.
    QCOMPARE(registered, QStringList({ m_export + "/vok/bild.jpg", m_export + "/vok/knopf.gif",
                                       m_export + "/vok/groß bild.jpg" }));
    QCOMPARE(localiser.missingFiles(), QStringList({ m_export + "/bilder/x.gif" }));
    QVERIFY(QFile::exists(m_export + "/vok/knopf.gif"));
    QVERIFY(QFile::exists(m_export + "/vok/groß bild.jpg"));
    // Both copies came from outside the export folder; the editor picture was in place.
    QCOMPARE(localiser.outsideCopies().size(), 2);
    // The outside copies keep the order of first reference, so the full-size picture comes second,
    // with its source path as written.
    QCOMPARE(localiser.outsideCopies().at(1).source, m_outside + "/Groß Bild.JPG");
    QVERIFY(localiser.failures().isEmpty());

    // A later run finds the copies in place: nothing is copied again.
    FileLocaliser again(options());
    // A new localiser has no memory of the first, so it can only find the copies on disk.
    again.localise(page, QString());
    QVERIFY(again.outsideCopies().isEmpty());
}

void TestTemplateLocaliser::nameClashGetsANewName()
{
    // Two outside pictures share the editor picture's name but differ in content.
    file(m_dir->filePath("a/bild.jpg"), "other picture A");
    file(m_dir->filePath("b/bild.jpg"), "other picture B");
    FileLocaliser localiser(options());
    const QString page = QStringLiteral("<img src='file://%1/a/bild.jpg'><img src='file://%2/vok/bild.jpg'>"
                                        "<img src='file://%1/b/bild.jpg'><img src='file://%1/a/bild.jpg'>")
                             .arg(m_dir->path(), m_export);
    // The first clash gets "-2" and the next "-3"; the editor picture keeps its name, and a second
    // reference to a/bild.jpg reuses "bild-2.jpg".
    QCOMPARE(localiser.localise(page, QString()),
             QStringLiteral("<img src='vok/bild-2.jpg'><img src='vok/bild.jpg'><img src='vok/bild-3.jpg'>"
                            "<img src='vok/bild-2.jpg'>"));
    // Reads a copy and drops the signature prefix, leaving the text that tells the pictures apart.
    auto content = [&](const QString &name) {
        QFile f(m_export + "/vok/" + name);
        f.open(QIODevice::ReadOnly);
        return f.readAll().mid(kPicture.size());
    };
    QCOMPARE(content("bild.jpg"), QByteArray("editor picture"));
    QCOMPARE(content("bild-2.jpg"), QByteArray("other picture A"));
    QCOMPARE(content("bild-3.jpg"), QByteArray("other picture B"));

    // A later run reuses the copies with the same content.
    FileLocaliser again(options());
    // A fresh localiser matches the copies by content, so it gives the same names and copies
    // nothing.
    QCOMPARE(again.localise(page, QString()), localiser.localise(page, QString()));
    QVERIFY(again.outsideCopies().isEmpty());
}

void TestTemplateLocaliser::onlyRegularFiles()
{
    // A folder whose name ends in .jpg, so its name alone looks like a picture.
    QDir().mkpath(m_dir->filePath("ordner.jpg"));
    FileLocaliser localiser(options());
    // A folder, a device, and a relative and an absolute path that both climb out of the export
    // folder: none is copied and none counts as missing.
    const QString page = QStringLiteral("<img src='file://%1/ordner.jpg'><img src='file:///dev/null'>"
                                        "<img src='../geheim.txt'><img src='/../../geheim.txt'>")
                             .arg(m_dir->path());
    localiser.localise(page, QString());
    QVERIFY(!QFileInfo(m_export + "/vok/ordner.jpg").exists());
    QVERIFY(!QFileInfo(m_export + "/vok/null").exists());
    QVERIFY(!QFileInfo(m_export + "/vok/geheim.txt").exists());
    QVERIFY(localiser.outsideCopies().isEmpty());
    // A folder, a device and the addresses that lead out of the export folder are refused, each
    // listed once.
    QVERIFY(localiser.missingFiles().isEmpty());
    QCOMPARE(localiser.refused().size(), 4);
}

void TestTemplateLocaliser::fullSizeLinkMakesBaseUrlEndWithSlash()
{
    // The shared options, but with a base URL that has no trailing slash.
    FileLocaliser::Options o = options();
    o.basisUrl = QStringLiteral("http://example.org");
    FileLocaliser localiser(o);
    // basisUrlNeedsSlash starts false and turns true once a full-size link is made absolute with
    // this base; the link itself still gets the slash.
    QVERIFY(!localiser.basisUrlNeedsSlash());
    QCOMPARE(localiser.localise(QStringLiteral("<a href='file://%1/Groß Bild.JPG'>").arg(m_outside), QString()),
             QStringLiteral("<a href='http://example.org/vok/gro%C3%9F%20bild.jpg'>"));
    QVERIFY(localiser.basisUrlNeedsSlash());

    // Without a base URL the link stays relative and the setting is left as it is.
    for (const QString &none : { QString(), QStringLiteral("/") }) {
        // An empty base and a lone slash both count as no base.
        o.basisUrl = none;
        FileLocaliser withoutBase(o);
        QCOMPARE(withoutBase.localise(QStringLiteral("<a href='file://%1/Groß Bild.JPG'>").arg(m_outside), QString()),
                 QStringLiteral("<a href='vok/gro%C3%9F%20bild.jpg'>"));
        QVERIFY(!withoutBase.basisUrlNeedsSlash());
    }
}

QTEST_GUILESS_MAIN(TestTemplateLocaliser)
#include "tst_templatelocaliser.moc"
