#pragma once

#include <QIODevice>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>

// Raster work on QImage: loading, fitting, turning, drawing and saving pictures. Headless; any
// thread may call it for its own pictures. The only shared state is the decode budget below.
namespace Imaging {

// The most that the decodes running at one time may take together, in megabytes (MiB); a decode
// waits until what it takes fits, and one that alone would need more is refused with a message
// naming this limit. Each decode counts what it really holds: the result and its rows, its colour
// profile with the tables Little CMS makes of it, plus a progressive JPEG's coefficients of the
// whole picture, a TIFF's strip or row of tiles, an interlaced PNG's whole picture at 8 bits, or
// for any other kind all that Qt's reader holds at its peak (the file, the pictures it makes).
constexpr int kAllocationLimitMb = 100;

struct Loaded
{
    QImage image; // null when the file could not be read
    QSize sourceSize; // the file's own size, upright (EXIF orientation applied); invalid if unknown
    QString error; // why image is null: a sentence that names the file
    bool cancelled = false; // the decode was stopped by its cancel flag
    // Set when the file is cut short or its picture data are damaged and the picture came back as
    // far as it could be read (the rest grey or empty): a sentence that names the file and why.
    QString damage;

    bool ok() const { return !image.isNull(); }
};

// Reads a picture with its orientation (EXIF, TIFF) applied, in sRGB: an embedded profile is
// converted to sRGB (RGB profiles by Qt, CMYK and any other that Qt cannot apply by Little CMS;
// a CMYK picture without one through the standard press profile), so a picture saved from the
// result never carries a profile that does not match its pixels.
// With fitLongSide > 0 and a picture whose longer side exceeds it, the picture comes back
// fitted to that side (fittedSize), reduced by area averaging, so fine detail turns to its mean
// instead of aliasing. JPEG, PNG, TIFF and GIF are decoded a band of rows at a time and reduced
// as the rows come (JPEG at 1/2 to 1/8 in the decoder first), 16-bit pictures at 8 bits; other
// kinds are decoded whole. allocationLimitMb caps what one decode may take (at most
// kAllocationLimitMb).
// A decode whose *cancel is set stops at its next band of rows (or while it waits for the
// budget) and comes back without a picture, cancelled.
Loaded load(const QString &path, int fitLongSide = 0, int allocationLimitMb = kAllocationLimitMb,
            const std::atomic<bool> *cancel = nullptr);

// Why the file path cannot be opened for reading (missing, no file, no permission), as a
// sentence that names it and says it cannot be read; empty when it can be opened.
QString readProblem(const QString &path);

// The picture reduced to size by area averaging (every source pixel counts with the part of it
// that falls into a target pixel); a size that is not smaller in both directions is scaled
// smoothly instead. Transparency is averaged premultiplied.
QImage reduced(const QImage &image, const QSize &size);

// The picture's size as load() reads it, upright, from its header (an icon or animation that holds
// a larger picture than its header says: the larger); invalid when the header does not tell it.
QSize pictureSize(const QString &path);

// Writes the picture at source turned clockwise by a quarter (its own orientation applied
// first) as a baseline JPEG to target, through a temporary file and a rename. JPEG, PNG and TIFF
// are never held whole: the turned picture is made a band of its rows at a time, each band from
// one decode of the file a band of rows at a time, and written row by row, so a picture of
// any size load() can read turns within allocationLimitMb; other kinds are turned whole within
// the budget. Colours come out in sRGB as load() gives them. False with a sentence naming the
// file in *error.
// A set *cancel stops the turn at the decode's next rows (or while it waits for the budget): false,
// nothing written, the cancel named in *error. progress, where given, is called on the calling
// thread now and then with the part done (0 to 1).
bool saveTurned(const QString &source, const QString &target, int compressionFactor, QString *error = nullptr,
                int allocationLimitMb = kAllocationLimitMb, const std::atomic<bool> *cancel = nullptr,
                const std::function<void(double done)> &progress = {});
// The same into target (open for writing; the caller puts it in place): the program writes it
// through the folder it opened (FileBatch::writeNow).
bool saveTurned(const QString &source, QIODevice &target, int compressionFactor, QString *error = nullptr,
                int allocationLimitMb = kAllocationLimitMb, const std::atomic<bool> *cancel = nullptr,
                const std::function<void(double done)> &progress = {});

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
// madeFrom: the file name of the source of a derived picture (a thumbnail, a shadowed copy),
// written into the file as the program's mark (madeFrom() reads it back); empty: no mark.
bool saveJpeg(const QImage &image, const QString &path, int compressionFactor, QString *error = nullptr,
              const QColor &background = Qt::white, const QString &madeFrom = QString());

// Writes a PNG the same safe way, with the program's mark when madeFrom is given.
bool savePng(const QImage &image, const QString &path, QString *error = nullptr, const QString &madeFrom = QString());

// saveJpeg and savePng into out (open for writing), which the caller puts in place: the
// program writes its pictures through the folders it opened (FileBatch::writeNow).
bool writeJpeg(const QImage &image, QIODevice &out, int compressionFactor, QString *error = nullptr,
               const QColor &background = Qt::white, const QString &madeFrom = QString());
bool writePng(const QImage &image, QIODevice &out, QString *error = nullptr, const QString &madeFrom = QString());

// The program's mark of a picture it derived from another (a JPEG comment, a PNG text): the
// source's file name; empty when the file carries none (it is not the program's).
QString madeFrom(const QString &path);

} // namespace Imaging
