#include "imaging.h"

#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QTransform>

#include <algorithm>
#include <cmath>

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

Loaded load(const QString &path, int fitLongSide, int allocationLimitMb)
{
    Loaded result;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMb);
    if (!reader.canRead()) {
        result.error = reader.errorString();
        return result;
    }
    const QSize stored = reader.size();
    if (stored.isValid()) {
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        result.sourceSize = turned ? stored.transposed() : stored;
        // A scaled read happens before the orientation is applied; fitting the longer side
        // gives the same size either way round, only transposed.
        if (fitLongSide > 0 && std::max(stored.width(), stored.height()) > fitLongSide)
            reader.setScaledSize(fittedSize(stored, fitLongSide));
    }
    result.image = reader.read();
    if (result.image.isNull()) {
        result.error = reader.errorString();
        return result;
    }
    if (!result.sourceSize.isValid())
        result.sourceSize = result.image.size();
    if (fitLongSide > 0)
        result.image = fit(result.image, fitLongSide);
    return result;
}

QImage fit(const QImage &image, int longSide)
{
    if (image.isNull() || longSide <= 0 || std::max(image.width(), image.height()) <= longSide)
        return image;
    return image.scaled(fittedSize(image.size(), longSide), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image)) {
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
