#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// Raster work on QImage: loading, fitting, turning, drawing and saving pictures. Headless; any
// thread may call it for its own pictures. The only shared state is the decode budget below.
namespace Imaging {

// The most that the full-size decodes running at one time may take together, in megabytes
// (MiB); one decode that alone would need more is refused with a message naming this limit.
// Reduced decodes (JPEG at 1/2 to 1/8 in the decoder, PNG a band of rows at a time) take far
// less and are counted too, so a run of many workers stays within the bound.
constexpr int kAllocationLimitMb = 100;

struct Loaded
{
    QImage image; // null when the file could not be read
    QSize sourceSize; // the file's own size, upright (EXIF orientation applied); invalid if unknown
    QString error; // why image is null: a sentence that names the file

    bool ok() const { return !image.isNull(); }
};

// Reads a picture with its EXIF orientation applied, in sRGB: an embedded RGB profile is
// converted to sRGB, and a profile of another colour model (a CMYK profile) is dropped, so a
// picture saved from the result never carries a profile that does not match its pixels.
// With fitLongSide > 0 and a picture whose longer side exceeds it, the picture comes back
// fitted to that side (fittedSize): decoded at a reduced scale where the format allows (JPEG),
// or row band by row band (non-interlaced PNG of any depth), then reduced by area averaging, so
// fine detail turns to its mean instead of aliasing. Other decodes wait until the decode budget
// has room; allocationLimitMb caps what one decode may take (at most kAllocationLimitMb).
Loaded load(const QString &path, int fitLongSide = 0, int allocationLimitMb = kAllocationLimitMb);

// Why the file path cannot be opened for reading (missing, no file, no permission), as a
// sentence that names it and says it cannot be read; empty when it can be opened.
QString readProblem(const QString &path);

// The picture reduced to size by area averaging (every source pixel counts with the part of it
// that falls into a target pixel); a size that is not smaller in both directions is scaled
// smoothly instead. Transparency is averaged premultiplied.
QImage reduced(const QImage &image, const QSize &size);

// The memory the decodes running now have reserved from the budget, in bytes (for the bench).
qint64 decodeBudgetInUse();

// The size whose longer side is longSide, the other side scaled in proportion and rounded,
// never below 1 pixel. A square goes to longSide × longSide. longSide <= 0 gives an invalid size.
QSize fittedSize(const QSize &size, int longSide);

// The picture reduced (area averaging) to fittedSize(image.size(), longSide); a picture whose
// longer side is already at most longSide comes back unchanged.
QImage fit(const QImage &image, int longSide);

// The picture turned clockwise by degrees; the result takes the turned size. A multiple of 90
// is exact; other angles leave corners in fill.
QImage rotate(const QImage &image, int degrees, const QColor &fill = Qt::blue);

// The whole picture in one colour.
void fill(QImage &image, const QColor &colour);

// A filled rectangle, border and inside in one colour (left, top, width, height in pixels).
void fillRect(QImage &image, const QRect &rect, const QColor &colour);

// Copies the pixels of source, from sourceTopLeft on, onto targetRect of target, replacing
// what was there (transparency copied, not blended).
void combine(QImage &target, const QRect &targetRect, const QImage &source,
             const QPoint &sourceTopLeft = QPoint(0, 0));

// The picture without transparency: transparent areas laid on background.
QImage flattened(const QImage &image, const QColor &background = Qt::white);

// JPEG quality for a compression factor (larger factor = harder compression):
// clamp(100 - factor, 1, 100).
int jpegQuality(int compressionFactor);

// Writes a baseline JPEG, 24 bits per pixel, through a temporary file and a rename, so a
// failure leaves the old file (or none). Transparency is flattened onto background first.
// False with the reason in *error.
bool saveJpeg(const QImage &image, const QString &path, int compressionFactor, QString *error = nullptr,
              const QColor &background = Qt::white);

// Writes a PNG the same safe way.
bool savePng(const QImage &image, const QString &path, QString *error = nullptr);

} // namespace Imaging
