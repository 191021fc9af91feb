#pragma once

// The numbered messages of the shop window and the auction helpers.
inline constexpr int kMsgShopBadShopId = 390;     // the shop ID is refused (reason at R)
inline constexpr int kMsgShopBadBasketPage = 391; // a basket page name is refused (reason at R)
inline constexpr int kMsgShopFormOnPage = 392;    // the article's form is in the page already
inline constexpr int kMsgShopHeaderMode = 393;    // the editor holds the site header
inline constexpr int kMsgShopPendingEdits = 394;  // save the changed article? (Yes, No, Cancel)
inline constexpr int kMsgShopNoArticle = 395;     // no article to insert
inline constexpr int kMsgAuctionBadNumber = 396;  // the item number is not digits only
inline constexpr int kMsgAuctionReplaceScript = 397; // replace the script box? (Yes, No)
inline constexpr int kMsgAuctionNothingCopied = 398; // the exported page held no body
inline constexpr int kMsgShopBasketPageOutsideSite = 399; // the basket page is no page of the site (name at R)
