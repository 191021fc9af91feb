#pragma once

// The lock that keeps a project file to one window of the program for changes.
//
// The lock is the kernel's: flock on a hidden file beside the project file (lockFileFor), held
// for as long as the project is open. So every program that reaches the file, under any home
// folder, by any path or link, on this computer or (where the file system passes locks on)
// another one, finds it; and a window that crashes or is killed holds nothing any more: its
// lock file stays behind, unlocked, and the next window takes it over. A lock never has to be
// judged stale by a process number or an age.
//
// The holder writes who it is into the file (process, computer, user, since when, and the
// address its window answers on, setContact), so that a second window can say who holds the
// project and ask that window to come to the front. The text is only a description: whether
// the project is held is decided by the kernel's lock alone.
//
// The lock is never taken on the project file itself: SQLite keeps its own POSIX locks there,
// and those go when any descriptor of the file in the process is closed.

#include <QDateTime>
#include <QString>

#include <optional>

// Who holds a project, as its lock file tells.
struct ProjectHolder
{
    qint64 pid = 0;
    QString host;
    QString user;
    QString program;
    QString contact; // the address the holder's window answers on; "" when none
    QDateTime since; // UTC

    bool known() const { return pid > 0; }
    // The holder runs on this computer.
    bool onThisHost() const;
    // "Galvora, Prozess 1234 auf dem Rechner atlas, Benutzer anna, seit 10:32" in the interface
    // language; a holder that is not known: "ein anderes Fenster von Galvora oder ein anderes
    // Programm".
    QString description() const;
};

class ProjectLock
{
public:
    enum class State {
        Held,        // this object holds the lock
        Busy,        // another window holds it (holder() says who, where it is known)
        Unavailable, // no lock can be taken (problem() says why)
    };

    // Tries once to lock projectFile (an existing file).
    explicit ProjectLock(const QString &projectFile);
    // Releases the lock: its file is removed while it is still held.
    ~ProjectLock();
    ProjectLock(const ProjectLock &) = delete;
    ProjectLock &operator=(const ProjectLock &) = delete;

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }
    const ProjectHolder &holder() const { return m_holder; }
    // Unavailable: why, for the user.
    QString problem() const { return m_problem; }

    // The file that carries the lock of projectFile: "." + its name + ".galvora-sperre" in its
    // folder, links resolved, so that every path naming the project finds the same lock (a
    // name too long for the file system: ".galvora-sperre-" and a hash of the name).
    static QString lockFileFor(const QString &projectFile);
    // Who holds the lock of projectFile at this moment; nullopt when nobody does (or it
    // cannot be told). Never called for a lock this process holds.
    static std::optional<ProjectHolder> currentHolder(const QString &projectFile);
    // The address at which this process's window can be asked to come to the front; written
    // into every lock taken afterwards.
    static void setContact(const QString &contact);
    // For tests: every lock taken from now on is Unavailable. Process-wide; reset with false.
    static void setUnavailableForTests(bool unavailable);

private:
    void lock(const QString &projectFile);

    int m_fd = -1;
    int m_folderFd = -1; // the folder of the lock file, while this object holds the lock
    QByteArray m_name;   // the lock file's name in that folder
    State m_state = State::Unavailable;
    ProjectHolder m_holder;
    QString m_problem;
};
