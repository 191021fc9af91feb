#pragma once

// The file register, table Dateien: the files the last export runs wrote (kind 1: page,
// stylesheet and script files; kind 2: pictures in a vok folder) and the last server
// listings (kinds 4 and 5, written by the FTP code). pfad keeps the folder exactly as it is
// on disk, ending in "/"; dateiname and erweiterung are stored in lower case, and names are
// looked up without regard to letter case.

#include "folderrecord.h"

#include <QSqlDatabase>
#include <QSet>
#include <QString>
#include <QVariantList>

enum class RegisterResult {
    Added, // a new row, marked as still to be sent
    AlreadyListed, // a row for the file existed; it is left as it was
    Missing, // the file does not exist: box "Die Datei <path> wurde nicht gefunden!"
    Refused, // not an absolute path to a bare file name (separator, "..", control character)
    Failed, // a database failure, reported with message 1
};

// The register's parts of an absolute path: folder (ending in "/"), name and extension (as
// SplitPath gives them). false when the path has no name before its extension (".htm"): such
// a file is never registered.
bool registerPathParts(const QString& fullPath, QString& folder, QString& name, QString& extension);

// Registers one file the export wrote or copied. fileType is 1 or 2. Both functions may be
// called from an export run's worker thread (dbProjektForThread()).
RegisterResult dateiindatenbank(const QString& fullPath, int fileType);

// Which rows an export run replaces. The site export owns the rows of kinds 1 and 2 of its
// export folder except those in its "imode/" subtree; the i-mode export owns exactly those.
// The rows of every other export folder stay: a run into one folder keeps what the register
// knows of another.
enum class RegisterScope { Site, IMode };

// The SQL condition that selects the rows of kinds 1 and 2 of the scope (without the kind),
// with its values appended to binds in order.
QString registerScopeCondition(RegisterScope scope, const QString &exportFolder, QVariantList *binds);

// Removes the rows of kinds 1 and 2 of the scope before a run registers its files anew.
// exportFolder is the export folder (with or without its trailing "/").
bool clearRegisterRun(RegisterScope scope, const QString& exportFolder, QString* error = nullptr);

// The column of table Dateien that keeps the SHA-256 of a registered file's content (64
// lower-case hex digits; while a run puts a file into place, its new and its old content's,
// separated by a space). NULL in rows of earlier versions, which neither read nor write it.
QString registerHashColumn();
// Whether the register has the column.
bool hasRegisterHashColumn(QSqlDatabase db);
// Adds the column where the register lacks it (and the folder column, registerFolderColumn).
bool ensureRegisterHashColumn(QSqlDatabase db, QString *error);

// The column of table Dateien that keeps the export folder a row of kind 1 or 2 belongs to
// (absolute, ending in "/", as pfad keeps folders), so that the rows of several export folders
// stay apart and move with their folder. NULL in rows of earlier versions, which neither read
// nor write it: their folder is known from pfad (registerRowFolder).
QString registerFolderColumn();
// The export folder of a row of kind 1 or 2: its folder column; for a row without one, the
// export folder given (ending in "/", as the register keeps folders) when pfad lies in it, else pfad without a trailing "imode/vok/",
// "imode/" or "vok/" (the subfolders every export writes into). Ends in "/".
QString registerRowFolder(const QString &pfad, const QString &ordner, const QString &exportFolder);

// The rows of a folder that moved, or that was copied with the project: when the record of the
// scope's folder (the export folder, or its "imode/") names another place (FolderOwnership::
// place), the files of this project it names (Owner::Written) that still hold what was written
// get rows of this export folder, and the rows of the old place for them go. Nothing happens for
// a folder whose record names it, or that has none: the rows of a folder that merely cannot be
// found stay. One transaction; true when nothing needed doing.
bool adoptRecordedRows(const QString &exportFolder, RegisterScope scope, const FolderOwnership &ownership,
                       QString *error = nullptr);

// The files of the scope's folder (the export folder, or its "imode/") that the last complete
// run into it found looking left over but left there for lack of proof (LeftoverFiles): kept in
// a settings row per scope with that folder, so that the upload lists their server copies as
// leftovers while the folder still holds them. keepUnprovenLeftovers replaces what was kept;
// unprovenLeftovers gives the names (lower case) when folder is the one they were kept for.
bool keepUnprovenLeftovers(RegisterScope scope, const QString &folder, const QStringList &names, QString *error = nullptr);
QSet<QString> unprovenLeftovers(RegisterScope scope, const QString &folder);

// A row of kind 1 or 2 for one file, as an export records it.
struct RegisteredFileRow
{
    QString path; // absolute
    int type = 1;
    QString hashes; // registerHashColumn()
    QString modified; // dbDateText
    QString folder; // the export folder it belongs to (registerFolderColumn); "" for none
};
// Replaces the rows of kinds 1 and 2 that name the rows' files (folder, name and extension
// without regard to letter case) by the rows. Call inside a transaction, with the column in place.
bool replaceRegisterRows(QSqlDatabase db, const QList<RegisteredFileRow> &rows, QString *error);
// Removes the rows of kinds 1 and 2 that name these files (absolute paths; folder, name and
// extension compared as replaceRegisterRows compares them). Call inside a transaction.
bool removeRegisterRows(QSqlDatabase db, const QStringList &paths, QString *error);
