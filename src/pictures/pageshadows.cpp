/*
 * Gives the pictures of the editor's document shadowed copies. MakeShadows checks the background
 * colour first, then walks editor.images() inside one HtmlEditStep. For each picture, localFile
 * turns src into a local path, pictures that cannot be shadowed are skipped, MakeShadowImage makes
 * the copy, and src is pointed at it. A failure is noted for that picture and the loop goes on.
 */
#include "pageshadows.h"

#include "htmleditor.h"
#include "picturehtml.h"
#include "shadow.h"
#include "uilanguage.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// The local file a picture address names; empty for web addresses and the like.
QString localFile(const QString &src, const QString &exportFolder)
{
    const QString s = src.trimmed();
    if (s.isEmpty())
        return QString();
    const QUrl url(s);
    // file: addresses, in any letter case, give their local path directly.
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
        return url.toLocalFile();
    // Any scheme longer than one letter refuses the address here; a one-letter scheme goes on to
    // the resolving below.
    if (!url.scheme().isEmpty() && url.scheme().size() > 1)
        return QString(); // http:, https:, data:, …
    if (exportFolder.isEmpty())
        return QString();
    // The trailing slash matters because QUrl::resolved replaces the last segment of the base
    // path: without it, "pics/a.jpg" against /exp would give /pics/a.jpg instead of
    // /exp/pics/a.jpg.
    const QUrl base = QUrl::fromLocalFile(exportFolder.endsWith(QLatin1Char('/')) ? exportFolder
                                                                                 : exportFolder + QLatin1Char('/'));
    const QUrl resolved = base.resolved(QUrl(s));
    return resolved.isLocalFile() ? resolved.toLocalFile() : QString();
}

} // namespace

PageShadowsResult MakeShadows(HtmlEditor &editor, const QString &background, const QString &exportFolder,
                              const std::function<void(const QString &)> &status)
{
    PageShadowsResult result;
    // Only exactly six hex digits pass, for example "ffffff" but not "#FFFFFF" or "FFF", and the
    // check comes before any file is written.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!hex.match(background).hasMatch()) {
        result.refused = uiText(QStringLiteral("Die Hintergrundfarbe \"%1\" ist keine Farbe aus sechs Hex-Ziffern."),
                                QStringLiteral("The background colour \"%1\" is no colour of six hex digits."))
                             .arg(background);
        return result;
    }

    HtmlEditStep step(&editor); // all pictures together are one step of the undo history
    for (const HtmlElement &img : editor.images()) {
        const QString src = img.getAttribute(QStringLiteral("src")).toString();
        const QString path = localFile(src, exportFolder);
        const QFileInfo info(path);
        if (status)
            status(uiText(QStringLiteral("Schatten für "), QStringLiteral("Shadow for ")) + (path.isEmpty() ? src : info.fileName()));
        if (path.isEmpty() || !info.isFile() || insideProgramFolder(path))
            continue; // not a local file, or one of the program's own icons
        if (isShadowCopyName(info.fileName()))
            continue; // already a shadow
        const QString name = info.completeBaseName();
        const ShadowResult made = MakeShadowImage(info.absolutePath() + QLatin1Char('/'), name, info.suffix(), background);
        // A picture whose copy fails keeps its src unchanged and is listed with its path; the
        // other pictures still go on.
        if (!made.ok()) {
            result.problems << QStringLiteral("%1: %2").arg(path, made.error);
            continue;
        }
        // changed counts only the pictures whose src was rewritten here.
        img.setAttribute(QStringLiteral("src"), pictureFileUrl(info.absolutePath() + QLatin1Char('/') + made.fileName));
        ++result.changed;
    }
    return result;
}
