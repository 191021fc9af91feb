/*
 * Adds and deletes pages in the project database. AddNewPageId and newPageNodeText work only from
 * the tree key and child count, and nothing is stored until the page is saved. DelPage reads every
 * page ID row and counts the subtree to see whether the page is stored. It then asks the user and
 * plans the renumbering, and applies the plan in one transaction, which it rolls back on any
 * failure.
 */
#include "pages.h"

#include "globals.h"
#include "messages.h"
#include "pageids.h"
#include "projectdb.h"
#include "prompter.h"
#include "uilanguage.h"

#include <QSqlError>

std::optional<QString> AddNewPageId(const QString& aktSeitenKey, int childCount)
{
    if (aktSeitenKey.isEmpty())
        return std::nullopt;
    // The tree key is "@" followed by the ID, so dropping the first character leaves the ID.
    const QString id = aktSeitenKey.mid(1);
    if (id.size() >= PageIds::MaxLength) {
        GetMsg(19, AktSprache.trimmed());
        return std::nullopt;
    }
    if (childCount >= PageIds::MaxChildren) {
        GetMsg(20, AktSprache.trimmed());
        return std::nullopt;
    }
    // Children of the home page "@00" are top-level pages, so they take no prefix; key "@0102"
    // with 3 children gives "0102" followed by PageIds::two(4).
    const QString prefix = aktSeitenKey == QLatin1String("@00") ? QString() : id;
    return prefix + PageIds::two(childCount + 1);
}

QString newPageNodeText(const QString& newKey)
{
    // Key "0103" gives place 3 and "neue Seite 3"; a first child (place 1) gets the bare name.
    const int place = newKey.right(2).toInt();
    const QString name = uiText(QStringLiteral("neue Seite"), QStringLiteral("new page"));
    return place > 1 ? name + u' ' + QString::number(place) : name;
}

DeleteOutcome DelPage(const QString& key, const QString& pageName)
{
    const QString procedure = QStringLiteral("DelPage");
    if (key == QLatin1String("@00")) {
        GetMsg(21, AktSprache.trimmed());
        return DeleteOutcome::HomePage;
    }
    const QString id = key.mid(1);
    QSqlDatabase db = dbProjekt();
    if (!db.isValid()) {
        ReportFormA(QStringLiteral("Es ist kein Projekt geöffnet."), 91, procedure);
        return DeleteOutcome::Failed;
    }
    QString error;
    const QList<PageIdRow> rows = readPageIdRows(db, &error);
    if (!error.isEmpty()) {
        ReportFormA(error, 3078, procedure);
        return DeleteOutcome::Failed;
    }
    int subtree = 0;
    // Counts the page's own row plus every descendant row (IDs starting with its ID); 0 means the
    // page was never saved.
    for (const PageIdRow& r : rows)
        if (!id.isEmpty() && r.id.startsWith(id))
            ++subtree;
    if (subtree == 0)
        return DeleteOutcome::NotStored;
    // Anything but a clear Yes keeps the page.
    if (GetMsg(subtree == 1 ? 22 : 23, AktSprache.trimmed(), pageName, QStringLiteral("L")) != MsgBox::Yes)
        return DeleteOutcome::Declined;

    const IdPlan plan = planDelete(rows, id);
    if (plan.problem != IdPlan::NoProblem) {
        ReportFormA(plan.problemText, 0, QStringLiteral("ReorgPagesAfterDel"));
        return DeleteOutcome::Failed;
    }
    if (!db.transaction()) {
        ReportFormA(db.lastError().text(), db.lastError().nativeErrorCode().toInt(), procedure);
        return DeleteOutcome::Failed;
    }
    // Only the parent's level is renumbered, where the later siblings move up.
    const QList<IdScope> scopes { scopeOf(rows, PageIds::parentPart(id)) };
    if (!applyIdPlan(db, rows, plan, scopes, &error) || !db.commit()) {
        // applyIdPlan may fail without text, or commit may fail; then the database's last error is
        // reported instead.
        if (error.isEmpty())
            error = db.lastError().text();
        db.rollback();
        ReportFormA(error, 0, procedure);
        return DeleteOutcome::Failed;
    }
    return DeleteOutcome::Deleted;
}
