/*
 * Tests the page tree kept in a project database, where a page's ID is its path of two-digit
 * segments, so "0102" is the second child of "01" and IDs stop at eight characters. init copies a
 * template project into a fresh environment and opens it, and cleanup closes it again. Rows
 * written with pagesOf map each ID to a page's text, so "02=S03" says the page first stored at 03
 * now sits at 02. Tests then check the subtree queries, new-ID assignment, deletion and the move
 * dialog, which runDialog drives through the same globals the tree's drop sets. Fakes record every
 * message box and host call.
 */
#include "movestate.h"
#include "neuemodule.h"
#include "pageids.h"
#include "pagemove.h"
#include "pages.h"

#include "fakes.h"
#include "globals.h"
#include "messages.h"
#include "projectfixture.h"
#include "testenv.h"

#include <QRandomGenerator>
#include <QtTest>

using IdMap = QMap<QString, QString>;

namespace {
// QMap keys come back in ascending order, so "00", the home page, is always first when present.
QStringList idsOf(const IdMap& m)
{
    return m.keys();
}

// Reads every ID row back from the open project database, for idDefects to check the tree's shape.
QList<PageIdRow> currentRows()
{
    return readPageIdRows(dbProjekt());
}

// Runs the dialog as the tree's drop does: globals, load, options, the move button.
QList<MoveDialogLogic::Result> runDialog(
    const QString& source, const QString& dropTarget, const QList<int>& options, int presses = 1)
{
    // Both source globals and both texts are set, with the "S" + ID texts that pagesOf gives, so
    // the dialog sees the same state as after a real drag.
    DragQuelleId = MoveQuelleId = source;
    MoveQuelleText = QStringLiteral("S") + source;
    MoveZielId = dropTarget;
    MoveZielText = QStringLiteral("S") + dropTarget;
    // The drop key has the "@" form of a tree node key; tests with a moved page expect the host to
    // receive exactly this key.
    DropZielKey = QStringLiteral("@") + dropTarget;
    // Starts as true, so a refused move or a cancel shows up as the dialog setting it to false.
    MoveErfolgt = true;
    MoveDialogLogic logic;
    logic.Form_Load();
    // Option indices as the rows use them: 0 is before, 1 is behind, 2 is under; with no click the
    // dialog keeps its opening choice, behind.
    for (int o : options)
        logic.optMove_Click(o);
    QList<MoveDialogLogic::Result> out;
    // Presses the move button up to presses times and stops at the first result other than
    // StayOpen, so a row can show a refusal that keeps the dialog open and then the move that
    // follows.
    for (int i = 0; i < presses; ++i) {
        const auto r = logic.btnMove_Click();
        out << r;
        if (r != MoveDialogLogic::Result::StayOpen)
            break;
    }
    return out;
}
} // namespace

// Lets Result be stored in QVariant, which QTest needs for the QList<Result> data column.
Q_DECLARE_METATYPE(MoveDialogLogic::Result)

class TestPageStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void subtreeQueries();
    void newPageId_data();
    void newPageId();
    void deletePage_data();
    void deletePage();
    void moveDialog_data();
    void moveDialog();
    void optionTargets_data();
    void optionTargets();
    void cancelClearsSuccess();
    void failedCheckRefusesMove();
    void moveFailureHalfWayLeavesEveryId_data();
    void moveFailureHalfWayLeavesEveryId();
    void deleteFailureHalfWayLeavesEveryId();
    void moveCheckedBeforeCommit_data();
    void moveCheckedBeforeCommit();
    void manyMovesAndDeletionsKeepIdsSound();

private:
    TestEnvironment* m_env = nullptr;
    FakePrompter* m_prompter = nullptr;
    RecordingHost* m_host = nullptr;
};

// German is chosen as the interface language, so the tests expect German names and message texts
// such as "neue Seite" and "Fehler ".
void TestPageStore::init()
{
    m_env = new TestEnvironment;
    m_prompter = new FakePrompter;
    QVERIFY(openOwnLanguageDb());
    m_host = new RecordingHost;
    AktSprache = QStringLiteral("GER");
    const QString path = m_env->file(QStringLiteral("p.db"));
    QVERIFY(copyTemplate(path));
    // Each test works on its own copy of the template database in the environment's folder, so no
    // test sees another test's pages.
    QVERIFY(openProjectDb(path));
}

void TestPageStore::cleanup()
{
    // The project database is closed before the environment that gave its file path is deleted;
    // the rest is freed in reverse order of creation.
    closeProjectDb();
    delete m_host;
    delete m_prompter;
    delete m_env;
}

void TestPageStore::subtreeQueries()
{
    // Tree used below: 01 has the sub-pages 0101 (with 010101) and 0102, 02 has none, and 03 has
    // 0301, whose type is set to NULL.
    QVERIFY(setPages(pagesOf({ "00", "01", "0101", "010101", "0102", "02", "03", "0301" })));
    QVERIFY(execOn(dbProjekt(), QStringLiteral("UPDATE Seite SET \"seitentyp-id\" = 3 WHERE id = '0101'")));
    QVERIFY(
        execOn(dbProjekt(), QStringLiteral("UPDATE Seite SET \"seitentyp-id\" = NULL WHERE id = '0301'")));
    // 01's child 0101 has type 3, 02 has no children and gets "^None", and 0301's NULL type comes
    // back as an empty string.
    QCOMPARE(CheckChildren(QStringLiteral("01")), QStringLiteral("3"));
    QCOMPARE(CheckChildren(QStringLiteral("02")), QStringLiteral("^None"));
    QCOMPARE(CheckChildren(QStringLiteral("03")), QString()); // empty type
    // Without the direct flag every ID that starts with the key is counted, the page itself
    // included: 01, 0101, 010101 and 0102 give 4, and 02 alone gives 1.
    QCOMPARE(ChildrenCount(QStringLiteral("01"), false), 4);
    QCOMPARE(ChildrenCount(QStringLiteral("01"), true), 2);
    QCOMPARE(ChildrenCount(QStringLiteral("02"), false), 1);
    QCOMPARE(ChildrenCount(QStringLiteral("04"), false), 0);
    QCOMPARE(ChildrenCount(QString(), true), 4); // the two-character IDs, "00" included
    // Length of the longest ID under the key: 010101 gives 6 for 01, and 02 counts only itself, so
    // its result is 2.
    QCOMPARE(ChildrenLen(QStringLiteral("01")), 6);
    QCOMPARE(ChildrenLen(QStringLiteral("02")), 2);
    QCOMPARE(ChildrenLen(QStringLiteral("04")), 0);
    // Once the database is closed, the queries answer with an empty string or -1 rather than with
    // a count of 0.
    closeProjectDb();
    QCOMPARE(CheckChildren(QStringLiteral("01")), QString());
    QCOMPARE(ChildrenCount(QStringLiteral("01"), false), -1);
    QCOMPARE(ChildrenLen(QStringLiteral("01")), -1);
}

// The new ID is the current page's ID plus the two-digit number children + 1, so the key "@0103"
// with 4 children gives 010305. The home page's key "@00" gives the top-level ID 01. A fifth level
// brings message 19, a hundredth child brings message 20, and an empty key gives neither an ID nor
// a message.
void TestPageStore::newPageId_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("children");
    QTest::addColumn<QString>("expected"); // "" for none
    QTest::addColumn<int>("message"); // 0 for none
    QTest::addColumn<QString>("name"); // the new page's first name, German
    QTest::newRow("home page's first child") << "@00" << 0 << "01" << 0 << "neue Seite";
    QTest::newRow("fifth child of 0103") << "@0103" << 4 << "010305" << 0 << "neue Seite 5";
    QTest::newRow("tenth child") << "@01" << 9 << "0110" << 0 << "neue Seite 10";
    QTest::newRow("99th child") << "@01" << 98 << "0199" << 0 << "neue Seite 99";
    QTest::newRow("child on the fourth level") << "@010203" << 0 << "01020301" << 0 << "neue Seite";
    QTest::newRow("no fifth level") << "@01020304" << 0 << "" << 19 << "";
    QTest::newRow("no 100th child") << "@01" << 99 << "" << 20 << "";
    QTest::newRow("no current page") << "" << 0 << "" << 0 << "";
}

void TestPageStore::newPageId()
{
    QFETCH(QString, key);
    QFETCH(int, children);
    QFETCH(QString, expected);
    QFETCH(int, message);
    QFETCH(QString, name);
    // An empty optional means no page was added; expected is then the empty string.
    const auto id = AddNewPageId(key, children);
    QCOMPARE(id.value_or(QString()), expected);
    // At most one message is expected, and none at all on success.
    QCOMPARE(m_prompter->messageNumbers(), message ? QList<int> { message } : QList<int>());
    if (!id)
        return;
    // The page is named by its place among its siblings, never by its key, in the interface language.
    QCOMPARE(newPageNodeText(QStringLiteral("@") + *id), name);
    AktSprache = QStringLiteral("ENG");
    // Only the phrase changes with the language, while the number suffix stays, so "neue Seite 5"
    // becomes "new page 5".
    QCOMPARE(newPageNodeText(QStringLiteral("@") + *id), QString(name).replace(QStringLiteral("neue Seite"), QStringLiteral("new page")));
}

// Deleting a page moves each later sibling up one place, taking its sub-pages along: deleting 0102
// turns 0103 into 0102, 010301 into 010201 and 0104 into 0103. Message 22 asks about a page
// without sub-pages and 23 about one with them. No, or no box at all, leaves the tree alone, the
// home page gets 21, and a page that has no row gets no message.
void TestPageStore::deletePage_data()
{
    QTest::addColumn<IdMap>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QList<int>>("messages");
    QTest::addColumn<IdMap>("after");

    const IdMap four = pagesOf({ "00", "01", "0101", "0102", "0103", "010301", "0104", "02", "0201" });
    QTest::newRow("0102 of 0101-0104 with a sub-page")
        << four << "@0102" << int(MsgBox::Yes) << int(DeleteOutcome::Deleted) << QList<int> { 22 }
        << pagesOf({ "00", "01", "0101", "0102=S0103", "010201=S010301", "0103=S0104", "02", "0201" });
    QTest::newRow("page with sub-pages asks 23")
        << four << "@0103" << int(MsgBox::Yes) << int(DeleteOutcome::Deleted) << QList<int> { 23 }
        << pagesOf({ "00", "01", "0101", "0102", "0103=S0104", "02", "0201" });
    QTest::newRow("only child") << pagesOf({ "00", "01", "0101", "02", "0201", "0202" }) << "@0101"
                                << int(MsgBox::Yes) << int(DeleteOutcome::Deleted) << QList<int> { 22 }
                                << pagesOf({ "00", "01", "02", "0201", "0202" });
    QTest::newRow("last sibling") << four << "@0104" << int(MsgBox::Yes) << int(DeleteOutcome::Deleted)
                                  << QList<int> { 22 }
                                  << pagesOf({ "00", "01", "0101", "0102", "0103", "010301", "02", "0201" });
    QTest::newRow("answer No") << four << "@0102" << int(MsgBox::No) << int(DeleteOutcome::Declined)
                               << QList<int> { 22 } << four;
    QTest::newRow("answer No to a page with sub-pages")
        << four << "@0103" << int(MsgBox::No) << int(DeleteOutcome::Declined) << QList<int> { 23 } << four;
    QTest::newRow("no box could be shown counts as No")
        << four << "@0102" << int(MsgBox::None) << int(DeleteOutcome::Declined) << QList<int> { 22 } << four;
    QTest::newRow("home page") << four << "@00" << int(MsgBox::Yes) << int(DeleteOutcome::HomePage)
                               << QList<int> { 21 } << four;
    QTest::newRow("page never saved")
        << four << "@0105" << int(MsgBox::Yes) << int(DeleteOutcome::NotStored) << QList<int>() << four;
}

void TestPageStore::deletePage()
{
    QFETCH(IdMap, before);
    QFETCH(QString, key);
    QFETCH(int, answer);
    QFETCH(int, outcome);
    QFETCH(QList<int>, messages);
    QFETCH(IdMap, after);
    QVERIFY(setPages(before));
    // The answer is queued before DelPage runs, so the prompter can hand it back when the
    // confirmation box is shown.
    m_prompter->answers << answer;
    QCOMPARE(int(DelPage(key)), outcome);
    QCOMPARE(m_prompter->messageNumbers(), messages);
    QCOMPARE(pageMap(), after);
}

// Each row gives the tree before, the drag source and drop target, option clicks and button
// presses, and what is expected afterwards. Removing the source closes its gap before the target
// is placed, so the moved page lands on the target's new number. For example, 01 behind 0205 lets
// 02 become 01, which makes 0205 into 0105, so 01 lands at 0106. Message 40 refuses a drop onto
// the page's own subtree. Message 39 refuses a level that is full or a result deeper than eight
// characters.
void TestPageStore::moveDialog_data()
{
    QTest::addColumn<IdMap>("before");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("dropTarget");
    QTest::addColumn<QList<int>>("options");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QList<MoveDialogLogic::Result>>("results");
    QTest::addColumn<QList<int>>("messages");
    QTest::addColumn<bool>("success"); // MoveErfolgt afterwards
    QTest::addColumn<IdMap>("after");
    QTest::addColumn<QString>("movedId");

    using R = MoveDialogLogic::Result;
    // Five top-level pages, where 02 has one sub-page, 0201, to follow it when it moves.
    const IdMap five = pagesOf({ "00", "01", "02", "0201", "03", "04", "05" });
    QTest::newRow("02 behind 04") << five << "02"
                                  << "04" << QList<int>() << 1 << QList<R> { R::Moved } << QList<int>()
                                  << true
                                  << pagesOf({ "00", "01", "02=S03", "03=S04", "04=S02", "0401=S0201", "05" })
                                  << "04";
    // Before 05 is the same place as behind 04, so the result matches the row above.
    QTest::newRow("02 before 05") << five << "02"
                                  << "05" << QList<int> { 0 } << 1 << QList<R> { R::Moved } << QList<int>()
                                  << true
                                  << pagesOf({ "00", "01", "02=S03", "03=S04", "04=S02", "0401=S0201", "05" })
                                  << "04";
    // Moving into an earlier level shifts the later top-level pages down by one, and 0302's old
    // siblings close its gap, so 0303 ends at 0402.
    QTest::newRow("0302 behind 01") << pagesOf({ "00", "01", "02", "03", "0301", "0302", "0303" }) << "0302"
                                    << "01" << QList<int>() << 1 << QList<R> { R::Moved } << QList<int>()
                                    << true
                                    << pagesOf({ "00", "01", "02=S0302", "03=S02", "04=S03", "0401=S0301",
                                           "0402=S0303" })
                                    << "02";
    QTest::newRow("01 behind 0205 gives 0106")
        << pagesOf({ "00", "01", "02", "0201", "0202", "0203", "0204", "0205" }) << "01"
        << "0205" << QList<int>() << 1 << QList<R> { R::Moved } << QList<int>() << true
        << pagesOf({ "00", "01=S02", "0101=S0201", "0102=S0202", "0103=S0203", "0104=S0204", "0105=S0205",
               "0106=S01" })
        << "0106";
    QTest::newRow("dropped on the home page, behind: first top-level page")
        << five << "03"
        << "00" << QList<int>() << 1 << QList<R> { R::Moved } << QList<int>() << true
        << pagesOf({ "00", "01=S03", "02=S01", "03=S02", "0301=S0201", "04", "05" }) << "01";
    // The first press is refused with 41 and leaves the dialog open; the second press then puts
    // the page first.
    QTest::newRow("dropped on the home page, before: 41, then first place")
        << five << "03"
        << "00" << QList<int> { 0 } << 2 << QList<R> { R::StayOpen, R::Moved } << QList<int> { 41 } << true
        << pagesOf({ "00", "01=S03", "02=S01", "03=S02", "0301=S0201", "04", "05" }) << "01";
    QTest::newRow("before the first child")
        << pagesOf({ "00", "01", "0101", "0102", "02" }) << "02"
        << "0101" << QList<int> { 0 } << 1 << QList<R> { R::Moved } << QList<int>() << true
        << pagesOf({ "00", "01", "0101=S02", "0102=S0101", "0103=S0102" }) << "0101";
    QTest::newRow("under a page with children: last child")
        << pagesOf({ "00", "01", "0101", "0102", "02", "0201" }) << "02"
        << "01" << QList<int> { 2 } << 1 << QList<R> { R::Moved } << QList<int>() << true
        << pagesOf({ "00", "01", "0101", "0102", "0103=S02", "010301=S0201" }) << "0103";
    QTest::newRow("under a page without children: new level")
        << pagesOf({ "00", "01", "02", "0201" }) << "02"
        << "01" << QList<int> { 2 } << 1 << QList<R> { R::Moved } << QList<int>() << true
        << pagesOf({ "00", "01", "0101=S02", "010101=S0201" }) << "0101";
    QTest::newRow("under its own parent: to the last place")
        << pagesOf({ "00", "01", "0101", "0102", "0103" }) << "0101"
        << "01" << QList<int> { 2 } << 1 << QList<R> { R::Moved } << QList<int>() << true
        << pagesOf({ "00", "01", "0101=S0102", "0102=S0103", "0103=S0101" }) << "0103";
    QTest::newRow("under the home page: last top-level page")
        << pagesOf({ "00", "01", "0101", "02", "03" }) << "0101"
        << "00" << QList<int> { 2 } << 1 << QList<R> { R::Moved } << QList<int>() << true
        << pagesOf({ "00", "01", "02", "03", "04=S0101" }) << "04";
    QTest::newRow("onto its own sub-page: 40")
        << pagesOf({ "00", "01", "0101", "010101" }) << "01"
        << "010101" << QList<int>() << 1 << QList<R> { R::Refused } << QList<int> { 40 } << false
        << pagesOf({ "00", "01", "0101", "010101" }) << "";
    QTest::newRow("under its own sub-page: 40")
        << pagesOf({ "00", "01", "0101" }) << "01"
        << "0101" << QList<int> { 2 } << 1 << QList<R> { R::Refused } << QList<int> { 40 } << false
        << pagesOf({ "00", "01", "0101" }) << "";
    // 01 reaches down to 010101, so behind the level-3 page 020101 its deepest page would need ten
    // characters.
    QTest::newRow("two levels below it, behind a level-3 page: 39")
        << pagesOf({ "00", "01", "0101", "010101", "02", "0201", "020101" }) << "01"
        << "020101" << QList<int>() << 1 << QList<R> { R::Refused } << QList<int> { 39 } << false
        << pagesOf({ "00", "01", "0101", "010101", "02", "0201", "020101" }) << "";
    QTest::newRow("under a fourth-level page: 39")
        << pagesOf({ "00", "01", "0101", "010101", "01010101", "02" }) << "02"
        << "01010101" << QList<int> { 2 } << 1 << QList<R> { R::Refused } << QList<int> { 39 } << false
        << pagesOf({ "00", "01", "0101", "010101", "01010101", "02" }) << "";
    {
        // Fills 01 with the 99 children that two digits allow.
        IdMap full = pagesOf({ "00", "01" });
        for (int i = 1; i <= 99; ++i)
            full.insert(QStringLiteral("01") + PageIds::two(i), QStringLiteral("S01") + PageIds::two(i));
        full.insert(QStringLiteral("02"), QStringLiteral("S02"));
        QTest::newRow("onto a full level: 39") << full << "02"
                                               << "0150" << QList<int>() << 1 << QList<R> { R::Refused }
                                               << QList<int> { 39 } << false << full << "";
        // Moving 0105 behind 0110 keeps the count at 99: 0106 to 0110 each move up one place, and
        // the moved page takes 0110.
        IdMap within = full;
        for (int i = 5; i <= 9; ++i)
            within.insert(
                QStringLiteral("01") + PageIds::two(i), QStringLiteral("S01") + PageIds::two(i + 1));
        within.insert(QStringLiteral("0110"), QStringLiteral("S0105"));
        QTest::newRow("within a full level") << full << "0105"
                                             << "0110" << QList<int>() << 1 << QList<R> { R::Moved }
                                             << QList<int>() << true << within << "0110";
    }
    // Behind its own previous sibling the page is already in place, so it counts as moved and
    // keeps ID 03.
    QTest::newRow("dropped behind the page before it: unchanged")
        << five << "03"
        << "02" << QList<int>() << 1 << QList<R> { R::Moved } << QList<int>() << true << five << "03";
}

void TestPageStore::moveDialog()
{
    QFETCH(IdMap, before);
    QFETCH(QString, source);
    QFETCH(QString, dropTarget);
    QFETCH(QList<int>, options);
    QFETCH(int, presses);
    QFETCH(QList<MoveDialogLogic::Result>, results);
    QFETCH(QList<int>, messages);
    QFETCH(bool, success);
    QFETCH(IdMap, after);
    QFETCH(QString, movedId);
    QVERIFY(setPages(before));
    QCOMPARE(runDialog(source, dropTarget, options, presses), results);
    QCOMPARE(m_prompter->messageNumbers(), messages);
    QCOMPARE(MoveErfolgt, success);
    QCOMPARE(pageMap(), after);
    QCOMPARE(MoveGeschobenId, movedId);
    // Every row must leave a tree that idDefects finds nothing wrong with, whether the move was
    // made or refused.
    QVERIFY(idDefects(currentRows(), QString()).isEmpty());
    if (results.last() == MoveDialogLogic::Result::Moved) {
        // The host gets the drop target's key rather than the moved page's new ID, and its last
        // state is idle after having been busy.
        QCOMPARE(m_host->key, QStringLiteral("@") + dropTarget);
        QVERIFY(m_host->calls.contains(QStringLiteral("busy")));
        QCOMPARE(m_host->calls.last(), QStringLiteral("idle"));
    }
}

// Before turns the target into the preceding place: 0105 becomes 0104, 0101 becomes 0100, 01
// becomes 00 and 00 becomes "-01". Mode is 0 for before, 1 for behind and 2 for under. Each click
// is worked out from the original drop target, so clicking before twice still gives 0104, and
// under sets the target back to the drop target.
void TestPageStore::optionTargets_data()
{
    QTest::addColumn<QString>("dropTarget");
    QTest::addColumn<QList<int>>("options");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("mode");
    QTest::newRow("opening: behind") << "0105" << QList<int>() << "0105" << 1;
    QTest::newRow("before") << "0105" << QList<int> { 0 } << "0104" << 0;
    QTest::newRow("before, behind, before") << "0105" << QList<int> { 0, 1, 0 } << "0104" << 0;
    QTest::newRow("before twice") << "0105" << QList<int> { 0, 0 } << "0104" << 0;
    QTest::newRow("before the first child") << "0101" << QList<int> { 0 } << "0100" << 0;
    QTest::newRow("before the first top-level page") << "01" << QList<int> { 0 } << "00" << 0;
    QTest::newRow("before the home page") << "00" << QList<int> { 0 } << "-01" << 0;
    QTest::newRow("under") << "0105" << QList<int> { 0, 2 } << "0105" << 2;
}

void TestPageStore::optionTargets()
{
    QFETCH(QString, dropTarget);
    QFETCH(QList<int>, options);
    QFETCH(QString, target);
    QFETCH(int, mode);
    MoveZielId = dropTarget;
    MoveDialogLogic logic;
    logic.Form_Load();
    for (int o : options)
        logic.optMove_Click(o);
    QCOMPARE(logic.targetId(), target);
    QCOMPARE(MoveZielId, target);
    QCOMPARE(MoveModus, mode);
    // dropTargetId keeps the ID that was dropped on, whatever target the options worked out.
    QCOMPARE(logic.dropTargetId(), dropTarget);
}

// Cancel must clear the success flag, ask the host to restore the drop highlight and leave the
// pages unchanged.
void TestPageStore::cancelClearsSuccess()
{
    QVERIFY(setPages(pagesOf({ "00", "01", "02" })));
    MoveErfolgt = true;
    MoveZielId = QStringLiteral("02");
    MoveDialogLogic logic;
    logic.Form_Load();
    logic.btnCancel_Click();
    QVERIFY(!MoveErfolgt);
    QVERIFY(m_host->calls.contains(QStringLiteral("restoreDropHighlight")));
    QCOMPARE(pageMap(), pagesOf({ "00", "01", "02" }));
}

void TestPageStore::failedCheckRefusesMove()
{
    QVERIFY(setPages(pagesOf({ "00", "01", "02" })));
    // The checks cannot read the pages: the move must be refused, not let through.
    QVERIFY(execOn(dbProjekt(), QStringLiteral("ALTER TABLE Seite RENAME TO SeiteWeg")));
    QCOMPARE(runDialog(QStringLiteral("01"), QStringLiteral("02"), {}),
        QList<MoveDialogLogic::Result> { MoveDialogLogic::Result::Refused });
    QVERIFY(!MoveErfolgt);
    // Exactly one box is shown, an error text that names the check's module instead of a numbered
    // message.
    QCOMPARE(m_prompter->boxes.size(), 1);
    QVERIFY(m_prompter->boxes.first().text.startsWith(QStringLiteral("Fehler ")));
    QVERIFY(m_prompter->boxes.first().text.endsWith(QStringLiteral(" in Modul PrüfeMaxAnzahlEinträge.")));
}

// Each condition aborts a different step of the move of 02 behind 04. "M02" is a temporary ID
// written while a later page is marked, 03 is written while the marks are removed, and 0301 is the
// last row renumbered.
void TestPageStore::moveFailureHalfWayLeavesEveryId_data()
{
    QTest::addColumn<QString>("failWhen"); // trigger condition on the new ID
    QTest::newRow("while marking a later page") << "NEW.id = 'M02'";
    QTest::newRow("while removing the marks") << "NEW.id = '03'";
    QTest::newRow("at the last row") << "NEW.id = '0301'";
}

void TestPageStore::moveFailureHalfWayLeavesEveryId()
{
    QFETCH(QString, failWhen);
    const IdMap before = pagesOf({ "00", "01", "02", "0201", "03", "04", "0401", "05" });
    QVERIFY(setPages(before));
    // The trigger aborts the update that matches the condition, which fails the move part-way
    // through.
    QVERIFY(execOn(dbProjekt(),
        QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE OF id ON Seite WHEN ") + failWhen
            + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'eingeschleuster Fehler'); END")));
    const auto results = runDialog(QStringLiteral("02"), QStringLiteral("04"), {});
    QCOMPARE(results, QList<MoveDialogLogic::Result> { MoveDialogLogic::Result::MoveFailed });
    // Every ID is as it was before, so the rows changed before the abort were rolled back as well.
    QCOMPARE(pageMap(), before);
    // Message 42 and then message 1 are shown, and the last box holds the database's own error
    // text and the module name.
    QCOMPARE(m_prompter->messageNumbers(), (QList<int> { 42, 1 }));
    QVERIFY(m_prompter->boxes.last().text.contains(QStringLiteral("eingeschleuster Fehler")));
    QVERIFY(m_prompter->boxes.last().text.contains(QStringLiteral("in Modul MovePage.")));
    QCOMPARE(MoveGeschobenId, QString());
    // the project is usable afterwards: the same move goes through once the fault is gone
    QVERIFY(execOn(dbProjekt(), QStringLiteral("DROP TRIGGER stop")));
    // The same drop without the trigger also moves 04's sub-page 0401 up to 0301.
    runDialog(QStringLiteral("02"), QStringLiteral("04"), {});
    QCOMPARE(
        pageMap(), pagesOf({ "00", "01", "02=S03", "03=S04", "0301=S0401", "04=S02", "0401=S0201", "05" }));
}

void TestPageStore::deleteFailureHalfWayLeavesEveryId()
{
    const IdMap before = pagesOf({ "00", "01", "02", "0201", "03", "04", "0401" });
    QVERIFY(setPages(before));
    // Deleting 02 renumbers 03 to 02 and then 04 to 03, and the trigger aborts that second update.
    QVERIFY(execOn(dbProjekt(),
        QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE OF id ON Seite WHEN NEW.id = '03' "
                       "BEGIN SELECT RAISE(ABORT, 'eingeschleuster Fehler'); END")));
    m_prompter->answers << MsgBox::Yes;
    QCOMPARE(DelPage(QStringLiteral("@02")), DeleteOutcome::Failed);
    QCOMPARE(pageMap(), before);
    // 02 has a sub-page, so the question is message 23; message 1 follows when the deletion fails.
    QCOMPARE(m_prompter->messageNumbers(), (QList<int> { 23, 1 }));
    QVERIFY(m_prompter->boxes.last().text.contains(QStringLiteral("in Modul DelPage.")));
}

// In both rows nothing the database reports as an error happens, yet the result differs from the
// plan. The move has to find this by checking before it commits, and the report text must contain
// why.
void TestPageStore::moveCheckedBeforeCommit_data()
{
    QTest::addColumn<IdMap>("before");
    QTest::addColumn<QString>("dropTarget");
    QTest::addColumn<QString>("sabotage"); // SQL run first, "" for none
    QTest::addColumn<QString>("why"); // what the report names
    // The database does something other than planned, leaving a sound tree: only reading the
    // IDs back finds it.
    QTest::newRow("a page swaps places on the way")
        << pagesOf({ "00", "01", "02", "0201", "03", "04", "0401", "05" }) << "04"
        << "CREATE TRIGGER swap AFTER UPDATE OF id ON Seite WHEN NEW.id = '0301' BEGIN "
           "UPDATE Seite SET id = CASE id WHEN '01' THEN '05' ELSE '01' END WHERE id IN ('01', '05'); END"
        << "nicht die geplante Nummer";
    // A new page that was never saved has a tree node but no row: behind it the moved page
    // would leave a gap, which the check of the level finds.
    QTest::newRow("dropped behind a page that was never saved")
        << pagesOf({ "00", "01", "0101", "0102", "02" }) << "0103"
        << ""
        << "Lücke unter 01";
}

// Every row drags page 02 and expects MoveFailed, the tree before the move, and messages 42 and
// then 1.
void TestPageStore::moveCheckedBeforeCommit()
{
    QFETCH(IdMap, before);
    QFETCH(QString, dropTarget);
    QFETCH(QString, sabotage);
    QFETCH(QString, why);
    QVERIFY(setPages(before));
    if (!sabotage.isEmpty())
        QVERIFY(execOn(dbProjekt(), sabotage));
    QCOMPARE(runDialog(QStringLiteral("02"), dropTarget, {}),
        QList<MoveDialogLogic::Result> { MoveDialogLogic::Result::MoveFailed });
    QCOMPARE(pageMap(), before);
    QCOMPARE(m_prompter->messageNumbers(), (QList<int> { 42, 1 }));
    QVERIFY2(m_prompter->boxes.last().text.contains(why), qPrintable(m_prompter->boxes.last().text));
    // The success flag stays true even though the move was undone, so the caller still rebuilds
    // its tree.
    QVERIFY(MoveErfolgt); // the tree is rebuilt all the same
    QCOMPARE(MoveGeschobenId, QString());
}

// A random tree of up to 320 pages takes 300 rounds. Every tenth round deletes a page, and the
// other rounds try a move. Texts of the form "H" + ID follow each page wherever it moves, so the
// test can confirm that no page is lost or duplicated. After every round it also checks the tree's
// shape and every ID.
void TestPageStore::manyMovesAndDeletionsKeepIdsSound()
{
    // A project of a few hundred pages over four levels.
    IdMap pages = pagesOf({ "00" });
    // A fixed seed makes each run produce the same tree and the same moves.
    QRandomGenerator rng(20240501);
    std::function<void(const QString&, int)> grow = [&](const QString& parent, int depth) {
        // 15 top-level pages, then 0 to 6 children on levels one and two and 0 to 2 below them;
        // recursion stops at eight-character IDs.
        const int children = depth == 0 ? 15 : int(rng.bounded(depth >= 3 ? 3 : 7));
        for (int i = 1; i <= children && pages.size() < 320; ++i) {
            const QString id = parent + PageIds::two(i);
            pages.insert(id, QStringLiteral("H") + id);
            if (id.size() < 8)
                grow(id, depth + 1);
        }
    };
    grow(QString(), 0);
    QVERIFY(pages.size() > 200);
    QVERIFY(setPages(pages));
    QStringList headings = pages.values();
    // Every confirmation box is answered Yes, so each deletion goes through.
    m_prompter->defaultAnswer = MsgBox::Yes;

    int moved = 0, deleted = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
        const QStringList ids = idsOf(pageMap());
        // Index 0 is "00", so the home page is never picked as the page to move or delete.
        const QString a = ids.at(1 + int(rng.bounded(qint64(ids.size() - 1))));
        if (round % 10 == 9) {
            // Counts the page itself and every ID under it, all of which the deletion removes
            // together with their texts.
            const int subtree = int(
                std::count_if(ids.cbegin(), ids.cend(), [&](const QString& x) { return x.startsWith(a); }));
            const auto map = pageMap();
            for (const QString& x : ids)
                if (x.startsWith(a))
                    headings.removeOne(map.value(x));
            QCOMPARE(DelPage(QStringLiteral("@") + a), DeleteOutcome::Deleted);
            QCOMPARE(pageMap().size(), ids.size() - subtree);
            ++deleted;
        } else {
            // The drop target can be any page, the home page included; dropping a page on itself
            // is skipped.
            const QString d = ids.at(int(rng.bounded(qint64(ids.size()))));
            if (d == a)
                continue;
            const QString heading = pageMap().value(a);
            // Two presses let a move that first returns StayOpen, such as before the home page,
            // still finish.
            const auto r = runDialog(a, d, { int(rng.bounded(3)) }, 2).last();
            QVERIFY(r != MoveDialogLogic::Result::MoveFailed);
            r == MoveDialogLogic::Result::Moved ? ++moved : ++refused;
            if (r == MoveDialogLogic::Result::Moved)
                QCOMPARE(pageMap().value(MoveGeschobenId), heading);
        }
        const QList<PageIdRow> rows = currentRows();
        const QStringList defects = idDefects(rows, QString());
        QVERIFY2(defects.isEmpty(), qPrintable(defects.join(u';')));
        // Besides the tree's shape, every ID must be well formed and no longer than eight
        // characters.
        for (const PageIdRow& r : rows)
            QVERIFY2(PageIds::isWellFormed(r.id) && r.id.size() <= 8, qPrintable(r.id));
        // Sorted text lists compare the pages as a multiset, independent of their new IDs.
        QStringList now = pageMap().values();
        std::sort(now.begin(), now.end());
        QStringList expected = headings;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(now, expected);
    }
    QVERIFY(moved > 100);
    QVERIFY(deleted > 20);
    // Messages 1 and 42 appear only when a move or deletion fails part-way, and no round may hit
    // that.
    QVERIFY(!m_prompter->messageNumbers().contains(1));
    QVERIFY(!m_prompter->messageNumbers().contains(42));
    Q_UNUSED(refused);
}

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPageStore)
#include "tst_pagestore.moc"
