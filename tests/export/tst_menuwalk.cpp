/*
 * Tests menuWalk and pagingBar. menuWalk walks an ExportPageTree for one current page, calls back
 * once per menu row with a snippet number, heading and link, and fills WalkValues with the
 * current, previous, next and first entries. pagingBar turns such values into the previous,
 * parent, top and next link line. pagesFrom builds pages from compact strings, and entry flattens
 * a MenuEntry to "heading>target" for comparison. In the data, IDs grow by two characters per
 * level, type 3 hides a page and its branch, and a page without a type gets no row.
 */
#include "menuwalk.h"
#include "standardlayout.h"

#include <QtTest>

namespace {

// "id|type|dateiname|heading", type "-" for none, dateiname "-" for none.
QList<ExportPage> pagesFrom(const QStringList &specs)
{
    // Uses value() for the optional fields, so a short spec yields empty fields instead of
    // failing. For example, "03|1|-|Titel [gvr:ID]" gives id 03, type 1, no dateiname and that
    // heading, while "01|1|-" gets the heading "H01".
    QList<ExportPage> pages;
    for (const QString &spec : specs) {
        const QStringList f = spec.split(QLatin1Char('|'));
        ExportPage p;
        p.id = f.at(0);
        if (f.value(1) != QLatin1String("-"))
            p.type = f.value(1).toInt();
        // A spec such as "03|1|" sets dateiname to an empty string instead of leaving it unset.
        if (f.value(2) != QLatin1String("-"))
            p.dateiname = f.value(2);
        p.heading = f.size() > 3 ? f.at(3) : QStringLiteral("H") + p.id;
        pages << p;
    }
    return pages;
}

// Joins heading and target with ">", so an empty entry reads ">".
QString entry(const MenuEntry &e) { return e.heading + QLatin1Char('>') + e.target; }

} // namespace

class TestMenuWalk : public QObject
{
    Q_OBJECT

private slots:
    void walk_data();
    void walk();
    void basePrefixAndOutsideAddresses();
    void firstEntryLivesForTheRun();
    void pagingBar_data();
    void pagingBar();
};

// Snippet numbers in the rows: 12 for a plain level-1 row, 18 for the current one, 19 for a
// level-2 row, 20 for the current level-2 row, 21 for level 3, 23 for level 4 and 24 for the
// current level-4 row.
void TestMenuWalk::walk_data()
{
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("rows");     // "id/snippet"
    QTest::addColumn<QString>("currentEntry");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("next");

    // 00 is the home page and yields no row; 03 has type 3 and stays hidden.
    const QStringList example { "00|1|-", "01|1|-", "0101|1|-", "0102|1|-", "010201|1|-", "02|1|-", "03|3|-", "04|1|-" };
    // With 0102 current, branch 01 opens its children and 0102 opens its own child 010201.
    // Previous is the row written before the current one, and next the row after it.
    QTest::newRow("example: branch opened down to the current page's children")
        << example << "0102" << QStringList { "01/12", "0101/19", "0102/20", "010201/21", "02/12", "04/12" } << "0102"
        << "H0101>0101.htm" << "H010201>010201.htm";
    // With no current row, previous ends as the last row written and next stays empty.
    QTest::newRow("home page: level 1 only, nothing active")
        << example << "00" << QStringList { "01/12", "02/12", "04/12" } << "" << "H04>04.htm" << ">";
    // When the first row is current, previous keeps the home entry preset in walk().
    QTest::newRow("first level-1 row keeps the home values as previous")
        << example << "01" << QStringList { "01/18", "0101/19", "0102/19", "02/12", "04/12" } << "01" << "home>index.htm"
        << "H0101>0101.htm";
    QTest::newRow("last row: next stays empty")
        << example << "04" << QStringList { "01/12", "02/12", "04/18" } << "04" << "H02>02.htm" << ">";
    QTest::newRow("hidden current page: siblings shown, no row active")
        << example << "03" << QStringList { "01/12", "02/12", "04/12" } << "" << "H04>04.htm" << ">";
    QTest::newRow("hidden ancestor: branch stops above it")
        << QStringList { "01|3|-", "0101|1|-", "02|1|-" } << "0101" << QStringList { "02/12" } << "" << "H02>02.htm" << ">";
    QTest::newRow("row without type is not listed")
        << QStringList { "01|-|-", "02|1|-", "0201|-|-", "0202|2|-" } << "02" << QStringList { "02/18", "0202/19" } << "02"
        << "home>index.htm" << "H0202>0202.htm";
    QTest::newRow("level 4 active, no fifth level")
        << QStringList { "01|1|-", "0101|1|-", "010101|1|-", "01010101|1|-", "0101010101|1|-" } << "01010101"
        << QStringList { "01/12", "0101/19", "010101/21", "01010101/24" } << "01010101" << "H010101>010101.htm" << ">";
    QTest::newRow("page deeper than four levels has no row")
        << QStringList { "01|1|-", "0101|1|-", "010101|1|-", "01010101|1|-", "0101010101|1|-" } << "0101010101"
        << QStringList { "01/12", "0101/19", "010101/21", "01010101/23" } << "" << "H01010101>01010101.htm" << ">";
    // Each "*" in a dateiname becomes the ID, so "**.htm" for 02 gives 0202.htm; an empty
    // dateiname falls back to the ID plus ".htm".
    QTest::newRow("file name patterns")
        << QStringList { "01|1|seite*.html", "02|1|**.htm", "03|1|" } << "00"
        << QStringList { "01/12", "0202/12", "03/12" } << "" << "H03>03.htm" << ">";
    // With no rows at all, previous keeps its preset home entry.
    QTest::newRow("no level-1 rows") << QStringList { "00|1|-" } << "00" << QStringList {} << "" << "home>index.htm" << ">";
    // Neither "011" (three characters) nor "A1" yields a row.
    QTest::newRow("IDs of three characters are no level-1 rows")
        << QStringList { "01|1|-", "011|1|-", "A1|1|-" } << "00" << QStringList { "01/12" } << "" << "H01>01.htm" << ">";
}

void TestMenuWalk::walk()
{
    QFETCH(QStringList, pages);
    QFETCH(QString, current);
    QFETCH(QStringList, rows);
    QFETCH(QString, currentEntry);
    QFETCH(QString, previous);
    QFETCH(QString, next);

    const ExportPageTree tree(pagesFrom(pages));
    WalkValues values;
    // The preset stands in for the home entry; rows where no row precedes the current one leave it
    // in place.
    values.previous = { QStringLiteral("00"), QStringLiteral("home"), QStringLiteral("index.htm") };
    QStringList written;
    QStringList links;
    menuWalk(tree, current, QString(), values, [&](int snippet, const QString &heading, const QString &link) {
        Q_UNUSED(heading);
        // Turns a link into "id/snippet": the last suffix and "seite" are removed, so
        // "seite01.html" becomes "01/12".
        written << QFileInfo(link).completeBaseName().remove(QStringLiteral("seite")) + QLatin1Char('/')
                + QString::number(snippet);
        links << link;
    });
    QCOMPARE(written, rows);
    QCOMPARE(values.current, currentEntry);
    QCOMPARE(entry(values.previous), previous);
    QCOMPARE(entry(values.next), next);
    // Only this data row also checks the raw links.
    if (QByteArray(QTest::currentDataTag()) == "file name patterns")
        QCOMPARE(links, QStringList({ "seite01.html", "0202.htm", "03.htm" }));
}

// The prefix goes in front of site file names but not in front of a type-2 page's outside address,
// and headings are passed through with their placeholders.
void TestMenuWalk::basePrefixAndOutsideAddresses()
{
    const ExportPageTree tree(pagesFrom({ "01|1|-", "02|2|http://example.org/shop", "03|1|-|Titel [gvr:ID]" }));
    WalkValues values;
    QStringList links, headings;
    menuWalk(tree, QStringLiteral("01"), QStringLiteral("http://site.example/"), values,
             [&](int, const QString &heading, const QString &link) {
                 links << link;
                 headings << heading;
             });
    QCOMPARE(links, QStringList({ "http://site.example/01.htm", "http://example.org/shop", "http://site.example/03.htm" }));
    QCOMPARE(headings.last(), QStringLiteral("Titel [gvr:ID]"));
    // Stored targets never carry the prefix.
    QCOMPARE(values.next.target, QStringLiteral("http://example.org/shop"));
}

// values.first takes the first listed level-1 row; a hidden first page leaves it empty even though
// 02 is listed.
void TestMenuWalk::firstEntryLivesForTheRun()
{
    const ExportPageTree tree(pagesFrom({ "01|1|-|Erste", "02|1|-" }));
    WalkValues values;
    menuWalk(tree, QStringLiteral("02"), QString(), values, [](int, const QString &, const QString &) { });
    QCOMPARE(entry(values.first), QStringLiteral("Erste>01.htm"));
    const ExportPageTree hiddenFirst(pagesFrom({ "01|3|-", "02|1|-" }));
    WalkValues other;
    menuWalk(hiddenFirst, QStringLiteral("02"), QString(), other, [](int, const QString &, const QString &) { });
    QVERIFY(other.first.id.isEmpty());
}

void TestMenuWalk::pagingBar_data()
{
    // previous, next and current as the walk left them; parent "id|heading|target" or "".
    QTest::addColumn<QString>("pageId");
    // Rules the rows show: with no current row, next falls back to the first entry; with an empty
    // next on a current row, it falls back to home. The parent link is left out when it is empty
    // or equals previous. The prefix goes on site targets but not on outside addresses, and
    // headings are HTML-escaped.
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected"); // "<prev target>|<prev heading>|<parent>|<next target>|<next heading>"
    QTest::newRow("home page: previous last row, next the first entry")
        << "00" << "07|Auktion|07.htm" << "" << "" << "" << "" << "07.htm|Auktion||01.htm|Erste";
    QTest::newRow("last row: next is the home page")
        << "07" << "06|Kontakt|kontakt.php" << "" << "07" << "00|Homepage|index.htm" << ""
        << "kontakt.php|Kontakt|index.htm:Homepage|index.htm|Start";
    QTest::newRow("previous is the parent: no parent link")
        << "0101" << "01|Eins|01.htm" << "0102|Zwei|0102.htm" << "0101" << "01|Eins|01.htm" << ""
        << "01.htm|Eins||0102.htm|Zwei";
    QTest::newRow("parent differs from previous")
        << "0102" << "0101|A|0101.htm" << "" << "0102" << "01|Eins|01.htm" << ""
        << "0101.htm|A|01.htm:Eins|index.htm|Start";
    QTest::newRow("hidden page: next is the first entry")
        << "03" << "07|Auktion|07.htm" << "" << "" << "00|Homepage|index.htm" << ""
        << "07.htm|Auktion|index.htm:Homepage|01.htm|Erste";
    QTest::newRow("absolute page: prefix except for outside addresses")
        << "05" << "02|Galerie|02.htm" << "06|Shop|http://shop.example/" << "05" << "00|Homepage|index.htm"
        << "http://site/" << "http://site/02.htm|Galerie|http://site/index.htm:Homepage|http://shop.example/|Shop";
    QTest::newRow("headings are escaped") << "02" << "01|A & <B>|01.htm" << "" << "02" << "" << ""
                                          << "01.htm|A &amp; &lt;B&gt;||index.htm|Start";
}

void TestMenuWalk::pagingBar()
{
    QFETCH(QString, pageId);
    QFETCH(QString, previous);
    QFETCH(QString, next);
    QFETCH(QString, current);
    QFETCH(QString, parent);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    // A spec with exactly three fields becomes id, heading and target; anything else, including
    // "", gives an empty entry.
    auto entryOf = [](const QString &spec) {
        const QStringList f = spec.split(QLatin1Char('|'));
        return f.size() == 3 ? MenuEntry { f.at(0), f.at(1), f.at(2) } : MenuEntry();
    };
    WalkValues v;
    v.previous = entryOf(previous);
    v.next = entryOf(next);
    v.current = current;
    // first and home are the same for every row, which is where "Erste" and "Start" in the
    // expected strings come from.
    v.first = { QStringLiteral("01"), QStringLiteral("Erste"), QStringLiteral("01.htm") };
    const MenuEntry home { QStringLiteral("00"), QStringLiteral("Start"), QStringLiteral("index.htm") };
    const QString bar = ::pagingBar(pageId, v, home, entryOf(parent), prefix);

    const QStringList e = expected.split(QLatin1Char('|'));
    QString parentLink;
    if (!e.at(2).isEmpty())
        parentLink = QStringLiteral("<a href='%1'><FONT color=[gvr:Menütextfarbe]>%2</font></a> | ")
                         .arg(e.at(2).section(QLatin1Char(':'), 0, -2), e.at(2).section(QLatin1Char(':'), -1));
    // The whole markup is compared exactly, including placeholders and the trailing CRLF, so any
    // change in spacing inside pagingBar fails every row.
    const QString want = QStringLiteral("<font size=2 face='[gvr:Schriftart]'><a href='%1'><FONT color=[gvr:Menütextfarbe]>"
                                        "&lt; %2</font></a> | %3<a href='#oben'><FONT color=[gvr:Menütextfarbe]>oben</font>"
                                        "</a> | <a href='%4'><FONT color=[gvr:Menütextfarbe]>%5 &gt;</font></a></font>\r\n")
                             .arg(e.at(0), e.at(1), parentLink, e.at(3), e.at(4));
    QCOMPARE(bar, want);
}

// No application object is created; these tests need no event loop or widgets.
QTEST_APPLESS_MAIN(TestMenuWalk)
#include "tst_menuwalk.moc"
