/*
 * Table-driven tests check that pageHref and pageFileName derive a page's link and the file it is
 * written to from the same pattern, id and prefix. They also check that baseForPageType and
 * normalisedBaseUrl yield an absolute folder address only for the page types that use one, and
 * that LinkInfo builds the same href as pageHref. Each _data function fills rows that Qt Test
 * feeds one by one, through QFETCH, to the test of the same name.
 */
#include "navinfo.h"
#include "pagelinks.h"

#include <QtTest>

// Link names of the template layouts: one function for file names, menus, paging and the
// current page.
class TestTemplateLinks : public QObject
{
    Q_OBJECT

private slots:
    void pageLink_data();
    void pageLink();
    void baseUrl_data();
    void baseUrl();
    void linkInfoUsesTheSameNames();
};

void TestTemplateLinks::pageLink_data()
{
    // The href and file columns differ only where the pattern is an absolute address or holds
    // characters escaped in the link; a base goes in front of the href alone, never the file.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("basisUrl");
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("file");

    // With an empty pattern the name is prefix, id and ".htm", lower-cased, as the prefix rows
    // below also show ("Neu_" and "01" give "neu_01.htm").
    QTest::newRow("empty pattern") << "" << "" << "0102" << 1 << "" << "0102.htm" << "0102.htm";
    // Id "00" takes "index" in place of the id, so "start*.htm" becomes "startindex.htm".
    QTest::newRow("home page") << "*.htm" << "" << "00" << 1 << "" << "index.htm" << "index.htm";
    QTest::newRow("home page, own pattern") << "start*.htm" << "" << "00" << 1 << "" << "startindex.htm"
                                            << "startindex.htm";
    QTest::newRow("pattern lower-cased") << "Angebot*.HTM" << "" << "0102" << 1 << "" << "angebot0102.htm"
                                         << "angebot0102.htm";
    // Every star is replaced, not only the first: "*-*.htm" with id "03" gives "03-03.htm".
    QTest::newRow("every star") << "*-*.htm" << "" << "03" << 1 << "" << "03-03.htm" << "03-03.htm";
    QTest::newRow("fixed name") << "kontakt.htm" << "" << "05" << 1 << "" << "kontakt.htm" << "kontakt.htm";
    QTest::newRow("prefix on file and link") << "" << "Neu_" << "01" << 1 << "" << "neu_01.htm" << "neu_01.htm";
    QTest::newRow("prefix, home page") << "" << "x" << "00" << 1 << "" << "xindex.htm" << "xindex.htm";
    QTest::newRow("type 2 gets the base") << "" << "" << "0102" << 2 << "www.example.org" << "http://www.example.org/0102.htm"
                                          << "0102.htm";
    QTest::newRow("type 4 gets the base") << "" << "p" << "07" << 4 << "http://h/" << "http://h/p07.htm" << "p07.htm";
    QTest::newRow("type 2 without base URL stays relative") << "" << "" << "0102" << 2 << "" << "0102.htm"
                                                            << "0102.htm";
    QTest::newRow("type 3 relative") << "" << "" << "07" << 3 << "http://h/" << "07.htm" << "07.htm";
    // An absolute pattern is the href unchanged, case included and without a base, while the file
    // is still named from prefix and id ("pre04.htm").
    QTest::newRow("absolute address kept as it is") << "http://Example.ORG/Seite.HTM" << "pre" << "04" << 2
                                                    << "http://h/" << "http://Example.ORG/Seite.HTM" << "pre04.htm";
    QTest::newRow("https is absolute") << "https://Example.org/A.htm" << "" << "04" << 1 << "" << "https://Example.org/A.htm"
                                       << "04.htm";
    QTest::newRow("upper-case scheme") << "HTTP://X/Y" << "" << "05" << 2 << "b" << "HTTP://X/Y" << "05.htm";
    QTest::newRow("mailto is absolute") << "mailto:Info@Example.org" << "" << "06" << 1 << "" << "mailto:Info@Example.org"
                                        << "06.htm";
    QTest::newRow("absolute home page file") << "http://x/" << "" << "00" << 1 << "" << "http://x/" << "index.htm";
    // Characters that would end a link's path or start an escape are escaped in the link, so
    // it names the file written.
    QTest::newRow("percent, hash and question mark") << "100%*#a?b.htm" << "" << "05" << 1 << ""
                                                     << "100%2505%23a%3Fb.htm" << "100%05#a?b.htm";
    // A single letter before the colon is a drive, not a scheme, so the pattern is handled as a
    // file name.
    QTest::newRow("drive letter is no scheme") << "c:seite.htm" << "" << "05" << 1 << "" << "c:seite.htm" << "c:seite.htm";
}

void TestTemplateLinks::pageLink()
{
    QFETCH(QString, pattern);
    QFETCH(QString, prefix);
    QFETCH(QString, id);
    QFETCH(int, type);
    QFETCH(QString, basisUrl);
    QFETCH(QString, href);
    QFETCH(QString, file);
    // The base comes from baseForPageType, so each row also checks whether its type uses a base at
    // all.
    QCOMPARE(pageHref(pattern, id, prefix, baseForPageType(basisUrl, type)), href);
    QCOMPARE(pageFileName(pattern, id, prefix), file);
}

void TestTemplateLinks::baseUrl_data()
{
    QTest::addColumn<QString>("basisUrl");
    QTest::addColumn<QString>("expected");
    QTest::newRow("host name") << "www.example.org" << "http://www.example.org/";
    QTest::newRow("complete") << "http://www.example.org/" << "http://www.example.org/";
    QTest::newRow("https kept") << "https://example.org/site" << "https://example.org/site/";
    QTest::newRow("upper-case scheme kept") << "HTTP://example.org/" << "HTTP://example.org/";
    QTest::newRow("host with port") << "localhost:8080" << "http://localhost:8080/";
    // No base URL: no address without a host; the links of outside and auction pages stay
    // relative, as on every other page.
    QTest::newRow("empty") << "" << "";
    // Blanks are trimmed first; what is left empty, or only a slash, gives no base.
    QTest::newRow("blanks only") << "   " << "";
    QTest::newRow("slash only") << "/" << "";
    QTest::newRow("blanks around") << " www.example.org " << "http://www.example.org/";
    // The home page's file, as the help and the wizard describe the base URL: its folder.
    QTest::newRow("home page's file") << "https://example.org/index.htm" << "https://example.org/";
    QTest::newRow("page's file without scheme") << "www.example.org/site/index.php" << "http://www.example.org/site/";
    QTest::newRow("host ending like a file") << "example.htm" << "http://example.htm/";
}

void TestTemplateLinks::baseUrl()
{
    QFETCH(QString, basisUrl);
    QFETCH(QString, expected);
    QCOMPARE(normalisedBaseUrl(basisUrl), expected);
    // Types 0 and 1 get no base whatever the input; type 2 gets exactly the normalised form.
    QCOMPARE(baseForPageType(basisUrl, 1), QString());
    QCOMPARE(baseForPageType(basisUrl, 0), QString());
    QCOMPARE(baseForPageType(basisUrl, 2), expected);
}

void TestTemplateLinks::linkInfoUsesTheSameNames()
{
    // A LinkInfo built from setters must give the same href as pageHref with no base, and
    // dateiname returns the pattern lower-cased with the star kept.
    LinkInfo link;
    link.setSeitenid(QStringLiteral("0102"));
    link.setDateiname(QStringLiteral("Neu*.HTM"));
    link.setNamenszusatz(QStringLiteral("p_"));
    QCOMPARE(link.href(), pageHref(QStringLiteral("Neu*.HTM"), QStringLiteral("0102"), QStringLiteral("p_"), QString()));
    QCOMPARE(link.dateiname(), QStringLiteral("neu*.htm"));

    // An absolute Dateiname wins over the KompletterLink set after it: the href is that address
    // unchanged.
    link.setDateiname(QStringLiteral("https://Example.org/X.htm"));
    link.setKompletterLink(QStringLiteral("http://base/"));
    QCOMPARE(link.href(), QStringLiteral("https://Example.org/X.htm"));

    // A LinkInfo with nothing set yields "index.htm".
    LinkInfo empty;
    QCOMPARE(empty.href(), QStringLiteral("index.htm"));
}

QTEST_GUILESS_MAIN(TestTemplateLinks)
#include "tst_templatelinks.moc"
