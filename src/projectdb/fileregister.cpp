/*
 * Keeps table Dateien in step with the files that export runs write. dateiindatenbank adds one row
 * per file after checking its name and that it exists. A run first clears its scope's rows
 * (clearRegisterRun, through registerScopeCondition) and writes rows with hash and owning folder
 * through replaceRegisterRows. Rows are matched by their folder exactly as stored and by
 * lower-case name and extension, the form those two columns are stored in. The hash and folder
 * columns are added on demand by ensureRegisterHashColumn, which clearRegisterRun and
 * adoptRecordedRows call before they write.
 */
#include "fileregister.h"

#include "files.h"
#include "messages.h"
#include "projectdb.h"
#include "prompter.h"
#include "sha256.h"
#include "uilanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

bool registerPathParts(const QString& fullPath, QString& folder, QString& name, QString& extension)
{
    SplitPath(fullPath, folder, name, extension);
    // SplitPath hands back an empty name as the folder, with no folder.
    return !folder.isEmpty() && !name.isEmpty();
}

// The checks run cheapest first: a path that is not absolute or not bare is Refused with a box
// before the disk is looked at, a missing file gets its own box, and only then is the database
// opened. A file already listed keeps its row untouched, so a second registration resets neither
// übertragen nor the date.
RegisterResult dateiindatenbank(const QString& fullPath, int fileType)
{
    const QString procedure = QStringLiteral("dateiindatenbank");
    // lastIndexOf gives -1 when there is no "/", so the whole path is then taken as the file name.
    const QString fileName = fullPath.mid(fullPath.lastIndexOf(u'/') + 1);
    QString folder, name, extension;
    if (!QFileInfo(fullPath).isAbsolute() || !isBareFileName(fileName)
        || !registerPathParts(fullPath, folder, name, extension)) {
        plainMessageBox(uiText(QStringLiteral("Die Datei %1 hat keinen zulässigen Namen und wird nicht registriert."),
                               QStringLiteral("The file %1 has no valid name and is not registered."))
                            .arg(fullPath));
        return RegisterResult::Refused;
    }
    if (!FileExists(fullPath)) {
        plainMessageBox(uiText(QStringLiteral("Die Datei %1 wurde nicht gefunden!"),
                               QStringLiteral("The file %1 was not found!"))
                            .arg(fullPath));
        return RegisterResult::Missing;
    }
    QSqlDatabase db = dbProjektForThread();
    if (!db.isValid()) {
        ReportFormA(noProjectText(), 91, procedure);
        return RegisterResult::Failed;
    }
    const QString lowerName = name.toLower();
    const QString lowerExt = extension.toLower();

    QSqlQuery find(db);
    // The folder is compared exactly, name and extension in lower case; an empty extension matches
    // NULL as well as ''.
    find.prepare(QStringLiteral("SELECT count(*) FROM Dateien WHERE pfad = ? AND lower(dateiname) = ? AND ")
        + (lowerExt.isEmpty() ? QStringLiteral("(erweiterung IS NULL OR erweiterung = '')")
                              : QStringLiteral("lower(erweiterung) = ?")));
    find.addBindValue(sqlText(folder));
    find.addBindValue(sqlText(lowerName));
    // The extension is bound only when the query has a placeholder for it, so the bound values
    // stay in step with the placeholders.
    if (!lowerExt.isEmpty())
        find.addBindValue(lowerExt);
    if (!find.exec() || !find.next()) {
        ReportFormA(find.lastError().text(), find.lastError().nativeErrorCode().toInt(), procedure);
        return RegisterResult::Failed;
    }
    if (find.value(0).toInt() > 0)
        return RegisterResult::AlreadyListed;

    QSqlQuery add(db);
    add.prepare(
        QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", \"übertragen\", "
                       "dateidatum) VALUES (?, ?, ?, ?, 1, ?)"));
    add.addBindValue(sqlText(folder));
    add.addBindValue(sqlText(lowerName));
    // An empty extension is stored as a NULL string; both the lookup above and removeRegisterRows
    // (through coalesce) match it.
    add.addBindValue(lowerExt.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(lowerExt));
    add.addBindValue(fileType);
    add.addBindValue(dbDateText(QFileInfo(fullPath).lastModified()));
    if (!add.exec()) {
        ReportFormA(add.lastError().text(), add.lastError().nativeErrorCode().toInt(), procedure);
        return RegisterResult::Failed;
    }
    return RegisterResult::Added;
}

namespace {
// A folder as the register keeps it: cleaned, ending in "/".
QString withSlash(const QString &folder)
{
    // cleanPath drops a trailing "/" and collapses "//" and ".", so "/x/export//" and "/x/export"
    // both become "/x/export/"; the root "/" stays "/".
    QString f = QDir::cleanPath(folder);
    if (!f.endsWith(u'/'))
        f += u'/';
    return f;
}

// A folder the register keeps (clean already), ending in "/".
QString slashEnded(const QString &folder)
{
    // Only a slash is added: the stored text is otherwise kept as it is, so it still compares
    // equal to what the register holds.
    return folder.endsWith(u'/') ? folder : folder + u'/';
}
} // namespace

// The condition is a prefix test on pfad: substr(pfad, 1, n) = folder, with n the folder's length.
// For export folder "/x/e", folder is "/x/e/" (n 5) and imode is "/x/e/imode/" (n 11). IMode binds
// 11 and "/x/e/imode/". Site binds 5, "/x/e/", "/x/e/", 11 and "/x/e/imode/", in the order the
// placeholders appear.
QString registerScopeCondition(RegisterScope scope, const QString &exportFolder, QVariantList *binds)
{
    const QString folder = withSlash(exportFolder);
    const QString imode = folder + QStringLiteral("imode/");
    if (scope == RegisterScope::IMode) {
        *binds << int(imode.size()) << imode;
        return QStringLiteral("substr(pfad, 1, ?) = ?");
    }
    // The export folder's rows outside imode/: those the folder column gives to it, and rows of
    // earlier versions in it. A row of a folder inside it is that folder's.
    *binds << int(folder.size()) << folder << folder << int(imode.size()) << imode;
    return QStringLiteral("(substr(pfad, 1, ?) = ? AND (") + registerFolderColumn()
        + QStringLiteral(" IS NULL OR ") + registerFolderColumn() + QStringLiteral(" = ?) AND substr(pfad, 1, ?) <> ?)");
}

// The columns are ensured before the DELETE because the Site condition names the folder column,
// which a register of an earlier version lacks. Only kinds 1 and 2 are deleted, so the server
// listings of kinds 4 and 5 survive a run.
bool clearRegisterRun(RegisterScope scope, const QString& exportFolder, QString* error)
{
    QSqlDatabase db = dbProjektForThread();
    if (!db.isValid()) {
        if (error)
            *error = noProjectText();
        return false;
    }
    if (QString columnError; !ensureRegisterHashColumn(db, &columnError)) {
        if (error)
            *error = columnError;
        return false;
    }
    QVariantList binds;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM Dateien WHERE (\"dateityp-id\" = 1 OR \"dateityp-id\" = 2) AND ")
        + registerScopeCondition(scope, exportFolder, &binds));
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

QString registerHashColumn() { return QStringLiteral("pruefsumme"); }

bool hasRegisterHashColumn(QSqlDatabase db)
{
    // Letter case is ignored here, as SQLite ignores it in column names.
    return tableColumns(db, QStringLiteral("Dateien")).contains(registerHashColumn(), Qt::CaseInsensitive);
}

// Adds the hash column and then the folder column, each only when absent, as nullable TEXT so that
// existing rows hold NULL. It stops at the first failed ALTER; a repeat call adds only what is
// still missing.
bool ensureRegisterHashColumn(QSqlDatabase db, QString *error)
{
    const QStringList columns = tableColumns(db, QStringLiteral("Dateien"));
    for (const QString &column : { registerHashColumn(), registerFolderColumn() }) {
        if (columns.contains(column, Qt::CaseInsensitive))
            continue;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("ALTER TABLE Dateien ADD COLUMN ") + column + QStringLiteral(" TEXT"))) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

QString registerFolderColumn() { return QStringLiteral("ordner"); }

// Example without a folder column and without an export folder: pfad "/x/e/imode/vok" becomes
// "/x/e/imode/vok/" (15 characters), which ends in "/imode/vok/" (11), so left(15 - 11 + 1) gives
// "/x/e/". "/imode/vok/" is tried before "/vok/", which would stop at "/x/e/imode/".
QString registerRowFolder(const QString &pfad, const QString &ordner, const QString &exportFolder)
{
    if (!ordner.isEmpty())
        return slashEnded(ordner);
    const QString folder = slashEnded(pfad);
    if (!exportFolder.isEmpty()) {
        const QString wanted = slashEnded(exportFolder);
        // The prefix test is case sensitive, and any folder below the given export folder, its
        // imode/ and vok/ included, maps to the export folder itself.
        if (folder.startsWith(wanted))
            return wanted;
    }
    for (const QString &below : { QStringLiteral("/imode/vok/"), QStringLiteral("/imode/"), QStringLiteral("/vok/") })
        if (folder.endsWith(below))
            return folder.left(folder.size() - below.size() + 1);
    return folder;
}

// Works in three steps. It reads the keys of the rows the area already has, then collects the
// record's written files that lack a row and still hash to what was written. Finally, in one
// transaction, it drops their rows at the old place and adds them here. Any trouble before the
// transaction ends with true and changes nothing.
bool adoptRecordedRows(const QString &exportFolder, RegisterScope scope, const FolderOwnership &ownership,
                       QString *error)
{
    // Only a folder whose own record names another place moved there, or was copied with the
    // project: a folder merely missing (unplugged, renamed for a moment) keeps its rows.
    if (!ownership.hasRecord() || ownership.place() == FolderOwnership::Place::Same)
        return true;
    QSqlDatabase db = dbProjektForThread();
    if (!db.isValid())
        return true;
    const QString folder = withSlash(exportFolder);
    const QString area = scope == RegisterScope::IMode ? folder + QStringLiteral("imode/") : folder;
    // An area that is not a folder on disk holds no files whose content could be proven, so
    // nothing moves.
    if (!QFileInfo(area).isDir())
        return true;
    // The rows the area has already, by folder, name and extension in lower case.
    QSet<QString> present;
    {
        QVariantList binds;
        QSqlQuery read(db);
        read.setForwardOnly(true);
        // The key is folder, name, "." and extension, lowered as one string; for a file without an
        // extension it ends in ".", and the check below builds its key the same way.
        read.prepare(QStringLiteral("SELECT pfad, dateiname, coalesce(erweiterung, '') FROM Dateien WHERE "
                                    "(\"dateityp-id\" = 1 OR \"dateityp-id\" = 2) AND ")
                     + registerScopeCondition(scope, folder, &binds));
        for (const QVariant &b : std::as_const(binds))
            read.addBindValue(b);
        // A failed read, such as a Site condition naming a folder column the register does not
        // have yet, ends quietly with true.
        if (!read.exec())
            return true;
        while (read.next())
            present.insert((read.value(0).toString() + read.value(1).toString() + u'.' + read.value(2).toString()).toLower());
    }
    // The files of this project the record names, still holding what was written.
    QList<RegisteredFileRow> rows;
    QStringList gone; // their rows at the old place
    const QString old = withSlash(ownership.record().folder());
    for (auto it = ownership.record().entries().cbegin(); it != ownership.record().entries().cend(); ++it) {
        const QString &name = it.key();
        if (ownership.ownerOf(name) != FolderOwnership::Owner::Written)
            continue;
        // Record names are relative to the area; a name containing "/" lies in a subfolder and
        // becomes kind 2 below.
        const QString path = area + name;
        QString rowFolder, base, extension;
        if (!registerPathParts(path, rowFolder, base, extension))
            continue;
        if (present.contains((rowFolder + base + u'.' + extension).toLower()))
            continue;
        const QFileInfo info(path);
        // A link is never adopted, even one that leads to a file with the written content.
        if (!info.isFile() || info.isSymLink())
            continue;
        const QString hash = Sha256::ofFile(path);
        // Only content whose SHA-256 the record confirms as written by this project is taken; a
        // file changed since then gets no row here.
        if (!ownership.wrote(name, hash))
            continue;
        const int type = name.contains(u'/') ? 2 : 1;
        // The row's folder is the export folder even in the IMode scope, since the folder column
        // names export folders.
        rows.append({ path, type, hash, dbDateText(info.lastModified()), folder });
        // The same relative name under the record's old folder: that row is removed in the
        // transaction.
        gone << old + name;
    }
    if (rows.isEmpty())
        return true;
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // The columns come first, since the new rows carry a hash and a folder; old rows go before new
    // ones are written. Any failure rolls all of it back, and error takes the database's message
    // only when the failing step left none.
    if (!ensureRegisterHashColumn(db, error) || !removeRegisterRows(db, gone, error)
        || !replaceRegisterRows(db, rows, error) || !db.commit()) {
        if (error && error->isEmpty())
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

namespace {
QString unprovenSetting(RegisterScope scope)
{
    return scope == RegisterScope::IMode ? QStringLiteral("lastgenrestimode") : QStringLiteral("lastgenrest");
}
} // namespace

// The setting holds the cleaned folder on its first line and one name per line after it, or ""
// when there are no names. For folder "/x/e/" and names a.htm and b.gif it holds the three lines
// "/x/e", "a.htm" and "b.gif". The write is skipped when the row already holds exactly that.
bool keepUnprovenLeftovers(RegisterScope scope, const QString &folder, const QStringList &names, QString *error)
{
    const QString key = unprovenSetting(scope);
    const QString value = names.isEmpty() ? QString() : (QStringList { QDir::cleanPath(folder) } + names).join(u'\n');
    if (readSetting(key).value_or(QString()) == value)
        return true;
    return writeSetting(key, value, error);
}

// Gives an empty set when the row is empty (a single line), holds no names, or was kept for
// another folder. The folder test compares cleaned paths, and letter case counts; the names come
// back lowered for case-free lookup.
QSet<QString> unprovenLeftovers(RegisterScope scope, const QString &folder)
{
    const QStringList lines = readSetting(unprovenSetting(scope)).value_or(QString()).split(u'\n');
    QSet<QString> names;
    if (lines.size() < 2 || lines.first() != QDir::cleanPath(folder))
        return names;
    for (qsizetype i = 1; i < lines.size(); ++i)
        names.insert(lines.at(i).toLower());
    return names;
}

// Reads the existing rows once into a hash keyed by stored pfad, lower name and lower extension.
// For each given row it then deletes every rowid under that key and inserts the new row. take
// removes the key, so each old row is deleted only once.
bool replaceRegisterRows(QSqlDatabase db, const QList<RegisteredFileRow> &rows, QString *error)
{
    auto fail = [error](const QSqlQuery &q) {
        if (error)
            *error = q.lastError().text();
        return false;
    };
    if (rows.isEmpty())
        return true;
    // The rows of kinds 1 and 2 by folder, name and extension (lower case), read once: each
    // one a file of rows replaces is then deleted by its rowid.
    // Rows of one export folder (as a run writes them) meet only that folder's rows.
    QString folderOfAll = rows.first().folder;
    // When all rows share one folder, the read is limited to pfad under it. Mixed folders clear
    // folderOfAll: for "/x/e" then "/y/f" it becomes "" and stays so, and every row of kinds 1 and
    // 2 is read.
    for (const RegisteredFileRow &r : rows)
        if (r.folder != folderOfAll)
            folderOfAll.clear();
    QHash<QString, QList<qint64>> existing;
    QSqlQuery read(db);
    read.setForwardOnly(true);
    read.prepare(QStringLiteral("SELECT rowid, pfad, dateiname, erweiterung FROM Dateien WHERE (\"dateityp-id\" = 1 OR "
                                "\"dateityp-id\" = 2)")
                 + (folderOfAll.isEmpty() ? QString() : QStringLiteral(" AND substr(pfad, 1, ?) = ?")));
    if (!folderOfAll.isEmpty()) {
        const QString folder = sqlText(withSlash(folderOfAll));
        read.addBindValue(int(folder.size()));
        read.addBindValue(folder);
    }
    if (!read.exec())
        return fail(read);
    while (read.next())
        existing[read.value(1).toString() + u'|' + read.value(2).toString().toLower() + u'|'
                 + read.value(3).toString().toLower()]
            << read.value(0).toLongLong();
    QSqlQuery drop(db);
    drop.prepare(QStringLiteral("DELETE FROM Dateien WHERE rowid = ?"));
    QSqlQuery add(db);
    add.prepare(QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", \"übertragen\", "
                               "dateidatum, ") + registerHashColumn() + QStringLiteral(", ") + registerFolderColumn()
                + QStringLiteral(") VALUES (?, ?, ?, ?, 1, ?, ?, ?)"));
    for (const RegisteredFileRow &r : rows) {
        QString folder, name, extension;
        if (!registerPathParts(r.path, folder, name, extension))
            continue;
        name = name.toLower();
        extension = extension.toLower();
        // The key uses sqlText(folder), the form in which pfad is inserted below, so it lines up
        // with the stored rows read above.
        for (const qint64 rowid : existing.take(sqlText(folder) + u'|' + name + u'|' + extension)) {
            drop.addBindValue(rowid);
            if (!drop.exec())
                return fail(drop);
        }
        add.addBindValue(sqlText(folder));
        add.addBindValue(sqlText(name));
        add.addBindValue(extension.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(extension));
        add.addBindValue(r.type);
        add.addBindValue(r.modified);
        // An empty hash or folder is stored as NULL, like the rows of earlier versions; a folder
        // is stored cleaned and ending in "/".
        add.addBindValue(r.hashes.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(r.hashes));
        add.addBindValue(r.folder.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(sqlText(withSlash(r.folder))));
        if (!add.exec())
            return fail(add);
    }
    return true;
}

// Matches pfad exactly and the name as lowered, the forms the register stores; paths without a
// name are skipped. It stops at the first failed delete and leaves the rollback to the caller's
// transaction.
bool removeRegisterRows(QSqlDatabase db, const QStringList &paths, QString *error)
{
    QSqlQuery drop(db);
    drop.prepare(QStringLiteral("DELETE FROM Dateien WHERE (\"dateityp-id\" = 1 OR \"dateityp-id\" = 2) AND pfad = ? "
                                "AND dateiname = ? AND coalesce(erweiterung, '') = ?"));
    for (const QString &path : paths) {
        QString folder, name, extension;
        if (!registerPathParts(path, folder, name, extension))
            continue;
        drop.addBindValue(sqlText(folder));
        drop.addBindValue(sqlText(name.toLower()));
        drop.addBindValue(extension.toLower());
        if (!drop.exec()) {
            if (error)
                *error = drop.lastError().text();
            return false;
        }
    }
    return true;
}
