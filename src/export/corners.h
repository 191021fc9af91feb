#pragma once

#include <QImage>
#include <QString>

// The four round-corner pictures of the standard layout: a quarter disc of radius r in the
// table colour on the outer background colour, r by r pixels.
enum class Corner { UntenRechts, ObenLinks, ObenRechts, UntenLinks };

// The corner radius from the radius setting: its leading number rounded; below 1 gives 1,
// above 2000 gives 2000.
int cornerRadius(const QString &radiusText);

// The picture of one corner. The disc's centre lies one pixel outside the picture beyond the
// corner that faces the inside of the framed box.
QImage cornerPicture(Corner corner, int radius, const QColor &outer, const QColor &table);

// File name below the export folder ("vok/ecke-ur.jpg", …).
QString cornerFileName(Corner corner);

// The picture as a 24-bit JPEG file's bytes; empty with *error on failure.
QByteArray cornerPictureJpeg(const QImage &picture, QString *error = nullptr, const QString &identity = QString());
// Writes the picture as a 24-bit JPEG through a temporary file; false with *error on failure.
bool saveCornerPicture(const QImage &picture, const QString &path, QString *error = nullptr);
