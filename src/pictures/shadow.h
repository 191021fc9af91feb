#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// Drop shadows: a copy of a picture with a soft shadow to the right and below that fades into
// the page's background colour.

// Width of the shadow band right of and below the picture, in pixels.
constexpr int kShadowMargin = 13;

// The shadowed picture: (w + kShadowMargin) × (h + kShadowMargin), twelve rings darkening
// towards the picture, each channel of ring i (i = 1, 3, …, 23) the background's less 6·i
// (never below 0), the lower-left and upper-right corner squares in the background colour,
// the untouched picture at the upper left.
QImage shadowImage(const QImage &picture, const QColor &background);

struct ShadowResult
{
    QString fileName; // the copy's file name (in the source's folder), set when written
    QString error; // why no copy was written

    bool ok() const { return error.isEmpty(); }
};

// Writes the shadowed copy of folder + name + "." + extension beside it and returns its file
// name. jpg/jpeg sources give a JPEG named name + "_shd." + extension, png sources a PNG of that
// name, every other source a PNG named name + "_shd.png", so the content always matches the
// name. folder ends in "/" or is empty. background is six hex digits RRGGBB (the page's inner
// background setting); anything else is refused before the picture is read. An existing copy
// is replaced.
ShadowResult MakeShadowImage(const QString &folder, const QString &name, const QString &extension,
                             const QString &background);
