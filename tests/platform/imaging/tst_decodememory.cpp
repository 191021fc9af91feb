// What a decode really holds, against what it reserved of the decode budget. Every allocation of
// this program goes through the counting functions below (they stand in for the C library's), so
// the test sees the heap's true peak while one picture is decoded.

#include "imagedecoders.h"
#include "imaging.h"
#include "testpictures.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <malloc.h>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *pointer);
}

namespace {

std::atomic<long long> g_live { 0 };
std::atomic<long long> g_peak { 0 };

void *counted(void *pointer)
{
    if (pointer) {
        const long long now = g_live.fetch_add(static_cast<long long>(malloc_usable_size(pointer))) + static_cast<long long>(malloc_usable_size(pointer));
        long long peak = g_peak.load();
        while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
        }
    }
    return pointer;
}

void uncount(void *pointer)
{
    if (pointer)
        g_live.fetch_sub(static_cast<long long>(malloc_usable_size(pointer)));
}

} // namespace

extern "C" {
void *malloc(size_t size) { return counted(__libc_malloc(size)); }
void *calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }
void free(void *pointer)
{
    uncount(pointer);
    __libc_free(pointer);
}
void *realloc(void *pointer, size_t size)
{
    uncount(pointer);
    void *moved = __libc_realloc(pointer, size);
    if (!moved && size != 0) {
        counted(pointer); // the old block stays
        return nullptr;
    }
    return counted(moved);
}
void *memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
void *aligned_alloc(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
int posix_memalign(void **out, size_t alignment, size_t size)
{
    void *pointer = counted(__libc_memalign(alignment, size));
    if (!pointer)
        return ENOMEM;
    *out = pointer;
    return 0;
}
void *valloc(size_t size) { return counted(__libc_memalign(4096, size)); }
void *pvalloc(size_t size) { return counted(__libc_memalign(4096, (size + 4095) / 4096 * 4096)); }
}

using namespace TestPictures;


class TestDecodeMemory : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void decodeHoldsWhatItReserved_data();
    void decodeHoldsWhatItReserved();
    void measuringHoldsOnlyTheHeader_data();
    void measuringHoldsOnlyTheHeader();

private:
    QTemporaryDir m_dir;
};

void TestDecodeMemory::initTestCase() { QVERIFY(m_dir.isValid()); }

void TestDecodeMemory::decodeHoldsWhatItReserved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("fit"); // 0: whole
    const QImage photo = cameraLike(QSize(2000, 1500));
    QImage translucent = photo.convertToFormat(QImage::Format_ARGB32);
    translucent.setPixelColor(0, 0, QColor(10, 20, 30, 128));
    QImage inks(2000, 1500, QImage::Format_RGBA8888);
    inks.fill(QColor(40, 120, 30, 20));
    // Every kind Qt decodes whole, under a picture name and its own.
    QTest::newRow("animated WebP named .jpg") << "anim.jpg" << animatedWebp(photo, 2) << 580;
    QTest::newRow("animated WebP whole") << "anim.webp" << animatedWebp(photo, 2) << 0;
    QTest::newRow("lossless WebP") << "still.webp" << encode(photo, "webp", 100) << 580;
    QTest::newRow("lossy WebP with alpha") << "alpha.webp" << encode(translucent, "webp", 80) << 580;
    QTest::newRow("32-bit BMP") << "deep.bmp" << encode(translucent, "bmp") << 580;
    QTest::newRow("24-bit BMP") << "plain.bmp" << encode(photo, "bmp") << 580;
    QTest::newRow("icon holding a PNG, named .jpg") << "icon.jpg" << icoHolding(encode(photo, "png")) << 580;
    QTest::newRow("Apple icon holding a PNG") << "apple.icns" << icnsHolding("ic10", encode(photo, "png")) << 580;
    QTest::newRow("animation holding a PNG") << "anim.mng" << mngHolding(QSize(2000, 1500), encode(photo, "png")) << 580;
    QTest::newRow("GIF") << "photo.gif" << encode(photo, "gif") << 580;
    QTest::newRow("PPM") << "photo.ppm" << encode(photo, "ppm") << 580;
    QTest::newRow("XBM") << "photo.xbm" << encode(photo.convertToFormat(QImage::Format_Mono), "xbm") << 580;
    QTest::newRow("XPM") << "photo.xpm" << encode(photo.convertToFormat(QImage::Format_Indexed8), "xpm") << 580;
    QTest::newRow("XPM true colour") << "deep.xpm" << encode(photo.scaled(1000, 750), "xpm") << 580;
    // The colour profiles, with the tables Little CMS or Qt make of them.
    QTest::newRow("CMYK JPEG with a large profile") << "cmyk.jpg" << cmykJpeg(inks, true, cmykIccProfile(6 * 1024 * 1024)) << 580;
    QTest::newRow("RGB JPEG with a large profile") << "rgb.jpg" << jpegWithProfile(photo, rgbIccProfile(12 * 1024 * 1024)) << 580;
    QTest::newRow("CMYK JPEG with a large table") << "table.jpg" << cmykJpeg(inks, true, cmykTableProfile(33)) << 580;
    QTest::newRow("progressive CMYK JPEG with a table") << "progressive-cmyk.jpg"
                                                        << cmykJpeg(inks, true, cmykTableProfile(20), true) << 580;
    QTest::newRow("CMYK TIFF with a large table") << "table.tif" << cmykTiff(inks, cmykTableProfile(33)) << 580;
    QTest::newRow("CMYK TIFF with a large profile") << "cmyk.tif" << cmykTiff(inks, cmykIccProfile(6 * 1024 * 1024)) << 580;
    // Metadata the conversion does not use, before the picture data: never unpacked or read.
    QTest::newRow("PNG with packed texts before its picture")
        << "texts.png" << pngWithTexts(encode(photo, "png"), "zTXt", 8, 4 * 1024 * 1024, true) << 580;
    QTest::newRow("PNG with one large text") << "itxt.png" << pngWithTexts(encode(photo, "png"), "iTXt", 1, 24 * 1024 * 1024, true) << 580;
    QTest::newRow("TIFF with a large XMP packet") << "xmp.tif" << tiffWithTag(photo, 700, 24 * 1024 * 1024) << 580;
    QTest::newRow("TIFF with a large description") << "text.tif" << tiffWithTag(photo, 270, 24 * 1024 * 1024) << 580;
    // The band decoders.
    QTest::newRow("progressive JPEG") << "progressive.jpg" << progressiveJpeg(photo, false) << 580;
    QTest::newRow("interlaced 16-bit PNG") << "interlaced.png" << png16(photo, true) << 580;
    QTest::newRow("planar 16-bit CMYK TIFF") << "planar.tif" << cmykTiff(inks, QByteArray(), 0, true, -1, true) << 580;
    QTest::newRow("interlaced GIF") << "interlaced.gif" << gifOf(photo, true) << 580;
    QTest::newRow("GIF of 5650 × 5650") << "large.gif" << oneColourGif(QSize(5650, 5650), qRgb(200, 0, 0)) << 120;
}

// The smallest limit a picture is read within is what its decode reserved (to the megabyte); the
// heap never holds more than that above what it held before, at any moment of the decode.
void TestDecodeMemory::decodeHoldsWhatItReserved()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, fit);
    const QString path = m_dir.filePath(name);
    QVERIFY(writeFile(path, bytes));
    bytes = QByteArray();
    QVERIFY2(Imaging::load(path, fit).ok(), qPrintable(Imaging::load(path, fit).error));
    int low = 0, high = Imaging::kAllocationLimitMb; // refused at low, read at high
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        (Imaging::load(path, fit, middle).ok() ? high : low) = middle;
    }
    const long long before = g_live.load();
    g_peak = before;
    Imaging::Loaded loaded = Imaging::load(path, fit, high);
    const long long held = g_peak.load() - before;
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(Imaging::decodeBudgetInUse(), 0);
    // What the caller gets is held after the decode too: it was reserved while decoding.
    QVERIFY2(held <= qint64(high) * 1024 * 1024,
             qPrintable(QStringLiteral("read within %1 MB, held %2 MB").arg(high).arg(double(held) / 1048576, 0, 'f', 1)));
    qDebug("%s: read within %d MB, held %.1f MB", qPrintable(name), high, double(held) / 1048576);
}

void TestDecodeMemory::measuringHoldsOnlyTheHeader_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mark"); // what madeFrom reads; empty: the size is measured
    const QImage photo = cameraLike(QSize(2000, 1500));
    QTest::newRow("PNG with packed texts before its picture")
        << "texts.png" << pngWithTexts(encode(photo, "png"), "zTXt", 8, 4 * 1024 * 1024, true) << QString();
    QTest::newRow("PNG with packed texts after its picture")
        << "after.png" << pngWithTexts(encode(photo, "png"), "zTXt", 8, 4 * 1024 * 1024, false) << QString();
    QTest::newRow("PNG with one large text") << "itxt.png" << pngWithTexts(encode(photo, "png"), "iTXt", 1, 24 * 1024 * 1024, true)
                                             << QString();
    QTest::newRow("TIFF with a large XMP packet") << "xmp.tif" << tiffWithTag(photo, 700, 24 * 1024 * 1024) << QString();
    QTest::newRow("TIFF with a large Photoshop block")
        << "psd.tif" << tiffWithTag(photo, 34377, 24 * 1024 * 1024) << QString();
    QTest::newRow("animated WebP named .jpg") << "anim.jpg" << animatedWebp(photo, 2) << QString();
    QTest::newRow("lossless WebP") << "still.webp" << encode(photo, "webp", 100) << QString();
    // The program's mark after large texts: found, and nothing else unpacked.
    QByteArray mark;
    QBuffer markedPng(&mark);
    markedPng.open(QIODevice::WriteOnly);
    QVERIFY(Imaging::writePng(photo, markedPng, nullptr, QStringLiteral("urlaub.jpg")));
    mark = pngWithTexts(mark, "zTXt", 8, 4 * 1024 * 1024, true);
    QTest::newRow("mark after packed texts") << "mark.png" << mark << "urlaub.jpg";
    QByteArray jpegMark;
    QBuffer markedJpeg(&jpegMark);
    markedJpeg.open(QIODevice::WriteOnly);
    QVERIFY(Imaging::writeJpeg(photo, markedJpeg, 30, nullptr, Qt::white, QStringLiteral("urlaub.jpg")));
    // A hundred comments of 64 KB right after the start, before the program's own.
    jpegMark.insert(2, (QByteArray("\xff\xfe\xff\xff", 4) + QByteArray(65533, 'c')).repeated(100));
    QTest::newRow("mark after large comments") << "mark.jpg" << jpegMark << "urlaub.jpg";
}

// Measuring a picture (its size for the plan, the program's mark of a derived picture) holds no
// more than reading its header takes (what it reserves of the budget): texts, metadata and frames
// around the header are passed by, never unpacked or read whole.
void TestDecodeMemory::measuringHoldsOnlyTheHeader()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mark);
    const QString path = m_dir.filePath(name);
    QVERIFY(writeFile(path, bytes));
    bytes = QByteArray();
    const QByteArray format = QImageReader(path).format();
    // What a decode finds; and once before counting: the readers' plug-ins load the first time only.
    const QSize expected = Imaging::load(path).sourceSize;
    QVERIFY(expected.isValid());
    mark.isEmpty() ? void(Imaging::pictureSize(path)) : void(Imaging::madeFrom(path));
    const long long before = g_live.load();
    g_peak = before;
    QElapsedTimer clock;
    clock.start();
    if (mark.isEmpty())
        QCOMPARE(Imaging::pictureSize(path), expected);
    else
        QCOMPARE(Imaging::madeFrom(path), mark);
    const long long held = g_peak.load() - before;
    const qint64 header = Imaging::Detail::headerCost(format, path);
    QVERIFY2(held <= header, qPrintable(QStringLiteral("header %1 KB, held %2 KB").arg(header / 1024).arg(held / 1024)));
    qDebug("%s: header %lld KB, held %lld KB, %lld ms", qPrintable(name), header / 1024, held / 1024, clock.elapsed());
}

QTEST_GUILESS_MAIN(TestDecodeMemory)
#include "tst_decodememory.moc"
