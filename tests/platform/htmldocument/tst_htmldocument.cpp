/*
 * Exercises HtmlDocument and HtmlTokens through QtTest by building documents from markup strings,
 * with an optional base URL, and comparing what comes back. The checks cover serialisation,
 * collections, lookups, URL resolution and in-place edits. Data-driven checks come in pairs: a
 * _data slot adds columns and rows, and its partner fetches one row per run. Two helpers support
 * the rest: depthBelow measures tree depth without recursion, and parsedInto parses a fragment
 * into a fixed td, th or div context and writes it back. The deep-nesting checks compare
 * HtmlDocument's refusal and its nestsDeeperThan estimate against HtmlLimits::maxNesting.
 */
#include "htmldocument.h"
#include "htmltokens.h"

#include <QtTest>

// Each private slot runs as one test. For a name ending in _data, QTest calls that slot first to
// fill the rows of the slot without the suffix.
class TestHtmlDocument : public QObject
{
    Q_OBJECT

private slots:
    void serialiseBody_data();
    void serialiseBody();
    void collectionsInDocumentOrder();
    void resolvedAddresses_data();
    void resolvedAddresses();
    void baseElementWins();
    void setAttributeIsSerialised();
    void elementByIdAndName();
    void setInnerHtml();
    void setOuterHtml();
    void balancedFragment_data();
    void balancedFragment();
    void plainFragmentAsParsed_data();
    void plainFragmentAsParsed();
    void wholeDocument();
    void textContentAndParents();
    void deepNesting_data();
    void deepNesting();
    void nestingEstimateNeverBelowTheTree();
    void deepTreeSerialisesWithoutRecursion();
};

namespace {

// Repeats piece n times. For example, times("<div>", 3) gives "<div><div><div>", which builds
// nesting of any depth without writing it out.
QString times(const QString &piece, int n) { return piece.repeated(n); }

// The deepest chain of elements below element (element itself not counted).
int depthBelow(const HtmlDocument::Element &element)
{
    // Uses an explicit stack instead of recursion, so trees far deeper than the call stack allows
    // (200,000 levels in deepTreeSerialisesWithoutRecursion) can still be measured.
    int deepest = 0;
    // Each entry pairs an element with its distance below the start element. For body holding
    // <p><b></b></p>, p is pushed at 1 and b at 2, and the result is 2.
    QList<std::pair<HtmlDocument::Element, int>> stack { { element, 0 } };
    while (!stack.isEmpty()) {
        // takeLast visits depth-first. The visiting order does not affect the maximum.
        const auto [e, d] = stack.takeLast();
        deepest = qMax(deepest, d);
        for (const HtmlDocument::Element &c : e.children())
            stack.append({ c, d + 1 });
    }
    // An element without children gives 0.
    return deepest;
}

// html parsed into an element named context, as the parser reads it there, and written back.
QString parsedInto(const QString &html, const QString &context)
{
    // Every context used by the callers has an element whose id equals the context name: td and th
    // inside a table row, and a div with id body standing in for the body.
    HtmlDocument doc(QStringLiteral("<table><tr><td id=td>x</td><th id=th>x</th></tr></table><div id=body></div>"));
    HtmlDocument::Element place = doc.elementById(context);
    // The text "(refused)" can never equal a real serialisation, so a refused fragment fails any
    // comparison visibly instead of matching an empty result.
    if (!place.setInnerHtml(html))
        return QStringLiteral("(refused)");
    return place.innerHtml();
}

} // namespace

// Each row pairs body markup with the bodyInnerHtml expected after parsing. The rows pin down
// double-quoted attributes, lowered names outside svg, implied tbody, raw script and style text,
// and which characters come back as references rather than as characters.
void TestHtmlDocument::serialiseBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("attribute quotes become double") << "<img src='a.jpg' border=0 alt=\"x\">"
                                                    << "<img src=\"a.jpg\" border=\"0\" alt=\"x\">";
    // The parser inserts tbody and closes the tr. Attribute names are lowered, but their order is
    // kept as written.
    QTest::newRow("attribute order kept") << "<table><tr><td width=8 bgColor=#ff0000 colSpan=2>x</td></table>"
                                          << "<table><tbody><tr><td width=\"8\" bgcolor=\"#ff0000\" colspan=\"2\">x</td></tr></tbody></table>";
    // Inside a double-quoted attribute, " becomes &quot; and & becomes &amp;. The next row shows
    // that an apostrophe is left alone.
    QTest::newRow("quote and ampersand in attribute")
        << "<a href='javascript:f(\"a\")&x'>l</a>" << "<a href=\"javascript:f(&quot;a&quot;)&amp;x\">l</a>";
    QTest::newRow("apostrophe stays in attribute")
        << "<a href=\"javascript:popupfenster('file:///D:/x.jpg')\">l</a>"
        << "<a href=\"javascript:popupfenster('file:///D:/x.jpg')\">l</a>";
    // In text, <, >, & and the no-break space come back as references. Named references such as
    // &auml; in the next row come back as the plain character.
    QTest::newRow("text escapes") << "a &lt;b&gt; &amp; c&nbsp;d" << "a &lt;b&gt; &amp; c&nbsp;d";
    QTest::newRow("umlauts stay characters") << "Grüße &auml;" << QString::fromUtf8("Grüße ä");
    QTest::newRow("unknown tag kept") << "<layer ID='nsgvrnav'>x</layer>" << "<layer id=\"nsgvrnav\">x</layer>";
    QTest::newRow("comment kept") << "<!-- [gvr:aktivID] --><p>x</p>" << "<!-- [gvr:aktivID] --><p>x</p>";
    // Void elements lose their self-closing slash and are written without an end tag.
    QTest::newRow("void elements") << "<br><hr/><p>a<br/>b</p>" << "<br><hr><p>a<br>b</p>";
    QTest::newRow("script text raw") << "<script>if (a < b && c) x = '<p>';</script>"
                                     << "<script>if (a < b && c) x = '<p>';</script>";
    QTest::newRow("style text raw") << "<style>a > b {}</style>" << "<style>a > b {}</style>";
    QTest::newRow("noscript content is markup") << "<noscript><p>a &amp; b</p>c &amp; d</noscript>"
                                                << "<noscript><p>a &amp; b</p>c &amp; d</noscript>";
    // noscript content is parsed as markup here. The blocks inside it do not close the surrounding
    // p, and the missing </li> is added.
    QTest::newRow("a noscript's blocks stay in an open paragraph")
        << "<p>vor <noscript><div>Skripte einschalten</div><h3>x</h3><ul><li>y</ul><hr></noscript> nach</p>"
        << "<p>vor <noscript><div>Skripte einschalten</div><h3>x</h3><ul><li>y</li></ul><hr></noscript> nach</p>";
    QTest::newRow("a noscript's link stays in an open link")
        << "<a href=\"a.htm\">A <noscript><a href=\"b.htm\">B</a></noscript> A</a>"
        << "<a href=\"a.htm\">A <noscript><a href=\"b.htm\">B</a></noscript> A</a>";
    QTest::newRow("a noscript's button stays in an open button")
        << "<button>K<noscript><button>Z</button></noscript></button>x"
        << "<button>K<noscript><button>Z</button></noscript></button>x";
    // svg keeps the case of viewBox and foreignObject. The self-closed use element gets an end tag
    // because it is not an HTML void element.
    QTest::newRow("svg names keep their case") << "<svg viewBox='0 0 1 1'><foreignObject></foreignObject><use xlink:href='#a'/></svg>"
                                               << "<svg viewBox=\"0 0 1 1\"><foreignObject></foreignObject><use xlink:href=\"#a\"></use></svg>";
    QTest::newRow("placeholders untouched") << "<p>[gvr:Textfarbe]</p>" << "<p>[gvr:Textfarbe]</p>";
    QTest::newRow("upper-case tags lowered") << "<P ALIGN=center><B>x</B></P>" << "<p align=\"center\"><b>x</b></p>";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("heading element") << "<h3 id=\"ueberschrift\">Start</h3>" << "<h3 id=\"ueberschrift\">Start</h3>";
    // Parsing drops a single newline that directly follows <pre>, and serialising writes one back
    // when the content starts with a newline. "\n\nZeile" therefore parses to "\nZeile" and is
    // written as "\n\nZeile", while "\nZeile" becomes "Zeile".
    QTest::newRow("pre starting with a blank line") << "<pre>\n\nZeile</pre>" << "<pre>\n\nZeile</pre>";
    QTest::newRow("textarea starting with a blank line") << "<textarea>\n\nx</textarea>"
                                                         << "<textarea>\n\nx</textarea>";
    QTest::newRow("listing starting with a line break") << "<listing>\n\nx</listing>" << "<listing>\n\nx</listing>";
    QTest::newRow("pre without a leading blank line") << "<pre>\nZeile</pre>" << "<pre>Zeile</pre>";
    // U+0001 and U+0096 pass through as characters, not as references.
    QTest::newRow("control characters stay") << QStringLiteral("a%1b%2c").arg(QChar(0x01), QChar(0x96))
                                             << QStringLiteral("a%1b%2c").arg(QChar(0x01), QChar(0x96));
    // A numeric reference outside the Basic Multilingual Plane comes back as the character, which
    // QString holds as a surrogate pair.
    QTest::newRow("character outside latin") << QString::fromUtf8("€ ☃ &#x1F600;")
                                             << QString::fromUtf8("€ ☃ ") + QString::fromUcs4(U"\U0001F600");
}

void TestHtmlDocument::serialiseBody()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    // The row's markup is wrapped in a full document, so bodyInnerHtml returns only that markup.
    HtmlDocument doc(QStringLiteral("<html><head></head><body>") + body + QStringLiteral("</body></html>"));
    QCOMPARE(doc.bodyInnerHtml(), expected);
}

// images and links return elements in document order, including an img inside a link and an area
// with href. The a without href is left out, upper-case IMG and A are found, and attribute lookup
// ignores case ("HREF" finds href).
void TestHtmlDocument::collectionsInDocumentOrder()
{
    HtmlDocument doc(QStringLiteral("<p><img src=1.jpg><a name=x>no href</a><a href=a.htm><img src=2.jpg></a></p>"
                                    "<map><area href=b.htm></map><div><IMG SRC=3.jpg><A HREF=c.htm>c</A></div>"));
    QStringList imgs, links;
    for (const HtmlDocument::Element &e : doc.images())
        imgs << e.attribute(QStringLiteral("src"));
    for (const HtmlDocument::Element &e : doc.links())
        links << e.tagName() + QLatin1Char(':') + e.attribute(QStringLiteral("HREF"));
    QCOMPARE(imgs, QStringList({ "1.jpg", "2.jpg", "3.jpg" }));
    QCOMPARE(links, QStringList({ "a:a.htm", "area:b.htm", "a:c.htm" }));
}

// Columns are the base URL, the src value, the expected resolvedAttribute and the expected local
// path. The local path is empty when url() is not a local file.
void TestHtmlDocument::resolvedAddresses_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("localFile");
    // The trailing slash makes relative values resolve inside the site folder rather than
    // replacing its last segment.
    const QString site = QStringLiteral("file:///tmp/site/");
    QTest::newRow("relative against export folder") << site << "vok/bild.jpg" << "file:///tmp/site/vok/bild.jpg"
                                                    << "/tmp/site/vok/bild.jpg";
    QTest::newRow("file address comes back whole") << site << "file:///home/u/Fotos/Urlaub.JPG"
                                                   << "file:///home/u/Fotos/Urlaub.JPG" << "/home/u/Fotos/Urlaub.JPG";
    QTest::newRow("blank in a path is encoded") << site << "file:///home/u/My Fotos/a.jpg"
                                                << "file:///home/u/My%20Fotos/a.jpg" << "/home/u/My Fotos/a.jpg";
    QTest::newRow("backslashes read as slashes") << site << "file:///home/u\\Fotos\\a.jpg"
                                                 << "file:///home/u/Fotos/a.jpg" << "/home/u/Fotos/a.jpg";
    QTest::newRow("web address unchanged") << site << "http://example.org/a.jpg" << "http://example.org/a.jpg" << "";
    // A blank in an https address is encoded as %20, whereas javascript: and data: values come
    // back exactly as written.
    QTest::newRow("https unchanged") << site << "https://example.org/a b.jpg" << "https://example.org/a%20b.jpg"
                                     << "";
    QTest::newRow("script address as written") << site << "javascript:popupfenster('file:///D:/a b.jpg','x')"
                                                << "javascript:popupfenster('file:///D:/a b.jpg','x')" << "";
    QTest::newRow("data address as written") << site << "data:image/gif;base64,R0lG" << "data:image/gif;base64,R0lG"
                                             << "";
    QTest::newRow("parent folder") << site << "../x.jpg" << "file:///tmp/x.jpg" << "/tmp/x.jpg";
    // Leading and trailing blanks and the embedded newline are removed before resolving.
    QTest::newRow("blanks and line breaks dropped") << site << "  vok/a\n.jpg " << "file:///tmp/site/vok/a.jpg"
                                                    << "/tmp/site/vok/a.jpg";
    // With an empty base, the relative value is returned unchanged, and url() is not a local file.
    QTest::newRow("no base leaves it relative") << "" << "vok/a.jpg" << "vok/a.jpg" << "";
    // ä is percent-encoded as its UTF-8 bytes in the resolved string and appears decoded in the
    // local path.
    QTest::newRow("umlaut in file name") << site << QString::fromUtf8("vok/Bäume.jpg")
                                         << "file:///tmp/site/vok/B%C3%A4ume.jpg"
                                         << QString::fromUtf8("/tmp/site/vok/Bäume.jpg");
}

void TestHtmlDocument::resolvedAddresses()
{
    QFETCH(QString, base);
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QFETCH(QString, localFile);
    // The second constructor argument is the base URL that relative attributes resolve against.
    HtmlDocument doc(QStringLiteral("<body><img id=i></body>"), QUrl(base));
    HtmlDocument::Element img = doc.elementById(QStringLiteral("i"));
    img.setAttribute(QStringLiteral("src"), address);
    QCOMPARE(img.resolvedAttribute(QStringLiteral("src")), expected);
    // The localFile column is compared with toLocalFile only when the URL is a local file, and
    // with an empty string otherwise.
    const QUrl url = img.url(QStringLiteral("src"));
    QCOMPARE(url.isLocalFile() ? url.toLocalFile() : QString(), localFile);
    // Reading resolves; it never changes what is written.
    QCOMPARE(img.attribute(QStringLiteral("src")), address);
}

// A <base href> in the head takes precedence over the URL given to the constructor. An attribute
// the element lacks (alt) yields an empty URL and an empty resolved string.
void TestHtmlDocument::baseElementWins()
{
    HtmlDocument doc(QStringLiteral("<html><head><title>generator</title><base href='file:///srv/export/'></head>"
                                    "<body><img src='vok/a.jpg'><a href='seite.htm'>x</a></body></html>"),
                     QUrl(QStringLiteral("file:///elsewhere/doc.htm")));
    QCOMPARE(doc.baseUrl(), QUrl(QStringLiteral("file:///srv/export/")));
    QCOMPARE(doc.images().first().resolvedAttribute(QStringLiteral("src")), QStringLiteral("file:///srv/export/vok/a.jpg"));
    QCOMPARE(doc.links().first().url(QStringLiteral("href")).toLocalFile(), QStringLiteral("/srv/export/seite.htm"));
    QVERIFY(doc.images().first().url(QStringLiteral("alt")).isEmpty());
    QCOMPARE(doc.images().first().resolvedAttribute(QStringLiteral("alt")), QString());
}

// Setting an existing attribute keeps its position, so src stays before alt even though it was
// written as upper-case SRC. A quote in a new value is escaped as &quot;, and removeAttribute
// ignores case.
void TestHtmlDocument::setAttributeIsSerialised()
{
    HtmlDocument doc(QStringLiteral("<body><IMG SRC='file:///x/A.JPG' alt=a><a href=x>y</a></body>"));
    HtmlDocument::Element img = doc.images().first();
    img.setAttribute(QStringLiteral("src"), QStringLiteral("vok/a.jpg"));
    // The comparison below expects this change in the document itself, so an element taken from
    // links() edits the document's tree.
    doc.links().first().setAttribute(QStringLiteral("target"), QStringLiteral("_blank\""));
    QCOMPARE(doc.bodyInnerHtml(),
             QStringLiteral("<img src=\"vok/a.jpg\" alt=\"a\"><a href=\"x\" target=\"_blank&quot;\">y</a>"));
    img.removeAttribute(QStringLiteral("ALT"));
    QVERIFY(!img.hasAttribute(QStringLiteral("alt")));
    QCOMPARE(img.outerHtml(), QStringLiteral("<img src=\"vok/a.jpg\">"));
}

// Ids match case-sensitively, so ids differing only in case find different elements, and an
// unknown id yields a null element. Name lookup spans element types (input and a), and tag name
// lookup ignores case.
void TestHtmlDocument::elementByIdAndName()
{
    HtmlDocument doc(QStringLiteral("<body><h3 id=ueberschrift>H</h3><p id=Ueberschrift>p</p>"
                                    "<input name=n><a name=n>a</a><div id=thumbs></div></body>"));
    QCOMPARE(doc.elementById(QStringLiteral("ueberschrift")).tagName(), QStringLiteral("h3"));
    QCOMPARE(doc.elementById(QStringLiteral("Ueberschrift")).tagName(), QStringLiteral("p"));
    QVERIFY(doc.elementById(QStringLiteral("none")).isNull());
    QCOMPARE(doc.elementsByName(QStringLiteral("n")).size(), 2);
    QCOMPARE(doc.elementsByTagName(QStringLiteral("DIV")).size(), 1);
}

// setInnerHtml replaces the element's children with the parsed fragment, and the collections
// reflect the new tree at once. The tbody is implied just as in a full parse.
void TestHtmlDocument::setInnerHtml()
{
    HtmlDocument doc(QStringLiteral("<body><div id=thumbs><p>old</p></div><p>after</p></body>"));
    HtmlDocument::Element div = doc.elementById(QStringLiteral("thumbs"));
    div.setInnerHtml(QStringLiteral("<table><tr><td><img src=t.jpg></td></tr></table>"));
    QCOMPARE(doc.bodyInnerHtml(), QStringLiteral("<div id=\"thumbs\"><table><tbody><tr><td><img src=\"t.jpg\"></td></tr>"
                                                 "</tbody></table></div><p>after</p>"));
    QCOMPARE(doc.images().size(), 1);
    doc.setBodyInnerHtml(QStringLiteral("<p>new</p>"));
    QCOMPARE(doc.bodyInnerHtml(), QStringLiteral("<p>new</p>"));
    QVERIFY(doc.images().isEmpty());
}

// setOuterHtml replaces the element with the parsed nodes in its parent. CR LF becomes LF, the
// table leaves every collection, and the detached element reports no parent.
void TestHtmlDocument::setOuterHtml()
{
    HtmlDocument doc(QStringLiteral("<body><p>a</p><table id=t><tr><td>x</td></tr></table><p>b</p></body>"));
    HtmlDocument::Element table = doc.elementById(QStringLiteral("t"));
    table.setOuterHtml(QStringLiteral("x<br><br>\r\n<img src=k.gif>"));
    QCOMPARE(doc.bodyInnerHtml(), QStringLiteral("<p>a</p>x<br><br>\n<img src=\"k.gif\"><p>b</p>"));
    QVERIFY(doc.elementsByTagName(QStringLiteral("table")).isEmpty());
    QCOMPARE(doc.images().size(), 1);
    QVERIFY(table.parent().isNull());
    // Parsed in the parent's context: the elements of a cell stay inside the cell.
    HtmlDocument cell(QStringLiteral("<table><tr><td><h3 id=h>T</h3></td></tr></table>"));
    cell.elementById(QStringLiteral("h")).setOuterHtml(QStringLiteral("<div align=center>T<br></div>"));
    QCOMPARE(cell.bodyInnerHtml(),
             QStringLiteral("<table><tbody><tr><td><div align=\"center\">T<br></div></td></tr></tbody></table>"));
    // The whole document element has no parent element: nothing happens.
    HtmlDocument whole(QStringLiteral("<p>z</p>"));
    // documentElement has no parent element, so the call changes nothing and the body stays as it
    // was.
    whole.documentElement().setOuterHtml(QStringLiteral("<p>y</p>"));
    QCOMPARE(whole.bodyInnerHtml(), QStringLiteral("<p>z</p>"));
}

// Each row gives a fragment, the name of the element it is parsed into, and the balanced
// serialisation. Tags that make no sense in that context are dropped, and elements, comments and
// scripts left open are closed.
void TestHtmlDocument::balancedFragment_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("expected");
    // The stray </td> is ignored inside a td context, and the second <p> closes the first, giving
    // "<p>a</p><p>b</p>".
    QTest::newRow("stray cell end in a cell") << "<p>a</td><p>b" << "td" << "<p>a</p><p>b</p>";
    QTest::newRow("stray cell in a cell") << "<td>a<p>b</p>" << "td" << "a<p>b</p>";
    QTest::newRow("stray table ends in the body") << "</table></tr>x" << "body" << "x";
    QTest::newRow("open elements closed") << "<div><table><tr><td>x" << "td"
                                          << "<div><table><tbody><tr><td>x</td></tr></tbody></table></div>";
    QTest::newRow("open comment closed") << "a<!-- b" << "body" << "a<!-- b-->";
    QTest::newRow("open script closed") << "<script>var a = 1;" << "td" << "<script>var a = 1;</script>";
    QTest::newRow("rows in a row group") << "<tr><td>a</td></tr>" << "tbody" << "<tr><td>a</td></tr>";
}

void TestHtmlDocument::balancedFragment()
{
    QFETCH(QString, html);
    QFETCH(QString, context);
    QFETCH(QString, expected);
    // refused starts as true, so the later check proves that balancedFragment set it to false.
    bool refused = true;
    QCOMPARE(HtmlDocument::balancedFragment(html, context, &refused), expected);
    QVERIFY(!refused);
}

// Rows marked plain must be read by HtmlTokens::plainFragment. The rest are cases where a parse
// would rewrite the markup: duplicate attributes, stray or missing tags, misnesting, decoded named
// or numeric references, a dropped pre newline, an implied tbody, a control character, a bogus
// comment, or a tr context.
void TestHtmlDocument::plainFragmentAsParsed_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("context");
    QTest::addColumn<bool>("plain");
    // The page mixes CR LF, single and unquoted attribute values, self-closing slashes on void
    // elements and a script address, which are all forms the quick reading must accept.
    const QString page = QStringLiteral(
        "<h3 style=\"font-size:16pt;\" id=\"ueberschrift\">Seite</h3>\r\n<p>Grüße aus dem Süden &amp; mehr.</p>"
        "<div align=\"center\"><br /><a href='bilder/a.jpg' target=_blank><img border=0 alt=\"foto\" src=\"a.jpg\" "
        "/></a><br /></div>\r\n<a href=\"javascript:popupfenster('a.jpg','Bild')\">Popup</a>");
    QTest::newRow("a page as the editor writes it") << page << "body" << true;
    QTest::newRow("the same in a cell") << page << "td" << true;
    QTest::newRow("the same in a heading cell") << page << "th" << true;
    QTest::newRow("upper case names, attributes without value")
        << "<DIV CLASS=x Hidden><P>a<BR></P></DIV>" << "body" << true;
    QTest::newRow("text escapes") << "a < b > c &lt;&gt;&quot;&apos;&nbsp;\u00a0 & d &" << "body" << true;
    QTest::newRow("attribute escapes") << "<a title='say \"hi\" &amp; &lt;go&gt; &nbsp;\u00a0'>x</a>" << "body" << true;
    QTest::newRow("line breaks of every kind") << "<p title=\"a\r\nb\rc\">1\r2\r\n3\n</p><!--\r-->" << "td"
                                               << true;
    QTest::newRow("comments") << "a<!---->b<!-- x -- y --->c<!-- <p> -->" << "body" << true;
    QTest::newRow("script and style") << "<style>p > a { color: red }</style><script>if (a < b && c) "
                                         "document.write('</p>&amp;');</script>"
                                      << "td" << true;
    QTest::newRow("nested lists") << "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul><dl><dt>t</dt><dd>d</dd></dl>"
                                  << "body" << true;
    QTest::newRow("formatting nested in order") << "<p><b><i>a</i></b><font color=red>b</font></p>" << "body"
                                                << true;
    QTest::newRow("slashes and spacing in tags") << "<img  src = \"a.gif\"/alt=x ><span/>a</span >" << "body"
                                                 << true;
    QTest::newRow("a second attribute of one name") << "<p id=a ID=b>x</p>" << "body" << false;
    QTest::newRow("stray cell end") << "<p>a</td><p>b" << "td" << false;
    QTest::newRow("stray cell") << "<td>a<p>b</p>" << "td" << false;
    QTest::newRow("an element left open") << "<p>a" << "body" << false;
    QTest::newRow("misnested formatting") << "<b><i>a</b>b</i>" << "body" << false;
    QTest::newRow("a block in an open paragraph") << "<p>a<div>b</div></p>" << "body" << false;
    QTest::newRow("a link in a link") << "<a href=a>1<a href=b>2</a></a>" << "body" << false;
    QTest::newRow("an item in an open item") << "<ul><li>a<li>b</li></li></ul>" << "body" << false;
    QTest::newRow("a heading in a heading") << "<h1>a<h2>b</h2></h1>" << "body" << false;
    QTest::newRow("an end tag of a void element") << "a</br>b" << "body" << false;
    QTest::newRow("a reference that is read") << "<p title=\"&auml;\">Gr&ouml;&szlig;e &#252;</p>" << "body"
                                              << false;
    QTest::newRow("a leading line break in pre") << "<pre>\nx</pre>" << "body" << false;
    QTest::newRow("a table") << "<table><tr><td>a</td></tr></table>" << "body" << false;
    QTest::newRow("a control character") << QString("<p>a\x01b</p>") << "body" << false;
    QTest::newRow("a bogus comment") << "a<!x>b</ c>" << "body" << false;
    QTest::newRow("a row context") << "<td>a</td>" << "tr" << false;
}

void TestHtmlDocument::plainFragmentAsParsed()
{
    // Whatever the quick reading writes must be what the parse writes; it reads every row
    // marked plain, and leaves the others to the parse.
    QFETCH(QString, html);
    QFETCH(QString, context);
    QFETCH(bool, plain);
    // The optional holds a value only when the quick reading accepts the fragment.
    const std::optional<QString> quick = HtmlTokens::plainFragment(html, context);
    QCOMPARE(quick.has_value(), plain);
    const QString parsed = parsedInto(html, context);
    if (quick)
        QCOMPARE(*quick, parsed);
    // For every context except tr, balancedFragment must also match the full parse.
    if (context != QLatin1String("tr"))
        QCOMPARE(HtmlDocument::balancedFragment(html, context), parsed);
}

void TestHtmlDocument::wholeDocument()
{
    // A default-constructed document serialises to the bare skeleton with an empty head and body.
    HtmlDocument empty;
    QCOMPARE(empty.html(), QStringLiteral("<html><head></head><body></body></html>"));
    // The doctype is kept. html, head and body are added, title goes into the head, and the open p
    // is closed.
    HtmlDocument doc(QStringLiteral("<!DOCTYPE html><title>t</title><p>x"));
    QCOMPARE(doc.html(), QStringLiteral("<!DOCTYPE html><html><head><title>t</title></head><body><p>x</p></body></html>"));
    // Page bodies stored with their own body tags keep their content.
    HtmlDocument page(QStringLiteral("<html><head></head><body><body><p align=\"center\">a</p></body></body></html>"));
    QCOMPARE(page.bodyInnerHtml(), QStringLiteral("<p align=\"center\">a</p>"));
}

// textContent joins the text of all descendants. parent() and body() compare equal when they refer
// to the same element.
void TestHtmlDocument::textContentAndParents()
{
    HtmlDocument doc(QStringLiteral("<body><h3 id=h>Die <b>Grüße</b></h3></body>"));
    HtmlDocument::Element h = doc.elementById(QStringLiteral("h"));
    QCOMPARE(h.textContent(), QString::fromUtf8("Die Grüße"));
    QCOMPARE(h.children().first().tagName(), QStringLiteral("b"));
    QCOMPARE(h.children().first().parent(), h);
    QCOMPARE(h.parent(), doc.body());
}

// deep is maxNesting + 100, so each refused row exceeds the limit by at least 100 levels.
void TestHtmlDocument::deepNesting_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("refused");
    const int deep = HtmlLimits::maxNesting + 100;
    QTest::newRow("200,000 nested div") << times(QStringLiteral("<div>"), 200000) << true;
    // A stray </span> closes nothing, so each <div> still opens a new level, giving deep levels.
    QTest::newRow("stray end tags hide nothing") << times(QStringLiteral("<div></span>"), deep) << true;
    // object bounds the scope, so </div> cannot close the div outside it. Each repetition
    // therefore adds two levels, and (deep/2 + 1) * 2 exceeds deep.
    QTest::newRow("end tag out of scope") << times(QStringLiteral("<div><object></div>"), deep / 2 + 1) << true;
    // The slash on an HTML element like div is ignored, so each <div/> stays open.
    QTest::newRow("self-closing html element") << times(QStringLiteral("<div/>"), deep) << true;
    // <div> inside svg ends the svg content, so each following <x/> is an HTML element whose slash
    // is ignored.
    QTest::newRow("breaking out of svg") << QStringLiteral("<svg><div/>") + times(QStringLiteral("<x/>"), deep) << true;
    // "--!>" ends the comment, so the divs after it are real markup.
    QTest::newRow("comment ended by --!>") << QStringLiteral("<!-- a --!>") + times(QStringLiteral("<div>"), deep)
                                            << true;
    QTest::newRow("formatting reopened after its block")
        << times(QStringLiteral("<div>") + times(QStringLiteral("<b>"), 1000) + QStringLiteral("</div>x"), 5) << true;
    QTest::newRow("table and select inside MathML (the parser would abort)")
        << QStringLiteral("<table><math><th><mi><select></table>") << true;
    // The tree holds a chain of 3000 divs below body, so this row passes the depth check below
    // only while maxNesting is at least 3000.
    QTest::newRow("closed nesting") << times(QStringLiteral("<div>"), 3000) + times(QStringLiteral("</div>"), 3000)
                                    << false;
    // A self-closed path inside svg is closed at once, so 20000 paths stay on one level.
    QTest::newRow("svg with many self-closed paths")
        << QStringLiteral("<svg>") + times(QStringLiteral("<path d='M0 0'/>"), 20000) + QStringLiteral("</svg>")
        << false;
    // Each <p> closes the previous p and each <li> closes the previous li, so 20000 start tags of
    // each stay flat.
    QTest::newRow("paragraphs and items without end tags")
        << times(QStringLiteral("<p>a"), 20000) + QStringLiteral("<ul>") + times(QStringLiteral("<li>b"), 20000)
        << false;
    // Each new cell or row closes the previous one, so the table stays shallow despite the missing
    // end tags.
    QTest::newRow("table without end tags")
        << QStringLiteral("<table>") + times(QStringLiteral("<tr><td>a<td><b>b</b><font>c"), 10000) << false;
    // Script text is raw, so the <div> strings inside it open no elements.
    QTest::newRow("markup in script text")
        << QStringLiteral("<script>") + times(QStringLiteral("s += '<div>';"), 20000) + QStringLiteral("</script>")
        << false;
}

// A page nested too deeply is refused before it is parsed: no crash, no long parse.
void TestHtmlDocument::deepNesting()
{
    QFETCH(QString, body);
    QFETCH(bool, refused);
    HtmlDocument doc(QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>"));
    QCOMPARE(doc.isRefused(), refused);
    // A refused document is written with an empty body.
    if (refused)
        QCOMPARE(doc.bodyInnerHtml(), QString());
    else
        QVERIFY(depthBelow(doc.body()) <= HtmlLimits::maxNesting);

    // A fragment is refused the same way and leaves the element as it was.
    HtmlDocument page(QStringLiteral("<body><p>kept</p></body>"));
    // setBodyInnerHtml reports acceptance. On refusal, the body keeps its earlier content.
    QCOMPARE(page.setBodyInnerHtml(body), !refused);
    if (refused)
        QCOMPARE(page.bodyInnerHtml(), QStringLiteral("<p>kept</p>"));
}

// Random tag soup: wherever the estimate says "not deeper than d", the parsed tree is not
// deeper than d either.
void TestHtmlDocument::nestingEstimateNeverBelowTheTree()
{
    // The names span void, raw-text, svg and MathML, table, formatting, list and scoping elements,
    // so the random soup reaches many parser modes.
    const QStringList names { "div", "p", "b", "i", "a", "font", "span", "li", "ul", "dd", "dt", "h1", "h2",
                              "table", "tr", "td", "th", "tbody", "caption", "svg", "math", "path", "foreignObject",
                              "mi", "annotation-xml", "title", "desc", "object", "select", "option", "button", "form",
                              "template", "script", "textarea", "br", "img", "source", "input", "nobr", "marquee" };
    // Fixed seeds 1 to 400 repeat the same documents on every run, and a failure message names the
    // seed and the html.
    for (quint32 seed = 1; seed <= 400; ++seed) {
        QRandomGenerator random(seed);
        QString html;
        for (int k = 0; k < 300; ++k) {
            const QString name = names.at(random.bounded(int(names.size())));
            // From bounded(10): 3 in 10 tokens are end tags, 1 is self-closed, 1 is text, 1 is a
            // start tag with an id, and 4 (cases 6 to 9) are plain start tags.
            switch (random.bounded(10)) {
            case 0:
            case 1:
            case 2:
                html += QStringLiteral("</") + name + u'>';
                break;
            case 3:
                html += u'<' + name + QStringLiteral("/>");
                break;
            case 4:
                html += QStringLiteral("x");
                break;
            case 5:
                html += u'<' + name + QStringLiteral(" id=") + QString::number(k) + u'>';
                break;
            default:
                html += u'<' + name + u'>';
            }
        }
        HtmlDocument doc(html);
        if (doc.isRefused()) // tables or selects inside svg or MathML
            continue;
        // Levels below html, head and body, which every document has.
        const int depth = qMax(depthBelow(doc.head()), depthBelow(doc.body()));
        // The estimate must admit the measured depth. For a tree of depth 5, nestsDeeperThan(html,
        // 4) must be true, and depth 0 is exempt because there is nothing to reach.
        QVERIFY2(depth == 0 || HtmlDocument::nestsDeeperThan(html, depth - 1),
                 qPrintable(QStringLiteral("seed %1: tree depth %2 not reached by the estimate: %3")
                                .arg(seed)
                                .arg(depth)
                                .arg(html)));
    }
}

// A tree deeper than any stack would allow, built from fragments each within the bound, is
// serialised, searched and read without recursion.
void TestHtmlDocument::deepTreeSerialisesWithoutRecursion()
{
    // 100 fragments of 2000 divs each build 200,000 nested divs below the div with id d. Each
    // fragment must be accepted on its own.
    const int step = 2000;
    const int steps = 100;
    HtmlDocument doc(QStringLiteral("<body><div id=d></div></body>"));
    HtmlDocument::Element deepest = doc.elementById(QStringLiteral("d"));
    const QString fragment = times(QStringLiteral("<div>"), step) + QStringLiteral("<img src=x.jpg>t");
    // After each fragment, the walk goes 2000 levels down to its innermost div. The next fragment
    // replaces that div's img and text, so only the last img and text remain.
    for (int k = 0; k < steps; ++k) {
        QVERIFY(deepest.setInnerHtml(fragment));
        for (int level = 0; level < step; ++level)
            deepest = deepest.children().first();
    }
    const QString html = doc.bodyInnerHtml();
    QVERIFY(html.startsWith(QStringLiteral("<div id=\"d\"><div><div>")));
    QVERIFY(html.endsWith(QStringLiteral("</div></div>")));
    // The div with id d is written with its attribute, so only the 200,000 inserted divs match
    // "<div>".
    QCOMPARE(html.count(QStringLiteral("<div>")), step * steps);
    QCOMPARE(doc.body().textContent(), QStringLiteral("t"));
    QCOMPARE(doc.images().size(), 1);
}

// Generates a main that runs every slot without creating a QApplication.
QTEST_APPLESS_MAIN(TestHtmlDocument)
#include "tst_htmldocument.moc"
