/*
 * Saves and restores the last shown page through the settings row LastActivePage in table
 * Einstellungen. The writers store the page key without its first character, and SetLastActivePage
 * reads the value back, puts "@" in front of it, and asks the project host to select that node.
 * When no project database is open, the functions report through ReportFormB and stop.
 */
#include "lastactivepage.h"

#include "messages.h"
#include "projectdb.h"
#include "projecthost.h"

#include <QSqlError>
#include <QSqlQuery>

void WriteLastActivePage()
{
    WriteLastActivePage(projectHost().aktSeitenKey());
}

void WriteLastActivePage(const QString& aktSeitenKey)
{
    QSqlDatabase db = dbProjekt();
    if (!db.isValid()) {
        ReportFormB(noProjectText(), QStringLiteral("WriteLastActivePage"));
        return;
    }
    // A view leaves the last page as the window that holds the project stored it.
    if (projectReadOnly())
        return;
    QSqlQuery q(db);
    // The subquery picks the lowest rowid among the rows that match regardless of case. With
    // duplicate rows only that one is written, and it is the same row SetLastActivePage reads.
    // When no row exists, the UPDATE changes nothing and raises no error.
    q.prepare(
        QStringLiteral("UPDATE Einstellungen SET Wert = ? WHERE rowid = (SELECT rowid FROM Einstellungen "
                       "WHERE Einstellung = 'LastActivePage' COLLATE NOCASE ORDER BY rowid LIMIT 1)"));
    // For example, the key "@0102" is stored as "0102", and an empty key stores the home page
    // "00".
    q.addBindValue(aktSeitenKey.isEmpty() ? QStringLiteral("00") : aktSeitenKey.mid(1));
    if (!q.exec())
        ReportFormB(q.lastError().text(), QStringLiteral("WriteLastActivePage"));
}

QString lastActivePageId()
{
    const auto v = readSetting(QStringLiteral("LastActivePage"));
    return v ? v->trimmed() : QString();
}

void SetLastActivePage()
{
    QSqlDatabase db = dbProjekt();
    if (!db.isValid()) {
        ReportFormB(noProjectText(), QStringLiteral("SetLastActivePage"));
        return;
    }
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = 'LastActivePage' COLLATE NOCASE "
                       "ORDER BY rowid LIMIT 1"));
    if (!q.exec()) {
        ReportFormB(q.lastError().text(), QStringLiteral("SetLastActivePage"));
        return;
    }
    if (!q.next()) {
        // Ends the SELECT before the INSERT runs on the same connection.
        q.finish();
        if (projectReadOnly())
            return; // a view adds no row: the home page stays the current one
        QSqlQuery add(db);
        add.prepare(
            QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES ('LastActivePage', '00')"));
        if (!add.exec())
            ReportFormB(add.lastError().text(), QStringLiteral("SetLastActivePage"));
        return;
    }
    // A NULL value gives the bare key "@", and " 0102 " gives "@0102".
    const QString key
        = QStringLiteral("@") + (q.value(0).isNull() ? QString() : q.value(0).toString().trimmed());
    q.finish();
    ProjectHost& host = projectHost();
    host.serveEventsOnce();
    // If the tree has no such node, the current key keeps its old value.
    if (host.selectTreeNode(key))
        host.setAktSeitenKey(key);
}
