/*
 * Encodes a picture as a GIF87a file of one fixed form and writes it to disk. toIndexed turns any
 * picture into 8-bit indices, keeping an indexed picture's own table or mapping each channel
 * through levelOf into the 125-colour fixed palette. encode then writes the header and colour
 * table and LZW-codes each row with 9-bit codes through BitWriter and a Dictionary. It cuts the
 * code stream into sub-blocks. GIF::SaveGIF and writeGif pass those bytes to a QSaveFile, or for
 * writeGif into a FileBatch.
 */
#include "gifwriter.h"

#include "exportrules.h"
#include "filebatch.h"
#include "imaging.h"
#include "uilanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <vector>

namespace Gif {

namespace {

// With minimum code size 8, codes 0 to 255 are pixels, 256 clears and 257 ends; new entries start
// at 258.
constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstEntry = 258;
// 258 + 253 = 511 codes at most, so every code fits in kCodeBits = 9 bits and the width never has
// to grow.
constexpr int kMaxEntries = 253;
constexpr int kCodeBits = 9;

// The level number (0 to 4) of each channel value: nearest of 0, 64, 128, 192, 255, a tie
// going to the lower level.
const std::array<quint8, 256> &levelOf()
{
    // Built once on first use. The strict "<" keeps the lower level on a tie: 32 maps to level 0,
    // while 224 maps to level 4 because 255 is one nearer than 192.
    static const std::array<quint8, 256> table = [] {
        constexpr int levels[5] = { 0, 64, 128, 192, 255 };
        std::array<quint8, 256> t {};
        for (int v = 0; v < 256; ++v) {
            int best = 0;
            for (int l = 1; l < 5; ++l)
                if (std::abs(v - levels[l]) < std::abs(v - levels[best]))
                    best = l;
            t[size_t(v)] = quint8(best);
        }
        return t;
    }();
    return table;
}

// Appends codes of kCodeBits bits, least significant bit first.
class BitWriter
{
public:
    explicit BitWriter(QByteArray &out) : m_out(out) { }
    void write(int code)
    {
        // At most 7 leftover bits plus 9 new ones are pending, so 16 bits fit easily. Example:
        // code 256 with nothing pending appends byte 0x00 and keeps 1 bit.
        m_acc |= quint32(code) << m_bits;
        m_bits += kCodeBits;
        while (m_bits >= 8) {
            m_out.append(char(m_acc & 0xff));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    void flush()
    {
        // Pads the last partial byte with zero bits. Resetting lets the writer start clean, though
        // encode flushes only once.
        if (m_bits > 0)
            m_out.append(char(m_acc & 0xff));
        m_acc = 0;
        m_bits = 0;
    }

private:
    QByteArray &m_out;
    quint32 m_acc = 0;
    int m_bits = 0;
};

// The dictionary of one row or part of a row: (prefix code, pixel) → code. A generation
// number per slot empties it in one step.
class Dictionary
{
public:
    // One slot for each possible (prefix, pixel) pair: prefixes run below 258 + 253, pixels below
    // 256.
    Dictionary() : m_stamp(size_t(kFirstEntry + kMaxEntries) * 256, 0), m_code(m_stamp.size(), 0) { }
    void clear()
    {
        // Stamps start at 0 and the generation at 1, so a fresh slot never matches. Each clear
        // makes every earlier stamp stale without touching the vectors.
        ++m_generation;
        m_count = 0;
    }
    int count() const { return m_count; }
    int find(int prefix, int pixel) const
    {
        const size_t slot = size_t(prefix) * 256 + size_t(pixel);
        return m_stamp[slot] == m_generation ? m_code[slot] : -1;
    }
    void add(int prefix, int pixel)
    {
        const size_t slot = size_t(prefix) * 256 + size_t(pixel);
        m_stamp[slot] = m_generation;
        // Codes are handed out in order: the first entry after a clear is 258.
        m_code[slot] = quint16(kFirstEntry + m_count);
        ++m_count;
    }

private:
    std::vector<quint32> m_stamp;
    std::vector<quint16> m_code;
    quint32 m_generation = 1;
    int m_count = 0;
};

// GIF stores its 16-bit fields low byte first.
void appendWord(QByteArray &out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// rows × 100 / height, to the nearest whole number, a half to the even one.
int percentOf(int rows, int height)
{
    const qint64 n = qint64(rows) * 100;
    qint64 q = n / height;
    const qint64 twice = 2 * (n % height);
    // Example: rows 10, height 80 gives n 1000, q 12 and a remainder of 40. twice equals height
    // and q is even, so 12.5 rounds to 12. height must be above 0, which encode ensures.
    if (twice > height || (twice == height && (q % 2) == 1))
        ++q;
    return int(q);
}

} // namespace

const std::array<QRgb, 256> &fixedPalette()
{
    static const std::array<QRgb, 256> palette = [] {
        constexpr int levels[5] = { 0, 64, 128, 192, 255 };
        std::array<QRgb, 256> p;
        // Entries 125 to 255 stay black; only 5 × 5 × 5 entries are set.
        p.fill(qRgb(0, 0, 0));
        for (int b = 0; b < 5; ++b)
            for (int g = 0; g < 5; ++g)
                for (int r = 0; r < 5; ++r)
                    p[size_t(25 * b + 5 * g + r)] = qRgb(levels[r], levels[g], levels[b]);
        return p;
    }();
    return palette;
}

int fixedPaletteIndex(QRgb colour)
{
    const std::array<quint8, 256> &level = levelOf();
    // Example: (255, 128, 0) gives levels r 4, g 2, b 0, so the index is 0 + 10 + 4 = 14.
    return 25 * level[size_t(qBlue(colour))] + 5 * level[size_t(qGreen(colour))] + level[size_t(qRed(colour))];
}

QImage toIndexed(const QImage &pic)
{
    if (pic.isNull() || pic.width() <= 0 || pic.height() <= 0)
        return QImage();
    if (pic.format() == QImage::Format_Indexed8) {
        QImage out = pic;
        QList<QRgb> table = pic.colorTable();
        // The table is padded to 256 entries with black, and qRgb makes every entry opaque, since
        // GIF has no alpha.
        table.resize(256, qRgb(0, 0, 0));
        for (QRgb &c : table)
            c = qRgb(qRed(c), qGreen(c), qBlue(c));
        out.setColorTable(table);
        return out;
    }
    // Transparent areas laid on white, as for a JPEG of the picture.
    const QImage src = pic.hasAlphaChannel() ? Imaging::flattened(pic).convertToFormat(QImage::Format_RGB32)
                                             : pic.convertToFormat(QImage::Format_RGB32);
    QImage out(src.size(), QImage::Format_Indexed8);
    const std::array<QRgb, 256> &palette = fixedPalette();
    out.setColorTable(QList<QRgb>(palette.begin(), palette.end()));
    const std::array<quint8, 256> &level = levelOf();
    const int w = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        uchar *line = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const QRgb c = in[x];
            // The same index formula as fixedPaletteIndex, inlined per pixel.
            line[x] = uchar(25 * level[size_t(qBlue(c))] + 5 * level[size_t(qGreen(c))] + level[size_t(qRed(c))]);
        }
    }
    return out;
}

std::optional<QByteArray> encode(const QImage &pic, QString *error, const std::function<void(int)> &progress)
{
    auto fail = [error](const QString &text) -> std::optional<QByteArray> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (pic.isNull() || pic.width() <= 0 || pic.height() <= 0)
        return fail(uiText(QStringLiteral("Das Bild ist leer."), QStringLiteral("The picture is empty.")));
    if (pic.width() > MaxSide || pic.height() > MaxSide)
        return fail(uiText(QStringLiteral("Das Bild ist mit %1 × %2 Pixeln zu groß für eine GIF-Datei (höchstens %3)."),
                           QStringLiteral("At %1 × %2 pixels the picture is too large for a GIF file (at most %3)."))
                        .arg(pic.width())
                        .arg(pic.height())
                        .arg(MaxSide));
    const QImage indexed = toIndexed(pic);
    const int width = indexed.width();
    const int height = indexed.height();

    QByteArray out;
    // Reserves about 10 bits per pixel plus 4 bytes per row, capped at 2^28 bytes, on top of about
    // 800 bytes of header and table.
    out.reserve(800 + int(qMin<qint64>(qint64(width) * height * 10 / 8 + height * 4, 1 << 28)));
    out.append("GIF87a", 6);
    appendWord(out, width);
    appendWord(out, height);
    // 0xF7: global colour table present, 8-bit colour resolution, unsorted, 2^(7+1) = 256 entries.
    // It is followed by background index 0 and aspect ratio 0.
    out.append(char(0xF7));
    out.append(char(0));
    out.append(char(0));
    const QList<QRgb> table = indexed.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb c = table.value(i, qRgb(0, 0, 0));
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // 0x2C starts the image descriptor at position 0,0 with the full size.
    out.append(char(0x2C));
    appendWord(out, 0);
    appendWord(out, 0);
    appendWord(out, width);
    appendWord(out, height);
    // Flags 0x07 set no local colour table and no interlace. LZW minimum code size 8 follows.
    out.append(char(0x07));
    out.append(char(8));

    // The code stream, then cut into sub-blocks.
    QByteArray data;
    data.reserve(int(qMin<qint64>(qint64(width) * height * 10 / 8 + height * 4, 1 << 28)));
    BitWriter bits(data);
    Dictionary dict;
    for (int y = 0; y < height; ++y) {
        const uchar *row = indexed.constScanLine(y);
        // Each row starts with a clear and an empty dictionary, so no entry crosses a row
        // boundary. width is at least 1, so row[0] exists.
        dict.clear();
        bits.write(kClearCode);
        int prefix = row[0];
        for (int x = 1; x < width; ++x) {
            const int p = row[x];
            const int code = dict.find(prefix, p);
            if (code >= 0) {
                prefix = code;
                continue;
            }
            bits.write(prefix);
            // When the dictionary is full, the pair is not added; a clear follows the emitted
            // prefix, and coding goes on from pixel p.
            if (dict.count() >= kMaxEntries) {
                bits.write(kClearCode);
                dict.clear();
            } else {
                dict.add(prefix, p);
            }
            prefix = p;
        }
        bits.write(prefix);
        // Example: height 25 reports 40 after row 10 and 80 after row 20; with no tenth row at the
        // end, 100 is never reported.
        if (progress && (y + 1) % 10 == 0)
            progress(percentOf(y + 1, height));
    }
    bits.write(kEndCode);
    bits.flush();

    // Each sub-block is a length byte (1 to 255) followed by that many bytes. A zero block and the
    // trailer 0x3B end the file.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const qsizetype n = qMin<qsizetype>(255, data.size() - at);
        out.append(char(n));
        out.append(data.constData() + at, n);
    }
    out.append(char(0));
    out.append(char(0x3B));
    return out;
}

} // namespace Gif

bool GIF::SaveGIF(const QImage &pic, const QString &sFileName, QString *error)
{
    // Refuses a nested call on the same object, for example from a Progress callback.
    if (m_busy) {
        if (error)
            *error = uiText(QStringLiteral("Der GIF-Schreiber schreibt schon eine Datei."),
                            QStringLiteral("The GIF writer is already writing a file."));
        return false;
    }
    m_busy = true;
    struct Release
    {
        bool &busy;
        // Clears m_busy on every return path below, including failures.
        ~Release() { busy = false; }
    } release { m_busy };

    const std::optional<QByteArray> bytes = Gif::encode(pic, error, Progress);
    if (!bytes)
        return false;
    QSaveFile file(sFileName);
    // QSaveFile writes to a temporary file; only commit puts it under sFileName, so a failure
    // leaves an existing file unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        if (error)
            *error = uiText(QStringLiteral("%1 kann nicht geschrieben werden: %2"),
                            QStringLiteral("%1 cannot be written: %2"))
                         .arg(QDir::toNativeSeparators(sFileName),
                                                                              file.errorString());
        // Discards the temporary file after a failed open, write or commit.
        file.cancelWriting();
        return false;
    }
    return true;
}

bool writeGif(const QImage &pic, const QString &path, FileBatch *batch, QString *error)
{
    // No progress callback here, unlike GIF::SaveGIF.
    const std::optional<QByteArray> encoded = Gif::encode(pic, error);
    if (!encoded)
        return false;
    // GIF87a as it is: a later run knows the picture by the content hash the register recorded.
    const QByteArray &bytes = *encoded;
    if (batch)
        return batch->add(path, bytes, error);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = uiText(QStringLiteral("%1 kann nicht geschrieben werden: %2"),
                            QStringLiteral("%1 cannot be written: %2"))
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}
