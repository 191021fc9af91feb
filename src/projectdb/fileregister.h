#pragma once

// The file register, table Dateien: the files the last export runs wrote (kind 1: page,
// stylesheet and script files; kind 2: pictures in a vok folder) and the last server
// listings (kinds 4 and 5, written by the FTP code). pfad keeps the folder exactly as it is
// on disk, ending in "/"; dateiname and erweiterung are stored in lower case, and names are
// looked up without regard to letter case.

#include <QSqlDatabase>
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

// Which rows an export run replaces. The site export owns every row of kinds 1 and 2 except
// those in the export folder's "imode/" subtree; the i-mode export owns exactly those.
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
// Adds the column where the register lacks it.
bool ensureRegisterHashColumn(QSqlDatabase db, QString *error);

// A row of kind 1 or 2 for one file, as an export records it.
struct RegisteredFileRow
{
    QString path; // absolute
    int type = 1;
    QString hashes; // registerHashColumn()
    QString modified; // dbDateText
};
// Replaces the rows of kinds 1 and 2 that name the rows' files (folder, name and extension
// without regard to letter case) by the rows. Call inside a transaction, with the column in place.
bool replaceRegisterRows(QSqlDatabase db, const QList<RegisteredFileRow> &rows, QString *error);
// Removes the rows of kinds 1 and 2 that name these files (absolute paths; folder, name and
// extension compared as replaceRegisterRows compares them). Call inside a transaction.
bool removeRegisterRows(QSqlDatabase db, const QStringList &paths, QString *error);
