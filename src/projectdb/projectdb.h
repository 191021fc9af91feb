#pragma once

// The open project database and the page records.
//
// One project is open at a time. dbProjekt() is the connection every subsystem uses; it is
// invalid while no project is open. Do not open the project file a second time: use
// dbProjekt() (openProjectDb() with the open path is a no-op that succeeds).

#include "folderrecord.h"
#include "projectlock.h"
#include "textlength.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

// ---- The open project ---------------------------------------------------------------

// The open project database; invalid (isValid() false) when none is open.
QSqlDatabase dbProjekt();
// Full path of the open project file; empty when none is open.
QString dbProjektPfad();

struct ProjectOpenError {
    enum Kind {
        None,
        NotFound, // no such file
        PermissionDenied, // cannot be read, or the file or its folder cannot be written
        NotADatabase, // not an SQLite database, or damaged
        NotAProject, // an SQLite database without the tables Seite, Einstellungen, Dateien
        Damaged, // an SQLite database that fails SQLite's own check (projectDamage)
        InUse, // another window of the program holds the project for changes (holder says who)
        LockUnavailable, // no lock can be taken on the project (text says why)
    };
    Kind kind = None;
    int number = 0; // 70 for PermissionDenied (the classic "permission denied"), else 3049/3078
    QString text; // technical description
    ProjectHolder holder; // InUse: who holds the project, where its lock tells
};

// How a project is opened.
enum class ProjectAccess {
    Changes, // locked for this window (projectlock.h); refused as InUse while another holds it
    ChangesWithoutLock, // for changes where no lock can be taken, when the user said so
    ReadOnly, // a view: the file is opened read-only, and nothing is written into it
};

// Opens path and makes it the open project. The project that was open stays open (and
// dbProjekt()/dbProjektPfad() keep naming it) when this fails. Opening the path that is
// open already succeeds without reopening (a project open for changes stays so when a view
// of it is asked for; one open as a view is opened anew for changes).
bool openProjectDb(const QString& path, ProjectOpenError* error = nullptr, ProjectAccess access = ProjectAccess::Changes);
// Closes the open project and releases its lock; afterwards dbProjekt() is invalid and
// dbProjektPfad() empty.
void closeProjectDb();

// True while the open project is a view (ProjectAccess::ReadOnly): another window holds it
// for changes, and nothing in this one writes into it, its export folder or its server.
bool projectReadOnly();
// The text of a change or run refused because the project is a view here: names the project
// and the window that holds it now (or, when none does any more, that it can be opened again
// for changes). "" when the open project is no view.
QString readOnlyRefusalText();
// The text that says that path is held for changes by holder.
QString projectInUseText(const QString& path, const ProjectHolder& holder);

// A connection to the open project for the calling thread: dbProjekt() on the thread that
// opened the project; on any other thread (a worker of a long run) a connection of that
// thread's own to the same file, made on first use. Invalid when no project is open. A worker
// calls releaseProjectDbForThread() before it ends. The page reads, writePage, the settings
// rows (below) and the file register (fileregister.h) go through it, so a worker may call
// them; the other operations of this folder belong to the thread that opened the project.
QSqlDatabase dbProjektForThread();
void releaseProjectDbForThread();

// Checks a file without making it the open project (the same tests as openProjectDb).
bool probeProjectFile(const QString& path, ProjectOpenError* error = nullptr);

// What SQLite's own check (PRAGMA quick_check: every page of every table readable, the
// structure whole) finds wrong with the database of db, in the user's words with SQLite's
// first findings; "" when it is sound. A file that cannot be checked at all counts as damaged.
// Nothing is written.
QString projectDamage(QSqlDatabase db);
// The text that tells the user a project file is damaged and why.
QString projectDamagedText(const QString& path, const QString& detail);
// "Es ist kein Projekt geöffnet." in the interface language.
QString noProjectText();

// ---- Export folder ------------------------------------------------------------------

// The export folder, ending in "/". Kept equal to the trimmed text of the main window's
// export-folder box; the export folder preparation (exportfolder.h) sets it.
extern QString AktExportpfad;

// ---- Dates as stored ----------------------------------------------------------------

// Dates are stored as ISO 8601 text in UTC ("2024-05-01T10:00:00Z"), so that a later change of
// the computer's time zone cannot reorder them.
QString dbDateText(const QDateTime& moment);
// Reads a stored date: ISO 8601 (with "Z" or an offset; without a zone, as earlier versions
// wrote them, a local time), or a legacy text ("01.05.2024 12:00:00", "5/1/2024 ..."). Invalid
// for Null, empty or unreadable values.
QDateTime dbDateValue(const QVariant& stored);
// The same moment in UTC, read without QDateTime's parser (and without a zone lookup where the
// text carries its zone): cheap, for readers that compare many times.
QDateTime dbPlainDateValue(const QVariant& stored);

// ---- Pages (table Seite) ------------------------------------------------------------

// One row of table Seite. Null columns are kept apart where readers care.
struct PageRecord {
    QString id;
    QString ueberschrift; // "Überschrift"
    std::optional<QString> html; // Null: a page that never got HTML
    std::optional<int> seitentypId; // "seitentyp-id"; Null counts as 1 (typ())
    std::optional<QString> dateiname; // Null or empty counts as "*.htm" (dateinameOrDefault())
    std::optional<QString> script;
    QDateTime changingdate; // invalid when Null
    // changingdate was kept as a local time without zone (by an earlier version), read in the
    // zone the computer has now: the moment it names depends on the zone it was saved in.
    bool changingdateWithoutZone = false;
    bool expanded = false;

    int typ() const { return seitentypId.value_or(1); }
    QString dateinameOrDefault() const
    {
        return dateiname && !dateiname->isEmpty() ? *dateiname : QStringLiteral("*.htm");
    }
};

// The first row with this ID (IDs compare exactly); nullopt when there is none or no project.
std::optional<PageRecord> readPage(const QString& id);
// Number of rows carrying this ID (0, 1, or more for a damaged project).
int pageRowCount(const QString& id);
// What allPages reads of each row.
enum class PageRead {
    Whole,
    // Every column, the change time read by dbPlainDateValue (UTC): for readers that compare
    // many times.
    PlainDates,
    // As PlainDates, without the HTML (html stays nullopt): for readers that need the tree.
    Outline
};
// Every page in ID order (the tree order). When the table cannot be read to its end (a damaged
// project) the rows read so far come back and *error says why; a caller that passes error
// must treat that as a failure, never as a smaller project.
QList<PageRecord> allPages(PageRead read = PageRead::Whole, QString* error = nullptr);
// The HTML of the pages with these IDs (of the first row with an ID); an ID without a row is
// not in the result. *error as for allPages.
QHash<QString, std::optional<QString>> pageHtmlTexts(const QStringList& ids, QString* error = nullptr);
// The subtree of a page (rows whose ID begins with id, the page included), in ID order.
QList<PageRecord> subtreePages(const QString& id);
// The direct children of a page, in ID order; for "00" the top-level pages.
QList<PageRecord> childPages(const QString& id);

enum class PageWriteResult { Written, Duplicate, Failed };

// Stores a page under page.id: adds the row when there is none, changes it when there is
// one, and refuses (Duplicate, nothing written) when the ID occurs more than once.
// The heading is stored trimmed, "- - -" when empty, cut to 255 characters (cutToCharacters); changingdate
// becomes the present moment (appClock()). html, script and dateiname are stored as given
// (an unset optional stores Null).
PageWriteResult writePage(const PageRecord& page, QString* error = nullptr);

// Stores the tree's expanded states (ID -> expanded) in one transaction.
bool writeExpandedStates(const QHash<QString, bool>& expandedById, QString* error = nullptr);

// ---- Settings rows (table Einstellungen) --------------------------------------------

// Value of the first row whose key matches (letter case ignored); Null reads as "".
// nullopt when there is no such row or no project.
std::optional<QString> readSetting(const QString& key);
// Sets the value of the first matching row, or adds a row with the key when none matches.
bool writeSetting(const QString& key, const QString& value, QString* error = nullptr);

// The identity of the open project, settings row "projektkennung": a random UUID made once, the
// first time it is asked for (projectKeys), and kept with the project wherever it moves; a copy
// of the project file gets its own. The pages an export writes carry it in their mark
// (markPage), so that a run knows its own pages from those of another project in the same
// folder. "" when there is no project or the row can be neither read nor made.
QString projectIdentity();

// What tells the open project from every other: its identity (public: the pages' marks name
// it), its owner tag for the folders' records (a hash of the key in the settings row
// "projektschluessel", which never leaves the project file, and of the keys of the projects it
// was copied from, row "kopievon") and the place of its project file.
struct ProjectKeys
{
    QString identity;
    RecordOwner owner;
    QString place;           // the project file, canonical
    bool becameCopy = false; // this call found the project to be a copy and gave it its own keys
};
// Settles and returns the keys of the open project (empty when there is none): makes what is
// missing, and keeps the place the project file stands at (row "projektort"). A project that
// stands elsewhere than it last stood, while the project file there still holds the same key,
// is a copy (one made with the file manager to start a second site, or a folder copied with its
// project): it gets an identity and a key of its own, keeps its original's key as inherited, and
// its register rows of files (kinds 1 and 2, which name its original's files) are dropped; a
// project whose old place holds no such project moved there. recordedPlace: the project file a
// folder's record names as the last writer with this project's key (FolderOwnership::lastPlace):
// when it is another place that still holds a project with this key, this one is a copy too.
ProjectKeys projectKeys(const QString &recordedPlace = QString());
// The owner tag records name a project by, made from its key.
QString recordOwnerTag(const QString &key);

// ---- Small helpers for SQL on the project --------------------------------------------

// The text as a bound value that is never Null (an empty QString() would bind as Null) and
// always well-formed, so that the file holds valid UTF-8.
inline QString sqlText(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : wellFormed(text);
}

// True when the table exists (name compared without letter case).
bool tableExists(QSqlDatabase db, const QString& table);
// The column names of a table as the database stores them, in their order; empty when
// the table does not exist.
QStringList tableColumns(QSqlDatabase db, const QString& table);
