/*
 * Tests the GIF writer: the fixed 256-colour palette, the bytes `Gif::encode` produces, and the
 * files `GIF::SaveGIF` writes or refuses to write. Test pictures come from seeded random RGB
 * images or indexed images with their own colour tables. Each output is decoded twice, by giflib
 * through an in-memory read callback and by Qt's reader, and compared with what `expected` derives
 * from the source picture. `codesOf` unpacks the LZW data as 9-bit codes, so the tests can check
 * exact code sequences, clear codes and end codes.
 */
#include "gifwriter.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <gif_lib.h>

namespace {

// A decoded GIF: size, colour table and indices, top row first.
struct Decoded
{
    // Set only when giflib reads the whole file and finds exactly one image and a global colour
    // table; otherwise the other fields stay at their defaults.
    bool ok = false;
    int width = 0;
    int height = 0;
    QList<QRgb> colours;
    QByteArray indices;
};

// giflib read callback: it copies up to n bytes from the front of the `QByteArray` in `UserData`
// and then removes them, so each call continues where the last one stopped. Near the end it
// returns fewer than n bytes.
int readFromBuffer(GifFileType *gif, GifByteType *to, int n)
{
    auto *src = static_cast<QByteArray *>(gif->UserData);
    const int take = int(qMin<qsizetype>(n, src->size()));
    memcpy(to, src->constData(), size_t(take));
    src->remove(0, take);
    return take;
}

// Decodes with giflib, which checks the LZW stream strictly.
Decoded decodeWithGiflib(const QByteArray &bytes)
{
    Decoded d;
    // The callback consumes the buffer, so it works on a copy and leaves the caller's bytes
    // intact.
    QByteArray buffer = bytes;
    int error = 0;
    GifFileType *gif = DGifOpen(&buffer, readFromBuffer, &error);
    if (!gif)
        return d;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SColorMap) {
        const SavedImage &img = gif->SavedImages[0];
        d.width = img.ImageDesc.Width;
        d.height = img.ImageDesc.Height;
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType &c = gif->SColorMap->Colors[i];
            d.colours << qRgb(c.Red, c.Green, c.Blue);
        }
        // `RasterBits` holds one index byte per pixel, row by row, so `width * height` bytes cover
        // the whole image.
        d.indices = QByteArray(reinterpret_cast<const char *>(img.RasterBits), d.width * d.height);
        d.ok = true;
    }
    DGifCloseFile(gif, &error);
    return d;
}

// Decodes with Qt's GIF reader.
QImage decodeWithQt(const QString &path)
{
    QImageReader reader(path, "gif");
    return reader.read();
}

// The codes of the data stream, read back 9 bits at a time (least significant bit first).
QList<int> codesOf(const QByteArray &file)
{
    QByteArray data;
    // 792 = 13 bytes of header and screen descriptor + 768 bytes of colour table (256 × 3) + 10
    // bytes of image descriptor + 1 byte of minimum code size; the length-prefixed sub-blocks
    // start here, and a zero length ends them.
    qsizetype at = 792;
    while (at < file.size()) {
        const int n = quint8(file.at(at));
        if (n == 0)
            break;
        data.append(file.mid(at + 1, n));
        at += 1 + n;
    }
    QList<int> codes;
    const qsizetype bits = data.size() * 8;
    // Reads a fixed 9 bits per code. This matches the file only while the dictionary never grows
    // past 511 entries, which `roundTrip` checks by requiring every code to be at most 510.
    for (qsizetype bit = 0; bit + 9 <= bits; bit += 9) {
        int code = 0;
        for (int i = 0; i < 9; ++i)
            if (quint8(data.at((bit + i) / 8)) & (1 << ((bit + i) % 8)))
                code |= 1 << i;
        codes << code;
        // 257 is the end code when the minimum code size is 8; any padding bits after it are
        // ignored.
        if (code == 257)
            break;
    }
    return codes;
}

QImage rgbPicture(int w, int h, quint32 seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    // A fixed seed makes each picture the same on every run, so a failing row can be reproduced.
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256)));
    return img;
}

QImage indexedPicture(int w, int h, const QList<int> &indices, const QList<QRgb> &table)
{
    QImage img(w, h, QImage::Format_Indexed8);
    img.setColorTable(table);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, uint(indices.at((y * w + x) % indices.size())));
    return img;
}

// What the file must decode to: the colour table and the index of every pixel.
void expected(const QImage &pic, QList<QRgb> &colours, QByteArray &indices)
{
    colours.clear();
    indices.clear();
    if (pic.format() == QImage::Format_Indexed8) {
        colours = pic.colorTable();
        // The file always carries 256 colours, so a short table is padded with black. A 3-colour
        // table becomes those 3 colours plus 253 black entries.
        colours.resize(256, qRgb(0, 0, 0));
        for (int y = 0; y < pic.height(); ++y)
            indices.append(reinterpret_cast<const char *>(pic.constScanLine(y)), pic.width());
        return;
    }
    // Pictures that are not indexed are mapped through the writer's fixed palette, one index per
    // pixel in row order.
    const std::array<QRgb, 256> &p = Gif::fixedPalette();
    colours = QList<QRgb>(p.begin(), p.end());
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            indices.append(char(Gif::fixedPaletteIndex(pic.pixel(x, y))));
}

} // namespace

class TestGifWriter : public QObject
{
    Q_OBJECT

private slots:
    void palette_data();
    void palette();
    void roundTrip_data();
    void roundTrip();
    void countingRow();
    void oneColour();
    void oneRowCodes();
    void progress_data();
    void progress();
    void transparencyFlattened();
    void refused_data();
    void refused();
    void replacesFile();
    void targetBelowPlainFile();
};

// The rows imply five levels per channel (0, 64, 128, 192, 255) and index = r + 5·g + 25·b. For
// example, (200, 100, 30) rounds to levels 3, 2, 0, giving 3 + 10 + 0 = 13.
void TestGifWriter::palette_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("index");
    QTest::newRow("black") << qRgb(0, 0, 0) << 0;
    QTest::newRow("pure red") << qRgb(255, 0, 0) << 4;
    QTest::newRow("pure green") << qRgb(0, 255, 0) << 20;
    QTest::newRow("pure blue") << qRgb(0, 0, 255) << 100;
    QTest::newRow("middle grey") << qRgb(128, 128, 128) << 62;
    QTest::newRow("white") << qRgb(255, 255, 255) << 124;
    QTest::newRow("200,100,30") << qRgb(200, 100, 30) << 13;
    // Each channel sits exactly halfway between two levels, and the tie goes down: 32 → 0, 96 →
    // 64, 160 → 128, giving levels 0, 1, 2.
    QTest::newRow("tie 32 to the lower level") << qRgb(32, 96, 160) << 25 * 2 + 5 * 1 + 0;
    QTest::newRow("33 to 64") << qRgb(33, 0, 0) << 1;
    // The midpoint between 192 and 255 is 223.5, so 223 rounds down to level 3 and 224 rounds up
    // to level 4: 4·5 + 3 = 23.
    QTest::newRow("223 to 192, 224 to 255") << qRgb(223, 224, 0) << 5 * 4 + 3;
}

void TestGifWriter::palette()
{
    QFETCH(QRgb, colour);
    QFETCH(int, index);
    QCOMPARE(Gif::fixedPaletteIndex(colour), index);
    const std::array<QRgb, 256> &p = Gif::fixedPalette();
    QCOMPARE(p[124], qRgb(255, 255, 255));
    QCOMPARE(p[13], qRgb(192, 128, 0));
    // Only 125 combinations exist (0 to 124); every entry after white must be black.
    for (int i = 125; i < 256; ++i)
        QCOMPARE(p[size_t(i)], qRgb(0, 0, 0));
}

void TestGifWriter::roundTrip_data()
{
    QTest::addColumn<QImage>("pic");
    QTest::newRow("1 x 1") << rgbPicture(1, 1, 1);
    QTest::newRow("one pixel wide") << rgbPicture(1, 37, 2);
    QTest::newRow("width not a multiple of four") << rgbPicture(7, 5, 3);
    QTest::newRow("random 120 x 90") << rgbPicture(120, 90, 4);
    // One 1000-pixel row of random indices makes more distinct pairs than the 253 free dictionary
    // codes (258 to 510), so the encoder must clear within the row.
    QTest::newRow("wide 1000 x 3, dictionary fills") << rgbPicture(1000, 3, 5);
    QList<QRgb> own;
    for (int i = 0; i < 256; ++i)
        own << qRgb(255 - i, (i * 7) % 256, i);
    QList<int> pattern;
    for (int i = 0; i < 61; ++i)
        pattern << (i * 11) % 256;
    QTest::newRow("indexed with its own palette") << indexedPicture(33, 17, pattern, own);
    // Three colours with indices only up to 2 exercise the padding of a short colour table in
    // `expected`.
    QTest::newRow("indexed with a short palette") << indexedPicture(5, 4, { 0, 1, 2, 1 },
                                                                    { qRgb(1, 2, 3), qRgb(200, 10, 10), qRgb(9, 9, 9) });
    QImage runs(300, 4, QImage::Format_RGB32);
    runs.fill(qRgb(10, 200, 90));
    QTest::newRow("long runs of one colour") << runs;
}

void TestGifWriter::roundTrip()
{
    QFETCH(QImage, pic);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bild.gif"));
    GIF gif;
    QString error;
    // `qPrintable(error)` shows the writer's message if the save fails.
    QVERIFY2(gif.SaveGIF(pic, path, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();

    // The fixed header.
    QCOMPARE(bytes.left(6), QByteArray("GIF87a"));
    auto word = [&](int at) { return quint8(bytes.at(at)) | (quint8(bytes.at(at + 1)) << 8); };
    QCOMPARE(word(6), pic.width());
    QCOMPARE(word(8), pic.height());
    QCOMPARE(quint8(bytes.at(10)), quint8(0xF7));
    QCOMPARE(bytes.at(11), char(0));
    QCOMPARE(bytes.at(12), char(0));
    // The image separator follows the 13-byte header and the 768-byte global colour table at
    // offset 781; the image sits at position 0,0 and is as large as the screen.
    QCOMPARE(quint8(bytes.at(781)), quint8(0x2C));
    QCOMPARE(word(782), 0);
    QCOMPARE(word(784), 0);
    QCOMPARE(word(786), pic.width());
    QCOMPARE(word(788), pic.height());
    QCOMPARE(bytes.at(790), char(0x07));
    // A minimum code size of 8 makes 256 the clear code, 257 the end code and 9 bits the starting
    // code width.
    QCOMPARE(bytes.at(791), char(8));
    QCOMPARE(bytes.right(2), QByteArray("\x00\x3B", 2));
    // Every sub-block but the last holds 255 bytes.
    qsizetype at = 792;
    QList<int> counts;
    // Walks the length-prefixed sub-blocks. Landing exactly on the zero block right before the
    // trailer byte 0x3B proves that no block is cut short or overlong.
    while (bytes.at(at) != 0) {
        counts << quint8(bytes.at(at));
        at += 1 + quint8(bytes.at(at));
    }
    QCOMPARE(at, bytes.size() - 2);
    for (int i = 0; i + 1 < counts.size(); ++i)
        QCOMPARE(counts.at(i), 255);
    const QList<int> codes = codesOf(bytes);
    QCOMPARE(codes.first(), 256);
    QCOMPARE(codes.last(), 257);
    // The encoder clears at least once per row, as `oneRowCodes` shows, so there are at least as
    // many clear codes as rows.
    QCOMPARE(codes.count(256) >= pic.height(), true);
    for (int c : codes)
        QVERIFY(c <= 510);

    QList<QRgb> colours;
    QByteArray indices;
    expected(pic, colours, indices);
    const Decoded d = decodeWithGiflib(bytes);
    QVERIFY(d.ok);
    QCOMPARE(d.width, pic.width());
    QCOMPARE(d.height, pic.height());
    QCOMPARE(d.colours, colours);
    QCOMPARE(d.indices, indices);

    const QImage q = decodeWithQt(path);
    QCOMPARE(q.size(), pic.size());
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            QCOMPARE(q.pixel(x, y) | 0xff000000u, colours.at(quint8(indices.at(y * pic.width() + x))));
}

void TestGifWriter::countingRow()
{
    // A row of 300 pixels counting up 0, 1, 2, … fills the dictionary in the middle of the row.
    QList<QRgb> grey;
    for (int i = 0; i < 256; ++i)
        grey << qRgb(i, i, i);
    QList<int> counting;
    for (int i = 0; i < 300; ++i)
        counting << i % 256;
    const QImage pic = indexedPicture(300, 1, counting, grey);
    QString error;
    const std::optional<QByteArray> bytes = Gif::encode(pic, &error);
    QVERIFY2(bytes, qPrintable(error));
    // Each literal after the first adds one entry, starting at 258. After literals 0 to 253,
    // entries 258 to 510 are used, so the next entry would be 511 and the encoder clears first.
    // The remaining 46 pixels follow as literals.
    QList<int> want { 256 };
    for (int i = 0; i <= 253; ++i)
        want << i;
    want << 256;
    for (int i = 254; i < 300; ++i)
        want << i % 256;
    want << 257;
    QCOMPARE(codesOf(*bytes), want);
    const Decoded d = decodeWithGiflib(*bytes);
    QVERIFY(d.ok);
    QByteArray indices;
    for (int i : counting)
        indices.append(char(i));
    QCOMPARE(d.indices, indices);
}

void TestGifWriter::oneColour()
{
    QImage pic(9, 3, QImage::Format_RGB888);
    pic.fill(QColor(200, 100, 30));
    const std::optional<QByteArray> bytes = Gif::encode(pic);
    QVERIFY(bytes);
    const Decoded d = decodeWithGiflib(*bytes);
    QVERIFY(d.ok);
    // (200, 100, 30) maps to index 13 in the fixed palette, so all 27 pixels must decode to 13.
    QCOMPARE(d.indices, QByteArray(27, char(13)));
    QCOMPARE(d.colours.at(124), qRgb(255, 255, 255));
    QCOMPARE(d.colours.at(125), qRgb(0, 0, 0));
    // A row of nine: 13 | 13 13 | 13 13 13 | 13 13 13, then the next row's clear code.
    QCOMPARE(codesOf(*bytes).mid(0, 6), (QList<int> { 256, 13, 258, 259, 259, 256 }));
}

void TestGifWriter::oneRowCodes()
{
    // One pixel wide: every row is the clear code and the pixel's code.
    QImage pic(1, 3, QImage::Format_RGB32);
    pic.setPixel(0, 0, qRgb(255, 0, 0));
    pic.setPixel(0, 1, qRgb(0, 255, 0));
    pic.setPixel(0, 2, qRgb(255, 255, 255));
    const std::optional<QByteArray> bytes = Gif::encode(pic);
    QVERIFY(bytes);
    // Red, green and white map to indices 4, 20 and 124.
    QCOMPARE(codesOf(*bytes), (QList<int> { 256, 4, 256, 20, 256, 124, 257 }));
}

void TestGifWriter::progress_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("calls");
    QTest::newRow("9 rows") << 9 << QList<int> {};
    QTest::newRow("20 rows") << 20 << QList<int> { 50, 100 };
    QTest::newRow("30 rows") << 30 << QList<int> { 33, 67, 100 };
    // The rows imply one call per ten finished rows, as a rounded percentage with halves rounded
    // to even: 10/80 = 12.5 gives 12, 30/80 = 37.5 gives 38, and 9 rows give no call at all.
    QTest::newRow("80 rows, a half to the even") << 80 << QList<int> { 12, 25, 38, 50, 62, 75, 88, 100 };
}

void TestGifWriter::progress()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, calls);
    QList<int> seen;
    QVERIFY(Gif::encode(rgbPicture(3, rows, 7), nullptr, [&](int p) { seen << p; }));
    QCOMPARE(seen, calls);
}

void TestGifWriter::transparencyFlattened()
{
    QImage pic(2, 1, QImage::Format_ARGB32);
    pic.setPixel(0, 0, qRgba(0, 0, 0, 0));       // fully transparent: white
    pic.setPixel(1, 0, qRgba(0, 0, 255, 128));   // half blue over white: 127,127,255
    const Decoded d = decodeWithGiflib(*Gif::encode(pic));
    QVERIFY(d.ok);
    // White is 124; half blue over white is (127, 127, 255): levels 2, 2, 4, index 112.
    QCOMPARE(d.indices, QByteArray("\x7c\x70", 2));
}

void TestGifWriter::refused_data()
{
    QTest::addColumn<QImage>("pic");
    QTest::newRow("null") << QImage();
    // 65536 does not fit the 16-bit width and height fields of the header.
    QTest::newRow("too wide") << QImage(65536, 1, QImage::Format_Indexed8);
    QTest::newRow("too high") << QImage(1, 65536, QImage::Format_Indexed8);
}

void TestGifWriter::refused()
{
    QFETCH(QImage, pic);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.gif"));
    GIF gif;
    QString error;
    QVERIFY(!gif.SaveGIF(pic, path, &error));
    QVERIFY(!error.isEmpty());
    // A refused picture must leave no file behind, not even an empty one.
    QVERIFY(!QFile::exists(path));
}

void TestGifWriter::replacesFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("alt.gif"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'x'));
    }
    GIF gif;
    QVERIFY(gif.SaveGIF(rgbPicture(4, 4, 9), path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("GIF87a"));
    QVERIFY(decodeWithGiflib(bytes).ok);
    // A 4 × 4 GIF is far smaller than 5000 bytes, so a smaller size shows that nothing of the old
    // content is left in the file.
    QVERIFY(bytes.size() < 5000);
}

void TestGifWriter::targetBelowPlainFile()
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("datei"));
    {
        QFile f(plain);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    GIF gif;
    QString error;
    // The target directory is a plain file, so the save must fail.
    QVERIFY(!gif.SaveGIF(rgbPicture(4, 4, 9), plain + QStringLiteral("/bild.gif"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(plain + QStringLiteral("/bild.gif")));
    // Listing hidden files as well shows that no temporary file was left beside the plain file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("datei") });
}

QTEST_GUILESS_MAIN(TestGifWriter)
#include "tst_gifwriter.moc"
