#pragma once

// The schema upgrade run at every project open. Schema versions: "0" (or no dbVersion row),
// "2" (Seite.expanded), "3" (Seite.script), "4" (Seite.changingdate), "5" (table Artikel),
// "6" (table FtpUploads with the identity of the local file: groesse, zeitNs, inode).
// The whole upgrade is one transaction: the version advances only with its step, and a
// failure leaves the project exactly as it was.

#include <QSqlDatabase>
#include <QString>

// Runs the upgrade on dbProjekt(). True when it ran through; false after a failure, which it
// has rolled back and reported with the box of the operation that failed (mostly
// "Fehler <text> in Modul <procedure>."; "addTableArtikel:<text>" when Artikel cannot be made).
bool UpdDatabase();

// The settings-row operations the upgrade uses; each works on dbProjekt() and reports its
// own failure with a plain box. Keys compare without letter case.

// Adds the row (key and value trimmed) when no row has the key; an existing row stays.
bool UpdTblEinstellungenAddRec(const QString& name, const QString& value);
// Sets the trimmed value of the row with the key; without such a row nothing is written and
// a box says so. False when nothing was written.
bool UpdTblEinstellungenWriteRec(const QString& name, const QString& value);
// The trimmed value of the row ("" for Null); "9999" when there is no row (with a box when
// showMsg is set); "" after a failure.
QString UpdTblEinstellungenReadRec(const QString& name, bool showMsg);
// Renames the page oldId to the trimmed newId. Nothing happens when there is no such page.
bool UpdTblSeiteWriteRec(const QString& oldId, const QString& newId);

// 0 when the table has the column (names compare without letter case, as the database
// treats them), 1 when it has none, -1 when the table does not exist.
int CheckColumnExistInTable(const QString& table, const QString& column);
// ALTER TABLE <table> ADD COLUMN <column> <type>; names are quoted.
bool AddColumn(const QString& table, const QString& column, const QString& type);
// Creates table Artikel; true also when a table of that name exists already (any case).
// A failure shows "addTableArtikel:" followed by the database's description.
bool addTableArtikel();

// Creates table FtpUploads, the uploads an FTP server confirmed (target, server name, hash of
// the content, and size, modification time in ns and inode of the local file that was sent),
// or adds the identity columns to a table made before them. Reports nothing: false with
// *error. The FTP publishing calls it too, for a project that was opened without the upgrade.
bool ensureTableFtpUploads(QSqlDatabase db, QString* error);
