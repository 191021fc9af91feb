#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// What the program wrote into a folder, as the folder itself keeps it: the hidden file
// ".galvora-dateien" in the folder a run writes into (the export folder for the site, its
// "imode/" for the i-mode site; never registered, never uploaded). It names
// - the folder it was written for (its path then, so that a folder that moved, or a copy of it,
//   is told from this very folder),
// - each file a run put there, below that folder ("index.htm", "vok/bild.jpg"), under its exact
//   name, with the project that wrote it and the SHA-256 of what it wrote (two while a run puts
//   a new content in place of one it wrote before),
// - each project that wrote there: the place of its project file and the mark of its last
//   complete run into the folder.
// A project is named by its owner tag (projectOwner of src/projectdb): a hash of a key that only
// its project file holds, so that neither a page's mark, nor a register row, nor a record read
// by someone else lets another project pass for it.
class FolderRecord
{
public:
    static QString fileName() { return QStringLiteral(".galvora-dateien"); }

    struct Entry
    {
        QString owner;      // owner tag of the project that wrote the file
        QStringList hashes; // SHA-256 (lower-case hex) of what it wrote
        // The project took the file over (written into the folder at its old place, or by the
        // project it was copied from) instead of writing it here: it may replace the file, but
        // the entry never proves a removal.
        bool takenOver = false;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    struct Writer
    {
        QString place; // the project file (absolute, canonical) when it last wrote here
        QString run;   // the mark of its last complete run into the folder ("" when none)
        friend bool operator==(const Writer &, const Writer &) = default;
    };

    // Reads a record's bytes. false, with an empty record, when they are no record.
    bool parse(const QByteArray &bytes);
    QByteArray serialize() const;

    // The folder the record was written for (absolute, canonical then).
    const QString &folder() const { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }

    // By name below the folder, exact.
    const QHash<QString, Entry> &entries() const { return m_entries; }
    void setEntry(const QString &name, const QString &owner, const QStringList &hashes, bool takenOver = false);
    void removeEntry(const QString &name) { m_entries.remove(name); }

    // By owner tag.
    const QHash<QString, Writer> &writers() const { return m_writers; }
    void setWriter(const QString &owner, const Writer &writer) { m_writers.insert(owner, writer); }

    friend bool operator==(const FolderRecord &, const FolderRecord &) = default;

private:
    QString m_folder;
    QHash<QString, Entry> m_entries;
    QHash<QString, Writer> m_writers;
};

// Who a project is to the records: its owner tag, and the tags of the projects it was copied
// from (a copy takes over the files its original wrote into a folder copied with it).
struct RecordOwner
{
    QString tag;
    QStringList inherited;
    // For one run, where the user said this project takes the site over: the tags whose files
    // count as this project's in this very folder too (the project it was copied from), and
    // whether a page carrying this project's mark counts as its own where the record does not
    // name it (no record of this release, an older one).
    QStringList takesOver;
    bool takesOverMarked = false;
    bool isEmpty() const { return tag.isEmpty(); }
};

// A folder's record as one project reads it.
class FolderOwnership
{
public:
    enum class Owner {
        Unknown, // the record does not name the file (an earlier version's, or the user's)
        Written, // this project wrote it into this very folder (also one that moved since); a copy
                 // of the project counts what its original wrote into the folder copied with it
        Copied,  // this project wrote it into another folder, of which this one is a copy
        Other,   // another project wrote it
    };
    // Where the folder stands against the folder the record was written for.
    enum class Place {
        Same,   // this very folder (or no record)
        Moved,  // the folder it names no longer exists: this one is it, moved or renamed
        Copy,   // the folder it names is another, still there: this one is a copy of it
    };

    FolderOwnership() = default;
    // record: as read from folder (absolute; the path the run writes through).
    FolderOwnership(FolderRecord record, const QString &folder, RecordOwner me);

    bool hasRecord() const { return m_hasRecord; }
    const FolderRecord &record() const { return m_record; }
    const RecordOwner &me() const { return m_me; }
    Place place() const { return m_place; }

    // The owner of the file name (below the folder, exact).
    Owner ownerOf(const QString &name) const;
    // Whether this project wrote name into this very folder and it holds what was written.
    bool wrote(const QString &name, const QString &hash) const;
    // Whether the record may prove a removal of name: a record of this folder (not of another
    // place) says this project wrote it here itself (not taken over). proves: with that content.
    bool mayProve(const QString &name) const;
    bool proves(const QString &name, const QString &hash) const;

    // Whether the record vouches for hash at name as this project's content (Written or Copied).
    bool knows(const QString &name, const QString &hash) const;
    // The mark of the last complete run of this project the record names ("" when none).
    QString lastRun() const;
    // The project file the record names as this project's last writer ("" when none).
    QString lastPlace() const;

private:
    FolderRecord m_record;
    RecordOwner m_me;
    bool m_hasRecord = false;
    Place m_place = Place::Same;
};

// Reads the record in the open folder folderFd (a run's, FileBatch::folderHandle), without
// following a link at the record's name and without waiting on a special file; an empty record
// when there is none or the file is no record.
FolderRecord readFolderRecordAt(int folderFd);
// The same for folder (absolute) opened by its path.
FolderRecord readFolderRecord(const QString &folder);
// Whether something that is no record stands at the record's name in the open folder: a file of
// someone else's, which is neither read nor replaced. An empty file, or one that begins as a
// record does, is an emptied or damaged record, which the run writes again.
bool holdsForeignRecordAt(int folderFd);
// The canonical form of folder as records name it ("" when it does not exist).
QString recordFolderPath(const QString &folder);

class FileBatch;

// The record one run keeps of the folder it writes into: it starts from the folder's record as
// the project read it, named for the folder as it is now (what the project wrote, or took over
// as a copy, becomes its own; another project's entries stay, except in a copy of a folder,
// where that project wrote into the original; what the project wrote into the original of a
// copied folder is no longer counted), then follows what the run puts into place and removes.
class RunRecord
{
public:
    RunRecord() = default;
    // ownership: the folder's record as the run read it; folder: the folder it describes (the
    // path the run writes through); place: the project file. foreign: something that is no
    // record stands at the record's name (holdsForeignRecordAt): the run never writes one.
    RunRecord(std::shared_ptr<const FolderOwnership> ownership, const QString &folder, const QString &place,
              bool foreign);
    bool isActive() const { return bool(m_ownership); }
    bool isForeign() const { return m_foreign; }
    // The mark of this project's last complete run the folder's record named ("" when none).
    QString lastRun() const { return m_ownership ? m_ownership->lastRun() : QString(); }
    // Files the run is about to put into place (absolute targets and the hashes of their new
    // contents): until the renames are done, the record also vouches for what the project wrote
    // there before.
    void placing(const QList<std::pair<QString, QString>> &targets);
    // The renames are done: each placed file holds its new content alone.
    void placed();
    // Files the run registers as the site's but kept as they were (pictures in vok, support files
    // that were there), with their contents' hashes: recorded as this project's where the record
    // names no other writer, so that a copy of the folder knows them as the site's.
    void kept(const QList<std::pair<QString, QString>> &files);
    // Whether the record differs from what the folder holds.
    bool changed() const { return m_record != m_onDisk; }
    // The run removed these files (names below the folder); entries of files directly in the
    // folder that are not among present (its names as listed before the removal) go too.
    void removed(const QStringList &names, const QStringList &present);
    // The run completed: run becomes this project's last complete run into the folder.
    void completed(const QString &run);
    // Writes the record through batch (whose folders include the record's) when it differs
    // from what the folder holds; false with *error.
    bool write(FileBatch &batch, QString *error);

private:
    // The name below the folder of a file of the site at path; "" for one outside the folder
    // and for the program's own records (this one, vok's record of copies).
    QString siteName(const QString &path) const;

    std::shared_ptr<const FolderOwnership> m_ownership;
    QString m_folder; // cleaned, ending in "/"
    FolderRecord m_record;
    FolderRecord m_onDisk;
    QHash<QString, QString> m_placed; // name -> the new content's hash
    bool m_foreign = false;
};
