#include "projectlock.h"

#include "folderlock.h"
#include "uilanguage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <atomic>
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

bool isBusy(int error) { return error == EWOULDBLOCK || error == EAGAIN; }

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString thisUser()
{
    struct passwd entry;
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(::geteuid());
}

// A value as it goes into the file and comes out of it: one line, printable, not too long, and
// without the brackets of markup (it is shown in boxes that would take it for rich text; no
// process, user or computer name has them).
QString oneLine(const QString &value)
{
    QString out;
    for (const QChar c : value)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f && c != u'<' && c != u'>')
            out += c;
    return out.left(kMaxValue);
}

QByteArray holderText()
{
    const QString program = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Galvora")
                                                                          : QCoreApplication::applicationName();
    QString text;
    text += QStringLiteral("program=") + oneLine(program) + u'\n';
    text += QStringLiteral("pid=") + QString::number(::getpid()) + u'\n';
    text += QStringLiteral("host=") + oneLine(QSysInfo::machineHostName()) + u'\n';
    text += QStringLiteral("user=") + oneLine(thisUser()) + u'\n';
    text += QStringLiteral("since=") + QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + u'\n';
    text += QStringLiteral("contact=") + oneLine(g_contact) + u'\n';
    return text.toUtf8();
}

bool writeAll(int fd, const QByteArray &text)
{
    if (::ftruncate(fd, 0) != 0)
        return false;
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

ProjectHolder parseHolder(const QByteArray &bytes)
{
    ProjectHolder h;
    for (const QByteArray &line : bytes.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq);
        const QString value = oneLine(QString::fromUtf8(line.mid(eq + 1)));
        if (key == "pid")
            h.pid = std::max<qint64>(0, value.toLongLong());
        else if (key == "host")
            h.host = value;
        else if (key == "user")
            h.user = value;
        else if (key == "program")
            h.program = value;
        else if (key == "contact")
            h.contact = value;
        else if (key == "since")
            h.since = QDateTime::fromString(value, Qt::ISODate).toUTC();
    }
    return h;
}

// The holder as the locked file fd names it. A holder that has just taken the lock may not
// have written its text yet: a few short waits for it. A text that names a process of this
// computer that no longer runs is an earlier holder's (the present one could not write the
// file): it names nobody.
ProjectHolder readHolder(int fd)
{
    ProjectHolder h;
    for (int attempt = 0; attempt < 5; ++attempt) {
        QByteArray bytes(kMaxText, Qt::Uninitialized);
        const ssize_t n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
        if (n > 0) {
            bytes.truncate(n);
            h = parseHolder(bytes);
            if (h.known())
                break;
        }
        QThread::msleep(10);
    }
    if (h.known() && h.onThisHost() && ::kill(pid_t(h.pid), 0) != 0 && errno == ESRCH)
        return ProjectHolder();
    return h;
}

bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

QString unavailableText(const QString &file, const QString &why)
{
    return uiText(QStringLiteral("Die Sperrdatei %1 kann nicht verwendet werden: %2"),
                  QStringLiteral("The lock file %1 cannot be used: %2"))
        .arg(QDir::toNativeSeparators(file), why);
}

} // namespace

bool ProjectHolder::onThisHost() const { return host.isEmpty() || host == QSysInfo::machineHostName(); }

QString ProjectHolder::description() const
{
    const QString program = this->program.isEmpty() ? QStringLiteral("Galvora") : this->program;
    if (!known())
        return uiText(QStringLiteral("ein anderes Fenster von %1"), QStringLiteral("another window of %1")).arg(program);
    QStringList facts;
    facts << uiText(QStringLiteral("Prozess %1"), QStringLiteral("process %1")).arg(pid);
    if (!user.isEmpty())
        facts << uiText(QStringLiteral("Benutzer %1"), QStringLiteral("user %1")).arg(user);
    if (!host.isEmpty())
        facts << uiText(QStringLiteral("Rechner %1"), QStringLiteral("computer %1")).arg(host);
    if (since.isValid()) {
        const QDateTime local = since.toLocalTime();
        const bool today = local.date() == QDate::currentDate();
        const QString when = local.toString(today ? QStringLiteral("HH:mm")
                                                  : uiText(QStringLiteral("dd.MM.yyyy HH:mm"), QStringLiteral("yyyy-MM-dd HH:mm")));
        facts << uiText(QStringLiteral("seit %1"), QStringLiteral("since %1")).arg(when);
    }
    return uiText(QStringLiteral("das Fenster von %1 (%2)"), QStringLiteral("the window of %1 (%2)"))
        .arg(program, facts.join(QStringLiteral(", ")));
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

ProjectLock::ProjectLock(const QString &projectFile) { lock(projectFile); }

void ProjectLock::lock(const QString &projectFile)
{
    const QString file = lockFileFor(projectFile);
    if (g_unavailable) {
        m_problem = unavailableText(file, systemError(ENOLCK));
        return;
    }
    const QFileInfo info(file);
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        m_problem = unavailableText(file, systemError(errno));
        return;
    }
    const QByteArray name = QFile::encodeName(info.fileName());
    int error = 0;
    // A lock taken on a file that its holder removed meanwhile (it was just done) is no lock:
    // the file of that name is opened again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool writable = true;
        int fd = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            // Another user's lock file: its lock is taken just the same.
            fd = ::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            writable = false;
        }
        if (fd < 0) {
            error = errno;
            break;
        }
        struct stat held;
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            m_problem = unavailableText(file, uiText(QStringLiteral("keine gewöhnliche Datei"), QStringLiteral("not a regular file")));
            ::close(folder);
            return;
        }
        if (!flockWithoutWaiting(fd, LOCK_EX)) {
            error = errno;
            if (isBusy(error)) {
                m_state = State::Busy;
                m_holder = readHolder(fd);
            }
            ::close(fd);
            break;
        }
        struct stat named;
        if (::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(held, named)) {
            ::close(fd);
            error = EWOULDBLOCK;
            continue;
        }
        // A file this user cannot write names an earlier holder: one of our own takes its
        // place (it is removed while locked, so nobody takes it meanwhile). Where it cannot be
        // removed, its lock still holds; only its text is an earlier holder's.
        if (!writable && ::unlinkat(folder, name.constData(), 0) == 0) {
            ::close(fd);
            continue;
        }
        if (writable)
            writeAll(fd, holderText());
        m_fd = fd;
        m_folderFd = folder;
        m_name = name;
        m_state = State::Held;
        return;
    }
    ::close(folder);
    if (m_state == State::Busy || isBusy(error)) {
        m_state = State::Busy;
        return;
    }
    m_problem = unavailableText(file, systemError(error));
}

ProjectLock::~ProjectLock()
{
    if (m_folderFd >= 0) {
        // The file goes while it is still locked and still the one of its name.
        struct stat held, named;
        if (::fstat(m_fd, &held) == 0 && ::fstatat(m_folderFd, m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && sameFile(held, named))
            ::unlinkat(m_folderFd, m_name.constData(), 0);
        ::close(m_folderFd);
    }
    if (m_fd >= 0)
        ::close(m_fd); // closing the last descriptor releases the lock
}

std::optional<ProjectHolder> ProjectLock::currentHolder(const QString &projectFile)
{
    const QByteArray file = QFile::encodeName(lockFileFor(projectFile));
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<ProjectHolder> holder;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !flockWithoutWaiting(fd, LOCK_SH) && isBusy(errno))
        holder = readHolder(fd);
    ::close(fd); // a shared lock taken to look is released with it
    return holder;
}

void ProjectLock::setContact(const QString &contact) { g_contact = contact; }

void ProjectLock::setUnavailableForTests(bool unavailable) { g_unavailable = unavailable; }
