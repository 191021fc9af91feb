/*
 * Keeps a per-folder text record of which project wrote which file with which content, and decides
 * how far that record speaks for the current project. FolderRecord turns the record's bytes into
 * three parts and back: the folder path, the entries and the writers. FolderOwnership takes a
 * record read from a folder, works out whether the folder is the one it names, a moved one or a
 * copy (by canonical path, then device and inode), and then classifies each entry for one owner
 * tag. RunRecord starts from an ownership, follows a run through placing, placed, kept, removed
 * and completed, and writes the new record through a FileBatch only when it differs from the copy
 * last known to be on disk.
 */
#include "folderrecord.h"

#include "filebatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first line of every record; the lines after it are "<kind>\t<fields ...>", free texts
// percent-encoded, so that no name or path breaks a line. Lines of other kinds are left out.
const QByteArray kFirstLine = QByteArrayLiteral("Galvora-Ordnerbuch 1");
// A larger file is not read at all: qint64(64) << 20 is 67,108,864 bytes, and an oversized record
// reads as an empty record.
constexpr qint64 kLongestRecord = qint64(64) << 20;

// "/" stays literal, so "vok/bild.jpg" stays readable. Tabs, newlines and commas are encoded, so
// splitting a line on '\t' and a hash list on ',' can never cut inside a name.
QByteArray encoded(const QString &text) { return QUrl::toPercentEncoding(text, "/"); }
QString decoded(const QByteArray &text) { return QUrl::fromPercentEncoding(text); }

// Exactly 64 lower-case hex digits, the form serialize writes. Upper-case or shorter text is
// dropped by parse.
bool isHash(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

// stat follows links. Something at the path that is not a folder counts as Missing, like ENOENT.
// Any other failure (EACCES, EIO) is Other, since the folder may still exist.
enum class Found { Folder, Missing, Other };
// Whether folder exists as a folder, with its device and inode.
Found folderIdentity(const QString &folder, dev_t *device, ino_t *inode)
{
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Found::Missing : Found::Other;
    if (!S_ISDIR(st.st_mode))
        return Found::Missing;
    *device = st.st_dev;
    *inode = st.st_ino;
    return Found::Folder;
}

} // namespace

// The reset comes first, so a false return leaves an empty record. Empty bytes split into one
// empty line, which fails the first-line test. A trailing '\n' gives a last empty line that
// matches no kind and is skipped. A name that appears twice keeps its later line, because insert
// replaces.
bool FolderRecord::parse(const QByteArray &bytes)
{
    *this = FolderRecord();
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || lines.first() != kFirstLine)
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines.at(i).split('\t');
        // "projekt" fields: owner tag, run mark, then the percent-encoded place.
        if (f.first() == "ordner" && f.size() == 2) {
            m_folder = decoded(f.at(1));
        } else if (f.first() == "projekt" && f.size() == 4) {
            m_writers.insert(QString::fromLatin1(f.at(1)), { decoded(f.at(3)), QString::fromLatin1(f.at(2)) });
        } else if ((f.first() == "datei" || f.first() == "uebernommen") && f.size() == 4) {
            QStringList hashes;
            for (const QByteArray &h : f.at(2).split(','))
                if (const QString hash = QString::fromLatin1(h); isHash(hash))
                    hashes << hash;
            const QString name = decoded(f.at(3));
            if (!hashes.isEmpty() && !name.isEmpty())
                m_entries.insert(name, { QString::fromLatin1(f.at(1)), hashes, f.first() == "uebernommen" });
        }
    }
    return true;
}

// The hash tables' own order varies, hence the sorting. With it, an unchanged record serializes to
// the same bytes and RunRecord's comparison with m_onDisk stays meaningful.
QByteArray FolderRecord::serialize() const
{
    QByteArray out = kFirstLine + '\n';
    out += "ordner\t" + encoded(m_folder) + '\n';
    // In a stable order, so that an unchanged record reads back byte for byte.
    QStringList owners = m_writers.keys();
    owners.sort();
    for (const QString &owner : std::as_const(owners)) {
        const Writer &w = m_writers.value(owner);
        out += "projekt\t" + owner.toLatin1() + '\t' + w.run.toLatin1() + '\t' + encoded(w.place) + '\n';
    }
    QStringList names = m_entries.keys();
    names.sort();
    for (const QString &name : std::as_const(names)) {
        const Entry &e = m_entries.value(name);
        out += (e.takenOver ? "uebernommen\t" : "datei\t") + e.owner.toLatin1() + '\t'
            + e.hashes.join(u',').toLatin1() + '\t' + encoded(name) + '\n';
    }
    return out;
}

void FolderRecord::setEntry(const QString &name, const QString &owner, const QStringList &hashes, bool takenOver)
{
    m_entries.insert(name, { owner, hashes, takenOver });
}

// m_place stays Same when there is no record, when the folder path no longer resolves, or when the
// canonical path matches the record's.
FolderOwnership::FolderOwnership(FolderRecord record, const QString &folder, RecordOwner me)
    : m_record(std::move(record)), m_me(std::move(me))
{
    m_hasRecord = !m_record.folder().isEmpty();
    if (!m_hasRecord)
        return;
    const QString here = recordFolderPath(folder);
    if (here.isEmpty() || here == m_record.folder())
        return;
    // Another path: the same folder reached another way, one that moved here, or a copy.
    dev_t named = 0, now = 0;
    ino_t namedInode = 0, nowInode = 0;
    // A folder that cannot be looked at (a share that does not answer) may still be there: this
    // one is then taken for a copy, which removes nothing of what the record names.
    switch (folderIdentity(m_record.folder(), &named, &namedInode)) {
    case Found::Missing:
        m_place = Place::Moved;
        break;
    case Found::Other:
        m_place = Place::Copy;
        break;
    case Found::Folder:
        // Equal device and inode mean the record's path and this one reach the same folder
        // (through a link, for instance), so the place stays Same. If this folder cannot be
        // statted, it counts as a copy.
        if (folderIdentity(here, &now, &nowInode) != Found::Folder || named != now || namedInode != nowInode)
            m_place = Place::Copy;
        break;
    }
}

// The checks run in order and the first match wins. The project's own tag goes first, so in a Copy
// its own entries come out Copied, not Written, even if the tag is also listed in inherited or
// takesOver.
FolderOwnership::Owner FolderOwnership::ownerOf(const QString &name) const
{
    const auto it = m_record.entries().constFind(name);
    if (it == m_record.entries().cend())
        return Owner::Unknown;
    if (!m_me.tag.isEmpty() && it->owner == m_me.tag)
        return m_place == Place::Copy ? Owner::Copied : Owner::Written;
    // A copy of the project takes over what its original wrote into the folder copied with it
    // (or moved since), never into the original's own folder.
    if (m_place != Place::Same && m_me.inherited.contains(it->owner))
        return Owner::Written;
    // The project it was copied from, whose site the user let this one take over.
    if (m_me.takesOver.contains(it->owner))
        return Owner::Written;
    return Owner::Other;
}

// Moved is excluded as well as Copy: only a record of this very folder, and an entry the project
// wrote here itself, may prove a removal.
bool FolderOwnership::mayProve(const QString &name) const
{
    const auto it = m_record.entries().constFind(name);
    return m_hasRecord && m_place == Place::Same && !m_me.tag.isEmpty() && it != m_record.entries().cend()
        && it->owner == m_me.tag && !it->takenOver;
}

bool FolderOwnership::proves(const QString &name, const QString &hash) const
{
    return !hash.isEmpty() && mayProve(name) && m_record.entries().value(name).hashes.contains(hash);
}

bool FolderOwnership::wrote(const QString &name, const QString &hash) const
{
    // Written here also covers taken-over and inherited entries, so this is looser than proves.
    return !hash.isEmpty() && ownerOf(name) == Owner::Written && m_record.entries().value(name).hashes.contains(hash);
}

bool FolderOwnership::knows(const QString &name, const QString &hash) const
{
    if (hash.isEmpty())
        return false;
    const Owner owner = ownerOf(name);
    return (owner == Owner::Written || owner == Owner::Copied) && m_record.entries().value(name).hashes.contains(hash);
}

// In a Copy the run mark belongs to the original folder, so none is reported. lastPlace is not
// limited that way.
QString FolderOwnership::lastRun() const
{
    return m_place == Place::Copy || m_me.tag.isEmpty() ? QString() : m_record.writers().value(m_me.tag).run;
}

QString FolderOwnership::lastPlace() const
{
    return m_me.tag.isEmpty() ? QString() : m_record.writers().value(m_me.tag).place;
}

// O_NONBLOCK keeps a FIFO at the record's name from blocking the open, and the S_ISREG test then
// refuses to read it.
FolderRecord readFolderRecordAt(int folderFd)
{
    FolderRecord record;
    if (folderFd < 0)
        return record;
    const QByteArray name = QFile::encodeName(FolderRecord::fileName());
    const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return record;
    struct stat st;
    QByteArray bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLongestRecord) {
        bytes.resize(st.st_size);
        qsizetype at = 0;
        // Short reads continue and EINTR retries. A file that shrank meanwhile ends the loop
        // early, and truncate keeps only what was read. A record that fails to parse comes back
        // empty.
        while (at < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + at, size_t(bytes.size() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            at += n;
        }
        bytes.truncate(at);
    }
    ::close(fd);
    record.parse(bytes);
    return record;
}

FolderRecord readFolderRecord(const QString &folder)
{
    // A failed open passes -1 on, which readFolderRecordAt answers with an empty record.
    const int fd = ::open(QFile::encodeName(QDir::cleanPath(folder)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const FolderRecord record = readFolderRecordAt(fd);
    if (fd >= 0)
        ::close(fd);
    return record;
}

// A missing record is not foreign. A non-regular file at the name (a folder, a link, since links
// are not followed, or a FIFO) is foreign. So is a file that cannot be opened.
bool holdsForeignRecordAt(int folderFd)
{
    const QByteArray name = QFile::encodeName(FolderRecord::fileName());
    struct stat st;
    if (folderFd < 0 || ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISREG(st.st_mode))
        return true;
    if (st.st_size == 0)
        return false;
    // A record cut short still begins with its first line (or a part of it).
    const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    QByteArray start(kFirstLine.size(), '\0');
    const ssize_t n = ::read(fd, start.data(), size_t(start.size()));
    ::close(fd);
    // One read of up to kFirstLine.size() bytes. A file cut to "Galvora-Ord" is a prefix of the
    // first line and counts as a damaged record, not a foreign one. A failed or empty read counts
    // as foreign.
    return n <= 0 || !kFirstLine.startsWith(start.left(n));
}

QString recordFolderPath(const QString &folder)
{
    // canonicalFilePath resolves links and gives "" for a path that does not exist, which
    // FolderOwnership treats as no path to compare.
    const QString canonical = QFileInfo(QDir::cleanPath(folder)).canonicalFilePath();
    return canonical;
}

// ---- RunRecord ----

RunRecord::RunRecord(std::shared_ptr<const FolderOwnership> ownership, const QString &folder, const QString &place,
                     bool foreign)
    : m_ownership(std::move(ownership)), m_folder(QDir::cleanPath(folder) + u'/'), m_foreign(foreign)
{
    const FolderOwnership &own = *m_ownership;
    const QString me = own.me().tag;
    // m_onDisk starts as the record just read, so a run that changes nothing writes nothing.
    m_onDisk = own.record();
    const bool copy = own.place() == FolderOwnership::Place::Copy;
    m_record.setFolder(recordFolderPath(folder));
    for (auto it = own.record().entries().cbegin(); it != own.record().entries().cend(); ++it) {
        switch (own.ownerOf(it.key())) {
        // Example: in a Moved folder, an entry the project wrote and did not take over becomes
        // takenOver, because place is not Same. From then on it can no longer prove a removal.
        case FolderOwnership::Owner::Written:
            // What the project wrote at another place, or another project wrote, is only taken
            // over here.
            m_record.setEntry(it.key(), me, it->hashes,
                              it->takenOver || it->owner != me || own.place() != FolderOwnership::Place::Same);
            break;
        case FolderOwnership::Owner::Other:
            if (!copy)
                m_record.setEntry(it.key(), it->owner, it->hashes);
            break;
        case FolderOwnership::Owner::Copied:
        // Copied and Unknown entries are left out of the new record, so a copy forgets what the
        // project wrote into the original.
        case FolderOwnership::Owner::Unknown:
            break;
        }
    }
    if (!copy)
        for (auto it = own.record().writers().cbegin(); it != own.record().writers().cend(); ++it)
            if (it.key() != me && !own.me().inherited.contains(it.key()) && !own.me().takesOver.contains(it.key()))
                m_record.setWriter(it.key(), it.value());
    // In a Copy, lastRun() is "", so the copied folder starts without a complete run.
    if (!me.isEmpty())
        m_record.setWriter(me, { place, own.lastRun() });
}

// m_folder ends in "/", so for folder "/srv/out" the path "/srv/outer/x" does not match, and the
// folder itself gives "". "/srv/out/vok/bild.jpg" gives "vok/bild.jpg". Any ".galvora-" name at
// any depth gives "".
QString RunRecord::siteName(const QString &path) const
{
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(m_folder))
        return QString();
    const QString name = clean.mid(m_folder.size());
    if (name.startsWith(QLatin1String(".galvora-")) || name.contains(QLatin1String("/.galvora-")))
        return QString();
    return name;
}

void RunRecord::placing(const QList<std::pair<QString, QString>> &targets)
{
    if (!isActive() || m_ownership->me().tag.isEmpty())
        return;
    // Example: an own entry with [A] placing B becomes [B, A] until placed(). An entry of another
    // owner is replaced by an own one holding only B, not taken over.
    for (const auto &[target, hash] : targets) {
        const QString name = siteName(target);
        if (name.isEmpty() || hash.isEmpty())
            continue;
        QStringList hashes { hash };
        bool takenOver = false;
        const auto it = m_record.entries().constFind(name);
        if (it != m_record.entries().cend() && it->owner == m_ownership->me().tag) {
            for (const QString &old : it->hashes)
                if (!hashes.contains(old))
                    hashes << old;
            // Until the renames, the entry also stands for the old content, which was taken over.
            takenOver = it->takenOver;
        }
        m_record.setEntry(name, m_ownership->me().tag, hashes, takenOver);
        m_placed.insert(name, hash);
    }
}

// m_placed fills only through placing, which returns early when the record is inactive or the
// project has no tag. So this is a no-op then. Each entry ends with one hash and takenOver false.
void RunRecord::placed()
{
    for (auto it = m_placed.cbegin(); it != m_placed.cend(); ++it)
        m_record.setEntry(it.key(), m_ownership->me().tag, { it.value() });
    m_placed.clear();
}

void RunRecord::kept(const QList<std::pair<QString, QString>> &files)
{
    if (!isActive() || m_ownership->me().tag.isEmpty())
        return;
    for (const auto &[path, hash] : files) {
        const QString name = siteName(path);
        if (name.isEmpty() || hash.isEmpty())
            continue;
        const auto it = m_record.entries().constFind(name);
        // An entry of another project is left alone, and so is an own entry that already vouches
        // for this hash. An own entry with a different hash is replaced.
        if (it != m_record.entries().cend() && (it->owner != m_ownership->me().tag || it->hashes.contains(hash)))
            continue;
        // The run did not write it: the site's, but no run of the project proves it wrote it here.
        m_record.setEntry(name, m_ownership->me().tag, { hash }, true);
    }
}

void RunRecord::removed(const QStringList &names, const QStringList &present)
{
    if (!isActive())
        return;
    for (const QString &name : names)
        m_record.removeEntry(name);
    const QSet<QString> there(present.cbegin(), present.cend());
    const QStringList all = m_record.entries().keys();
    // Only top-level names are pruned by the listing. Example: present ["index.htm"] drops
    // "alt.htm" but keeps "vok/bild.jpg".
    for (const QString &name : all)
        if (!name.contains(u'/') && !there.contains(name))
            m_record.removeEntry(name);
}

void RunRecord::completed(const QString &run)
{
    if (!isActive() || m_ownership->me().tag.isEmpty())
        return;
    // value() yields an empty Writer if missing, though the constructor already set one for any
    // non-empty tag.
    FolderRecord::Writer w = m_record.writers().value(m_ownership->me().tag);
    w.run = run;
    m_record.setWriter(m_ownership->me().tag, w);
}

bool RunRecord::write(FileBatch &batch, QString *error)
{
    // The skipped cases count as success. After a successful write m_onDisk matches, so a repeat
    // call writes nothing.
    if (!isActive() || m_foreign || m_ownership->me().tag.isEmpty() || m_record == m_onDisk)
        return true;
    const QByteArray bytes = m_record.serialize();
    const bool ok = batch.writeNow(m_folder + FolderRecord::fileName(),
                                   [&bytes](QIODevice &out, QString *) { return out.write(bytes) == bytes.size(); },
                                   error);
    if (ok)
        m_onDisk = m_record;
    return ok;
}
