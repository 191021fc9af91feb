#include "folderlock.h"
#include "uilanguage.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const QString FolderLock::kLockFileName = QStringLiteral(".galvora-sperre");

namespace {

// flock without waiting; errno when it fails.
bool lockNow(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool isBusy(int error) { return error == EWOULDBLOCK || error == EAGAIN; }

} // namespace

FolderLock::FolderLock(const QString &folder)
{
    // Each object opens the folder on its own: flock locks belong to an open file, so a second
    // run in this process is refused just like one in another process.
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_problem = QDir::toNativeSeparators(folder) + QStringLiteral(": ")
            + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (lockNow(fd)) {
        m_fd = fd;
        m_state = State::Held;
        return;
    }
    int error = errno;
    ::close(fd);
    if (!isBusy(error)) {
        // Network file systems lock only files opened for writing: a hidden file in the folder.
        const QByteArray file = path + '/' + QFile::encodeName(kLockFileName);
        fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0 && lockNow(fd)) {
            m_fd = fd;
            m_state = State::Held;
            return;
        }
        error = errno;
        if (fd >= 0)
            ::close(fd);
    }
    if (isBusy(error)) {
        m_state = State::Busy;
        m_problem = busyText(folder);
    } else {
        m_problem = QDir::toNativeSeparators(folder) + QStringLiteral(": ")
            + QString::fromLocal8Bit(std::strerror(error));
    }
}

FolderLock::~FolderLock()
{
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
