#include "imaging.h"

#include "areareducer.h"
#include "colourprofiles.h"
#include "imagedecoders.h"
#include "pictureheaders.h"
#include "uilanguage.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QScopeGuard>
#include <QSaveFile>
#include <QTransform>

#include <algorithm>
#include <functional>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Imaging {

QSize fittedSize(const QSize &size, int longSide)
{
    if (longSide <= 0 || size.width() <= 0 || size.height() <= 0)
        return QSize();
    const qint64 w = size.width();
    const qint64 h = size.height();
    if (w > h)
        return QSize(longSide, int(std::max<qint64>(1, std::llround(double(h) * longSide / double(w)))));
    return QSize(int(std::max<qint64>(1, std::llround(double(w) * longSide / double(h)))), longSide);
}

namespace {

// ---- decode budget ------------------------------------------------------------------------

std::mutex g_budgetMutex;
std::condition_variable g_budgetFreed;
qint64 g_budgetUsed = 0;
int g_budgetWaiting = 0;

qint64 budgetBytes() { return qint64(kAllocationLimitMb) * 1024 * 1024; }

// Large decode buffers go straight to the system and back. By default glibc raises its
// threshold for that to the size of a freed buffer, after which buffers of up to 32 MB stay in
// the heaps of the worker threads when freed, and the process keeps them all. A heap keeps up to
// twice that much free at its top: handing back every buffer just below the threshold as soon as
// it is freed (glibc's default of 128 KB) costs each thread's next picture the same memory again,
// and the whole process a round of page-table flushes each time. At 256 KB a colour profile and
// the tables Little CMS reads from it (a print profile is about a megabyte) go back too: kept
// between the blocks of each worker's heap they took 25 MB more at eight threads.
void keepLargeBuffersOutOfTheHeap()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        mallopt(M_TRIM_THRESHOLD, 2 * 1024 * 1024);
    });
#endif
}

QString cannotRead(const QString &path, const QString &why)
{
    return uiText(QStringLiteral("%1 kann nicht gelesen werden: %2"), QStringLiteral("%1 cannot be read: %2"))
        .arg(QDir::toNativeSeparators(path), why);
}

QString unreadable(const QString &path, const QString &why)
{
    return cannotRead(path, uiText(QStringLiteral("kein lesbares Bild (%1)"), QStringLiteral("not a readable picture (%1)"))
                                .arg(why));
}

QString damaged(const QString &path, const QString &why)
{
    return uiText(QStringLiteral("%1 ist beschädigt oder unvollständig; übernommen wurde, was sich lesen ließ (%2)"),
                  QStringLiteral("%1 is damaged or incomplete; what could be read was taken (%2)"))
        .arg(QDir::toNativeSeparators(path), why);
}

QString tooLarge(const QString &path, const QSize &size, int limitMb)
{
    return cannotRead(path, uiText(QStringLiteral("das Bild ist mit %1 × %2 Pixeln zu groß (Grenze beim Lesen: %3 MB)"),
                                   QStringLiteral("the picture is too large at %1 × %2 pixels (limit for reading: %3 MB)"))
                                .arg(size.width())
                                .arg(size.height())
                                .arg(limitMb));
}

// Why a file cannot be opened at all; empty when it can.
QString openProblem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return uiText(QStringLiteral("Datei nicht gefunden"), QStringLiteral("file not found"));
    if (!info.isFile())
        return uiText(QStringLiteral("keine Datei"), QStringLiteral("not a file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.error() == QFileDevice::OpenError && !info.isReadable() ? uiText(QStringLiteral("kein Leserecht"), QStringLiteral("no permission to read"))
                                                                             : file.errorString();
    return QString();
}

int bytesPerPixel(QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    return std::max(1, (depth + 7) / 8);
}

// ---- colour ------------------------------------------------------------------------------

// The picture in sRGB, untagged: an RGB profile converted, any other profile dropped.
void toSrgb(QImage &image)
{
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32
            && image.format() != QImage::Format_ARGB32_Premultiplied)
            image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    image.setColorSpace(QColorSpace());
}

// The picture brought from its own profile to sRGB: by Qt where it can read the profile, else by
// Little CMS; a profile neither can use (or of another colour model) is dropped.
void applyProfile(QImage &image, const QByteArray &icc)
{
    if (!icc.isEmpty()) {
        const QColorSpace space = QColorSpace::fromIccProfile(icc);
        if (space.isValid()) {
            image.setColorSpace(space);
        } else if (Detail::profileToSrgb(image, icc)) {
            return;
        }
    }
    toSrgb(image);
}

// The rows reduced() converts at a time, for a picture in another format than the reducer's.
constexpr int kReducedBand = 32;

// What Qt's WebP reader holds, in quarters of the picture at 4 bytes a pixel: a lossy still picture
// its frame and libwebp's planes of it (2), a lossless one its frame and libwebp's whole picture
// (2¼), an animation besides the canvas each frame is drawn on (3¼).
int webpQuarters(const QString &path)
{
    const Detail::WebpHeader header = Detail::webpHeader(path);
    if (!header.ok || header.animated)
        return 13;
    return header.lossless ? 9 : 8;
}

// What Qt's XPM reader keeps for each colour its file names (its key and colour in a table),
// with room to spare.
constexpr qint64 kXpmColourBytes = 128;

// What a picture of a kind Qt's readers decode whole holds at its peak: the reader's copy of the
// file where it reads the file whole (WebP, the icons, animations), the pictures the reader
// makes (a WebP frame, the canvas it is drawn on and libwebp's own whole picture; a GIF's screen
// and the copy it restores frames from; an icon's picture and its mask, converted; an XPM's
// picture, of one byte a pixel for up to 256 colours, else four, and its table of colours; an
// XBM's bits), and what load() makes of the result: the picture fitted (taken a few rows at a
// time, never copied whole) or, kept whole, its 8-bit copy where the reader gives another depth.
qint64 wholeDecodeCost(const QByteArray &format, const QString &path, const QSize &stored, QImage::Format decodedFormat,
                       int fitLongSide)
{
    struct Kind
    {
        const char *format;
        bool readsWholeFile;
        int quarters; // pictures, in quarters; at least 4 bytes a pixel where more than one
    };
    static const Kind kinds[] = {
        { "bmp", false, 4 }, { "dib", false, 4 }, { "pbm", false, 4 }, { "pgm", false, 4 }, { "ppm", false, 4 },
        { "tga", false, 4 }, { "wbmp", false, 4 }, { "tiff", false, 4 }, { "gif", false, 8 }, { "xbm", false, 4 },
        { "xpm", false, 4 }, { "webp", true, 13 }, { "ico", true, 12 }, { "cur", true, 12 }, { "icns", true, 12 },
        { "mng", true, 13 },
    };
    Kind kind { "", true, 13 }; // a kind not known here: as much as the most a known one holds
    for (const Kind &k : kinds)
        if (format == k.format)
            kind = k;
    int depth = bytesPerPixel(decodedFormat);
    qint64 colourTable = 0;
    // An icon or animation found by its content, whatever name Qt's reader gave it.
    if (Detail::isContainer(path)) {
        kind = Kind { "", true, 13 };
    } else if (format == "webp") {
        kind.quarters = webpQuarters(path);
    } else if (format == "xpm") {
        const qint64 colours = Detail::xpmColours(path);
        if (colours < 0)
            kind = Kind { "", true, 13 };
        depth = colours > 256 || colours < 0 ? 4 : 1;
        colourTable = std::max<qint64>(colours, 0) * kXpmColourBytes;
    }
    const qint64 pixels = qint64(stored.width()) * stored.height();
    const qint64 unit = pixels * (kind.quarters > 4 ? std::max(depth, 4) : depth);
    const qint64 file = kind.readsWholeFile ? QFileInfo(path).size() : 0;
    const QSize target = fitLongSide > 0 ? fittedSize(stored, std::min(fitLongSide, std::max(stored.width(), stored.height())))
                                         : stored;
    const qint64 ours = target == stored ? (depth == 4 ? 0 : pixels * 4)
                                         : Detail::RowSink::cost(stored, target) + qint64(stored.width()) * 8 * kReducedBand;
    return Detail::headerCost(format, path) + file + unit * kind.quarters / 4 + colourTable + ours;
}

// The picture turned as the file's orientation says (Qt's order: mirror, flip, then a quarter turn).
QImage oriented(QImage image, QImageIOHandler::Transformations how)
{
    if (how == QImageIOHandler::TransformationNone)
        return image;
    if (how == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    image = std::move(image).mirrored(how & QImageIOHandler::TransformationMirror,
                                      how & QImageIOHandler::TransformationFlip);
    if (how & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

} // namespace

// ---- the reservation of the decode budget ----------------------------------------------------

namespace Detail {

BudgetReservation::BudgetReservation(qint64 bytes, const std::atomic<bool> *cancel) : m_bytes(bytes)
{
    std::unique_lock lock(g_budgetMutex);
    const auto fits = [&] { return g_budgetUsed == 0 || g_budgetUsed + m_bytes <= budgetBytes(); };
    const bool waits = !fits();
    g_budgetWaiting += waits ? 1 : 0;
    const auto counted = qScopeGuard([&] { g_budgetWaiting -= waits ? 1 : 0; });
    if (cancel) {
        // A cancel is not signalled: look at it now and then while waiting.
        while (!fits()) {
            if (cancel->load())
                return;
            g_budgetFreed.wait_for(lock, std::chrono::milliseconds(20));
        }
    } else {
        g_budgetFreed.wait(lock, fits);
    }
    g_budgetUsed += m_bytes;
    m_granted = true;
}

bool BudgetReservation::tryResize(qint64 bytes)
{
    {
        const std::lock_guard lock(g_budgetMutex);
        const qint64 others = g_budgetUsed - (m_granted ? m_bytes : 0);
        if (others != 0 && others + bytes > budgetBytes())
            return false;
        g_budgetUsed = others + bytes;
        m_bytes = bytes;
        m_granted = true;
    }
    g_budgetFreed.notify_all();
    return true;
}

BudgetReservation::~BudgetReservation()
{
    if (!m_granted)
        return;
    {
        const std::lock_guard lock(g_budgetMutex);
        g_budgetUsed -= m_bytes;
    }
    g_budgetFreed.notify_all();
}

} // namespace Detail

QString readProblem(const QString &path)
{
    const QString problem = openProblem(path);
    return problem.isEmpty() ? QString() : cannotRead(path, problem);
}

namespace {

// The file as Qt's reader of that format is shown it, open: a TIFF without the values of the tags
// no decode uses (a large XMP packet is never read), any other as it is.
std::unique_ptr<QIODevice> readerDevice(const QByteArray &format, const QString &path)
{
    std::unique_ptr<QIODevice> device;
    if (format == "tiff")
        device = std::make_unique<Detail::TiffView>(path, Detail::tiffLook(path).hidden);
    else
        device = std::make_unique<QFile>(path);
    device->open(QIODevice::ReadOnly);
    return device;
}

// Why Qt's reader took no picture, in the interface language where its error says it; its own
// words otherwise.
QString readerReason(const QImageReader &reader)
{
    switch (reader.error()) {
    case QImageReader::UnsupportedFormatError:
        return uiText(QStringLiteral("kein bekanntes Bildformat"), QStringLiteral("no known picture format"));
    case QImageReader::InvalidDataError:
        return uiText(QStringLiteral("die Bilddaten sind ungültig oder unvollständig"),
                      QStringLiteral("the picture data are invalid or incomplete"));
    default:
        return reader.errorString();
    }
}

// EXIF's orientation (1 to 8) as Qt's readers turn a picture by it; none for any other value.
QImageIOHandler::Transformations exifTransformation(int orientation)
{
    switch (orientation) {
    case 2: return QImageIOHandler::TransformationMirror;
    case 3: return QImageIOHandler::TransformationRotate180;
    case 4: return QImageIOHandler::TransformationFlip;
    case 5: return QImageIOHandler::TransformationFlipAndRotate90;
    case 6: return QImageIOHandler::TransformationRotate90;
    case 7: return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8: return QImageIOHandler::TransformationRotate270;
    default: return QImageIOHandler::TransformationNone;
    }
}

// What a picture's header tells without decoding it: its kind, its size and orientation. A PNG's
// is read by libpng and a WebP's from its chunks' headers, which keep nothing of the texts and
// frames around them; any other by Qt's reader, which holds the file's header, its profile
// included, while it reads it: it reads within the budget, and is closed again before a decode of
// the picture waits for the budget.
struct Probe
{
    QByteArray format;
    QSize stored; // as stored, what it really decodes to (an icon's largest picture)
    QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone;
    QImage::Format imageFormat = QImage::Format_Invalid;
    bool readable = false;
    QString error; // else the reader's words
    bool cancelled = false;
};

Probe probe(const QString &path, const std::atomic<bool> *cancel = nullptr)
{
    Probe p;
    {
        // Which reader takes it, by its first bytes.
        QImageReader reader(path);
        if (!reader.canRead()) {
            p.error = readerReason(reader);
            return p;
        }
        p.format = reader.format();
    }
    const auto headerOnly = [&](const QSize &size, const QString &why) {
        p.stored = size;
        p.readable = size.isValid() && !size.isEmpty();
        p.error = p.readable ? QString() : why;
        p.imageFormat = QImage::Format_ARGB32; // as our decoder or Qt's reader gives it
        return p;
    };
    if (p.format == "webp") {
        const Detail::WebpHeader header = Detail::webpHeader(path);
        return headerOnly(header.canvas, uiText(QStringLiteral("der Kopf der WebP-Datei ist nicht lesbar"),
                                                QStringLiteral("the WebP file's header cannot be read")));
    }
    // A JPEG's reader is shown the markers it needs, not the profile's (hundreds of them in a
    // print profile), which it would keep a copy of; what it reads then is too little to wait
    // for. Any other reader reads the file's header within the budget.
    QByteArray jpegHeader = p.format == "jpeg" ? Detail::jpegProbeHeader(path) : QByteArray();
    std::optional<Detail::BudgetReservation> reservation;
    if (jpegHeader.isEmpty()) {
        reservation.emplace(Detail::headerCost(p.format, path), cancel);
        if (!reservation->granted()) {
            p.cancelled = true;
            return p;
        }
    }
    if (p.format == "png") {
        QString why;
        const QSize size = Detail::pngSize(path, &why);
        // Qt's reader does not turn a PNG by its EXIF chunk; browsers do.
        p.transformation = exifTransformation(Detail::pngExifOrientation(path));
        return headerOnly(size, why);
    }
    QBuffer header(&jpegHeader);
    std::unique_ptr<QIODevice> file;
    if (jpegHeader.isEmpty())
        file = readerDevice(p.format, path);
    else
        header.open(QIODevice::ReadOnly);
    QImageReader reader(jpegHeader.isEmpty() ? file.get() : &header, p.format);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        p.error = readerReason(reader);
        return p;
    }
    p.stored = Detail::decodedSize(path, reader.size());
    p.transformation = reader.transformation();
    p.imageFormat = reader.imageFormat();
    p.readable = true;
    return p;
}

} // namespace

QSize pictureSize(const QString &path)
{
    const Probe probed = probe(path);
    QSize size = probed.stored;
    if (size.isValid() && (probed.transformation & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

int Detail::decodesWaiting()
{
    const std::lock_guard lock(g_budgetMutex);
    return g_budgetWaiting;
}

qint64 decodeBudgetInUse()
{
    const std::lock_guard lock(g_budgetMutex);
    return g_budgetUsed;
}

QImage reduced(const QImage &image, const QSize &size)
{
    if (image.isNull() || !size.isValid() || size.isEmpty() || size == image.size())
        return image;
    if (size.width() > image.width() || size.height() > image.height())
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool alpha = image.hasAlphaChannel();
    const QImage::Format rows = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    Detail::AreaReducer reducer(image.size(), size, alpha);
    if (!reducer.ok())
        return QImage();
    if (image.format() == rows) {
        for (int y = 0; y < image.height(); ++y)
            reducer.addRow(reinterpret_cast<const QRgb *>(image.constScanLine(y)));
    } else {
        // A few rows at a time in the reducer's format: a picture of another kind is never
        // copied whole.
        for (int top = 0; top < image.height(); top += kReducedBand) {
            const QImage band = image.copy(0, top, image.width(), std::min(kReducedBand, image.height() - top)).convertToFormat(rows);
            if (band.isNull())
                return QImage();
            for (int y = 0; y < band.height(); ++y)
                reducer.addRow(reinterpret_cast<const QRgb *>(band.constScanLine(y)));
        }
    }
    QImage out = reducer.result();
    out.setColorSpace(image.colorSpace());
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    return out;
}

Loaded load(const QString &path, int fitLongSide, int allocationLimitMb, const std::atomic<bool> *cancel)
{
    keepLargeBuffersOutOfTheHeap();
    Loaded result;
    const int limitMb = std::clamp(allocationLimitMb, 1, kAllocationLimitMb);
    result.error = readProblem(path);
    if (!result.error.isEmpty())
        return result;
    const auto cancelled = [&] {
        result.cancelled = true;
        result.error = cannotRead(path, uiText(QStringLiteral("abgebrochen"), QStringLiteral("cancelled")));
        return result;
    };
    const Probe probed = probe(path, cancel);
    if (probed.cancelled)
        return cancelled();
    if (!probed.readable) {
        result.error = unreadable(path, probed.error);
        return result;
    }
    const QByteArray &format = probed.format;
    // An icon or animation may hold a picture larger than its header says: the larger counts.
    const QSize stored = probed.stored;
    const QImageIOHandler::Transformations transformation = probed.transformation;
    const bool turned = transformation & QImageIOHandler::TransformationRotate90;
    if (stored.isValid())
        result.sourceSize = turned ? stored.transposed() : stored;

    // JPEG, PNG and TIFF: a band of rows at a time, reduced as they come.
    Detail::DecodeRequest request { path, fitLongSide, qint64(limitMb) * 1024 * 1024, cancel };
    Detail::Decoded decoded;
    decoded.outcome = Detail::Decoded::NotHandled;
    if (format == "jpeg")
        decoded = Detail::decodeJpeg(request);
    else if (format == "png")
        decoded = Detail::decodePng(request);
    else if (format == "tiff")
        decoded = Detail::decodeTiff(request);
    else if (format == "gif")
        decoded = Detail::decodeGif(request);
    else if ((request.offset = Detail::iconPngOffset(path)) > 0)
        decoded = Detail::decodePng(request); // the icon's picture, by our own reader
    switch (decoded.outcome) {
    case Detail::Decoded::Done:
        result.image = oriented(std::move(decoded.image), transformation);
        if (!result.sourceSize.isValid())
            result.sourceSize = result.image.size();
        applyProfile(result.image, decoded.icc);
        if (!decoded.damage.isEmpty())
            result.damage = damaged(path, decoded.damage);
        return result;
    case Detail::Decoded::Failed:
        result.error = unreadable(path, decoded.error);
        return result;
    case Detail::Decoded::TooLarge:
        result.error = tooLarge(path, result.sourceSize.isValid() ? result.sourceSize : stored, limitMb);
        return result;
    case Detail::Decoded::Cancelled:
        return cancelled();
    case Detail::Decoded::NotHandled:
        break;
    }

    // Any other picture whole in memory, within the budget; one whose size nothing tells takes
    // all this decode may take.
    const qint64 limitBytes = qint64(limitMb) * 1024 * 1024;
    qint64 cost = limitBytes;
    if (stored.isValid()) {
        cost = wholeDecodeCost(format, path, stored, probed.imageFormat, fitLongSide);
        if (cost > limitBytes) {
            result.error = tooLarge(path, result.sourceSize, limitMb);
            return result;
        }
    }
    const Detail::BudgetReservation reservation(cost, cancel);
    if (!reservation.granted())
        return cancelled();
    QImageReader reader(path);
    // A TIFF none of our decoders reads (floating-point samples, say) without the tags they do
    // not use either.
    std::unique_ptr<QIODevice> tiff = format == "tiff" ? readerDevice(format, path) : nullptr;
    if (tiff)
        reader.setDevice(tiff.get());
    reader.setAutoTransform(true);
    result.image = reader.read();
    if (result.image.isNull()) {
        result.error = unreadable(path, readerReason(reader));
        return result;
    }
    // Qt's readers of BMP and GIF give what they read of a file cut short without a word.
    if (const QString why = Detail::cutShort(format, path); !why.isEmpty())
        result.damage = damaged(path, why);
    // What was decoded is the picture's true size (upright: the reader turned it).
    result.sourceSize = result.image.size();
    if (result.image.sizeInBytes() > limitBytes) {
        result.image = QImage();
        result.error = tooLarge(path, result.sourceSize, limitMb);
        return result;
    }
    if (fitLongSide > 0)
        result.image = fit(result.image, fitLongSide);
    toSrgb(result.image);
    return result;
}

namespace {

// Where a stored pixel lands in the picture turned as transformation says and then by a quarter
// turn clockwise: turned (x, y) = (ax·x + bx·y + cx, ay·x + by·y + cy).
struct PixelMap
{
    qint64 ax = 1, bx = 0, cx = 0, ay = 0, by = 1, cy = 0;
    QSize size;
};

PixelMap turnMap(const QSize &stored, QImageIOHandler::Transformations transformation)
{
    PixelMap m;
    m.size = stored;
    // Each step maps the picture so far onto the next: (x, y) → (x', y').
    const auto mirror = [&] { // x' = w - 1 - x
        m.ax = -m.ax, m.bx = -m.bx, m.cx = m.size.width() - 1 - m.cx;
    };
    const auto flip = [&] { // y' = h - 1 - y
        m.ay = -m.ay, m.by = -m.by, m.cy = m.size.height() - 1 - m.cy;
    };
    const auto quarter = [&] { // clockwise: x' = h - 1 - y, y' = x
        const PixelMap before = m;
        m.ax = -before.ay, m.bx = -before.by, m.cx = before.size.height() - 1 - before.cy;
        m.ay = before.ax, m.by = before.bx, m.cy = before.cx;
        m.size.transpose();
    };
    if (transformation == QImageIOHandler::TransformationRotate270) {
        quarter(), quarter(), quarter();
    } else {
        if (transformation & QImageIOHandler::TransformationMirror)
            mirror();
        if (transformation & QImageIOHandler::TransformationFlip)
            flip();
        if (transformation & QImageIOHandler::TransformationRotate90)
            quarter();
    }
    quarter();
    return m;
}

} // namespace

namespace {

// Writes the file path through a temporary file and a rename (QSaveFile), its content by write:
// "" when it is in place, else why not.
QString writeThroughSaveFile(const QString &path, const std::function<bool(QIODevice &, QString *)> &write)
{
    QSaveFile file(path);
    QString why;
    if (!file.open(QIODevice::WriteOnly))
        why = file.errorString();
    else if (!write(file, &why))
        file.cancelWriting();
    else if (!file.commit())
        why = file.errorString();
    return why;
}

} // namespace

bool saveTurned(const QString &source, const QString &target, int compressionFactor, QString *error,
                int allocationLimitMb, const std::atomic<bool> *cancel, const std::function<void(double)> &progress)
{
    const QString why = writeThroughSaveFile(target, [&](QIODevice &out, QString *problem) {
        return saveTurned(source, out, compressionFactor, problem, allocationLimitMb, cancel, progress);
    });
    if (why.isEmpty())
        return true;
    if (error)
        *error = why.startsWith(source) ? why : QStringLiteral("%1: %2").arg(target, why);
    return false;
}

bool saveTurned(const QString &source, QIODevice &target, int compressionFactor, QString *error,
                int allocationLimitMb, const std::atomic<bool> *cancel, const std::function<void(double)> &progress)
{
    keepLargeBuffersOutOfTheHeap();
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const auto stopped = [&] {
        return fail(cannotRead(source, uiText(QStringLiteral("abgebrochen"), QStringLiteral("cancelled"))));
    };
    const auto report = [&](double done) {
        if (progress)
            progress(std::clamp(done, 0.0, 1.0));
    };
    const int limitMb = std::clamp(allocationLimitMb, 1, kAllocationLimitMb);
    const qint64 limit = qint64(limitMb) * 1024 * 1024;
    if (const QString problem = readProblem(source); !problem.isEmpty())
        return fail(problem);
    const Probe probed = probe(source, cancel);
    if (probed.cancelled)
        return stopped();
    if (!probed.readable)
        return fail(unreadable(source, probed.error));
    const QByteArray &format = probed.format;
    const QSize &stored = probed.stored;
    report(0);
    const auto whole = [&] {
        const Loaded loaded = load(source, 0, limitMb, cancel);
        if (loaded.cancelled)
            return stopped();
        if (!loaded.ok())
            return fail(loaded.error);
        report(0.5);
        if (!writeJpeg(rotate(loaded.image, 90), target, compressionFactor, error))
            return false;
        report(1);
        return true;
    };
    if ((format != "jpeg" && format != "png" && format != "tiff") || !stored.isValid() || stored.isEmpty())
        return whole();
    const PixelMap map = turnMap(stored, probed.transformation);
    const QSize turned = map.size;
    const qint64 rowBytes = qint64(turned.width()) * 4;
    const qint64 writer = Detail::JpegRowWriter::cost(turned);
    // The turned picture is made a band of its rows at a time, each band from one decode of the
    // whole file: as large a band as leaves the decode room within the limit.
    qint64 bandBytes = std::max(rowBytes, (limit - writer) / 3);
    std::unique_ptr<Detail::JpegRowWriter> out;
    // Writes a band's rows, in sRGB as load() gives them (a CMYK profile is applied already).
    const auto writeBand = [&](std::vector<QRgb> &band, int rows, const QByteArray &icc) {
        if (!out)
            out = std::make_unique<Detail::JpegRowWriter>(target, turned, jpegQuality(compressionFactor));
        QImage rowsOfBand(reinterpret_cast<const uchar *>(band.data()), turned.width(), rows,
                          QImage::Format_ARGB32_Premultiplied);
        if (!icc.isEmpty())
            applyProfile(rowsOfBand, icc);
        if (rowsOfBand.format() != QImage::Format_ARGB32_Premultiplied && rowsOfBand.format() != QImage::Format_RGB32)
            rowsOfBand.convertTo(QImage::Format_ARGB32_Premultiplied);
        for (int r = 0; r < rows; ++r)
            if (!out->addRow(reinterpret_cast<const QRgb *>(rowsOfBand.constScanLine(r))))
                break;
    };
    for (int top = 0; top < turned.height();) {
        int rows = int(std::clamp<qint64>(bandBytes / rowBytes, 1, turned.height() - top));
        // The band, and its copy while a profile is applied to it.
        const qint64 bandCost = 2 * rows * rowBytes + writer;
        if (bandCost > limit)
            return fail(tooLarge(source, turned.transposed(), limitMb));
        auto reservation = std::make_unique<Detail::BudgetReservation>(bandCost, cancel);
        if (!reservation->granted())
            return stopped();
        std::vector<QRgb> band(size_t(rows) * size_t(turned.width()), qRgb(255, 255, 255));
        qint64 y = 0;
        Detail::DecodeRequest request { source, 0, limit - bandCost, cancel, {} };
        // Each band is a pass over the whole file: its part of the work grows with the rows read.
        const qint64 reportEvery = std::max<qint64>(1, stored.height() / 50);
        request.rows = [&](const QRgb *row) {
            for (qint64 x = 0; x < stored.width(); ++x) {
                const qint64 ty = map.ay * x + map.by * y + map.cy - top;
                if (ty >= 0 && ty < rows)
                    band[size_t(ty) * size_t(turned.width()) + size_t(map.ax * x + map.bx * y + map.cx)] = row[x];
            }
            if (++y % reportEvery == 0)
                report((top + rows * double(y) / stored.height()) / turned.height());
        };
        // A progressive JPEG is read once, and each further band is a pass over its coefficients:
        // the band done is written before the next pass begins.
        bool passed = false;
        request.nextPass = [&](const QByteArray &icc) {
            if (passed) {
                writeBand(band, rows, icc);
                top += rows;
                if (top >= turned.height())
                    return false;
                rows = int(std::clamp<qint64>(bandBytes / rowBytes, 1, turned.height() - top));
                y = 0;
            }
            passed = true;
            return true;
        };
        Detail::Decoded decoded = format == "jpeg" ? Detail::decodeJpeg(request)
            : format == "png"                       ? Detail::decodePng(request)
                                                    : Detail::decodeTiff(request);
        switch (decoded.outcome) {
        case Detail::Decoded::Done:
            break;
        case Detail::Decoded::NotHandled:
            // Decoded whole, within a reservation of its own: this band's would stand in its way.
            band = {};
            reservation.reset();
            return whole();
        case Detail::Decoded::TooLarge:
            // A decode that needs more room (a progressive JPEG's coefficients): smaller bands.
            if (rows == 1)
                return fail(tooLarge(source, turned.transposed(), limitMb));
            bandBytes = std::max(rowBytes, bandBytes / 2);
            continue;
        case Detail::Decoded::Cancelled:
            return stopped();
        case Detail::Decoded::Failed:
            return fail(unreadable(source, decoded.error));
        }
        if (passed && top >= turned.height())
            break; // every band came from passes over the one decode
        writeBand(band, rows, decoded.icc);
        top += rows;
    }
    if (cancel && cancel->load())
        return stopped(); // the caller puts nothing in place
    QString why;
    if (!out || !out->finish(&why))
        return fail(why);
    report(1);
    return true;
}

QImage fit(const QImage &image, int longSide)
{
    if (image.isNull() || longSide <= 0 || std::max(image.width(), image.height()) <= longSide)
        return image;
    return reduced(image, fittedSize(image.size(), longSide));
}

QImage rotate(const QImage &image, int degrees, const QColor &fillColour)
{
    if (image.isNull())
        return image;
    const int normal = ((degrees % 360) + 360) % 360;
    if (normal == 0)
        return image;
    if (normal % 90 == 0)
        return image.transformed(QTransform().rotate(normal));
    // Other angles: turn onto a canvas in the fill colour, the turned picture's bounding size.
    const QTransform turn = QTransform().rotate(normal);
    const QRect bounds = turn.mapRect(QRectF(image.rect())).toAlignedRect();
    QImage canvas(bounds.size(), QImage::Format_RGB32);
    canvas.fill(fillColour);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-bounds.topLeft());
    painter.setTransform(turn, true);
    painter.drawImage(0, 0, image);
    return canvas;
}

void fill(QImage &image, const QColor &colour) { image.fill(colour); }

void fillRect(QImage &image, const QRect &rect, const QColor &colour)
{
    if (image.isNull() || rect.isEmpty())
        return;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect, colour);
}

void combine(QImage &target, const QRect &targetRect, const QImage &source, const QPoint &sourceTopLeft)
{
    if (target.isNull() || source.isNull() || targetRect.isEmpty())
        return;
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(targetRect.topLeft(), source, QRect(sourceTopLeft, targetRect.size()));
}

QImage flattened(const QImage &image, const QColor &background)
{
    if (!image.hasAlphaChannel())
        return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.setDotsPerMeterX(image.dotsPerMeterX());
    flat.setDotsPerMeterY(image.dotsPerMeterY());
    flat.fill(background);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

int jpegQuality(int compressionFactor) { return std::clamp(100 - compressionFactor, 1, 100); }

namespace {

// The text key of the program's mark; Qt writes a JPEG's texts as comments ("key: value").
const QString kMadeFromKey = QStringLiteral("Galvora-made-from");

bool writeImage(const QImage &image, QIODevice &file, const char *format, int quality, QString *error,
                const QString &madeFrom)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (image.isNull())
        return fail(QStringLiteral("no picture to write"));
    QImageWriter writer(&file, format);
    // A profile Qt cannot use (another colour model) would be written as it is: never keep one.
    QImage out = image;
    if (!out.colorSpace().isValid() && !out.colorSpace().iccProfile().isEmpty())
        out.setColorSpace(QColorSpace());
    if (quality >= 0)
        writer.setQuality(quality);
    if (!madeFrom.isEmpty())
        writer.setText(kMadeFromKey, madeFrom);
    if (!writer.write(out))
        return fail(writer.errorString());
    return true;
}

bool writeSafely(const QImage &image, const QString &path, const char *format, int quality, QString *error,
                 const QString &madeFrom)
{
    const QString why = writeThroughSaveFile(path, [&](QIODevice &out, QString *problem) {
        return writeImage(image, out, format, quality, problem, madeFrom);
    });
    if (why.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, why);
    return false;
}

} // namespace

bool saveJpeg(const QImage &image, const QString &path, int compressionFactor, QString *error,
              const QColor &background, const QString &madeFrom)
{
    return writeSafely(flattened(image, background), path, "jpeg", jpegQuality(compressionFactor), error, madeFrom);
}

bool savePng(const QImage &image, const QString &path, QString *error, const QString &madeFrom)
{
    return writeSafely(image, path, "png", -1, error, madeFrom);
}

bool writeJpeg(const QImage &image, QIODevice &out, int compressionFactor, QString *error, const QColor &background,
               const QString &madeFrom)
{
    return writeImage(flattened(image, background), out, "jpeg", jpegQuality(compressionFactor), error, madeFrom);
}

bool writePng(const QImage &image, QIODevice &out, QString *error, const QString &madeFrom)
{
    return writeImage(image, out, "png", -1, error, madeFrom);
}

QString madeFrom(const QString &path) { return Detail::pictureText(path, kMadeFromKey); }

} // namespace Imaging
