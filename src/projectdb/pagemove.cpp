/*
 * Carries out a page move for the move dialog. effectiveMoveTarget turns the "under" mode into a
 * concrete place, and two checks compute from the move globals the number of pages on the new
 * level and the depth the moved subtree would reach. MovePage plans the move with planMove and
 * applies it in one transaction. MoveDialogLogic maps the option buttons and the Move button onto
 * MoveZielId, MoveModus, MoveErfolgt and MoveGeschobenId.
 */
#include "pagemove.h"

#include "globals.h"
#include "messages.h"
#include "movestate.h"
#include "neuemodule.h"
#include "pageids.h"
#include "projectdb.h"
#include "projecthost.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace PageIds;

namespace {
// two() with the sign the "00" format gives a negative number: -1 -> "-01".
QString signedTwo(int k)
{
    // For example, -1 gives "-01" and -5 gives "-05".
    return k < 0 ? QStringLiteral("-") + two(-k) : two(k);
}

// The ID of the last direct child of parent ("00": the last top-level page); "" when there
// is none; nullopt on failure.
std::optional<QString> lastChild(const QString& parent)
{
    QSqlQuery q(dbProjekt());
    if (parent == QLatin1String("00")) {
        // The IDs on one level all have the same length, so max(id) is the highest position.
        q.prepare(QStringLiteral("SELECT max(id) FROM Seite WHERE length(id) = 2 AND id <> '00'"));
    } else {
        q.prepare(QStringLiteral("SELECT max(id) FROM Seite WHERE substr(id, 1, ?) = ? AND length(id) = ?"));
        q.addBindValue(int(parent.size()));
        q.addBindValue(sqlText(parent));
        q.addBindValue(int(parent.size() + 2));
    }
    if (!q.exec() || !q.next())
        return std::nullopt;
    // With no children, max() is NULL, which gives "".
    return q.value(0).isNull() ? QString() : q.value(0).toString();
}

// The ID the moved page gets directly behind t (before any renumbering of its new level).
QString newIdBehind(const QString& t)
{
    const int p = position(t);
    // For example, "0104" gives "0105", "0100" gives "0101" and "00" gives "01".
    return p < 0 ? QString() : parentPart(t) + two(p + 1);
}

// The checks' view of the target: the dialog's "-01" (before the home page) stands for the
// first top-level place.
QString checkedTarget()
{
    const QString t = MoveZielId.trimmed();
    // "-01" comes from the "before" option on the home page "00".
    if (t == QLatin1String("-01"))
        return QStringLiteral("00");
    return effectiveMoveTarget(t, MoveModus);
}
} // namespace

QString effectiveMoveTarget(const QString& t, int mode)
{
    if (mode != 2)
        return t;
    if (!dbProjekt().isValid())
        return QString();
    const auto last = lastChild(t);
    if (!last)
        return QString();
    if (!last->isEmpty())
        return *last;
    // With children, the move goes behind the last one: last "010302" gives n "010303". Without
    // children, "0103" becomes "010300", so the page lands at "010301". The home page stays "00",
    // which means the first top-level place "01".
    return t == QLatin1String("00") ? t : t + QStringLiteral("00");
}

int PruefeMaxAnzahlEintraege()
{
    const QString procedure = QStringLiteral("PrüfeMaxAnzahlEinträge");
    const QString s = MoveQuelleId.trimmed();
    const QString t = checkedTarget();
    const QString n = newIdBehind(t);
    if (!dbProjekt().isValid() || n.isEmpty()) {
        ReportFormB(QStringLiteral("Das Ziel der Verschiebung ist unbekannt."), procedure);
        return -1;
    }
    const QString level = parentPart(n); // "" for the top level
    QSqlQuery q(dbProjekt());
    // Siblings on the new level are counted without the source, because it leaves its place, plus
    // one for the moved page. A full level of 99 gives 100.
    if (level.isEmpty()) {
        q.prepare(
            QStringLiteral("SELECT count(*) FROM Seite WHERE length(id) = 2 AND id <> '00' AND id <> ?"));
        q.addBindValue(sqlText(s));
    } else {
        q.prepare(QStringLiteral(
            "SELECT count(*) FROM Seite WHERE substr(id, 1, ?) = ? AND length(id) = ? AND id <> ?"));
        q.addBindValue(int(level.size()));
        q.addBindValue(sqlText(level));
        q.addBindValue(int(level.size() + 2));
        q.addBindValue(sqlText(s));
    }
    if (!q.exec() || !q.next()) {
        ReportFormB(q.lastError().text(), procedure);
        return -1;
    }
    return q.value(0).toInt() + 1;
}

int PruefeUeberschreitungDerEbenen()
{
    const QString procedure = QStringLiteral("PrüfeÜberschreitungDerEbenen");
    const QString s = MoveQuelleId.trimmed();
    const QString n = newIdBehind(checkedTarget());
    // When n is empty, the query is skipped and the check fails.
    const int longest = n.isEmpty() ? -1 : ChildrenLen(s);
    if (longest < 0) {
        ReportFormB(QStringLiteral("Die Tiefe der Seite %1 ist unbekannt.").arg(s), procedure);
        return -1;
    }
    // For s "01" with deepest descendant "010203", depth is (6-2)/2 = 2. With n "0104", the result
    // is 2 + 2 = 4 levels.
    const int depth = longest > 0 ? (longest - int(s.size())) / 2 : 0;
    return int(n.size()) / 2 + depth;
}

bool MovePage(const QString& s, const QString& t, int mode, QString* newId)
{
    const QString procedure = QStringLiteral("MovePage");
    if (newId)
        newId->clear();
    QSqlDatabase db = dbProjekt();
    if (!db.isValid()) {
        ReportFormA(noProjectText(), 91, procedure);
        return false;
    }
    const QString target = effectiveMoveTarget(t, mode);
    QString error;
    // Rows are read only when the target is known.
    const QList<PageIdRow> rows = target.isEmpty() ? QList<PageIdRow>() : readPageIdRows(db, &error);
    if (target.isEmpty() || !error.isEmpty()) {
        GetMsg(42, AktSprache.trimmed());
        ReportFormA(error.isEmpty() ? QStringLiteral("Das Ziel ist unbekannt.") : error, 3078, procedure);
        return false;
    }
    const IdPlan plan = planMove(rows, s, target);
    // Limit shows message 39, the same message the dialog uses when a check refuses, without a
    // ReportFormA.
    if (plan.problem == IdPlan::Limit) {
        GetMsg(39, AktSprache.trimmed());
        return false;
    }
    if (plan.problem != IdPlan::NoProblem) {
        ReportFormA(plan.problemText, 0, procedure);
        return false;
    }
    // A source ID that matches no row counts as success with nothing changed.
    if (plan.sourceRow < 0)
        return true; // no such page: nothing to move
    if (!db.transaction()) {
        GetMsg(42, AktSprache.trimmed());
        ReportFormA(db.lastError().text(), db.lastError().nativeErrorCode().toInt(), procedure);
        return false;
    }
    // The scopes are the old parent of s and the parent of the target place; a top-level place
    // means the whole tree.
    const QList<IdScope> scopes { scopeOf(rows, parentPart(s)), scopeOf(rows, parentPart(target)) };
    if (!applyIdPlan(db, rows, plan, scopes, &error) || !db.commit()) {
        // When applyIdPlan succeeded but commit failed, the error comes from the database.
        if (error.isEmpty())
            error = db.lastError().text();
        db.rollback();
        GetMsg(42, AktSprache.trimmed());
        ReportFormA(error, 0, procedure);
        return false;
    }
    if (newId)
        *newId = plan.sourceNewId;
    return true;
}

// ---- the dialog's logic ----

void MoveDialogLogic::Form_Load()
{
    // The dropped-on ID is kept so that switching options always starts from it, not from an
    // earlier MoveZielId. Option 1, behind, is the default.
    m_dropTarget = MoveZielId;
    MoveGeschobenId.clear();
    optMove_Click(1);
}

void MoveDialogLogic::optMove_Click(int index)
{
    MoveModus = index;
    if (index == 0) {
        const QString d = m_dropTarget.trimmed();
        // "Before" means behind the previous position. A drop on "0103" gives "0102", on "0101"
        // gives "0100", and on "00" gives "-01".
        MoveZielId = parentPart(d) + signedTwo(position(d) - 1);
    } else {
        MoveZielId = m_dropTarget;
    }
}

QString MoveDialogLogic::targetId() const
{
    return MoveZielId;
}

MoveDialogLogic::Result MoveDialogLogic::btnMove_Click()
{
    const QString s = MoveQuelleId.trimmed();
    const QString t = MoveZielId.trimmed();
    auto refuse = [](int msg) {
        GetMsg(msg, AktSprache.trimmed());
        MoveErfolgt = false;
        return Result::Refused;
    };
    auto failedCheck = [] {
        MoveErfolgt = false;
        return Result::Refused;
    };

    const int count = PruefeMaxAnzahlEintraege();
    if (count < 0)
        return failedCheck();
    if (count > MaxChildren)
        return refuse(39);
    // These checks use MoveZielId, not the effective target: a target inside the source's subtree
    // is refused, and so is "under" the source itself.
    if ((s.size() < t.size() && t.startsWith(s)) || (MoveModus == 2 && t == s))
        return refuse(40);
    const int level = PruefeUeberschreitungDerEbenen();
    if (level < 0)
        return failedCheck();
    // A depth beyond MaxLength / 2 = 4 levels is refused.
    if (level > MaxLength / 2)
        return refuse(39);
    if (t == QLatin1String("-01")) {
        GetMsg(41, AktSprache.trimmed());
        // The checks above already treated "-01" as "00", so a second press moves the page to the
        // first top-level place.
        MoveZielId = QStringLiteral("00");
        return Result::StayOpen;
    }

    projectHost().setMoveBusy(true);
    QString newId;
    const bool ok = MovePage(DragQuelleId.trimmed(), t, MoveModus, &newId);
    MoveGeschobenId = ok ? newId : QString();
    // Whatever the result, the current page key becomes the drop node's key.
    projectHost().setAktSeitenKey(DropZielKey);
    projectHost().setMoveBusy(false);
    // MoveErfolgt keeps the value the drop gave it, so a failed move also leads to a rebuild of
    // the tree.
    return ok ? Result::Moved : Result::MoveFailed;
}

void MoveDialogLogic::btnCancel_Click()
{
    // Clearing it tells the tree that no rebuild is needed.
    MoveErfolgt = false;
    projectHost().restoreDropHighlight();
}
