#include "fileregister.h"

#include "files.h"
#include "messages.h"
#include "projectdb.h"
#include "prompter.h"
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

RegisterResult dateiindatenbank(const QString& fullPath, int fileType)
{
    const QString procedure = QStringLiteral("dateiindatenbank");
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
    find.prepare(QStringLiteral("SELECT count(*) FROM Dateien WHERE pfad = ? AND lower(dateiname) = ? AND ")
        + (lowerExt.isEmpty() ? QStringLiteral("(erweiterung IS NULL OR erweiterung = '')")
                              : QStringLiteral("lower(erweiterung) = ?")));
    find.addBindValue(sqlText(folder));
    find.addBindValue(sqlText(lowerName));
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
    QString f = QDir::cleanPath(folder);
    if (!f.endsWith(u'/'))
        f += u'/';
    return f;
}

// A folder the register keeps (clean already), ending in "/".
QString slashEnded(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}
} // namespace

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
    return tableColumns(db, QStringLiteral("Dateien")).contains(registerHashColumn(), Qt::CaseInsensitive);
}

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

QString registerRowFolder(const QString &pfad, const QString &ordner, const QString &exportFolder)
{
    if (!ordner.isEmpty())
        return slashEnded(ordner);
    const QString folder = slashEnded(pfad);
    if (!exportFolder.isEmpty()) {
        const QString wanted = slashEnded(exportFolder);
        if (folder.startsWith(wanted))
            return wanted;
    }
    for (const QString &below : { QStringLiteral("/imode/vok/"), QStringLiteral("/imode/"), QStringLiteral("/vok/") })
        if (folder.endsWith(below))
            return folder.left(folder.size() - below.size() + 1);
    return folder;
}

bool adoptMovedRegisterRows(const QString &exportFolder, QString *error)
{
    QSqlDatabase db = dbProjektForThread();
    if (!db.isValid())
        return true;
    const QString target = withSlash(exportFolder);
    if (!QFileInfo(target).isDir())
        return true;
    const bool hasFolderColumn = tableColumns(db, QStringLiteral("Dateien")).contains(registerFolderColumn(), Qt::CaseInsensitive);
    const QString folderValue = hasFolderColumn ? registerFolderColumn() : QStringLiteral("NULL");
    // Nothing to look at while every other export folder of the rows still exists, as it
    // mostly does: their folders are few, and only those are looked at first.
    {
        QSqlQuery others(db);
        others.setForwardOnly(true);
        others.prepare(QStringLiteral("SELECT DISTINCT pfad, ") + folderValue
                       + QStringLiteral(" FROM Dateien WHERE (\"dateityp-id\" = 1 OR \"dateityp-id\" = 2) AND "
                                        "pfad IS NOT NULL AND (substr(pfad, 1, ?) <> ? OR coalesce(")
                       + folderValue + QStringLiteral(", ?) <> ?)"));
        others.addBindValue(int(target.size()));
        others.addBindValue(target);
        others.addBindValue(target);
        others.addBindValue(target);
        if (!others.exec())
            return true;
        bool vanished = false;
        QSet<QString> seen;
        while (!vanished && others.next()) {
            const QString folder = registerRowFolder(others.value(0).toString(), others.value(1).toString(), target);
            if (folder != target && !seen.contains(folder)) {
                seen.insert(folder);
                vanished = !QFileInfo::exists(folder);
            }
        }
        if (!vanished)
            return true;
    }
    struct Row
    {
        qint64 rowid;
        QString relative; // folder below its export folder, ending in "/" or empty
        QString file;     // name.extension as registered
    };
    QHash<QString, QList<Row>> byFolder; // vanished export folder -> its rows
    QSet<QString> present;               // relative paths of rows exportFolder has, lower case
    QSqlQuery read(db);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT rowid, pfad, dateiname, erweiterung, ") + folderValue
                   + QStringLiteral(" FROM Dateien WHERE \"dateityp-id\" = 1 OR \"dateityp-id\" = 2")))
        return true;
    QHash<QString, bool> exists;
    while (read.next()) {
        const QString pfad = slashEnded(read.value(1).toString());
        const QString folder = registerRowFolder(pfad, read.value(4).toString(), target);
        if (!pfad.startsWith(folder))
            continue;
        QString file = read.value(2).toString();
        if (const QString extension = read.value(3).toString(); !extension.isEmpty())
            file += u'.' + extension;
        Row row { read.value(0).toLongLong(), pfad.mid(folder.size()), file };
        if (folder == target) {
            present.insert((row.relative + row.file).toLower());
            continue;
        }
        auto known = exists.constFind(folder);
        if (known == exists.constEnd())
            known = exists.insert(folder, QFileInfo::exists(folder));
        if (!known.value())
            byFolder[folder] << row;
    }
    read.finish();
    // The vanished folder whose files exportFolder holds most of; only their rows move.
    QString chosen;
    QList<const Row *> moving;
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
        QList<const Row *> found;
        for (const Row &row : it.value())
            if (QFileInfo(target + row.relative + row.file).isFile())
                found << &row;
        if (found.size() > moving.size()) {
            chosen = it.key();
            moving = found;
        }
    }
    if (moving.isEmpty())
        return true;
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    auto fail = [&](const QSqlQuery &q) {
        if (error)
            *error = q.lastError().text();
        db.rollback();
        return false;
    };
    if (QString columnError; !ensureRegisterHashColumn(db, &columnError)) {
        if (error)
            *error = columnError;
        db.rollback();
        return false;
    }
    QSqlQuery move(db), drop(db);
    move.prepare(QStringLiteral("UPDATE Dateien SET pfad = ?, ") + registerFolderColumn()
                 + QStringLiteral(" = ? WHERE rowid = ?"));
    drop.prepare(QStringLiteral("DELETE FROM Dateien WHERE rowid = ?"));
    for (const Row *row : std::as_const(moving)) {
        const QString key = (row->relative + row->file).toLower();
        if (present.contains(key)) {
            // exportFolder's own row is the newer one.
            drop.addBindValue(row->rowid);
            if (!drop.exec())
                return fail(drop);
            continue;
        }
        present.insert(key);
        move.addBindValue(sqlText(target + row->relative));
        move.addBindValue(sqlText(target));
        move.addBindValue(row->rowid);
        if (!move.exec())
            return fail(move);
    }
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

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
        add.addBindValue(r.hashes.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(r.hashes));
        add.addBindValue(r.folder.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(sqlText(withSlash(r.folder))));
        if (!add.exec())
            return fail(add);
    }
    return true;
}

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
