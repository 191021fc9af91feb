/*
 * Tests message prompts built by composeMessagePrompt and boxes shown by GetMsg from the Messages
 * table of the language database. They also cover the fallbacks when a row is inactive or missing
 * or the database cannot be used, how the INI records the language file, and checks over the built
 * database. Most tests build a TestEnvironment and a FakePrompter first. The FakePrompter records
 * every box with its text, title, style and number, and answers from a queue or a default answer.
 * Tests that need table rows write them with makeLanguageDb, then call OpenLanguageDb before
 * GetMsg and CloseLanguageDb at the end.
 */
#include "langdb.h"

#include "apppaths.h"
#include "fakes.h"
#include "globals.h"
#include "messages.h"
#include "testenv.h"

#include <QSqlQuery>
#include <QtTest>

// Each private slot is run by QtTest as one test; a slot ending in _data supplies rows to the slot
// of the same name, which then runs once per row.
class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void compose_data();
    void compose();
    void shownFromDatabase();
    void inactiveOrMissingRowGivesFallback_data();
    void inactiveOrMissingRowGivesFallback();
    void failureAnswersNoButton();
    void missingIniFileFallsBackToProgramFolder_data();
    void missingIniFileFallsBackToProgramFolder();
    void brokenFileIsNotRemembered();
    void builtDatabaseHasEveryMessage();
    void builtMessagesReadWell();
    void reportForms();
};

// The rows show the rules of composeMessagePrompt. The inserted text is trimmed, so " x " becomes
// "x". Position L puts it first, R and r append it to P2 without a blank, and Z puts it between P1
// and P2. The parts are joined with single blanks.
void TestMessages::compose_data()
{
    QTest::addColumn<QString>("p1");
    QTest::addColumn<QString>("p2");
    QTest::addColumn<QString>("p3");
    QTest::addColumn<QString>("param");
    QTest::addColumn<QString>("pos");
    QTest::addColumn<QString>("expected");
    // With an empty text nothing is inserted and the three parts come out joined: "A B C".
    QTest::newRow("no param, pos R") << "A" << "B" << "C" << "" << "R" << "A B C";
    QTest::newRow("L") << "A" << "B" << "C" << " x " << "L" << "x A B C";
    // "Fehler" plus "x" gives "Fehlerx", because R adds no blank of its own.
    QTest::newRow("R glues to P2") << "A" << "Fehler" << "C" << "x" << "R" << "A Fehlerx C";
    // A part that introduces the inserted text keeps the blank its trimming took.
    QTest::newRow("R after a colon") << "A" << "Server reply:" << "C" << "530 Login incorrect." << "R"
                                     << "A Server reply: 530 Login incorrect. C";
    QTest::newRow("lower-case r") << "A" << "B" << "C" << " x" << "r" << "A Bx C";
    QTest::newRow("Z") << "A" << "B" << "C" << "x" << "Z" << "A x B C";
    // Z gives "A", " x", then the empty P2 between two blanks, then "C": "A x  C".
    QTest::newRow("Z with empty P2 keeps two blanks") << "A" << "" << "C" << "x" << "z" << "A x  C";
    // An empty P1 adds no blank before the inserted text, so the result starts with "x".
    QTest::newRow("empty P1 no leading blank") << "" << "B" << "C" << "x" << "Z" << "x B C";
    QTest::newRow("empty middle part") << "A" << "" << "C" << "" << "" << "A  C";
    // A position that matches none of the codes returns P1 alone, dropping P2, P3 and the text.
    QTest::newRow("unknown position gives P1") << "A" << "B" << "C" << "x" << "Q" << "A";
}

void TestMessages::compose()
{
    QFETCH(QString, p1);
    QFETCH(QString, p2);
    QFETCH(QString, p3);
    QFETCH(QString, param);
    QFETCH(QString, pos);
    QFETCH(QString, expected);
    QCOMPARE(composeMessagePrompt(p1, p2, p3, param, pos), expected);
}

// The row's parts, title and last value carry blanks around them. The box must show them trimmed
// and joined with one blank, and " 292 " must arrive as the style 292.
void TestMessages::shownFromDatabase()
{
    TestEnvironment env;
    FakePrompter prompter;
    // The values follow the table's column order: number, language, active flag, three prompt
    // parts, title, two further columns, and the value that becomes the box style.
    makeLanguageDb(env.file(QStringLiteral("lang.db")),
                   {QStringLiteral("INSERT INTO Messages VALUES (22, 'GER', 1, ' Seite ', 'löschen?', NULL, "
                                   "' Titel ', NULL, NULL, ' 292 ')"),
                    QStringLiteral("INSERT INTO Messages VALUES (22, 'ENG', 1, 'Delete', 'page?', '', 'T', '', '', "
                                   "'36')")});
    QVERIFY(OpenLanguageDb());
    // FakePrompter answers the next box from this queue, and GetMsg hands that answer back as an
    // int.
    prompter.answers.enqueue(MsgBox::Yes);
    // The language code is padded with blanks yet still finds the GER row.
    QCOMPARE(GetMsg(22, QStringLiteral(" GER ")), int(MsgBox::Yes));
    QCOMPARE(prompter.boxes.size(), 1);
    QCOMPARE(prompter.boxes[0].text, QStringLiteral("Seite löschen?"));
    QCOMPARE(prompter.boxes[0].title, QStringLiteral("Titel"));
    QCOMPARE(prompter.boxes[0].style, 292);
    // The message number travels with the box as well.
    QCOMPARE(prompter.boxes[0].msgNo, 22);
    // Language codes are compared in upper case.
    GetMsg(22, QStringLiteral("eng"));
    QCOMPARE(prompter.boxes[1].text, QStringLiteral("Delete page?"));
    CloseLanguageDb();
}

// Both rows of message 5 are inactive (third value 0), so the box comes from fallback text. The
// expected title and first line depend on the language code exactly as passed, blanks included.
void TestMessages::inactiveOrMissingRowGivesFallback_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("inactive German") << "GER" << "Fehler im Fehlerbehandlungsmodul!" << "Fehlerbehandlungsmodul";
    // A normal lookup matched " GER " in shownFromDatabase, but the fallback picks the German text
    // only for the exact code, so the padded code gets the English box.
    QTest::newRow("padded GER gets the English box") << " GER " << "Errorhandler" << "Error in errorhandler!";
    QTest::newRow("English") << "ENG" << "Errorhandler" << "Error in errorhandler!";
}

void TestMessages::inactiveOrMissingRowGivesFallback()
{
    QFETCH(QString, lang);
    QFETCH(QString, title);
    QFETCH(QString, firstLine);
    TestEnvironment env;
    FakePrompter prompter;
    prompter.defaultAnswer = MsgBox::Yes;
    makeLanguageDb(env.file(QStringLiteral("lang.db")),
                   {QStringLiteral("INSERT INTO Messages VALUES (5, 'GER', 0, 'a', 'b', 'c', 't', '', '', '0')"),
                    QStringLiteral("INSERT INTO Messages VALUES (5, 'ENG', 0, 'a', 'b', 'c', 't', '', '', '0')")});
    QVERIFY(OpenLanguageDb());
    // The fallback box answers Ok even though the prompter would answer Yes.
    QCOMPARE(GetMsg(5, lang, QStringLiteral("v")), int(MsgBox::Ok));
    QCOMPARE(prompter.boxes.size(), 1);
    QCOMPARE(prompter.boxes[0].title, title);
    // The second line names the number, the language as passed and the value. For ENG the text is
    // "Error in errorhandler!\nGetMsg: Nr.5 Spr.ENG Wert:v".
    QCOMPARE(prompter.boxes[0].text,
             firstLine + QStringLiteral("\nGetMsg: Nr.5 Spr.") + lang + QStringLiteral(" Wert:v"));
    CloseLanguageDb();
}

// Both a closed database and a row with an unusable style must give MsgBox::None, so no caller
// reads a confirmation out of a failure.
void TestMessages::failureAnswersNoButton()
{
    TestEnvironment env;
    FakePrompter prompter;
    prompter.defaultAnswer = MsgBox::Yes; // whatever the box says, the caller must not see a Yes
    // The database is closed first so GetMsg has nothing to read, whatever an earlier slot left
    // open.
    CloseLanguageDb();
    QCOMPARE(GetMsg(22, QStringLiteral("GER")), int(MsgBox::None));
    // The box that reports the failure starts with a warning and the message number.
    QVERIFY(prompter.boxes[0].text.startsWith(QStringLiteral("Achtung! GetMsg: Nr.22")));

    // This row is active, but its style value is "x", which is no number; that too answers None.
    makeLanguageDb(env.file(QStringLiteral("lang.db")),
                   {QStringLiteral("INSERT INTO Messages VALUES (22, 'GER', 1, 'a', '', '', 't', '', '', 'x')")});
    QVERIFY(OpenLanguageDb());
    QCOMPARE(GetMsg(22, QStringLiteral("GER")), int(MsgBox::None));
    CloseLanguageDb();
}

// Each row leaves the file named in the INI unusable: either absent or holding plain text.
void TestMessages::missingIniFileFallsBackToProgramFolder_data()
{
    QTest::addColumn<QByteArray>("content"); // of the file the INI names; empty: no such file
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("file that is no database") << QByteArray("this is not a database at all, just text");
}

void TestMessages::missingIniFileFallsBackToProgramFolder()
{
    QFETCH(QByteArray, content);
    TestEnvironment env;
    FakePrompter prompter;
    const QString named = env.file(QStringLiteral("named.db"));
    // Empty content means the named file is never created.
    if (!content.isEmpty()) {
        QFile f(named);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The INI entry LastFile/LangFile points at the unusable file before the open.
    WriteINI(QStringLiteral("LastFile"), QStringLiteral("LangFile"), named, iniFilePath());
    // The open still succeeds by taking language.db from the program folder. The INI is then
    // rewritten to that path, and no box is shown.
    QVERIFY(OpenLanguageDb());
    const QString expected = AppPaths::programFolder() + QStringLiteral("/language.db");
    QCOMPARE(dbLanguagePfad(), expected);
    QCOMPARE(ReadINI(QStringLiteral("LastFile"), QStringLiteral("LangFile"), iniFilePath()), expected);
    QVERIFY(prompter.boxes.isEmpty());
    CloseLanguageDb();
}

// When no language file opens, the failure shows one critical box, and the INI must not record the
// unusable path.
void TestMessages::brokenFileIsNotRemembered()
{
    TestEnvironment env;
    FakePrompter prompter;
    // No usable file anywhere: the program folder is pointed at an empty folder.
    AppPaths::setProgramFolder(env.path());
    // A text file named language.db in that folder is the only candidate, and it is no database.
    QFile broken(env.file(QStringLiteral("language.db")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("this is not a database at all, just text");
    broken.close();
    // The open fails, so dbLanguage() must stay invalid below.
    QVERIFY(!OpenLanguageDb());
    // The override is cleared before the remaining checks, whose early return on failure would
    // otherwise leave it set.
    AppPaths::setProgramFolder(QString());
    QVERIFY(!dbLanguage().isValid());
    QCOMPARE(prompter.boxes.size(), 1);
    QCOMPARE(prompter.boxes[0].style, int(MsgBox::Critical));
    QVERIFY(prompter.boxes[0].text.endsWith(QStringLiteral("\n ist aufgetreten!")));
    // The entry reads "nio" rather than the broken file's path.
    QCOMPARE(ReadINI(QStringLiteral("LastFile"), QStringLiteral("LangFile"), iniFilePath()), QStringLiteral("nio"));
}

// Every message of the built language database, in both languages, as the box shows it
// without and with an inserted text: no two blanks anywhere, no blank before a colon.
void TestMessages::builtMessagesReadWell()
{
    // No lang.db is made here, so OpenLanguageDb opens the built database.
    TestEnvironment env;
    FakePrompter prompter;
    QVERIFY(OpenLanguageDb());
    QSqlQuery q(dbLanguage());
    QVERIFY(q.exec(QStringLiteral("SELECT MsgNo, MsgLang, MsgPrompt1, MsgPrompt2, MsgPrompt3 FROM Messages")));
    QStringList wrong;
    int rows = 0;
    while (q.next()) {
        ++rows;
        // The parts are trimmed before composing, so blanks stored around a part do not count as
        // faults.
        const QString p1 = q.value(2).toString().trimmed();
        const QString p2 = q.value(3).toString().trimmed();
        const QString p3 = q.value(4).toString().trimmed();
        // These are shown only with a detail at "R", which stands in their empty second part
        // between the two sentences.
        static const QList<int> shownWithDetail{361, 390, 391, 392, 396, 399};
        // Each row is composed twice: once with no text and an empty position, then with "x" at R,
        // which appends it to P2.
        for (const QString &pos : {QString(), QStringLiteral("R")}) {
            // The listed messages are skipped in the first pass only.
            if (pos.isEmpty() && shownWithDetail.contains(q.value(0).toInt()))
                continue;
            const QString shown = composeMessagePrompt(p1, p2, p3, pos.isEmpty() ? QString() : QStringLiteral("x"), pos);
            // A double blank or a blank before a colon marks the text as wrong. The entry keeps
            // the number, language, position and composed text.
            if (shown.contains(QStringLiteral("  ")) || shown.contains(QStringLiteral(" :")))
                wrong << QStringLiteral("%1 %2 %3: \"%4\"").arg(q.value(0).toString(), q.value(1).toString(), pos, shown);
        }
    }
    // More than 100 rows proves the query read the real table, so an empty result cannot pass.
    QVERIFY(rows > 100);
    // All faults are reported in one failure message, one per line.
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

// Messages 1 to 47, minus the unused numbers, must each exist as an active row in German and in
// English. The listed messages must then offer the buttons their callers test for.
void TestMessages::builtDatabaseHasEveryMessage()
{
    TestEnvironment env;
    FakePrompter prompter;
    QVERIFY(OpenLanguageDb());
    const QList<int> unused = {4, 12, 13, 18, 25, 26};
    for (int no = 1; no <= 47; ++no) {
        if (unused.contains(no))
            continue;
        for (const QString lang : {QStringLiteral("GER"), QStringLiteral("ENG")}) {
            QSqlQuery q(dbLanguage());
            // A row with MsgActive 0 counts as missing.
            q.prepare(QStringLiteral("SELECT MsgCButtons FROM Messages WHERE MsgNo = ? AND MsgLang = ? AND MsgActive <> 0"));
            q.addBindValue(no);
            q.addBindValue(lang);
            QVERIFY(q.exec());
            QVERIFY2(q.next(), qPrintable(QStringLiteral("message %1 %2 missing").arg(no).arg(lang)));
        }
    }
    // The buttons callers test for are offered.
    const QList<QPair<int, int>> buttons = {{7, MsgBox::YesNo},       {10, MsgBox::YesNoCancel},
                                            {14, MsgBox::RetryCancel}, {22, MsgBox::YesNo},
                                            {23, MsgBox::YesNo},       {31, MsgBox::YesNo},
                                            {33, MsgBox::YesNo}};
    // Every row of the number is checked, in any language. Only the low four bits of MsgCButtons
    // are compared, so a stored 36 counts as 36 & 15 = 4.
    for (const auto &[no, style] : buttons) {
        QSqlQuery q(dbLanguage());
        q.prepare(QStringLiteral("SELECT MsgCButtons FROM Messages WHERE MsgNo = ?"));
        q.addBindValue(no);
        QVERIFY(q.exec());
        while (q.next())
            QCOMPARE(q.value(0).toString().toInt() & 0x0F, style);
    }
    CloseLanguageDb();
}

// The three report forms are checked by the box text each one writes.
void TestMessages::reportForms()
{
    TestEnvironment env;
    FakePrompter prompter;
    QVERIFY(OpenLanguageDb());
    // The expected texts are German, so German is made the current language before the forms are
    // called.
    AktSprache = QStringLiteral("GER");
    ReportFormA(QStringLiteral("Datei nicht gefunden"), 53, QStringLiteral("dateiindatenbank"));
    // Form A puts the number in brackets after the text and then names the module.
    QVERIFY(prompter.boxes[0].text.contains(QStringLiteral("Datei nicht gefunden (53) in Modul dateiindatenbank.")));
    ReportFormB(QStringLiteral("kaputt"), QStringLiteral("SetLastActivePage"));
    QCOMPARE(prompter.boxes[1].text, QStringLiteral("Fehler kaputt in Modul SetLastActivePage."));
    ReportFormC(75, QStringLiteral("Pfad"), false);
    // Form C's text starts with a blank and puts the path and the closing words on lines of their
    // own.
    QCOMPARE(prompter.boxes[2].text, QStringLiteral(" Fehler: 75\nPfad\n ist aufgetreten!"));
    CloseLanguageDb();
}

// Runs the tests under QCoreApplication, so no widgets are needed.
QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
