/*
 * Makes thumbnails beside their sources. thumbnailSize reads the size text. thumbnailFileName
 * gives the candidate names that derivedPictureName checks. MakeThumbnail picks the name, reuses a
 * thumbnail that is not older than its source, and otherwise loads the source at the asked size.
 * It returns the source itself when it already fits, or writes the fitted JPEG through the
 * source's folder.
 */
#include "thumbnail.h"

#include "filebatch.h"
#include "imaging.h"
#include "picturenames.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace {
constexpr int kThumbnailCompression = 40;
}

std::optional<int> thumbnailSize(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Rounds in the current rounding mode, by default to nearest with ties to even: "2.5" gives 2,
    // and "0.4" gives 0 and is refused.
    const double rounded = std::nearbyint(value);
    if (rounded < 1 || rounded > 32767)
        return std::nullopt;
    return int(rounded);
}

QString thumbnailFileName(const QString &fileName, int number)
{
    const QFileInfo info(fileName);
    const QString mark = number > 1 ? QStringLiteral("_xs_%1").arg(number) : QStringLiteral("_xs");
    // The comparison is case-sensitive, so "Bild.JPG" takes the other branch and gives
    // "Bild_xs.JPG.jpg".
    if (info.suffix() == QLatin1String("jpg"))
        return info.completeBaseName() + mark + QStringLiteral(".jpg");
    // From the whole name, so "dup.png" and "dup.jpg" beside it keep two thumbnails.
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.completeBaseName() + mark + suffix + QStringLiteral(".jpg");
}

ThumbnailOutcome MakeThumbnail(const QString &source, int size, bool renew)
{
    const QFileInfo info(source);
    // Checked before anything is read or named.
    if (size < 1)
        return {QString(), QStringLiteral("keine gültige Vorschaugröße")};
    // The name is settled first, so the freshness check below only ever looks at a free name or
    // the program's own thumbnail of this source.
    const QString thumb = info.dir().filePath(derivedPictureName(
        info.absolutePath(), info.fileName(), [&](int n) { return thumbnailFileName(info.fileName(), n); }));

    if (!renew) {
        const QFileInfo existing(thumb);
        // A reused thumbnail is returned without reading the source, so its damage text stays
        // empty.
        if (existing.isFile() && existing.lastModified() >= info.lastModified())
            return {thumb, QString()};
    }

    const Imaging::Loaded loaded = Imaging::load(source, size);
    if (!loaded.ok())
        return {QString(), loaded.error};
    // The source's own size, before any reduction at load, decides whether it fits; the loaded
    // image's size serves when that size is unknown.
    const QSize own = loaded.sourceSize.isValid() ? loaded.sourceSize : loaded.image.size();
    // With size 120, a 100×80 source returns its own path and writes nothing, even when an older
    // thumbnail lies beside it.
    if (own.width() <= size && own.height() <= size)
        return {source, QString(), loaded.damage};

    // Written through the source's folder as it is opened now: a link put at the thumbnail's
    // name is replaced, never followed.
    QString error;
    const QImage small = Imaging::fit(loaded.image, size);
    if (!FileBatch::writeFileIn(info.absolutePath(), thumb,
                                [&](QIODevice &out, QString *why) {
                                    return Imaging::writeJpeg(small, out, kThumbnailCompression, why, Qt::white,
                                                              info.fileName());
                                },
                                &error))
        return {QString(), error};
    // The damage sentence is passed on, so a source that was cut short is still named when its
    // thumbnail is made.
    return {thumb, QString(), loaded.damage};
}
