/*
 * Runs the shop commands of the main window against a ShopPage. Each command first needs an editor
 * that is not in header mode, and shows it, then checks the shop settings, then builds its HTML
 * with the ordertext functions. insertAtCaret places new HTML after the outermost form around the
 * caret, or pastes it at the caret, while a rebuild replaces matching forms in place. Both an
 * insertion and a rebuild that changed at least one form then append the shop script references to
 * the page's script box. In basket mode, a Done result also names a basket page that is not among
 * the site's pages.
 */
#include "shopcommands.h"

#include "basketpages.h"
#include "globals.h"
#include "htmleditor.h"

namespace {

// The outermost form around the caret, or null: a form put inside a form is lost when the
// page is read again.
HtmlElement formAroundCaret(HtmlEditor &editor)
{
    // Walks from the caret element up to the root and overwrites form at each match, so the last
    // match wins. With form b nested in form a and the caret in b, the result is a.
    HtmlElement form;
    for (HtmlElement e = editor.caretElement(); !e.isNull(); e = e.parentElement())
        if (e.tagName() == QLatin1String("form"))
            form = e;
    return form;
}

// The common start of the commands: an editor with a page, shown.
std::optional<ShopCommandResult> notPossible(ShopPage &page)
{
    // A missing editor is reported before header mode. showEditor runs only when both checks pass,
    // so a refused command leaves the view as it was.
    if (!page.editor())
        return ShopCommandResult{ ShopCommandStatus::NoEditor, {}, {}, 0, {} };
    if (page.headerMode())
        return ShopCommandResult{ ShopCommandStatus::HeaderMode, {}, {}, 0, {} };
    page.showEditor();
    return std::nullopt;
}

// Notes a basket page that is no page of the site on a done basket-mode command.
ShopCommandResult withBasketPageCheck(ShopCommandResult result, ShopPage &page, const ShopSettings &settings)
{
    // Only a Done result gets the note, and only in basket mode. The name is trimmed, as
    // basketPageProblem trims it.
    if (result.status == ShopCommandStatus::Done && settings.warenkorb
        && !isSitePage(settings.wakoSeite(), page.sitePageFiles()))
        result.basketPageOutsideSite = settings.wakoSeite().trimmed();
    return result;
}

void addReferences(ShopPage &page)
{
    // Nothing is written when the script already mentions gvrshop.js. A second insertion therefore
    // neither adds the references again nor marks the page as changed through the script box.
    if (const std::optional<QString> script = withShopScriptReferences(page.pageScript()))
        page.setPageScript(*script);
}

ShopCommandResult insertAtCaret(ShopPage &page, const QString &html)
{
    HtmlEditor &editor = *page.editor();
    // A whole-object selection is refused before anything is touched, including the script
    // references.
    if (editor.selectionType() == QLatin1String("Control"))
        return { ShopCommandStatus::ControlSelection, {}, {}, 0, {} };
    const HtmlElement form = formAroundCaret(editor);
    // Placing the HTML after the outer form keeps it out of every form: the form's outer HTML is
    // replaced by itself followed by html.
    if (!form.isNull())
        form.setOuterHTML(form.outerHTML() + html);
    else
        editor.pasteHTML(html);
    addReferences(page);
    // count stays 0 and lastFound empty. html hands back exactly what went into the page.
    return { ShopCommandStatus::Done, {}, html, 0, {} };
}

} // namespace

ShopCommandResult checkShopSettings(const ShopSettings &settings, bool withBasketPage)
{
    // The shop ID is checked first, so when both values are wrong only its problem is reported.
    if (const QString problem = shopIdProblem(settings.shopId, AktSprache); !problem.isEmpty())
        return { ShopCommandStatus::BadShopId, problem, {}, 0, {} };
    if (withBasketPage)
        if (const QString problem = basketPageProblem(settings.wakoSeite(), AktSprache); !problem.isEmpty())
            return { ShopCommandStatus::BadBasketPage, problem, {}, 0, {} };
    // The default result is Done with an empty detail, which every caller reads as passing.
    return {};
}

ShopCommandResult insertOrderForm(ShopPage &page, const OrderArticle &article, const ShopSettings &settings,
                                  const QLocale &locale)
{
    if (auto refused = notPossible(page))
        return *refused;
    // The basket page is checked only in basket mode, the mode in which the form refers to it.
    if (ShopCommandResult check = checkShopSettings(settings, settings.warenkorb);
        check.status != ShopCommandStatus::Done)
        return check;
    // One name twice on a page would bind both buttons to the last form.
    const QString name = formName(article.nummer);
    // Compares the name attribute with formName exactly, letter case included. A match refuses the
    // insertion before the page changes.
    for (const HtmlElement &form : page.editor()->forms())
        if (form.getAttribute(QStringLiteral("name")).toString() == name)
            return { ShopCommandStatus::FormOnPage, name, {}, 0, {} };
    // The basket-page note is added only when the insertion was Done.
    return withBasketPageCheck(insertAtCaret(page, orderFormHtml(article, settings, locale)), page, settings);
}

ShopCommandResult insertBasketBlock(ShopPage &page, const ShopSettings &settings)
{
    if (auto refused = notPossible(page))
        return *refused;
    // The basket block is checked without the basket page, even in basket mode, and never gets the
    // basket-page note.
    if (ShopCommandResult check = checkShopSettings(settings, false); check.status != ShopCommandStatus::Done)
        return check;
    return insertAtCaret(page, basketBlockHtml(settings));
}

ShopCommandResult rebuildOrderForms(ShopPage &page, const ShopSettings &settings, const QLocale &locale,
                                    const ArticleLookup &lookup)
{
    if (auto refused = notPossible(page))
        return *refused;
    if (ShopCommandResult check = checkShopSettings(settings, settings.warenkorb);
        check.status != ShopCommandStatus::Done)
        return check;
    ShopCommandResult result;
    // Visits the forms in document order and replaces each match in place, so lastFound ends as
    // the last article found. Names that are not form plus digits, and numbers the lookup does not
    // find, are skipped without a trace.
    for (const HtmlElement &form : page.editor()->forms()) {
        const std::optional<qint64> nummer = formArticleNumber(form.getAttribute(QStringLiteral("name")).toString());
        if (!nummer)
            continue;
        const std::optional<OrderArticle> article = lookup(*nummer);
        if (!article)
            continue;
        form.setOuterHTML(orderFormHtml(*article, settings, locale));
        result.lastFound = *nummer;
        ++result.count;
    }
    // With no form rebuilt the result is Done with count 0, and neither the references nor the
    // basket note are added.
    if (result.count == 0)
        return result;
    addReferences(page);
    return withBasketPageCheck(result, page, settings);
}

QString rebuildReport(int count)
{
    // Only exactly 1 takes the singular; 0 gives "0 articles were updated."
    if (count == 1)
        return inLanguage(AktSprache, QStringLiteral("Es wurde 1 Artikel aktualisiert."), QStringLiteral("1 article was updated."));
    return inLanguage(AktSprache, QStringLiteral("Es wurden %1 Artikel aktualisiert."), QStringLiteral("%1 articles were updated."))
        .arg(count);
}

QString dataErrorReport(const QString &error)
{
    // The error text follows the colon directly, with no space in between.
    return inLanguage(AktSprache, QStringLiteral("Datenfehler-Ereignis ausgelöst. Fehler:"),
                      QStringLiteral("Data error event raised. Error:"))
        + error;
}
