#pragma once

// The lock that keeps a project file to one window of the program for changes.
//
// The lock belongs to the file itself: an open-file-description lock (F_OFD_SETLK) on one byte
// of the project file, far from the bytes SQLite locks, held for as long as the project is
// open. The kernel keeps it by the file, not by a name, so every name of the file finds it: a
// link, a hard link, a bind mount, another home folder, and (where the file system passes locks
// on) another computer. A window that crashes or is killed holds nothing any more; a lock never
// has to be judged stale by a process number or an age.
//
// SQLite keeps POSIX locks on the same file, and the kernel drops all of them when the process
// closes any descriptor of the file. So the process opens each project file once (a read-only
// descriptor per file, shared by every ProjectLock on it, and a writable one only once a lock
// for changes is tried: a view opens nothing for writing) and closes them only when the last
// object using the file goes: projectdb keeps an object on the open project, also on a view,
// for as long as its connection lives.
//
// The holder writes who it is (process, computer, user, since when, the address its window
// answers on, setContact) into the hidden file lockFileFor() beside the project, so that a
// second window can say who holds the project and ask that window to the front. That file is
// only a description: it is created new (never opened through a link, never truncated, never
// written when it was there before), an earlier holder's is replaced only when it is a single
// regular file in the holder format, and a text counts only when it names this very file. A
// second window that reaches the file under another name, where no such text lies beside it,
// names "another window of Galvora", unless it runs for the same user on this computer: the
// holder also leaves its text in its user's runtime folder (XDG_RUNTIME_DIR, private to the
// user) under the file's device and inode.

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

// Who holds a project, as its holder's file tells.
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
    // "das Fenster von Galvora (Prozess 1234, Benutzer anna, Rechner atlas, seit 10:32)" in the
    // interface language; a holder that is not known: "ein anderes Fenster von Galvora". Only
    // letters, digits and a few signs of each value are shown (no control, format or bidi
    // character, no bracket or comma), so a text cannot pass for another holder.
    QString description() const;
    // Where the project is open: "im Fenster von Galvora (…)", "in einem anderen Fenster von
    // Galvora".
    QString inWindow() const;

private:
    QString text(bool in) const;
};

class ProjectLock
{
public:
    enum class State {
        Held,        // this object holds the lock
        Busy,        // another window holds it (holder() says who, where it is known)
        Unavailable, // no lock can be taken (problem() says why)
        Pinned,      // opened without locking (a view): the file stays open, nothing is held
    };
    enum class Purpose { Changes, View };

    // Tries once to lock projectFile (an existing file), or only keeps it open (View).
    explicit ProjectLock(const QString &projectFile, Purpose purpose = Purpose::Changes);
    // Releases the lock; its holder's file is removed while it is still the one written.
    ~ProjectLock();
    ProjectLock(const ProjectLock &) = delete;
    ProjectLock &operator=(const ProjectLock &) = delete;

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }
    const ProjectHolder &holder() const { return m_holder; }
    // Unavailable: why, for the user.
    QString problem() const { return m_problem; }
    // The same file as the one this object has open (any name of it).
    bool sameFile(const QString &projectFile) const;

    // The holder's file of projectFile: "." + its name + ".galvora-sperre" in its folder, links
    // resolved (a name too long for the file system: ".galvora-sperre-" and a hash of the name).
    static QString lockFileFor(const QString &projectFile);
    // Who holds the lock of projectFile at this moment; nullopt when nobody does (or it cannot
    // be told). A lock this process holds counts too.
    static std::optional<ProjectHolder> currentHolder(const QString &projectFile);
    // The address at which this process's window can be asked to come to the front; written
    // into every lock taken afterwards.
    static void setContact(const QString &contact);
    // For tests: every lock taken from now on is Unavailable. Process-wide; reset with false.
    static void setUnavailableForTests(bool unavailable);

private:
    void lock(const QString &projectFile);
    // The holder's text of the file (device dev, inode ino) this object has locked.
    void writeHolderFile(const QString &projectFile, quint64 dev, quint64 ino);

    // A holder's text this object wrote: its open folder, its name there, the file.
    struct WrittenText
    {
        int folder = -1;
        QByteArray name;
        quint64 dev = 0, ino = 0;
    };

    int m_file = -1; // index of the shared descriptor of the project file
    std::array<WrittenText, 2> m_texts;
    State m_state = State::Unavailable;
    ProjectHolder m_holder;
    QString m_problem;
};
