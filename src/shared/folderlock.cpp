#include "folderlock.h"
#include "prompter.h"
#include "uilanguage.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const QString FolderLock::kLockFileName = QStringLiteral(".galvora-sperre");

bool flockWithoutWaiting(int fd, int how)
{
    for (;;) {
        if (::flock(fd, how | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

namespace {

bool lockNow(int fd) { return flockWithoutWaiting(fd, LOCK_EX); }

bool isBusy(int error) { return error == EWOULDBLOCK || error == EAGAIN; }

std::atomic<bool> g_unavailable { false };

} // namespace

FolderLock::FolderLock(const QString &folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    const int fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_problem = QDir::toNativeSeparators(folder) + QStringLiteral(": ")
            + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    lock(fd, folder);
    ::close(fd);
}

FolderLock::FolderLock(int folderFd, const QString &folder) { lock(folderFd, folder); }

void FolderLock::lock(int folderFd, const QString &folder)
{
    if (g_unavailable) {
        m_problem = uiText(QStringLiteral("Der Ordner %1 kann nicht gesperrt werden: %2"),
                           QStringLiteral("The folder %1 cannot be locked: %2"))
                        .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(ENOLCK)));
        return;
    }
    // Each object opens the folder on its own: flock locks belong to an open file, so a second
    // run in this process is refused just like one in another process.
    int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = errno;
    if (fd >= 0) {
        if (lockNow(fd)) {
            m_fd = fd;
            m_state = State::Held;
            return;
        }
        error = errno;
        ::close(fd);
    }
    if (!isBusy(error)) {
        // Network file systems lock only files opened for writing, and a folder the user may
        // write but not read cannot be opened to be locked: a hidden file in the folder.
        // The holder removes it when it is done; so a lock taken on a file that was removed
        // meanwhile (its holder was just done) is no lock, and the run counts the folder busy.
        const QByteArray file = QFile::encodeName(kLockFileName);
        fd = ::openat(folderFd, file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0 && lockNow(fd)) {
            struct stat held, named;
            if (::fstat(fd, &held) == 0 && ::fstatat(folderFd, file.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
                && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                m_fd = fd;
                m_folderFd = ::dup(folderFd);
                m_state = State::Held;
                return;
            }
            error = EWOULDBLOCK;
        } else {
            error = errno;
        }
        if (fd >= 0)
            ::close(fd);
    }
    if (isBusy(error)) {
        m_state = State::Busy;
        m_problem = busyText(folder);
    } else {
        m_problem = uiText(QStringLiteral("Der Ordner %1 kann nicht gesperrt werden: %2"),
                           QStringLiteral("The folder %1 cannot be locked: %2"))
                        .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(error)));
    }
}

FolderLock::~FolderLock()
{
    if (m_folderFd >= 0) {
        // The fallback file goes while it is still locked, so no other run locks it meanwhile.
        ::unlinkat(m_folderFd, QFile::encodeName(kLockFileName).constData(), 0);
        ::close(m_folderFd);
    }
    if (m_fd >= 0)
        ::close(m_fd); // closing the last descriptor releases the lock
}

QString FolderLock::busyText(const QString &folder)
{
    return uiText(QStringLiteral("In den Ordner %1 exportiert gerade ein anderer Lauf (in diesem oder einem anderen "
                                 "Fenster). Es wurde nichts geschrieben; bitte starten Sie den Export, wenn er "
                                 "fertig ist."),
                  QStringLiteral("Another run (in this or another window) is exporting into the folder %1 right "
                                 "now. Nothing was written; please start the export when it is done."))
        .arg(QDir::toNativeSeparators(folder));
}

bool FolderLock::mayRun() const
{
    if (m_state != State::Unavailable)
        return m_state == State::Held;
    const QString question
        = m_problem + QStringLiteral("\n\n")
        + uiText(QStringLiteral("Ohne Sperre hält nichts einen zweiten Lauf aus dem Ordner fern; schreiben zwei zugleich "
                                "hinein, gehen Dateien verloren. Trotzdem jetzt hineinschreiben?"),
                 QStringLiteral("Without a lock nothing keeps a second run out of the folder; when two write into it at "
                                "once, files are lost. Write into it now anyway?"));
    return plainMessageBox(question, MsgBox::YesNo | MsgBox::Exclamation | MsgBox::DefaultButton2) == MsgBox::Yes;
}

QString FolderLock::notRunText() const
{
    return m_problem + QLatin1Char(' ')
        + uiText(QStringLiteral("Ohne Sperre wurde nichts geschrieben."), QStringLiteral("Without a lock nothing was written."));
}

void FolderLock::setUnavailableForTests(bool unavailable) { g_unavailable = unavailable; }
