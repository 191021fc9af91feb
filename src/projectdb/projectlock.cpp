#include "projectlock.h"

#include "uilanguage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_unavailable { false };
QString g_contact;

const QString kSuffix = QStringLiteral(".galvora-sperre");
constexpr qsizetype kMaxName = 255; // bytes of a file name on the file systems Linux has
constexpr qsizetype kMaxText = 4096;
constexpr int kMaxValue = 200;
// The byte of the project file that carries the lock: above SQLite's lock bytes
// (0x40000000 to 0x400001FF) and below 2^31, where every lock protocol reaches.
constexpr off_t kLockByte = 0x7FFFFFF0;

bool isBusy(int error) { return error == EWOULDBLOCK || error == EAGAIN || error == EACCES; }

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// ---- One descriptor per project file in this process ---------------------------------------

struct OpenProjectFile
{
    dev_t dev = 0;
    ino_t ino = 0;
    int fd = -1;     // read-only: a view opens nothing for writing
    int lockFd = -1; // for writing, made when the lock is first tried (a write lock needs it)
    int users = 0;
    bool locked = false;
};

// The open project files of this process. Never destroyed: a lock held by a static object of
// another file (the open project's) is released after this file's statics are gone.
struct OpenFiles
{
    std::mutex mutex;
    std::map<int, OpenProjectFile> files;
    int next = 0;
};

OpenFiles &openFiles()
{
    static auto *files = new OpenFiles;
    return *files;
}

// The shared descriptor of path's file (-1 with *error set when it cannot be opened).
int acquireFile(const QString &path, int *error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        *error = errno;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) { // nothing opens a special file
        *error = EINVAL;
        return -1;
    }
    const std::lock_guard<std::mutex> guard(openFiles().mutex);
    for (auto &[id, file] : openFiles().files)
        if (file.dev == st.st_dev && file.ino == st.st_ino) {
            ++file.users;
            return id;
        }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = EINVAL;
        return -1;
    }
    OpenProjectFile file;
    file.dev = st.st_dev;
    file.ino = st.st_ino;
    file.fd = fd;
    file.users = 1;
    openFiles().files.emplace(openFiles().next, file);
    return openFiles().next++;
}

// Only while openFiles().mutex is held.
OpenProjectFile *openFile(int id)
{
    const auto it = openFiles().files.find(id);
    return it == openFiles().files.end() ? nullptr : &it->second;
}

void releaseFile(int id)
{
    const std::lock_guard<std::mutex> guard(openFiles().mutex);
    OpenProjectFile *file = openFile(id);
    if (!file || --file->users > 0)
        return;
    ::close(file->fd); // no connection of this process is on the file any more
    if (file->lockFd >= 0)
        ::close(file->lockFd);
    openFiles().files.erase(id);
}

bool setLockByte(int fd, short type, int command)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockByte;
    lock.l_len = 1;
    int r;
    do
        r = ::fcntl(fd, command, &lock);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

// Another process holds the lock of the file open as fd.
bool lockedElsewhere(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockByte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// ---- The holder's text ------------------------------------------------------------------------

QString thisUser()
{
    struct passwd entry;
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(::geteuid());
}

// A character that changes how the text around it is shown, or is not shown itself: controls,
// format characters (the bidi overrides and isolates, zero widths), line and paragraph breaks.
bool invisible(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// A value as it goes into the file and comes out of it: one line, no invisible character, not
// too long, and without the brackets of markup.
QString oneLine(const QString &value)
{
    QString out;
    for (const QChar c : value)
        if (!invisible(c) && c != u'<' && c != u'>')
            out += c;
    return out.left(kMaxValue);
}

// A name as the holder's description shows it: ASCII letters, digits and the signs names of
// computers, users and programs have, nothing that could make it read as more of the sentence.
QString plainName(const QString &value, QLatin1StringView signs)
{
    QString out;
    for (const QChar c : value)
        if ((c.unicode() < 0x80 && c.isLetterOrNumber()) || signs.contains(c))
            out += c;
    return out.left(kMaxValue);
}

const QLatin1StringView kHostSigns(".-_");
const QLatin1StringView kUserSigns(".-_@$");
const QLatin1StringView kProgramSigns(" .-_");

QByteArray holderText(ino_t inode)
{
    const QString program = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Galvora")
                                                                          : QCoreApplication::applicationName();
    QString text;
    text += QStringLiteral("program=") + plainName(program, kProgramSigns) + u'\n';
    text += QStringLiteral("pid=") + QString::number(::getpid()) + u'\n';
    text += QStringLiteral("host=") + plainName(QSysInfo::machineHostName(), kHostSigns) + u'\n';
    text += QStringLiteral("user=") + plainName(thisUser(), kUserSigns) + u'\n';
    text += QStringLiteral("since=") + QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + u'\n';
    text += QStringLiteral("contact=") + oneLine(g_contact) + u'\n';
    text += QStringLiteral("inode=") + QString::number(quint64(inode)) + u'\n';
    return text.toUtf8();
}

bool writeAll(int fd, const QByteArray &text)
{
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.constData() + done, size_t(text.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

struct HolderText
{
    ProjectHolder holder;
    quint64 inode = 0;
    bool wellFormed = false; // every line is one of the holder's, and it names a process
};

HolderText parseHolder(const QByteArray &bytes)
{
    HolderText t;
    ProjectHolder &h = t.holder;
    bool strange = false;
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) {
            strange = true;
            continue;
        }
        const QByteArray key = line.left(eq);
        const QString value = oneLine(QString::fromUtf8(line.mid(eq + 1)));
        if (key == "pid")
            h.pid = std::max<qint64>(0, value.toLongLong());
        else if (key == "host")
            h.host = plainName(value, kHostSigns);
        else if (key == "user")
            h.user = plainName(value, kUserSigns);
        else if (key == "program")
            h.program = plainName(value, kProgramSigns);
        else if (key == "contact")
            h.contact = value;
        else if (key == "since")
            h.since = QDateTime::fromString(value, Qt::ISODate).toUTC();
        else if (key == "inode")
            t.inode = value.toULongLong();
        else
            strange = true;
    }
    t.wellFormed = !strange && h.known();
    return t;
}

// The text of the regular file name in folder (not through a link), at most kMaxText bytes;
// nullopt when there is none. *st: that file.
std::optional<QByteArray> readTextFile(int folder, const char *name, struct stat *st)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> text;
    if (::fstat(fd, st) == 0 && S_ISREG(st->st_mode) && st->st_size <= kMaxText) {
        QByteArray bytes(kMaxText, Qt::Uninitialized);
        const ssize_t n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
        if (n >= 0) {
            bytes.truncate(n);
            text = bytes;
        }
    }
    ::close(fd);
    return text;
}

int openFolderOf(const QString &file)
{
    return ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// This user's runtime folder (XDG_RUNTIME_DIR: its own, private to it), or -1.
int openRuntimeFolder()
{
    const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
    if (!dir.startsWith('/'))
        return -1;
    const int fd = ::open(dir.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Where the holder's text lies: beside the project file (for every window that reaches the file
// under that name) and in the holder's runtime folder under the file's device and inode (for
// its user's windows that reach it under another name: a hard link, a bind mount). Each place
// is an open folder (or -1) and a name in it; the caller closes the folders.
struct TextPlace
{
    int folder = -1;
    QByteArray name;
};

std::array<TextPlace, 2> textPlaces(const QString &projectFile, dev_t dev, ino_t ino)
{
    const QString beside = ProjectLock::lockFileFor(projectFile);
    return { TextPlace { openFolderOf(beside), QFile::encodeName(QFileInfo(beside).fileName()) },
             TextPlace { openRuntimeFolder(),
                         QByteArrayLiteral("galvora-sperre-") + QByteArray::number(quint64(dev), 16) + '-'
                             + QByteArray::number(quint64(ino), 16) } };
}

void closePlaces(std::array<TextPlace, 2> &places)
{
    for (TextPlace &place : places)
        if (place.folder >= 0)
            ::close(std::exchange(place.folder, -1));
}

// The holder of the project file projectFile (device dev, inode ino) as its text names it. A
// holder that has just taken the lock may not have written its text yet: a few short waits for
// it. A text that names another file, or a process of this computer that no longer runs, is an
// earlier holder's: it names nobody.
ProjectHolder readHolder(const QString &projectFile, dev_t dev, ino_t ino)
{
    std::array<TextPlace, 2> places = textPlaces(projectFile, dev, ino);
    HolderText t;
    bool found = false;
    for (int attempt = 0; attempt < 5 && !found; ++attempt) {
        for (const TextPlace &place : places) {
            struct stat st;
            const std::optional<QByteArray> bytes =
                place.folder >= 0 ? readTextFile(place.folder, place.name.constData(), &st) : std::nullopt;
            if (!bytes)
                continue;
            t = parseHolder(*bytes);
            found = t.holder.known() && t.inode == quint64(ino);
            if (found)
                break;
        }
        if (!found)
            QThread::msleep(10);
    }
    closePlaces(places);
    if (!found)
        return ProjectHolder();
    ProjectHolder h = t.holder;
    if (h.onThisHost() && ::kill(pid_t(h.pid), 0) != 0 && errno == ESRCH)
        return ProjectHolder();
    return h;
}

// The file name in folder is a holder's text that an earlier holder left: a single regular
// file in the holder's format, still the one of its name. Anything else there is not ours to
// remove (a link, a hard link to a user's file, a folder, another program's file).
bool leftHolderFile(int folder, const char *name)
{
    struct stat st;
    const std::optional<QByteArray> text = readTextFile(folder, name, &st);
    if (!text || st.st_nlink != 1 || !parseHolder(*text).wellFormed)
        return false;
    struct stat named;
    return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev
        && named.st_ino == st.st_ino;
}

QString unavailableText(const QString &file, const QString &why)
{
    return uiText(QStringLiteral("Das Projekt %1 kann nicht gesperrt werden: %2"),
                  QStringLiteral("The project %1 cannot be locked: %2"))
        .arg(QDir::toNativeSeparators(file), why);
}

} // namespace

bool ProjectHolder::onThisHost() const
{
    return host.isEmpty() || host == plainName(QSysInfo::machineHostName(), kHostSigns);
}

QString ProjectHolder::description() const { return text(false); }

QString ProjectHolder::inWindow() const { return text(true); }

QString ProjectHolder::text(bool in) const
{
    const QString shownProgram = plainName(program, kProgramSigns).trimmed();
    const QString name = shownProgram.isEmpty() ? QStringLiteral("Galvora") : shownProgram;
    if (!known())
        return (in ? uiText(QStringLiteral("in einem anderen Fenster von %1"), QStringLiteral("in another window of %1"))
                   : uiText(QStringLiteral("ein anderes Fenster von %1"), QStringLiteral("another window of %1")))
            .arg(name);
    QStringList facts;
    facts << uiText(QStringLiteral("Prozess %1"), QStringLiteral("process %1")).arg(pid);
    const QString shownUser = plainName(user, kUserSigns);
    const QString shownHost = plainName(host, kHostSigns);
    if (!shownUser.isEmpty())
        facts << uiText(QStringLiteral("Benutzer %1"), QStringLiteral("user %1")).arg(shownUser);
    if (!shownHost.isEmpty())
        facts << uiText(QStringLiteral("Rechner %1"), QStringLiteral("computer %1")).arg(shownHost);
    if (since.isValid()) {
        const QDateTime local = since.toLocalTime();
        const bool today = local.date() == QDate::currentDate();
        const QString when = local.toString(today ? QStringLiteral("HH:mm")
                                                  : uiText(QStringLiteral("dd.MM.yyyy HH:mm"), QStringLiteral("yyyy-MM-dd HH:mm")));
        facts << uiText(QStringLiteral("seit %1"), QStringLiteral("since %1")).arg(when);
    }
    return (in ? uiText(QStringLiteral("im Fenster von %1 (%2)"), QStringLiteral("in the window of %1 (%2)"))
               : uiText(QStringLiteral("das Fenster von %1 (%2)"), QStringLiteral("the window of %1 (%2)")))
        .arg(name, facts.join(QStringLiteral(", ")));
}

QString ProjectLock::lockFileFor(const QString &projectFile)
{
    const QFileInfo given(projectFile);
    const QString canonical = given.canonicalFilePath();
    const QFileInfo file(canonical.isEmpty() ? given.absoluteFilePath() : canonical);
    QString name = u'.' + file.fileName() + kSuffix;
    if (QFile::encodeName(name).size() > kMaxName)
        name = kSuffix + u'-'
            + QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(file.fileName()), QCryptographicHash::Sha256)
                                      .toHex()
                                      .left(32));
    return file.absolutePath() + u'/' + name;
}

ProjectLock::ProjectLock(const QString &projectFile, Purpose purpose)
{
    if (purpose == Purpose::Changes) {
        lock(projectFile);
        return;
    }
    int error = 0;
    m_file = acquireFile(projectFile, &error);
    if (m_file >= 0)
        m_state = State::Pinned;
    else
        m_problem = unavailableText(projectFile, systemError(error));
}

void ProjectLock::lock(const QString &projectFile)
{
    if (g_unavailable) {
        m_problem = unavailableText(projectFile, systemError(ENOLCK));
        return;
    }
    int error = 0;
    m_file = acquireFile(projectFile, &error);
    if (m_file < 0) {
        m_problem = unavailableText(projectFile, systemError(error));
        return;
    }
    dev_t dev = 0;
    ino_t ino = 0;
    {
        const std::lock_guard<std::mutex> guard(openFiles().mutex);
        OpenProjectFile *file = openFile(m_file);
        dev = file->dev;
        ino = file->ino;
        if (file->lockFd < 0 && !file->locked) {
            // The name still leads to that file (no special file swapped in) before it is opened.
            const QByteArray name = QFile::encodeName(projectFile);
            struct stat st;
            int fd = -1;
            if (::stat(name.constData(), &st) != 0)
                error = errno;
            else if (st.st_dev != file->dev || st.st_ino != file->ino)
                error = EBUSY;
            else if ((fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) < 0)
                error = errno;
            if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == file->dev && st.st_ino == file->ino)
                file->lockFd = fd;
            else if (fd >= 0)
                ::close(fd); // another file took the name meanwhile
        }
        if (file->locked) {
            m_state = State::Busy; // held by this very process, for another window's object
        } else if (file->lockFd < 0) {
            error = error ? error : EBUSY;
        } else if (setLockByte(file->lockFd, F_WRLCK, F_OFD_SETLK)) {
            file->locked = true;
            m_state = State::Held;
        } else {
            error = errno;
            if (isBusy(error))
                m_state = State::Busy;
        }
    }
    if (m_state == State::Held) {
        writeHolderFile(projectFile, dev, ino);
        return;
    }
    if (m_state == State::Busy) {
        m_holder = readHolder(projectFile, dev, ino);
        return;
    }
    m_problem = unavailableText(projectFile, systemError(error));
}

void ProjectLock::writeHolderFile(const QString &projectFile, quint64 dev, quint64 ino)
{
    std::array<TextPlace, 2> places = textPlaces(projectFile, dev_t(dev), ino_t(ino));
    const QByteArray text = holderText(ino_t(ino));
    for (std::size_t i = 0; i < places.size(); ++i) {
        TextPlace &place = places.at(i);
        if (place.folder < 0)
            continue;
        // Only a file made here, new: an earlier holder's left text is removed first (removing
        // a name never writes into the file it named); anything else at the name stays as it
        // is, and the project is then held without a description there.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int fd = ::openat(place.folder, place.name.constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd >= 0) {
                struct stat st;
                if (::fstat(fd, &st) == 0 && writeAll(fd, text)) {
                    m_texts.at(i) = WrittenText { std::exchange(place.folder, -1), place.name, quint64(st.st_dev),
                                                  quint64(st.st_ino) };
                } else {
                    ::unlinkat(place.folder, place.name.constData(), 0);
                }
                ::close(fd);
                break;
            }
            if (errno != EEXIST || !leftHolderFile(place.folder, place.name.constData())
                || ::unlinkat(place.folder, place.name.constData(), 0) != 0)
                break;
        }
    }
    closePlaces(places);
}

ProjectLock::~ProjectLock()
{
    for (const WrittenText &text : m_texts) {
        if (text.folder < 0)
            continue;
        // The text goes while the lock is still held and the name still leads to it.
        struct stat named;
        if (::fstatat(text.folder, text.name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && quint64(named.st_dev) == text.dev && quint64(named.st_ino) == text.ino)
            ::unlinkat(text.folder, text.name.constData(), 0);
        ::close(text.folder);
    }
    if (m_file < 0)
        return;
    if (m_state == State::Held) {
        const std::lock_guard<std::mutex> guard(openFiles().mutex);
        if (OpenProjectFile *file = openFile(m_file)) {
            setLockByte(file->lockFd, F_UNLCK, F_OFD_SETLK);
            file->locked = false;
        }
    }
    releaseFile(m_file);
}

bool ProjectLock::sameFile(const QString &projectFile) const
{
    struct stat st;
    if (m_file < 0 || ::stat(QFile::encodeName(projectFile).constData(), &st) != 0)
        return false;
    const std::lock_guard<std::mutex> guard(openFiles().mutex);
    const OpenProjectFile *file = openFile(m_file);
    return file && file->dev == st.st_dev && file->ino == st.st_ino;
}

std::optional<ProjectHolder> ProjectLock::currentHolder(const QString &projectFile)
{
    int error = 0;
    const int id = acquireFile(projectFile, &error);
    if (id < 0)
        return std::nullopt;
    bool held = false;
    dev_t dev = 0;
    ino_t ino = 0;
    {
        const std::lock_guard<std::mutex> guard(openFiles().mutex);
        const OpenProjectFile *file = openFile(id);
        dev = file->dev;
        ino = file->ino;
        held = file->locked || lockedElsewhere(file->fd);
    }
    releaseFile(id);
    if (!held)
        return std::nullopt;
    return readHolder(projectFile, dev, ino);
}

void ProjectLock::setContact(const QString &contact) { g_contact = contact; }

void ProjectLock::setUnavailableForTests(bool unavailable) { g_unavailable = unavailable; }
