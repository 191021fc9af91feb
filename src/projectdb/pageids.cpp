/*
 * Holds the page-ID arithmetic and the machinery that changes IDs. planMove and planDelete replay
 * a change on an in-memory copy of the rows read by readPageIdRows, and finishPlan turns that copy
 * into an IdPlan of deletions and renames by rowid. applyIdPlan then runs the plan inside the
 * caller's transaction and guards each statement with the old ID. It reads the table back and
 * compares it with the plan, and finally uses idDefects on the given scopes to reject a change
 * that would damage a level that was sound before.
 */
#include "pageids.h"

#include "uilanguage.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <functional>

namespace PageIds {

QString parentPart(const QString& id)
{
    // For example, "010203" gives "0102", and "01" gives "".
    return id.size() >= 2 ? id.left(id.size() - 2) : QString();
}

QString treeParent(const QString& id)
{
    if (id == QLatin1String("00") || id.size() < 2)
        return QString();
    return id.size() == 2 ? QStringLiteral("00") : parentPart(id);
}

int position(const QString& id)
{
    if (id.size() < 2)
        return -1;
    const QChar a = id.at(id.size() - 2), b = id.at(id.size() - 1);
    // QChar::isDigit also accepts non-ASCII digits, whose code points lie above '9', so together
    // these tests allow only '0' to '9'. For example, "0107" gives 7 and "0100" gives 0.
    if (!a.isDigit() || !b.isDigit() || a.unicode() > '9' || b.unicode() > '9')
        return -1;
    return (a.unicode() - '0') * 10 + (b.unicode() - '0');
}

QString two(int k)
{
    // For example, 7 gives "07", 12 gives "12" and 100 gives "100". Negative numbers get no
    // padding, so -1 gives "-1".
    return k >= 0 && k < 10 ? QStringLiteral("0") + QString::number(k) : QString::number(k);
}

bool isWellFormed(const QString& id)
{
    if (id == QLatin1String("00"))
        return true;
    // An odd length, an empty ID or more than 8 characters fails before the groups are checked.
    if (id.isEmpty() || id.size() % 2 != 0 || id.size() > MaxLength)
        return false;
    for (qsizetype i = 0; i < id.size(); i += 2) {
        const QString group = id.mid(i, 2);
        // position() is 0 for a "00" group and -1 for non-digits, so "0100" and "01a2" fail while
        // "0102" passes.
        if (position(group) <= 0)
            return false;
    }
    return true;
}

} // namespace PageIds

using namespace PageIds;

QList<PageIdRow> readPageIdRows(QSqlDatabase db, QString* error)
{
    QList<PageIdRow> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT rowid, id FROM Seite ORDER BY id"))) {
        if (error)
            *error = q.lastError().text();
        return out;
    }
    while (q.next())
        out << PageIdRow { q.value(0).toLongLong(), q.value(1).isNull() ? QString() : q.value(1).toString() };
    return out;
}

namespace {

// The rows as the plan works on them: each row's current ID, changed step by step exactly as
// the database rows would be.
struct Work {
    QList<PageIdRow> rows;

    // Returns the indices of the rows whose current ID matches, sorted by that ID ascending or
    // descending. Rows with equal IDs keep their row order because the sort is stable.
    QList<int> select(const std::function<bool(const QString&)>& pred, bool descending = false) const
    {
        QList<int> out;
        for (int i = 0; i < rows.size(); ++i)
            if (pred(rows.at(i).id))
                out << i;
        std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
            return descending ? rows.at(a).id > rows.at(b).id : rows.at(a).id < rows.at(b).id;
        });
        return out;
    }
};

// Checks the final IDs of a plan: every changed ID well formed and unique.
void finishPlan(IdPlan& plan, const QList<PageIdRow>& before, const Work& w)
{
    // The count covers every final ID, changed or not, so a changed ID that collides with an
    // untouched row is caught too.
    QHash<QString, int> count;
    for (const PageIdRow& r : w.rows)
        ++count[r.id];
    QHash<qint64, QString> was;
    for (const PageIdRow& r : before)
        was.insert(r.rowid, r.id);
    for (const PageIdRow& r : w.rows) {
        // Only rows whose ID differs from before are checked and entered in renamed. The first
        // problem ends the check.
        if (r.id == was.value(r.rowid))
            continue;
        // This is where an ID deeper than four levels or a position of 100 turns into Limit. For
        // example, "01" + "100" gives the odd-length "01100".
        if (!isWellFormed(r.id)) {
            plan.problem = IdPlan::Limit;
            plan.problemText = uiText(QStringLiteral("Die Seite %1 bekäme die ungültige Nummer %2."), QStringLiteral("The page %1 would get the invalid number %2."))
                                   .arg(was.value(r.rowid), r.id);
            return;
        }
        if (count.value(r.id) > 1) {
            plan.problem = IdPlan::Damaged;
            plan.problemText = uiText(QStringLiteral("Die Seitennummer %1 käme mehrfach vor."), QStringLiteral("The page number %1 would occur more than once.")).arg(r.id);
            return;
        }
        plan.renamed.insert(r.rowid, r.id);
    }
}

} // namespace

IdPlan planMove(const QList<PageIdRow>& rows, const QString& s, const QString& t)
{
    IdPlan plan;
    Work w { rows };
    // The source is matched by exact ID, so its subtree rows are not counted here.
    const QList<int> sources = w.select([&](const QString& id) { return id == s; });
    if (sources.isEmpty())
        return plan; // nothing to move
    if (sources.size() > 1) {
        plan.problem = IdPlan::Damaged;
        plan.problemText = uiText(QStringLiteral("Die Seitennummer %1 kommt mehrfach vor."), QStringLiteral("The page number %1 occurs more than once.")).arg(s);
        return plan;
    }
    if (s == QLatin1String("00") || !isWellFormed(s)) {
        plan.problem = IdPlan::Damaged;
        plan.problemText = uiText(QStringLiteral("Die Seite %1 kann nicht verschoben werden."), QStringLiteral("The page %1 cannot be moved.")).arg(s);
        return plan;
    }
    const int posT = position(t);
    const QString pT = parentPart(t);
    // t may end in "00" (position 0), as in "0100", which means before the first child of "01".
    // "00" alone passes as the first top-level place. "0001" is refused because a top-level parent
    // part cannot be "00".
    if (posT < 0 || (!pT.isEmpty() && !isWellFormed(pT)) || (t.size() > 2 && pT == QLatin1String("00"))) {
        plan.problem = IdPlan::Damaged;
        plan.problemText = uiText(QStringLiteral("Das Ziel %1 ist keine Seitenposition."), QStringLiteral("The target %1 is no page position.")).arg(t);
        return plan;
    }
    // For example, s "01" with t "0103" is refused, while t equal to s is allowed.
    if (t.startsWith(s) && t.size() > s.size()) {
        plan.problem = IdPlan::Damaged;
        plan.problemText = uiText(QStringLiteral("Das Ziel %1 liegt unter der Seite %2."), QStringLiteral("The target %1 lies below the page %2.")).arg(t, s);
        return plan;
    }
    const int src = sources.first();
    plan.sourceRow = w.rows.at(src).rowid;

    // The source leaves its level: every later sibling moves up one place, with its subtree.
    const QString pS = parentPart(s);
    const int posS = position(s);
    // Shifts IDs on s's level, or below it, under the same parent prefix. For s "0102", "0105"
    // becomes "0104" and "010501" becomes "010401". "0101" and "02", which is shorter than s, stay
    // the same.
    auto afterRemoval = [&](const QString& id) {
        if (id.size() < s.size() || !id.startsWith(pS))
            return id;
        const int p = position(id.left(s.size()));
        if (p <= posS)
            return id;
        return pS + two(p - 1) + id.mid(s.size());
    };
    // t as it reads once the source has left; t equal to s means the place s had.
    const QString t2 = t == s ? pS + two(posS - 1) : afterRemoval(t);
    const QString pN = parentPart(t2);
    const int posT2 = position(t2);
    // For example, t2 "0199" would need position 100.
    if (posT2 + 1 > MaxChildren) {
        plan.problem = IdPlan::Limit;
        plan.problemText = uiText(QStringLiteral("Hinter der Position %1 ist kein Platz mehr."), QStringLiteral("There is no room left behind the position %1.")).arg(t);
        return plan;
    }
    // Trace with s "0102" and t "0105": after removal t reads "0104", so n is "0105". Old "0105"
    // becomes "0104" and stays in front of the moved page, while old "0106" goes to "0105" and
    // then back to "0106".
    const QString n = pN + two(posT2 + 1);
    // The source joins the level behind t2: every later page there moves down one place.
    auto afterInsertion = [&](const QString& id) {
        // t2 is in post-removal coordinates, which is why afterInsertion is applied to
        // afterRemoval's result and not to the original ID.
        if (id.size() < t2.size() || !id.startsWith(pN))
            return id;
        const int p = position(id.left(t2.size()));
        if (p <= posT2)
            return id;
        return pN + two(p + 1) + id.mid(t2.size());
    };
    // Each row is changed once and read before that change, so the startsWith(s) test sees
    // original IDs. s and its subtree take the prefix n, and every other row goes through both
    // shifts.
    for (int i = 0; i < w.rows.size(); ++i) {
        const QString id = w.rows.at(i).id;
        if (id.startsWith(s))
            w.rows[i].id = n + id.mid(s.size());
        else
            w.rows[i].id = afterInsertion(afterRemoval(id));
    }
    plan.sourceNewId = n;
    finishPlan(plan, rows, w);
    return plan;
}

IdPlan planDelete(const QList<PageIdRow>& rows, const QString& id)
{
    IdPlan plan;
    if (id == QLatin1String("00") || !isWellFormed(id)) {
        plan.problem = IdPlan::Damaged;
        plan.problemText = uiText(QStringLiteral("Die Seite %1 kann nicht gelöscht werden."), QStringLiteral("The page %1 cannot be deleted.")).arg(id);
        return plan;
    }
    Work w;
    QList<PageIdRow> kept;
    for (const PageIdRow& r : rows) {
        // The page and every row whose ID begins with it are deleted.
        if (r.id.startsWith(id))
            plan.deleted << r.rowid;
        else
            w.rows << r;
    }
    if (plan.deleted.isEmpty())
        return plan;
    // The survivors before renumbering serve as the "before" of finishPlan, so renamed compares
    // against their unshifted IDs.
    kept = w.rows;

    // ReorgPagesAfterDel: each later sibling takes the free place, with its subtree.
    QString f = id;
    const int len = id.size();
    const QString p = parentPart(id);
    // Every ID of the deleted page's length except "00", in ascending order, across all parents.
    const QList<int> level
        = w.select([&](const QString& x) { return x.size() == len && x != QLatin1String("00"); });
    // f is the free place. Lower IDs are skipped, and the loop stops at the first ID under a later
    // parent. Deleting "0102" with siblings "0103" and "0104" gives "0103" to "0102", then
    // "010301" to "010201", then "0104" to "0103".
    for (int i : level) {
        const QString o = w.rows.at(i).id;
        if (o < f)
            continue;
        if (parentPart(o) > p)
            break;
        // ReorgUnderPagesAfterDel(len, o, f)
        for (int k : w.select([&](const QString& x) { return x.left(len) == o && x.size() > len; }))
            w.rows[k].id = f.trimmed() + w.rows.at(k).id.mid(len).trimmed();
        w.rows[i].id = f;
        f = o;
    }
    finishPlan(plan, kept, w);
    return plan;
}

QStringList idDefects(const QList<PageIdRow>& rows, const QString& parentIn)
{
    // The home page "00" stands for the whole tree, the same as "".
    const QString parent = parentIn == QLatin1String("00") ? QString() : parentIn;
    QStringList out;
    QHash<QString, int> count;
    QList<QString> scope;
    for (const PageIdRow& r : rows) {
        // Only strict descendants count; in the whole-tree case "00" is excluded as well. A
        // duplicate ID is added to scope once for each occurrence.
        if (!r.id.startsWith(parent) || r.id.size() <= parent.size())
            continue;
        if (parent.isEmpty() && r.id == QLatin1String("00"))
            continue;
        scope << r.id;
        ++count[r.id];
    }
    QHash<QString, QList<int>> childPositions;
    // An ID whose parent part is neither the scope's parent nor an ID in scope is reported as
    // having no parent.
    childPositions.insert(parent, {});
    for (const QString& id : scope)
        childPositions.insert(id, {});
    // Iterating the distinct IDs reports each duplicate once.
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        const QString& id = it.key();
        if (!isWellFormed(id)) {
            out << uiText(QStringLiteral("falsch gebildet: "), QStringLiteral("badly formed: ")) + id;
            continue;
        }
        if (it.value() > 1)
            out << QStringLiteral("mehrfach: ") + id;
        const QString up = parentPart(id);
        if (!childPositions.contains(up))
            out << uiText(QStringLiteral("ohne übergeordnete Seite: "), QStringLiteral("without a parent page: ")) + id;
        else
            childPositions[up] << position(id);
    }
    for (auto it = childPositions.begin(); it != childPositions.end(); ++it) {
        QList<int>& pos = it.value();
        // After sorting and removing duplicates, the positions must be exactly 1..k. For {1, 2,
        // 4}, index 2 holds 4 instead of 3, so one gap is reported for that parent. An empty list
        // reports nothing.
        std::sort(pos.begin(), pos.end());
        pos.erase(std::unique(pos.begin(), pos.end()), pos.end());
        for (int i = 0; i < pos.size(); ++i)
            if (pos.at(i) != i + 1) {
                out << uiText(QStringLiteral("Lücke unter "), QStringLiteral("gap below "))
                        + (it.key().isEmpty() ? QStringLiteral("00") : it.key());
                break;
            }
    }
    // Sorting makes the result independent of QHash order.
    std::sort(out.begin(), out.end());
    return out;
}

IdScope scopeOf(const QList<PageIdRow>& rows, const QString& parentId)
{
    IdScope s;
    // parentRow stays -1 when no row has parentId, and the check afterwards then uses parentId
    // unchanged.
    if (parentId.isEmpty() || parentId == QLatin1String("00"))
        return s;
    s.parentId = parentId;
    for (const PageIdRow& r : rows)
        if (r.id == parentId) {
            s.parentRow = r.rowid;
            break;
        }
    return s;
}

bool applyIdPlan(QSqlDatabase db, const QList<PageIdRow>& before, const IdPlan& plan,
    const QList<IdScope>& scopes, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    QHash<qint64, QString> was;
    for (const PageIdRow& r : before)
        was.insert(r.rowid, r.id);

    // Each statement matches both rowid and old ID and must hit exactly one row, so a row changed
    // since the read makes the whole apply fail.
    QSqlQuery del(db);
    del.prepare(QStringLiteral("DELETE FROM Seite WHERE rowid = ? AND id = ?"));
    for (qint64 row : plan.deleted) {
        del.addBindValue(row);
        del.addBindValue(was.value(row));
        if (!del.exec())
            return fail(del.lastError().text());
        if (del.numRowsAffected() != 1)
            return fail(uiText(QStringLiteral("Die Seite %1 wurde inzwischen verändert."), QStringLiteral("The page %1 was changed in the meantime.")).arg(was.value(row)));
    }
    // Marked first, so that no two rows ever share an ID on the way.
    QSqlQuery upd(db);
    upd.prepare(QStringLiteral("UPDATE Seite SET id = ? WHERE rowid = ? AND id = ?"));
    QList<qint64> order = plan.renamed.keys();
    // Sorting the rowids makes the order of statements fixed.
    std::sort(order.begin(), order.end());
    for (qint64 row : order) {
        upd.addBindValue(QStringLiteral("M") + plan.renamed.value(row));
        upd.addBindValue(row);
        upd.addBindValue(was.value(row));
        if (!upd.exec())
            return fail(upd.lastError().text());
        if (upd.numRowsAffected() != 1)
            return fail(uiText(QStringLiteral("Die Seite %1 wurde inzwischen verändert."), QStringLiteral("The page %1 was changed in the meantime.")).arg(was.value(row)));
    }
    // The second pass finds each row by its marked value. For example, row 6 goes from "M0103" to
    // "0103".
    for (qint64 row : order) {
        upd.addBindValue(plan.renamed.value(row));
        upd.addBindValue(row);
        upd.addBindValue(QStringLiteral("M") + plan.renamed.value(row));
        if (!upd.exec())
            return fail(upd.lastError().text());
        if (upd.numRowsAffected() != 1)
            return fail(
                uiText(QStringLiteral("Die Seite %1 wurde inzwischen verändert."), QStringLiteral("The page %1 was changed in the meantime.")).arg(plan.renamed.value(row)));
    }

    // Read back and compare with the plan.
    QString readError;
    // The read-back runs inside the same open transaction, so it sees the uncommitted changes.
    const QList<PageIdRow> after = readPageIdRows(db, &readError);
    if (!readError.isEmpty())
        return fail(readError);
    // The expected state is the old IDs, without the deleted rows and with the renamed rows' new
    // IDs.
    QHash<qint64, QString> expected = was;
    for (qint64 row : plan.deleted)
        expected.remove(row);
    for (auto it = plan.renamed.cbegin(); it != plan.renamed.cend(); ++it)
        expected.insert(it.key(), it.value());
    if (after.size() != expected.size())
        return fail(uiText(QStringLiteral("Die Zahl der Seiten stimmt nach der Änderung nicht."), QStringLiteral("The number of pages is wrong after the change.")));
    QHash<qint64, QString> now;
    for (const PageIdRow& r : after) {
        if (r.id.startsWith(u'M'))
            return fail(uiText(QStringLiteral("Die markierte Seitennummer %1 ist übrig geblieben."), QStringLiteral("The marked page number %1 was left over.")).arg(r.id));
        // A rowid the plan does not know gets the default "\x01", which a well-formed ID never
        // equals.
        if (expected.value(r.rowid, QStringLiteral("\x01")) != r.id)
            return fail(uiText(QStringLiteral("Die Seite %1 hat nicht die geplante Nummer."), QStringLiteral("The page %1 does not have the planned number.")).arg(r.id));
        now.insert(r.rowid, r.id);
    }
    for (const IdScope& s : scopes) {
        if (!idDefects(before, s.parentId).isEmpty())
            continue; // faults that were there before are not this change's doing
        // The parent is found again by its row. For example, row 7, once "0103" and now "0102", is
        // checked under "0102". A top scope uses "".
        const QString parentNow = s.parentRow < 0 ? s.parentId : now.value(s.parentRow);
        const QStringList defects = idDefects(after, parentNow);
        if (!defects.isEmpty())
            return fail(
                uiText(QStringLiteral("Die Seitennummern wären fehlerhaft: "), QStringLiteral("The page numbers would be faulty: ")) + defects.join(QStringLiteral(", ")));
    }
    return true;
}
