#include "fileownership.h"

#include "filebatch.h"
#include "files.h"
#include "pagenames.h"
#include "sha256.h"
#include "uilanguage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>

#include <sys/stat.h>
#include <unistd.h>


namespace {
// Opens the regular file at path (no link, no special file, never waiting on one): the files a
// run looks into are whatever stands in the export folder, a named pipe included.
bool openLooked(QFile &file, const QString &path)
{
    const int fd = openRegularFile(path, false);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
} // namespace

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

QStringList RegisteredFiles::ownPaths() const
{
    QStringList out;
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
        if (it->own)
            out << it.key();
    return out;
}

void RegisteredFiles::setOwnership(std::shared_ptr<const FolderOwnership> ownership, const QString &folder)
{
    m_ownership = std::move(ownership);
    m_recordFolder = QDir::cleanPath(folder) + u'/';
}

QString RegisteredFiles::recordName(const QString &path) const
{
    const QString clean = QDir::cleanPath(path);
    return m_ownership && clean.startsWith(m_recordFolder) ? clean.mid(m_recordFolder.size()) : QString();
}

FolderOwnership::Owner RegisteredFiles::recordOwner(const QString &path) const
{
    const QString name = recordName(path);
    return name.isEmpty() ? FolderOwnership::Owner::Unknown : m_ownership->ownerOf(name);
}

bool RegisteredFiles::matchesRow(const QString &path) const
{
    // The folder's own record first: another project's file is never this one's, and a file
    // this project wrote there is while it holds what was written.
    QString hash;
    const FolderOwnership::Owner owner = recordOwner(path);
    if (owner == FolderOwnership::Owner::Other)
        return false;
    if (owner != FolderOwnership::Owner::Unknown) {
        hash = Sha256::ofFile(path);
        if (m_ownership->knows(recordName(path), hash))
            return true;
    }
    const auto it = m_files.constFind(key(path));
    if (it == m_files.cend())
        return false;
    // The content decides where the row recorded it; the time of a file changes with a copy,
    // a restore, the clock's time zone.
    if (!it->hashes.isEmpty() || !it->elsewhere.isEmpty()) {
        if (hash.isEmpty())
            hash = Sha256::ofFile(path);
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
    if (recordOwner(path) == FolderOwnership::Owner::Other)
        return false;
    const auto it = m_files.constFind(key(path));
    if (it == m_files.cend())
        return false;
    if (!it->hashes.isEmpty())
        return !contentHash.isEmpty() && it->hashes.contains(contentHash);
    return sameTime(*it, modified);
}

bool RegisteredFiles::hasRowWithoutHash(const QString &path) const
{
    const auto it = m_files.constFind(key(path));
    return it != m_files.cend() && it->own && it->hashes.isEmpty();
}

bool RegisteredFiles::rowHolds(const QString &path, const QString &contentHash) const
{
    const auto it = m_files.constFind(key(path));
    return !contentHash.isEmpty() && it != m_files.cend() && it->own && it->hashes.contains(contentHash);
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

// ---- LeftoverFiles ----

LeftoverFiles::LeftoverFiles(const QString &folder, const QStringList &present, const SiteNames &made,
                             const RegisteredFiles &registered, const QString &identity,
                             const std::function<bool(const QString &path)> &programs)
    : m_folder(QDir::cleanPath(folder)), m_identity(identity), m_programs(programs), m_registered(registered)
{
    for (const QString &name : present) {
        // A name a page or support file makes, in whatever letters, is the site's.
        if (made.contains(name) || name.startsWith(QLatin1String(".galvora-")) || FileBatch::isTemporaryName(name))
            continue;
        const QString path = m_folder + u'/' + name;
        const FolderOwnership::Owner owner = registered.recordOwner(path);
        if (owner == FolderOwnership::Owner::Other)
            continue;
        // Proof is asked for by content when the file is opened: the record of this very folder
        // says this project wrote it here, and the project's own register row agrees.
        if (owner == FolderOwnership::Owner::Written && registered.ownership()->mayProve(name)
            && registered.contains(path)) {
            m_candidates << name;
            continue;
        }
        if (looksLeftOver(name, owner == FolderOwnership::Owner::Written))
            m_unproven << name;
    }
}

bool LeftoverFiles::looksLeftOver(const QString &name, bool recorded) const
{
    // A page carrying this project's mark or one of earlier versions (or any project's where the
    // record gives it to this one, as for the pages of a site it took over), a support file
    // holding the program's bytes, or a file an earlier version's row (without a hash) knows by
    // its time. A record or a row with a hash alone names nothing: both may have been made up.
    const QString path = m_folder + u'/' + name;
    // Only an ordinary file is read (a named pipe would hold the run).
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // A file the record gives to this project, changed since it was written, is the user's now.
    if (const FolderOwnership *ownership = m_registered.ownership()) {
        const FolderOwnership::Owner owner = ownership->ownerOf(name);
        if ((owner == FolderOwnership::Owner::Written || owner == FolderOwnership::Owner::Copied)
            && !ownership->record().entries().value(name).hashes.contains(Sha256::ofFile(path)))
            return false;
    }
    if (name.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive) || name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)
        || isServerPage(name)) {
        if (const std::optional<QString> mark = pageMarkOwner(path);
            mark && (mark->isEmpty() || *mark == m_identity || recorded))
            return true;
    }
    if (m_programs && m_programs(path))
        return true;
    return m_registered.hasRowWithoutHash(path) && m_registered.matchesRow(path);
}

QStringList LeftoverFiles::namesIn(const QString &folder)
{
    QStringList names;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System); it.hasNext();)
        names << it.nextFileInfo().fileName();
    return names;
}

QStringList LeftoverFiles::removeThrough(FileBatch &batch)
{
    if (m_candidates.isEmpty())
        return {};
    const FolderOwnership *ownership = m_registered.ownership();
    const QStringList removed
        = batch.removeFilesIn(m_folder, m_candidates, [&](const QString &name, const QString &hash, const QDateTime &) {
              const QString path = m_folder + u'/' + name;
              return ownership && ownership->proves(m_registered.recordName(path), hash)
                  && m_registered.rowHolds(path, hash);
          });
    QStringList names;
    for (const QString &path : removed)
        names << QFileInfo(path).fileName();
    // A candidate that no longer holds what was written stays, named where it looks left over.
    for (const QString &name : std::as_const(m_candidates))
        if (!names.contains(name) && looksLeftOver(name, true))
            m_unproven << name;
    m_candidates.clear();
    return names;
}

QString unprovenMarkText(const QString &path)
{
    return uiText(QStringLiteral("Die Datei %1 im Exportordner trägt das Zeichen eines Projekts, doch der Ordner hat "
                                 "kein Verzeichnis der geschriebenen Dateien, das sie diesem Projekt zuschreibt (das "
                                 "Zeichen kann jedes Projekt tragen); sie wird nicht ersetzt. Ist sie von diesem "
                                 "Projekt, exportieren Sie im Programmfenster und antworten auf die Frage, ob es die "
                                 "Seiten übernimmt, mit Ja."),
                  QStringLiteral("The file %1 in the export folder carries a project's mark, but the folder has no "
                                 "record of the files written that gives it to this project (any project may carry "
                                 "the mark); it is not replaced. If it is this project's, export in the program "
                                 "window and answer Yes when asked whether it takes the pages over."))
        .arg(QDir::toNativeSeparators(path));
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
    // The mark is read only where it decides: most files a run replaces are its own, which
    // ours() or the register tells without it.
    std::optional<std::optional<QString>> markRead;
    const auto markOwner = [&]() -> const std::optional<QString> & {
        if (!markRead) {
            const std::optional<QString> pageOwner = pageMarkOwner(path);
            markRead = pageOwner ? pageOwner : pictureMarkOwner(path);
        }
        return *markRead;
    };
    const bool othersByRecord = registered.recordOwner(path) == FolderOwnership::Owner::Other;
    // A project's mark is public: a file carrying one that the folder's record does not name
    // (none of this release stands, or an older one) is nobody's proven file, unless the user
    // said this project takes such pages over (pages of earlier versions carry the plain mark).
    if (const FolderOwnership *ownership = registered.ownership();
        ownership && !ownership->me().takesOverMarked && registered.recordOwner(path) == FolderOwnership::Owner::Unknown) {
        if (const std::optional<QString> &owner = markOwner(); owner && !owner->isEmpty())
            return unprovenMarkText(path);
    }
    // A file the folder's record names as another project's is this one's only as the program's
    // bytes as such (a support file), never by a mark, which anyone may copy, or by a row.
    if (othersByRecord ? (ours && (!markOwner() || markOwner()->isEmpty()) && ours(path))
                       : ((ours && ours(path)) || registered.matchesRow(path)))
        return QString();
    const std::optional<QString> &owner = markOwner();
    if (othersByRecord)
        return uiText(QStringLiteral("Die Datei %1 im Exportordner hat ein anderes Projekt geschrieben (so verzeichnet "
                                     "es der Ordner); sie wird nicht ersetzt."),
                      QStringLiteral("The file %1 in the export folder was written by another project (the folder "
                                     "records so); it is not replaced."))
            .arg(name);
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

// The line of a page's mark that names its project; the plain mark follows it as the page's
// last line, which is what earlier versions look for.
QString projectMarkLine(const QString &identity)
{
    return QStringLiteral("<!-- ") + markWords(identity) + QStringLiteral(" -->");
}

// A JPEG comment segment holding words.
QByteArray commentSegment(const QByteArray &words)
{
    QByteArray segment("\xff\xfe");
    const int length = int(words.size()) + 2;
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += words;
    return segment;
}

// The words of the JPEG comment segment at offset of bytes, when it is one of a mark (its
// length in *length); nullopt otherwise.
std::optional<QString> markSegmentAt(const QByteArray &bytes, qsizetype offset, int *length)
{
    if (bytes.size() < offset + 4 || uchar(bytes.at(offset)) != 0xff || uchar(bytes.at(offset + 1)) != 0xfe)
        return std::nullopt;
    *length = uchar(bytes.at(offset + 2)) << 8 | uchar(bytes.at(offset + 3));
    if (*length < 2 || bytes.size() < offset + 2 + *length)
        return std::nullopt;
    return markOwner(QString::fromLatin1(bytes.mid(offset + 4, *length - 2)));
}

bool isOwner(const std::optional<QString> &owner, const QString &identity)
{
    return owner && (owner->isEmpty() || *owner == identity);
}
} // namespace

QString exportPageMark(const QString &identity)
{
    const QString plain = QStringLiteral("<!-- ") + kMarkWords + QStringLiteral(" -->");
    return identity.isEmpty() ? plain : projectMarkLine(identity) + QStringLiteral("\r\n") + plain;
}

void markPage(QString &text, const QString &identity)
{
    const QString mark = exportPageMark(identity);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    if (QStringView(text).left(end).endsWith(mark))
        return;
    const QString plain = exportPageMark();
    if (!identity.isEmpty() && QStringView(text).left(end).endsWith(plain)) {
        // A snippet's plain mark at the end stays the last line; the project's goes before it.
        text.insert(end - plain.size(), projectMarkLine(identity) + QStringLiteral("\r\n"));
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
    // Comment segments right after the start of the JPEG: the plain mark first, where earlier
    // versions look for it, then the one that names the project.
    QByteArray segments = commentSegment(kMarkWords.toLatin1());
    if (!identity.isEmpty())
        segments += commentSegment(markWords(identity).toLatin1());
    QByteArray out = bytes;
    out.insert(2, segments);
    return out;
}

QByteArray unmarkedPicture(const QByteArray &bytes)
{
    if (!bytes.startsWith("\xff\xd8"))
        return bytes;
    QByteArray out = bytes;
    // The mark's segments (at most the plain one and the project's).
    for (int i = 0; i < 2; ++i) {
        int length = 0;
        if (!markSegmentAt(out, 2, &length))
            break;
        out.remove(2, 2 + length);
    }
    return out;
}

std::optional<QString> pictureMarkOwner(const QString &path)
{
    QFile file;
    if (!openLooked(file, path))
        return std::nullopt;
    const QByteArray start = file.read(6);
    if (start.size() == 6 && start.startsWith("\xff\xd8\xff\xfe")) {
        // At most two comment segments of a mark: the plain one, then the project's.
        constexpr qsizetype kLongest = 2 + 2 * (4 + 128);
        if (!file.seek(0))
            return std::nullopt;
        const QByteArray head = file.read(kLongest);
        int length = 0;
        const std::optional<QString> first = markSegmentAt(head, 2, &length);
        if (!first || length > 2 + 128)
            return std::nullopt;
        if (first->isEmpty()) {
            int second = 0;
            if (const std::optional<QString> project = markSegmentAt(head, 4 + length, &second);
                project && !project->isEmpty())
                return project;
        }
        return first;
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
    QFile file;
    if (!openLooked(file, path) || file.size() != bytes.size())
        return false;
    return file.readAll() == bytes;
}

std::optional<QString> pageMarkOwner(const QString &path)
{
    QFile file;
    if (!openLooked(file, path))
        return std::nullopt;
    // The mark at the end of every page.
    const qint64 size = file.size();
    constexpr qint64 kTail = 4096;
    if (size > 0 && file.seek(qMax<qint64>(0, size - kTail))) {
        const QByteArray tail = file.read(kTail).trimmed();
        // The words of the comment that ends at end of tail (nullopt: none of a mark).
        auto markEndingAt = [&tail](qsizetype end, qsizetype *open) -> std::optional<QString> {
            if (end < 4 || QByteArrayView(tail).first(end).last(3) != "-->")
                return std::nullopt;
            *open = QByteArrayView(tail).first(end).lastIndexOf("<!-- ");
            if (*open < 0)
                return std::nullopt;
            return markOwner(QString::fromLatin1(tail.mid(*open + 5, end - *open - 5 - 4)));
        };
        qsizetype open = -1;
        if (std::optional<QString> owner = markEndingAt(tail.size(), &open)) {
            // The plain mark last: the line before it names the project, where one does.
            if (owner->isEmpty()) {
                qsizetype end = open;
                while (end > 0 && std::isspace(uchar(tail.at(end - 1))))
                    --end;
                qsizetype before = -1;
                if (const std::optional<QString> project = markEndingAt(end, &before); project && !project->isEmpty())
                    return project;
            }
            return owner;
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
