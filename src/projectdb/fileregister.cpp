#include "fileregister.h"

#include "files.h"
#include "messages.h"
#include "projectdb.h"
#include "prompter.h"
#include "uilanguage.h"

#include <QFileInfo>
#include <QHash>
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

QString registerScopeCondition(RegisterScope scope, const QString &exportFolder, QVariantList *binds)
{
    QString folder = exportFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString imode = folder + QStringLiteral("imode/");
    *binds << int(imode.size()) << imode;
    return scope == RegisterScope::IMode ? QStringLiteral("substr(pfad, 1, ?) = ?")
                                         : QStringLiteral("(pfad IS NULL OR substr(pfad, 1, ?) <> ?)");
}

bool clearRegisterRun(RegisterScope scope, const QString& exportFolder, QString* error)
{
    QSqlDatabase db = dbProjektForThread();
    if (!db.isValid()) {
        if (error)
            *error = noProjectText();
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
    if (hasRegisterHashColumn(db))
        return true;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("ALTER TABLE Dateien ADD COLUMN ") + registerHashColumn() + QStringLiteral(" TEXT")))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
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
    QHash<QString, QList<qint64>> existing;
    QSqlQuery read(db);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT rowid, pfad, dateiname, erweiterung FROM Dateien WHERE \"dateityp-id\" = 1 OR "
                                  "\"dateityp-id\" = 2")))
        return fail(read);
    while (read.next())
        existing[read.value(1).toString() + u'|' + read.value(2).toString().toLower() + u'|'
                 + read.value(3).toString().toLower()]
            << read.value(0).toLongLong();
    QSqlQuery drop(db);
    drop.prepare(QStringLiteral("DELETE FROM Dateien WHERE rowid = ?"));
    QSqlQuery add(db);
    add.prepare(QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", \"übertragen\", "
                               "dateidatum, ") + registerHashColumn() + QStringLiteral(") VALUES (?, ?, ?, ?, 1, ?, ?)"));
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
