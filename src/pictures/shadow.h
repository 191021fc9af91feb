#pragma once

class FileBatch;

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

// The file name of the shadowed copy of name + "." + extension: name + "_shd." + extension for
// jpg/jpeg (a JPEG) and png (a PNG); for every other type a PNG named from the whole source
// name, name + "_shd." + extension + ".png" ("scan.bmp" gives "scan_shd.bmp.png", "scan.tif"
// "scan_shd.tif.png"), so two sources in one folder never share a copy. number > 1 gives the
// alternative names where that one is a file of the user's: "bild_shd_2.jpg", "scan_shd_2.bmp.png".
QString shadowCopyName(const QString &name, const QString &extension, int number = 1);
// Whether a file name is that of a shadowed copy (so it is not shadowed again).
bool isShadowCopyName(const QString &fileName);

// Writes the shadowed copy of folder + name + "." + extension beside it (shadowCopyName) and
// returns its file name; the content always matches the name. folder ends in "/" or is empty.
// background is six hex digits RRGGBB (the page's inner background setting); anything else is
// refused before the picture is read. Pictures of the program folder (the support icons of
// popup and print-order links) are refused: nothing is ever written there. The copy carries the
// program's mark (Imaging::madeFrom) and takes the first shadowCopyName that is free or the
// program's own copy of this source, which it replaces; a file of the user's is never replaced.
// Whether path lies in the program folder.
bool insideProgramFolder(const QString &path);

// The copy is written through folders (a batch whose open folders hold folder: the import's
// vok), or through folder opened on its own for this copy: never through a link put at its name.
ShadowResult MakeShadowImage(const QString &folder, const QString &name, const QString &extension,
                             const QString &background, FileBatch *folders = nullptr);
