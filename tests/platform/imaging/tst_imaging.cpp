/*
 * Checks Imaging's loading, measuring, turning and saving of pictures written by the TestPictures
 * generators into a temporary folder. Most slots write bytes, call Imaging::load with a long side
 * to fit (0 keeps the size) and optionally a limit in MB, then check ok(), error, damage,
 * sourceSize and pixels near expected colours. Many also require decodeBudgetInUse() back at 0, so
 * every decode, whether read, refused or cancelled, must release all it reserved. Refusals and
 * damage reports must name the file, and checkSaidIn checks their reason in both interface
 * languages.
 */
#include "colourprofiles.h"
#include "imagedecoders.h"
#include "imaging.h"
#include "languagewords.h"
#include "uilanguage.h"
#include "testpictures.h"
#include "unprivileged.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace TestPictures;

class TestImaging : public QObject
{
    Q_OBJECT

private slots:
    void fittedSize_data();
    void fittedSize();
    void loadFits_data();
    void loadFits();
    void loadAppliesOrientation_data();
    void loadAppliesOrientation();
    void cmykChartKeepsColours_data();
    void cmykChartKeepsColours();
    void loadInBandsWithinLimit_data();
    void loadInBandsWithinLimit();
    void planesInOneStripEach();
    void cancelStopsDecode_data();
    void cancelStopsDecode();
    void loadConvertsToSrgb_data();
    void loadConvertsToSrgb();
    void loadDeepPicturesReduced_data();
    void loadDeepPicturesReduced();
    void reductionAveragesFineDetail_data();
    void reductionAveragesFineDetail();
    void refusalNamesFileAndReason_data();
    void refusalNamesFileAndReason();
    void containersCountWhatTheyHold_data();
    void containersCountWhatTheyHold();
    void profilesCountInTheBudget_data();
    void profilesCountInTheBudget();
    void loadRefuses_data();
    void loadRefuses();
    void largeLegacyPicturesConvert_data();
    void largeLegacyPicturesConvert();
    void damagedPictureIsNamed_data();
    void damagedPictureIsNamed();
    void gifReadInRows_data();
    void gifReadInRows();
    void metadataPassedBy_data();
    void metadataPassedBy();
    void madeFromReadsTheMark_data();
    void madeFromReadsTheMark();
    void turnWithinTheLimit_data();
    void turnWithinTheLimit();
    void turnOfAPictureDecodedWhole();
    void waitingDecodeHoldsNothing_data();
    void waitingDecodeHoldsNothing();
    void measuringAJpegNeverWaits();
    void rotate();
    void combineCopiesPixels();
    void jpegQuality_data();
    void jpegQuality();
    void saveJpegFlattensTransparency();
    void saveFailureKeepsOldFile();
    void savePngKeepsPixels();

private:
    // The sentence made in each interface language names the file, and its reason holds no word
    // of the other language.
    void checkSaidIn(const QString &path, const std::function<QString()> &sentence);
    // Every test writes its pictures here; QTemporaryDir removes the folder and its files with the
    // test object.
    QTemporaryDir m_dir;
};

void TestImaging::fittedSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("longSide");
    QTest::addColumn<QSize>("expected");
    // The longer side becomes 580 and the other keeps the ratio: 600 × 580 / 800 = 435.
    QTest::newRow("landscape") << QSize(800, 600) << 580 << QSize(580, 435);
    QTest::newRow("portrait") << QSize(600, 800) << 580 << QSize(435, 580);
    QTest::newRow("square") << QSize(900, 900) << 580 << QSize(580, 580);
    QTest::newRow("camera") << QSize(4000, 3000) << 580 << QSize(580, 435);
    // 999 × 580 / 1000 = 579.42, rounded to 579.
    QTest::newRow("rounded") << QSize(1000, 999) << 580 << QSize(580, 579);
    QTest::newRow("rounded up") << QSize(3, 2) << 2 << QSize(2, 1);
    // 1 × 580 / 10000 is 0.058, which would round to 0; the short side is kept at least 1 pixel.
    QTest::newRow("at least one pixel") << QSize(10000, 1) << 580 << QSize(580, 1);
    // fittedSize also enlarges; load does not, as the "jpeg small stays" row of loadFits shows.
    QTest::newRow("enlarges") << QSize(100, 50) << 200 << QSize(200, 100);
    // A long side of 0 or a picture with an empty side gives an invalid QSize.
    QTest::newRow("size 0") << QSize(800, 600) << 0 << QSize();
    QTest::newRow("empty picture") << QSize(0, 600) << 580 << QSize();
}

void TestImaging::fittedSize()
{
    QFETCH(QSize, size);
    QFETCH(int, longSide);
    QFETCH(QSize, expected);
    QCOMPARE(Imaging::fittedSize(size, longSide), expected);
}

void TestImaging::loadFits_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fit");
    QTest::addColumn<QSize>("expected");
    // 4000 × 3000 fitted to 580 is 580 × 435, the same ratio rule as fittedSize.
    QTest::newRow("jpeg reduced") << "jpg" << QSize(4000, 3000) << 580 << QSize(580, 435);
    // load never enlarges: 400 × 300 stays, though fittedSize would give 580 × 435.
    QTest::newRow("jpeg small stays") << "jpg" << QSize(400, 300) << 580 << QSize(400, 300);
    // A fit of 0 means the picture is read at its own size.
    QTest::newRow("jpeg no fit") << "jpg" << QSize(800, 600) << 0 << QSize(800, 600);
    QTest::newRow("png reduced") << "png" << QSize(1200, 1600) << 580 << QSize(435, 580);
    QTest::newRow("gif reduced") << "gif" << QSize(700, 700) << 580 << QSize(580, 580);
    QTest::newRow("tiff reduced") << "tif" << QSize(1000, 500) << 580 << QSize(580, 290);
}

void TestImaging::loadFits()
{
    QFETCH(QString, format);
    QFETCH(QSize, size);
    QFETCH(int, fit);
    QFETCH(QSize, expected);
    const QString path = m_dir.filePath(QStringLiteral("fit.") + format);
    // The file keeps the ".tif" extension, but Qt's writer knows the format as "tiff".
    QVERIFY(writeFile(path, encode(quadrants(size), format == "tif" ? "tiff" : format.toLatin1().constData())));
    const Imaging::Loaded loaded = Imaging::load(path, fit);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.size(), expected);
    QCOMPARE(loaded.sourceSize, size);
    // The quadrants survive the reduction where they are.
    const QImage &im = loaded.image;
    // quadrants has red at the upper left, green at the upper right, blue at the lower left and
    // white at the lower right; sampling 2 pixels in keeps clear of edge blur, and 40 allows for
    // JPEG loss.
    QVERIFY(near(im.pixelColor(2, 2), Qt::red, 40));
    QVERIFY(near(im.pixelColor(im.width() - 3, im.height() - 3), Qt::white, 40));
}

void TestImaging::loadAppliesOrientation_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("upright");
    QTest::addColumn<QColor>("upperLeft");
    // Stored 400 × 300 with red at the upper left.
    QTest::newRow("upright") << 1 << QSize(400, 300) << QColor(Qt::red);
    // EXIF orientation 6 turns clockwise: the blue lower left comes to the upper left, and 400 ×
    // 300 becomes 300 × 400.
    QTest::newRow("turn clockwise") << 6 << QSize(300, 400) << QColor(Qt::blue);
    // Orientation 3 is a half turn, so the white lower right comes to the upper left.
    QTest::newRow("half turn") << 3 << QSize(400, 300) << QColor(Qt::white);
    // Orientation 8 turns counter-clockwise, bringing the green upper right to the upper left.
    QTest::newRow("turn counter-clockwise") << 8 << QSize(300, 400) << QColor(Qt::green);
}

void TestImaging::loadAppliesOrientation()
{
    QFETCH(int, orientation);
    QFETCH(QSize, upright);
    QFETCH(QColor, upperLeft);
    const QString path = m_dir.filePath(QStringLiteral("exif%1.jpg").arg(orientation));
    QVERIFY(writeFile(path, withExifOrientation(encode(quadrants(QSize(400, 300)), "jpeg"), quint16(orientation))));
    const Imaging::Loaded full = Imaging::load(path);
    QVERIFY(full.ok());
    QCOMPARE(full.image.size(), upright);
    // sourceSize is reported upright too, not as stored.
    QCOMPARE(full.sourceSize, upright);
    QVERIFY(near(full.image.pixelColor(3, 3), upperLeft, 40));
    // Reduced on reading, the orientation still holds and the longer side is the one fitted.
    const Imaging::Loaded reduced = Imaging::load(path, 100);
    QVERIFY(reduced.ok());
    // 300 × 400 fitted to 100 is 75 × 100: the fit applies to the turned size.
    QCOMPARE(reduced.image.size(), Imaging::fittedSize(upright, 100));
    QVERIFY(near(reduced.image.pixelColor(2, 2), upperLeft, 50));
}

namespace {

// Patches of a colour chart: 8 × 4 colours of 40 × 40 pixels.
QImage chart(const QList<QColor> &colours)
{
    // 320 × 160 holds 8 columns by 4 rows of 40-pixel patches.
    QImage image(320, 160, QImage::Format_RGB32);
    QPainter painter(&image);
    // Patch i sits at column i % 8 and row i / 8: i = 13 fills x 200 to 239, y 40 to 79.
    for (int i = 0; i < colours.size(); ++i)
        painter.fillRect((i % 8) * 40, (i / 8) * 40, 40, 40, colours.at(i));
    return image;
}

QByteArray standardProfile()
{
    // An empty result means the profile could not be opened; cmykChartKeepsColours stops on that
    // first.
    QFile file(Imaging::Detail::standardCmykProfilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

namespace {

// The load was refused with the sentence that names the limit.
void verifyRefusedAtLimit(const Imaging::Loaded &loaded, int limitMb)
{
    QVERIFY(!loaded.ok());
    // Only the phrase naming the limit is checked, so the rest of the sentence may change.
    QVERIFY2(loaded.error.contains(QStringLiteral("Grenze beim Lesen: %1 MB").arg(limitMb)), qPrintable(loaded.error));
}

} // namespace

void TestImaging::cmykChartKeepsColours_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ownProfile");
    // The boolean handed to cmykJpeg is true for "adobe" and false for "plain".
    QTest::newRow("JPEG, Adobe's inverted inks, no profile") << "adobe" << false;
    QTest::newRow("JPEG, plain inks, no profile") << "plain" << false;
    QTest::newRow("JPEG, Adobe's inverted inks, own profile") << "adobe" << true;
    QTest::newRow("JPEG, plain inks, own profile") << "plain" << true;
    QTest::newRow("TIFF in strips, no profile") << "tiff" << false;
    QTest::newRow("TIFF in tiles, own profile") << "tiled" << true;
    QTest::newRow("16-bit TIFF in strips, no profile") << "tiff16" << false;
    QTest::newRow("16-bit TIFF in tiles, own profile") << "tiled16" << true;
    QTest::newRow("TIFF with alpha, no profile") << "tiffalpha" << false;
    QTest::newRow("TIFF in separate planes, no profile") << "tiffplanar" << false;
    QTest::newRow("TIFF in separate planes and tiles, own profile") << "tiledplanar" << true;
    QTest::newRow("16-bit TIFF in separate planes, own profile") << "tiffplanar16" << true;
}

void TestImaging::cmykChartKeepsColours()
{
    QFETCH(QString, kind);
    QFETCH(bool, ownProfile);
    QVERIFY2(!standardProfile().isEmpty(), "the standard CMYK profile is missing");
    QImage inks;
    QImage expected;
    if (ownProfile) {
        // Ink mixtures in a profile of the picture's own: its colours are the profile's.
        inks = QImage(320, 160, QImage::Format_RGBA8888);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 320; ++x) {
                // The patch index of the pixel, laid out as in chart.
                const int i = (y / 40) * 8 + x / 40;
                uchar *p = inks.scanLine(y) + x * 4;
                // The four bytes stand for the inks in the order R, G, B, A
                // (profilesCountInTheBudget fills 0,255,0,0 as pure magenta); the multipliers give
                // each of the 32 patches other inks.
                p[0] = uchar((i * 97) % 256);
                p[1] = uchar((i * 61) % 256);
                p[2] = uchar((i * 29) % 256);
                // % 200 keeps the fourth ink below 200.
                p[3] = uchar((i * 43) % 200);
            }
        // Without the standard profile, the expected colours are what the picture's own profile
        // makes of its inks.
        expected = inksToSrgb(inks, cmykIccProfile());
    } else {
        // An office chart in colours a press can print, saved as CMYK by a print program.
        QList<QColor> colours;
        for (int i = 0; i < 32; ++i)
            colours << QColor::fromHsv((i * 47) % 360, 20 + (i * 37) % 80, 100 + (i * 53) % 120);
        expected = chart(colours);
        // The inks come from the standard profile, so a load without a profile of its own has to
        // use the standard one to give the chart back.
        inks = srgbToInks(expected, standardProfile());
    }
    QVERIFY(!inks.isNull() && !expected.isNull());
    const QByteArray icc = ownProfile ? cmykIccProfile() : QByteArray();
    // Both "tiff…" and "tiled…" kinds go to a TIFF; any other kind is a JPEG.
    const bool tiff = kind.startsWith(QLatin1String("tiff")) || kind.startsWith(QLatin1String("tiled"));
    const QString path = m_dir.filePath(tiff ? QStringLiteral("chart.tif") : QStringLiteral("chart.jpg"));
    // The kind name sets cmykTiff's options: 64-pixel tiles for "tiled", 16 bits for a trailing
    // "16", an extra channel of 255 for "alpha", separate planes for "planar".
    QVERIFY(writeFile(path, tiff ? cmykTiff(inks, icc, kind.startsWith(QLatin1String("tiled")) ? 64 : 0,
                                            kind.endsWith(QLatin1String("16")),
                                            kind.endsWith(QLatin1String("alpha")) ? 255 : -1,
                                            kind.contains(QLatin1String("planar")))
                                 : cmykJpeg(inks, kind == QLatin1String("adobe"), icc)));
    // Fitting 320 × 160 to 160 halves it to 160 × 80.
    const Imaging::Loaded loaded = Imaging::load(path, 160);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.size(), QSize(160, 80));
    double sum = 0;
    int worst = 0;
    for (int i = 0; i < 32; ++i) {
        // Patch centres: (i % 8) × 40 + 20 in the chart becomes (i % 8) × 20 + 10 in the halved
        // result; i = 9 is read at (60, 60) and (30, 30).
        const QColor want = expected.pixelColor((i % 8) * 40 + 20, (i / 8) * 40 + 20);
        const QColor got = loaded.image.pixelColor((i % 8) * 20 + 10, (i / 8) * 20 + 10);
        for (int d : { std::abs(want.red() - got.red()), std::abs(want.green() - got.green()),
                       std::abs(want.blue() - got.blue()) }) {
            sum += d;
            worst = std::max(worst, d);
        }
    }
    const double mean = sum / (32 * 3);
    // Over 32 patches × 3 channels = 96 differences, the mean may be at most 3 and no single
    // channel more than 12.
    QVERIFY2(mean <= 3 && worst <= 12, qPrintable(QStringLiteral("mean %1, worst %2").arg(mean).arg(worst)));
}

void TestImaging::loadInBandsWithinLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("limitMb");
    QTest::addColumn<bool>("fits");
    // 3000 × 2000: 46 MB at 16 bits, 23 MB at 8 bits whole; a progressive JPEG's coefficients
    // take 2 bytes a sample, 34 MB at 4:4:4 and 17 MB at 4:2:0, whatever it is reduced to.
    const QImage picture = quadrants(QSize(3000, 2000));
    // 16 rows a strip, read within 8 MB although the whole picture at 16 bits needs 46 MB.
    QTest::newRow("16-bit TIFF in strips") << tiff16(picture, 16) << 8 << true;
    QTest::newRow("16-bit TIFF in tiles") << tiff16(picture, 0, 256) << 8 << true;
    // One strip of all 2000 rows must still be read within 8 MB.
    QTest::newRow("16-bit TIFF in one strip") << tiff16(picture, 2000) << 8 << true;
    // The same interlaced PNG is read within 30 MB and refused at 16 MB.
    QTest::newRow("interlaced 16-bit PNG") << png16(picture, true) << 30 << true;
    QTest::newRow("interlaced 16-bit PNG over the limit") << png16(picture, true) << 16 << false;
    // The 4:2:0 coefficients (17 MB) fit in 24 MB but not in 12 MB, and the 4:4:4 ones (34 MB) do
    // not fit in 24 MB.
    QTest::newRow("progressive JPEG 4:2:0") << progressiveJpeg(picture, false) << 24 << true;
    QTest::newRow("progressive JPEG 4:2:0 over the limit") << progressiveJpeg(picture, false) << 12 << false;
    QTest::newRow("progressive JPEG 4:4:4 over the limit") << progressiveJpeg(picture, true) << 24 << false;
    // A baseline JPEG is read within 4 MB.
    QTest::newRow("baseline JPEG") << encode(picture, "jpeg") << 4 << true;
}

void TestImaging::loadInBandsWithinLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, limitMb);
    QFETCH(bool, fits);
    QVERIFY(!bytes.isEmpty());
    // The file is named after the row with its spaces removed, e.g. "band.16-bitTIFFinstrips", so
    // its format is found from its content.
    const QString path = m_dir.filePath(QStringLiteral("band.%1").arg(QTest::currentDataTag()).remove(QLatin1Char(' ')));
    QVERIFY(writeFile(path, bytes));
    const Imaging::Loaded loaded = Imaging::load(path, 580, limitMb);
    // The source size is reported also when the load is refused.
    QCOMPARE(loaded.sourceSize, QSize(3000, 2000));
    // Nothing stays reserved after a refusal either.
    QCOMPARE(Imaging::decodeBudgetInUse(), 0);
    if (!fits) {
        verifyRefusedAtLimit(loaded, limitMb);
        return;
    }
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    // 2000 × 580 / 3000 = 386.7, so 580 × 387.
    QCOMPARE(loaded.image.size(), QSize(580, 387));
    const QImage &im = loaded.image;
    // Tolerance 12 here, tighter than the 40 of loadFits; the points sit 3 pixels in from each
    // corner.
    QVERIFY(near(im.pixelColor(3, 3), Qt::red, 12));
    QVERIFY(near(im.pixelColor(576, 3), Qt::green, 12));
    QVERIFY(near(im.pixelColor(3, 383), Qt::blue, 12));
    QVERIFY(near(im.pixelColor(576, 383), Qt::white, 12));
}

// A 16-bit CMYK TIFF whose planes are each one strip is read a row of each plane at a time, as the
// same picture in small strips is, not refused as too large.
void TestImaging::planesInOneStripEach()
{
    QImage inks(3000, 2000, QImage::Format_RGBA8888);
    inks.fill(QColor(40, 160, 10, 30));
    // A pixel with no ink should come out white: checking it shows the last row of every plane was
    // read.
    inks.setPixelColor(2999, 1999, QColor(0, 0, 0, 0)); // the last pixel of each plane: no ink
    const QString whole = m_dir.filePath(QStringLiteral("planes-one-strip.tif"));
    const QString strips = m_dir.filePath(QStringLiteral("planes-strips.tif"));
    // Same inks, 2000 rows a strip (one strip per plane) against strips of 16 rows.
    QVERIFY(writeFile(whole, cmykTiff(inks, QByteArray(), 0, true, -1, true, 2000)));
    QVERIFY(writeFile(strips, cmykTiff(inks, QByteArray(), 0, true, -1, true, 16)));
    const Imaging::Loaded a = Imaging::load(whole);
    const Imaging::Loaded b = Imaging::load(strips);
    QVERIFY2(a.ok(), qPrintable(a.error));
    QVERIFY2(b.ok(), qPrintable(b.error));
    QCOMPARE(a.image.size(), QSize(3000, 2000));
    // Both layouts must give identical pixels, inside and at the last pixel.
    QCOMPARE(a.image.pixel(10, 10), b.image.pixel(10, 10));
    QCOMPARE(a.image.pixel(2999, 1999), b.image.pixel(2999, 1999));
    QVERIFY(near(a.image.pixelColor(2999, 1999), Qt::white, 8));
    QCOMPARE(Imaging::decodeBudgetInUse(), 0);
}

void TestImaging::cancelStopsDecode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QImage picture = cameraLike(QSize(1200, 900));
    QTest::newRow("jpeg") << "c.jpg" << encode(picture, "jpeg");
    QTest::newRow("progressive jpeg") << "p.jpg" << progressiveJpeg(picture, true);
    QTest::newRow("png") << "c.png" << encode(picture, "png");
    QTest::newRow("interlaced png") << "i.png" << png16(picture, true);
    QTest::newRow("tiff") << "c.tif" << tiff16(picture, 8);
}

void TestImaging::cancelStopsDecode()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(name);
    QVERIFY(writeFile(path, bytes));
    // The flag is set before the load starts, so the decode must stop at its first check of it.
    const std::atomic<bool> cancel { true };
    // The full limit, so only the flag can stop this load.
    const Imaging::Loaded stopped = Imaging::load(path, 300, Imaging::kAllocationLimitMb, &cancel);
    QVERIFY(!stopped.ok());
    QVERIFY(stopped.cancelled);
    QCOMPARE(Imaging::decodeBudgetInUse(), 0);
    // A flag that stays false lets the same file be read whole.
    const std::atomic<bool> going { false };
    const Imaging::Loaded whole = Imaging::load(path, 300, Imaging::kAllocationLimitMb, &going);
    QVERIFY2(whole.ok(), qPrintable(whole.error));
    QVERIFY(!whole.cancelled);
}

void TestImaging::loadConvertsToSrgb_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QColor>("expected");
    // A print picture with its 300 KB CMYK profile: the result is an RGB picture without it.
    QImage cyan(1, 1, QImage::Format_RGBA8888);
    // 255, 0, 0, 0 is full ink in the first channel and none in the others, the pure cyan the
    // row's name refers to.
    cyan.fill(QColor(255, 0, 0, 0));
    QTest::newRow("cmyk with profile") << cmykJpeg(QSize(800, 600), 255, 0, 0, 0, cmykIccProfile(300000))
                                       << inksToSrgb(cyan, cmykIccProfile()).pixelColor(0, 0);
    QImage wide = quadrants(QSize(800, 600));
    wide.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    // Adobe RGB's pure red is a deeper red than sRGB can show: converted, it stays red, clipped.
    QTest::newRow("adobe rgb") << encode(wide, "jpeg", 95) << QColor(255, 0, 0);
    // A profile of a colour table only, which Qt cannot apply: its device colours are others.
    QImage device(800, 600, QImage::Format_RGB32);
    device.fill(QColor(200, 100, 50));
    // The table profile moves the channels round: device 200, 100, 50 must come out as 100, 50,
    // 200.
    QTest::newRow("rgb table profile") << jpegWithProfile(device, turnedRgbTableProfile()) << QColor(100, 50, 200);
}

void TestImaging::loadConvertsToSrgb()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QColor, expected);
    const QString path = m_dir.filePath(QStringLiteral("profiled.jpg"));
    QVERIFY(writeFile(path, bytes));
    const Imaging::Loaded loaded = Imaging::load(path, 580);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    // The result carries no ICC profile at all.
    QVERIFY(loaded.image.colorSpace().iccProfile().isEmpty());
    QVERIFY2(near(loaded.image.pixelColor(20, 20), expected, 6), qPrintable(loaded.image.pixelColor(20, 20).name()));
    // Saved, the 580-pixel picture is small and carries no profile of another colour model.
    const QString out = m_dir.filePath(QStringLiteral("profiled_580.jpg"));
    // Factor 35, the same scale jpegQuality maps to a quality.
    QVERIFY(Imaging::saveJpeg(loaded.image, out, 35));
    QVERIFY2(QFileInfo(out).size() < 60000, qPrintable(QString::number(QFileInfo(out).size())));
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An ICC CMYK profile carries "CMYK" as its colour-space signature; its absence shows the
    // print profile was not written into the file.
    QVERIFY(!file.readAll().contains("CMYK"));
}

void TestImaging::loadDeepPicturesReduced_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("format");
    QTest::addColumn<QColor>("expected");
    // Each kind in every depth, 10 rows in all.
    for (const QByteArray kind : { QByteArray("png"), QByteArray("tiff") }) {
        QTest::addRow("%s 16-bit colour", kind.constData()) << kind << int(QImage::Format_RGBX64) << QColor(200, 100, 50);
        QTest::addRow("%s 16-bit colour with alpha", kind.constData())
            << kind << int(QImage::Format_RGBA64) << QColor(200, 100, 50);
        QTest::addRow("%s 16-bit colour, half transparent", kind.constData())
            << kind << int(QImage::Format_RGBA64) << QColor(200, 100, 50, 128);
        QTest::addRow("%s 16-bit grey", kind.constData())
            << kind << int(QImage::Format_Grayscale16) << QColor(128, 128, 128);
        QTest::addRow("%s 8-bit grey", kind.constData()) << kind << int(QImage::Format_Grayscale8) << QColor(128, 128, 128);
    }
}

void TestImaging::loadDeepPicturesReduced()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, format);
    QFETCH(QColor, expected);
    // The fill colour goes into a picture of the row's depth; the 16-bit grey rows fill it with
    // mid grey.
    QImage picture(3000, 2000, QImage::Format(format));
    picture.fill(expected);
    const QString path = m_dir.filePath(QStringLiteral("deep.") + QString::fromLatin1(kind));
    QVERIFY(writeFile(path, encode(picture, kind.constData())));
    // The picture is freed before the load, leaving only the file.
    picture = QImage();
    // 3000 × 2000 at 8 bytes a pixel is 46 MB whole: under a 16 MB limit only a decode in
    // bands gets through.
    const Imaging::Loaded loaded = Imaging::load(path, 580, 16);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.size(), QSize(580, 387));
    QCOMPARE(loaded.sourceSize, QSize(3000, 2000));
    const QColor got = loaded.image.pixelColor(300, 200);
    // Colour and alpha may each be off by at most 2.
    QVERIFY2(near(got, expected, 2) && std::abs(got.alpha() - expected.alpha()) <= 2, qPrintable(got.name(QColor::HexArgb)));
    QCOMPARE(Imaging::decodeBudgetInUse(), 0);
}

void TestImaging::reductionAveragesFineDetail_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("jpeg") << "jpeg";
    QTest::newRow("png") << "png";
    QTest::newRow("bmp") << "bmp";
}

void TestImaging::reductionAveragesFineDetail()
{
    QFETCH(QString, format);
    // Rings finer than the result can show must turn to their mean grey, not to ghost rings.
    // 1600 to 232 pixels is a camera picture's way to 580: a quarter in the JPEG decoder, then
    // 0.58 of that.
    const int side = 1600;
    const int out = 232;
    const QString path = m_dir.filePath(QStringLiteral("zone.") + format);
    QVERIFY(writeFile(path, encode(zonePlate(side), format.toLatin1().constData(), 95)));
    const Imaging::Loaded loaded = Imaging::load(path, out);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.size(), QSize(out, out));
    // Beyond a fifth of the side from the centre the source has more than 0.2 cycles per pixel,
    // above what 232 pixels can show: a flat 127.5 there, give or take the filter's leakage.
    double deviation = 0;
    int count = 0;
    for (int y = 0; y < out; ++y)
        for (int x = 0; x < out; ++x) {
            // Distance of the result pixel's centre from the middle, in source pixels.
            const double r = std::hypot(x + 0.5 - out / 2.0, y + 0.5 - out / 2.0) * side / out;
            // Only the ring from 320 to 784 source pixels out is checked: inside it the rings are
            // coarse enough to show, and beyond it are the corners.
            if (r < 0.2 * side || r > 0.49 * side)
                continue;
            deviation += std::abs(qGray(loaded.image.pixel(x, y)) - 127.5);
            ++count;
        }
    // Mean absolute deviation from 127.5 over the ring.
    deviation /= count;
    // Ghost rings from a filter that does not average would push the mean well above 3.8.
    QVERIFY2(deviation < 3.8, qPrintable(QStringLiteral("mean deviation from grey %1").arg(deviation)));
}

void TestImaging::refusalNamesFileAndReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // Empty bytes: no file is written, so the load finds nothing.
    QTest::newRow("missing") << "fehlt.jpg" << QByteArray() << "Datei nicht gefunden";
    QTest::newRow("no picture") << "kaputt.jpg" << QByteArray("no picture at all") << "kein lesbares Bild";
    QTest::newRow("cut off") << "halb.png" << encode(cameraLike(QSize(900, 700)), "png").left(3000)
                             << "kein lesbares Bild";
    // 12000 × 12000 needs 550 MB whole: refused with the limit named, not "Unable to read".
    QTest::newRow("too large") << "riesig.tif" << QByteArray() << "Grenze beim Lesen: 100 MB";
    // A picture its user may not read is not "not found" (checked as an ordinary user).
    QTest::newRow("no permission") << "gesperrt.jpg" << encode(quadrants(QSize(40, 30)), "jpeg") << "kein Leserecht";
    // 2000 scans is over the 1000 that the reason names.
    QTest::newRow("too many scans") << "scans.jpg" << manyScansJpeg(quadrants(QSize(64, 64)), 2000)
                                    << "kein lesbares Bild (mehr als 1000 Scans)";
}

void TestImaging::refusalNamesFileAndReason()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    if (name == QLatin1String("gesperrt.jpg")) {
        // The checks run inside exec as an ordinary user, and failures come back through
        // run.message().
        UnprivilegedRun run;
        const QString locked = run.file(name);
        QVERIFY(writeFile(locked, bytes));
        QVERIFY2(run.exec([&] {
            // No permissions at all, so the file exists but cannot be opened.
            QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
            const Imaging::Loaded loaded = Imaging::load(locked, 580);
            QVERIFY(!loaded.ok());
            // The sentence names the path, then after the colon the reason.
            QVERIFY2(loaded.error.contains(locked + QStringLiteral(" kann nicht gelesen werden: ") + reason),
                     qPrintable(loaded.error));
            QVERIFY2(!loaded.error.contains(QStringLiteral("nicht gefunden")), qPrintable(loaded.error));
        }), qPrintable(run.message()));
        return;
    }
    const QString path = m_dir.filePath(name);
    if (name == QLatin1String("riesig.tif")) {
        // A TIFF header that declares 12000 × 12000 8-bit RGB pixels in one strip of 432 MB,
        // which libtiff reads no less than whole.
        QImage small(4, 4, QImage::Format_RGB32);
        small.fill(Qt::red);
        QByteArray tiff;
        {
            QBuffer buffer(&tiff);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "tiff");
            writer.setCompression(1);
            QVERIFY(writer.write(small));
        }
        QVERIFY(writeFile(path, tiff));
        QImageReader probe(path);
        if (probe.size() != QSize(4, 4))
            QFAIL("the TIFF reader is missing");
        // Widen the header's width and length fields (SHORT or LONG tags 256 and 257).
        for (int i = 8; i + 12 <= tiff.size(); ++i) {
            const quint16 tag = quint16(quint8(tiff[i]) | quint8(tiff[i + 1]) << 8);
            const quint16 type = quint16(quint8(tiff[i + 2]) | quint8(tiff[i + 3]) << 8);
            // A SHORT or LONG entry with a count of 1 whose value fits in one byte (its second
            // byte is 0); RowsPerStrip is widened too so one strip holds all 12000 rows.
            if ((tag == 256 || tag == 257 || tag == 278) && (type == 3 || type == 4) && quint8(tiff[i + 9]) == 0
                && quint8(tiff[i + 4]) == 1 && quint8(tiff[i + 5]) == 0) {
                tiff[i + 8] = char(12000 & 0xff);
                tiff[i + 9] = char(12000 >> 8);
            }
            // The strip's byte count becomes 12000 × 12000 × 3 = 432,000,000, matching the widened
            // size.
            if (tag == 279 && type == 4 && quint8(tiff[i + 4]) == 1 && quint8(tiff[i + 5]) == 0) {
                const quint32 stored = 12000u * 12000u * 3u;
                for (int b = 0; b < 4; ++b)
                    tiff[i + 8 + b] = char((stored >> (8 * b)) & 0xff);
            }
        }
        QVERIFY(writeFile(path, tiff));
        // Qt's reader must see the new size, or the patch did not take.
        QCOMPARE(QImageReader(path).size(), QSize(12000, 12000));
    } else if (!bytes.isEmpty()) {
        QVERIFY(writeFile(path, bytes));
    }
    // Refused at the default limit, which the row's reason names as 100 MB.
    const Imaging::Loaded loaded = Imaging::load(path, 580);
    QVERIFY(!loaded.ok());
    // The path, the sentence and the row's reason must all appear in the error.
    QVERIFY2(loaded.error.contains(path), qPrintable(loaded.error));
    QVERIFY2(loaded.error.contains(QStringLiteral("kann nicht gelesen werden")), qPrintable(loaded.error));
    QVERIFY2(loaded.error.contains(reason), qPrintable(loaded.error));
}

void TestImaging::containersCountWhatTheyHold_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("truth"); // the size of the picture inside
    QTest::addColumn<bool>("fits");
    // A 2000 × 1500 PNG, held by each container below.
    const QByteArray picture = encode(quadrants(QSize(2000, 1500)), "png");
    const QByteArray huge = hugeBlackPng(8000, 8000);
    // The directory entry shows a smaller size than the PNG within.
    QTest::newRow("icon holding a larger PNG than its directory says") << icoHolding(picture) << QSize(2000, 1500) << true;
    // An icon's PNG is read by the PNG decoder, a few rows at a time, as the PNG alone is.
    QTest::newRow("icon holding a huge PNG") << icoHolding(huge) << QSize(8000, 8000) << true;
    // The directory says 16 × 16, yet the 8000 × 8000 inside is what counts.
    QTest::newRow("icon saying 16 x 16 holding a huge PNG") << icoHolding(huge, 16) << QSize(8000, 8000) << true;
    // These two are refused: their held PNG is not read in rows.
    QTest::newRow("Apple icon holding a huge PNG") << icnsHolding("ic10", huge) << QSize(8000, 8000) << false;
    QTest::newRow("animation holding a huge PNG") << mngHolding(QSize(256, 256), huge) << QSize(8000, 8000) << false;
}

// A file the import takes under a picture name ("holiday.jpg") is measured by what it holds:
// a picture larger than the header says is refused with the limit, or reduced to the size asked.
void TestImaging::containersCountWhatTheyHold()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, truth);
    QFETCH(bool, fits);
    const QString path = m_dir.filePath(QStringLiteral("holiday.jpg"));
    QVERIFY(writeFile(path, bytes));
    // pictureSize reports the held picture's size, not the container's header.
    QCOMPARE(Imaging::pictureSize(path), truth);
    const Imaging::Loaded loaded = Imaging::load(path, 300);
    // Qt's own limit on what one of its readers allocates stays on for everything else.
    QVERIFY(QImageReader::allocationLimit() > 0);
    QCOMPARE(Imaging::decodeBudgetInUse(), 0);
    QCOMPARE(loaded.sourceSize, truth);
    if (!fits) {
        // 100 MB is the limit when load is given none.
        verifyRefusedAtLimit(loaded, 100);
        // The refusal also names the size, as "8000 × 8000".
        QVERIFY2(loaded.error.contains(QStringLiteral("%1 × %2").arg(truth.width()).arg(truth.height())),
                 qPrintable(loaded.error));
        return;
    }
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    // 2000 × 1500 fitted to 300 is 300 × 225; 8000 × 8000 is 300 × 300.
    QCOMPARE(loaded.image.size(), Imaging::fittedSize(truth, 300));
    // Only the huge held PNGs are square, and they are black.
    const bool black = truth.width() == truth.height();
    QVERIFY(near(loaded.image.pixelColor(3, 3), black ? Qt::black : Qt::red, 12));
    // 296, 221 lies in the lower right of a 300 × 225 result, white in quadrants.
    QVERIFY(near(loaded.image.pixelColor(296, 221), black ? Qt::black : Qt::white, 12));
}

void TestImaging::profilesCountInTheBudget_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("limitMb");
    QTest::addColumn<bool>("fits");
    // A small picture with a 6 MB print profile: the profile, not the picture, takes the memory.
    QTest::newRow("CMYK JPEG within") << "p.jpg" << 40 << true;
    QTest::newRow("CMYK JPEG over the limit") << "p.jpg" << 16 << false;
    QTest::newRow("CMYK TIFF within") << "p.tif" << 40 << true;
    QTest::newRow("CMYK TIFF over the limit") << "p.tif" << 16 << false;
}

void TestImaging::profilesCountInTheBudget()
{
    QFETCH(QString, name);
    QFETCH(int, limitMb);
    QFETCH(bool, fits);
    QImage inks(64, 48, QImage::Format_RGBA8888);
    inks.fill(QColor(0, 255, 0, 0)); // pure magenta ink
    // The 6 MB profile takes the memory; 64 × 48 pixels are a few KB.
    const QByteArray icc = cmykIccProfile(6 * 1024 * 1024);
    const QString path = m_dir.filePath(name);
    QVERIFY(writeFile(path, name.endsWith(QLatin1String(".tif")) ? cmykTiff(inks, icc) : cmykJpeg(inks, false, icc)));
    // Fit 0 keeps 64 × 48, and the row's limit is passed explicitly.
    const Imaging::Loaded loaded = Imaging::load(path, 0, limitMb);
    QCOMPARE(Imaging::decodeBudgetInUse(), 0);
    if (!fits) {
        verifyRefusedAtLimit(loaded, limitMb);
        return;
    }
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.size(), QSize(64, 48));
    // Within 3 of what the profile itself makes of the magenta ink.
    QVERIFY(near(loaded.image.pixelColor(10, 10), inksToSrgb(inks, icc).pixelColor(10, 10), 3));
}

void TestImaging::loadRefuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("limitMb");
    QTest::newRow("missing") << "missing.jpg" << QByteArray() << 256;
    QTest::newRow("not a picture") << "text.jpg" << QByteArray("just some text, not a JPEG") << 256;
    // Only the first 20 bytes, the start of the header.
    QTest::newRow("header only") << "cut.jpg" << encode(quadrants(QSize(200, 200)), "jpeg").left(20) << 256;
    // The file exists but holds nothing.
    QTest::newRow("empty file") << "empty.png" << QByteArray("") << 256;
    // 2000 × 2000 is over 8 MB whole.
    QTest::newRow("over the limit") << "big.png" << encode(quadrants(QSize(2000, 2000)), "png") << 8;
    // Refused even at 100 MB, and with far more scans than the 1000 of the refusal sentence.
    QTest::newRow("progressive JPEG of 20000 scans") << "scans.jpg" << manyScansJpeg(quadrants(QSize(64, 64)), 20000) << 100;
    // Their readers stop at the cut, or at the first damaged check sum.
    const QByteArray png = encode(cameraLike(QSize(400, 300)), "png");
    QTest::newRow("PNG cut at 50 %") << "cut.png" << png.left(png.size() / 2) << 256;
    const QByteArray tiff = tiff16(cameraLike(QSize(400, 300)), 16);
    QTest::newRow("TIFF cut at 50 %") << "cut.tif" << tiff.left(tiff.size() / 2) << 256;
}

void TestImaging::largeLegacyPicturesConvert_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QImage picture = quadrants(QSize(4000, 3000));
    QTest::newRow("12-MP XBM") << "gross.xbm" << encode(picture.convertToFormat(QImage::Format_Mono), "xbm");
    QTest::newRow("12-MP XPM of four colours") << "gross.xpm" << encode(picture.convertToFormat(QImage::Format_Indexed8), "xpm");
}

// XBM and XPM files are counted with what Qt's readers hold of them (bits, a byte a pixel and a
// table of colours), so a 12-MP one converts within the budget.
void TestImaging::largeLegacyPicturesConvert()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(name);
    QVERIFY(writeFile(path, bytes));
    const Imaging::Loaded loaded = Imaging::load(path, 580);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.sourceSize, QSize(4000, 3000));
    QCOMPARE(loaded.image.size(), QSize(580, 435));
}

namespace {

// The bytes with every 997th of their middle third flipped.
QByteArray flipped(QByteArray bytes)
{
    // From a third to two thirds of the length, every 997th byte is XORed with 0x5a: for 30000
    // bytes, those at 10000, 10997, … below 20000.
    for (qsizetype i = bytes.size() / 3; i < bytes.size() * 2 / 3; i += 997)
        bytes[i] = char(bytes.at(i) ^ 0x5a);
    return bytes;
}

// Rounded down: 1000 bytes at 99 % keep 990.
QByteArray cut(const QByteArray &bytes, int percent) { return bytes.left(bytes.size() * percent / 100); }

} // namespace

void TestImaging::damagedPictureIsNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("damaged");
    const QImage photo = cameraLike(QSize(800, 600));
    const QByteArray jpeg = encode(photo, "jpeg");
    const QByteArray progressive = progressiveJpeg(photo, false);
    const QByteArray bmp = encode(photo, "bmp");
    const QByteArray rle = rleBmp(QSize(800, 600));
    const QByteArray gif = encode(photo, "gif");
    // Cut early, midway and just before the end.
    for (const int percent : { 10, 50, 99 }) {
        QTest::addRow("JPEG cut at %d %%", percent) << "cut.jpg" << cut(jpeg, percent) << true;
        QTest::addRow("GIF cut at %d %%", percent) << "cut.gif" << cut(gif, percent) << true;
    }
    QTest::newRow("progressive JPEG cut at 50 %") << "cut.jpg" << cut(progressive, 50) << true;
    // libtiff writes the profile after the directory, at the end: the cut takes only the profile.
    const QByteArray cmyk = cmykTiff(photo.convertToFormat(QImage::Format_RGBA8888), cmykIccProfile(64 * 1024));
    // Only the profile's last bytes are lost; the picture data is whole, yet the file must be
    // named damaged.
    QTest::newRow("CMYK TIFF with its profile cut at 99 %") << "cut.tif" << cut(cmyk, 99) << true;
    QTest::newRow("whole CMYK TIFF with its profile") << "whole.tif" << cmyk << false;
    QTest::newRow("JPEG with flipped bytes") << "flipped.jpg" << flipped(jpeg) << true;
    QTest::newRow("BMP cut at 50 %") << "cut.bmp" << cut(bmp, 50) << true;
    QTest::newRow("BMP cut at 99 %") << "cut.bmp" << cut(bmp, 99) << true;
    QTest::newRow("run-length BMP cut at 50 %") << "cut.bmp" << cut(rle, 50) << true;
    // Only the last two bytes are missing.
    QTest::newRow("run-length BMP cut before its end") << "cut.bmp" << rle.chopped(2) << true;
    // Whole pictures, also those that readers complain of without a loss.
    QTest::newRow("whole JPEG") << "whole.jpg" << jpeg << false;
    QTest::newRow("whole progressive JPEG") << "whole.jpg" << progressive << false;
    // The end marker FF D9 follows two stray zero bytes.
    QTest::newRow("JPEG with bytes before its end marker")
        << "junk.jpg" << jpeg.chopped(2) + QByteArray("\0\0\xff\xd9", 4) << false;
    // After its JFIF block, which Qt writes with 16 bytes.
    QTest::newRow("JPEG with bytes between its header's markers")
        << "junk.jpg" << jpeg.left(20) + QByteArray(100, 0) + jpeg.mid(20) << false;
    QTest::newRow("whole BMP") << "whole.bmp" << bmp << false;
    QTest::newRow("whole run-length BMP") << "whole.bmp" << rle << false;
    QTest::newRow("whole GIF") << "whole.gif" << gif << false;
    // The trailer is the GIF's last byte.
    QTest::newRow("GIF without its trailer") << "whole.gif" << gif.chopped(1) << false;
}

// A file cut short or with damaged picture data is read as far as it goes, and named: what
// libjpeg warns of, where Qt's readers of BMP and GIF say nothing.
void TestImaging::damagedPictureIsNamed()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, damaged);
    const QString path = m_dir.filePath(name);
    QVERIFY(writeFile(path, bytes));
    // Checked read whole and fitted to 580.
    for (const int fit : { 0, 580 }) {
        const Imaging::Loaded loaded = Imaging::load(path, fit);
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.sourceSize, QSize(800, 600));
        // A damage report exactly for the damaged rows, none for the whole ones.
        QCOMPARE(!loaded.damage.isEmpty(), damaged);
        if (damaged)
            QVERIFY2(loaded.damage.startsWith(QDir::toNativeSeparators(path) + QStringLiteral(" ist beschädigt oder unvollständig")),
                     qPrintable(loaded.damage));
    }
    if (damaged)
        checkSaidIn(path, [&] { return Imaging::load(path).damage; });
}

void TestImaging::gifReadInRows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QImage photo = cameraLike(QSize(300, 200));
    QTest::newRow("photo") << gifOf(photo, false);
    QTest::newRow("interlaced photo") << gifOf(photo, true);
    // 13 rows fall unevenly into the four interlace passes.
    QTest::newRow("interlaced, 13 rows") << gifOf(cameraLike(QSize(37, 13)), true);
    QTest::newRow("one row") << gifOf(cameraLike(QSize(50, 1)), true);
    // Colour entry 1 is transparent.
    QTest::newRow("transparent entry") << gifOf(quadrants(QSize(64, 48)), false, 1);
    // One colour compresses into very little data.
    QTest::newRow("compressed, one colour") << oneColourGif(QSize(333, 77), qRgb(10, 200, 30));
}

// A GIF is read a row at a time into the reducer, each pixel as Qt's reader gives it.
void TestImaging::gifReadInRows()
{
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(QStringLiteral("bild.gif"));
    QVERIFY(writeFile(path, bytes));
    // Qt's own decode is the reference, compared in premultiplied ARGB.
    const QImage qt = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!qt.isNull());
    const Imaging::Loaded loaded = Imaging::load(path);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QVERIFY(loaded.damage.isEmpty());
    // Read whole, Imaging's pixels must equal Qt's exactly.
    QCOMPARE(loaded.image.convertToFormat(QImage::Format_ARGB32_Premultiplied), qt);
    const Imaging::Loaded fitted = Imaging::load(path, 20);
    QCOMPARE(fitted.image.size(), Imaging::fittedSize(qt.size(), 20));
    // Fitted to 20, the result must equal what Imaging::fit makes of Qt's whole picture.
    QCOMPARE(fitted.image.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             Imaging::fit(qt, 20).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TestImaging::metadataPassedBy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("upright");
    QTest::addColumn<QColor>("upperLeft");
    const QImage picture = quadrants(QSize(400, 300));
    const QByteArray png = encode(picture, "png");
    // Four packed text chunks of 1 MB before the picture data.
    QTest::newRow("PNG with packed texts before its picture")
        << "texts.png" << pngWithTexts(png, "zTXt", 4, 1024 * 1024, true) << QSize(400, 300) << QColor(Qt::red);
    QTest::newRow("PNG with texts after its picture")
        << "after.png" << pngWithTexts(png, "iTXt", 4, 1024 * 1024, false) << QSize(400, 300) << QColor(Qt::red);
    // Tiles of 768 bytes, as libtiff's own tools read them.
    QTest::newRow("uncompressed TIFF in 16-pixel tiles") << "tiles.tif" << plainTiledTiff(picture, 16) << QSize(400, 300) << QColor(Qt::red);
    // Turned by its EXIF chunk as browsers show it.
    QTest::newRow("PNG with EXIF orientation 6")
        << "exif6.png" << pngWithExifOrientation(png, 6) << QSize(300, 400) << QColor(Qt::blue);
    // The EXIF block in little-endian byte order.
    QTest::newRow("PNG with EXIF orientation 8, little-endian")
        << "exif8.png" << pngWithExifOrientation(png, 8, true) << QSize(300, 400) << QColor(Qt::green);
    QTest::newRow("PNG with EXIF orientation 1")
        << "exif1.png" << pngWithExifOrientation(png, 1) << QSize(400, 300) << QColor(Qt::red);
    QTest::newRow("TIFF with a large XMP packet")
        << "xmp.tif" << tiffWithTag(picture, 700, 8 * 1024 * 1024) << QSize(400, 300) << QColor(Qt::red);
    QTest::newRow("TIFF with a large description, turned")
        << "text.tif" << tiffWithTag(picture, 270, 8 * 1024 * 1024, 6) << QSize(300, 400) << QColor(Qt::blue);
    QTest::newRow("TIFF with a large Photoshop block, turned")
        << "psd.tif" << tiffWithTag(picture, 34377, 8 * 1024 * 1024, 6) << QSize(300, 400) << QColor(Qt::blue);
}

// What no decode uses is passed by, and the picture comes out as without it: its size, its
// orientation, its pixels; measured as it is read.
void TestImaging::metadataPassedBy()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, upright);
    QFETCH(QColor, upperLeft);
    const QString path = m_dir.filePath(name);
    QVERIFY(writeFile(path, bytes));
    // pictureSize reports the upright size.
    QCOMPARE(Imaging::pictureSize(path), upright);
    const Imaging::Loaded loaded = Imaging::load(path);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QVERIFY(loaded.damage.isEmpty());
    QCOMPARE(loaded.image.size(), upright);
    QVERIFY(near(loaded.image.pixelColor(3, 3), upperLeft, 40));
    // Fitted to 100, the upright size decides the long side.
    QCOMPARE(Imaging::load(path, 100).image.size(), Imaging::fittedSize(upright, 100));
}

void TestImaging::madeFromReadsTheMark_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("source");
    for (const char *format : { "jpeg", "png" }) {
        QTest::addRow("%s, short name", format) << QByteArray(format) << QStringLiteral("bild.jpg");
        QTest::addRow("%s, long name with umlauts", format)
            << QByteArray(format) << QStringLiteral("Urlaub am Wörthersee mit Übernachtung in der Hütte, Tag 3.jpg");
        QTest::addRow("%s, name in other scripts", format) << QByteArray(format) << QStringLiteral("東京タワー.png");
    }
}

// The program's mark of a derived picture reads back as written, whatever the source's name.
void TestImaging::madeFromReadsTheMark()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, source);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    const QImage picture = quadrants(QSize(40, 30));
    // Both writers take the source name as their last argument.
    QVERIFY(format == "jpeg" ? Imaging::writeJpeg(picture, out, 30, nullptr, Qt::white, source)
                             : Imaging::writePng(picture, out, nullptr, source));
    const QString path = m_dir.filePath(QStringLiteral("marked.") + format);
    QVERIFY(writeFile(path, bytes));
    // The name read back must be identical, umlauts and other scripts included.
    QCOMPARE(Imaging::madeFrom(path), source);
    // The same picture written without the mark gives an empty name.
    QVERIFY(writeFile(path, encode(picture, format.constData())));
    QCOMPARE(Imaging::madeFrom(path), QString());
}

void TestImaging::loadRefuses()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, limitMb);
    const QString path = m_dir.filePath(name);
    // The "missing" row has no file.
    if (name != QLatin1String("missing.jpg"))
        QVERIFY(writeFile(path, bytes));
    // Fit 0 and the row's limit.
    const Imaging::Loaded loaded = Imaging::load(path, 0, limitMb);
    QVERIFY(!loaded.ok());
    QVERIFY(!loaded.error.isEmpty());
    // Why a cut file is refused is said in the interface language, not in its decoder's words.
    if (name.startsWith(QLatin1String("cut.")))
        checkSaidIn(path, [&] { return Imaging::load(path, 0, limitMb).error; });
}

void TestImaging::checkSaidIn(const QString &path, const std::function<QString()> &sentence)
{
    for (const bool english : { false, true }) {
        // Forces the language the sentence is made in.
        setEnglishProbe([english] { return english; });
        QString said = sentence();
        // Reset to nullptr so later tests use the default language again.
        setEnglishProbe(nullptr);
        QVERIFY(said.contains(QDir::toNativeSeparators(path)));
        // The reason, in parentheses after the sentence that names the file.
        said = said.mid(said.indexOf(u'(') + 1).remove(QRegularExpression(QStringLiteral("\\b(JPEG|PNG|TIFF)\\b")));
        // The pattern fixture::otherLanguageWords gives for the language tag must find nothing in
        // the reason.
        const QRegularExpressionMatch other = fixture::otherLanguageWords(english ? QStringLiteral("ENG") : QStringLiteral("GER")).match(said);
        QVERIFY2(!other.hasMatch(), qPrintable(said));
    }
}

void TestImaging::turnWithinTheLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("limitMb");
    // The 2000 × 3000 source with EXIF 6 is 3000 × 2000 upright, and turning it once more changes
    // which corner goes where.
    QTest::addColumn<bool>("upsideDown"); // the file's own orientation turns it once already
    // 3000 × 2000: 23 MB whole at 8 bits, more than each limit below leaves.
    const QImage picture = quadrants(QSize(3000, 2000));
    // Each limit is below the whole picture but enough for its bands.
    QTest::newRow("baseline JPEG") << encode(picture, "jpeg") << 8 << false;
    QTest::newRow("JPEG turned by its EXIF") << withExifOrientation(encode(quadrants(QSize(2000, 3000)), "jpeg"), 6) << 8 << true;
    QTest::newRow("progressive JPEG 4:2:0") << progressiveJpeg(picture, false) << 24 << false;
    QTest::newRow("progressive JPEG 4:4:4") << progressiveJpeg(picture, true) << 40 << false;
    QTest::newRow("16-bit TIFF in tiles") << tiff16(picture, 0, 256) << 8 << false;
    QTest::newRow("PNG") << encode(picture, "png") << 8 << false;
}

// The turn command's picture is turned a band at a time, so one that is larger than the limit
// whole turns all the same, at its full size.
void TestImaging::turnWithinTheLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, limitMb);
    QFETCH(bool, upsideDown);
    // Named after the row with its spaces removed, so each row writes its own file.
    const QString path = m_dir.filePath(QStringLiteral("turn.%1").arg(QTest::currentDataTag()).remove(QLatin1Char(' ')));
    const QString target = m_dir.filePath(QStringLiteral("turned.jpg"));
    QVERIFY(writeFile(path, bytes));
    // First confirms the picture is too large to load whole at this limit.
    QVERIFY(!Imaging::load(path, 0, limitMb).ok()); // too large to turn whole
    QString error;
    // Factor 10, the row's limit, and any failure reason in error.
    QVERIFY2(Imaging::saveTurned(path, target, 10, &error, limitMb), qPrintable(error));
    QCOMPARE(Imaging::decodeBudgetInUse(), 0);
    QImageReader reader(target);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage turned = reader.read();
    // 3000 × 2000 turned once becomes 2000 × 3000.
    QCOMPARE(turned.size(), QSize(2000, 3000));
    // Clockwise: the lower left corner comes to the upper left.
    const QColor ul = upsideDown ? Qt::white : Qt::blue, ur = upsideDown ? Qt::blue : Qt::red,
                 ll = upsideDown ? Qt::green : Qt::white, lr = upsideDown ? Qt::red : Qt::green;
    QVERIFY(near(turned.pixelColor(5, 5), ul, 12));
    QVERIFY(near(turned.pixelColor(1994, 5), ur, 12));
    QVERIFY(near(turned.pixelColor(5, 2994), ll, 12));
    QVERIFY(near(turned.pixelColor(1994, 2994), lr, 12));
}

// A picture the band decoders leave to Qt (32-bit floating-point samples) is turned whole, also
// when the whole and a band would not fit in the budget together.
void TestImaging::turnOfAPictureDecodedWhole()
{
    const QString path = m_dir.filePath(QStringLiteral("float.tif"));
    const QString target = m_dir.filePath(QStringLiteral("float-turned.jpg"));
    // 2500 × 2000 at 16 bytes a pixel and its 8-bit copy: all but 5 MB of the budget.
    QVERIFY(writeFile(path, floatTiff(quadrants(QSize(2500, 2000)))));
    QVERIFY(QImageReader(path).canRead());
    // Shared, so the state the detached thread writes stays alive even if the test ends first.
    auto turned = std::make_shared<std::atomic<int>>(0); // 1 turned, 2 failed
    auto error = std::make_shared<QString>();
    // Detached: a turn that waits for itself would never end.
    std::thread([path, target, turned, error] {
        QString why;
        const bool ok = Imaging::saveTurned(path, target, 10, &why);
        *error = why;
        *turned = ok ? 1 : 2;
    }).detach();
    // Up to 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(turned->load() != 0, 60000);
    QVERIFY2(turned->load() == 1, qPrintable(*error));
    QCOMPARE(Imaging::decodeBudgetInUse(), 0);
    const QImage result(target);
    // 2500 × 2000 turned becomes 2000 × 2500, with blue at the upper left and red at the upper
    // right.
    QCOMPARE(result.size(), QSize(2000, 2500));
    QVERIFY(near(result.pixelColor(5, 5), Qt::blue, 12));
    QVERIFY(near(result.pixelColor(1994, 5), Qt::red, 12));
}

void TestImaging::waitingDecodeHoldsNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QImage picture = quadrants(QSize(300, 200));
    QImage inks(300, 200, QImage::Format_RGBA8888);
    inks.fill(QColor(0, 255, 0, 0));
    const QByteArray cmyk = cmykIccProfile(4 * 1024 * 1024), rgb = rgbIccProfile(4 * 1024 * 1024);
    QTest::newRow("CMYK JPEG") << "wait.jpg" << cmykJpeg(inks, true, cmyk);
    QTest::newRow("RGB JPEG") << "wait-rgb.jpg" << jpegWithProfile(picture, rgb);
    QTest::newRow("PNG") << "wait.png" << pngWithProfile(picture, rgb);
    QTest::newRow("CMYK TIFF") << "wait.tif" << cmykTiff(inks, cmyk);
    QTest::newRow("GIF") << "wait.gif" << encode(picture, "gif");
}

// A decode that waits for the budget while others use it holds nothing of its file meanwhile:
// neither the open file nor its header and profile.
void TestImaging::waitingDecodeHoldsNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(name);
    QVERIFY(writeFile(path, bytes));
    // Counts this process's open file descriptors in /proc/self/fd.
    const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); };
    // A long decode holds the whole budget.
    auto running = std::make_unique<Imaging::Detail::BudgetReservation>(qint64(Imaging::kAllocationLimitMb) * 1024 * 1024);
    const qsizetype files = openFiles();
    Imaging::Loaded loaded;
    // The decode runs on its own thread and blocks until the budget is free.
    std::thread decode([&] { loaded = Imaging::load(path, 150); });
    // Waits up to 10 seconds until exactly one decode waits.
    const bool waited = QTest::qWaitFor([] { return Imaging::Detail::decodesWaiting() == 1; }, 10000);
    // Counted while it still waits, before the budget is released.
    const qsizetype filesWhileWaiting = openFiles();
    running.reset();
    // Joined before the checks, so loaded is written and no QVERIFY leaves the thread running.
    decode.join();
    QVERIFY(waited);
    // The waiting decode kept no file open.
    QCOMPARE(filesWhileWaiting, files);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    // 300 × 200 fitted to 150 is 150 × 100.
    QCOMPARE(loaded.image.size(), QSize(150, 100));
    QCOMPARE(Imaging::decodeBudgetInUse(), 0);
}

// The import measures its pictures in the window's thread: a JPEG, profile or not, is measured
// while decodes hold the whole budget.
void TestImaging::measuringAJpegNeverWaits()
{
    const QString path = m_dir.filePath(QStringLiteral("measured.jpg"));
    // EXIF orientation 6, so the measured size is 200 × 300.
    QVERIFY(writeFile(path, withExifOrientation(jpegWithProfile(quadrants(QSize(300, 200)), rgbIccProfile(4 * 1024 * 1024)), 6)));
    // The whole budget is held while the measuring runs.
    auto running = std::make_unique<Imaging::Detail::BudgetReservation>(qint64(Imaging::kAllocationLimitMb) * 1024 * 1024);
    QSize size;
    std::atomic<bool> measured = false;
    std::thread measure([&] {
        size = Imaging::pictureSize(path);
        measured = true;
    });
    // Until it is measured, or waits.
    static_cast<void>(QTest::qWaitFor([&] { return measured.load() || Imaging::Detail::decodesWaiting() > 0; }, 10000));
    // Recorded before the release, which would let a waiting measure finish too.
    const bool measuredWhileHeld = measured.load();
    running.reset();
    measure.join();
    // Measured while the budget was held, so it never waited.
    QVERIFY(measuredWhileHeld);
    QCOMPARE(size, QSize(200, 300));
}

void TestImaging::rotate()
{
    const QImage source = quadrants(QSize(40, 20));
    const QImage turned = Imaging::rotate(source, 90);
    QCOMPARE(turned.size(), QSize(20, 40));
    // Clockwise: the lower-left corner (blue) comes to the upper left.
    QCOMPARE(turned.pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(turned.pixelColor(19, 0), QColor(Qt::red));
    QCOMPARE(turned.pixelColor(19, 39), QColor(Qt::green));
    const QImage twice = Imaging::rotate(turned, 90);
    // Two quarter turns equal one half turn.
    QCOMPARE(twice, Imaging::rotate(source, 180));
    QCOMPARE(twice.pixelColor(0, 0), QColor(Qt::white));
    // A full turn gives the picture back unchanged.
    QCOMPARE(Imaging::rotate(source, 360), source);
}

void TestImaging::combineCopiesPixels()
{
    QImage target(10, 10, QImage::Format_ARGB32);
    target.fill(Qt::yellow);
    QImage source(4, 4, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    source.setPixelColor(1, 1, Qt::red);
    // Copies the 3 × 3 area of source from (1, 1) into target at (5, 5); source (1, 1) lands on
    // target (5, 5).
    Imaging::combine(target, QRect(5, 5, 3, 3), source, QPoint(1, 1));
    QCOMPARE(target.pixelColor(5, 5), QColor(Qt::red));
    // Target (6, 6) takes source (2, 2), transparent.
    QCOMPARE(target.pixelColor(6, 6).alpha(), 0); // replaced, not blended
    // (8, 8) lies outside the 3 × 3 area from (5, 5).
    QCOMPARE(target.pixelColor(8, 8), QColor(Qt::yellow));
    // The filled area covers x 0 to 1, y 0 to 2: (1, 2) is inside, (2, 2) is not.
    Imaging::fillRect(target, QRect(0, 0, 2, 3), Qt::black);
    QCOMPARE(target.pixelColor(1, 2), QColor(Qt::black));
    QCOMPARE(target.pixelColor(2, 2), QColor(Qt::yellow));
}

void TestImaging::jpegQuality_data()
{
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("quality");
    QTest::newRow("0") << 0 << 100;
    // Quality is 100 minus the factor: 30 gives 70.
    QTest::newRow("30") << 30 << 70;
    QTest::newRow("99") << 99 << 1;
    // Clamped to 1 to 100: 150 gives 1 and -20 gives 100.
    QTest::newRow("above 99") << 150 << 1;
    QTest::newRow("negative") << -20 << 100;
}

void TestImaging::jpegQuality()
{
    QFETCH(int, factor);
    QFETCH(int, quality);
    QCOMPARE(Imaging::jpegQuality(factor), quality);
}

void TestImaging::saveJpegFlattensTransparency()
{
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Left half opaque black, right half transparent.
    Imaging::fillRect(image, QRect(0, 0, 30, 40), Qt::black);
    const QString path = m_dir.filePath(QStringLiteral("flat.jpg"));
    QString error;
    QVERIFY2(Imaging::saveJpeg(image, path, 10, &error), qPrintable(error));
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage back = reader.read();
    QCOMPARE(back.size(), QSize(60, 40));
    QVERIFY(near(back.pixelColor(50, 20), Qt::white, 8)); // transparent became white, not black
    QVERIFY(near(back.pixelColor(10, 20), Qt::black, 8));
    // A harder factor makes a smaller file.
    const QImage photo = cameraLike(QSize(300, 200));
    const QString soft = m_dir.filePath(QStringLiteral("soft.jpg"));
    const QString hard = m_dir.filePath(QStringLiteral("hard.jpg"));
    QVERIFY(Imaging::saveJpeg(photo, soft, 5));
    // Factor 60 (quality 40) against factor 5 (quality 95).
    QVERIFY(Imaging::saveJpeg(photo, hard, 60));
    QVERIFY(QFileInfo(hard).size() < QFileInfo(soft).size());
}

void TestImaging::saveFailureKeepsOldFile()
{
    QString error;
    // The folder does not exist, so the save fails with a reason.
    QVERIFY(!Imaging::saveJpeg(quadrants(QSize(8, 8)), m_dir.filePath(QStringLiteral("no/such/folder/x.jpg")), 30,
                               &error));
    QVERIFY(!error.isEmpty());
    // A null picture is refused, and no file is made.
    QVERIFY(!Imaging::saveJpeg(QImage(), m_dir.filePath(QStringLiteral("null.jpg")), 30, &error));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("null.jpg"))));
    // A file in a folder that its user may not write to keeps its content; the refusal is checked
    // as an ordinary user, since root writes anyway.
    UnprivilegedRun run;
    const QString kept = run.file(QStringLiteral("ro/kept.jpg"));
    QVERIFY(writeFile(kept, "old"));
    QVERIFY2(run.exec([&] {
        // The folder becomes read and enter only, for its owner.
        QVERIFY(QFile::setPermissions(run.file(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner));
        QString refused;
        // The save is refused, with a reason.
        QVERIFY(!Imaging::saveJpeg(quadrants(QSize(8, 8)), kept, 30, &refused));
        QVERIFY(!refused.isEmpty());
        QFile file(kept);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The old content is still there.
        QCOMPARE(file.readAll(), QByteArray("old"));
        QCOMPARE(QDir(run.file(QStringLiteral("ro"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList { QStringLiteral("kept.jpg") }); // no temporary file left behind
    }), qPrintable(run.message()));
}

void TestImaging::savePngKeepsPixels()
{
    QImage image(5, 5, QImage::Format_ARGB32);
    // Half transparent, so the alpha must survive the save.
    image.fill(QColor(10, 20, 30, 128));
    const QString path = m_dir.filePath(QStringLiteral("keep.png"));
    QVERIFY(Imaging::savePng(image, path));
    // Equal pixel for pixel after conversion to ARGB32: no colour or alpha lost.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_ARGB32), image);
}

QTEST_GUILESS_MAIN(TestImaging)
#include "tst_imaging.moc"
