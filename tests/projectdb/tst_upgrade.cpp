/*
 * Tests UpdDatabase, which raises a project database step by step to dbVersion 6, and the helper
 * routines it uses on Einstellungen. Most tests build an older project directly from SQL with
 * makeOldProject, open it as the project database, and run the upgrade. They then check the
 * version setting, the Seite, FtpUploads and Dateien columns, the Artikel table and the boxes the
 * FakePrompter collected. Other tests start from a template copy and break it on purpose with a
 * trigger, query_only or a renamed table. These check that a failed upgrade shows one box and
 * leaves the project as it was.
 */
#include "update01.h"

#include "fakes.h"
#include "messages.h"
#include "projectfixture.h"
#include "testenv.h"

#include <QtTest>

namespace {
// A project file in an older state, built from SQL.
QString makeOldProject(const QString& path, const QStringList& statements)
{
    {
        // A separate connection name keeps the build apart from the project connection. The inner
        // block ends the QSqlDatabase handle before removeDatabase runs, as Qt requires that no
        // handle still uses the connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(path);
        db.open();
        for (const QString& s : statements)
            execOn(db, s);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    return path;
}

// Seite in its oldest shape: five columns, without expanded, script and changingdate.
const QString kSeite0 = QStringLiteral("CREATE TABLE Seite (id TEXT, \"Überschrift\" TEXT, html TEXT, "
                                       "\"seitentyp-id\" INTEGER, dateiname TEXT)");
const QString kEinstellungen = QStringLiteral("CREATE TABLE Einstellungen (Einstellung TEXT, Wert TEXT)");
// Dateien without pfadlokal, which the upgrade must add.
const QString kDateien = QStringLiteral("CREATE TABLE Dateien (pfad TEXT, dateiname TEXT, erweiterung TEXT, "
                                        "\"dateityp-id\" INTEGER, \"übertragen\" INTEGER, dateidatum TEXT)");

// Lowercases the names so checks ignore letter case; a column added as "Expanded" compares as
// "expanded".
QStringList lowerColumns(const QString& table)
{
    QStringList out;
    for (const QString& c : tableColumns(dbProjekt(), table))
        out << c.toLower();
    return out;
}

// Counts case-insensitively, so a second row under another letter case is counted too. It returns
// -1 if the query fails. Tests use it to prove the upgrade never duplicates a setting.
int settingRows(const QString& key)
{
    QSqlQuery q(dbProjekt());
    q.prepare(QStringLiteral("SELECT count(*) FROM Einstellungen WHERE Einstellung = ? COLLATE NOCASE"));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}
} // namespace

class TestUpgrade : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fromOlderStates_data();
    void fromOlderStates();
    void homePageIndex_data();
    void homePageIndex();
    void existingRowsKeepTheirValues();
    void failureHalfWayLeavesProjectAsItWas();
    void failureBoxes_data();
    void failureBoxes();
    void templateRisesToNewest();
    void settingsRowOperations();

private:
    TestEnvironment* m_env = nullptr;
    FakePrompter* m_prompter = nullptr;
};

void TestUpgrade::init()
{
    m_env = new TestEnvironment;
    m_prompter = new FakePrompter;
    QVERIFY(openOwnLanguageDb());
}

void TestUpgrade::cleanup()
{
    closeProjectDb();
    delete m_prompter;
    delete m_env;
}

void TestUpgrade::fromOlderStates_data()
{
    QTest::addColumn<QStringList>("setup"); // SQL after the three base tables
    QTest::addColumn<QString>("version"); // "" for no dbVersion row
    QTest::addColumn<QString>("expectedVersion");
    QTest::addColumn<QStringList>("expectedSeiteColumns");
    QTest::addColumn<bool>("expectArtikel");

    // The full Seite column list after every step has run.
    const QStringList all { "id", "überschrift", "html", "seitentyp-id", "dateiname", "expanded", "script",
        "changingdate" };
    QTest::newRow("no dbVersion row") << QStringList() << ""
                                      << "6" << all << true;
    QTest::newRow("version 0") << QStringList() << "0"
                               << "6" << all << true;
    QTest::newRow("version 1 runs all steps") << QStringList() << "1"
                                              << "6" << all << true;
    QTest::newRow("version 2") << QStringList { "ALTER TABLE Seite ADD COLUMN expanded INTEGER" } << "2"
                               << "6" << all << true;
    QTest::newRow("version 3 runs steps 4 and 5")
        << QStringList { "ALTER TABLE Seite ADD COLUMN expanded INTEGER",
               "ALTER TABLE Seite ADD COLUMN script TEXT" }
        << "3"
        << "6" << all << true;
    QTest::newRow("version 4") << QStringList { "ALTER TABLE Seite ADD COLUMN expanded INTEGER",
        "ALTER TABLE Seite ADD COLUMN script TEXT", "ALTER TABLE Seite ADD COLUMN changingdate TEXT" }
                               << "4"
                               << "6" << all << true;
    // From version 5 the Seite columns and Artikel are left alone.
    QTest::newRow("version 5 runs step 6 only")
        << QStringList() << "5"
        << "6" << QStringList { "id", "überschrift", "html", "seitentyp-id", "dateiname" } << false;
    // An FtpUploads table without the identity columns gains them, and its existing row survives.
    QTest::newRow("FtpUploads of an older program gets the identity columns")
        << QStringList { "CREATE TABLE FtpUploads (ziel TEXT NOT NULL, datei TEXT NOT NULL, hash TEXT NOT NULL, "
                         "PRIMARY KEY (ziel, datei))",
               "INSERT INTO FtpUploads VALUES ('u@h:21|www', 'index.htm', 'abc')" }
        << "5" << "6" << QStringList { "id", "überschrift", "html", "seitentyp-id", "dateiname" } << false;
    // Versions compare as text: "7" sorts after "5", so no step runs and the version stays 7.
    QTest::newRow("a version sorting after 5 runs nothing")
        << QStringList() << "7"
        << "7" << QStringList { "id", "überschrift", "html", "seitentyp-id", "dateiname" } << false;
    // "10" sorts before "2" as text, so it counts as old: every step runs and nothing fails.
    QTest::newRow("version 10 sorts before 2: all steps, no error") << QStringList() << "10"
                                                                    << "6" << all << true;
    // Columns already there in another letter case are not added again.
    QTest::newRow("column in another letter case at version 0")
        << QStringList { "ALTER TABLE Seite ADD COLUMN Expanded INTEGER",
               "ALTER TABLE Seite ADD COLUMN SCRIPT TEXT" }
        << "0"
        << "6" << all << true;
    // An existing lowercase artikel table counts as Artikel and is not recreated.
    QTest::newRow("table Artikel below version 5")
        << QStringList { "CREATE TABLE artikel (Artikel_deutsch TEXT)" } << "4"
        << "6" << QStringList { "id", "überschrift", "html", "seitentyp-id", "dateiname" } << true;
}

void TestUpgrade::fromOlderStates()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, version);
    QFETCH(QString, expectedVersion);
    QFETCH(QStringList, expectedSeiteColumns);
    QFETCH(bool, expectArtikel);
    // Every project gets the three base tables and a home page '00'. Rows without a version get no
    // dbVersion row at all.
    QStringList sql { kSeite0, kEinstellungen, kDateien,
        QStringLiteral("INSERT INTO Seite (id, \"Überschrift\") VALUES ('00', 'Start')") };
    sql += setup;
    if (!version.isEmpty())
        sql << QStringLiteral("INSERT INTO Einstellungen VALUES ('dbVersion', '%1')").arg(version);
    const QString path = makeOldProject(m_env->file(QStringLiteral("old.db")), sql);
    QVERIFY(openProjectDb(path));

    QVERIFY(UpdDatabase());
    QCOMPARE(m_prompter->boxes.size(), 0);
    QCOMPARE(readSetting(QStringLiteral("dbVersion")), std::optional<QString>(expectedVersion));
    // The upgrade adds LastActivePage as "00" when it is missing.
    QCOMPARE(readSetting(QStringLiteral("LastActivePage")), std::optional<QString>(QStringLiteral("00")));
    QStringList cols = lowerColumns(QStringLiteral("Seite"));
    QCOMPARE(cols, expectedSeiteColumns);
    QCOMPARE(tableExists(dbProjekt(), QStringLiteral("Artikel")), expectArtikel);
    QVERIFY(lowerColumns(QStringLiteral("Dateien")).contains(QStringLiteral("pfadlokal")));
    if (expectedVersion == QLatin1String("6")) {
        QCOMPARE(lowerColumns(QStringLiteral("FtpUploads")),
            QStringList({ "ziel", "datei", "hash", "groesse", "zeitns", "inode", "servergroesse", "serverzeit" }));
        // A confirmation written before stays; only its identity is unknown.
        QSqlQuery q(dbProjekt());
        QVERIFY(q.exec(QStringLiteral("SELECT count(*), count(groesse) FROM FtpUploads WHERE hash = 'abc'")));
        QVERIFY(q.next());
        // Only the row whose setup inserted 'abc' has a row to find. count(groesse) counts
        // non-NULL values, so 0 shows the new column left empty.
        QCOMPARE(q.value(0).toInt(), setup.join(u' ').contains(QLatin1String("'abc'")) ? 1 : 0);
        QCOMPARE(q.value(1).toInt(), 0);
    }

    // A second run changes nothing and reports nothing.
    QVERIFY(UpdDatabase());
    QCOMPARE(m_prompter->boxes.size(), 0);
    QCOMPARE(lowerColumns(QStringLiteral("Seite")), cols);
    // Running again neither adds a second version or page row under any letter case.
    QCOMPARE(settingRows(QStringLiteral("dbVersion")), 1);
    QCOMPARE(settingRows(QStringLiteral("LastActivePage")), 1);
}

void TestUpgrade::homePageIndex_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("expected");
    // A page "index" becomes "00" only when no "00" page exists yet.
    QTest::newRow("index becomes 00") << QStringList { "index", "01" } << QStringList { "00", "01" };
    QTest::newRow("index beside 00 stays") << QStringList { "00", "index" } << QStringList { "00", "index" };
    QTest::newRow("no index, nothing changes") << QStringList { "00", "01" } << QStringList { "00", "01" };
}

void TestUpgrade::homePageIndex()
{
    QFETCH(QStringList, ids);
    QFETCH(QStringList, expected);
    QStringList sql { kSeite0, kEinstellungen, kDateien };
    for (const QString& id : ids)
        sql << QStringLiteral("INSERT INTO Seite (id) VALUES ('%1')").arg(id);
    QVERIFY(openProjectDb(makeOldProject(m_env->file(QStringLiteral("i.db")), sql)));
    QVERIFY(UpdDatabase());
    QStringList now;
    for (const PageRecord& p : allPages())
        now << p.id;
    QCOMPARE(now, expected);
    QCOMPARE(m_prompter->boxes.size(), 0);
}

void TestUpgrade::existingRowsKeepTheirValues()
{
    // The existing rows use other letter case and padding. They are found and updated in place,
    // not duplicated.
    const QString path = makeOldProject(m_env->file(QStringLiteral("k.db")),
        { kSeite0, kEinstellungen, kDateien,
            QStringLiteral("INSERT INTO Einstellungen VALUES ('lastactivepage', '0102')"),
            QStringLiteral("INSERT INTO Einstellungen VALUES ('DBVERSION', ' 3 ')") });
    QVERIFY(openProjectDb(path));
    QVERIFY(UpdDatabase());
    QCOMPARE(readSetting(QStringLiteral("LastActivePage")), std::optional<QString>(QStringLiteral("0102")));
    QCOMPARE(settingRows(QStringLiteral("LastActivePage")), 1);
    QCOMPARE(settingRows(QStringLiteral("dbVersion")), 1);
    QCOMPARE(readSetting(QStringLiteral("dbVersion")), std::optional<QString>(QStringLiteral("6")));
    // " 3 " reads as "3": steps 4 to 6 only, so expanded and script were not added
    QVERIFY(!lowerColumns(QStringLiteral("Seite")).contains(QStringLiteral("expanded")));
    QVERIFY(lowerColumns(QStringLiteral("Seite")).contains(QStringLiteral("changingdate")));
}

void TestUpgrade::failureHalfWayLeavesProjectAsItWas()
{
    // Writing version "4" fails: the steps before it must not stay either.
    const QString path = makeOldProject(m_env->file(QStringLiteral("f.db")),
        { kSeite0, kEinstellungen, kDateien,
            QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE ON Einstellungen WHEN NEW.Wert = '4' "
                           "BEGIN SELECT RAISE(ABORT, 'eingeschleuster Fehler'); END") });
    QVERIFY(openProjectDb(path));
    // The upgrade fails with one box, "Fehler", then the cause, then the routine's name.
    QVERIFY(!UpdDatabase());
    QCOMPARE(m_prompter->boxes.size(), 1);
    QVERIFY(m_prompter->boxes.first().text.startsWith(QStringLiteral("Fehler ")));
    QVERIFY(m_prompter->boxes.first().text.contains(QStringLiteral("eingeschleuster Fehler")));
    QVERIFY(
        m_prompter->boxes.first().text.endsWith(QStringLiteral(" in Modul UpdTblEinstellungenWriteRec.")));
    // Nothing from the earlier steps remains: no settings rows, no new columns, no Artikel and no
    // pfadlokal, so all steps and the failed write are undone together.
    QVERIFY(!readSetting(QStringLiteral("dbVersion")));
    QVERIFY(!readSetting(QStringLiteral("LastActivePage")));
    QCOMPARE(lowerColumns(QStringLiteral("Seite")),
        QStringList({ "id", "überschrift", "html", "seitentyp-id", "dateiname" }));
    QVERIFY(!tableExists(dbProjekt(), QStringLiteral("Artikel")));
    QVERIFY(!lowerColumns(QStringLiteral("Dateien")).contains(QStringLiteral("pfadlokal")));
}

void TestUpgrade::failureBoxes_data()
{
    QTest::addColumn<QStringList>("sabotage"); // SQL run on the opened copy of the template
    QTest::addColumn<QString>("boxStart");
    QTest::addColumn<QString>("boxEnd");
    QTest::addColumn<QString>("version"); // dbVersion afterwards
    // Every write fails, so creating Artikel is the first thing the upgrade cannot do.
    QTest::newRow("table Artikel cannot be created")
        << QStringList { "INSERT INTO Einstellungen VALUES ('dbVersion', '4')",
               "INSERT INTO Einstellungen VALUES ('LastActivePage', '00')", "PRAGMA query_only = ON" }
        << "addTableArtikel:"
        << ""
        << "4";
    // Without Dateien the column check fails. The box names UpdDatabase, and "" means no dbVersion
    // row afterwards.
    QTest::newRow("a table the column check needs is missing")
        << QStringList { "ALTER TABLE Dateien RENAME TO DateienWeg" } << "Fehler "
        << " in Modul UpdDatabase."
        << "";
}

void TestUpgrade::failureBoxes()
{
    QFETCH(QStringList, sabotage);
    QFETCH(QString, boxStart);
    QFETCH(QString, boxEnd);
    QFETCH(QString, version);
    const QString path = m_env->file(QStringLiteral("b.db"));
    QVERIFY(copyTemplate(path));
    QVERIFY(openProjectDb(path));
    for (const QString& sql : sabotage)
        QVERIFY(execOn(dbProjekt(), sql));
    QVERIFY(!UpdDatabase());
    // Makes the connection writable again. It is a no-op for rows that never set query_only, so
    // its result is not checked.
    execOn(dbProjekt(), QStringLiteral("PRAGMA query_only = OFF"));
    QCOMPARE(m_prompter->boxes.size(), 1);
    const QString text = m_prompter->boxes.first().text;
    QVERIFY2(text.startsWith(boxStart) && text.endsWith(boxEnd), qPrintable(text));
    // The text must be longer than its fixed start and end, so something between them names the
    // cause.
    QVERIFY2(text.size() > boxStart.size() + boxEnd.size(), qPrintable(text)); // names the cause
    QCOMPARE(readSetting(QStringLiteral("dbVersion")).value_or(QString()), version);
    QVERIFY(!tableExists(dbProjekt(), QStringLiteral("Artikel")));
}

void TestUpgrade::templateRisesToNewest()
{
    const QString path = m_env->file(QStringLiteral("neu.db"));
    QVERIFY(copyTemplate(path));
    QVERIFY(openProjectDb(path));
    // A fresh template copy is also raised to 6 and gains Artikel.
    QVERIFY(UpdDatabase());
    QCOMPARE(readSetting(QStringLiteral("dbVersion")), std::optional<QString>(QStringLiteral("6")));
    QVERIFY(tableExists(dbProjekt(), QStringLiteral("Artikel")));
    QCOMPARE(tableColumns(dbProjekt(), QStringLiteral("Artikel")),
        QStringList(
            { "Artikel_deutsch", "Artikel_englisch", "Preis_Euro", "Preis_Dollar", "Artikelnummer" }));
    QVERIFY(execOn(dbProjekt(),
        QStringLiteral("INSERT INTO Artikel (Artikel_deutsch, Preis_Euro) VALUES ('Tasse', 4.5)")));
    QVERIFY(execOn(dbProjekt(),
        QStringLiteral("INSERT INTO Artikel (Artikel_deutsch, Preis_Euro) VALUES ('Teller', 6)")));
    // Artikelnummer was never given on insert, yet it reads 1 and 2, so the column numbers new
    // rows by itself.
    QSqlQuery q(dbProjekt());
    QVERIFY(q.exec(QStringLiteral("SELECT Artikelnummer FROM Artikel ORDER BY Artikelnummer")));
    QVERIFY(q.next() && q.value(0).toInt() == 1);
    QVERIFY(q.next() && q.value(0).toInt() == 2);
    QCOMPARE(m_prompter->boxes.size(), 0);
}

void TestUpgrade::settingsRowOperations()
{
    const QString path = m_env->file(QStringLiteral("s.db"));
    QVERIFY(copyTemplate(path));
    QVERIFY(openProjectDb(path));
    // The key and the value are trimmed on add.
    QVERIFY(UpdTblEinstellungenAddRec(QStringLiteral(" Neu "), QStringLiteral(" Wert ")));
    QCOMPARE(readSetting(QStringLiteral("Neu")), std::optional<QString>(QStringLiteral("Wert")));
    // Adding a key that exists under another letter case keeps the old value and still returns
    // true.
    QVERIFY(UpdTblEinstellungenAddRec(QStringLiteral("neu"), QStringLiteral("anders")));
    QCOMPARE(readSetting(QStringLiteral("Neu")), std::optional<QString>(QStringLiteral("Wert")));

    // Writing a key that has no row fails with a box that names the key and the value. It adds no
    // row.
    QVERIFY(!UpdTblEinstellungenWriteRec(QStringLiteral("fehlt"), QStringLiteral("x")));
    QCOMPARE(
        m_prompter->boxes.last().text, QStringLiteral("fehlt  konnte nicht aktualisiert werden.  Wert: x"));
    QVERIFY(!readSetting(QStringLiteral("fehlt")));

    // A missing key reads as "9999". The second argument decides whether a box is shown.
    QCOMPARE(UpdTblEinstellungenReadRec(QStringLiteral("fehlt"), false), QStringLiteral("9999"));
    const int before = m_prompter->boxes.size();
    QCOMPARE(UpdTblEinstellungenReadRec(QStringLiteral("fehlt"), true), QStringLiteral("9999"));
    QCOMPARE(m_prompter->boxes.size(), before + 1);
    QCOMPARE(m_prompter->boxes.last().text, QStringLiteral("fehlt  konnte nicht gelesen werden.  Wert: "));

    // 0 means the column exists, found regardless of letter case in table or column. 1 means the
    // table lacks the column. -1 means there is no such table.
    QCOMPARE(CheckColumnExistInTable(QStringLiteral("Seite"), QStringLiteral("EXPANDED")), 0);
    QCOMPARE(CheckColumnExistInTable(QStringLiteral("seite"), QStringLiteral("nichtda")), 1);
    QCOMPARE(CheckColumnExistInTable(QStringLiteral("Nichtda"), QStringLiteral("id")), -1);
}

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
