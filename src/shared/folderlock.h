#pragma once

#include <QString>

// flock(fd, how | LOCK_NB), tried again after a signal: false with errno set when the lock is
// not taken (EWOULDBLOCK or EAGAIN: another open file holds it). The locks of FolderLock and of
// the project (src/projectdb/projectlock.h).
bool flockWithoutWaiting(int fd, int how);

// An exclusive lock on a folder that a run writes into, held for as long as the object lives
// (the exports: their folder and its vok, the i-mode its imode folder). Taken at once or not
// at all: a second run into the same folder, in this process or in another one, finds it
// busy. The lock is the kernel's (flock on the folder itself; where the file system refuses
// that on a folder, on the hidden file kLockFileName inside it, which is removed again when
// the lock is released), so a run that is killed leaves no lock behind, and a lock never has
// to be judged stale.
class FolderLock
{
public:
    enum class State {
        Held,        // this object holds the lock
        Busy,        // another run holds it
        Unavailable, // the folder cannot be opened, or its file system has no locks
    };

    // The fallback lock file's name.
    static const QString kLockFileName;

    // Tries once to lock folder (an existing folder).
    explicit FolderLock(const QString &folder);
    // The same for the folder open as folderFd (named folder in texts): the lock and its
    // fallback file go into that very folder, whatever its path names meanwhile.
    FolderLock(int folderFd, const QString &folder);
    // Releases the lock.
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }
    // Why the lock could not be taken, for the user ("" when it is held).
    QString problem() const { return m_problem; }

    // The text of a run refused because another one writes into folder.
    static QString busyText(const QString &folder);

    // Whether a run may write into the folder: the lock is held; or no lock could be taken at
    // all (Unavailable: the folder cannot be locked and the lock file cannot be used, so a
    // second run would not be kept out) and the user, asked through the Prompter, chose to run
    // anyway. A box that cannot be shown or gives no answer counts as No. Busy: never.
    bool mayRun() const;
    // The text of a run that did not start because it went without a lock.
    QString notRunText() const;

    // For tests: every lock taken from now on is Unavailable, as on a file system that cannot
    // lock. Process-wide; reset it with false.
    static void setUnavailableForTests(bool unavailable);

private:
    void lock(int folderFd, const QString &folder);

    int m_fd = -1;
    int m_folderFd = -1; // the folder of the fallback lock file, while this object holds it
    State m_state = State::Unavailable;
    QString m_problem;
};
