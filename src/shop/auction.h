#pragma once

#include <QString>

#include <optional>

// The auction helpers: the auction site's two addresses, the redirect to an item, and the
// part of an exported page that goes into an auction listing.

// The auction site's category listing and the scheme and host of its item pages.
QString auctionCategoriesAddress();
QString auctionItemHost();

// Why an item number cannot be used ("" when it can): digits only, at least one. The reason
// is in the user-interface language lang ("GER" or "ENG").
QString itemNumberProblem(const QString &itemNumber, const QString &lang = QStringLiteral("GER"));
// The forwarding tag to the item (the number checked first).
QString redirectTag(const QString &itemNumber);
// True when the script box holds something else than blanks or the redirect tag of an
// item: replacing it then asks first.
bool scriptHoldsOtherText(const QString &script);

// The file the export writes for a page: base layout 0 (the standard layout) by its own
// rule, every other base layout by the template generator's.
QString exportedPageFileName(int baseLayout, const QString &id, const std::optional<QString> &dateiname);

// The style and body lines of an exported page's text: from the first line that holds
// "<style" (or, when no line does, the first that holds "<body") up to and including the next
// line that holds "</body", without lines holding "</head"; a later "<style" line starts again.
// Tags are found in any letter case; every copied line ends in CR LF.
QString auctionText(const QString &pageText);
// The text of an exported page file (Windows-1252); nullopt when it cannot be read.
std::optional<QString> readExportedPage(const QString &path);
