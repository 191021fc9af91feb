#include "filebatch.h"
#include "files.h"
#include "sha256.h"
#include "uilanguage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

const QString FileBatch::kTempMarker = QStringLiteral(".gvrtmp-");

FileBatch::FileIdentity FileBatch::FileIdentity::of(const struct stat &st) { return { st.st_dev, st.st_ino, st.st_ctim }; }

bool FileBatch::FileIdentity::is(const struct stat &st) const
{
    return S_ISREG(st.st_mode) && st.st_dev == device && st.st_ino == inode && st.st_ctim.tv_sec == changed.tv_sec
        && st.st_ctim.tv_nsec == changed.tv_nsec;
}

namespace {

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Copies the rest of in to out; false with errno set and *readFailed telling which side failed.
bool copyAll(int in, int out, bool *readFailed)
{
    *readFailed = false;
    bool tryRange = true;
    for (;;) {
        if (tryRange) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n == 0)
                return true;
            if (n > 0)
                continue;
            if (errno == EINTR)
                continue;
            // Which side failed is told by the plain reads and writes below, which go on at
            // the same offsets.
            tryRange = false;
        }
        char buffer[1 << 16];
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *readFailed = true;
            return false;
        }
        if (!writeAll(out, buffer, n))
            return false;
    }
}

std::mutex g_faultMutex;
FileBatch::WriteFault g_writeFault;
std::atomic<bool> g_hasWriteFault { false };
std::function<void()> g_beforeRenames;

// The errno a test's fault hook asks for (0: write as usual).
int injectedFault(const QString &target)
{
    if (!g_hasWriteFault.load())
        return 0;
    std::lock_guard lock(g_faultMutex);
    return g_writeFault ? g_writeFault(target) : 0;
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool isTokenChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Why name in the open folder dir cannot take the rename of a temporary file ("" when it
// can): a folder (or anything but a file or a link) stands at its name.
QString renameTargetProblem(int dir, const QByteArray &name)
{
    struct stat st;
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? QString() : errnoText(errno);
    if (S_ISDIR(st.st_mode))
        return uiText(QStringLiteral("An dieser Stelle steht ein Ordner; die Datei kann ihn nicht ersetzen."),
                      QStringLiteral("A folder stands at this place; the file cannot replace it."));
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return uiText(QStringLiteral("An dieser Stelle steht keine gewöhnliche Datei."),
                      QStringLiteral("No ordinary file stands at this place."));
    return QString();
}

// Whether the regular file name in the open folder dir (not a link) holds exactly bytes; its
// status in *st when it does.
bool holdsExactly(int dir, const QByteArray &name, const QByteArray &bytes, struct stat *st)
{
    if (::fstatat(dir, name.constData(), st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st->st_mode)
        || st->st_size != bytes.size())
        return false;
    // Never blocks: a named pipe or device swapped in meanwhile is no regular file.
    const int fd = ::openat(dir, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool same = ::fstat(fd, st) == 0 && S_ISREG(st->st_mode) && st->st_size == bytes.size();
    char buffer[65536];
    qsizetype at = 0;
    while (same) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            same = n == 0 && at == bytes.size();
            break;
        }
        same = at + n <= bytes.size() && std::memcmp(buffer, bytes.constData() + at, size_t(n)) == 0;
        at += n;
    }
    ::close(fd);
    return same;
}

QString hashOf(const QByteArray &bytes)
{
    Sha256 hash;
    hash.addData(bytes.constData(), bytes.size());
    return QString::fromLatin1(hash.hexResult());
}

QDateTime modifiedTime(const struct stat &st)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

using FileIdentity = FileBatch::FileIdentity;

// Whether name in the open folder dir is still the file written (a link, another file or a
// special file put at its name is not).
bool stillTheFile(int dir, const QByteArray &name, const FileIdentity &written)
{
    struct stat st;
    return ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && written.is(st);
}

QString replacedTempText()
{
    return uiText(QStringLiteral("Die temporäre Datei wurde während des Laufs durch etwas anderes ersetzt; die Datei "
                                 "bleibt, wie sie war."),
                  QStringLiteral("The temporary file was replaced by something else during the run; the file stays "
                                 "as it was."));
}

// The text of a folder part that is a link or no folder.
QString notAFolderText(const QString &path)
{
    return uiText(QStringLiteral("%1 ist ein Verweis oder kein Ordner; es wird nichts hineingeschrieben."),
                  QStringLiteral("%1 is a link or no folder; nothing is written into it."))
        .arg(QDir::toNativeSeparators(path));
}

// Opens the folder name in the open folder parent without following a link; makes it first
// when create and it is missing. -1 with *error.
int openFolderAt(int parent, const QString &name, const QString &path, bool create, QString *error, bool *refused)
{
    const QByteArray encoded = QFile::encodeName(name);
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, encoded.constData(), flags);
    if (fd < 0 && errno == ENOENT && create) {
        if (::mkdirat(parent, encoded.constData(), 0777) != 0 && errno != EEXIST) {
            *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + errnoText(errno);
            return -1;
        }
        fd = ::openat(parent, encoded.constData(), flags);
    }
    if (fd < 0 && errno == EACCES)
        fd = ::openat(parent, encoded.constData(), (flags & ~O_RDONLY) | O_PATH);
    if (fd < 0) {
        *refused = errno == ELOOP || errno == ENOTDIR;
        *error = *refused ? notAFolderText(path) : QDir::toNativeSeparators(path) + QStringLiteral(": ") + errnoText(errno);
    }
    return fd;
}

// Removes the temporary files of batches in the open folder dir (named path); returns them.
QStringList removeLeftoversAt(int dir, const QString &path)
{
    QStringList removed;
    const int listing = ::dup(dir);
    DIR *d = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0)
            ::close(listing);
        return removed;
    }
    ::rewinddir(d);
    QList<QByteArray> names;
    while (const dirent *e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (FileBatch::isTemporaryName(QFile::decodeName(name)))
            names << name;
    }
    ::closedir(d);
    for (const QByteArray &name : std::as_const(names)) {
        struct stat st;
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(dir, name.constData(), 0) == 0)
            removed << path + u'/' + QFile::decodeName(name);
    }
    return removed;
}

// Calls work(i) for i in [0, count) on a few threads; file-system calls of different files
// then wait for the disk side by side.
void forEachParallel(size_t count, const std::function<void(size_t)> &work)
{
    std::atomic<size_t> next { 0 };
    auto worker = [&] {
        for (size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> pool;
    const unsigned threads = qBound(1u, std::thread::hardware_concurrency(), 16u);
    for (unsigned t = 1; t < threads && t < count; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread &t : pool)
        t.join();
}

} // namespace

FileBatch::FileBatch()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int i = 0; i < 6; ++i)
        m_token += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
}

FileBatch::~FileBatch()
{
    discard();
    QSet<int> fds(m_folders.cbegin(), m_folders.cend());
    for (const int fd : std::as_const(fds))
        ::close(fd);
}

bool FileBatch::setRoot(const QString &folder, QString *error)
{
    QMutexLocker lock(&m_mutex);
    const QString clean = QDir::cleanPath(folder);
    // The folder as it is now; from here on, only what is below this open folder is written.
    char *resolved = ::realpath(QFile::encodeName(clean).constData(), nullptr);
    int fd = resolved ? ::open(resolved, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    // A folder the user may write but not read is opened as a place only: files are made
    // in it, but it cannot be flushed.
    if (fd < 0 && errno == EACCES)
        fd = ::open(resolved, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int openErrno = errno;
    ::free(resolved);
    if (fd < 0) {
        if (error)
            *error = QDir::toNativeSeparators(clean) + QStringLiteral(": ") + errnoText(openErrno);
        return false;
    }
    QSet<int> fds(m_folders.cbegin(), m_folders.cend());
    for (const int old : std::as_const(fds))
        ::close(old);
    m_folders.clear();
    m_nameMax.clear();
    m_root = clean;
    m_folders.insert(m_root, fd);
    return true;
}

QString FileBatch::root() const
{
    QMutexLocker lock(&m_mutex);
    return m_root;
}

int FileBatch::folderHandle(const QString &folder)
{
    QMutexLocker lock(&m_mutex);
    QString error;
    return folderFd(folder, false, &error);
}

bool FileBatch::makeFolder(const QString &folder, QString *error)
{
    QMutexLocker lock(&m_mutex);
    QString problem;
    if (folderFd(folder, true, &problem) >= 0)
        return true;
    if (error)
        *error = problem;
    return false;
}

int FileBatch::folderFd(const QString &folder, bool create, QString *error, bool *refused)
{
    bool refusedHere = false;
    if (!refused)
        refused = &refusedHere;
    *refused = false;
    if (const auto it = m_folders.constFind(folder); it != m_folders.cend())
        return it.value();
    const QString clean = QDir::cleanPath(folder);
    if (const auto it = m_folders.constFind(clean); it != m_folders.cend()) {
        m_folders.insert(folder, it.value());
        return it.value();
    }
    if (m_root.isEmpty()) {
        // A batch without a root opens its folders by path.
        if (create)
            QDir().mkpath(clean);
        const int fd = ::open(QFile::encodeName(clean).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            *error = QDir::toNativeSeparators(clean) + QStringLiteral(": ") + errnoText(errno);
            return -1;
        }
        m_folders.insert(clean, fd);
        m_folders.insert(folder, fd);
        return fd;
    }
    const QString below = m_root == u'/' ? m_root : m_root + u'/';
    if (!clean.startsWith(below)) {
        *error = uiText(QStringLiteral("%1 liegt nicht im Ordner %2."), QStringLiteral("%1 is not inside the folder %2."))
                     .arg(QDir::toNativeSeparators(clean), QDir::toNativeSeparators(m_root));
        *refused = true;
        return -1;
    }
    // One part at a time from the root, none of them followed when it is a link.
    int fd = m_folders.value(m_root);
    QString path = m_root;
    for (const QString &part : clean.mid(below.size()).split(u'/', Qt::SkipEmptyParts)) {
        path = path == u'/' ? path + part : path + u'/' + part;
        if (const auto it = m_folders.constFind(path); it != m_folders.cend()) {
            fd = it.value();
            continue;
        }
        fd = openFolderAt(fd, part, path, create, error, refused);
        if (fd < 0)
            return -1;
        m_folders.insert(path, fd);
    }
    m_folders.insert(folder, fd);
    return fd;
}

void FileBatch::closeUnrootedFolders()
{
    if (!m_root.isEmpty())
        return;
    QSet<int> fds(m_folders.cbegin(), m_folders.cend());
    for (const int fd : std::as_const(fds))
        ::close(fd);
    m_folders.clear();
    m_nameMax.clear();
}

int FileBatch::reserve(const QString &target)
{
    QMutexLocker lock(&m_mutex);
    Slot slot;
    slot.target = target;
    const QString suffix = kTempMarker + m_token + u'-' + QString::number(++m_counter);
    slot.temp = target + suffix;
    const qsizetype slash = target.lastIndexOf(u'/');
    slot.name = QFile::encodeName(target.mid(slash + 1));
    slot.tempName = slot.name + QFile::encodeName(suffix);
    // A name that would grow beyond what a folder entry holds gets a short temporary name.
    if (slot.tempName.size() > NAME_MAX) {
        slot.temp = folderOf(target) + u'/' + suffix.mid(1);
        slot.tempName = QFile::encodeName(suffix.mid(1));
    }
    m_slots.push_back(std::move(slot));
    m_pending.insert(target);
    return int(m_slots.size()) - 1;
}

bool FileBatch::isPending(const QString &target) const
{
    QMutexLocker lock(&m_mutex);
    return m_pending.contains(target);
}

int FileBatch::size() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_slots.size());
}

bool FileBatch::write(int slot, const QByteArray &bytes, QString *error) { return writeSlot(slot, &bytes, nullptr, error); }

bool FileBatch::writeCopy(int slot, const QString &source, QString *error)
{
    return writeSlot(slot, nullptr, &source, error);
}

bool FileBatch::add(const QString &target, const QByteArray &bytes, QString *error)
{
    return write(reserve(target), bytes, error);
}

bool FileBatch::addCopy(const QString &source, const QString &target, QString *error)
{
    return writeCopy(reserve(target), source, error);
}

bool FileBatch::writeSlot(int index, const QByteArray *bytes, const QString *source, QString *error)
{
    Slot *slot = nullptr;
    int dir = -1;
    long nameMax = NAME_MAX;
    QString problem;
    bool targetFailed = false; // the temporary file, not the source
    {
        QMutexLocker lock(&m_mutex);
        if (index < 0 || size_t(index) >= m_slots.size())
            return false;
        slot = &m_slots[size_t(index)];
        bool refused = false;
        dir = folderFd(folderOf(slot->target), false, &problem, &refused);
        if (dir >= 0) {
            auto it = m_nameMax.find(dir);
            if (it == m_nameMax.end()) {
                const long limit = ::fpathconf(dir, _PC_NAME_MAX);
                it = m_nameMax.insert(dir, limit > 0 ? limit : NAME_MAX);
            }
            nameMax = it.value();
        } else {
            // A folder that is gone fails the batch; a link or no folder at a folder's place
            // refuses the files meant for it.
            targetFailed = !refused;
        }
    }
    if (dir >= 0 && slot->name.size() > nameMax)
        problem = uiText(QStringLiteral("Der Dateiname ist mit %1 Byte länger, als das Dateisystem erlaubt (%2 Byte)."),
                         QStringLiteral("The file name is %1 bytes long, longer than the file system allows (%2 bytes)."))
                      .arg(slot->name.size())
                      .arg(nameMax);
    struct stat st;
    if (problem.isEmpty() && bytes && holdsExactly(dir, slot->name, *bytes, &st)) {
        const QString hash = hashOf(*bytes);
        QMutexLocker lock(&m_mutex);
        slot->folder = dir;
        slot->unchanged = true;
        slot->hash = hash;
        slot->modified = modifiedTime(st);
        return true;
    }
    int in = -1;
    if (problem.isEmpty() && source) {
        // Non-blocking, so that a named pipe posing as a file cannot stall the run.
        in = ::open(QFile::encodeName(*source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st;
        if (in < 0)
            problem = *source + QStringLiteral(": ") + errnoText(errno);
        else if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
            problem = *source + uiText(QStringLiteral(": keine gewöhnliche Datei"), QStringLiteral(": no ordinary file"));
    }
    QString hash;
    QDateTime modified;
    FileIdentity identity;
    if (problem.isEmpty()) {
        const QByteArray &temp = slot->tempName;
        const int fault = injectedFault(slot->target);
        const int out
            = fault ? -1 : ::openat(dir, temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (out < 0) {
            problem = errnoText(fault ? fault : errno);
            targetFailed = true;
        } else {
            bool readFailed = false;
            bool ok = bytes ? writeAll(out, bytes->constData(), bytes->size()) : copyAll(in, out, &readFailed);
            int writeErrno = errno;
            // What vouches for the file is taken from the descriptor that wrote it: its hash
            // and its identity, by which each later step finds it again.
            struct stat written;
            if (ok && ::fstat(out, &written) != 0) {
                ok = false;
                writeErrno = errno;
            }
            if (ok) {
                hash = bytes ? hashOf(*bytes) : hashOfDescriptor(out);
                identity = FileIdentity::of(written);
                modified = modifiedTime(written);
            }
            if (::close(out) != 0 && ok) {
                problem = errnoText(errno);
                targetFailed = true;
            } else if (!ok) {
                problem = readFailed ? *source + QStringLiteral(": ") + errnoText(writeErrno) : errnoText(writeErrno);
                targetFailed = !readFailed;
            }
            if (!problem.isEmpty())
                ::unlinkat(dir, temp.constData(), 0);
        }
    }
    if (in >= 0)
        ::close(in);
    QMutexLocker lock(&m_mutex);
    slot->folder = dir;
    slot->written = problem.isEmpty();
    slot->error = problem;
    slot->hash = hash;
    slot->modified = modified;
    slot->identity = identity;
    m_failedWrite = m_failedWrite || targetFailed;
    if (!problem.isEmpty() && error)
        *error = problem;
    return problem.isEmpty();
}

bool FileBatch::writeNow(const QString &target, const Producer &produce, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QDir::toNativeSeparators(target) + QStringLiteral(": ") + why;
        return false;
    };
    int dir = -1;
    QByteArray name, tempName;
    {
        QMutexLocker lock(&m_mutex);
        QString problem;
        dir = folderFd(folderOf(target), false, &problem);
        if (dir < 0) {
            if (error)
                *error = problem;
            return false;
        }
        name = QFile::encodeName(target.mid(target.lastIndexOf(u'/') + 1));
        const QByteArray suffix = QFile::encodeName(kTempMarker + m_token + u'-' + QString::number(++m_counter));
        tempName = name.size() + suffix.size() > NAME_MAX ? suffix.mid(1) : name + suffix;
    }
    if (name.isEmpty())
        return fail(errnoText(EINVAL));
    const int fault = injectedFault(target);
    const int fd
        = fault ? -1 : ::openat(dir, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return fail(errnoText(fault ? fault : errno));
    struct stat written {};
    QString problem;
    {
        QFile out;
        if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            problem = out.errorString();
        else if (!produce(out, &problem) && problem.isEmpty())
            problem = out.errorString();
        else if (problem.isEmpty() && (!out.flush() || out.error() != QFileDevice::NoError))
            problem = out.errorString();
    }
    if (problem.isEmpty() && ::fdatasync(fd) != 0)
        problem = errnoText(errno);
    // The file as it was written, also when that failed: it is removed then.
    if (::fstat(fd, &written) != 0 && problem.isEmpty())
        problem = errnoText(errno);
    if (::close(fd) != 0 && problem.isEmpty())
        problem = errnoText(errno);
    if (problem.isEmpty())
        problem = renameTargetProblem(dir, name);
    const FileIdentity identity = FileIdentity::of(written);
    if (problem.isEmpty() && !stillTheFile(dir, tempName, identity))
        return fail(replacedTempText());
    if (problem.isEmpty() && ::renameat(dir, tempName.constData(), dir, name.constData()) != 0)
        problem = errnoText(errno);
    if (!problem.isEmpty()) {
        if (stillTheFile(dir, tempName, identity))
            ::unlinkat(dir, tempName.constData(), 0);
        return fail(problem);
    }
    return true;
}

bool FileBatch::writeFileIn(const QString &folder, const QString &target, const Producer &produce, QString *error)
{
    FileBatch batch;
    return batch.setRoot(folder, error) && batch.makeFolder(folderOf(QDir::cleanPath(target)), error)
        && batch.writeNow(target, produce, error);
}

bool FileBatch::hasFailedWrite() const
{
    QMutexLocker lock(&m_mutex);
    return m_failedWrite;
}

bool FileBatch::committed() const
{
    QMutexLocker lock(&m_mutex);
    return m_committed;
}

void FileBatch::setBeforeRenames(BeforeRenames hook)
{
    QMutexLocker lock(&m_mutex);
    m_beforeRenames = std::move(hook);
}

void FileBatch::setWriteFault(WriteFault fault)
{
    std::lock_guard lock(g_faultMutex);
    g_hasWriteFault = bool(fault);
    g_writeFault = std::move(fault);
}

void FileBatch::setBeforeFirstRename(std::function<void()> hook)
{
    std::lock_guard lock(g_faultMutex);
    g_beforeRenames = std::move(hook);
}

QList<FileBatch::Failure> FileBatch::commit()
{
    QMutexLocker lock(&m_mutex);
    QList<Failure> failures;
    auto fail = [&] {
        dropSlots();
        closeUnrootedFolders();
        m_committed = false;
        return failures;
    };
    // A file that could not be written: the batch goes nowhere.
    if (m_failedWrite)
        return fail();

    // Every target must be able to take its rename before the first one is done: otherwise the
    // batch goes nowhere.
    for (const Slot &s : m_slots) {
        if (!s.written)
            continue;
        if (const QString problem = renameTargetProblem(s.folder, s.name); !problem.isEmpty())
            failures.append({ s.target, problem });
    }
    if (!failures.isEmpty())
        return fail();

    // The open folders of the targets: flushed as file systems before the renames, flushed as
    // folders after them.
    QList<int> folderOrder;
    QHash<int, QString> folderNames;
    for (const Slot &s : m_slots) {
        if (!s.written || folderNames.contains(s.folder))
            continue;
        folderNames.insert(s.folder, folderOf(s.target));
        folderOrder << s.folder;
    }

    // One flush per file system; where that fails, each temporary file is flushed on its own.
    // A few files are flushed on their own anyway: flushing the whole file system would also
    // wait for everything else that is written to it.
    const auto written = std::count_if(m_slots.cbegin(), m_slots.cend(), [](const Slot &s) { return s.written; });
    bool flushed = written > kFlushFilesAlone;
    QSet<dev_t> devices;
    for (const int fd : std::as_const(folderOrder)) {
        if (!flushed)
            break;
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            flushed = false;
            break;
        }
        if (devices.contains(st.st_dev))
            continue;
        devices.insert(st.st_dev);
        if (::syncfs(fd) != 0) {
            flushed = false;
            break;
        }
    }
    std::vector<QString> unflushed(m_slots.size());
    if (!flushed) {
        forEachParallel(m_slots.size(), [&](size_t i) {
            const Slot &s = m_slots[i];
            if (!s.written)
                return;
            // Opened without blocking and flushed only while it is the file written; anything
            // else at its name fails that file at its rename.
            const int fd
                = ::openat(s.folder, s.tempName.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0)
                return;
            struct stat st;
            if (::fstat(fd, &st) == 0 && s.identity.is(st) && ::fdatasync(fd) != 0)
                unflushed[i] = errnoText(errno);
            ::close(fd);
        });
    }

    // A file that did not reach the disk: the batch goes nowhere.
    if (std::any_of(unflushed.cbegin(), unflushed.cend(), [](const QString &e) { return !e.isEmpty(); })) {
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (!unflushed[i].isEmpty())
                failures.append({ m_slots[i].target, unflushed[i] });
        return fail();
    }

    {
        std::lock_guard hookLock(g_faultMutex);
        if (g_beforeRenames)
            g_beforeRenames();
    }

    // Of several slots for one target only the last is put into place (the end state of
    // renaming them in order); the renames of different targets run side by side, each within
    // the open folder its temporary file was written into.
    // A target that already holds the last slot's content keeps it.
    QHash<QString, size_t> last;
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].written || m_slots[i].unchanged)
            last.insert(m_slots[i].target, i);
    if (m_beforeRenames && !last.isEmpty()) {
        QList<Placement> placements;
        placements.reserve(last.size());
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            const Slot &s = m_slots[it.value()];
            placements.append({ s.target, s.written ? s.temp : s.target, s.hash, s.modified });
        }
        // The hook may write files of its own through writeNow(), which takes the lock.
        const BeforeRenames hook = m_beforeRenames;
        lock.unlock();
        const QString problem = hook(placements);
        lock.relock();
        if (!problem.isEmpty()) {
            failures.append({ m_slots.front().target, problem });
            return fail();
        }
    }
    std::vector<QString> renameErrors(m_slots.size());
    forEachParallel(m_slots.size(), [&](size_t i) {
        const Slot &s = m_slots[i];
        if (!s.written)
            return;
        if (last.value(s.target) != i) {
            ::unlinkat(s.folder, s.tempName.constData(), 0);
            return;
        }
        // Only the file that was written goes into place: a link, a named pipe, a device or
        // another file put at the temporary name since fails this target, which stays as it was.
        if (!stillTheFile(s.folder, s.tempName, s.identity)) {
            renameErrors[i] = replacedTempText();
            return;
        }
        if (::renameat(s.folder, s.tempName.constData(), s.folder, s.name.constData()) != 0) {
            renameErrors[i] = errnoText(errno);
            ::unlinkat(s.folder, s.tempName.constData(), 0);
        }
    });
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (!renameErrors[i].isEmpty())
            failures.append({ m_slots[i].target, renameErrors[i] });

    for (const int fd : std::as_const(folderOrder)) {
        if (::fsync(fd) == 0)
            continue;
        failures.append({ folderNames.value(fd), errno == EBADF // opened as a place only
                                                     ? uiText(QStringLiteral("Der Ordner kann nicht geöffnet werden."),
                                                              QStringLiteral("The folder cannot be opened."))
                                                     : errnoText(errno) });
    }
    m_slots.clear();
    m_pending.clear();
    closeUnrootedFolders();
    m_committed = true;
    return failures;
}

void FileBatch::discard()
{
    QMutexLocker lock(&m_mutex);
    dropSlots();
    closeUnrootedFolders();
}

void FileBatch::dropSlots()
{
    for (const Slot &s : m_slots)
        if (s.written)
            ::unlinkat(s.folder, s.tempName.constData(), 0);
    m_slots.clear();
    m_pending.clear();
    m_failedWrite = false;
}

bool FileBatch::isTemporaryName(QStringView name)
{
    // NAME + ".gvrtmp-" + token + "-" + counter, or the short form "gvrtmp-" + token + "-" + counter.
    const QStringView marker = QStringView(kTempMarker);
    qsizetype at = name.lastIndexOf(marker);
    if (at > 0)
        at += marker.size();
    else if (at < 0 && name.startsWith(marker.mid(1)))
        at = marker.size() - 1;
    else
        return false;
    const QStringView rest = name.mid(at);
    constexpr qsizetype kToken = 6;
    if (rest.size() < kToken + 2 || rest.at(kToken) != u'-')
        return false;
    for (qsizetype i = 0; i < kToken; ++i)
        if (!isTokenChar(rest.at(i)))
            return false;
    const QStringView counter = rest.mid(kToken + 1);
    if (counter.size() > 10 || counter.front() == u'0')
        return false;
    for (const QChar c : counter)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QStringList FileBatch::removeLeftovers(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    const int fd = ::open(QFile::encodeName(clean).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const QStringList removed = removeLeftoversAt(fd, clean);
    ::close(fd);
    return removed;
}

QStringList FileBatch::removeLeftoversIn(const QString &folder)
{
    QMutexLocker lock(&m_mutex);
    QString error;
    const int fd = folderFd(folder, false, &error);
    return fd < 0 ? QStringList() : removeLeftoversAt(fd, QDir::cleanPath(folder));
}

QStringList FileBatch::removeFilesIn(const QString &folder, const QStringList &names, const RemovalCheck &check)
{
    QMutexLocker lock(&m_mutex);
    QString error;
    const int dir = folderFd(folder, false, &error);
    QStringList removed;
    if (dir < 0)
        return removed;
    const QString clean = QDir::cleanPath(folder);
    for (const QString &name : names) {
        if (!isBareFileName(name))
            continue;
        const QByteArray encoded = QFile::encodeName(name);
        // Opened without following a link and without waiting on a special file; only an
        // ordinary file is read and may go.
        const int fd = ::openat(dir, encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        bool remove = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
        if (remove) {
            const QString hash = hashOfDescriptor(fd);
            remove = !hash.isEmpty() && check(name, hash, modifiedTime(opened));
        }
        ::close(fd);
        // Only while the name still leads to the file that was read.
        struct stat now;
        remove = remove && ::fstatat(dir, encoded.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
            && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino;
        if (remove && ::unlinkat(dir, encoded.constData(), 0) == 0)
            removed << clean + u'/' + name;
    }
    if (!removed.isEmpty())
        ::fsync(dir);
    return removed;
}
