/*
 * Finds the basket pages that the order buttons in the project's pages lead to, and reports those
 * that are not files of the site. basketPagesCalled takes the last quoted argument of each
 * artikelinwako call out of the page HTML. basketPagesOutsideSite applies it to every page of
 * table Seite that holds such a call and keeps the names missing from siteFiles.
 */
#include "basketpages.h"

#include "projectdb.h"
#include "scripttext.h"

#include <QRegularExpression>
#include <QSqlQuery>

QStringList basketPagesCalled(const QString &html)
{
    // artikelinwako(number, 'name', euro, dollar, quantity, 'DEU' or 'ENG', 'basket page')
    static const QRegularExpression call(
        QStringLiteral(R"(artikelinwako\(\s*\d*\s*,\s*'(?:[^'\\]|\\.)*'\s*,[^,]*,[^,]*,[^,]*,\s*'(?:DEU|ENG)'\s*,\s*'((?:[^'\\]|\\.)*)'\s*\))"));
    QStringList pages;
    // Each name is unescaped, trimmed and kept once, in order of first appearance. A call whose
    // language is not DEU or ENG is not matched.
    for (auto it = call.globalMatch(html); it.hasNext();) {
        const QString page = ScriptText::decodeEscapes(it.next().captured(1)).trimmed();
        if (!pages.contains(page))
            pages << page;
    }
    return pages;
}

bool isSitePage(const QString &basketPage, const QStringList &siteFiles)
{
    return siteFiles.contains(basketPage.trimmed());
}

QList<BasketPageOutsideSite> basketPagesOutsideSite(const QStringList &siteFiles)
{
    QList<BasketPageOutsideSite> outside;
    QSqlQuery q(dbProjekt());
    q.setForwardOnly(true);
    // A failing query gives an empty list, the same as a project without basket pages.
    if (!q.exec(QStringLiteral("SELECT id, html FROM Seite WHERE instr(html, 'artikelinwako(') > 0 ORDER BY id")))
        return outside;
    while (q.next())
        for (const QString &page : basketPagesCalled(q.value(1).toString()))
            if (!isSitePage(page, siteFiles))
                outside << BasketPageOutsideSite { q.value(0).toString(), page };
    return outside;
}

QString basketPageOutsideSiteText(const QString &basketPage)
{
    return QStringLiteral("Die Bestellknöpfe führen zur Warenkorbseite \"") + basketPage
        + QStringLiteral("\", die keine Seite dieser Website ist.");
}
