/*
 * Makes drop-shadow copies of pictures. shadowImage builds the shadowed picture in memory.
 * MakeShadowImage checks the background text and that the source is outside the program folder,
 * loads the source and shadows it. It then picks a name with derivedPictureName over
 * shadowCopyName and writes JPEG or PNG, either through the given FileBatch or through the folder
 * opened for this one copy. isShadowCopyName recognises the names shadowCopyName gives, in any
 * letter case.
 */
#include "shadow.h"

#include "colours.h"

#include "apppaths.h"
#include "filebatch.h"
#include "imaging.h"
#include "picturenames.h"

#include <QDir>
#include <QFileInfo>

#include <QRegularExpression>

#include <algorithm>

namespace {

// The geometry is drawn as on a 15-twips-per-pixel screen: 200 twips of band (13 px), ring i
// beginning 200 + 5i twips from the picture's upper left and ending 5i twips before the
// canvas's right and lower edges. Left edges are rounded down and right edges up, so the
// rings close on the corner squares without a gap.
int ringInset(int i) { return (200 + 5 * i) / 15; }
// Integer division: ring 1 spans inset 205/15 = 13 and outset 0, and ring 23 spans inset 315/15 =
// 21 and outset 115/15 = 7.
int ringOutset(int i) { return (5 * i) / 15; }

} // namespace

QImage shadowImage(const QImage &picture, const QColor &background)
{
    if (picture.isNull())
        return QImage();
    const int w = picture.width();
    const int h = picture.height();
    const int W = w + kShadowMargin;
    const int H = h + kShadowMargin;
    const QImage::Format format = picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    // The stretched copy is only a base to draw on: the rings, the two corner squares and the
    // picture placed at the upper left together cover every pixel of it.
    QImage canvas = picture.convertToFormat(format).scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Twelve nested rectangles, each later one smaller and darker and drawn over the one before;
    // on a white background ring 1 has 249 in each channel and ring 23 has 117.
    for (int i = 1; i <= 23; i += 2) {
        // The clamp matters on dark backgrounds: with 32 in a channel, ring 5 gets 2 and every
        // ring from 7 on gets 0.
        const QColor ring(std::max(background.red() - 6 * i, 0), std::max(background.green() - 6 * i, 0),
                          std::max(background.blue() - 6 * i, 0));
        const int inset = ringInset(i);
        const int outset = ringOutset(i);
        Imaging::fillRect(canvas, QRect(QPoint(inset, inset), QPoint(W - 1 - outset, H - 1 - outset)), ring);
    }
    // The lower-left and upper-right squares go back to the background, so the band begins offset
    // from the picture's corners instead of running to the canvas edge.
    Imaging::fillRect(canvas, QRect(0, H - kShadowMargin, kShadowMargin, kShadowMargin), background);
    Imaging::fillRect(canvas, QRect(W - kShadowMargin, 0, kShadowMargin, kShadowMargin), background);
    // Drawn last, so the rings under it are hidden and only the band right of and below it shows.
    Imaging::combine(canvas, QRect(0, 0, w, h), picture.convertToFormat(format));
    return canvas;
}

namespace {

bool keepsItsType(const QString &extension)
{
    const QString lower = extension.toLower();
    // Only these three types keep their own type; the copy of any other type becomes a PNG.
    return lower == QLatin1String("jpg") || lower == QLatin1String("jpeg") || lower == QLatin1String("png");
}

} // namespace

QString shadowCopyName(const QString &name, const QString &extension, int number)
{
    const QString mark = number > 1 ? QStringLiteral("_shd_%1.").arg(number) : QStringLiteral("_shd.");
    if (keepsItsType(extension))
        return name + mark + extension;
    return name + mark + extension + QStringLiteral(".png");
}

bool isShadowCopyName(const QString &fileName)
{
    // "_shd", an optional "_n", then jpg, jpeg or png, or one further extension followed by
    // ".png", at the end of the name: "bild_shd.JPG" and "scan_shd_2.bmp.png" match,
    // "bild_shd.gif" does not.
    static const QRegularExpression copy(QStringLiteral("_shd(_[0-9]+)?\\.(jpe?g|png|[^.]+\\.png)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return copy.match(fileName).hasMatch();
}

bool insideProgramFolder(const QString &path)
{
    const QString program = QFileInfo(AppPaths::programFolder()).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    // Both paths must resolve, so a missing file or folder gives false. The added "/" keeps a
    // sibling folder whose name only begins with the program folder's name from matching.
    return !program.isEmpty() && !file.isEmpty() && file.startsWith(program + QLatin1Char('/'));
}

ShadowResult MakeShadowImage(const QString &folder, const QString &name, const QString &extension,
                             const QString &background, FileBatch *folders)
{
    ShadowResult result;
    static const QRegularExpression sixHex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    // Refused before the picture is read, so bareColour is only ever given six hexadecimal digits.
    if (!sixHex.match(background).hasMatch()) {
        result.error = QStringLiteral("background colour \"%1\" is not six hexadecimal digits").arg(background);
        return result;
    }
    const QColor bg(QStringLiteral("#") + bareColour(background));
    const QString source = folder + name + QLatin1Char('.') + extension;
    if (insideProgramFolder(source)) {
        result.error = QStringLiteral("%1 gehört zum Programm und bekommt keinen Schatten").arg(source);
        return result;
    }
    const Imaging::Loaded loaded = Imaging::load(source);
    if (!loaded.ok()) {
        result.error = loaded.error;
        return result;
    }
    const QImage shadowed = shadowImage(loaded.image, bg);
    const QString lower = extension.toLower();
    // The format follows the extension, as shadowCopyName's name does: jpg or jpeg is written as
    // JPEG, and every other type, png included, as PNG.
    const bool jpeg = lower == QLatin1String("jpg") || lower == QLatin1String("jpeg");
    const QString sourceName = QFileInfo(source).fileName();
    // An empty folder means the current directory, both for the name search and for the write
    // below.
    const QString copyName = derivedPictureName(folder.isEmpty() ? QStringLiteral(".") : folder, sourceName,
                                                [&](int n) { return shadowCopyName(name, extension, n); });
    QString error;
    const QString place = folder.isEmpty() ? QDir::currentPath() + QLatin1Char('/') : folder;
    const FileBatch::Producer produce = [&](QIODevice &out, QString *why) {
        return jpeg ? Imaging::writeJpeg(shadowed, out, 30, why, bg, sourceName)
                    : Imaging::writePng(shadowed, out, why, sourceName);
    };
    // With a batch, the write goes through its open folders; without one, writeFileIn opens place
    // for this copy alone.
    const bool written = folders ? folders->writeNow(place + copyName, produce, &error)
                                 : FileBatch::writeFileIn(place, place + copyName, produce, &error);
    if (!written) {
        result.error = error;
        return result;
    }
    // Only the name is returned; the copy lies in the source's folder.
    result.fileName = copyName;
    return result;
}
