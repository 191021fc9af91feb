#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Where the order buttons of the site send their visitors: the basket page named in each
// order form's script (the last argument of artikelinwako), and whether it is a page of the
// site. Headless; the site export uses it too, so it needs nothing of the export.

// The basket pages that the order forms of a page's HTML lead to, script escapes undone, in
// order and without repeats.
QStringList basketPagesCalled(const QString &html);

// True when basketPage is one of the site's page files (the names the export writes; a web
// server tells letter case apart, so the comparison does too).
bool isSitePage(const QString &basketPage, const QStringList &siteFiles);

struct BasketPageOutsideSite
{
    QString pageId;     // the page whose order forms lead there
    QString basketPage; // the basket page named
};

// The order forms of the open project's pages that lead to a basket page that is none of
// siteFiles, in page order; empty when the project cannot be read.
QList<BasketPageOutsideSite> basketPagesOutsideSite(const QStringList &siteFiles);

// The export's problem text for a basket page that is no page of the site.
QString basketPageOutsideSiteText(const QString &basketPage);
