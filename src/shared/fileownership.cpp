#include "fileownership.h"

#include "sha256.h"
#include "uilanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>


// ---- RegisteredFiles ----

QString RegisteredFiles::key(const QString &path) { return QDir::cleanPath(path).toLower(); }

void RegisteredFiles::add(const QString &path, const QDateTime &modified, const QStringList &hashes)
{
    m_files.insert(key(path), Row { modified, hashes });
}

bool RegisteredFiles::matchesRow(const QString &path) const
{
    const auto it = m_files.constFind(key(path));
    if (it == m_files.cend())
        return false;
    // The content decides where the row recorded it; the time of a file changes with a copy,
    // a restore, the clock's time zone.
    if (!it->hashes.isEmpty()) {
        const QString hash = Sha256::ofFile(path);
        return !hash.isEmpty() && it->hashes.contains(hash);
    }
    if (!it->modified.isValid())
        return false;
    const QDateTime modified = QFileInfo(path).lastModified();
    return modified.isValid() && modified.toSecsSinceEpoch() == it->modified.toSecsSinceEpoch();
}

bool RegisteredFiles::vouchesFor(const QString &path, const QString &contentHash, const QDateTime &modified) const
{
    const auto it = m_files.constFind(key(path));
    if (it == m_files.cend())
        return false;
    if (!it->hashes.isEmpty())
        return !contentHash.isEmpty() && it->hashes.contains(contentHash);
    return it->modified.isValid() && modified.isValid()
        && modified.toSecsSinceEpoch() == it->modified.toSecsSinceEpoch();
}

QString RegisteredFiles::unchangedHash(const QString &path) const
{
    const auto it = m_files.constFind(key(path));
    if (it == m_files.cend() || it->hashes.size() != 1 || !it->modified.isValid())
        return QString();
    const QDateTime modified = QFileInfo(path).lastModified();
    return modified.isValid() && modified.toSecsSinceEpoch() == it->modified.toSecsSinceEpoch() ? it->hashes.first()
                                                                                               : QString();
}

QString foreignFileProblem(const QString &path, const RegisteredFiles &registered,
                           const std::function<bool(const QString &)> &ours)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QString();
    const QString name = QDir::toNativeSeparators(path);
    if (info.isSymLink() || !info.isFile())
        return uiText(QStringLiteral("Im Exportordner steht an der Stelle der Datei %1 ein Ordner, eine Verknüpfung "
                                     "oder sonst keine gewöhnliche Datei; sie wird nicht ersetzt."),
                      QStringLiteral("In the export folder, a folder, a link or something else that is no ordinary "
                                     "file stands at the place of the file %1; it is not replaced."))
            .arg(name);
    if ((ours && ours(path)) || registered.matchesRow(path))
        return QString();
    if (registered.contains(path))
        return uiText(QStringLiteral("Die Datei %1 im Exportordner wurde geändert, seit ein Export sie geschrieben hat, "
                                     "und trägt nicht das Zeichen dieses Programms; sie wird nicht ersetzt."),
                      QStringLiteral("The file %1 in the export folder was changed since an export wrote it, and it "
                                     "does not carry this program's mark; it is not replaced."))
            .arg(name);
    return uiText(QStringLiteral("Im Exportordner gibt es schon die Datei %1; sie trägt nicht das Zeichen dieses "
                                 "Programms, und das Dateiregister kennt sie nicht mit diesem Inhalt; sie wird nicht "
                                 "ersetzt."),
                  QStringLiteral("The export folder already holds the file %1; it does not carry this program's "
                                 "mark, and the file register does not know it with this content; it is not "
                                 "replaced."))
        .arg(name);
}

QString exportPageMark() { return QStringLiteral("<!-- erstellt mit Galvora -->"); }

void markPage(QString &text)
{
    const QString mark = exportPageMark();
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    if (QStringView(text).left(end).endsWith(mark))
        return;
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += QStringLiteral("\r\n");
    text += mark + QStringLiteral("\r\n");
}

namespace {
// The text of the comment a generated picture carries.
const QByteArray kPictureMark = QByteArrayLiteral("erstellt mit Galvora");
}

QByteArray markPicture(const QByteArray &bytes)
{
    QByteArray out = bytes;
    if (bytes.startsWith("\xff\xd8")) {
        // A comment segment right after the start of the JPEG.
        QByteArray segment("\xff\xfe");
        const int length = int(kPictureMark.size()) + 2;
        segment += char(length >> 8);
        segment += char(length & 0xff);
        segment += kPictureMark;
        out.insert(2, segment);
    } else if ((bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) && bytes.endsWith(';')) {
        // A comment extension before the trailer; comments are a GIF89a feature.
        QByteArray extension("\x21\xfe");
        extension += char(kPictureMark.size());
        extension += kPictureMark;
        extension += char(0);
        out.insert(out.size() - 1, extension);
        out.replace(0, 6, "GIF89a");
    }
    return out;
}

bool isMarkedPicture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(6);
    QByteArray comment;
    if (start.startsWith("\xff\xd8")) {
        comment = QByteArray("\xff\xfe") + char(0) + char(kPictureMark.size() + 2) + kPictureMark;
        return start.size() >= 6 && file.seek(2) && file.read(comment.size()) == comment;
    }
    if (start == "GIF89a") {
        comment = QByteArray("\x21\xfe") + char(kPictureMark.size()) + kPictureMark + char(0) + ';';
        const qint64 size = file.size();
        return size > comment.size() && file.seek(size - comment.size()) && file.read(comment.size()) == comment;
    }
    return false;
}

bool holdsBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
        return false;
    return file.readAll() == bytes;
}

bool isExportPage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The mark at the end of every page this version writes.
    const QByteArray mark = exportPageMark().toLatin1();
    const qint64 size = file.size();
    constexpr qint64 kTail = 4096;
    if (size > 0 && file.seek(qMax<qint64>(0, size - kTail))) {
        const QByteArray tail = file.read(kTail).trimmed();
        if (tail.endsWith(mark))
            return true;
    }
    // Pages of earlier versions name the program as their generator, in the head or where a
    // layout places its scripts: the whole page is read, however long the header before it.
    static const QByteArray marker = "<meta name='generator' content='https://www.galvora.example";
    if (!file.seek(0))
        return false;
    constexpr qint64 kChunk = 1 << 16;
    QByteArray carry;
    while (!file.atEnd()) {
        const QByteArray chunk = carry + file.read(kChunk);
        if (chunk.size() == carry.size())
            break;
        if (chunk.contains(marker))
            return true;
        carry = chunk.right(marker.size());
    }
    return false;
}
