/*
 * Tests the page-ID planner: planMove, planDelete and idDefects read PageIdRow lists of a rowid
 * and an ID with two digits per level, and the plans return rowids to rename or delete.
 * Fixture::apply turns a plan back into an ID-to-heading map, so table rows can state the tree
 * before and after. moveMatchesStepwiseRenumbering checks planMove against stepwiseMove, a
 * reference that renumbers one row at a time, on thousands of random trees. In the tables, 00 is
 * the home page, each level adds two digits for positions 01 to 99, and a fifth level is refused.
 */
#include "pageids.h"
#include "globals.h"
#include "languagewords.h"

#include <QMap>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <functional>

using IdMap = QMap<QString, QString>; // ID -> heading

namespace {
// Rows numbered in ID order; the heading is remembered by rowid.
struct Fixture {
    // Rowids are given in QMap key order, so they follow ID order.
    QList<PageIdRow> rows;
    // Keyed by rowid, so a heading follows its row through any renaming.
    QHash<qint64, QString> heading;
    explicit Fixture(const IdMap& pages)
    {
        qint64 row = 1;
        for (auto it = pages.cbegin(); it != pages.cend(); ++it, ++row) {
            rows << PageIdRow { row, it.key() };
            heading.insert(row, it.value());
        }
    }
    // Drops deleted rows, gives renamed rows their new ID and leaves the others as they were. A
    // moved page therefore keeps its old heading under its new ID, as in "04=S02". If a plan gives
    // two rows the same ID, QMap::insert keeps only the later row, so an entry goes missing and
    // the comparison fails.
    IdMap apply(const IdPlan& plan) const
    {
        IdMap out;
        for (const PageIdRow& r : rows) {
            if (plan.deleted.contains(r.rowid))
                continue;
            out.insert(plan.renamed.value(r.rowid, r.id), heading.value(r.rowid));
        }
        return out;
    }
};

// "id" alone gets the heading "S" + id; "id=text" sets it.
IdMap pages(const QStringList& pairs)
{
    IdMap out;
    for (const QString& p : pairs) {
        const qsizetype eq = p.indexOf(u'=');
        if (eq < 0)
            out.insert(p, QStringLiteral("S") + p);
        else
            out.insert(p.left(eq), p.mid(eq + 1));
    }
    return out;
}

// Numbers rows 1, 2, … in list order. This lets moveMatchesStepwiseRenumbering compare plan
// results index by index.
QList<PageIdRow> idRows(const QStringList& ids)
{
    QList<PageIdRow> out;
    qint64 row = 1;
    for (const QString& id : ids)
        out << PageIdRow { row++, id };
    return out;
}

// The move carried out row by row the way the renumbering is described step by step: the
// source and its subtree get "M" + their new IDs under n = P(t) + (pos(t) + 1); then, when s
// sorts before t or equals it, the pages behind t make room, the marks go, and the pages
// behind s's old place close the gap; otherwise the gap is closed first, then room is made
// and the marks go. Each step works on the rows it selected at its start.
QStringList stepwiseMove(QStringList ids, const QString& s, const QString& t)
{
    using namespace PageIds;
    // Collects the indices of matching IDs, sorted ascending or descending by their current text.
    // The selection is fixed when the call returns, so renames made during the loop do not change
    // which rows it walks.
    auto select = [&](const std::function<bool(const QString&)>& pred, bool descending) {
        QList<int> out;
        for (int i = 0; i < ids.size(); ++i)
            if (pred(ids.at(i)))
                out << i;
        std::sort(out.begin(), out.end(),
            [&](int a, int b) { return descending ? ids.at(a) > ids.at(b) : ids.at(a) < ids.at(b); });
        return out;
    };
    // n is the place right behind t: t = "04" gives "" + "05", and t = "0100" (before the first
    // child of 01) gives "0101".
    const QString n = parentPart(t) + two(position(t) + 1);
    const int src = int(ids.indexOf(s));
    // A source that is not in the list leaves every ID as it was.
    if (src < 0)
        return ids;
    // The source and its subtree carry an "M" until unmark. No marked ID can be the same length as
    // t under t's parent, so makeRoom never selects them, and closeGap skips them explicitly.
    ids[src] = QStringLiteral("M") + n;
    // Descendants keep the part of their ID after s and get "M" + n in front of it.
    for (int k : select([&](const QString& x) { return x.startsWith(s) && x.size() > s.size(); }, false))
        ids[k] = QStringLiteral("M") + n + ids.at(k).mid(s.size());
    // Siblings of t go highest first, so 05 becomes 06 before 04 becomes 05, and no two rows ever
    // share an ID mid-step. Each shifted page takes its subtree along by replacing the prefix of
    // the old length.
    auto makeRoom = [&] {
        for (int k :
            select([&](const QString& x) { return x.startsWith(parentPart(t)) && x.size() == t.size(); },
                true)) {
            const QString o = ids.at(k);
            // Only siblings that sort after t move up. With t = "0100", that means every child of
            // 01.
            if (!(o > t))
                continue;
            const QString moved = parentPart(o) + two(position(o) + 1);
            ids[k] = moved;
            for (int j : select([&](const QString& x) { return x.startsWith(o); }, false))
                ids[j] = moved + ids.at(j).mid(moved.size());
        }
    };
    // next is the place behind s's old position. Siblings from next onward move down by one,
    // lowest first, each with its subtree.
    auto closeGap = [&] {
        const QString next = parentPart(s) + two(position(s) + 1);
        for (int k : select(
                 [&](const QString& x) { return x.startsWith(parentPart(next)) && x.size() == next.size(); },
                 false)) {
            const QString o = ids.at(k);
            // The home page and the still-marked moved rows never shift.
            if (o < next || o == QLatin1String("00") || o.startsWith(u'M'))
                continue;
            const QString moved = parentPart(o) + two(position(o) - 1);
            ids[k] = moved;
            for (int j :
                select([&](const QString& x) { return x.startsWith(o) && x.size() > o.size(); }, false))
                ids[j] = moved + ids.at(j).mid(moved.size());
        }
    };
    auto unmark = [&] {
        for (QString& x : ids)
            if (x.startsWith(u'M'))
                x.remove(0, 1);
    };
    // Trace of 02 behind 04 in 00 01 02 0201 03 04 05: n = "05", so 02 becomes M05 and 0201
    // becomes M0501. makeRoom turns 05 into 06, and unmark gives 05 and 0501. closeGap (next =
    // "03") then turns 03, 04, 05 and 06 into 02, 03, 04 and 05, and 0501 becomes 0401.
    if (s <= t) {
        makeRoom();
        unmark();
        closeGap();
    } else {
        closeGap();
        makeRoom();
        unmark();
    }
    return ids;
}

// Parent + 01 up to parent + count; a count of 99 fills the level.
QStringList fullLevel(const QString& parent, int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << parent + PageIds::two(i);
    return out;
}
} // namespace

class TestPageIds : public QObject {
    Q_OBJECT

private slots:
    void helpers_data();
    void helpers();
    void move_data();
    void move();
    void moveRefused_data();
    void moveRefused();
    void moveMatchesStepwiseRenumbering();
    void deletion_data();
    void deletion();
    void defects_data();
    void defects();
};

void TestPageIds::helpers_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("parentPart");
    QTest::addColumn<QString>("treeParent");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("wellFormed");
    // The rows expect an empty parent part but tree parent "00" for top-level pages. A non-numeric
    // ID ("0a") gets position -1, and an ID with a leading "M" is not well formed.
    QTest::newRow("home") << "00"
                          << ""
                          << "" << 0 << true;
    QTest::newRow("top level") << "07"
                               << ""
                               << "00" << 7 << true;
    QTest::newRow("fourth level") << "01020304"
                                  << "010203"
                                  << "010203" << 4 << true;
    QTest::newRow("fifth level") << "0102030405"
                                 << "01020304"
                                 << "01020304" << 5 << false;
    QTest::newRow("position 00 below a page") << "0100"
                                              << "01"
                                              << "01" << 0 << false;
    QTest::newRow("below the home page") << "0001"
                                         << "00"
                                         << "00" << 1 << false;
    QTest::newRow("odd length") << "010"
                                << "0"
                                << "0" << 10 << false;
    QTest::newRow("marked") << "M0102"
                            << "M01"
                            << "M01" << 2 << false;
    QTest::newRow("letters") << "0a"
                             << ""
                             << "00" << -1 << false;
}

void TestPageIds::helpers()
{
    QFETCH(QString, id);
    QFETCH(QString, parentPart);
    QFETCH(QString, treeParent);
    QFETCH(int, position);
    QFETCH(bool, wellFormed);
    QCOMPARE(PageIds::parentPart(id), parentPart);
    QCOMPARE(PageIds::treeParent(id), treeParent);
    QCOMPARE(PageIds::position(id), position);
    QCOMPARE(PageIds::isWellFormed(id), wellFormed);
}

void TestPageIds::move_data()
{
    QTest::addColumn<IdMap>("before");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<IdMap>("after");
    QTest::addColumn<QString>("newId");

    QTest::newRow("02 behind 04, same level")
        << pages({ "00", "01", "02", "0201", "03", "04", "05" }) << "02"
        << "04" << pages({ "00", "01", "02=S03", "03=S04", "04=S02", "0401=S0201", "05" }) << "04";
    QTest::newRow("0302 behind 01, later level to earlier")
        << pages({ "00", "01", "02", "0201", "03", "0301", "0302", "030201", "0303", "04" }) << "0302"
        << "01"
        << pages({ "00", "01", "02=S0302", "0201=S030201", "03=S02", "0301=S0201", "04=S03", "0401=S0301",
               "0402=S0303", "05=S04" })
        << "02";
    // Once 01 leaves, 02 becomes 01 and 0205 becomes 0105, so the source lands at 0106 with its
    // child at 010601.
    QTest::newRow("01 behind 0205 ends as 0106 under the former 02")
        << pages({ "00", "01", "0101", "02", "0201", "0202", "0203", "0204", "0205", "03" }) << "01"
        << "0205"
        << pages({ "00", "01=S02", "0101=S0201", "0102=S0202", "0103=S0203", "0104=S0204", "0105=S0205",
               "0106=S01", "010601=S0101", "02=S03" })
        << "0106";
    QTest::newRow("target 00: first top-level page")
        << pages({ "00", "01", "02", "0201", "03" }) << "02"
        << "00" << pages({ "00", "01=S02", "0101=S0201", "02=S01", "03" }) << "01";
    // "0100" is the place before the first child of 01, so the source becomes 0101 and the old
    // children move up by one.
    QTest::newRow("target before the first child (0100)")
        << pages({ "00", "01", "0101", "0102", "02", "0201" }) << "02"
        << "0100" << pages({ "00", "01", "0101=S02", "010101=S0201", "0102=S0101", "0103=S0102" }) << "0101";
    QTest::newRow("source equal to target changes nothing")
        << pages({ "00", "01", "02", "0201", "03" }) << "02"
        << "02" << pages({ "00", "01", "02", "0201", "03" }) << "02";
    QTest::newRow("last child behind its own previous sibling changes nothing")
        << pages({ "00", "01", "0101", "0102" }) << "0102"
        << "0101" << pages({ "00", "01", "0101", "0102" }) << "0102";
    // The source's old place is 99, so the place behind it would be 100. No sibling is there, and
    // only the move behind 00 renumbers the former 01 and its 98 remaining children to 02.
    QTest::newRow("source at position 99 leaves no gap to close") <<
        [] {
            IdMap m = pages({ "00", "01" });
            for (const QString& id : fullLevel(QStringLiteral("01"), 99))
                m.insert(id, QStringLiteral("S") + id);
            return m;
        }() << "0199"
                                                                  << "00" <<
        [] {
            IdMap m = pages({ "00", "01=S0199", "02=S01" });
            for (int i = 1; i <= 98; ++i)
                m.insert(QStringLiteral("02") + PageIds::two(i), QStringLiteral("S01") + PageIds::two(i));
            return m;
        }() << "01";
    // Moving within a full level keeps the count at 99: 06 to 10 move down to 05 to 09, and 10
    // takes S05.
    QTest::newRow("within a full level of 99 pages") <<
        [] {
            IdMap m = pages({ "00" });
            for (const QString& id : fullLevel(QString(), 99))
                m.insert(id, QStringLiteral("S") + id);
            return m;
        }() << "05"
                                                     << "10" <<
        [] {
            IdMap m = pages({ "00" });
            for (const QString& id : fullLevel(QString(), 99))
                m.insert(id, QStringLiteral("S") + id);
            for (int i = 5; i <= 9; ++i)
                m.insert(PageIds::two(i), QStringLiteral("S") + PageIds::two(i + 1));
            m.insert(QStringLiteral("10"), QStringLiteral("S05"));
            return m;
        }() << "10";
    QTest::newRow("deep subtree to the fourth level")
        << pages({ "00", "01", "0101", "02", "0201", "020101" }) << "0201"
        << "0101" << pages({ "00", "01", "0101", "0102=S0201", "010201=S020101", "02" }) << "0102";
}

void TestPageIds::move()
{
    QFETCH(IdMap, before);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(IdMap, after);
    QFETCH(QString, newId);
    const Fixture f(before);
    const IdPlan plan = planMove(f.rows, source, target);
    QVERIFY2(plan.problem == IdPlan::NoProblem, qPrintable(plan.problemText));
    QCOMPARE(f.apply(plan), after);
    QCOMPARE(plan.sourceNewId, newId);
    // The result must also be free of defects across the whole tree, which is what an empty parent
    // selects.
    QVERIFY(idDefects(idRows(f.apply(plan).keys()), QString()).isEmpty());
}

void TestPageIds::moveRefused_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("problem");
    // 02 already has 99 children, so another one would need position 100.
    QTest::newRow("onto a full level")
        << (QStringList { "00", "01", "0101" } + fullLevel(QStringLiteral("02"), 99) << "02") << "0101"
        << "0205" << int(IdPlan::Limit);
    QTest::newRow("behind position 99")
        << (QStringList { "00", "01", "0101" } + fullLevel(QStringLiteral("02"), 99) << "02") << "0101"
        << "0299" << int(IdPlan::Limit);
    // 0101 has a child, so at 02010102 that child would sit on a fifth level.
    QTest::newRow("a fifth level") << QStringList { "00", "01", "0101", "010101", "02", "0201", "020101",
        "02010101" } << "0101"
                                   << "02010101" << int(IdPlan::Limit);
    QTest::newRow("into its own subtree") << QStringList { "00", "01", "0101", "02" } << "01"
                                          << "0101" << int(IdPlan::Damaged);
    QTest::newRow("duplicate source") << QStringList { "00", "01", "01", "02" } << "01"
                                      << "02" << int(IdPlan::Damaged);
    // The home page is refused as a source, and "-01" is refused as a target.
    QTest::newRow("the home page") << QStringList { "00", "01" } << "00"
                                   << "01" << int(IdPlan::Damaged);
    QTest::newRow("target not a place") << QStringList { "00", "01", "02" } << "01"
                                        << "-01" << int(IdPlan::Damaged);
}

void TestPageIds::moveRefused()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(int, problem);
    const IdPlan plan = planMove(idRows(ids), source, target);
    QCOMPARE(int(plan.problem), problem);
    QVERIFY(!plan.problemText.isEmpty());
    // The reason is shown to the user: in English, no German word stays in it.
    AktSprache = QStringLiteral("ENG");
    const QString english = planMove(idRows(ids), source, target).problemText;
    AktSprache = QStringLiteral("GER");
    QVERIFY2(!english.contains(fixture::germanWords()), qPrintable(english));
    QVERIFY2(english.contains(fixture::englishWords()), qPrintable(english));
}

void TestPageIds::moveMatchesStepwiseRenumbering()
{
    // Random trees, now and then with a full level; random sources and targets as the dialog
    // makes them (a page, or the place before one). Where renumbering row by row gives a sound
    // tree, the plan gives the same IDs; where the plan refuses, row by row would not.
    QRandomGenerator rng(4711);
    int compared = 0, refused = 0;
    for (int round = 0; round < 4000; ++round) {
        QStringList ids { QStringLiteral("00") };
        std::function<void(const QString&, int)> grow = [&](const QString& parent, int depth) {
            // Top-level pages get 1 to 5 children, pages one or two levels down 0 to 3, deeper
            // pages 0 or 1. About one level in 30 is filled to 99 instead, and pages on a full
            // level get no children.
            int children = int(depth == 0 ? 1 + rng.bounded(5) : rng.bounded(depth >= 3 ? 2 : 4));
            if (rng.bounded(30) == 0)
                children = 99;
            for (int i = 1; i <= children; ++i) {
                const QString id = parent + PageIds::two(i);
                ids << id;
                // A length of 8 is the fourth level, so trees never grow a fifth.
                if (id.size() < 8 && children < 99)
                    grow(id, depth + 1);
            }
        };
        grow(QString(), 0);
        std::sort(ids.begin(), ids.end());
        // Index 0 after sorting is always "00", so the home page is never the source.
        const QString s = ids.at(1 + int(rng.bounded(qint64(ids.size() - 1))));
        const QString d = ids.at(int(rng.bounded(qint64(ids.size()))));
        QString t = d;
        // Half of the time the target is the place before d: "0103" becomes "0102", and "0101"
        // becomes "0100".
        if (rng.bounded(2) == 0) {
            const int before = PageIds::position(d) - 1;
            if (before < 0)
                continue; // before the home page: the dialog asks again
            t = PageIds::parentPart(d) + PageIds::two(before);
        }
        if (t.startsWith(s) && t.size() > s.size())
            continue; // into its own subtree: refused by the dialog

        const QStringList stepwise = stepwiseMove(ids, s, t);
        // Sound means that every ID is well formed and idDefects finds nothing in the whole tree.
        const bool sound = std::all_of(stepwise.cbegin(), stepwise.cend(), PageIds::isWellFormed)
            && idDefects(idRows(stepwise), QString()).isEmpty();
        const QList<PageIdRow> rows = idRows(ids);
        const IdPlan plan = planMove(rows, s, t);
        const QString what = QStringLiteral("%1 behind %2 in %3").arg(s, t, ids.join(u' '));
        // A refusal only counts when the row-by-row result would have been broken as well.
        if (plan.problem != IdPlan::NoProblem) {
            QVERIFY2(!sound, qPrintable(what));
            ++refused;
            continue;
        }
        if (!sound)
            continue; // a full level: the plan keeps every position within 99
        QStringList planned;
        // Rows keep their list order, so each planned ID lines up with the same index in stepwise.
        for (const PageIdRow& r : rows)
            planned << plan.renamed.value(r.rowid, r.id);
        QVERIFY2(planned == stepwise, qPrintable(what));
        ++compared;
    }
    // The thresholds make sure that the draws produced both many comparisons and many refusals.
    QVERIFY(compared > 1000);
    QVERIFY(refused > 100);
}

void TestPageIds::deletion_data()
{
    QTest::addColumn<IdMap>("before");
    QTest::addColumn<QString>("id");
    QTest::addColumn<IdMap>("after");
    // Deleting 0102 makes 0103 and its child move up to 0102 and 010201, and 0104 becomes 0103.
    QTest::newRow("0102 of 0101-0104 with a sub-page")
        << pages({ "00", "01", "0101", "0102", "0103", "010301", "0104", "02", "0201" }) << "0102"
        << pages({ "00", "01", "0101", "0102=S0103", "010201=S010301", "0103=S0104", "02", "0201" });
    QTest::newRow("only child") << pages({ "00", "01", "0101", "02", "0201", "0202" }) << "0101"
                                << pages({ "00", "01", "02", "0201", "0202" });
    QTest::newRow("last sibling") << pages({ "00", "01", "0101", "0102", "0103", "02" }) << "0103"
                                  << pages({ "00", "01", "0101", "0102", "02" });
    // The whole subtree of 01 is deleted, and 02 with 0201 and 03 move up by one.
    QTest::newRow("top-level page with its subtree")
        << pages({ "00", "01", "0101", "010101", "02", "0201", "03" }) << "01"
        << pages({ "00", "01=S02", "0101=S0201", "02=S03" });
    // Besides the deleted page's gap, the existing gap at 03 is closed as well: 04 and 0401 end as
    // 02 and 0201.
    QTest::newRow("a later sibling's gap is closed too") << pages({ "00", "01", "02", "04", "0401" }) << "01"
                                                         << pages({ "00", "01=S02", "02=S04", "0201=S0401" });
}

void TestPageIds::deletion()
{
    QFETCH(IdMap, before);
    QFETCH(QString, id);
    QFETCH(IdMap, after);
    const Fixture f(before);
    const IdPlan plan = planDelete(f.rows, id);
    QVERIFY2(plan.problem == IdPlan::NoProblem, qPrintable(plan.problemText));
    // Deleted rows drop out of the map, and the remaining rows take their renamed IDs.
    QCOMPARE(f.apply(plan), after);
}

void TestPageIds::defects_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("defects");
    QTest::newRow("clean") << QStringList { "00", "01", "0101", "0102", "02" } << "" << QStringList();
    QTest::newRow("gap at the top") << QStringList { "00", "01", "03" } << ""
                                    << QStringList { "Lücke unter 00" };
    QTest::newRow("gap below 01") << QStringList { "00", "01", "0102" } << ""
                                  << QStringList { "Lücke unter 01" };
    // With the parent "02", only the tree below 02 is checked, so the gap below 01 is not
    // reported.
    QTest::newRow("gap outside the scope")
        << QStringList { "00", "01", "0102", "02", "0201" } << "02" << QStringList();
    QTest::newRow("duplicate") << QStringList { "00", "01", "01" } << "" << QStringList { "mehrfach: 01" };
    QTest::newRow("orphan") << QStringList { "00", "01", "0201" } << ""
                            << QStringList { "ohne übergeordnete Seite: 0201" };
    QTest::newRow("marked ID") << QStringList { "00", "01", "M02" } << ""
                               << QStringList { "falsch gebildet: M02" };
    // A third digit group after 01 makes an ID that is not well formed, not a position 100.
    QTest::newRow("position 100") << QStringList { "00", "01", "0101", "01100" } << "01"
                                  << QStringList { "falsch gebildet: 01100" };
}

void TestPageIds::defects()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, parent);
    QFETCH(QStringList, defects);
    QCOMPARE(idDefects(idRows(ids), parent), defects);
}

QTEST_GUILESS_MAIN(TestPageIds)
#include "tst_pageids.moc"
