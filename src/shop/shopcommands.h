#pragma once

#include "ordertext.h"
#include "shopsettings.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

class HtmlEditor;

// What the shop commands need of the main window: its editor, its mode, and the page's
// script box.
class ShopPage
{
public:
    virtual ~ShopPage() = default;
    // The editing control of the page; nullptr when there is none.
    virtual HtmlEditor *editor() = 0;
    // The editor holds the site header, not a page.
    virtual bool headerMode() const = 0;
    // Shows the editor when the page's source is shown, taking the source into the editor,
    // so that an insertion is not dropped by the next switch or save.
    virtual void showEditor() = 0;
    // The page's script box; a change marks the page as changed.
    virtual QString pageScript() const = 0;
    virtual void setPageScript(const QString &script) = 0;
    // The main window's caption ("Galvora: " followed by the page's heading).
    virtual QString windowCaption() const = 0;
    // The file names of the site's pages, as the export writes them.
    virtual QStringList sitePageFiles() const = 0;
};

// How a shop command ended.
enum class ShopCommandStatus {
    Done,
    NoEditor,          // no editor or no page
    HeaderMode,        // the editor holds the site header: nothing changed
    ControlSelection,  // an object is selected as a whole: nothing changed
    BadShopId,         // detail: why
    BadBasketPage,     // detail: why
    FormOnPage,        // the article's form is in the page already: nothing changed
};

struct ShopCommandResult
{
    ShopCommandStatus status = ShopCommandStatus::Done;
    QString detail;
    QString html;      // what was inserted
    int count = 0;     // rebuilt forms
    std::optional<qint64> lastFound; // the last article a rebuild found
    // Done in basket mode, but the basket page named by the forms is no page of the site.
    QString basketPageOutsideSite;
};

// Checks of the settings a command writes into the page: the shop ID always, the basket
// page of the chosen language in basket mode. The detail is in the user-interface language
// (AktSprache).
ShopCommandResult checkShopSettings(const ShopSettings &settings, bool withBasketPage);

// Inserts the article's order form at the editor's cursor (after the form the cursor is in,
// if any) and adds the script references to the page.
ShopCommandResult insertOrderForm(ShopPage &page, const OrderArticle &article, const ShopSettings &settings,
                                  const QLocale &locale);
// Inserts the basket block the same way and adds the script references.
ShopCommandResult insertBasketBlock(ShopPage &page, const ShopSettings &settings);

// Rebuilds every order form of the page ("form" + digits) whose article lookup finds, in
// document order, with the current settings; adds the script references when one was
// rebuilt. lookup answers the article (and makes it the shop window's current one).
using ArticleLookup = std::function<std::optional<OrderArticle>(qint64 nummer)>;
ShopCommandResult rebuildOrderForms(ShopPage &page, const ShopSettings &settings, const QLocale &locale,
                                    const ArticleLookup &lookup);
// The report of a rebuild.
QString rebuildReport(int count);
// The message of a failure to read or write the shop's data, with the error's text.
QString dataErrorReport(const QString &error);
