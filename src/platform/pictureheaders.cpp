#include "pictureheaders.h"

#include "uilanguage.h"

#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace Imaging::Detail {

namespace {

quint32 bigEndian32(const uchar *p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }
quint32 littleEndian32(const uchar *p) { return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]; }
quint32 littleEndian16(const uchar *p) { return quint32(p[1]) << 8 | p[0]; }
quint32 littleEndian24(const uchar *p) { return quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]; }

const uchar *bytes(const QByteArray &data) { return reinterpret_cast<const uchar *>(data.constData()); }

// A file read forward a block at a time, a byte or a skip at a time.
class Forward
{
public:
    Forward(QFile &file, qint64 from) : m_file(file), m_at(from) { m_file.seek(from); }
    // The next byte, or -1 at the end of the file.
    int next()
    {
        if (m_used == m_block.size()) {
            m_block = m_file.read(64 * 1024);
            m_used = 0;
            if (m_block.isEmpty())
                return -1;
        }
        ++m_at;
        return uchar(m_block.at(m_used++));
    }
    // Passes count bytes by; false when the file ends first.
    bool skip(qint64 count)
    {
        const qint64 left = m_block.size() - m_used;
        if (count <= left) {
            m_used += qsizetype(count);
            m_at += count;
            return true;
        }
        m_at += count;
        m_block.clear();
        m_used = 0;
        return m_at <= m_file.size() && m_file.seek(m_at);
    }

private:
    QFile &m_file;
    qint64 m_at;
    QByteArray m_block;
    qsizetype m_used = 0;
};

// Whether a BMP's pixels reach as far as its header says they do.
bool bmpWhole(QFile &file)
{
    const QByteArray head = file.read(54);
    if (head.size() < 26 || !head.startsWith("BM"))
        return true; // not a picture Qt's reader would take
    const uchar *p = bytes(head);
    const qint64 offset = littleEndian32(p + 10);
    const quint32 headerSize = littleEndian32(p + 14);
    qint64 width = 0, height = 0;
    quint32 depth = 0, compression = 0;
    if (headerSize == 12) {
        width = littleEndian16(p + 18);
        height = littleEndian16(p + 20);
        depth = littleEndian16(p + 24);
    } else if (head.size() >= 34) {
        width = std::abs(qint64(qint32(littleEndian32(p + 18))));
        height = std::abs(qint64(qint32(littleEndian32(p + 22))));
        depth = littleEndian16(p + 28);
        compression = littleEndian32(p + 30);
    } else {
        return true;
    }
    // Rows of whole 32-bit words.
    if (compression == 0 || compression == 3 || compression == 6)
        return file.size() >= offset + (width * depth + 31) / 32 * 4 * height;
    if (compression != 1 && compression != 2)
        return true; // JPEG or PNG inside: their readers tell
    // Run-length coded: the runs up to the end-of-bitmap mark.
    const bool nibbles = compression == 2;
    Forward in(file, offset);
    for (;;) {
        const int count = in.next();
        const int value = in.next();
        if (count < 0 || value < 0)
            return false;
        if (count > 0)
            continue; // a run of one value
        if (value == 1)
            return true; // end of bitmap
        if (value == 0)
            continue; // end of line
        if (value == 2) {
            if (!in.skip(2))
                return false; // a jump
            continue;
        }
        // So many pixels as they stand, padded to whole words.
        const qint64 stored = nibbles ? (value + 1) / 2 : value;
        if (!in.skip(stored + (stored & 1)))
            return false;
    }
}

// Whether a GIF's first picture is whole: its data reach their closing empty block.
bool gifWhole(QFile &file)
{
    const QByteArray head = file.read(13);
    if (head.size() < 13 || !(head.startsWith("GIF87a") || head.startsWith("GIF89a")))
        return true;
    Forward in(file, 13);
    const auto table = [&](int flags) { return !(flags & 0x80) || in.skip(3 * (qint64(2) << (flags & 7))); };
    // Data sub-blocks, each led by its length, up to an empty one.
    const auto blocks = [&] {
        for (;;) {
            const int length = in.next();
            if (length <= 0)
                return length == 0;
            if (!in.skip(length))
                return false;
        }
    };
    if (!table(uchar(head.at(10))))
        return false;
    for (;;) {
        const int introducer = in.next();
        if (introducer == ',') {
            for (int i = 0; i < 8; ++i)
                if (in.next() < 0)
                    return false;
            const int flags = in.next();
            return flags >= 0 && table(flags) && in.next() >= 0 && blocks();
        }
        if (introducer != '!')
            return true; // the trailer, or no GIF any more: its reader tells
        if (in.next() < 0 || !blocks())
            return false;
    }
}

// The most a text that pictureText hands back may take, packed or unpacked.
constexpr qint64 kMostTextBytes = 64 * 1024;

// The unpacked zlib stream data, or nothing when it is broken or unpacks to more than
// kMostTextBytes.
std::optional<QByteArray> unpacked(const QByteArray &data)
{
    QByteArray out(kMostTextBytes + 1, Qt::Uninitialized);
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const qsizetype made = out.size() - qsizetype(stream.avail_out);
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    out.truncate(made);
    return out;
}

QString jpegText(QFile &file, const QString &key)
{
    const QByteArray wanted = key.toUtf8() + ": ";
    if (file.read(2) != QByteArray("\xff\xd8", 2))
        return QString();
    for (;;) {
        const QByteArray marker = file.read(4);
        if (marker.size() < 4 || uchar(marker.at(0)) != 0xff)
            return QString();
        const int type = uchar(marker.at(1));
        if (type == 0xda || type == 0xd9)
            return QString(); // the picture data begin: no comment after them counts
        const qint64 length = qint64(uchar(marker.at(2))) << 8 | uchar(marker.at(3));
        if (length < 2)
            return QString();
        if (type == 0xfe) {
            const QByteArray comment = file.read(length - 2);
            if (comment.startsWith(wanted))
                return QString::fromUtf8(comment.mid(wanted.size()));
        } else if (!file.seek(file.pos() + length - 2)) {
            return QString();
        }
    }
}

QString pngText(QFile &file, const QString &key)
{
    const QByteArray wanted = key.toLatin1();
    if (file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return QString();
    for (;;) {
        const QByteArray head = file.read(8);
        if (head.size() < 8)
            return QString();
        const qint64 length = bigEndian32(bytes(head));
        const QByteArray type = head.mid(4);
        if (type == "IDAT" || type == "IEND")
            return QString();
        const qint64 next = file.pos() + length + 4;
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            // The key and the NUL after it (a key has at most 79 letters).
            const QByteArray start = file.read(std::min<qint64>(length, 80));
            if (start.indexOf('\0') == wanted.size() && start.startsWith(wanted)) {
                if (length > kMostTextBytes)
                    return QString();
                const QByteArray rest = start.mid(wanted.size() + 1) + file.read(length - start.size());
                if (type == "tEXt")
                    return QString::fromLatin1(rest);
                if (type == "zTXt") {
                    const std::optional<QByteArray> text = rest.size() > 1 ? unpacked(rest.mid(1)) : std::nullopt;
                    return text ? QString::fromLatin1(*text) : QString();
                }
                // iTXt: packed or not, its method, the language, the translated key, the text.
                if (rest.size() < 2)
                    return QString();
                const qsizetype language = rest.indexOf('\0', 2);
                const qsizetype translated = language < 0 ? -1 : rest.indexOf('\0', language + 1);
                if (translated < 0)
                    return QString();
                const QByteArray text = rest.mid(translated + 1);
                if (rest.at(0) == 0)
                    return QString::fromUtf8(text);
                const std::optional<QByteArray> plain = unpacked(text);
                return plain ? QString::fromUtf8(*plain) : QString();
            }
        }
        if (!file.seek(next))
            return QString();
    }
}

// Tags of the first directory that no decode reads (libtiff's reading of the picture, ours of
// its inks and profile, Qt's of the kinds we hand it): everything outside the baseline and
// extension tags of the picture, and the texts among them.
bool unusedTag(quint16 tag)
{
    static const quint16 texts[] = { 269, 270, 271, 272, 285, 305, 306, 315, 316, 333, 337 };
    if (tag >= 254 && tag <= 532)
        return std::find(std::begin(texts), std::end(texts), tag) != std::end(texts);
    constexpr quint16 kProfile = 34675, kLercParameters = 50674;
    return tag != kProfile && tag != kLercParameters && !(tag >= 32995 && tag <= 32998);
}

} // namespace

WebpHeader webpHeader(const QString &path)
{
    WebpHeader found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WEBP")
        return found;
    bool extended = false;
    qint64 at = 12;
    // An extended still picture has its colour profile and alpha before its bitstream.
    for (int chunk = 0; chunk < 64 && file.seek(at); ++chunk) {
        const QByteArray head = file.read(18);
        if (head.size() < 8)
            break;
        const QByteArray type = head.left(4);
        const qint64 length = littleEndian32(bytes(head) + 4);
        const uchar *d = bytes(head) + 8;
        const qsizetype have = head.size() - 8;
        if (type == "VP8X") {
            if (have < 10)
                break;
            extended = true;
            found.animated = d[0] & 0x02;
            found.canvas = QSize(int(littleEndian24(d + 4)) + 1, int(littleEndian24(d + 7)) + 1);
            found.ok = true;
            if (found.animated)
                break;
        } else if (type == "VP8L") {
            if (have < 5 || d[0] != 0x2f)
                break;
            const quint32 bits = littleEndian32(d + 1);
            found.lossless = true;
            if (!extended)
                found.canvas = QSize(int(bits & 0x3fff) + 1, int((bits >> 14) & 0x3fff) + 1);
            found.ok = true;
            break;
        } else if (type == "VP8 ") {
            if (have < 10 || d[3] != 0x9d || d[4] != 0x01 || d[5] != 0x2a)
                break;
            if (!extended)
                found.canvas = QSize(int(littleEndian16(d + 6) & 0x3fff), int(littleEndian16(d + 8) & 0x3fff));
            found.ok = !found.canvas.isEmpty();
            break;
        } else if (!extended) {
            break; // a simple file begins with its bitstream
        }
        at += 8 + length + (length & 1);
    }
    return found;
}

qint64 xpmColours(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The first string of the file: "width height colours characters-per-pixel".
    const QByteArray head = file.read(4096);
    const qsizetype open = head.indexOf('"');
    const qsizetype close = open < 0 ? -1 : head.indexOf('"', open + 1);
    if (close < 0)
        return -1;
    const QList<QByteArray> values = head.mid(open + 1, close - open - 1).simplified().split(' ');
    bool ok = false;
    const qint64 colours = values.size() >= 4 ? values.at(2).toLongLong(&ok) : -1;
    return ok && colours > 0 ? colours : -1;
}

QString cutShort(const QByteArray &format, const QString &path)
{
    if (format != "bmp" && format != "gif")
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return (format == "bmp" ? bmpWhole(file) : gifWhole(file)) ? QString() : endsEarly();
}

QString pictureText(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray magic = file.peek(2);
    if (magic == QByteArray("\xff\xd8", 2))
        return jpegText(file, key);
    if (magic == QByteArray("\x89P", 2))
        return pngText(file, key);
    return QString();
}

int pngExifOrientation(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return 0;
    for (;;) {
        const QByteArray head = file.read(8);
        if (head.size() < 8)
            return 0;
        const qint64 length = bigEndian32(bytes(head));
        const QByteArray type = head.mid(4);
        if (type == "IDAT" || type == "IEND")
            return 0;
        if (type != "eXIf") {
            if (!file.seek(file.pos() + length + 4))
                return 0;
            continue;
        }
        // A TIFF header and its first directory; the orientation (tag 274) is a SHORT held in
        // its entry.
        const QByteArray exif = file.read(std::min<qint64>(length, 64 * 1024));
        const bool little = exif.startsWith("II");
        if (exif.size() < 8 || (!little && !exif.startsWith("MM")))
            return 0;
        const auto number = [&](qint64 at, int size) -> qint64 {
            if (at < 0 || at + size > exif.size())
                return -1;
            qint64 value = 0;
            for (int i = 0; i < size; ++i)
                value |= qint64(uchar(exif.at(at + (little ? i : size - 1 - i)))) << (8 * i);
            return value;
        };
        const qint64 directory = number(4, 4);
        const qint64 entries = number(directory, 2);
        if (number(2, 2) != 42 || entries < 0)
            return 0;
        for (qint64 i = 0; i < entries; ++i) {
            const qint64 entry = directory + 2 + 12 * i;
            if (number(entry, 2) != 274)
                continue;
            const qint64 value = number(entry + 2, 2) == 3 && number(entry + 4, 4) == 1 ? number(entry + 8, 2) : -1;
            return value >= 1 && value <= 8 ? int(value) : 0;
        }
        return 0;
    }
}

TiffLook tiffLook(const QString &path)
{
    TiffLook look;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return look;
    const QByteArray head = file.read(16);
    if (head.size() < 8)
        return look;
    const bool little = head.startsWith("II");
    if (!little && !head.startsWith("MM"))
        return look;
    const auto number = [little](const QByteArray &data, qint64 at, int size) {
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | uchar(data.at(at + (little ? size - 1 - i : i)));
        return value;
    };
    const quint64 version = number(head, 2, 2);
    const bool big = version == 43;
    if ((version != 42 && !big) || (big && head.size() < 16))
        return look;
    const int countSize = big ? 8 : 2, entrySize = big ? 20 : 12, valueSize = big ? 8 : 4;
    const quint64 directory = big ? number(head, 8, 8) : number(head, 4, 4);
    if (directory > quint64(file.size()) || !file.seek(qint64(directory)))
        return look;
    const QByteArray countBytes = file.read(countSize);
    if (countBytes.size() != countSize)
        return look;
    const quint64 entries = std::min<quint64>(number(countBytes, 0, countSize), 65535);
    const QByteArray table = file.read(qint64(entries) * entrySize);
    look.bytes = table.size();
    constexpr quint16 kProfileTag = 34675;
    for (qint64 at = 0; at + entrySize <= table.size(); at += entrySize) {
        const auto tag = quint16(number(table, at, 2));
        const quint64 type = number(table, at + 2, 2);
        const quint64 count = std::min<quint64>(number(table, at + 4, big ? 8 : 4), quint64(1) << 40);
        // Bytes, texts and undefined take a byte a value; the rest up to eight.
        const bool byteValues = type == 1 || type == 2 || type == 6 || type == 7;
        const quint64 size = count * (byteValues ? 1 : 8);
        if (size <= quint64(valueSize))
            continue; // the values stand in the entry
        if (unusedTag(tag)) {
            look.hidden << qint64(directory) + countSize + at + 2;
            continue;
        }
        if (tag == kProfileTag)
            look.profile = qint64(count);
        else // libtiff's copy of what it read, and the array it read it into (numbers widened)
            look.bytes += qint64(2 * size);
    }
    return look;
}

TiffView::TiffView(const QString &path, const QList<qint64> &hidden) : m_file(path), m_hidden(hidden)
{
    // Qt's TIFF reader leaves libtiff's own warning handler in place, which writes to standard
    // error how it passes each hidden entry by; our decoders have handlers of their own.
    static std::once_flag quiet;
    std::call_once(quiet, [] { TIFFSetWarningHandler(nullptr); });
}

bool TiffView::open(OpenMode mode)
{
    if ((mode & QIODevice::WriteOnly) || !m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void TiffView::close()
{
    QIODevice::close();
    m_file.close();
}

qint64 TiffView::size() const { return m_file.size(); }

bool TiffView::seek(qint64 position) { return QIODevice::seek(position) && m_file.seek(position); }

qint64 TiffView::readData(char *data, qint64 maxSize)
{
    const qint64 at = m_file.pos();
    const qint64 read = m_file.read(data, maxSize);
    for (const qint64 type : std::as_const(m_hidden))
        for (qint64 byte = type; byte < type + 2; ++byte)
            if (byte >= at && byte < at + read)
                data[byte - at] = 0;
    return read;
}

QString endsEarly()
{
    return uiText(QStringLiteral("die Datei endet vor dem Ende des Bildes"),
                  QStringLiteral("the file ends before the picture does"));
}

} // namespace Imaging::Detail
