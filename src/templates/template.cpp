/*
 * Renders one page from a layout tree. getHtmlZeile walks the nodes depth first: plain nodes write
 * their code once, and menu nodes write theirs once per listed page of a menu level from the
 * PageTable, filling each item through HTMSetzeInhalte. The "root" node then fills site values
 * through HTMSetzeAttribute and page values through HTMSetzeInhalte. It puts script and content in
 * last, behind marks from freeMark, and placeContent balances the content for each HTML context.
 * Everything that belongs to one page lives in RenderContext: the first failure is kept there, and
 * each step returns empty text once ctx.failed(). Sizes are checked against ctx.maxChars before
 * the text grows.
 */
#include "template.h"

#include "htmldocument.h"
#include "htmlescape.h"
#include "htmltokens.h"
#include "exportrules.h"
#include "pagetable.h"
#include "uilanguage.h"

// The same message serves the size checks in getHtmlZeile and placeContent; uiText picks the
// language, and maxChars fills %1.
QString pageTooLarge(qsizetype maxChars)
{
    return uiText(QStringLiteral("Die Seite würde größer als %1 Zeichen."),
                  QStringLiteral("The page would become larger than %1 characters."))
        .arg(maxChars);
}

namespace {
// Every node's output ends in CR LF, and placeContent turns the parser's LF into it too, so the
// page file has one line ending throughout.
const QString crlf = QStringLiteral("\r\n");

// The placeholders a menu item's replacement touches; used to find where the part of a
// menu's output that no later item can change ends.
const QString menuPlaceholders[] = { Placeholder::BlaetternNavigation, Placeholder::Ueberschrift,
                                     Placeholder::Kompletterlink, Placeholder::ID };
// A replacement can complete a placeholder that began up to one placeholder's length
// before it; four replacements run per item.
constexpr qsizetype menuScanMargin = 4 * 32;

// Returns the earliest position at or after from where any of the four menu placeholders starts,
// or text.size() when none does. Example: with from 100 and "[gvr:ID]" at 150 as the only hit, the
// result is 150.
qsizetype firstMenuPlaceholder(const QString &text, qsizetype from)
{
    qsizetype first = text.size();
    for (const QString &p : menuPlaceholders) {
        const qsizetype at = text.indexOf(p, from);
        if (at >= 0 && at < first)
            first = at;
    }
    return first;
}

// A mark that stands in no text of the page but where it is put: a run of noncharacters
// longer than any run in the layout's output or the site values.
QString freeMark(const QString &out, const SeitenAttribute *siteValues)
{
    const QChar noncharacter(0xFDD0);
    qsizetype longest = 0;
    auto measure = [&](const QString &text) {
        // Each search resumes at the end of the run just measured, so a run is counted once, at
        // its full length.
        for (qsizetype at = text.indexOf(noncharacter); at >= 0; at = text.indexOf(noncharacter, at)) {
            qsizetype end = at;
            while (end < text.size() && text.at(end) == noncharacter)
                ++end;
            longest = qMax(longest, end - at);
            at = end;
        }
    };
    measure(out);
    if (siteValues)
        for (const SeitenAttribut &entry : *siteValues)
            measure(entry.Wert());
    // One longer than the longest run, so no text measured here can hold the mark. Example: a
    // longest run of 2 gives a mark of 3 noncharacters; an output with none gives 1.
    return QString(longest + 1, noncharacter);
}

// Stands in when ctx.pages is null: menuLevel then yields nothing, so menus write no items. It is
// returned by reference because PageTable cannot be copied.
const PageTable &noPages()
{
    static const PageTable empty;
    return empty;
}
}

// Returns the last member only when append took the item; the pointer points into the list and may
// not survive a later change to the collection.
SeitenAttribut *SeitenAttribute::Add(const QString &platzhalter, const QString &wert, const QString &key)
{
    if (!append(SeitenAttribut(platzhalter, wert), key))
        return nullptr;
    return &Item(Count());
}

std::shared_ptr<Template> HTMLTemplates::Add(std::shared_ptr<Template> node, const QString &key)
{
    if (!append(node, key))
        return nullptr;
    return node;
}

// hasChildren is handed to a setter that keeps nothing; hasChildren() is derived from the
// children's count.
std::shared_ptr<Template> HTMLTemplates::AddNew(bool hasChildren, bool isMenuitem,
                                                std::shared_ptr<HTMLTemplates> children, const QString &code,
                                                const QString &codeActive, const QString &templateName,
                                                const QString &key)
{
    auto node = std::make_shared<Template>();
    node->setHasChildren(hasChildren);
    node->setIsMenuitem(isMenuitem);
    if (children)
        node->setChildren(std::move(children));
    node->setCode(code);
    node->setCodeActive(codeActive);
    node->setTemplateName(templateName);
    return Add(std::move(node), key);
}

// These getters make the member on first read so callers can fill it. The rendering code reads the
// members directly, so rendering creates nothing in the tree.
std::shared_ptr<NavInfo> Template::NavInfo()
{
    if (!m_navInfo)
        m_navInfo = std::make_shared<::NavInfo>();
    return m_navInfo;
}

// A node that marks active items must list items, so true also sets m_isMenuitem.
void Template::setIsActiveMenuitem(bool value)
{
    m_isActiveMenuitem = value;
    if (value)
        m_isMenuitem = true;
}

std::shared_ptr<Template> Template::spareTemplate()
{
    if (!m_spare)
        m_spare = std::make_shared<::Template>();
    return m_spare;
}

std::shared_ptr<HTMLTemplates> Template::Children()
{
    if (!m_children)
        m_children = std::make_shared<HTMLTemplates>();
    return m_children;
}

std::shared_ptr<SeitenAttribute> Template::SeitenAttribute()
{
    if (!m_seitenAttribute)
        m_seitenAttribute = std::make_shared<::SeitenAttribute>();
    return m_seitenAttribute;
}

// A leaf counts 1, and each level adds 1 to its deepest child. Example: a root whose children are
// leaves gives 2.
int Template::treeDepth() const
{
    int deepest = 0;
    if (m_children) {
        for (const auto &child : *m_children)
            deepest = qMax(deepest, child->treeDepth());
    }
    return deepest + 1;
}

// replaceAllBounded refuses an oversized result before building it, so text stays as it was when
// this fails. Only the first failure reaches ctx.error.
bool Template::replace(RenderContext &ctx, QString &text, const QString &placeholder, const QString &value,
                       qsizetype from)
{
    if (replaceAllBounded(text, placeholder, value, ctx.maxChars, from))
        return true;
    ctx.fail(uiText(QStringLiteral("Die Seite würde beim Einsetzen von %1 größer als %2 Zeichen."),
                    QStringLiteral("Inserting %1 would make the page larger than %2 characters."))
                 .arg(placeholder)
                 .arg(ctx.maxChars));
    return false;
}

QString Template::getHtmlZeile(RenderContext &ctx, const QString &cur, const QString &parent,
                               const QString &heading, const QString &body, int type, const QString &file,
                               const QString &script)
{
    if (ctx.failed())
        return QString();
    // Bounds the recursion through children. DepthGuard lowers ctx.depth again on every return
    // below, so siblings start from the same depth.
    if (ctx.depth >= TemplateLimits::maxTreeDepth) {
        ctx.fail(uiText(QStringLiteral("Das Layout ist tiefer als %1 Ebenen verschachtelt."),
                        QStringLiteral("The layout is nested deeper than %1 levels."))
                     .arg(TemplateLimits::maxTreeDepth));
        return QString();
    }
    struct DepthGuard {
        int &d;
        explicit DepthGuard(int &depth) : d(depth) { ++d; }
        ~DepthGuard() { --d; }
    } guard(ctx.depth);

    auto tooLarge = [&](const QString &out) {
        if (out.size() <= ctx.maxChars)
            return false;
        ctx.fail(pageTooLarge(ctx.maxChars));
        return true;
    };

    QString out;
    if (m_isMenuitem) {
        const PageTable &pages = ctx.pages ? *ctx.pages : noPages();
        // Text before `clean` holds no placeholder that a later item's replacement could
        // change, so each item's replacement only scans from a little before it.
        qsizetype clean = 0;
        // For parent "00" this lists the top level; otherwise it lists the pages directly below
        // parent.
        for (const PageRow *row : pages.menuLevel(parent)) {
            const QString &id = row->id;
            // A prefix test. Example: with cur "0102", item "01" is on the branch but is active
            // only when the node marks active items; item "0102" is active in either case.
            const bool onBranch = cur.startsWith(id);
            const bool active = (onBranch && m_isActiveMenuitem) || cur == id;
            out += active ? m_codeActive : m_code;
            out += crlf;
            if (tooLarge(out))
                return QString();

            ::SeitenAttribute item;
            // The heading is escaped as page text, while the file-name entry only serves to
            // compute the link placeholders in HTMSetzeInhalte.
            item.Add(Placeholder::Ueberschrift, escapePageText(row->ueberschrift));
            item.Add(Placeholder::Dateiname, row->dateiname);
            // The scan starts one margin before the first placeholder the last item left, to catch
            // a placeholder completed across that point. Example: clean 500 gives from 372; clean
            // 50 gives 0.
            const qsizetype from = ctx.rescanWholeMenu ? 0 : qMax<qsizetype>(0, clean - menuScanMargin);
            HTMSetzeInhalte(ctx, out, id, type, item, from);
            if (ctx.failed())
                return QString();
            // Text before this position holds no menu placeholder, so later items need not scan
            // it.
            clean = firstMenuPlaceholder(out, from);

            // Children follow an item only on the current page's branch, unless the node shows the
            // children of every item.
            if (hasChildren() && (onBranch || m_isShowChildren)) {
                for (const auto &child : *m_children) {
                    // Below the home page, a child menu would list the top level again, because
                    // the menu level below "00" is the top level.
                    if (id == QLatin1String("00") && child->isMenuitem())
                        continue;
                    // The child sees the item as its parent and the listed page's values, so a
                    // nested root or menu fills them for that page.
                    out += child->getHtmlZeile(ctx, cur, id, row->ueberschrift, row->html, row->typeNumber(),
                                               row->dateiname, row->script);
                    if (ctx.failed() || tooLarge(out))
                        return QString();
                }
            }
        }
    } else {
        out = m_code + crlf;
        if (hasChildren()) {
            for (const auto &child : *m_children) {
                // A plain node passes the caller's page and parent through unchanged.
                out += child->getHtmlZeile(ctx, cur, parent, heading, body, type, file, script);
                if (ctx.failed() || tooLarge(out))
                    return QString();
            }
        }
    }

    if (m_templateName == QLatin1String("root")) {
        // Site values are filled first, while the content and the script are still marks.
        HTMSetzeAttribute(ctx, out);
        // The page's content and script go in after every placeholder is filled, so that
        // nothing typed into a page is taken for one; until then marks hold their places.
        const QString mark = freeMark(out, m_seitenAttribute.get());
        const QString bodyMark = mark + QStringLiteral("Inhalt") + mark;
        const QString scriptMark = mark + QStringLiteral("script") + mark;
        ::SeitenAttribute page;
        page.Add(Placeholder::Ueberschrift, escapePageText(heading));
        page.Add(Placeholder::SeitenID, htmlEscape(cur));
        page.Add(Placeholder::Dateiname, file);
        page.Add(Placeholder::Inhalt, bodyMark);
        page.Add(Placeholder::Script, scriptMark);
        // Marks go in where "[gvr:Inhalt]" and "[gvr:script]" stand, so the page's own text cannot
        // be taken for a placeholder.
        HTMSetzeInhalte(ctx, out, cur, type, page);
        if (ctx.failed())
            return QString();
        // A second pass fills site placeholders that the page values just brought in.
        HTMSetzeAttribute(ctx, out);
        if (ctx.failed())
            return QString();
        // The script goes in as it stands, unparsed.
        if (out.contains(scriptMark) && !replace(ctx, out, scriptMark, script, 0))
            return QString();
        // For a server page, the mark stays in place and the run puts the content in afterwards.
        if (isServerPage(file))
            ctx.serverContentMark = bodyMark;
        else if (!placeContent(ctx, out, bodyMark, body))
            return QString();
        // ctx.baseLink was set by HTMSetzeInhalte for this page's type.
        out = HTMSetzeDateiLinks(ctx, out);
        if (ctx.failed() || tooLarge(out))
            return QString();
    }
    // Two line breaks close every node's output, menu or plain.
    out += crlf;
    out += crlf;
    return out;
}

bool Template::placeContent(RenderContext &ctx, QString &out, const QString &mark, const QString &body)
{
    // Each place gets the content parsed as a browser parses it there (in a table cell, say),
    // and written back balanced: a stray end or cell tag of the page stays inside its area, so
    // the places after it keep the context they have in the layout. The places and their
    // contexts are found in one pass, and the page is put together in one more.
    const bool quirks = HtmlDocument::isQuirksPage(out);
    QList<qsizetype> places;
    // Each search starts past the previous mark, so places never overlap.
    for (qsizetype at = out.indexOf(mark); at >= 0; at = out.indexOf(mark, at + mark.size()))
        places << at;
    if (places.isEmpty())
        return true;
    const QStringList contexts = HtmlTokens::fragmentContextsAt(out, places);
    // The body is parsed once per distinct context. Example: three places, two in table cells and
    // one in the body, take two parses.
    QHash<QString, QString> placedIn;
    qsizetype size = out.size();
    for (const QString &context : contexts) {
        auto it = placedIn.find(context);
        if (it == placedIn.end()) {
            bool refused = false;
            QString placed = HtmlDocument::balancedFragment(body, context, &refused, quirks);
            if (refused) {
                ctx.fail(uiText(QStringLiteral("Die Elemente sind tiefer als %1 Ebenen verschachtelt, oder Tabellen "
                                               "stehen in SVG- oder MathML-Grafiken."),
                                QStringLiteral("The elements are nested deeper than %1 levels, or tables stand in "
                                               "SVG or MathML graphics."))
                             .arg(HtmlLimits::maxNesting));
                return false;
            }
            // The parser reads every line break as LF; the page file keeps CR LF throughout.
            placed.replace(QLatin1Char('\n'), crlf);
            it = placedIn.insert(context, placed);
        }
        // Each place grows the page by the placed text less the mark, and the total is checked
        // before anything is built.
        size += it.value().size() - mark.size();
        if (size > ctx.maxChars) {
            ctx.fail(pageTooLarge(ctx.maxChars));
            return false;
        }
    }
    QString result;
    result.reserve(size);
    qsizetype copied = 0;
    // Copies the text between places and the placed text for each place's context.
    for (qsizetype i = 0; i < places.size(); ++i) {
        result.append(QStringView(out).mid(copied, places.at(i) - copied));
        result.append(placedIn.value(contexts.at(i)));
        copied = places.at(i) + mark.size();
    }
    result.append(QStringView(out).mid(copied));
    out = std::move(result);
    return true;
}

QString Template::HTMSetzeInhalte(RenderContext &ctx, QString &text, const QString &id, int type,
                                  const ::SeitenAttribute &placeholders, qsizetype from)
{
    const PageTable &pages = ctx.pages ? *ctx.pages : noPages();
    // The home page "00" is known as "index" to the paging navigation.
    const QString idx = id == QLatin1String("00") ? QStringLiteral("index") : id;
    if (text.indexOf(Placeholder::BlaetternNavigation, from) >= 0) {
        // The page's own copy of the node's navigation.
        ::NavInfo nav = m_navInfo ? *m_navInfo : ::NavInfo();
        nav.AktuelleSeitenId(idx, type, pages, ctx.links);
        if (!replace(ctx, text, Placeholder::BlaetternNavigation, nav.getBlaetternNavigation(m_blaetterntyp), from))
            return text;
    }
    for (const SeitenAttribut &entry : placeholders) {
        // The file-name entry is not replaced itself; it only yields the base-address and link
        // placeholders.
        if (entry.Platzhalter() != Placeholder::Dateiname) {
            if (!replace(ctx, text, entry.Platzhalter(), entry.Wert(), from))
                return text;
            continue;
        }
        // Kept in the context, so the root can later localise the finished page against the same
        // base.
        const QString base = baseForPageType(ctx.links.basisUrl, type);
        ctx.baseLink = base;
        if (!replace(ctx, text, Placeholder::Kompletterlink, htmlEscape(base), from))
            return text;
        // The link is built from the file-name pattern, the page ID, the name suffix and the base.
        const QString link = pageHref(entry.Wert(), id, ctx.links.namenszusatz, base);
        if (!replace(ctx, text, Placeholder::ID, htmlEscape(link), from))
            return text;
    }
    return text;
}

QString Template::HTMSetzeAttribute(RenderContext &ctx, QString &text)
{
    if (!m_seitenAttribute)
        return text;
    // Usually all of them in one pass over the page; otherwise one after the other.
    QList<std::pair<QString, QString>> pairs;
    pairs.reserve(m_seitenAttribute->Count());
    for (const SeitenAttribut &entry : *m_seitenAttribute)
        pairs.append({ entry.Platzhalter(), entry.Wert() });
    // The one-pass replacement leaves text unchanged when it refuses, whether because its
    // conditions fail or because of size. The pairs then go one after another, and the first
    // oversize stops the loop with ctx failed.
    if (replaceTokensInOnePass(text, pairs, ctx.maxChars))
        return text;
    for (const auto &[placeholder, value] : std::as_const(pairs)) {
        if (!replace(ctx, text, placeholder, value, 0))
            break;
    }
    return text;
}

QString Template::HTMSetzeDateiLinks(RenderContext &ctx, const QString &text)
{
    // Without a localise function, file references stay as they are.
    if (!ctx.localise)
        return text;
    return ctx.localise(text, ctx.baseLink);
}
