#include "imaging.h"

#include "uilanguage.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QTransform>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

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

// Reserves bytes of the decode budget for as long as it lives, waiting until they fit.
class BudgetReservation
{
public:
    explicit BudgetReservation(qint64 bytes) : m_bytes(bytes)
    {
        std::unique_lock lock(g_budgetMutex);
        g_budgetFreed.wait(lock, [&] { return g_budgetUsed == 0 || g_budgetUsed + m_bytes <= budgetBytes(); });
        g_budgetUsed += m_bytes;
    }
    ~BudgetReservation()
    {
        {
            const std::lock_guard lock(g_budgetMutex);
            g_budgetUsed -= m_bytes;
        }
        g_budgetFreed.notify_all();
    }
    BudgetReservation(const BudgetReservation &) = delete;
    BudgetReservation &operator=(const BudgetReservation &) = delete;
    static qint64 budgetBytes() { return qint64(kAllocationLimitMb) * 1024 * 1024; }

private:
    qint64 m_bytes;
};

QString cannotRead(const QString &path, const QString &why)
{
    return uiText(QStringLiteral("%1 kann nicht gelesen werden: %2"), QStringLiteral("%1 cannot be read: %2"))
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

// ---- area averaging ------------------------------------------------------------------------

// Reduces rows of premultiplied ARGB32 pixels as they come, one source row at a time, so a
// picture of any height needs only its target and two rows of sums in memory. Each source row is
// added, weighted by the part of it inside the target row, into a row of sums (one or two, where
// it straddles a target row's edge); a finished row of sums is then averaged across.
class AreaReducer
{
public:
    AreaReducer(const QSize &source, const QSize &target, bool alpha)
        : m_source(source), m_target(target),
          m_out(target, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32),
          m_sum(size_t(source.width()) * 4, 0.f), m_carry(size_t(source.width()) * 4, 0.f)
    {
        if (m_out.isNull())
            return;
        // Across: the part of each source pixel that falls into each target column.
        const double sx = double(source.width()) / target.width();
        m_first.reserve(size_t(target.width()) + 1);
        for (int ox = 0; ox < target.width(); ++ox) {
            const double a = ox * sx;
            const double b = std::min<double>((ox + 1) * sx, source.width());
            m_first.push_back(int(m_weights.size()));
            m_start.push_back(int(a));
            for (int x = int(a); x < b; ++x)
                m_weights.push_back(float(std::min<double>(x + 1, b) - std::max<double>(x, a)));
        }
        m_first.push_back(int(m_weights.size()));
        m_sy = double(source.height()) / target.height();
        m_scale = float(1.0 / (sx * m_sy));
    }

    bool ok() const { return !m_out.isNull(); }

    void addRow(const QRgb *line)
    {
        if (m_outY >= m_target.height())
            return;
        const auto *bytes = reinterpret_cast<const uchar *>(line);
        const double top = m_y++;
        const double rowEnd = (m_outY + 1) * m_sy;
        const bool last = m_y == m_source.height();
        if (m_y <= rowEnd || last) {
            add(m_sum, bytes, 1.f);
            if (m_y >= rowEnd - 1e-9 || last)
                emitRow();
            return;
        }
        // The row straddles the edge: its upper part ends this target row, the rest begins the next.
        add(m_sum, bytes, float(rowEnd - top));
        add(m_carry, bytes, float(m_y - rowEnd));
        emitRow();
        std::swap(m_sum, m_carry);
    }

    // The reduced picture, handed over (the reducer keeps no reference, so it is not copied
    // when its settings change later).
    QImage result() { return m_outY == m_target.height() ? std::exchange(m_out, QImage()) : QImage(); }

private:
    static void add(std::vector<float> &sum, const uchar *__restrict bytes, float w)
    {
        float *__restrict s = sum.data();
        const size_t n = sum.size();
        for (size_t i = 0; i < n; ++i)
            s[i] += w * float(bytes[i]);
    }

    void emitRow()
    {
        auto *out = reinterpret_cast<QRgb *>(m_out.scanLine(m_outY));
        const bool alpha = m_out.hasAlphaChannel();
        const float *sum = m_sum.data();
        for (int ox = 0; ox < m_target.width(); ++ox) {
            float c0 = 0, c1 = 0, c2 = 0, c3 = 0; // blue, green, red, alpha as they lie in memory
            const float *w = m_weights.data() + m_first[size_t(ox)];
            const int n = m_first[size_t(ox) + 1] - m_first[size_t(ox)];
            const float *p = sum + size_t(m_start[size_t(ox)]) * 4;
            for (int k = 0; k < n; ++k, p += 4) {
                c0 += w[k] * p[0];
                c1 += w[k] * p[1];
                c2 += w[k] * p[2];
                c3 += w[k] * p[3];
            }
            const float c[4] = { c0, c1, c2, c3 };
            auto channel = [&](int j) { return std::clamp(int(c[j] * m_scale + 0.5f), 0, 255); };
            const int a = alpha ? channel(3) : 255;
            out[ox] = qRgba(std::min(channel(2), a), std::min(channel(1), a), std::min(channel(0), a), a);
        }
        std::fill(m_sum.begin(), m_sum.end(), 0.f);
        ++m_outY;
    }

    QSize m_source, m_target;
    QImage m_out;
    std::vector<int> m_start, m_first;
    std::vector<float> m_weights, m_sum, m_carry;
    double m_sy = 1;
    float m_scale = 1;
    int m_y = 0;
    int m_outY = 0;
};

// ---- PNG row by row ----------------------------------------------------------------------

struct PngRead
{
    QImage image; // null: see error, or (streamable false) the file needs the whole-picture path
    bool streamable = true;
    QString error;
};

void pngRead(png_structp png, png_bytep data, size_t length)
{
    auto *file = static_cast<QFile *>(png_get_io_ptr(png));
    if (file->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "unexpected end of file");
}

void pngError(png_structp png, png_const_charp message)
{
    auto *error = static_cast<QString *>(png_get_error_ptr(png));
    *error = QString::fromLatin1(message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) { }

// What the row-by-row PNG decode works on. It lives in the caller's frame, so libpng's jump
// out of pngDecode leaves it intact.
struct PngState
{
    QFile file;
    QString error;
    QSize target;
    std::unique_ptr<AreaReducer> reducer;
    std::vector<QRgb> row;
    QByteArray icc;
    bool streamable = true;
};

bool pngDecode(PngState &state, png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &state.file, pngRead);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (interlace != PNG_INTERLACE_NONE || width == 0 || height == 0) {
        state.streamable = false;
        return false;
    }
    png_charp iccName = nullptr;
    int compression = 0;
    png_bytep iccData = nullptr;
    png_uint_32 iccLength = 0;
    if (png_get_iCCP(png, info, &iccName, &compression, &iccData, &iccLength) && iccData)
        state.icc = QByteArray(reinterpret_cast<const char *>(iccData), qsizetype(iccLength));
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!alpha)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    state.row.resize(width);
    state.reducer = std::make_unique<AreaReducer>(QSize(int(width), int(height)), state.target, alpha);
    if (!state.reducer->ok())
        png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(state.row.data()), nullptr);
        if (alpha)
            for (QRgb &p : state.row)
                p = qPremultiply(p);
        state.reducer->addRow(state.row.data());
    }
    return true;
}

// A non-interlaced PNG (any depth, grey, palette or colour, with or without alpha) decoded a
// row at a time into 8-bit premultiplied pixels and reduced to target as the rows come.
PngRead readPngReduced(const QString &path, const QSize &target)
{
    PngRead result;
    PngState state;
    state.target = target;
    state.file.setFileName(path);
    if (!state.file.open(QIODevice::ReadOnly)) {
        result.error = state.file.errorString();
        return result;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state.error, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool done = info && pngDecode(state, png, info);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    result.streamable = state.streamable;
    if (!done) {
        result.error = state.error.isEmpty() ? uiText(QStringLiteral("zu wenig Speicher"), QStringLiteral("out of memory")) : state.error;
        return result;
    }
    result.image = state.reducer->result();
    if (!state.icc.isEmpty())
        result.image.setColorSpace(QColorSpace::fromIccProfile(state.icc));
    return result;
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

// The largest libjpeg reduction (1/1, 1/2, 1/4, 1/8) whose result still covers target.
QSize jpegDecodeSize(const QSize &stored, const QSize &target)
{
    for (int d : { 8, 4, 2 }) {
        const QSize s((stored.width() + d - 1) / d, (stored.height() + d - 1) / d);
        if (s.width() >= target.width() && s.height() >= target.height())
            return s;
    }
    return stored;
}

} // namespace

QString readProblem(const QString &path)
{
    const QString problem = openProblem(path);
    return problem.isEmpty() ? QString() : cannotRead(path, problem);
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
    const QImage source = image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    AreaReducer reducer(source.size(), size, alpha);
    if (!reducer.ok())
        return QImage();
    for (int y = 0; y < source.height(); ++y)
        reducer.addRow(reinterpret_cast<const QRgb *>(source.constScanLine(y)));
    QImage out = reducer.result();
    out.setColorSpace(image.colorSpace());
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    return out;
}

Loaded load(const QString &path, int fitLongSide, int allocationLimitMb)
{
    Loaded result;
    const int limitMb = std::clamp(allocationLimitMb, 1, kAllocationLimitMb);
    result.error = readProblem(path);
    if (!result.error.isEmpty())
        return result;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(0); // the budget below decides
    if (!reader.canRead()) {
        result.error = cannotRead(path, uiText(QStringLiteral("kein lesbares Bild (%1)"), QStringLiteral("not a readable picture (%1)")).arg(reader.errorString()));
        return result;
    }
    const QSize stored = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (stored.isValid())
        result.sourceSize = turned ? stored.transposed() : stored;
    const bool reduce = fitLongSide > 0 && stored.isValid() && std::max(stored.width(), stored.height()) > fitLongSide;
    const QSize target = reduce ? fittedSize(stored, fitLongSide) : stored;
    const QByteArray format = reader.format();

    if (reduce && format == "png") {
        // Rows come and go; what stays is the target and a few rows of sums.
        const qint64 cost = qint64(target.width()) * target.height() * 4 + qint64(stored.width()) * 40;
        const BudgetReservation reservation(cost);
        PngRead png = readPngReduced(path, target);
        if (png.streamable) {
            if (png.image.isNull()) {
                result.error = cannotRead(path, uiText(QStringLiteral("kein lesbares Bild (%1)"), QStringLiteral("not a readable picture (%1)")).arg(png.error));
                return result;
            }
            result.image = png.image;
            toSrgb(result.image);
            return result;
        }
    }

    // The whole picture (JPEG: already reduced in the decoder) in memory, within the budget.
    QSize decoded = stored;
    if (reduce && format == "jpeg") {
        decoded = jpegDecodeSize(stored, target);
        reader.setScaledSize(decoded);
    }
    qint64 cost = 0;
    if (decoded.isValid()) {
        const qint64 pixels = qint64(decoded.width()) * decoded.height();
        const int depth = bytesPerPixel(reader.imageFormat());
        // The decoded picture, and its 8-bit copy where the decoder gives another depth.
        cost = pixels * depth + (depth == 4 ? 0 : pixels * 4);
        if (cost > qint64(limitMb) * 1024 * 1024) {
            result.error = tooLarge(path, result.sourceSize.isValid() ? result.sourceSize : stored, limitMb);
            return result;
        }
    }
    const BudgetReservation reservation(cost);
    result.image = reader.read();
    if (result.image.isNull()) {
        result.error = cannotRead(path, uiText(QStringLiteral("kein lesbares Bild (%1)"), QStringLiteral("not a readable picture (%1)")).arg(reader.errorString()));
        return result;
    }
    if (!result.sourceSize.isValid())
        result.sourceSize = result.image.size();
    if (fitLongSide > 0)
        result.image = fit(result.image, fitLongSide);
    toSrgb(result.image);
    return result;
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

bool writeSafely(const QImage &image, const QString &path, const char *format, int quality, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (image.isNull())
        return fail(QStringLiteral("%1: no picture to write").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    QImageWriter writer(&file, format);
    // A profile Qt cannot use (another colour model) would be written as it is: never keep one.
    QImage out = image;
    if (!out.colorSpace().isValid() && !out.colorSpace().iccProfile().isEmpty())
        out.setColorSpace(QColorSpace());
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(out)) {
        file.cancelWriting();
        return fail(QStringLiteral("%1: %2").arg(path, writer.errorString()));
    }
    if (!file.commit())
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return true;
}

} // namespace

bool saveJpeg(const QImage &image, const QString &path, int compressionFactor, QString *error,
              const QColor &background)
{
    return writeSafely(flattened(image, background), path, "jpeg", jpegQuality(compressionFactor), error);
}

bool savePng(const QImage &image, const QString &path, QString *error)
{
    return writeSafely(image, path, "png", -1, error);
}

} // namespace Imaging
