/*
 * Prepares a local preview of the site under the export folder's imode/. It first checks that the
 * home page exists, then copies the program's viewer page into the data folder's imode/. Beside
 * that copy it writes a one-line viewer.js that points the viewer at the home page's file URL.
 * scriptString escapes text for a double-quoted script string, and viewerScriptLine wraps that
 * text into the line. Each step returns at its first failure with the reason in error, so a step
 * runs only when every earlier one succeeded.
 */
#include "imodepreview.h"

#include "apppaths.h"
#include "files.h"
#include "uilanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {

// Text as the content of a double-quoted script string: backslash, quotes and line ends
// escaped, and "<" too, so that no "</script>" can end the script early.
QString scriptString(const QString &text)
{
    // Reserving a little more than the input allows for the few characters that grow when escaped,
    // since most pass through unchanged.
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        // Single quotes are escaped as well, so the result also fits a single-quoted string.
        // U+2028 and U+2029 are escaped because script parsers treat them as line ends inside a
        // string literal.
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\'': out += QStringLiteral("\\'"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        // For example, "a</script>" becomes "a\x3C/script>", which the page's parser does not take
        // as a closing tag.
        case '<': out += QStringLiteral("\\x3C"); break;
        case 0x2028: out += QStringLiteral("\\u2028"); break;
        case 0x2029: out += QStringLiteral("\\u2029"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QString viewerScriptLine(const QString &targetAddress)
{
    return QStringLiteral("document.getElementById(\"display\" ).src = \"") + scriptString(targetAddress)
        + QStringLiteral("\"; \r\n");
}

ImodePreview prepareImodePreview(const QString &exportFolder, const QString &homeFile)
{
    ImodePreview p;
    // The folder gets forward slashes and exactly one trailing "/", so the concatenations below
    // form a proper path. For example, "C:\Export" becomes "C:/Export/".
    QString folder = QDir::fromNativeSeparators(exportFolder.trimmed());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    p.homePage = folder + QStringLiteral("imode/") + homeFile;
    const QFileInfo home(p.homePage);
    // An empty homeFile means the imode folder itself, which must be a directory. Any other name
    // must be an existing file.
    if (homeFile.isEmpty() ? !home.isDir() : !home.isFile()) {
        p.error = uiText(QStringLiteral("Die i-mode-Startseite %1 gibt es noch nicht."),
                         QStringLiteral("The i-mode home page %1 does not exist yet."))
                      .arg(QDir::toNativeSeparators(p.homePage));
        return p;
    }
    // The program folder's viewer.html is only read. The copy and viewer.js go into the data
    // folder, where they can be written.
    const QString viewerFolder = AppPaths::dataFolder() + QStringLiteral("/imode/");
    const QString source = AppPaths::programFolder() + QStringLiteral("/imode/viewer.html");
    p.viewerPage = viewerFolder + QStringLiteral("viewer.html");
    QString error;
    if (!QDir().mkpath(viewerFolder)) {
        p.error = uiText(QStringLiteral("Der Ordner %1 kann nicht angelegt werden."),
                         QStringLiteral("The folder %1 cannot be made."))
                      .arg(viewerFolder);
        return p;
    }
    if (!copyFileSafely(source, p.viewerPage, &error)) {
        p.error = uiText(QStringLiteral("Die Seite %1 kann nicht kopiert werden: %2"),
                         QStringLiteral("The page %1 cannot be copied: %2"))
                      .arg(source, error);
        return p;
    }
    QSaveFile js(viewerFolder + QStringLiteral("viewer.js"));
    // The home page becomes a fully encoded file URL, so spaces and non-ASCII characters are
    // already percent-encoded before the script escaping.
    const QByteArray line = viewerScriptLine(QUrl::fromLocalFile(p.homePage).toString(QUrl::FullyEncoded)).toUtf8();
    // QSaveFile writes to a temporary file and replaces viewer.js only on commit, so a failed or
    // short write leaves any earlier viewer.js untouched.
    if (!js.open(QIODevice::WriteOnly) || js.write(line) != line.size() || !js.commit()) {
        p.error = uiText(QStringLiteral("%1 kann nicht geschrieben werden: %2"), QStringLiteral("%1 cannot be written: %2"))
                      .arg(js.fileName(), js.errorString());
        return p;
    }
    // On success error stays empty, and that is how a caller tells success from failure.
    return p;
}
