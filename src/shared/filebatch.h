#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

#include <sys/stat.h>
#include <sys/types.h>

// Many files written as one (the exports): each file is written to a temporary file beside its
// target, in the target's own folder; commit() makes all of them durable with one flush of the
// file system (syncfs; fdatasync of each temporary file where that is not available), renames
// them into place in the order they were reserved (a later file for the same target wins) and
// flushes their folders. A crash or kill at any moment leaves each target with its complete
// old or its complete new content. The temporary files carry kTempMarker in their names, so a
// later run finds what a killed one left (removeLeftovers).
//
// A batch is put into place whole or not at all: when one of its files could not be written
// (a full disk, a quota, an I/O error: the side of the temporary file, not a source that could
// not be read) or flushed, or when a target cannot take a rename (a folder stands there, its
// folder is gone), commit() renames nothing, and every target keeps its old content.
//
// A batch confined to a folder (setRoot, the exports) opens that folder once and every folder
// below it from there, one part at a time without following a link, and creates, compares,
// flushes and renames each file relative to those open folders: a link at a folder's place,
// present or swapped in during the run, never leads a write elsewhere. A target name longer
// than its file system allows is refused on its own: that file fails, the rest goes on.
//
// A temporary file is judged by what was written, never by its name: its hash and identity
// (device and inode) are taken from the descriptor that wrote it, and it is renamed into place
// only while its name still leads to that very file (checked without following a link); a
// link, a named pipe, a device or another file put at its name fails that target, which keeps
// its old content. Nothing the batch opens blocks on a special file.
//
// reserve() is called on one thread, in output order; write() and writeCopy() may then run on
// any thread, each slot once. Per file: one open, one write, one close, one rename. A target
// that already holds exactly the bytes of write() is left as it is, time and all (one lstat,
// and one open, read and close where the sizes agree): nothing to flush or rename.
class FileBatch
{
public:
    struct Failure
    {
        QString path;
        QString error;
    };

    // The mark in the name of every temporary file of a batch (NAME + kTempMarker + token).
    static const QString kTempMarker;

    FileBatch();
    // Removes the temporary files of a batch that was never committed.
    ~FileBatch();
    FileBatch(const FileBatch &) = delete;
    FileBatch &operator=(const FileBatch &) = delete;

    // Confines the batch to folder (an existing folder, resolved here once: a link to the folder
    // itself is followed now, never later). Every later target must lie in folder or below it.
    // false with *error when the folder cannot be opened. Call it before the first reserve().
    bool setRoot(const QString &folder, QString *error = nullptr);
    // The folder setRoot() confined the batch to, without a trailing "/" ("" when none).
    QString root() const;
    // The open descriptor of folder (the root or a folder below it) as the batch opens it,
    // without following a link; -1 when it cannot be opened. Valid while the batch lives.
    int folderHandle(const QString &folder);
    // Opens folder (the root or a folder below it), creating each missing part, without
    // following links. false with *error naming the part that is a link or no folder, or that
    // could not be made; nothing is then written into it.
    bool makeFolder(const QString &folder, QString *error = nullptr);

    // A slot for the file target (an absolute path; its folder must exist).
    int reserve(const QString &target);
    // Writes the slot's content to its temporary file; false with *error when that failed. A
    // failure of the temporary file (not of a copy's source) makes the whole batch fail.
    bool write(int slot, const QByteArray &bytes, QString *error = nullptr);
    // Copies the file source into the slot's temporary file.
    bool writeCopy(int slot, const QString &source, QString *error = nullptr);
    // reserve() and write() in one.
    bool add(const QString &target, const QByteArray &bytes, QString *error = nullptr);
    bool addCopy(const QString &source, const QString &target, QString *error = nullptr);

    // Writes one file at once, outside the slots (a picture, the turned picture): produce
    // writes the content into a new temporary file beside target, created in target's open
    // folder (made or opened by makeFolder first); it is flushed and renamed over target only
    // while its name still leads to that file. false with *error (produce's, or the file
    // system's): target then keeps its old content, or stays missing. May run on several
    // threads at once, beside the slots' writes.
    using Producer = std::function<bool(QIODevice &out, QString *error)>;
    bool writeNow(const QString &target, const Producer &produce, QString *error = nullptr);
    // writeNow() through a batch confined to folder (an existing folder) for target in it or
    // below it; a folder part that is a link or no folder is refused, naming it.
    static bool writeFileIn(const QString &folder, const QString &target, const Producer &produce,
                            QString *error = nullptr);

    // Whether a slot for target is reserved and not yet committed.
    bool isPending(const QString &target) const;
    int size() const;

    // Whether a write into one of the batch's temporary files failed: commit() will put
    // nothing into place.
    bool hasFailedWrite() const;

    // Flush, rename, flush the folders: all or nothing. When a write into a temporary file
    // failed (hasFailedWrite()), a target cannot take a rename (checked before anything is
    // flushed or renamed) or the flush fails, nothing is renamed, the temporary files are
    // removed and committed() is false. Returns the failures write() did not answer already:
    // the flushes, and the renames that failed (a rename that fails after the flush leaves that
    // one target old; the other targets are in place and durable). The batch is empty
    // afterwards and can take the next files. Call it when no write() is running.
    QList<Failure> commit();
    // Whether the last commit() put the batch into place (true before the first).
    bool committed() const;
    // Removes the temporary files and forgets the slots.
    void discard();

    // Up to this many files are flushed each on its own rather than by a flush of their file
    // system.
    static constexpr qsizetype kFlushFilesAlone = 32;

    // Removes what killed runs left in folder (not below it): the temporary files of a batch,
    // named exactly as reserve() names them (NAME + kTempMarker + six letters or digits + "-" +
    // a number, or the short form without NAME and its dot). No other file is touched: a name
    // that only looks alike ("index.htm.Backup", "01.htm.2024Q3") may be the user's. Call it
    // only while holding the folder's FolderLock, so that no live batch is taken for a dead
    // one. Returns the removed paths.
    static QStringList removeLeftovers(const QString &folder);
    // The same for folder (the root or below it) as this batch opens it: through a link at a
    // folder's place nothing is removed.
    QStringList removeLeftoversIn(const QString &folder);
    // Whether name (a bare file name) has the exact shape of a temporary file of a batch.
    static bool isTemporaryName(QStringView name);

    // Removes files of folder (the root or a folder below it, as this batch opens it) by their
    // bare names: each is opened without following a link, and only an ordinary file for which
    // check (given its name, and the SHA-256 and modification time of what it holds, read
    // through the descriptor that opened it) answers true is removed, and only while its name
    // still leads to the file that was read. Returns the removed paths.
    using RemovalCheck = std::function<bool(const QString &name, const QString &hash, const QDateTime &modified)>;
    QStringList removeFilesIn(const QString &folder, const QStringList &names, const RemovalCheck &check);

    // What a commit puts at a target: content is the file that holds it now (the temporary
    // file, or the target itself when it holds the content already).
    struct Placement
    {
        QString target;
        QString content;
        // The SHA-256 (lower-case hex) and modification time of what is put there, taken from
        // the descriptor that wrote it (or compared it): never by opening content again.
        QString hash;
        QDateTime modified;
    };
    // Asked by commit() once every file is written and flushed, before the first rename, with
    // what is about to be put into place: a run records there what vouches for its files (the
    // register rows, the folder's record), so that a run killed during or after its renames
    // leaves none that nothing vouches for. An answer other than "" is a failure: nothing is
    // renamed, and commit() returns it for the batch's first target. It may write a file of its
    // own through writeNow(), nothing through the slots. Kept for later commits; an empty
    // function removes it.
    using BeforeRenames = std::function<QString(const QList<Placement> &placements)>;
    void setBeforeRenames(BeforeRenames hook);

    // For tests: asked before each temporary file is written with the slot's target; an errno
    // other than 0 makes that write fail as the file system would (ENOSPC: a full disk).
    // Process-wide; set it while no batch is writing, and reset it with an empty function.
    using WriteFault = std::function<int(const QString &target)>;
    static void setWriteFault(WriteFault fault);
    // For tests: called in commit() after every file is written and before the first rename
    // (a link swapped in there must not redirect a rename). Process-wide, like setWriteFault.
    static void setBeforeFirstRename(std::function<void()> hook);

    // The identity of a file as written: device, inode and the time of its last change, so
    // that a file made anew at its name that happens to reuse the inode is not taken for it,
    // and neither is one that another hand linked or changed meanwhile.
    struct FileIdentity
    {
        dev_t device = 0;
        ino_t inode = 0;
        timespec changed {};

        static FileIdentity of(const struct stat &st);
        // Whether st is the status of that very file, a regular one.
        bool is(const struct stat &st) const;
    };

private:
    struct Slot
    {
        QString target;
        QString temp;
        int folder = -1; // the open folder of target, once written
        QByteArray name; // target's and temp's names in that folder
        QByteArray tempName;
        bool written = false;
        bool unchanged = false; // the target holds the content already; nothing written
        QString error;
        QString hash;        // of the content, from the descriptor that wrote (or compared) it
        QDateTime modified;
        FileIdentity identity; // the temporary file as written: renamed only while its name leads to it
    };
    bool writeSlot(int slot, const QByteArray *bytes, const QString *source, QString *error);
    // Removes the temporary files and forgets the slots; m_mutex held.
    void dropSlots();
    // The open folder of path (a folder), opened once; -1 with *error. m_mutex held.
    // *refused: a part is a link or no folder, or folder is not below the root.
    int folderFd(const QString &folder, bool create, QString *error, bool *refused = nullptr);
    // Closes the folders opened by path (a batch without a root) after a commit; m_mutex held.
    void closeUnrootedFolders();

    mutable QMutex m_mutex;
    std::deque<Slot> m_slots; // reserved on one thread (references stay valid); filled by their writers
    QSet<QString> m_pending;
    bool m_failedWrite = false; // a temporary file could not be written since the last commit
    bool m_committed = true;
    QString m_token;
    int m_counter = 0;
    BeforeRenames m_beforeRenames;
    QString m_root;                 // without a trailing "/"; "" when the batch has none
    QHash<QString, int> m_folders;  // open folders by path (the root's: by path below it)
    QHash<int, long> m_nameMax;     // the longest name each open folder's file system takes
};
