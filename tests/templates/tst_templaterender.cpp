/*
 * Qt Test cases that render Template trees against a small page table and compare the text they
 * produce. Other cases check the paging navigation built by NavInfo, the head block, the ordered
 * site values and the built-in layouts returned by LadeTemplate. The helpers in the anonymous
 * namespace build the input: page and fixturePages make the PageRow list, and node makes one
 * Template with its codes and flags. render wraps getHtmlZeile with a fresh RenderContext that
 * points at the table. Many comparisons first pass the output through squeeze, so they check the
 * rendered text and not its CR LF layout.
 */
#include "htmldocument.h"
#include "builtinlayouts.h"
#include "layoutloader.h"
#include "navinfo.h"
#include "pagetable.h"
#include "template.h"

#include "fakes.h"

#include <QtTest>

// Rendering of template trees, the paging navigation, the head block and the site values.
class TestTemplateRender : public QObject
{
    Q_OBJECT

private slots:
    // Each slot with a _data companion is run once per row that the companion adds, and it reads
    // that row's columns with QFETCH.
    void rootAloneEndsWithThreeLineBreaks();
    void emptyPlainNode();
    void menuListsLevelWithActiveBranch_data();
    void menuListsLevelWithActiveBranch();
    void homePageRendersOnlyPlainChildrenOfItsItem();
    void showChildrenRendersUnderEveryItem();
    void linkPlaceholdersByPageType_data();
    void linkPlaceholdersByPageType();
    void childrenGetTheItemsType();
    void valuesAreInsertedOnceAndEscaped();
    void placeholdersLeftByChildrenTakeTheNextItem();
    void secondSitePassFillsHeaderPlaceholders();
    void renderingIsBounded();
    void contentInManyPlacesTakesEachPlacesContext();
    void menuShortcutKeepsTheOutput();
    void navigation_data();
    void navigation();
    void navigationStyles();
    void headBlockOrder_data();
    void headBlockOrder();
    void siteValuesInOrder();
    void builtInLayoutsByBranch_data();
    void builtInLayoutsByBranch();
    void topOfPageLinkHasItsAnchor_data();
    void topOfPageLinkHasItsAnchor();
    void startnavOnlyForFloatingStyles_data();
    void startnavOnlyForFloatingStyles();
};

namespace {
// Builds one page row whose html is the heading wrapped in a paragraph, so rendered content can be
// traced back to its page. The optional type lets a row be untyped (std::nullopt), and pattern
// goes into dateiname, which the link tests use as the file name pattern.
PageRow page(const QString &id, const QString &heading, std::optional<int> type = 1, const QString &pattern = QString())
{
    PageRow r;
    r.id = id;
    r.ueberschrift = heading;
    r.typ = type;
    r.dateiname = pattern;
    r.html = QStringLiteral("<p>") + heading + QStringLiteral("</p>");
    return r;
}

// The fixture tree, with IDs nesting by two-digit groups: "0102" lies below "01", and "01020101"
// is four levels deep. "02" is type 2 with an absolute address and "03" is type 3 with the child
// "0301". "04" has no type and "05" carries the pattern "Neu*.htm". The menu and navigation
// expectations show "03" and "04" left out of listings, while "0301" still appears as a neighbour
// in the navigation.
QList<PageRow> fixturePages()
{
    return { page("00", "Start"),
             page("01", "Eins"),
             page("0101", "Eins-Eins"),
             page("010101", "Tief"),
             page("0102", "Eins-Zwei"),
             page("010201", "Drei"),
             page("01020101", "Vier"),
             page("02", "Zwei", 2, "http://www.example.org/Zwei.htm"),
             page("03", "Versteckt", 3),
             page("0301", "Unter versteckt"),
             page("04", "Ohne Typ", std::nullopt),
             page("05", "Fünf", 1, "Neu*.htm") };
}

// Makes a template node with the plain code, the code used when the item is active, and the three
// flags: menu item, active branch and show children. Children are added afterwards through
// Children()->Add.
std::shared_ptr<Template> node(const QString &name, const QString &code, const QString &active = QString(),
                               bool menu = false, bool branchActive = false, bool showChildren = false)
{
    auto n = std::make_shared<Template>();
    n->setTemplateName(name);
    n->setCode(code);
    n->setCodeActive(active);
    n->setIsMenuitem(menu);
    n->setIsActiveMenuitem(branchActive);
    n->setIsShowChildren(showChildren);
    return n;
}

// Renders the tree for the page id. The page's heading, html, type number, dateiname and script
// come from the table. When id is not in the table, empty strings and type 1 are passed instead,
// so a missing page still renders.
QString render(Template &root, const PageTable &pages, const QString &id, const QString &basisUrl = QString(),
               RenderContext *ctxOut = nullptr)
{
    RenderContext ctx;
    ctx.pages = &pages;
    ctx.links.basisUrl = basisUrl;
    const PageRow *row = pages.byId(id);
    // The third argument is always "00", the ID the fixtures use for the home page.
    const QString out = root.getHtmlZeile(ctx, id, QStringLiteral("00"), row ? row->ueberschrift : QString(),
                                          row ? row->html : QString(), row ? row->typeNumber() : 1,
                                          row ? row->dateiname : QString(), row ? row->script : QString());
    // ctxOut receives a copy of the context after rendering, so a caller could inspect its state.
    if (ctxOut)
        *ctxOut = ctx;
    return out;
}

// The output with the line breaks and blank lines of rendering taken out.
QString squeeze(QString text)
{
    // Only CR LF pairs are removed; a lone "\n" stays. This is why
    // contentInManyPlacesTakesEachPlacesContext turns the fragments' "\n" into CR LF before
    // squeezing both sides.
    text.remove(QStringLiteral("\r\n"));
    return text;
}

// Fixed site settings shared by the layout and head tests. kopfHtml holds a placeholder of its own
// so that secondSitePassFillsHeaderPlaceholders can see it filled, and blaetternTyp 1 selects
// paging style 1 unless a test overrides it.
TemplateSiteSettings site()
{
    TemplateSiteSettings s;
    s.schriftart = QStringLiteral("Verdana");
    s.hintergrundfarbe = QStringLiteral("ffffee");
    s.hintergrundfarbeAussen = QStringLiteral("cccccc");
    s.textfarbe = QStringLiteral("000000");
    s.menuetextfarbe = QStringLiteral("112233");
    s.tabellenfarbe = QStringLiteral("0080FF");
    s.menueaktivfarbe = QStringLiteral("ff0000");
    s.hyperlinkfarbe = QStringLiteral("0000ff");
    s.inhaltbreite = QStringLiteral("90%");
    s.kopfHtml = QStringLiteral("<b>Kopf in [gvr:Schriftart]</b>");
    s.rahmeninaktivfarbe = QStringLiteral("aaaaaa");
    s.titel = QStringLiteral("Meine Seiten");
    s.blaetternTyp = 1;
    return s;
}
}

// A root with no children renders its code followed by three CR LF pairs, as the expected string
// shows.
void TestTemplateRender::rootAloneEndsWithThreeLineBreaks()
{
    PageTable pages(fixturePages());
    auto root = node("root", "A");
    QCOMPARE(render(*root, pages, "01"), QStringLiteral("A\r\n\r\n\r\n"));
}

void TestTemplateRender::emptyPlainNode()
{
    PageTable pages(fixturePages());
    auto n = node("x", QString());
    // With empty code only the three trailing CR LF pairs remain.
    QCOMPARE(render(*n, pages, "01"), QStringLiteral("\r\n\r\n\r\n"));
}

// Rows give the current page, whether the menu has its active-branch flag, and the menu's output
// after the links are turned back into IDs. The listed level is the first one, 00, 01, 02 and 05,
// because the hidden "03" and the untyped "04" are left out.
void TestTemplateRender::menuListsLevelWithActiveBranch_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("branchActive");
    QTest::addColumn<QString>("expected");
    // The child's placeholder is filled by the next item's replacement; after the last item
    // it is left for the root.
    QTest::newRow("branch active on 0102") << "0102" << true << "c00 A01 [k02] c02 c05 ";
    // Without the branch flag, "01" is not active for "0102", yet the child still renders after it
    // and takes "02" from the next item.
    QTest::newRow("only the page itself without branch flag") << "0102" << false << "c00 c01 [k02] c02 c05 ";
    // On "05", the last item, nothing follows, so the child's placeholder stays unfilled.
    QTest::newRow("the page itself") << "05" << false << "c00 c01 c02 A05 [k[gvr:ID]] ";
    // "03" is not listed, so no item is active and no child output appears.
    QTest::newRow("hidden page lists nothing active") << "03" << true << "c00 c01 c02 c05 ";
}

void TestTemplateRender::menuListsLevelWithActiveBranch()
{
    QFETCH(QString, current);
    QFETCH(bool, branchActive);
    QFETCH(QString, expected);
    PageTable pages(fixturePages());
    auto menu = node("m", "c[gvr:SeitenID]", "A[gvr:SeitenID]", true, branchActive);
    // [gvr:SeitenID] is not a menu placeholder: the items show the ID through the root.
    menu->setCode(QStringLiteral("c%1 "));
    menu->setCodeActive(QStringLiteral("A%1 "));
    auto child = node("k", "[k%1] ");
    menu->Children()->Add(child);
    // The item's ID through its link: "[gvr:ID]" is "<id>.htm" (or "index.htm").
    menu->setCode(QStringLiteral("c[gvr:ID] "));
    menu->setCodeActive(QStringLiteral("A[gvr:ID] "));
    // The child's brackets keep its output apart from the items' output in the expected string.
    child->setCode(QStringLiteral("[k[gvr:ID]] "));
    QString out = squeeze(render(*menu, pages, current));
    // These replacements map each link back to its ID. Dropping ".htm" leaves "00" as "index" and
    // "02" as its absolute address, and "05" becomes "neu05", the result of its "Neu*.htm"
    // pattern.
    out.replace(QStringLiteral(".htm"), QString());
    out.replace(QStringLiteral("index"), QStringLiteral("00"));
    out.replace(QStringLiteral("http://www.example.org/Zwei"), QStringLiteral("02"));
    out.replace(QStringLiteral("neu05"), QStringLiteral("05"));
    QCOMPARE(out, expected);
}

void TestTemplateRender::homePageRendersOnlyPlainChildrenOfItsItem()
{
    PageTable pages(fixturePages());
    auto menu = node("m", "c", "A", true, true);
    menu->Children()->Add(node("plain", "p"));
    menu->Children()->Add(node("sub", "s", "S", true));
    // There are no pages below "00", so the submenu child "sub" lists nothing. The plain child "p"
    // renders under the active "00" item, and 01, 02 and 05 each add a plain "c".
    const QString out = squeeze(render(*menu, pages, "00"));
    // "00" active with only the plain child; the others plain items without children.
    QCOMPARE(out, QStringLiteral("Apccc"));
}

void TestTemplateRender::showChildrenRendersUnderEveryItem()
{
    PageTable pages(fixturePages());
    // With show children set, the submenu renders under every item and not only under the active
    // one. It is not itself a show-children node, so it lists only one level.
    auto menu = node("m", "[[gvr:Überschrift]]", "[[gvr:Überschrift]]", true, false, true);
    menu->Children()->Add(node("sub", "-[gvr:Überschrift]", "-[gvr:Überschrift]", true));
    const QString out = squeeze(render(*menu, pages, "02"));
    // Only "01" has visible children, "0101" and "0102", so the submenu adds output under that
    // item alone. The active code is the same as the plain code, which is why "02" looks like the
    // other items.
    QCOMPARE(out, QStringLiteral("[Start][Eins]-Eins-Eins-Eins-Zwei[Zwei][Fünf]"));
}

// Each expected value is Kompletterlink, ID and Dateiname joined by "|". Dateiname stays as
// literal text in every row.
void TestTemplateRender::linkPlaceholdersByPageType_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("expected");
    // "05" is type 1: the complete link is empty, and the ID comes from the pattern "Neu*.htm"
    // with the star replaced by the ID and the result lower-cased, giving "neu05.htm".
    QTest::newRow("type 1: relative, empty base, own case lowered") << "05" << "|neu05.htm|[gvr:Dateiname]";
    QTest::newRow("type 2: absolute address as it is")
        << "02" << "http://www.example.org/|http://www.example.org/Zwei.htm|[gvr:Dateiname]";
    QTest::newRow("home page") << "00" << "|index.htm|[gvr:Dateiname]";
}

void TestTemplateRender::linkPlaceholdersByPageType()
{
    QFETCH(QString, current);
    QFETCH(QString, expected);
    PageTable pages(fixturePages());
    auto root = node("root", "[gvr:Kompletterlink]|[gvr:ID]|[gvr:Dateiname]");
    QCOMPARE(squeeze(render(*root, pages, current, "www.example.org")), expected);
}

void TestTemplateRender::childrenGetTheItemsType()
{
    // A submenu under the item of the external page "02" links absolutely even on a page
    // of type 1, because children take the item's type.
    QList<PageRow> rows = fixturePages();
    // "0201" is added below the external "02"; it has no pattern, so its link is built from its
    // ID.
    rows << page("0201", "Zwei-Eins");
    PageTable pages(std::move(rows));
    // The menu items' own codes are empty, so the output holds only the submenu's line for "0201",
    // made absolute with the base "example.org".
    auto menu = node("m", "", "", true, true);
    menu->Children()->Add(node("sub", "<a href='[gvr:ID]'>", "<a href='[gvr:ID]'>", true));
    const QString out = squeeze(render(*menu, pages, "0201", "example.org"));
    QCOMPARE(out, QStringLiteral("<a href='http://example.org/0201.htm'>"));
}

void TestTemplateRender::valuesAreInsertedOnceAndEscaped()
{
    // The heading holds "&", "<" and a placeholder of its own, to check escaping and that inserted
    // values are not scanned again.
    PageTable pages({ page("00", "Start"), page("01", "A & B <[gvr:Überschrift]>") });
    auto root = node("root", "<title>[gvr:Überschrift]</title>");
    const QString out = squeeze(render(*root, pages, "01"));
    // The heading's "[" is a reference: no later pass takes the heading's text for a placeholder.
    QCOMPARE(out, QStringLiteral("<title>A &amp; B &lt;&#91;gvr:Überschrift]&gt;</title>"));
}

void TestTemplateRender::placeholdersLeftByChildrenTakeTheNextItem()
{
    // Children leave "[gvr:Überschrift]" in the menu's output; the next item's replacement
    // runs over everything so far, the root fills what is left with the current page.
    PageTable pages({ page("00", "Start"), page("01", "Eins"), page("0101", "Unter"), page("02", "Zwei") });
    // The root's code is empty, so the output comes from the menu alone.
    auto root = node("root", QString());
    auto menu = node("m", "<[gvr:Überschrift]>", "<[gvr:Überschrift]>", true);
    menu->Children()->Add(node("k", "{[gvr:Überschrift]}"));
    root->Children()->Add(menu);
    const QString out = squeeze(render(*root, pages, "01"));
    // The items are Start, Eins and Zwei. The child renders after the active "01"; its placeholder
    // survives that item's pass and is filled by "Zwei", the next item. "0101" is not listed
    // because the menu lists one level only.
    QCOMPARE(out, QStringLiteral("<Start><Eins>{Zwei}<Zwei>"));

    // A value completing a placeholder with the text before it.
    PageTable pages2({ page("00", "Start"), page("01", "ID]") });
    // For "00" the heading "Start" fills the inner placeholder and leaves the plain text
    // "x[gvr:Starty". For "01" the heading "ID]" joins with the "[gvr:" before it to form
    // "[gvr:ID]", which the same item's replacement then fills with "01.htm".
    auto m2 = node("m", "x[gvr:[gvr:Überschrift]y", "x[gvr:[gvr:Überschrift]y", true);
    QCOMPARE(squeeze(render(*m2, pages2, "00")), QStringLiteral("x[gvr:Startyx01.htmy"));
}

// The site header's placeholders are filled by the second site pass; placeholders typed into a
// page stay text.
void TestTemplateRender::secondSitePassFillsHeaderPlaceholders()
{
    // FakeClock is created before the layout is loaded; siteValues and headBlock take a date, and
    // headBlockOrder reads it from appClock().
    PageTable pages(fixturePages());
    TemplateSiteSettings s = site();
    FakeClock clock;
    LoadedLayout layout = LadeTemplate(LayoutName::Sparta, s, QStringLiteral("/nowhere"));
    QVERIFY(!layout.error);
    RenderContext ctx;
    ctx.pages = &pages;
    const PageRow *row = pages.byId("01");
    // The page content passed in is the literal text "[gvr:Titel]", standing for a placeholder
    // typed into a page.
    const QString out = layout.root->getHtmlZeile(ctx, row->id, "00", row->ueberschrift, QStringLiteral("[gvr:Titel]"),
                                                  1, row->dateiname, row->script);
    // The header's "[gvr:Schriftart]" has been replaced by the font setting, so the site values
    // were applied to the header text after it was inserted.
    QVERIFY(out.contains(QStringLiteral("<b>Kopf in Verdana</b>")));
    QVERIFY(!out.contains(QStringLiteral("<br>Meine Seiten<br>")));
    // Exactly one "[gvr:" is left, and it is the one from the page content, so the site title was
    // not put into that spot.
    QCOMPARE(out.count(QStringLiteral("[gvr:")), 1);
    QVERIFY(out.contains(QStringLiteral("[gvr:Titel]")));
}

void TestTemplateRender::renderingIsBounded()
{
    PageTable pages(fixturePages());
    // With 200 characters of code, two content placeholders and content of 500 characters, the
    // output would reach 200 + 2 × 500 = 1200 characters, which is more than the 1000 set in
    // maxChars.
    auto root = node("root", QString(200, u'x') + QStringLiteral("[gvr:Inhalt][gvr:Inhalt]"));
    RenderContext ctx;
    ctx.pages = &pages;
    ctx.maxChars = 1000;
    QString out = root->getHtmlZeile(ctx, "01", "00", "h", QString(500, u'b'), 1, QString(), QString());
    // Going over the limit marks the context as failed and returns an empty string rather than a
    // shortened one.
    QVERIFY(ctx.failed());
    QVERIFY(out.isEmpty());

    // A tree nested deeper than the limit is refused while rendering too.
    auto top = node("root", "t");
    auto at = top;
    // The loop hangs maxTreeDepth nodes in a chain below top, so the chain is one level longer
    // than the limit.
    for (int i = 0; i < TemplateLimits::maxTreeDepth; ++i) {
        auto child = node("n", "c");
        at->Children()->Add(child);
        at = child;
    }
    RenderContext deep;
    deep.pages = &pages;
    top->getHtmlZeile(deep, "01", "00", "h", "b", 1, QString(), QString());
    QVERIFY(deep.failed());
}

// A layout that places the content many times, in a row group and in the body by turns: each
// place gets the content balanced for its own context, in one pass however many places.
void TestTemplateRender::contentInManyPlacesTakesEachPlacesContext()
{
    PageTable pages(fixturePages());
    // The content is put in a tbody and in a div by turns. The repeated code has 2 × 3000 = 6000
    // content placeholders, which checks that the work stays bounded however many places there
    // are.
    const QString cell = QStringLiteral("<table><tbody>[gvr:Inhalt]</tbody></table>");
    const QString para = QStringLiteral("<div>[gvr:Inhalt]</div>");
    constexpr int kRepeats = 3000;
    auto root = node("root", (cell + para).repeated(kRepeats));
    // A bare table row is balanced one way inside tbody and another way inside body, which the
    // check on inCell and inBody confirms.
    const QString body = QStringLiteral("<tr><td>a</td></tr>");
    RenderContext ctx;
    ctx.pages = &pages;
    const QString out = root->getHtmlZeile(ctx, "01", "00", "h", body, 1, QString(), QString());
    // The failure message shows the context's error text.
    QVERIFY2(!ctx.failed(), qPrintable(ctx.error));
    bool refused = false;
    QString inCell = HtmlDocument::balancedFragment(body, QStringLiteral("tbody"), &refused);
    QString inBody = HtmlDocument::balancedFragment(body, QStringLiteral("body"), &refused);
    // One refused flag serves both calls, and the test requires it to be false after both of them.
    QVERIFY(!refused);
    QVERIFY(inCell != inBody);
    // The fragments come back with "\n" line ends, while rendering writes CR LF, so they are
    // converted before squeeze removes the CR LF pairs on both sides.
    inCell.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    inBody.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QString expected = (QString(cell).replace(QStringLiteral("[gvr:Inhalt]"), inCell)
                        + QString(para).replace(QStringLiteral("[gvr:Inhalt]"), inBody))
                           .repeated(kRepeats);
    QCOMPARE(squeeze(out), squeeze(expected));
}

void TestTemplateRender::menuShortcutKeepsTheOutput()
{
    // Random menus whose items and headings leave, split and complete placeholders: the
    // shortened rescan of menu items gives the same page as rescanning everything.
    const QStringList pieces = { "[gvr:Überschrift]", "[gvr:ID]", "[gvr:Kompletterlink]", "[gvr:", "ID]",
                                 "Überschrift]", "[gvr:BlätternNavigation]", "x", "<a>", "[gvr:Dateiname]" };
    // A fixed seed makes the 200 random rounds the same on every run, so a failing round can be
    // reproduced.
    QRandomGenerator random(4711);
    // Joins n pieces drawn at random, so the texts may split, leave or complete placeholders.
    auto text = [&](int n) {
        QString t;
        for (int i = 0; i < n; ++i)
            t += pieces.at(random.bounded(int(pieces.size())));
        return t;
    };
    for (int round = 0; round < 200; ++round) {
        QList<PageRow> rows;
        // The eight pages form three levels below home and "02". About one in four is type 2, and
        // about half get the pattern "p*.htm" while the rest keep an empty dateiname.
        for (const char *id : { "00", "01", "0101", "0102", "010201", "02", "0201", "03" }) {
            rows << page(id, text(random.bounded(3)), random.bounded(4) == 0 ? 2 : 1);
            rows.last().dateiname = random.bounded(2) ? QString() : QStringLiteral("p*.htm");
        }
        PageTable pages(std::move(rows));
        // The tree is root, then menu m1 with a plain child p, then menu m2 nested in m1 with a
        // plain child k. Both menus get random active-branch and show-children flags.
        auto root = node("root", text(2));
        auto m1 = node("m1", text(3), text(3), true, random.bounded(2), random.bounded(2));
        auto m2 = node("m2", text(3), text(3), true, random.bounded(2), random.bounded(2));
        m2->Children()->Add(node("k", text(3)));
        m1->Children()->Add(node("p", text(2)));
        m1->Children()->Add(m2);
        root->Children()->Add(m1);
        // The current pages sit at different depths: home, level 2, level 3, and a page below the
        // type 2 branch.
        for (const char *current : { "00", "0102", "010201", "0201" }) {
            RenderContext fast, full;
            fast.pages = full.pages = &pages;
            // Only the full context rescans the whole menu; the other uses the shortened rescan,
            // and the two outputs must match exactly.
            full.rescanWholeMenu = true;
            const PageRow *row = pages.byId(current);
            const QString a = root->getHtmlZeile(fast, current, "00", row->ueberschrift, "b", row->typeNumber(),
                                                 row->dateiname, QString());
            const QString b = root->getHtmlZeile(full, current, "00", row->ueberschrift, "b", row->typeNumber(),
                                                 row->dateiname, QString());
            QCOMPARE(a, b);
        }
    }
}

void TestTemplateRender::navigation_data()
{
    // The expected column uses this legend: "<" for the previous link, "home" for the home link,
    // "hoch" for the link to the top of the page, "^" for the up link and ">" for the next link,
    // each with its href where shown.
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("up");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("leftOut"); // pages the run refused

    // Here the home page is given as "index": it has no previous or up page, and the home link
    // itself does not appear.
    QTest::newRow("home page") << "index" << 1 << "" << "01" << "" << "hoch|>01.htm" << QStringList();
    QTest::newRow("first level: previous and up are home")
        << "01" << 1 << "00" << "0101" << "00" << "home|hoch|>0101.htm" << QStringList();
    // The previous page of "0102" is "010101", the last page below its older sibling "0101", and
    // the next page is its own first child "010201".
    QTest::newRow("below a page with children")
        << "0102" << 1 << "010101" << "010201" << "01" << "<010101.htm|home|hoch|^01.htm|>010201.htm" << QStringList();
    QTest::newRow("previous is the parent") << "0101" << 1 << "01" << "010101" << "01" << "<01.htm|home|hoch|>010101.htm" << QStringList();
    // Previous is "0301", the child of the hidden "03", and the untyped "04" is skipped. There is
    // no next page after "05", and up is home, so only the home link shows for it.
    QTest::newRow("hidden and untyped pages are skipped")
        << "05" << 1 << "0301" << "" << "00" << "<0301.htm|home|hoch" << QStringList();
    // The hidden parent "03" gives no up page. The neighbours are the external "02", linked by its
    // address, and "05", linked through its pattern.
    QTest::newRow("parent hidden") << "0301" << 1 << "02" << "05" << "" << "<http://www.example.org/Zwei.htm|home|hoch|>neu05.htm" << QStringList();
    // With type 2 the links are absolute on the base "b", and the home link is shown with its href
    // to prove it.
    QTest::newRow("type 2 compares by page, not by link")
        << "01" << 2 << "00" << "0101" << "00" << "home=http://b/index.htm|hoch|>http://b/0101.htm" << QStringList();
    QTest::newRow("refused parent: up is the grandparent")
        << "010201" << 1 << "010101" << "01020101" << "01" << "<010101.htm|home|hoch|^01.htm|>01020101.htm"
        << QStringList { "0102" };
    // Once both the parent and grandparent are refused, up falls to home, which shows only as the
    // home link.
    QTest::newRow("refused parent and grandparent: up is home")
        << "010201" << 1 << "010101" << "01020101" << "00" << "<010101.htm|home|hoch|>01020101.htm"
        << QStringList { "0102", "01" };
    QTest::newRow("refused first-level parent: up is home")
        << "0101" << 1 << "00" << "010101" << "00" << "home|hoch|>010101.htm" << QStringList { "01" };
    // If home is refused, there is no home link, and first-level pages get no previous or up page.
    QTest::newRow("refused home: no home link, no up")
        << "01" << 1 << "" << "0101" << "" << "hoch|>0101.htm" << QStringList { "00" };
    QTest::newRow("refused home and parent")
        << "0101" << 1 << "" << "010101" << "" << "hoch|>010101.htm" << QStringList { "00", "01" };
}

void TestTemplateRender::navigation()
{
    QFETCH(QString, current);
    QFETCH(int, type);
    QFETCH(QString, previous);
    QFETCH(QString, next);
    QFETCH(QString, up);
    QFETCH(QString, expected);
    QFETCH(QStringList, leftOut);
    PageTable pages(fixturePages());
    // Pages in leftOut are removed from the table before the navigation is computed.
    pages.leaveOut(QSet<QString>(leftOut.cbegin(), leftOut.cend()));
    NavInfo nav;
    // The home page pattern "*.htm" together with the ID "00" is what gives the "index.htm" links
    // in the type 2 row.
    nav.Homepage().setDateiname("*.htm");
    nav.Homepage().setSeitenid("00");
    nav.Homepage().setUeberschrift("Homepage");
    // The last argument gives the base address "b" for absolute links, used only by the type 2
    // row.
    nav.AktuelleSeitenId(current, type, pages, { QStringLiteral("b"), QString() });
    QCOMPARE(nav.vorherige().Seitenid(), previous);
    QCOMPARE(nav.naechste().Seitenid(), next);
    QCOMPARE(nav.uebergeordnete().Seitenid(), up);

    // Style 1, shortened to what shows.
    QString html = nav.getBlaetternNavigation(1);
    QStringList shown;
    // Group 1 is the href, group 2 the "<-- " that only the previous link has, and group 3 the
    // link text, whose " -->" ending marks the next link.
    static const QRegularExpression link(QStringLiteral("href='([^']*)'>(<-- )?([^<]*)"));
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QString href = m.captured(1);
        // The order of the checks matters: the previous link is known by its arrow before its text
        // is looked at, and any other link that is not home or next counts as the up link.
        if (href == QLatin1String("#oben"))
            shown << QStringLiteral("hoch");
        else if (!m.captured(2).isEmpty())
            shown << u'<' + href;
        else if (m.captured(3) == QLatin1String("Homepage"))
            shown << (type == 2 ? QStringLiteral("home=") + href : QStringLiteral("home"));
        else if (m.captured(3).endsWith(QLatin1String(" -->")))
            shown << u'>' + href;
        else
            shown << u'^' + href;
    }
    QCOMPARE(shown.join(u'|'), expected);
    // The separators stand between the links only.
    QVERIFY2(!html.contains(QLatin1String("| </layer>")), qPrintable(html));
}

void TestTemplateRender::navigationStyles()
{
    PageTable pages(fixturePages());
    NavInfo nav;
    nav.Homepage().setSeitenid("00");
    nav.Homepage().setUeberschrift("Homepage");
    // For "0102" the previous page is "Tief" (010101), up is "Eins" (01) and next is "Drei"
    // (010201); the empty braces give no base address.
    nav.AktuelleSeitenId("0102", 1, pages, {});
    const QString s0 = nav.getBlaetternNavigation(0);
    // Style 0 floats in an absolutely positioned div with a layer inside. The previous link is
    // coloured through the "[gvr:Menüaktivfarbe]" placeholder, which is filled in later.
    QVERIFY(s0.startsWith(QStringLiteral("<div ID='gvrnav' STYLE='position:absolute;'><table border=0 cellpadding=0 "
                                         "cellspacing=0><tr><td bgColor='[gvr:Tabellenfarbe]'><layer ID='nsgvrnav' "
                                         "STYLE='position:absolute;'>  <a style='color:[gvr:Menüaktivfarbe]' href='010101.htm'><-- Tief</a> | ")));
    QVERIFY(s0.endsWith(QStringLiteral(" --></a> </layer></td></tr></table></div>        ")));
    // Style 3 uses a relatively positioned div and image links whose alt texts are the page
    // headings.
    const QString s3 = nav.getBlaetternNavigation(3);
    QVERIFY(s3.startsWith(QStringLiteral("<div ID='gvrnav' STYLE='position:relative;'>")));
    QVERIFY(s3.contains(QStringLiteral("<img src='vok/nav_links.gif' align='bottom' alt='Tief' border=0>")));
    QVERIFY(s3.contains(QStringLiteral("<img src='vok/nav_oben.gif'  align='bottom' alt='Eins' border=0>")));
    QVERIFY(s3.contains(QStringLiteral(" <a href='010201.htm'><img src='vok/nav_rechts.gif' alt='Drei' border=0></a> ")));
    QVERIFY(s3.contains(QStringLiteral(" <a href='#oben'><img src='vok/nav_top.gif'  align='bottom' alt='auf dieser Seite nach oben' border=0></a> ")));
    // Styles outside 0 to 3 give an empty string.
    QCOMPARE(nav.getBlaetternNavigation(4), QString());
    QCOMPARE(nav.getBlaetternNavigation(-1), QString());
    // In the flow of the page, for layouts without a bottom cell: box and layer static.
    nav.setInFlow(true);
    for (int style = 0; style < 4; ++style) {
        const QString s = nav.getBlaetternNavigation(style);
        QVERIFY2(s.startsWith(QStringLiteral("<div ID='gvrnav' STYLE='position:static;'>")), qPrintable(s));
        QVERIFY2(s.contains(QStringLiteral("<layer ID='nsgvrnav' STYLE='position:static;'> ")), qPrintable(s));
        QVERIFY(!s.contains(QLatin1String("absolute")));
    }
}

void TestTemplateRender::headBlockOrder_data()
{
    // Each row gives whether the meta settings are filled, the paging style, and the exact lines
    // of the head block.
    QTest::addColumn<bool>("meta");
    QTest::addColumn<int>("style");
    QTest::addColumn<QStringList>("lines");
    const QStringList common = {
        "<meta name='date' content='2024-05-01'>",
        "<meta name='revisit' content='After 20 days'>",
        "<meta name='expires' content='NEVER'>",
        "<meta name='imagetoolbar' content='no'>",
        "<meta name='robots' content='INDEX,FOLLOW'>",
        "",
        "",
        "<meta name='generator' content='https://www.galvora.example Version N'>",
        "",
        "<script language=JavaScript>",
        "function popupfenster(source, bu)",
        "     {",
        "    if (bu == null) { bu = \"\";};",
        "        bu = bu.replace(/ /g,\"%20\");",
        "        scu = source.replace(/ /g,\"%20\");",
        "        f1 = open('popupbild.htm?src=' + source + '&bu=' + bu,'fenster1','width=320,height=350,screenx=-0,"
        "screeny=-100,scrollbars=Yes,resizable=Yes,left=10,top=10');",
        "        f1.focus();",
        "     }",
        "</script>",
        "<script src='[gvr:Kompletterlink]picturetransfer.js' TYPE='text/javascript'></script>",
        "",
    };
    // The meta lines come first and are escaped: "&" becomes "&amp;" and the apostrophe becomes
    // "&#39;".
    QStringList withMeta = { "<meta name='description' content='Bilder &amp; mehr'>",
                             "<meta name='author' content='O&#39;Neill'>",
                             "<meta name='keywords' content='a, b'>" };
    // Only style 0 among the rows adds the gvrnav.js script; the other rows get a comment naming
    // the style number instead.
    QTest::newRow("meta, style 0")
        << true << 0
        << (withMeta + common
            + QStringList { "<SCRIPT language='Javascript1.2' src='[gvr:Kompletterlink]gvrnav.js' type='text/javascript'></SCRIPT>",
                            "", "<!-- benutzerdef. Script -->", "[gvr:script]", "" });
    QTest::newRow("no meta, style 3")
        << false << 3
        << (common + QStringList { "<!-- Blättern-Typ:3 -->", "<!-- benutzerdef. Script -->", "[gvr:script]", "" });
    QTest::newRow("no style chosen")
        << false << -1
        << (common + QStringList { "<!-- Blättern-Typ:-1 -->", "<!-- benutzerdef. Script -->", "[gvr:script]", "" });
}

void TestTemplateRender::headBlockOrder()
{
    QFETCH(bool, meta);
    QFETCH(int, style);
    QFETCH(QStringList, lines);
    FakeClock clock; // 1 May 2024
    TemplateSiteSettings s = site();
    s.blaetternTyp = style;
    if (meta) {
        s.metaDescription = QStringLiteral("Bilder & mehr");
        s.metaAuthor = QStringLiteral("O'Neill");
        s.metaKeywords = QStringLiteral("a, b");
    }
    // The date comes from the application clock, which the FakeClock above has fixed.
    const QString block = headBlock(s, appClock().now().date());
    // Splitting on CR LF leaves an empty last entry because the block ends with CR LF, which is
    // why every expected list ends with "".
    QStringList actual = block.split(QStringLiteral("\r\n"));
    // The generator line must carry a four-part dotted version, which is then replaced with "N" so
    // that the comparison does not depend on the build.
    static const QRegularExpression version(QStringLiteral("Version \\d+\\.\\d+\\.\\d+\\.\\d+'>$"));
    for (QString &l : actual) {
        if (l.startsWith(QLatin1String("<meta name='generator'"))) {
            QVERIFY2(version.match(l).hasMatch(), qPrintable(l));
            l.replace(version, QStringLiteral("Version N'>"));
        }
    }
    QCOMPARE(actual, lines);
    // The block must contain no two line feeds in a row.
    QVERIFY(!block.contains(u'\n' + QString(u'\n')));
    // No lone line feeds: every line ends with CR LF.
    QCOMPARE(block.count(u'\n'), block.count(QStringLiteral("\r\n")));
}

void TestTemplateRender::siteValuesInOrder()
{
    TemplateSiteSettings s = site();
    s.titel = QStringLiteral("A & B");
    s.tabellenfarbe = QStringLiteral("#123456");
    // For pages, the values come in the order below; Item counts from 1, so Item(2) is
    // "[gvr:Hintergrundfarbe]".
    auto values = siteValues(s, QDate(2024, 5, 1), SiteValuesFor::Pages);
    QStringList names;
    for (const SeitenAttribut &a : *values)
        names << a.Platzhalter();
    QCOMPARE(names, QStringList({ "[gvr:Schriftart]", "[gvr:Hintergrundfarbe]", "[gvr:Hintergrundfarbeaussen]",
                                  "[gvr:Textfarbe]", "[gvr:Menütextfarbe]", "[gvr:Tabellenfarbe]",
                                  "[gvr:Menüaktivfarbe]", "[gvr:Hyperlinkfarbe]", "[gvr:Inhaltbreite]", "[gvr:Kopf]",
                                  "[gvr:Tabellenfarbeinaktiv]", "[gvr:Titel]", "[gvr:Scripts]", "[gvr:GenDat]" }));
    // The outer background value gets no "#", and the table colour "#123456" gets a second "#" in
    // front.
    QCOMPARE(values->Item(2).Wert(), QStringLiteral("#ffffee"));
    QCOMPARE(values->Item(3).Wert(), QStringLiteral("cccccc"));
    QCOMPARE(values->Item(6).Wert(), QStringLiteral("##123456"));
    // Item(10), "[gvr:Kopf]", holds the header HTML unescaped, with its placeholder still in
    // place.
    QCOMPARE(values->Item(10).Wert(), s.kopfHtml);
    QCOMPARE(values->Item(12).Wert(), QStringLiteral("A &amp; B"));
    // "[gvr:GenDat]" is the given date in day.month.year form, with two digits for the day and
    // month.
    QCOMPARE(values->Item(14).Wert(), QStringLiteral("01.05.2024"));
    auto css = siteValues(s, QDate(2024, 5, 1), SiteValuesFor::Stylesheet);
    QCOMPARE(css->Item(12).Wert(), QStringLiteral("A & B"));
}

void TestTemplateRender::builtInLayoutsByBranch_data()
{
    // Each row names a built-in layout, the current page, texts that must appear and texts that
    // must not.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // On the home page the Start tab is active in the active colour with "#" in front. No third
    // level is shown, and "Eins-Eins" from another branch is absent.
    QTest::newRow("tabs, home page")
        << LayoutName::Tabnavigation << "00"
        << QStringList { "<td class=tab1aktiv><a style='color:#ff0000' href='index.htm'>Start</a>",
                         "<tr><td colspan=21 bgcolor='#0080FF'><img src='vok/pixel.gif' border=0 width=1 height='4'></td></tr>\r\n"
                         "<tr bgcolor=#0080FF>\r\n\r\n</tr><tr bgcolor=#0080FF >" }
        << QStringList { "nav3", "Eins-Eins" };
    // At level 3 the tabs of both ancestors are active, the page itself is an active nav3 entry,
    // and its child "Vier" is a nav4 entry in the menu text colour. Hidden and untyped pages never
    // appear.
    QTest::newRow("tabs, level 3")
        << LayoutName::Tabnavigation << "010201"
        << QStringList { "<td class=tab1aktiv><a style='color:#ff0000' href='01.htm'>Eins</a>",
                         "<td class=tab1aktiv><a style='color:#ff0000' href='0102.htm'>Eins-Zwei</a>",
                         "<span class=nav3aktiv><a style='color:#ff0000' href='010201.htm'>Drei</a></span>",
                         "<span class=nav4><a style='color:#112233' href='01020101.htm'>Vier</a></span>" }
        << QStringList { "Versteckt", "Ohne Typ", "nav4aktiv" };
    QTest::newRow("tabs, level 4")
        << LayoutName::Tabnavigation << "01020101"
        << QStringList { "<span class=nav4aktiv style='color:#ff0000'>Vier</span>" } << QStringList {};
    QTest::newRow("simple table, level 2")
        << LayoutName::EinfacheTabelle << "0102"
        << QStringList { "&nbsp;&nbsp;-<i><a href='0102.htm'>Eins-Zwei</a></i><br>",
                         "&nbsp;&nbsp;-<a href='0101.htm'>Eins-Eins</a><br>",
                         "&nbsp;&nbsp;&nbsp;&nbsp;-<a href='010201.htm'>Drei</a><br>",
                         "<a href='01.htm'>Eins</a><br>" }
        << QStringList { "Tief", "</body>" };
    QTest::newRow("simple table, level 3")
        << LayoutName::EinfacheTabelle << "010201"
        << QStringList { "&nbsp;&nbsp;&nbsp;&nbsp;-<a href='010201.htm'><i>Drei aktiv</i></a><br>",
                         "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;-<a href='01020101.htm'>Vier</a><br>" }
        << QStringList {};
    // The Sparta layout, with this row name, shows the branch with growing indents and marks the
    // current page as "Vier aktiv" with no link. It has no title element.
    QTest::newRow("nothing at all, level 4")
        << LayoutName::Sparta << "01020101"
        << QStringList { "<i><font face='Verdana'><a href='01.htm'>Eins</a></font></i>",
                         "    <i><a href='0102.htm'>Eins-Zwei</a></i>",
                         "         <a href='010201.htm'><i>Drei aktiv</i></a>",
                         "         -<i>Vier aktiv</i>-", "<br><hr><br>", "</body></html>" }
        << QStringList { "<title>" };
    QTest::newRow("nothing at all, home page")
        << LayoutName::Sparta << "00"
        << QStringList { "<i><font face='Verdana'><a href='index.htm'>Start</a></font></i>" }
        << QStringList { "<br><hr><br>", "    <a" };
}

void TestTemplateRender::builtInLayoutsByBranch()
{
    QFETCH(QString, layout);
    QFETCH(QString, current);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    FakeClock clock;
    PageTable pages(fixturePages());
    LoadedLayout loaded = LadeTemplate(layout, site(), QStringLiteral("/nowhere"));
    QVERIFY(!loaded.error);
    // Every layout is rendered with the fixture table and the site settings from site().
    const QString out = render(*loaded.root, pages, current);
    for (const QString &p : present)
        QVERIFY2(out.contains(p), qPrintable(p));
    for (const QString &a : absent)
        QVERIFY2(!out.contains(a), qPrintable(a));
    // No placeholder may survive; on failure the message shows 40 characters from the first one
    // left over.
    QVERIFY2(!out.contains(QStringLiteral("[gvr:")), qPrintable(out.mid(out.indexOf(QStringLiteral("[gvr:")), 40)));
}

void TestTemplateRender::topOfPageLinkHasItsAnchor_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("style");
    // Three layouts times the four shown styles make twelve rows.
    for (const QString &layout : { LayoutName::Tabnavigation, LayoutName::Sparta, LayoutName::EinfacheTabelle }) {
        for (int style : { 0, 1, 2, 3 })
            QTest::addRow("%s %d", qPrintable(layout), style) << layout << style;
    }
}

void TestTemplateRender::topOfPageLinkHasItsAnchor()
{
    // The paging navigation's "hoch" link goes to the anchor "oben" of the page; every
    // built-in layout that shows the navigation holds it.
    QFETCH(QString, layout);
    QFETCH(int, style);
    FakeClock clock;
    TemplateSiteSettings s = site();
    s.blaetternTyp = style;
    PageTable pages(fixturePages());
    LoadedLayout loaded = LadeTemplate(layout, s, QStringLiteral("/nowhere"));
    QVERIFY(!loaded.error);
    const QString out = render(*loaded.root, pages, "0102");
    // Wherever the top-of-page link appears, the anchor it points to must appear as well.
    if (out.contains(QStringLiteral("href='#oben'")))
        QVERIFY(out.contains(QStringLiteral("<a name='oben'></a>")));
    else
        QCOMPARE(layout, LayoutName::EinfacheTabelle); // shows no paging navigation
}

void TestTemplateRender::startnavOnlyForFloatingStyles_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("style");
    QTest::addColumn<QStringList>("lastNodes");
    // Only styles 0 and 2 add a "startnav" node among the root's last three children; every other
    // style, including 4 and -1, leaves it out.
    for (int style : { 0, 1, 2, 3, 4, -1 }) {
        const bool nav = style == 0 || style == 2;
        QTest::addRow("tabnavigation %d", style)
            << LayoutName::Tabnavigation << style
            << (nav ? QStringList { "gvrBanner", "startnav", "rest" } : QStringList { "6. Zeile unten", "gvrBanner", "rest" });
        QTest::addRow("einfachetabelle %d", style)
            << LayoutName::EinfacheTabelle << style
            << (nav ? QStringList { "htm2", "startnav", "gvrBanner" } : QStringList { "Inhalt", "htm2", "gvrBanner" });
        QTest::addRow("sparta %d", style)
            << LayoutName::Sparta << style
            << (nav ? QStringList { "gvrBanner", "startnav", "htm2" } : QStringList { "NavI", "gvrBanner", "htm2" });
    }
}

void TestTemplateRender::startnavOnlyForFloatingStyles()
{
    QFETCH(QString, layout);
    QFETCH(int, style);
    QFETCH(QStringList, lastNodes);
    TemplateSiteSettings s = site();
    s.blaetternTyp = style;
    // No table or rendering is needed; the check is on the tree structure of the loaded layout
    // alone.
    LoadedLayout loaded = LadeTemplate(layout, s, QStringLiteral("/nowhere"));
    QVERIFY(!loaded.error);
    auto children = loaded.root->Children();
    QStringList names;
    for (const auto &c : *children)
        names << c->TemplateName();
    // Only the last three child names are compared, since the checks concern the node that is
    // added near the end.
    QCOMPARE(names.mid(names.size() - 3), lastNodes);
    // The root keeps the paging style it was loaded with, even styles that add no navigation node.
    QCOMPARE(loaded.root->Blaetterntyp(), style);
    QCOMPARE(loaded.root->TemplateName(), QStringLiteral("root"));
}

QTEST_GUILESS_MAIN(TestTemplateRender)
#include "tst_templaterender.moc"
