/*
 * Upgrades the schema of the open project database and supplies the settings-row, page and column
 * helpers its steps use. Each helper reports its own failure through record. Outside an upgrade
 * the box appears at once. During one, UpdDatabase points g_failure at a local StepFailure, so
 * only the first failure is kept and it is shown after the rollback. UpdDatabase opens one
 * transaction and calls runSteps. runSteps ensures the base rows and a column, reads dbVersion and
 * runs each versioned step whose version text is greater, writing that version after the step.
 * UpdDatabase then commits or rolls back.
 */
#include "update01.h"

#include "messages.h"
#include "projectdb.h"
#include "prompter.h"

#include <QSqlError>
#include <QSqlQuery>

#include <functional>

namespace {
QString quoted(const QString& name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

// The failure of the step that ended the upgrade, reported once by UpdDatabase.
struct StepFailure {
    // Set by report and reportPlain; record checks it so that a later failure never overwrites the
    // first one kept.
    bool recorded = false;
    QString text;
    QString procedure; // "" for a box with a text of its own
};
// Points into UpdDatabase's stack frame, so it is cleared there before that frame ends.
StepFailure* g_failure = nullptr; // set while UpdDatabase runs: failures are collected, not shown

// An empty procedure selects the plain box with the text alone; otherwise the form names the
// procedure.
void show(const StepFailure& f)
{
    if (f.procedure.isEmpty())
        plainMessageBox(f.text);
    else
        ReportFormB(f.text, f.procedure);
}

// With no upgrade running, the failure is shown at once; during one, only the first is stored and
// every later one is dropped.
void record(const StepFailure& f)
{
    if (!g_failure)
        show(f);
    else if (!g_failure->recorded)
        *g_failure = f;
}

// "Fehler <text> in Modul <procedure>."
void report(const QString& text, const QString& procedure)
{
    record(StepFailure { true, text, procedure });
}

// A box whose whole text is given.
void reportPlain(const QString& text)
{
    record(StepFailure { true, text, QString() });
}

// Reports the missing project under the caller's procedure name; the caller returns its failure
// value when this gives true.
bool noProject(const QString& procedure)
{
    if (dbProjekt().isValid())
        return false;
    report(QStringLiteral("Es ist kein Projekt geöffnet."), procedure);
    return true;
}
} // namespace

bool UpdTblEinstellungenAddRec(const QString& name, const QString& value)
{
    if (noProject(QStringLiteral("UpdTblEinstellungenAddRec")))
        return false;
    // An existing key keeps its value and counts as success, so repeated upgrades never add the
    // row twice.
    if (readSetting(name).has_value())
        return true;
    QSqlQuery q(dbProjekt());
    q.prepare(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES (?, ?)"));
    q.addBindValue(sqlText(name.trimmed()));
    q.addBindValue(sqlText(value.trimmed()));
    if (!q.exec()) {
        report(q.lastError().text(), QStringLiteral("UpdTblEinstellungenAddRec"));
        return false;
    }
    return true;
}

bool UpdTblEinstellungenWriteRec(const QString& name, const QString& value)
{
    if (noProject(QStringLiteral("UpdTblEinstellungenWriteRec")))
        return false;
    QSqlQuery q(dbProjekt());
    // The subquery picks the lowest rowid among rows whose key matches without letter case, so
    // exactly one row changes even when a key is stored twice.
    q.prepare(
        QStringLiteral("UPDATE Einstellungen SET Wert = ? WHERE rowid = (SELECT rowid FROM Einstellungen "
                       "WHERE Einstellung = ? COLLATE NOCASE ORDER BY rowid LIMIT 1)"));
    q.addBindValue(sqlText(value.trimmed()));
    q.addBindValue(sqlText(name));
    if (!q.exec()) {
        report(q.lastError().text(), QStringLiteral("UpdTblEinstellungenWriteRec"));
        return false;
    }
    // With no matching row the update affects nothing; that is reported as a failure, with the
    // untrimmed value in the text.
    if (q.numRowsAffected() < 1) {
        reportPlain(name + QStringLiteral("  konnte nicht aktualisiert werden.  Wert: ") + value);
        return false;
    }
    return true;
}

QString UpdTblEinstellungenReadRec(const QString& name, bool showMsg)
{
    if (noProject(QStringLiteral("UpdTblEinstellungenReadRec")))
        return QString();
    QSqlQuery q(dbProjekt());
    q.prepare(QStringLiteral(
        "SELECT Wert FROM Einstellungen WHERE Einstellung = ? COLLATE NOCASE ORDER BY rowid LIMIT 1"));
    q.addBindValue(sqlText(name));
    if (!q.exec()) {
        report(q.lastError().text(), QStringLiteral("UpdTblEinstellungenReadRec"));
        return QString();
    }
    // "9999" marks a missing row; runSteps reads it as "skip all versioned steps".
    if (!q.next()) {
        if (showMsg)
            plainMessageBox(name + QStringLiteral("  konnte nicht gelesen werden.  Wert: "));
        return QStringLiteral("9999");
    }
    return q.value(0).isNull() ? QString() : q.value(0).toString().trimmed();
}

bool UpdTblSeiteWriteRec(const QString& oldId, const QString& newId)
{
    if (noProject(QStringLiteral("UpdTblSeiteWriteRec")))
        return false;
    QSqlQuery q(dbProjekt());
    // The id matches with its letter case and only the first such page is renamed; no such page
    // still succeeds, because exec does not fail on zero rows.
    q.prepare(QStringLiteral("UPDATE Seite SET id = ? WHERE rowid = (SELECT rowid FROM Seite WHERE id = ? "
                             "ORDER BY rowid LIMIT 1)"));
    q.addBindValue(sqlText(newId.trimmed()));
    q.addBindValue(sqlText(oldId));
    if (!q.exec()) {
        report(q.lastError().text(), QStringLiteral("UpdTblSeiteWriteRec"));
        return false;
    }
    return true;
}

int CheckColumnExistInTable(const QString& table, const QString& column)
{
    QSqlDatabase db = dbProjekt();
    // -1 for a missing table, then 0 on the first case-insensitive name match, and 1 once all
    // columns were checked.
    if (!tableExists(db, table))
        return -1;
    for (const QString& c : tableColumns(db, table))
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return 0;
    return 1;
}

bool AddColumn(const QString& table, const QString& column, const QString& type)
{
    if (noProject(QStringLiteral("AddColumn")))
        return false;
    QSqlQuery q(dbProjekt());
    // Only the names are quoted; type goes in as given, so it must be valid column type text such
    // as "TEXT".
    if (!q.exec(QStringLiteral("ALTER TABLE ") + quoted(table) + QStringLiteral(" ADD COLUMN ")
            + quoted(column) + u' ' + type)) {
        report(q.lastError().text(), QStringLiteral("AddColumn"));
        return false;
    }
    return true;
}

bool addTableArtikel()
{
    if (noProject(QStringLiteral("addTableArtikel")))
        return false;
    if (tableExists(dbProjekt(), QStringLiteral("Artikel")))
        return true;
    QSqlQuery q(dbProjekt());
    if (!q.exec(QStringLiteral(
            "CREATE TABLE Artikel (Artikel_deutsch TEXT, Artikel_englisch TEXT, Preis_Euro DOUBLE, "
            "Preis_Dollar DOUBLE, Artikelnummer INTEGER CONSTRAINT Artikelnummer PRIMARY KEY "
            "AUTOINCREMENT)"))) {
        // Unlike the other helpers, this one uses the plain box with its own prefix instead of a
        // procedure name.
        reportPlain(QStringLiteral("addTableArtikel:") + q.lastError().text());
        return false;
    }
    return true;
}

// Works on the given connection rather than dbProjekt and never reports; a failure leaves the
// database's description in *error when error is non-null. Inside UpdDatabase it runs within the
// upgrade transaction.
bool ensureTableFtpUploads(QSqlDatabase db, QString* error)
{
    QSqlQuery q(db);
    auto run = [&](const QString& sql) {
        if (q.exec(sql))
            return true;
        if (error)
            *error = q.lastError().text();
        return false;
    };
    // A new table gets all columns at once, so the added-column pass below only serves tables made
    // before them.
    if (!tableExists(db, QStringLiteral("FtpUploads")))
        return run(QStringLiteral("CREATE TABLE FtpUploads (ziel TEXT NOT NULL, datei TEXT NOT NULL, "
                                  "hash TEXT NOT NULL, groesse INTEGER, zeitNs INTEGER, inode INTEGER, "
                                  "servergroesse INTEGER, serverzeit TEXT, PRIMARY KEY (ziel, datei))"));
    QStringList columns;
    for (const QString& c : tableColumns(db, QStringLiteral("FtpUploads")))
        columns << c.toLower();
    const std::pair<QString, QString> added[] = { { QStringLiteral("groesse"), QStringLiteral("INTEGER") },
                                                  { QStringLiteral("zeitNs"), QStringLiteral("INTEGER") },
                                                  { QStringLiteral("inode"), QStringLiteral("INTEGER") },
                                                  { QStringLiteral("servergroesse"), QStringLiteral("INTEGER") },
                                                  { QStringLiteral("serverzeit"), QStringLiteral("TEXT") } };
    // Missing columns are added in list order; the first failing ALTER stops the pass and leaves
    // the earlier ones added.
    for (const auto& [c, type] : added)
        if (!columns.contains(c.toLower())
            && !run(QStringLiteral("ALTER TABLE FtpUploads ADD COLUMN ") + quoted(c) + u' ' + type))
            return false;
    return true;
}

namespace {
// Adds the column when the table lacks it in any letter case.
bool ensureColumn(const QString& table, const QString& column, const QString& type)
{
    // 0 means present, negative means the table is missing, positive means the column has to be
    // added.
    const int state = CheckColumnExistInTable(table, column);
    if (state == 0)
        return true;
    if (state < 0) {
        // The column check has no report of its own; the upgrade names itself.
        report(QStringLiteral("Die Tabelle %1 fehlt.").arg(table), QStringLiteral("UpdDatabase"));
        return false;
    }
    return AddColumn(table, column, type);
}

bool runSteps()
{
    // The two base rows come first; dbVersion defaults to "0", which is less than every step's
    // version text.
    if (!UpdTblEinstellungenAddRec(QStringLiteral("LastActivePage"), QStringLiteral("00")))
        return false;
    if (!UpdTblEinstellungenAddRec(QStringLiteral("dbVersion"), QStringLiteral("0")))
        return false;
    // Very old projects kept the home page under "index"; never make a second "00".
    if (pageRowCount(QStringLiteral("00")) == 0
        && !UpdTblSeiteWriteRec(QStringLiteral("index"), QStringLiteral("00")))
        return false;
    // The picture import looks new pictures up by their local folder.
    if (!ensureColumn(QStringLiteral("Dateien"), QStringLiteral("pfadLokal"), QStringLiteral("TEXT")))
        return false;

    const QString v = UpdTblEinstellungenReadRec(QStringLiteral("dbVersion"), true);
    // A failed read returns an empty text, which compares less than every version and would run
    // every step; the recorded failure stops that.
    if (g_failure && g_failure->recorded)
        return false;
    if (v == QLatin1String("9999"))
        return true;
    struct Step {
        const char* version;
        std::function<bool()> action;
    };
    // Versions must stay in rising text order, each once, since the loop advances dbVersion to
    // each step's version in turn.
    const Step steps[] = {
        { "2",
            [] {
                return ensureColumn(
                    QStringLiteral("Seite"), QStringLiteral("expanded"), QStringLiteral("INTEGER"));
            } },
        { "3",
            [] {
                return ensureColumn(
                    QStringLiteral("Seite"), QStringLiteral("script"), QStringLiteral("TEXT"));
            } },
        { "4",
            [] {
                return ensureColumn(
                    QStringLiteral("Seite"), QStringLiteral("changingdate"), QStringLiteral("TEXT"));
            } },
        { "5", [] { return addTableArtikel(); } },
        { "6",
            [] {
                // ensureTableFtpUploads reports nothing itself, so its error is recorded here
                // under the upgrade's name.
                QString error;
                if (ensureTableFtpUploads(dbProjekt(), &error))
                    return true;
                report(error, QStringLiteral("UpdDatabase"));
                return false;
            } },
    };
    for (const Step& step : steps) {
        // Example: a stored "4" skips "2", "3" and "4" and runs "5" then "6"; a stored "0" runs
        // all five.
        const QString version = QString::fromLatin1(step.version);
        // The stored version compares as text, character by character.
        if (!(v < version))
            continue;
        if (!step.action())
            return false;
        // The version is written right after its step, inside the same transaction, so a later
        // failure rolls back both.
        if (!UpdTblEinstellungenWriteRec(QStringLiteral("dbVersion"), version))
            return false;
    }
    return true;
}
} // namespace

bool UpdDatabase()
{
    QSqlDatabase db = dbProjekt();
    if (!db.isValid()) {
        ReportFormB(QStringLiteral("Es ist kein Projekt geöffnet."), QStringLiteral("UpdDatabase"));
        return false;
    }
    // A view changes nothing: the window that holds the project upgrades it.
    if (projectReadOnly())
        return true;
    if (!db.transaction()) {
        ReportFormB(db.lastError().text(), QStringLiteral("UpdDatabase"));
        return false;
    }
    StepFailure failure;
    g_failure = &failure;
    const bool ok = runSteps();
    g_failure = nullptr;
    if (ok && db.commit())
        return true;
    // The commit error is taken before rollback can replace lastError.
    const QString commitError = ok ? db.lastError().text() : QString();
    db.rollback();
    // A step failure shows the box of the operation that failed; a commit failure is reported
    // under UpdDatabase.
    if (!ok && failure.recorded)
        show(failure);
    else
        ReportFormB(ok ? commitError : failure.text, QStringLiteral("UpdDatabase"));
    return false;
}
