#include "filebatch.h"
#include "uilanguage.h"

#include <QDirIterator>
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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString FileBatch::kTempMarker = QStringLiteral(".gvrtmp-");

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

// Why target cannot take the rename of a temporary file in its folder ("" when it can): a
// folder (or anything but a file or a link) stands at its name.
QString renameTargetProblem(const QString &target)
{
    struct stat st;
    if (::lstat(QFile::encodeName(target).constData(), &st) != 0)
        return errno == ENOENT ? QString() : errnoText(errno);
    if (S_ISDIR(st.st_mode))
        return uiText(QStringLiteral("An dieser Stelle steht ein Ordner; die Datei kann ihn nicht ersetzen."),
                      QStringLiteral("A folder stands at this place; the file cannot replace it."));
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return uiText(QStringLiteral("An dieser Stelle steht keine gewöhnliche Datei."),
                      QStringLiteral("No ordinary file stands at this place."));
    return QString();
}

// Calls work(i) for i in [0, count) on a few threads; file-system calls of different files
// then wait for the disk side by side.
// Whether the regular file at path (not a link) holds exactly bytes.
bool holdsExactly(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != bytes.size())
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool same = true;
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

FileBatch::~FileBatch() { discard(); }

int FileBatch::reserve(const QString &target)
{
    QMutexLocker lock(&m_mutex);
    Slot slot;
    slot.target = target;
    const QString suffix = kTempMarker + m_token + u'-' + QString::number(++m_counter);
    slot.temp = target + suffix;
    // A name that would grow beyond what a folder entry holds gets a short temporary name.
    if (QFileInfo(slot.temp).fileName().toUtf8().size() > 255)
        slot.temp = folderOf(target) + u'/' + suffix.mid(1);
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
    {
        QMutexLocker lock(&m_mutex);
        if (index < 0 || size_t(index) >= m_slots.size())
            return false;
        slot = &m_slots[size_t(index)];
    }
    if (bytes && holdsExactly(slot->target, *bytes)) {
        QMutexLocker lock(&m_mutex);
        slot->unchanged = true;
        return true;
    }
    QString problem;
    bool targetFailed = false; // the temporary file, not the source
    int in = -1;
    if (source) {
        // Non-blocking, so that a named pipe posing as a file cannot stall the run.
        in = ::open(QFile::encodeName(*source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st;
        if (in < 0)
            problem = *source + QStringLiteral(": ") + errnoText(errno);
        else if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
            problem = *source + uiText(QStringLiteral(": keine gewöhnliche Datei"), QStringLiteral(": no ordinary file"));
    }
    if (problem.isEmpty()) {
        const QByteArray temp = QFile::encodeName(slot->temp);
        const int fault = injectedFault(slot->target);
        const int out = fault ? -1 : ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0) {
            problem = errnoText(fault ? fault : errno);
            targetFailed = true;
        } else {
            bool readFailed = false;
            const bool ok = bytes ? writeAll(out, bytes->constData(), bytes->size()) : copyAll(in, out, &readFailed);
            const int writeErrno = errno;
            if (::close(out) != 0 && ok) {
                problem = errnoText(errno);
                targetFailed = true;
            } else if (!ok) {
                problem = readFailed ? *source + QStringLiteral(": ") + errnoText(writeErrno) : errnoText(writeErrno);
                targetFailed = !readFailed;
            }
            if (!problem.isEmpty())
                ::unlink(temp.constData());
        }
    }
    if (in >= 0)
        ::close(in);
    QMutexLocker lock(&m_mutex);
    slot->written = problem.isEmpty();
    slot->error = problem;
    m_failedWrite = m_failedWrite || targetFailed;
    if (!problem.isEmpty() && error)
        *error = problem;
    return problem.isEmpty();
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

QList<FileBatch::Failure> FileBatch::commit()
{
    QMutexLocker lock(&m_mutex);
    QList<Failure> failures;
    // A file that could not be written: the batch goes nowhere.
    if (m_failedWrite) {
        dropSlots();
        m_committed = false;
        return failures;
    }

    // Every target must be able to take its rename before the first one is done: otherwise the
    // batch goes nowhere.
    for (const Slot &s : m_slots) {
        if (!s.written)
            continue;
        if (const QString problem = renameTargetProblem(s.target); !problem.isEmpty())
            failures.append({ s.target, problem });
    }
    if (!failures.isEmpty()) {
        dropSlots();
        m_committed = false;
        return failures;
    }

    // The folders of the targets, each opened once: flushed as file systems before the
    // renames, flushed as folders after them.
    QHash<QString, int> folders;
    QList<int> folderOrder;
    for (const Slot &s : m_slots) {
        if (!s.written)
            continue;
        const QString folder = folderOf(s.target);
        if (folders.contains(folder))
            continue;
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folders.insert(folder, fd);
        if (fd >= 0)
            folderOrder << fd;
    }

    // One flush per file system; where that fails, each temporary file is flushed on its own.
    // A few files are flushed on their own anyway: flushing the whole file system would also
    // wait for everything else that is written to it.
    const auto written = std::count_if(m_slots.cbegin(), m_slots.cend(), [](const Slot &s) { return s.written; });
    bool flushed = written > kFlushFilesAlone && (!folderOrder.isEmpty() || folders.isEmpty());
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
            const int fd = ::open(QFile::encodeName(s.temp).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fdatasync(fd) != 0)
                unflushed[i] = errnoText(errno);
            if (fd >= 0)
                ::close(fd);
        });
    }

    // A file that did not reach the disk: the batch goes nowhere.
    if (std::any_of(unflushed.cbegin(), unflushed.cend(), [](const QString &e) { return !e.isEmpty(); })) {
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (!unflushed[i].isEmpty())
                failures.append({ m_slots[i].target, unflushed[i] });
        for (const int fd : std::as_const(folderOrder))
            ::close(fd);
        dropSlots();
        m_committed = false;
        return failures;
    }

    // Of several slots for one target only the last is put into place (the end state of
    // renaming them in order); the renames of different targets run side by side.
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
            placements.append({ s.target, s.written ? s.temp : s.target });
        }
        if (const QString problem = m_beforeRenames(placements); !problem.isEmpty()) {
            failures.append({ m_slots.front().target, problem });
            for (const int fd : std::as_const(folderOrder))
                ::close(fd);
            dropSlots();
            m_committed = false;
            return failures;
        }
    }
    std::vector<QString> renameErrors(m_slots.size());
    forEachParallel(m_slots.size(), [&](size_t i) {
        const Slot &s = m_slots[i];
        if (!s.written)
            return;
        const QByteArray temp = QFile::encodeName(s.temp);
        if (last.value(s.target) != i) {
            ::unlink(temp.constData());
            return;
        }
        if (::rename(temp.constData(), QFile::encodeName(s.target).constData()) != 0) {
            renameErrors[i] = errnoText(errno);
            ::unlink(temp.constData());
        }
    });
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (!renameErrors[i].isEmpty())
            failures.append({ m_slots[i].target, renameErrors[i] });

    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        if (it.value() < 0) {
            failures.append({ it.key(), uiText(QStringLiteral("Der Ordner kann nicht geöffnet werden."),
                                               QStringLiteral("The folder cannot be opened.")) });
            continue;
        }
        if (::fsync(it.value()) != 0)
            failures.append({ it.key(), errnoText(errno) });
        ::close(it.value());
    }
    m_slots.clear();
    m_pending.clear();
    m_committed = true;
    return failures;
}

void FileBatch::discard()
{
    QMutexLocker lock(&m_mutex);
    dropSlots();
}

void FileBatch::dropSlots()
{
    for (const Slot &s : m_slots)
        if (s.written)
            ::unlink(QFile::encodeName(s.temp).constData());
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
    QStringList removed;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!isTemporaryName(it.fileName()))
            continue;
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile())
            continue;
        if (QFile::remove(path))
            removed << path;
    }
    return removed;
}
