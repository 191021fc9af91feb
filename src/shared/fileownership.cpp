#include "fileownership.h"

#include "sha256.h"
#include "uilanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>


// ---- RegisteredFiles ----

QString RegisteredFiles::key(const QString &path) { return QDir::cleanPath(path).toLower(); }

void RegisteredFiles::add(const QString &path, const QDateTime &modified, const QStringList &hashes, bool localTime)
{
    Row &row = m_files[key(path)];
    row.modified = modified;
    row.hashes = hashes;
    row.own = true;
    row.localTime = localTime;
}

void RegisteredFiles::learnLocalTimeShift(const QHash<QString, QDateTime> &fileTimes)
{
    // A zone is at most 14 hours from UTC, in whole quarter hours.
    constexpr qint64 quarterHour = 15 * 60;
    constexpr qint64 widest = 28 * 60 * 60;
    QHash<qint64, int> shifts;
    for (auto it = fileTimes.cbegin(); it != fileTimes.cend(); ++it) {
        const auto row = m_files.constFind(key(it.key()));
        if (row == m_files.cend() || !row->own || !row->localTime || !row->hashes.isEmpty() || !row->modified.isValid()
            || !it.value().isValid())
            continue;
        const qint64 shift = row->modified.toSecsSinceEpoch() - it.value().toSecsSinceEpoch();
        if (shift == 0 || (shift % quarterHour == 0 && qAbs(shift) <= widest))
            ++shifts[shift];
    }
    m_localTimeShift = 0;
    int most = shifts.value(0);
    for (auto it = shifts.cbegin(); it != shifts.cend(); ++it)
        if (it.key() != 0 && it.value() > most && it.value() >= 2) {
            most = it.value();
            m_localTimeShift = it.key();
        }
}

bool RegisteredFiles::sameTime(const Row &row, const QDateTime &modified) const
{
    if (!row.modified.isValid() || !modified.isValid())
        return false;
    const qint64 difference = row.modified.toSecsSinceEpoch() - modified.toSecsSinceEpoch();
    return difference == 0 || (row.localTime && m_localTimeShift != 0 && difference == m_localTimeShift);
}

void RegisteredFiles::addElsewhere(const QString &path, const QStringList &hashes)
{
    if (hashes.isEmpty())
        return;
    Row &row = m_files[key(path)];
    for (const QString &hash : hashes)
        if (!row.elsewhere.contains(hash))
            row.elsewhere << hash;
}

bool RegisteredFiles::matchesRow(const QString &path) const
{
    const auto it = m_files.constFind(key(path));
    if (it == m_files.cend())
        return false;
    // The content decides where the row recorded it; the time of a file changes with a copy,
    // a restore, the clock's time zone.
    if (!it->hashes.isEmpty() || !it->elsewhere.isEmpty()) {
        const QString hash = Sha256::ofFile(path);
        if (!hash.isEmpty() && (it->hashes.contains(hash) || it->elsewhere.contains(hash)))
            return true;
        if (!it->hashes.isEmpty())
            return false;
    }
    // A row of an earlier version, without a hash: its time.
    if (!it->own || !it->modified.isValid())
        return false;
    return sameTime(*it, QFileInfo(path).lastModified());
}

bool RegisteredFiles::vouchesFor(const QString &path, const QString &contentHash, const QDateTime &modified) const
{
    const auto it = m_files.constFind(key(path));
    if (it == m_files.cend())
        return false;
    if (!it->hashes.isEmpty())
        return !contentHash.isEmpty() && it->hashes.contains(contentHash);
    return sameTime(*it, modified);
}

QString RegisteredFiles::unchangedHash(const QString &path) const
{
    const auto it = m_files.constFind(key(path));
    if (it == m_files.cend() || !it->own || it->hashes.size() != 1 || !it->modified.isValid())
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
    const std::optional<QString> pageOwner = pageMarkOwner(path);
    const std::optional<QString> owner = pageOwner ? pageOwner : pictureMarkOwner(path);
    if (owner && !owner->isEmpty())
        return uiText(QStringLiteral("Die Datei %1 im Exportordner hat ein anderes Projekt geschrieben (sie trägt "
                                     "sein Zeichen), und das Dateiregister dieses Projekts kennt sie nicht mit diesem "
                                     "Inhalt; sie wird nicht ersetzt."),
                      QStringLiteral("The file %1 in the export folder was written by another project (it carries "
                                     "that project's mark), and this project's file register does not know it with "
                                     "this content; it is not replaced."))
            .arg(name);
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

namespace {
// The words every mark of the program begins with, in pages and in picture comments.
const QString kMarkWords = QStringLiteral("erstellt mit Galvora");
const QString kProjectWord = QStringLiteral(", Projekt ");

// The identity a mark's words name: "" for the plain words, nullopt for other text.
std::optional<QString> markOwner(QStringView words)
{
    if (!words.startsWith(kMarkWords))
        return std::nullopt;
    words = words.mid(kMarkWords.size());
    if (words.isEmpty())
        return QString();
    if (!words.startsWith(kProjectWord))
        return std::nullopt;
    const QStringView identity = words.mid(kProjectWord.size());
    // An identity is letters, digits and hyphens, as QUuid writes them.
    if (identity.isEmpty() || identity.size() > 64)
        return std::nullopt;
    for (const QChar c : identity)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-')
            return std::nullopt;
    return identity.toString();
}

QString markWords(const QString &identity)
{
    return identity.isEmpty() ? kMarkWords : kMarkWords + kProjectWord + identity;
}

bool isOwner(const std::optional<QString> &owner, const QString &identity)
{
    return owner && (owner->isEmpty() || *owner == identity);
}
} // namespace

QString exportPageMark(const QString &identity)
{
    return QStringLiteral("<!-- ") + markWords(identity) + QStringLiteral(" -->");
}

void markPage(QString &text, const QString &identity)
{
    const QString mark = exportPageMark(identity);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    if (QStringView(text).left(end).endsWith(mark))
        return;
    // A snippet's plain mark at the end becomes the project's.
    const QString plain = exportPageMark();
    if (!identity.isEmpty() && QStringView(text).left(end).endsWith(plain)) {
        text.replace(end - plain.size(), plain.size(), mark);
        return;
    }
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += QStringLiteral("\r\n");
    text += mark + QStringLiteral("\r\n");
}

QByteArray markPicture(const QByteArray &bytes, const QString &identity)
{
    if (!bytes.startsWith("\xff\xd8"))
        return bytes;
    // A comment segment right after the start of the JPEG.
    const QByteArray words = markWords(identity).toLatin1();
    QByteArray segment("\xff\xfe");
    const int length = int(words.size()) + 2;
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += words;
    QByteArray out = bytes;
    out.insert(2, segment);
    return out;
}

QByteArray unmarkedPicture(const QByteArray &bytes)
{
    if (!bytes.startsWith("\xff\xd8\xff\xfe") || bytes.size() < 6)
        return bytes;
    const int length = uchar(bytes.at(4)) << 8 | uchar(bytes.at(5));
    if (bytes.size() < 4 + length || !markOwner(QString::fromLatin1(bytes.mid(6, length - 2))))
        return bytes;
    return bytes.left(2) + bytes.mid(4 + length);
}

std::optional<QString> pictureMarkOwner(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray start = file.read(6);
    if (start.size() == 6 && start.startsWith("\xff\xd8\xff\xfe")) {
        const int length = uchar(start.at(4)) << 8 | uchar(start.at(5));
        if (length < 2 || length > 2 + 128)
            return std::nullopt;
        const QByteArray words = file.read(length - 2);
        if (words.size() != length - 2)
            return std::nullopt;
        return markOwner(QString::fromLatin1(words));
    }
    if (start == "GIF89a") {
        // The comment extension before the trailer that one earlier version wrote.
        const QByteArray comment = QByteArray("\x21\xfe") + char(kMarkWords.size()) + kMarkWords.toLatin1() + char(0) + ';';
        const qint64 size = file.size();
        if (size > comment.size() && file.seek(size - comment.size()) && file.read(comment.size()) == comment)
            return QString();
    }
    return std::nullopt;
}

bool isOwnMarkedPicture(const QString &path, const QString &identity)
{
    return isOwner(pictureMarkOwner(path), identity);
}

bool holdsBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
        return false;
    return file.readAll() == bytes;
}

std::optional<QString> pageMarkOwner(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The mark at the end of every page.
    const qint64 size = file.size();
    constexpr qint64 kTail = 4096;
    if (size > 0 && file.seek(qMax<qint64>(0, size - kTail))) {
        const QByteArray tail = file.read(kTail).trimmed();
        if (tail.endsWith("-->")) {
            const qsizetype open = tail.lastIndexOf("<!-- ");
            if (open >= 0) {
                const QByteArray words = tail.mid(open + 5, tail.size() - open - 5 - 4);
                if (std::optional<QString> owner = markOwner(QString::fromLatin1(words)))
                    return owner;
            }
        }
    }
    // Pages of earlier versions name the program as their generator, in the head or where a
    // layout places its scripts: the whole page is read, however long the header before it.
    static const QByteArray marker = "<meta name='generator' content='https://www.galvora.example";
    if (!file.seek(0))
        return std::nullopt;
    constexpr qint64 kChunk = 1 << 16;
    QByteArray carry;
    while (!file.atEnd()) {
        const QByteArray chunk = carry + file.read(kChunk);
        if (chunk.size() == carry.size())
            break;
        if (chunk.contains(marker))
            return QString();
        carry = chunk.right(marker.size());
    }
    return std::nullopt;
}

bool isOwnExportPage(const QString &path, const QString &identity) { return isOwner(pageMarkOwner(path), identity); }
