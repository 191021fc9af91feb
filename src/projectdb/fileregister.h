#pragma once

// The file register, table Dateien: the files the last export runs wrote (kind 1: page,
// stylesheet and script files; kind 2: pictures in a vok folder) and the last server
// listings (kinds 4 and 5, written by the FTP code). pfad keeps the folder exactly as it is
// on disk, ending in "/"; dateiname and erweiterung are stored in lower case, and names are
// looked up without regard to letter case.

#include <QString>
#include <QVariantList>

enum class RegisterResult {
    Added, // a new row, marked as still to be sent
    AlreadyListed, // a row for the file existed; it is left as it was
    Missing, // the file does not exist: box "Die Datei <path> wurde nicht gefunden!"
    Refused, // not an absolute path to a bare file name (separator, "..", control character)
    Failed, // a database failure, reported with message 1
};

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
