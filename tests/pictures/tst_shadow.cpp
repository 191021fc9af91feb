/*
 * Tests the shadowed copies of pictures. shadowImage draws the shadow band in memory, while
 * MakeShadowImage reads a source from a folder, writes the copy beside it and returns its name in
 * a ShadowResult. The tests check the band's geometry and shades, and which file type the copy
 * takes for each extension. They also check that two sources never share one copy, and that the
 * program folder and a user's file at the copy's name stay untouched. Bad backgrounds or pictures
 * must be refused without a file. One temporary folder serves the whole run, so each test works in
 * its own subfolder.
 */
#include "shadow.h"
#include "apppaths.h"
#include "imaging.h"
#include "testpictures.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestPictures;

class TestShadow : public QObject
{
    Q_OBJECT

private slots:
    void ringsAndCorners_data();
    void ringsAndCorners();
    void fileTypeFollowsExtension_data();
    void fileTypeFollowsExtension();
    void twoSourcesTwoCopies_data();
    void twoSourcesTwoCopies();
    void refuses_data();
    void refuses();
    void programFolderNeverWritten();
    void userFileOfTheCopysNameStays_data();
    void userFileOfTheCopysNameStays();

private:
    // Made once with the test object and shared by every test and row, hence the subfolders named
    // per test or per data tag.
    QTemporaryDir m_dir;
};

// Expected colour of ring i: each channel is darkened by 6 × i and never goes below 0. White at i
// = 23 gives 255 − 138 = 117, while 0x20 is already 0 from i = 6 on.
static QColor ring(const QColor &bg, int i)
{
    return QColor(std::max(bg.red() - 6 * i, 0), std::max(bg.green() - 6 * i, 0), std::max(bg.blue() - 6 * i, 0));
}

void TestShadow::ringsAndCorners_data()
{
    QTest::addColumn<QColor>("background");
    QTest::newRow("white") << QColor(0xff, 0xff, 0xff);
    QTest::newRow("dark 202020") << QColor(0x20, 0x20, 0x20);
    QTest::newRow("coloured") << QColor(0x80, 0x40, 0xf0);
}

void TestShadow::ringsAndCorners()
{
    QFETCH(QColor, background);
    const QImage picture = quadrants(QSize(100, 80));
    const QImage s = shadowImage(picture, background);
    // The copy grows by kShadowMargin to the right and below only.
    const int W = 100 + kShadowMargin;
    const int H = 80 + kShadowMargin;
    QCOMPARE(s.size(), QSize(W, H));
    // The picture itself, untouched, at the upper left.
    QCOMPARE(s.copy(0, 0, 100, 80).convertToFormat(QImage::Format_RGB32), picture);
    // Corner squares in the exact background colour.
    for (const QPoint &p : { QPoint(0, H - 1), QPoint(kShadowMargin - 1, H - kShadowMargin), QPoint(W - 1, 0),
                             QPoint(W - kShadowMargin, kShadowMargin - 1) })
        QCOMPARE(s.pixelColor(p), background);
    // Right of the picture: the darkest ring next to it, the lightest at the outer edge.
    QCOMPARE(s.pixelColor(100, 40), ring(background, 23));
    // The outer edge is ring 1, which for white is 249.
    QCOMPARE(s.pixelColor(W - 1, 40), ring(background, 1));
    // Below the picture the same, and the band darkens steadily towards the picture.
    QCOMPARE(s.pixelColor(50, 80), ring(background, 23));
    QCOMPARE(s.pixelColor(50, H - 1), ring(background, 1));
    // Red may only grow going right, so the band lightens outward without stepping back.
    for (int x = 100; x < W - 1; ++x)
        QVERIFY(s.pixelColor(x, 40).red() <= s.pixelColor(x + 1, 40).red());
    // The band begins after the corner square: no pixel of the stretched picture shows.
    for (int x = kShadowMargin; x < W; ++x)
        for (int y = 80; y < H; ++y) {
            const QColor c = s.pixelColor(x, y);
            bool isRing = c == background;
            // Only the odd steps 1, 3, … 23 are accepted, so the band holds at most twelve shades
            // besides the background.
            for (int i = 1; i <= 23 && !isRing; i += 2)
                isRing = c == ring(background, i);
            QVERIFY2(isRing, qPrintable(QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(c.name())));
        }
}

void TestShadow::fileTypeFollowsExtension_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("sourceFormat");
    QTest::addColumn<QString>("copyName");
    QTest::addColumn<QByteArray>("copyFormat");
    // JPEG and PNG copies keep the extension as written, capitals included, with _shd before it.
    // GIF and BMP copies are PNG and append .png to the whole name.
    QTest::newRow("jpg") << "jpg" << QByteArray("jpeg") << "bild_shd.jpg" << QByteArray("jpeg");
    QTest::newRow("JPEG capitals") << "JPEG" << QByteArray("jpeg") << "bild_shd.JPEG" << QByteArray("jpeg");
    QTest::newRow("png") << "png" << QByteArray("png") << "bild_shd.png" << QByteArray("png");
    QTest::newRow("gif") << "gif" << QByteArray("gif") << "bild_shd.gif.png" << QByteArray("png");
    QTest::newRow("bmp") << "bmp" << QByteArray("bmp") << "bild_shd.bmp.png" << QByteArray("png");
}

void TestShadow::fileTypeFollowsExtension()
{
    QFETCH(QString, extension);
    QFETCH(QByteArray, sourceFormat);
    QFETCH(QString, copyName);
    QFETCH(QByteArray, copyFormat);
    const QString folder = m_dir.filePath(extension) + QLatin1Char('/');
    const QString source = folder + QStringLiteral("bild.") + extension;
    QVERIFY(writeFile(source, encode(quadrants(QSize(60, 40)), sourceFormat.constData())));
    const QByteArray before = sha256(source);
    const ShadowResult result = MakeShadowImage(folder, QStringLiteral("bild"), extension, QStringLiteral("ffffff"));
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.fileName, copyName);
    QImageReader reader(folder + copyName);
    // The format comes from the bytes, so the check sees the type actually written, not the one
    // the name suggests.
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), copyFormat);
    const QImage copy = reader.read();
    QCOMPARE(copy.size(), QSize(60 + kShadowMargin, 40 + kShadowMargin));
    // The bottom-left corner is the white background; at mid-height the outermost right column is
    // ring 1, 255 − 6 = 249.
    QVERIFY(near(copy.pixelColor(0, 40 + kShadowMargin - 1), Qt::white, 6));
    QVERIFY(near(copy.pixelColor(60 + kShadowMargin - 1, 20), QColor(249, 249, 249), 6));
    QCOMPARE(sha256(source), before); // the source is never changed
}

void TestShadow::twoSourcesTwoCopies_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("bmp and tif") << "scan.bmp" << "scan.tif";
    QTest::newRow("gif and png") << "logo.gif" << "logo.png";
    QTest::newRow("jpg and jpeg") << "foto.jpg" << "foto.jpeg";
    QTest::newRow("tif and tiff") << "scan.tif" << "scan.tiff";
}

void TestShadow::twoSourcesTwoCopies()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // Two pictures of one page in one folder: each copy shows its own source.
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()))
        + QLatin1Char('/');
    const QList<QPair<QString, QColor>> sources = { { first, Qt::red }, { second, Qt::blue } };
    QStringList copies;
    for (const auto &[file, colour] : sources) {
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(colour);
        const QFileInfo info(file);
        // Both tif and tiff go to the tiff writer and jpg to the jpeg writer; any other suffix
        // names its writer directly.
        const QByteArray format = info.suffix().startsWith("ti") ? "tiff" : info.suffix().toLatin1();
        QVERIFY(writeFile(folder + file, encode(picture, format == "jpg" ? "jpeg" : format.constData())));
        const ShadowResult result = MakeShadowImage(folder, info.completeBaseName(), info.suffix(), "ffffff");
        QVERIFY2(result.ok(), qPrintable(result.error));
        QVERIFY(isShadowCopyName(result.fileName));
        copies << result.fileName;
    }
    // Each pair has the same base name, yet the two copies must get different names and each must
    // show its own source's colour.
    QVERIFY2(copies.at(0) != copies.at(1), qPrintable(copies.join(QLatin1Char(' '))));
    QVERIFY(near(QImage(folder + copies.at(0)).pixelColor(5, 5), Qt::red, 20));
    QVERIFY(near(QImage(folder + copies.at(1)).pixelColor(5, 5), Qt::blue, 20));
}

void TestShadow::programFolderNeverWritten()
{
    const QString program = m_dir.filePath(QStringLiteral("programm"));
    QVERIFY(writeFile(program + "/lupe.gif", encode(quadrants(QSize(16, 16)), "gif")));
    // The program folder is global state. It is cleared before any check, because a failing
    // QVERIFY returns at once and would leave it set for later tests.
    AppPaths::setProgramFolder(program);
    const ShadowResult result = MakeShadowImage(program + "/", "lupe", "gif", "ffffff");
    AppPaths::setProgramFolder(QString());
    QVERIFY(!result.ok());
    // Only the source remains, so no copy was written in the program folder.
    QCOMPARE(QDir(program).entryList(QDir::Files), QStringList({ "lupe.gif" }));
}

void TestShadow::refuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("background");
    // A background must be six hex digits with no #, so a non-hex digit, a leading # and three
    // digits are all refused.
    QTest::newRow("background not hex") << "ok" << "fffffg";
    QTest::newRow("background with #") << "ok" << "#ffffff";
    QTest::newRow("background short") << "ok" << "fff";
    QTest::newRow("damaged picture") << "damaged" << "ffffff";
    QTest::newRow("missing picture") << "missing" << "ffffff";
}

void TestShadow::refuses()
{
    QFETCH(QString, name);
    QFETCH(QString, background);
    // Both pictures are written again for every row. The name column picks ok with a bad
    // background, the damaged file, or a name with no file.
    const QString folder = m_dir.filePath(QStringLiteral("refuse")) + QLatin1Char('/');
    QVERIFY(writeFile(folder + "ok.jpg", encode(quadrants(QSize(20, 20)), "jpeg")));
    QVERIFY(writeFile(folder + "damaged.jpg", "no picture here"));
    const ShadowResult result = MakeShadowImage(folder, name, QStringLiteral("jpg"), background);
    QVERIFY(!result.ok());
    // A refusal leaves the name empty and no _shd.jpg copy on disk.
    QVERIFY(result.fileName.isEmpty());
    QVERIFY(!QFile::exists(folder + name + "_shd.jpg"));
}

QTEST_GUILESS_MAIN(TestShadow)
#include "tst_shadow.moc"

void TestShadow::userFileOfTheCopysNameStays_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("users"); // a file of the user's with the copy's name
    QTest::addColumn<QString>("copy");  // the name the copy takes instead
    QTest::newRow("jpg") << "urlaub.jpg" << "urlaub_shd.jpg" << "urlaub_shd_2.jpg";
    QTest::newRow("png") << "logo.png" << "logo_shd.png" << "logo_shd_2.png";
    // For BMP the _2 goes before the .bmp.png ending.
    QTest::newRow("bmp") << "scan.bmp" << "scan_shd.bmp.png" << "scan_shd_2.bmp.png";
}

// A picture inserted from the user's own folder gets its shadowed copy there: a file the
// program did not write is never replaced, and the program's own copy is the one replaced later.
void TestShadow::userFileOfTheCopysNameStays()
{
    QFETCH(QString, source);
    QFETCH(QString, users);
    QFETCH(QString, copy);
    const QString folder = m_dir.filePath(QStringLiteral("own-") + QString::fromLatin1(QTest::currentDataTag()))
        + QLatin1Char('/');
    const QFileInfo info(source);
    const QByteArray format = info.suffix() == QLatin1String("jpg") ? "jpeg" : info.suffix().toLatin1();
    QVERIFY(writeFile(folder + source, encode(quadrants(QSize(80, 60)), format.constData())));
    // The user's file is an 800×600 picture, so the copy's size check below tells the two apart.
    QVERIFY(writeFile(folder + users, encode(quadrants(QSize(800, 600)), users.endsWith(QLatin1String("jpg")) ? "jpeg" : "png")));
    const QByteArray before = sha256(folder + users);
    // Two runs: the second must find its own copy again and replace it, instead of choosing yet
    // another free name.
    for (int run = 0; run < 2; ++run) {
        const ShadowResult result = MakeShadowImage(folder, info.completeBaseName(), info.suffix(), "ffffff");
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.fileName, copy);
        QVERIFY(isShadowCopyName(result.fileName));
        // madeFrom returns the source's file name stored in the copy, which is how a later run
        // knows the copy is the program's own.
        QCOMPARE(Imaging::madeFrom(folder + copy), source);
        QCOMPARE(QImageReader(folder + copy).size(), QSize(80 + kShadowMargin, 60 + kShadowMargin));
        QCOMPARE(sha256(folder + users), before);
    }
    // The folder holds the source, the user's file and a single copy, since the second run added
    // no _3.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
}
