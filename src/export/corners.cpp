/*
 * Builds the four round-corner pictures. The radius text is rounded and clamped to 1..2000. The
 * picture is filled with the outer colour, then overlaid with a disc of diameter 2r in the table
 * colour. The result is encoded as a JPEG of quality 90, passed through markPicture, and written
 * through a QSaveFile.
 */
#include "corners.h"

#include "exportrules.h"

#include "colours.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <cmath>

int cornerRadius(const QString &radiusText)
{
    const double v = std::nearbyint(Val(radiusText));
    // The negated test also catches NaN, which fails every comparison. Rounding goes to the
    // nearest even value, so "2.5" gives 2 and "3.5" gives 4.
    if (!(v >= 1))
        return 1;
    return v > 2000 ? 2000 : int(v);
}

QString cornerFileName(Corner corner)
{
    switch (corner) {
    case Corner::UntenRechts:
        return QStringLiteral("vok/ecke-ur.jpg");
    case Corner::ObenLinks:
        return QStringLiteral("vok/ecke-ol.jpg");
    case Corner::ObenRechts:
        return QStringLiteral("vok/ecke-or.jpg");
    case Corner::UntenLinks:
        return QStringLiteral("vok/ecke-ul.jpg");
    }
    return QString();
}

QImage cornerPicture(Corner corner, int r, const QColor &outer, const QColor &table)
{
    QImage image(r, r, QImage::Format_RGB32);
    image.fill(outer);
    // The ellipse of width and height 2r, placed as the imaging control drew it.
    int left = 1, top = 1;
    switch (corner) {
    case Corner::UntenRechts:
        left = -r - 1;
        top = -r - 1;
        break;
    case Corner::ObenLinks:
        break;
    case Corner::ObenRechts:
        left = -r - 1;
        break;
    case Corner::UntenLinks:
        top = -r - 1;
        break;
    }
    QPainter painter(&image);
    // Pen width 0 draws a one-pixel outline in the fill colour, so no other colour lines the disc.
    painter.setPen(QPen(table, 0));
    painter.setBrush(table);
    painter.drawEllipse(QRect(left, top, 2 * r, 2 * r));
    return image;
}

QByteArray cornerPictureJpeg(const QImage &picture, QString *error, const QString &identity)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90); // the imaging control's factor 10
    // The writer gets 24-bit RGB with no alpha channel.
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB888))) {
        if (error)
            *error = writer.errorString();
        return QByteArray();
    }
    // The program's mark, so that a later run knows the picture as its own whatever its colours.
    return markPicture(bytes, identity);
}

bool saveCornerPicture(const QImage &picture, const QString &path, QString *error)
{
    const QByteArray bytes = cornerPictureJpeg(picture, error);
    // An empty result means encoding failed, and *error was already set by cornerPictureJpeg.
    if (bytes.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
