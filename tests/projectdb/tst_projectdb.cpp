/*
 * Checks the project database layer against a fresh copy of the built template in each test:
 * opening and closing, reading and writing pages, settings, expanded flags, a connection for a
 * worker thread, and the reading and writing of stored dates. init creates a new environment,
 * prompter and clock before each test. cleanup closes any open project before deleting them, so no
 * project stays open from one test to the next. Most tests open a path from project(), which first
 * copies the template there. Data-driven tests pair with a _data function whose rows are read by
 * QFETCH.
 */
#include "projectdb.h"

#include "fakes.h"
#include "projectfixture.h"
#include "testenv.h"
#include "unprivileged.h"

#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <ctime>

class TestProjectDb : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void templateHoldsTablesHomePageAndSettings();
    void openAndClose();
    void failingOpenKeepsOpenProject_data();
    void failingOpenKeepsOpenProject();
    void pageReads();
    void writePageAddsChangesAndRefusesDuplicates();
    void pageTextsComeBackAsWritten_data();
    void pageTextsComeBackAsWritten();
    void writePageHeadingRules_data();
    void writePageHeadingRules();
    void settingsIgnoreLetterCase();
    void expandedStates();
    void connectionForAWorkerThread();
    void legacyDates_data();
    void legacyDates();
    void timesKeepTheirMoment_data();
    void timesKeepTheirMoment();

private:
    // Each is created anew in init and deleted in cleanup, so every test gets fresh ones.
    TestEnvironment* m_env = nullptr;
    FakePrompter* m_prompter = nullptr;
    FakeClock* m_clock = nullptr;
    // Returns a path in the test environment that holds a fresh copy of the template. A failed
    // copy only warns, so the openProjectDb call that follows is what fails the test.
    QString project(const QString& name)
    {
        const QString p = m_env->file(name);
        if (!copyTemplate(p))
            qWarning("template copy failed");
        return p;
    }
};

void TestProjectDb::init()
{
    m_env = new TestEnvironment;
    m_prompter = new FakePrompter;
    m_clock = new FakeClock;
}

void TestProjectDb::cleanup()
{
    // The project is closed before the environment is deleted, since the open project file is one
    // of the environment's files.
    closeProjectDb();
    delete m_clock;
    delete m_prompter;
    delete m_env;
}

void TestProjectDb::templateHoldsTablesHomePageAndSettings()
{
    // The template must already be built before any test can copy it.
    QVERIFY(QFile::exists(builtTemplate()));
    QVERIFY(openProjectDb(project(QStringLiteral("t.db"))));
    QSqlDatabase db = dbProjekt();
    // QVERIFY2 names the missing table when a check fails.
    for (const char* t : { "Seite", "Einstellungen", "Dateien" })
        QVERIFY2(tableExists(db, QString::fromLatin1(t)), t);
    // The template must hold no Artikel table.
    QVERIFY(!tableExists(db, QStringLiteral("Artikel")));
    QCOMPARE(tableColumns(db, QStringLiteral("Seite")),
        QStringList({ "id", "Überschrift", "html", "seitentyp-id", "dateiname", "expanded", "script",
            "changingdate" }));
    // Only the first six columns of Dateien are fixed here, so further columns may follow them.
    QCOMPARE(tableColumns(db, QStringLiteral("Dateien")).mid(0, 6),
        QStringList({ "pfad", "dateiname", "erweiterung", "dateityp-id", "übertragen", "dateidatum" }));

    // The home page has id 00. Its html must already show its own heading in the element with id
    // ueberschrift, closed by </h3>.
    const auto home = readPage(QStringLiteral("00"));
    QVERIFY(home);
    QVERIFY(home->html->contains(
        QStringLiteral("id=\"ueberschrift\">") + home->ueberschrift + QStringLiteral("</h3>")));
    // The home page is the only page in the template.
    QCOMPARE(allPages().size(), 1);

    for (const char* k : { "Exportpfad", "Titel", "Textfarbe", "Menütextfarbe", "Tabellenfarbe",
             "Hintergrundfarbe", "Menüaktivfarbe" })
        QVERIFY2(readSetting(QString::fromUtf8(k)).has_value(), k);
    // dbVersion and LastActivePage are absent, and the count of 7 rows shows that the seven
    // settings above are all there are.
    QVERIFY(!readSetting(QStringLiteral("dbVersion")));
    QVERIFY(!readSetting(QStringLiteral("LastActivePage")));
    QSqlQuery count(db);
    QVERIFY(count.exec(QStringLiteral("SELECT count(*) FROM Einstellungen")) && count.next());
    QCOMPARE(count.value(0).toInt(), 7);
}

void TestProjectDb::openAndClose()
{
    // Before any open, the connection is invalid and the path is empty.
    QVERIFY(!dbProjekt().isValid());
    QCOMPARE(dbProjektPfad(), QString());
    const QString a = project(QStringLiteral("a.db"));
    const QString b = project(QStringLiteral("b.db"));
    QVERIFY(openProjectDb(a));
    QCOMPARE(dbProjektPfad(), a);
    QVERIFY(dbProjekt().isValid());
    QVERIFY(openProjectDb(a)); // the open project again: nothing changes
    QCOMPARE(dbProjektPfad(), a);
    // Opening a second project replaces the first, so both the stored path and the connection's
    // file name become b.
    QVERIFY(openProjectDb(b));
    QCOMPARE(dbProjektPfad(), b);
    QCOMPARE(dbProjekt().databaseName(), b);
    // Closing returns to the state that held before the first open.
    closeProjectDb();
    QVERIFY(!dbProjekt().isValid());
    QCOMPARE(dbProjektPfad(), QString());
}

void TestProjectDb::failingOpenKeepsOpenProject_data()
{
    QTest::addColumn<QString>(
        "content"); // "" none, "junk", "foreign" (SQLite without our tables), "readonly"
    QTest::addColumn<int>("kind");
    // Each row names how bad.db is made and which error kind openProjectDb must report. The
    // missing-file row leaves bad.db uncreated.
    QTest::newRow("missing file") << "" << int(ProjectOpenError::NotFound);
    QTest::newRow("not a database") << "junk" << int(ProjectOpenError::NotADatabase);
    QTest::newRow("SQLite without the project tables") << "foreign" << int(ProjectOpenError::NotAProject);
    QTest::newRow("write-protected") << "readonly" << int(ProjectOpenError::PermissionDenied);
}

void TestProjectDb::failingOpenKeepsOpenProject()
{
    QFETCH(QString, content);
    QFETCH(int, kind);
    const QString good = project(QStringLiteral("good.db"));
    // A good project is opened first, so each row can check that it stays open after the refused
    // open.
    QVERIFY(openProjectDb(good));
    // A write-protected file is refused only to an ordinary user (root writes anyway): that row
    // lies in a folder of its own and is checked in a child that has dropped its rights.
    UnprivilegedRun run;
    // Only the read-only row puts its file in the folder of the unprivileged run; the other rows
    // use the test environment.
    const bool readOnly = content == QLatin1String("readonly");
    const QString bad = readOnly ? run.file(QStringLiteral("bad.db")) : m_env->file(QStringLiteral("bad.db"));
    if (content == QLatin1String("junk")) {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' are no SQLite data, so the open must report NotADatabase.
        f.write(QByteArray(4096, 'x'));
    } else if (content == QLatin1String("foreign")) {
        {
            // A separate named connection makes a valid SQLite file without the project tables.
            // The inner block destroys the handle before removeDatabase, which would otherwise
            // warn that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            db.setDatabaseName(bad);
            QVERIFY(db.open());
            QVERIFY(execOn(db, QStringLiteral("CREATE TABLE other (x TEXT)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    } else if (readOnly) {
        QVERIFY(copyTemplate(bad));
    }
    // The checks sit in a lambda so that the read-only row can run them in the child with dropped
    // rights.
    const auto refused = [&] {
        // Write rights are removed only inside the run that then opens the file.
        if (readOnly)
            QVERIFY(QFile::setPermissions(bad, QFile::ReadOwner));
        ProjectOpenError error;
        QVERIFY(!openProjectDb(bad, &error));
        QCOMPARE(int(error.kind), kind);
        QVERIFY(!error.text.isEmpty());
        // After the refusal, the good project is still the open one and can still be read.
        QCOMPARE(dbProjektPfad(), good);
        QVERIFY(dbProjekt().isValid());
        QVERIFY(readPage(QStringLiteral("00")).has_value());
        // probeProjectFile must reject the bad file as well.
        QCOMPARE(probeProjectFile(bad), false);
    };
    // When the child fails, run.message() says why.
    if (readOnly)
        QVERIFY2(run.exec(refused), qPrintable(run.message()));
    else
        refused();
}

void TestProjectDb::pageReads()
{
    QVERIFY(openProjectDb(project(QStringLiteral("p.db"))));
    // Page ids encode the tree, and each further two digits is one level down. So 0101 and 0102
    // are children of 01, and 010101 is a grandchild. 00 is the home page, whose children are the
    // top-level pages 01 and 02.
    QVERIFY(setPages(pagesOf({ "00", "01", "0101", "010101", "0102", "02", "0201" })));
    QCOMPARE(readPage(QStringLiteral("0101"))->ueberschrift, QStringLiteral("S0101"));
    // An id with no row reads as an empty optional.
    QVERIFY(!readPage(QStringLiteral("03")));
    QStringList ids;
    for (const PageRecord& p : allPages())
        ids << p.id;
    // allPages returns the pages in id order.
    QCOMPARE(ids, QStringList({ "00", "01", "0101", "010101", "0102", "02", "0201" }));
    ids.clear();
    for (const PageRecord& p : subtreePages(QStringLiteral("01")))
        ids << p.id;
    QCOMPARE(ids, QStringList({ "01", "0101", "010101", "0102" }));
    ids.clear();
    for (const PageRecord& p : childPages(QStringLiteral("01")))
        ids << p.id;
    QCOMPARE(ids, QStringList({ "0101", "0102" }));
    ids.clear();
    for (const PageRecord& p : childPages(QStringLiteral("00")))
        ids << p.id;
    QCOMPARE(ids, QStringList({ "01", "02" }));

    // Null columns and their meaning
    QVERIFY(execOn(dbProjekt(),
        QStringLiteral("UPDATE Seite SET \"seitentyp-id\" = NULL, dateiname = NULL, html = NULL "
                       "WHERE id = '02'")));
    // With these columns NULL, typ() falls back to 1, html reads as no value rather than as an
    // empty string, and the file name falls back to *.htm.
    const auto p = readPage(QStringLiteral("02"));
    QCOMPARE(p->typ(), 1);
    QVERIFY(!p->html);
    QCOMPARE(p->dateinameOrDefault(), QStringLiteral("*.htm"));

    // The outline leaves the texts out; they are read for the pages asked for.
    ids.clear();
    for (const PageRecord& page : allPages(PageRead::Outline)) {
        ids << page.id;
        QVERIFY2(!page.html, qPrintable(page.id));
    }
    QCOMPARE(ids, QStringList({ "00", "01", "0101", "010101", "0102", "02", "0201" }));
    // PlainDates rows do carry html. In id order the third row, at index 2, is 0101.
    const QList<PageRecord> plain = allPages(PageRead::PlainDates);
    QCOMPARE(plain.size(), ids.size());
    QCOMPARE(plain.at(2).html, readPage(QStringLiteral("0101"))->html);
    // Id 77 has no page and is left out of the result. 02, whose html is NULL, is present with an
    // empty optional, so the size is 2.
    const QHash<QString, std::optional<QString>> texts
        = pageHtmlTexts({ QStringLiteral("0101"), QStringLiteral("02"), QStringLiteral("77") });
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.value(QStringLiteral("0101")), readPage(QStringLiteral("0101"))->html);
    QVERIFY(texts.value(QStringLiteral("0101")));
    QVERIFY(texts.contains(QStringLiteral("02")) && !texts.value(QStringLiteral("02")));
}

void TestProjectDb::writePageAddsChangesAndRefusesDuplicates()
{
    QVERIFY(openProjectDb(project(QStringLiteral("w.db"))));
    PageRecord p;
    p.id = QStringLiteral("01");
    p.ueberschrift = QStringLiteral("Neu");
    p.html = QStringLiteral("<p>x</p>");
    p.seitentypId = 3;
    p.dateiname = QStringLiteral("neu.htm");
    p.script = QStringLiteral(" ");
    // The first write of id 01 adds a row stamped with the fake clock's time.
    QCOMPARE(writePage(p), PageWriteResult::Written);
    QCOMPARE(pageRowCount(QStringLiteral("01")), 1);
    auto back = readPage(QStringLiteral("01"));
    QCOMPARE(back->typ(), 3);
    QCOMPARE(back->script, std::optional<QString>(QStringLiteral(" ")));
    QCOMPARE(back->changingdate, m_clock->now());

    p.ueberschrift = QStringLiteral("Geändert");
    // The clock moves on, so the second write must store the new time and not keep the first.
    m_clock->advance(60000);
    QCOMPARE(writePage(p), PageWriteResult::Written);
    // Writing an existing id changes that row instead of adding one.
    QCOMPARE(pageRowCount(QStringLiteral("01")), 1);
    back = readPage(QStringLiteral("01"));
    QCOMPARE(back->ueberschrift, QStringLiteral("Geändert"));
    QCOMPARE(back->changingdate, m_clock->now());

    // A second row with id 01 is inserted directly in SQL. writePage then refuses with Duplicate
    // and stores the new heading in neither row.
    QVERIFY(execOn(
        dbProjekt(), QStringLiteral("INSERT INTO Seite (id, \"Überschrift\") VALUES ('01', 'Doppelt')")));
    p.ueberschrift = QStringLiteral("Nicht gespeichert");
    QCOMPARE(writePage(p), PageWriteResult::Duplicate);
    for (const PageRecord& r : allPages())
        QVERIFY(r.ueberschrift != QLatin1String("Nicht gespeichert"));
}

void TestProjectDb::pageTextsComeBackAsWritten_data()
{
    QTest::addColumn<QString>("html");
    // The rows cover noncharacters, a character beyond the basic plane held as a surrogate pair in
    // QString, and an empty but non-null string that must come back as empty text, not as no
    // value.
    QTest::newRow("noncharacter U+FFFE") << QStringLiteral("<p>a\uFFFEb</p>");
    QTest::newRow("noncharacter U+FFFF") << QStringLiteral("<p>\uFFFF</p>");
    QTest::newRow("letters beyond the basic plane") << QStringLiteral("<p>\U0001F600 ä</p>");
    QTest::newRow("empty") << QString(QLatin1String(""));
}

void TestProjectDb::pageTextsComeBackAsWritten()
{
    QFETCH(QString, html);
    QVERIFY(openProjectDb(project(QStringLiteral("t.db"))));
    PageRecord p;
    p.id = QStringLiteral("01");
    p.ueberschrift = QStringLiteral("Zeichen");
    p.html = html;
    QCOMPARE(writePage(p), PageWriteResult::Written);
    // All three ways of reading must return the html unchanged: readPage, pageHtmlTexts, and
    // allPages with PlainDates.
    QCOMPARE(readPage(QStringLiteral("01"))->html, std::optional<QString>(html));
    QCOMPARE(pageHtmlTexts({ QStringLiteral("01") }).value(QStringLiteral("01")), std::optional<QString>(html));
    for (const PageRecord& r : allPages(PageRead::PlainDates))
        if (r.id == QLatin1String("01"))
            QCOMPARE(r.html, std::optional<QString>(html));
}

void TestProjectDb::writePageHeadingRules_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("stored");
    // Each row gives the heading written and the heading expected back. Empty or blank-only
    // headings are stored as - - -.
    QTest::newRow("empty") << ""
                           << "- - -";
    QTest::newRow("blanks only") << "   "
                                 << "- - -";
    QTest::newRow("trimmed") << "  Titel "
                             << "Titel";
    // Headings are cut to 255 characters, so 256 ä keep 255.
    QTest::newRow("256 characters") << QString(256, u'ä') << QString(255, u'ä');
    QTest::newRow("apostrophe and quote") << "Bob's \"Seite\""
                                          << "Bob's \"Seite\"";
    // A cut counts and keeps whole characters: an emoji is one, a letter keeps its mark.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString acute = QString::fromUtf8("\xCC\x81");
    // 254 Ü plus one emoji is 255 characters, so nothing is cut, even though the emoji takes two
    // UTF-16 units.
    QTest::newRow("254 Ü and an emoji") << QString(254, u'Ü') + emoji << QString(254, u'Ü') + emoji;
    QTest::newRow("255 Ü and an emoji") << QString(255, u'Ü') + emoji << QString(255, u'Ü');
    // The second emoji would be the 256th character, so it is dropped whole.
    QTest::newRow("emoji across the limit") << QString(254, u'Ü') + emoji + emoji << QString(254, u'Ü') + emoji;
    // The e and its combining acute together would be the 255th and 256th units. The e is dropped
    // with its mark rather than kept bare.
    QTest::newRow("mark across the limit") << QString(254, u'Ü') + u'e' + acute << QString(254, u'Ü');
    // A lone high surrogate is stored as U+FFFD.
    QTest::newRow("half an emoji") << QStringLiteral("A") + emoji.left(1) + QStringLiteral(" B")
                                   << QStringLiteral("A\uFFFD B");
}

void TestProjectDb::writePageHeadingRules()
{
    QFETCH(QString, heading);
    QFETCH(QString, stored);
    QVERIFY(openProjectDb(project(QStringLiteral("h.db"))));
    PageRecord p;
    p.id = QStringLiteral("00");
    p.ueberschrift = heading;
    QCOMPARE(writePage(p), PageWriteResult::Written);
    QCOMPARE(readPage(QStringLiteral("00"))->ueberschrift, stored);
    // The file holds the heading as valid UTF-8, readable by any SQLite client.
    QSqlQuery q(dbProjekt());
    // hex() gives the stored bytes in upper-case hex, which must equal the UTF-8 of the expected
    // heading.
    QVERIFY(q.exec(QStringLiteral("SELECT hex(\"Überschrift\") FROM Seite WHERE id = '00'")) && q.next());
    QCOMPARE(q.value(0).toString(), QString::fromLatin1(stored.toUtf8().toHex().toUpper()));
}

void TestProjectDb::settingsIgnoreLetterCase()
{
    QVERIFY(openProjectDb(project(QStringLiteral("s.db"))));
    // Keys match regardless of letter case: ShopID written is read back as ShopId. The later count
    // of 1 shows that writing shopid did not add a second row for the key.
    QVERIFY(writeSetting(QStringLiteral("ShopID"), QStringLiteral("123")));
    QCOMPARE(readSetting(QStringLiteral("ShopId")), std::optional<QString>(QStringLiteral("123")));
    // The apostrophe in the value must survive the write.
    QVERIFY(writeSetting(QStringLiteral("shopid"), QStringLiteral("it's 456")));
    QCOMPARE(readSetting(QStringLiteral("SHOPID")), std::optional<QString>(QStringLiteral("it's 456")));
    QSqlQuery q(dbProjekt());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Einstellungen WHERE Einstellung = 'ShopID'"))
        && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    // A key that was never written reads as no value.
    QVERIFY(!readSetting(QStringLiteral("nichtda")));
}

void TestProjectDb::expandedStates()
{
    QVERIFY(openProjectDb(project(QStringLiteral("e.db"))));
    QVERIFY(setPages(pagesOf({ "00", "01", "02" })));
    // Both states are written in one call, from a list of id and flag pairs.
    QVERIFY(writeExpandedStates({ { QStringLiteral("01"), true }, { QStringLiteral("02"), false } }));
    QVERIFY(readPage(QStringLiteral("01"))->expanded);
    QVERIFY(!readPage(QStringLiteral("02"))->expanded);
}

void TestProjectDb::connectionForAWorkerThread()
{
    QVERIFY(openProjectDb(project(QStringLiteral("t.db"))));
    QVERIFY(setPages(pagesOf({ "00", "01", "02" })));
    // On the thread that opened the project, dbProjektForThread returns the main connection
    // itself.
    QCOMPARE(dbProjektForThread().connectionName(), dbProjekt().connectionName());
    QString workerConnection;
    int pagesSeen = -1;
    bool inserted = false;
    // The worker captures by reference. It writes the three locals only before it finishes, and
    // the main thread reads them only after wait returns.
    QThread* worker = QThread::create([&] {
        {
            // The inner block destroys the queries and the handle before releaseProjectDbForThread
            // runs, so the thread's connection is no longer in use when it is released.
            QSqlDatabase db = dbProjektForThread();
            workerConnection = db.connectionName();
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT count(*) FROM Seite")) && q.next())
                pagesSeen = q.value(0).toInt();
            QSqlQuery add(db);
            inserted = add.exec(QStringLiteral("INSERT INTO Dateien (pfad, dateiname) VALUES ('/x/', 'y')"));
        }
        releaseProjectDbForThread();
    });
    worker->start();
    // Waits at most ten seconds, so a hung worker fails the test instead of blocking it.
    QVERIFY(worker->wait(10000));
    delete worker;
    QVERIFY(!workerConnection.isEmpty());
    // The worker got its own connection, saw the three pages and could write, and its connection
    // is gone after the release.
    QVERIFY(workerConnection != dbProjekt().connectionName());
    QCOMPARE(pagesSeen, 3);
    QVERIFY(inserted);
    QVERIFY(!QSqlDatabase::contains(workerConnection));
    // The worker's insert is visible through the main connection, so it went into the same file.
    QSqlQuery q(dbProjekt());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Dateien")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestProjectDb::legacyDates_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QDateTime>("expected");
    // m is the moment that every full form below must yield.
    const QDateTime m(QDate(2004, 3, 7), QTime(14, 5, 9));
    QTest::newRow("ISO") << QVariant("2004-03-07T14:05:09") << m;
    QTest::newRow("ISO with a blank") << QVariant("2004-03-07 14:05:09") << m;
    QTest::newRow("ISO date only") << QVariant("2004-03-07") << QDateTime(QDate(2004, 3, 7), QTime(0, 0));
    // A day or hour that does not exist, a NULL value and text that is no date all read as an
    // invalid QDateTime.
    QTest::newRow("ISO, no such day") << QVariant("2004-02-30T14:05:09") << QDateTime();
    QTest::newRow("ISO, no such hour") << QVariant("2004-03-07T25:05:09") << QDateTime();
    // The German day.month.year form and the US month/day/year form with AM/PM are read too.
    // 3/7/2004 2:05:09 PM is 7 March at 14:05:09.
    QTest::newRow("German") << QVariant("07.03.2004 14:05:09") << m;
    QTest::newRow("US") << QVariant("3/7/2004 2:05:09 PM") << m;
    QTest::newRow("date only") << QVariant("07.03.2004") << QDateTime(QDate(2004, 3, 7), QTime(0, 0));
    QTest::newRow("Null") << QVariant() << QDateTime();
    QTest::newRow("garbage") << QVariant("kein Datum") << QDateTime();
}

void TestProjectDb::legacyDates()
{
    QFETCH(QVariant, stored);
    QFETCH(QDateTime, expected);
    QCOMPARE(dbDateValue(stored), expected);
    // The quick reading: the same moment, in UTC.
    const QDateTime plain = dbPlainDateValue(stored);
    // Both readings agree on validity. When the date is valid, the plain reading has UTC as its
    // time spec and is the same moment as the full one.
    QCOMPARE(plain.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(plain.timeSpec(), Qt::UTC);
        QCOMPARE(plain, expected);
    }
    // A valid date written by dbDateText and read back gives the same moment.
    if (expected.isValid())
        QCOMPARE(dbDateValue(dbDateText(expected)), expected);
}

void TestProjectDb::timesKeepTheirMoment_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDateTime>("moment");
    // Every row stands for 10:00 UTC on 1 May 2024. 12:00 at +02:00 and 06:00 at -04:00 are that
    // moment, and 23:30 on 30 April at -10:30 plus ten and a half hours reaches it.
    const QDateTime tenUtc(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    QTest::newRow("UTC") << QStringLiteral("2024-05-01T10:00:00Z") << tenUtc;
    QTest::newRow("offset east") << QStringLiteral("2024-05-01T12:00:00+02:00") << tenUtc;
    QTest::newRow("offset west") << QStringLiteral("2024-05-01T06:00:00-04:00") << tenUtc;
    QTest::newRow("offset across midnight") << QStringLiteral("2024-04-30T23:30:00-10:30") << tenUtc;
    // Written by earlier versions as the local time of the zone the computer has now.
    QTest::newRow("local, earlier version") << QStringLiteral("2024-05-01T06:00:00") << tenUtc;
    // Local forms are read in the zone the test sets, New York, where 06:00 on that day is 10:00
    // UTC.
    QTest::newRow("local, German form") << QStringLiteral("01.05.2024 06:00:00") << tenUtc;
}

// A time stored in one zone is the same moment when read in another: what dbDateText writes
// keeps its moment, and the values of earlier versions are read as local times.
void TestProjectDb::timesKeepTheirMoment()
{
    QFETCH(QString, stored);
    QFETCH(QDateTime, moment);
    // The scope guard restores the saved TZ even when a QCOMPARE returns early, so later tests
    // keep the zone they started with. A null value means TZ was unset.
    const QByteArray zone = qgetenv("TZ");
    auto restore = qScopeGuard([&] {
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        // tzset makes the C library read TZ again after each change.
        tzset();
    });
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // 12:00 local time in Berlin in summer, at +02:00, is 10:00 UTC. Written there and read in New
    // York, it must still be that moment.
    const QString written = dbDateText(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    qputenv("TZ", "America/New_York");
    tzset();
    QCOMPARE(dbDateValue(written), moment);
    QCOMPARE(dbPlainDateValue(written), moment);
    QCOMPARE(dbDateValue(stored), moment);
    QCOMPARE(dbPlainDateValue(stored), moment);
    // A moment an hour later, written in the zone of now, comes after it.
    const QString later = dbDateText(moment.addSecs(3600).toLocalTime());
    QVERIFY(dbPlainDateValue(later) > dbPlainDateValue(written));
}

// Runs the test object without a GUI application.
QTEST_GUILESS_MAIN(TestProjectDb)
#include "tst_projectdb.moc"
