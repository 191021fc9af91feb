/*
 * Tests VokLocaliser. Its findebilder walks an HtmlDocument and rewrites picture and link
 * addresses. Local pictures are copied under lower-case names into the export folder's vok
 * subfolder, recorded in a RegisterList, and referenced as vok addresses or with the prefix. Local
 * links to non-pictures lose their address and are reported as problems; absent files are listed
 * as missing. Each test gets a fresh temporary folder with a photo folder outside the site and two
 * pictures already in vok. Later-run tests build a second localiser to show that names come back
 * from the saved record and copies are renewed when the source is newer.
 */
#include "voklocaliser.h"
#include "htmldocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Only pictures are copied, and the content decides: the test's pictures begin with the PNG
// signature and go on with a text that tells them apart.
const QByteArray kPicture("\x89PNG\r\n\x1a\n");

// Creates the parent folders first. Any path containing ".jpg", in any case, gets the signature in
// front so the localiser takes it for a picture; "doc.pdf" stays plain text and counts as no
// picture.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(path.contains(QLatin1String(".jpg"), Qt::CaseInsensitive) ? kPicture + content : content);
}

// Strips the signature, so the result compares with the text given to writeFile; a file that
// cannot be opened reads as empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    const QByteArray content = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return content.startsWith(kPicture) ? content.mid(kPicture.size()) : content;
}

// Pages refer to local files by URL, so test bodies use this form instead of plain paths.
QString fileUrl(const QString &path) { return QUrl::fromLocalFile(path).toString(); }

} // namespace

class TestVokLocaliser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void addresses_data();
    void addresses();
    void samePictureCopiedOnce();
    void twoSourcesOneName();
    void newerSourceCopiedAgain();
    void missingFilesListedOnce();
    void printOrderLinkWithoutBaseUrl();
    void exportFolderPathIsNoPartOfTheTest();

private:
    // A null basisUrl keeps the current localiser. Any other value, even an empty string, first
    // replaces it with one built on that base URL and the current m_export.
    QString localise(const QString &body, const QString &prefix = QString(), const QString &basisUrl = QString());

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_export; // ends with "/"
    QString m_fotos;  // ends with "/"
    // Declared before m_localiser, so it is destroyed after the localiser that holds its address.
    RegisterList m_register;
    std::unique_ptr<VokLocaliser> m_localiser;
};

void TestVokLocaliser::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A trailing "/" is added because the tests join file names directly onto these paths.
    m_export = m_dir->filePath(QStringLiteral("site")) + QLatin1Char('/');
    m_fotos = m_dir->filePath(QStringLiteral("Meine Fotos")) + QLatin1Char('/');
    QDir().mkpath(m_export + QStringLiteral("vok"));
    writeFile(m_fotos + QStringLiteral("Urlaub.JPG"), "urlaub");
    writeFile(m_fotos + QStringLiteral("Gross.jpg"), "gross");
    writeFile(m_fotos + QStringLiteral("doc.pdf"), "pdf");
    // The apostrophe is used by the row that checks escaping inside script strings.
    writeFile(m_fotos + QStringLiteral("it's.jpg"), "apostrophe");
    // Pictures already inside vok: one with a lower-case name and one with a mixed-case name.
    writeFile(m_export + QStringLiteral("vok/bild1.jpg"), "bild1");
    writeFile(m_export + QStringLiteral("vok/Mixed.JPG"), "mixed");
    m_register = RegisterList();
    m_localiser = std::make_unique<VokLocaliser>(m_export, m_export, QStringLiteral("www.example.org"), &m_register);
}

QString TestVokLocaliser::localise(const QString &body, const QString &prefix, const QString &basisUrl)
{
    if (!basisUrl.isNull())
        m_localiser = std::make_unique<VokLocaliser>(m_export, m_export, basisUrl, &m_register);
    // The base href points at the export folder, so relative addresses such as "vok/bild1.jpg"
    // resolve inside it.
    HtmlDocument doc(QStringLiteral("<html><head><base href=\"%1\"></head><body>%2</body></html>")
                         .arg(fileUrl(m_export), body));
    m_localiser->findebilder(doc, prefix);
    return doc.bodyInnerHtml();
}

void TestVokLocaliser::addresses_data()
{
    QTest::addColumn<QString>("body");   // $F = the photo folder's file URL, $E = the export folder's
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");
    // Names in the order they were registered.
    QTest::addColumn<QStringList>("registered"); // names in vok
    QTest::newRow("picture in vok: same file")
        << "<img src=\"$Evok/bild1.jpg\">" << "" << "<img src=\"vok/bild1.jpg\">" << QStringList { "bild1.jpg" };
    QTest::newRow("relative picture resolved against the export folder")
        << "<img src=\"vok/bild1.jpg\">" << "" << "<img src=\"vok/bild1.jpg\">" << QStringList { "bild1.jpg" };
    // The copy gets a lower-case name; the mixed-case original is checked at the end to be
    // unchanged.
    QTest::newRow("mixed-case name in vok gets its lower-case copy")
        << "<img src=\"vok/Mixed.JPG\">" << "" << "<img src=\"vok/mixed.jpg\">" << QStringList { "mixed.jpg" };
    QTest::newRow("picture from outside copied in lower case")
        << "<img alt=\"u\" src=\"$FUrlaub.JPG\">" << "" << "<img alt=\"u\" src=\"vok/urlaub.jpg\">"
        << QStringList { "urlaub.jpg" };
    QTest::newRow("web picture untouched") << "<img src=\"http://example.org/a.jpg\">" << ""
                                           << "<img src=\"http://example.org/a.jpg\">" << QStringList {};
    QTest::newRow("https and data untouched")
        << "<img src=\"https://example.org/a.jpg\"><img src=\"data:image/gif;base64,R0lGODlh\">" << ""
        << "<img src=\"https://example.org/a.jpg\"><img src=\"data:image/gif;base64,R0lGODlh\">" << QStringList {};
    QTest::newRow("plain link to a picture")
        << "<a href=\"$FGross.jpg\" target=\"_blank\">x</a>" << ""
        << "<a href=\"vok/gross.jpg\" target=\"_blank\">x</a>" << QStringList { "gross.jpg" };
    // Only the address inside the quotes changes; the call name and the other arguments stay.
    QTest::newRow("popup link keeps lead and tail")
        << "<a href=\"javascript:popupfenster('$FGross.jpg','Bild')\">x</a>" << ""
        << "<a href=\"javascript:popupfenster('vok/gross.jpg','Bild')\">x</a>" << QStringList { "gross.jpg" };
    // With a prefix, the vok address gets the prefix in front.
    QTest::newRow("popup link on an absolute page")
        << "<a href=\"javascript:popupfenster('$FGross.jpg')\">x</a>" << "http://www.example.org/"
        << "<a href=\"javascript:popupfenster('http://www.example.org/vok/gross.jpg')\">x</a>"
        << QStringList { "gross.jpg" };
    // A print-order link takes the base URL even without a prefix.
    QTest::newRow("print-order link takes the site address")
        << "<a href=\"javascript:picturetransfer('$FUrlaub.JPG','4711')\">x</a>" << ""
        << "<a href=\"javascript:picturetransfer('http://www.example.org/vok/urlaub.jpg','4711')\">x</a>"
        << QStringList { "urlaub.jpg" };
    // "%27" in the file URL is the apostrophe; inside the script string it becomes an escaped
    // quote, while the img source keeps it plain.
    QTest::newRow("name in a script string is escaped")
        << "<a href=\"javascript:popupfenster('$Fit%27s.jpg')\">x</a><img src=\"$Fit%27s.jpg\">" << ""
        << "<a href=\"javascript:popupfenster('vok/it\\'s.jpg')\">x</a><img src=\"vok/it's.jpg\">"
        << QStringList { "it's.jpg" };
    // A local file that is no picture would be a dead address on the web: the link loses it.
    QTest::newRow("file link without picture loses its address")
        << "<a href=\"$Fdoc.pdf\">pdf</a>" << "" << "<a>pdf</a>" << QStringList {};
    QTest::newRow("web link to a picture untouched")
        << "<a href=\"http://example.org/x.jpg\">x</a>" << "" << "<a href=\"http://example.org/x.jpg\">x</a>"
        << QStringList {};
    // A file address of a site page becomes the prefix plus its name, keeping the fragment; a page
    // in a subfolder loses its address.
    QTest::newRow("file address of a page of the site becomes its name")
        << "<a href=\"$Eseite01.htm#unten\">x</a><a href=\"$Esub/andere.htm\">y</a>" << "http://www.example.org/"
        << "<a href=\"http://www.example.org/seite01.htm#unten\">x</a><a>y</a>" << QStringList {};
    QTest::newRow("page link untouched") << "<a href=\"seite01.htm\">x</a>" << ""
                                         << "<a href=\"seite01.htm\">x</a>" << QStringList {};
    // The register lists urlaub.jpg from the img before gross.jpg from the surrounding link.
    QTest::newRow("picture and link in document order")
        << "<a href=\"$FGross.jpg\"><img src=\"$FUrlaub.JPG\"></a>" << ""
        << "<a href=\"vok/gross.jpg\"><img src=\"vok/urlaub.jpg\"></a>" << QStringList { "urlaub.jpg", "gross.jpg" };
}

void TestVokLocaliser::addresses()
{
    QFETCH(QString, body);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    QFETCH(QStringList, registered);
    const QString f = fileUrl(m_fotos);
    const QString e = fileUrl(m_export);
    // Placeholders are replaced in both strings so they hold this test's real folder URLs.
    body.replace(QStringLiteral("$F"), f).replace(QStringLiteral("$E"), e);
    expected.replace(QStringLiteral("$F"), f).replace(QStringLiteral("$E"), e);
    QCOMPARE(localise(body, prefix), expected);
    QStringList names;
    // Every register entry has type 2 and names an existing file inside vok.
    for (const RegisterList::Entry &entry : m_register.entries()) {
        QCOMPARE(entry.type, 2);
        QVERIFY(QFileInfo::exists(entry.path));
        QVERIFY(entry.path.startsWith(m_export + QStringLiteral("vok/")));
        names << QFileInfo(entry.path).fileName();
    }
    QCOMPARE(names, registered);
    for (const QString &n : registered)
        QVERIFY(QFileInfo::exists(m_export + QStringLiteral("vok/") + n));
    // Every picture named in the rows exists, so none is listed as missing.
    QVERIFY(m_localiser->missingFiles().isEmpty());
    // A link that lost its file address (an anchor without attributes now) is reported, besides
    // the source that was no picture; nothing else.
    int dropped = 0;
    for (const ExportProblem &p : m_localiser->problems()) {
        const bool lost = p.message.endsWith(QLatin1String("hat diese Adresse nicht mehr."));
        QVERIFY2(lost || p.message.startsWith(QLatin1String("nicht nach vok kopiert")), qPrintable(p.message));
        dropped += lost ? 1 : 0;
    }
    // Each "<a>" the rewrite produced stands for one lost-address problem: the doc.pdf row has one
    // "<a>" in expected and none in body, so exactly one is expected.
    QCOMPARE(dropped, expected.count(QLatin1String("<a>")) - body.count(QLatin1String("<a>")));
    // The user's pictures stay where and as they were.
    QCOMPARE(readFile(m_fotos + QStringLiteral("Urlaub.JPG")), QByteArray("urlaub"));
    QCOMPARE(readFile(m_export + QStringLiteral("vok/Mixed.JPG")), QByteArray("mixed"));
}

void TestVokLocaliser::samePictureCopiedOnce()
{
    const QString body = QStringLiteral("<img src=\"%1\">").arg(fileUrl(m_fotos + QStringLiteral("Urlaub.JPG")));
    localise(body);
    // The copy keeps its modification time and no problem is reported, which shows the second
    // localise did not copy again.
    const QString copy = m_export + QStringLiteral("vok/urlaub.jpg");
    const QDateTime first = QFileInfo(copy).lastModified();
    QFile::setPermissions(copy, QFile::ReadOwner); // a second copy would fail now
    localise(body);
    QCOMPARE(QFileInfo(copy).lastModified(), first);
    QVERIFY(m_localiser->problems().isEmpty());
    QCOMPARE(m_register.entries().size(), 1);
    // A later run (new localiser) finds the copy and the record.
    VokLocaliser again(m_export, m_export, QString(), &m_register);
    // localCopy takes a source path and returns the file name inside vok.
    QCOMPARE(again.localCopy(m_fotos + QStringLiteral("Urlaub.JPG")), QStringLiteral("urlaub.jpg"));
    QVERIFY(again.problems().isEmpty());
}

void TestVokLocaliser::twoSourcesOneName()
{
    writeFile(m_dir->filePath(QStringLiteral("a/Bild.jpg")), "AAAA");
    writeFile(m_dir->filePath(QStringLiteral("b/bild.JPG")), "BB");
    // Bild.jpg and bild.JPG both lower to bild.jpg; the second source gets "_2" before the
    // extension, while the third reference reuses the first name.
    const QString html = localise(QStringLiteral("<img src=\"%1\"><img src=\"%2\"><img src=\"%1\">")
                                      .arg(fileUrl(m_dir->filePath(QStringLiteral("a/Bild.jpg"))),
                                           fileUrl(m_dir->filePath(QStringLiteral("b/bild.JPG")))));
    QCOMPARE(html, QStringLiteral("<img src=\"vok/bild.jpg\"><img src=\"vok/bild_2.jpg\"><img src=\"vok/bild.jpg\">"));
    QCOMPARE(readFile(m_export + QStringLiteral("vok/bild.jpg")), QByteArray("AAAA"));
    QCOMPARE(readFile(m_export + QStringLiteral("vok/bild_2.jpg")), QByteArray("BB"));
    // The saved record is what lets the next run find these names again.
    QVERIFY(m_localiser->saveRecord());

    // The next run sees them the other way round: the names stay with their sources.
    RegisterList reg;
    VokLocaliser next(m_export, m_export, QString(), &reg);
    QCOMPARE(next.localCopy(m_dir->filePath(QStringLiteral("b/bild.JPG"))), QStringLiteral("bild_2.jpg"));
    QCOMPARE(next.localCopy(m_dir->filePath(QStringLiteral("a/Bild.jpg"))), QStringLiteral("bild.jpg"));
    QCOMPARE(readFile(m_export + QStringLiteral("vok/bild.jpg")), QByteArray("AAAA"));

    // A picture the import put into vok keeps its name; an outside picture of that name does not
    // overwrite it.
    writeFile(m_fotos + QStringLiteral("bild1.jpg"), "full size");
    QCOMPARE(next.localCopy(m_export + QStringLiteral("vok/bild1.jpg")), QStringLiteral("bild1.jpg"));
    // An outside bild1.jpg collides with the picture already in vok and becomes bild1_2.jpg.
    QCOMPARE(next.localCopy(m_fotos + QStringLiteral("bild1.jpg")), QStringLiteral("bild1_2.jpg"));
    QCOMPARE(readFile(m_export + QStringLiteral("vok/bild1.jpg")), QByteArray("bild1"));
}

void TestVokLocaliser::newerSourceCopiedAgain()
{
    const QString src = m_fotos + QStringLiteral("Urlaub.JPG");
    QCOMPARE(m_localiser->localCopy(src), QStringLiteral("urlaub.jpg"));
    QVERIFY(m_localiser->saveRecord());
    const QString copy = m_export + QStringLiteral("vok/urlaub.jpg");
    // The copy is older than the changed source.
    QFile c(copy);
    QVERIFY(c.open(QIODevice::ReadWrite));
    // The copy is dated an hour back, so the source rewritten just after it is newer.
    QVERIFY(c.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    c.close();
    writeFile(src, "urlaub, bearbeitet");
    RegisterList reg;
    VokLocaliser next(m_export, m_export, QString(), &reg);
    QCOMPARE(next.localCopy(src), QStringLiteral("urlaub.jpg"));
    QCOMPARE(readFile(copy), QByteArray("urlaub, bearbeitet"));

    // A file of that name that no run copied from this source is never overwritten.
    writeFile(m_export + QStringLiteral("vok/gross.jpg"), "someone else's");
    // gross.jpg was written directly and not copied by a run, so the Gross.jpg source is given
    // gross_2.jpg.
    QCOMPARE(next.localCopy(m_fotos + QStringLiteral("Gross.jpg")), QStringLiteral("gross_2.jpg"));
    QCOMPARE(readFile(m_export + QStringLiteral("vok/gross.jpg")), QByteArray("someone else's"));
}

void TestVokLocaliser::missingFilesListedOnce()
{
    const QString gone = m_fotos + QStringLiteral("weg.jpg");
    // The absent file is still rewritten to a vok address in both the img and the popup link.
    const QString html = localise(QStringLiteral("<img src=\"%1\"><a href=\"javascript:popupfenster('%1')\">x</a>")
                                      .arg(fileUrl(gone)));
    localise(QStringLiteral("<img src=\"%1\">").arg(fileUrl(gone)));
    QCOMPARE(html, QStringLiteral("<img src=\"vok/weg.jpg\"><a href=\"javascript:popupfenster('vok/weg.jpg')\">x</a>"));
    // Three references across two localise calls give one entry in the missing list; nothing is
    // registered and no problem is recorded.
    QCOMPARE(m_localiser->missingFiles(), QStringList { gone });
    QVERIFY(m_register.isEmpty());
    QVERIFY(m_localiser->problems().isEmpty());
}

void TestVokLocaliser::printOrderLinkWithoutBaseUrl()
{
    const QString body = QStringLiteral("<a href=\"javascript:picturetransfer('%1','1')\">a</a>")
                             .arg(fileUrl(m_fotos + QStringLiteral("Urlaub.JPG")));
    // An empty base URL builds a new localiser. The print-order link falls back to the relative
    // vok address and one Warning is recorded.
    QCOMPARE(localise(body, QString(), QStringLiteral("")),
             QStringLiteral("<a href=\"javascript:picturetransfer('vok/urlaub.jpg','1')\">a</a>"));
    QCOMPARE(m_localiser->basisUrl(), QString());
    QCOMPARE(m_localiser->problems().size(), 1);
    QCOMPARE(m_localiser->problems().first().severity, ExportProblem::Warning);
    // A base URL without "/" gets one, as the settings box does.
    localise(body, QString(), QStringLiteral("http://site.example"));
    QCOMPARE(m_localiser->basisUrl(), QStringLiteral("http://site.example/"));
}

void TestVokLocaliser::exportFolderPathIsNoPartOfTheTest()
{
    // Which links are pictures or script arguments is decided by the link itself: an
    // apostrophe or "jpg" in the export folder's path makes no page link a picture link.
    m_export = m_dir->filePath(QStringLiteral("Anna's jpg Site")) + QLatin1Char('/');
    writeFile(m_export + QStringLiteral("vok/bild1.jpg"), "bild1");
    // 02.htm exists as a real file, so only the link's own form keeps it from being treated as a
    // picture.
    writeFile(m_export + QStringLiteral("02.htm"), "page");
    m_register = RegisterList();
    const QString body = QStringLiteral("<a href=\"02.htm\">a</a><a href=\"#unten\">b</a><a href=\"vok/bild1.jpg\">c</a>"
                                        "<a href=\"javascript:popupfenster('%1','Bild')\">d</a><img src=\"vok/bild1.jpg\">")
                             .arg(fileUrl(m_fotos + QStringLiteral("Gross.jpg")));
    QCOMPARE(localise(body, QString(), QStringLiteral("www.example.org")),
             QStringLiteral("<a href=\"02.htm\">a</a><a href=\"#unten\">b</a><a href=\"vok/bild1.jpg\">c</a>"
                            "<a href=\"javascript:popupfenster('vok/gross.jpg','Bild')\">d</a><img src=\"vok/bild1.jpg\">"));
    QVERIFY(m_localiser->missingFiles().isEmpty());
    QVERIFY(!QFileInfo::exists(m_export + QStringLiteral("vok/02.htm")));
    QStringList names;
    for (const RegisterList::Entry &entry : m_register.entries())
        names << QFileInfo(entry.path).fileName();
    // bild1.jpg is registered although it is referenced relatively, along with the copied
    // gross.jpg; the page file is not copied into vok.
    QCOMPARE(names, QStringList({ "bild1.jpg", "gross.jpg" }));
}

// Runs with a core application only, since HtmlDocument and the file checks need no widgets.
QTEST_GUILESS_MAIN(TestVokLocaliser)
#include "tst_voklocaliser.moc"
