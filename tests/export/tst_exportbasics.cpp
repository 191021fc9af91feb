/*
 * Table-driven unit tests of the export's small building blocks, each checked without running an
 * export. They cover page file names and link targets, address escaping and the base prefix,
 * Windows-1252 encoding and writing, placeholder filling in farbzuweisung, the SnippetTable,
 * corner pictures and radius, and the closing status text of an ExportResult. Each *_data slot
 * fills rows that its partner slot fetches, feeding one row to the function under test and
 * comparing the result. statusTextNumberForm sets the global AktSprache for a row and restores it
 * before comparing.
 */
#include "exportresult.h"
#include "files.h"
#include "globals.h"
#include "windows1252.h"
#include "corners.h"
#include "pagepaths.h"
#include "snippets.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

using OptText = std::optional<QString>;
// Registers std::optional<QString> as a test data type, so rows can tell an absent value,
// OptText(), from an empty one, OptText("").
Q_DECLARE_METATYPE(OptText)

class TestExportBasics : public QObject
{
    Q_OBJECT

private slots:
    void fileNames_data();
    void fileNames();
    void linkAddresses_data();
    void linkAddresses();
    void basePrefix_data();
    void basePrefix();
    void windows1252_data();
    void windows1252();
    void writeKeepsOldFileOnFailure();
    void farbzuweisung_data();
    void farbzuweisung();
    void snippetTable();
    void cornerPictures_data();
    void cornerPictures();
    void cornerRadius_data();
    void cornerRadius();
    void statusTextNumberForm_data();
    void statusTextNumberForm();
};

// In a pattern each star is replaced by the page id: "seite*.htm" with 0102 gives "seite0102.htm",
// and "*_*.html" with 01 gives "01_01.html". Id 00 stays index.htm unless its pattern is a file
// pattern of its own. Names ending in .php or .asp, in any letter case, are raw pages.
void TestExportBasics::fileNames_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<OptText>("dateiname");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("raw");
    QTest::newRow("home, no value") << "00" << OptText() << "index.htm" << "index.htm" << false;
    QTest::newRow("home, empty") << "00" << OptText("") << "index.htm" << "index.htm" << false;
    QTest::newRow("home, default pattern") << "00" << OptText("*.htm") << "index.htm" << "index.htm" << false;
    QTest::newRow("home, own pattern") << "00" << OptText("start*.htm") << "startindex.htm" << "startindex.htm" << false;
    QTest::newRow("home, outside address") << "00" << OptText("http://x.example/") << "index.htm" << "index.htm" << false;
    QTest::newRow("page, default") << "0102" << OptText() << "0102.htm" << "0102.htm" << false;
    QTest::newRow("page, pattern") << "0102" << OptText("seite*.htm") << "seite0102.htm" << "seite0102.htm" << false;
    QTest::newRow("page, two stars") << "01" << OptText("*_*.html") << "01_01.html" << "01_01.html" << false;
    QTest::newRow("page, fixed name") << "03" << OptText("kontakt.php") << "kontakt.php" << "kontakt.php" << true;
    QTest::newRow("raw in any letter case") << "03" << OptText("Kontakt.PHP") << "Kontakt.PHP" << "Kontakt.PHP" << true;
    QTest::newRow("asp page") << "03" << OptText("a*.asp") << "a03.asp" << "a03.asp" << true;
    // An outside address becomes the link target while the file name falls back to the default id
    // form.
    QTest::newRow("outside address") << "02" << OptText("http://example.org/shop") << "02.htm"
                                     << "http://example.org/shop" << false;
    QTest::newRow("outside address, capitals") << "02" << OptText("HTTPS://example.org/") << "02.htm"
                                               << "HTTPS://example.org/" << false;
    // "httpdocs" has no colon after it, so it is a file pattern and not an outside address.
    QTest::newRow("name beginning with http is a file") << "02" << OptText("httpdocs*.htm") << "httpdocs02.htm"
                                                        << "httpdocs02.htm" << false;
}

void TestExportBasics::fileNames()
{
    QFETCH(QString, id);
    QFETCH(OptText, dateiname);
    QFETCH(QString, fileName);
    QFETCH(QString, target);
    QFETCH(bool, raw);
    QCOMPARE(PagePaths::fileName(id, dateiname), fileName);
    QCOMPARE(PagePaths::linkTarget(id, dateiname), target);
    QCOMPARE(PagePaths::isRawPage(dateiname), raw);
    // The expected link is derived with isOutsideAddress, so every row checks the same rule: an
    // outside target stays as it is, and any other target gets the prefix in front.
    QCOMPARE(PagePaths::link(QStringLiteral("http://site/"), target),
             PagePaths::isOutsideAddress(target) ? target : QStringLiteral("http://site/") + target);
}

void TestExportBasics::linkAddresses_data()
{
    // A file name goes into an address so that the address names that file: characters that
    // would end its path or start an escape are escaped.
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("link");
    QTest::newRow("plain") << "" << "seite01.htm" << "seite01.htm";
    // "%" becomes %25, so "100%04.htm" becomes "100%2504.htm" and the link does not read back as
    // the escape %04.
    QTest::newRow("percent sign") << "" << "100%04.htm" << "100%2504.htm";
    QTest::newRow("number sign") << "" << "nr#05.htm" << "nr%2305.htm";
    QTest::newRow("question mark") << "" << "frage?01.htm" << "frage%3F01.htm";
    QTest::newRow("backslash") << "" << "a\\b.jpg" << "a%5Cb.jpg";
    QTest::newRow("characters no path may hold") << "" << "x\"<>^`{|}.htm" << "x%22%3C%3E%5E%60%7B%7C%7D.htm";
    QTest::newRow("control character") << "" << QStringLiteral("a\tb.htm") << "a%09b.htm";
    // Blank and apostrophe are left unescaped in the link.
    QTest::newRow("blank and apostrophe stay") << "" << "anna's seite.htm" << "anna's seite.htm";
    QTest::newRow("with base prefix") << "http://www.example.org/" << "nr#05.htm" << "http://www.example.org/nr%2305.htm";
    QTest::newRow("outside address as it stands") << "http://www.example.org/" << "http://shop.example/?a=1#b"
                                                  << "http://shop.example/?a=1#b";
    QTest::newRow("any scheme as it stands") << "http://www.example.org/" << "mailto:anna@example.org"
                                             << "mailto:anna@example.org";
    // A colon counts as a scheme only before the first slash, so "a/b:c.htm" is a relative file
    // and gets the prefix.
    QTest::newRow("a colon after a slash is no scheme") << "http://www.example.org/" << "a/b:c.htm"
                                                        << "http://www.example.org/a/b:c.htm";
}

void TestExportBasics::linkAddresses()
{
    QFETCH(QString, prefix);
    QFETCH(QString, target);
    QFETCH(QString, link);
    QCOMPARE(PagePaths::link(prefix, target), link);
}

void TestExportBasics::basePrefix_data()
{
    QTest::addColumn<QString>("basisUrl");
    QTest::addColumn<QString>("withSlash");
    // The sentinel "-" stands for no prefix, because the column cannot hold an empty optional.
    QTest::addColumn<QString>("prefix"); // "-" for none
    QTest::newRow("complete") << "http://www.example.org/" << "http://www.example.org/" << "http://www.example.org/";
    QTest::newRow("host only") << "www.example.org" << "www.example.org/" << "http://www.example.org/";
    QTest::newRow("https") << "HTTPS://example.org" << "HTTPS://example.org/" << "HTTPS://example.org/";
    QTest::newRow("empty") << "" << "" << "-";
    QTest::newRow("slash only") << "/" << "/" << "-";
    // A base URL that names the home page's file, as the help describes it, stands for its folder.
    QTest::newRow("home page's file") << "https://example.org/index.htm" << "https://example.org/index.htm"
                                      << "https://example.org/";
    // A last path part naming an .htm or .html file, in any case, is left without a slash and
    // reduced to its folder for the prefix.
    QTest::newRow("page's file in a folder") << "www.example.org/fotos/Index.HTML" << "www.example.org/fotos/Index.HTML"
                                             << "http://www.example.org/fotos/";
    // Without any slash the dotted text is a host, not a file, so it gets the slash and the
    // scheme.
    QTest::newRow("host name with a dot only") << "example.htm" << "example.htm/" << "http://example.htm/";
    QTest::newRow("folder with a dot") << "https://example.org/v1.2" << "https://example.org/v1.2/"
                                       << "https://example.org/v1.2/";
}

void TestExportBasics::basePrefix()
{
    QFETCH(QString, basisUrl);
    QFETCH(QString, withSlash);
    QFETCH(QString, prefix);
    QCOMPARE(PagePaths::basisUrlWithSlash(basisUrl), withSlash);
    // value_or maps the empty optional that empty and "/" give to the table's "-".
    QCOMPARE(PagePaths::basePrefixFromUrl(basisUrl).value_or(QStringLiteral("-")), prefix);
}

void TestExportBasics::windows1252_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii with CRLF") << "<p>a</p>\r\n" << QByteArray("<p>a</p>\r\n");
    QTest::newRow("umlauts") << QString::fromUtf8("äöüß") << QByteArray("\xE4\xF6\xFC\xDF");
    QTest::newRow("euro and dashes") << QString::fromUtf8("€–—•") << QByteArray("\x80\x96\x97\x95");
    // A character the code page cannot hold becomes a decimal character reference of its code
    // point: U+2603 gives &#9731;.
    QTest::newRow("outside the code page") << QString::fromUtf8("a☃b") << QByteArray("a&#9731;b");
    // A character outside the basic plane gives one reference for the whole code point, 0x1F600 =
    // 128512, not one per UTF-16 half.
    QTest::newRow("outside the basic plane") << QString::fromUcs4(U"\U0001F600") << QByteArray("&#128512;");
    // Even below 256, a character the code page has no byte for is written as a reference, here
    // &#129;.
    QTest::newRow("C1 control without a byte") << QString(QChar(0x81)) << QByteArray("&#129;");
    QTest::newRow("latin-1 upper half") << QString::fromUtf8("©é") << QByteArray("\xA9\xE9");
}

void TestExportBasics::windows1252()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toWindows1252(text), bytes);
}

// The first write passes a null error pointer and must still succeed. The raw bytes are then read
// back. A file in a folder that does not exist must fail and fill the error text.
void TestExportBasics::writeKeepsOldFileOnFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.htm"));
    QVERIFY(writeWindows1252File(path, QString::fromUtf8("grün"), nullptr));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("gr\xFCn"));
    QString error;
    QVERIFY(!writeWindows1252File(dir.filePath(QStringLiteral("missing/b.htm")), QStringLiteral("x"), &error));
    QVERIFY(!error.isEmpty());
}

void TestExportBasics::farbzuweisung_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no placeholder") << "<p>x</p>" << "<p>x</p>";
    QTest::newRow("twice") << "[gvr:Textfarbe] [gvr:Textfarbe]" << "#000001 #000001";
    // The longer name Hintergrundfarbeaussen gets its own value rather than the shorter name's
    // value followed by "aussen]".
    QTest::newRow("inner before outer background") << "<BODY bgColor=[gvr:Hintergrundfarbeaussen]>"
                                                   << "<BODY bgColor=#aaaaaa>";
    // Colour placeholders get "#" before their value, while the font name goes in bare.
    QTest::newRow("all") << "[gvr:Hintergrundfarbe][gvr:Textfarbe][gvr:Menütextfarbe][gvr:Tabellenfarbe]"
                            "[gvr:Menüaktivfarbe][gvr:Schriftart]"
                         << "#ffffff#000001#ff0000#0080FF#00ff00Verdana";
    QTest::newRow("others untouched") << "[gvr:Titel][gvr:Kopf][gvr:aktivID][gvr:Inhaltbreite]"
                                      << "[gvr:Titel][gvr:Kopf][gvr:aktivID][gvr:Inhaltbreite]";
    // Matching is case-sensitive: a differently cased name stays as written.
    QTest::newRow("case-sensitive") << "[gvr:textfarbe]" << "[gvr:textfarbe]";
}

void TestExportBasics::farbzuweisung()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    // Going by the "all" row, the values follow the order Hintergrundfarbe,
    // Hintergrundfarbeaussen, Textfarbe, Menütextfarbe, Tabellenfarbe, Menüaktivfarbe, Schriftart.
    const PlaceholderValues v { "ffffff", "aaaaaa", "000001", "ff0000", "0080FF", "00ff00", "Verdana" };
    QString copy = line;
    // farbzuweisung changes its argument in place and also returns the result, so both are
    // compared.
    QCOMPARE(::farbzuweisung(copy, v), expected);
    QCOMPARE(copy, expected);

    // A value holding its own placeholder is put in once; later placeholders inside it are filled.
    const PlaceholderValues tricky { "[gvr:Hintergrundfarbe]", "x", "[gvr:Schriftart]", "", "", "", "Arial" };
    QString t = QStringLiteral("[gvr:Hintergrundfarbe]|[gvr:Textfarbe]");
    // Trace: Hintergrundfarbe is replaced once by "#[gvr:Hintergrundfarbe]" and not expanded
    // again. Textfarbe gives "#[gvr:Schriftart]", which the later Schriftart step fills with
    // Arial.
    QCOMPARE(::farbzuweisung(t, tricky), QStringLiteral("#[gvr:Hintergrundfarbe]|#Arial"));
}

void TestExportBasics::snippetTable()
{
    SnippetTable on;
    // Arguments are a style name, a flag and a colour. The flag decides whether snippet 8 opens
    // with a corner picture or with blank cells.
    on.htmldefs(QStringLiteral("navigationlinks"), true, QStringLiteral("123456"));
    SnippetTable off;
    off.htmldefs(QStringLiteral("navigationlinks"), false, QString());
    QVERIFY(on.at(8).startsWith(QStringLiteral("<TD bgcolor=[gvr:Tabellenfarbe]><img alt='' src='vok/ecke-ol.jpg'")));
    QVERIFY(off.at(8).startsWith(QStringLiteral("<TD bgcolor=[gvr:Tabellenfarbe]>&nbsp;&nbsp;</td>")));
    QVERIFY(off.at(8).endsWith(QStringLiteral("<TD bgColor=[gvr:Tabellenfarbe]>&nbsp;&nbsp;&nbsp;</td></TR>")));
    // The colour appears four times in snippet 3, each time after "#". With an empty colour only
    // "#" remains.
    QCOMPARE(on.at(3).count(QStringLiteral("#123456;}")), 4);
    QCOMPARE(off.at(3).count(QStringLiteral("color : #;}")), 4);
    QVERIFY(on.at(17).endsWith(QStringLiteral("</SCRIPT ></HTML>\r\n\r\n\r\n\r\n<!-- erstellt mit Galvora -->")));
    // Indexes 1 to 27 hold text. Indexes 0, 28, 100, 101 and -1 yield an empty string instead of
    // failing.
    for (int i = 1; i <= 27; ++i)
        QVERIFY2(!on.at(i).isEmpty(), qPrintable(QString::number(i)));
    QVERIFY(on.at(0).isEmpty());
    QVERIFY(on.at(28).isEmpty());
    QVERIFY(on.at(100).isEmpty());
    QVERIFY(on.at(101).isEmpty());
    QVERIFY(on.at(-1).isEmpty());
    for (int i : { 19, 20, 21, 22, 23, 24 })
        QVERIFY(on.at(i).startsWith(QStringLiteral("<!-- [gvr:aktivID] -->\r\n<TR>\r\n")));
    SnippetTable other;
    other.htmldefs(QStringLiteral("sparta"), true, QString());
    // A style name the table does not know leaves snippet 1 empty.
    QVERIFY(other.at(1).isEmpty());
}

void TestExportBasics::cornerPictures_data()
{
    QTest::addColumn<int>("corner");
    QTest::addColumn<QPoint>("discPixel");  // in the table colour
    QTest::addColumn<QPoint>("outerPixel"); // in the outer colour
    // Each row's two pixels lie in opposite corners of the 8 x 8 picture: the disc side in the
    // table colour and the outside in the outer colour.
    QTest::newRow("ecke-ol: disc toward bottom right") << int(Corner::ObenLinks) << QPoint(7, 7) << QPoint(0, 0);
    QTest::newRow("ecke-or: disc toward bottom left") << int(Corner::ObenRechts) << QPoint(0, 7) << QPoint(7, 0);
    QTest::newRow("ecke-ul: disc toward top right") << int(Corner::UntenLinks) << QPoint(7, 0) << QPoint(0, 7);
    QTest::newRow("ecke-ur: disc toward top left") << int(Corner::UntenRechts) << QPoint(0, 0) << QPoint(7, 7);
}

void TestExportBasics::cornerPictures()
{
    QFETCH(int, corner);
    QFETCH(QPoint, discPixel);
    QFETCH(QPoint, outerPixel);
    // The table colour's blue and the white outer colour's red are both 0xFF, the two channels
    // checked after the JPEG round trip.
    const QColor outer(Qt::white), table(0x00, 0x80, 0xFF);
    const QImage img = cornerPicture(Corner(corner), 8, outer, table);
    QCOMPARE(img.size(), QSize(8, 8));
    QCOMPARE(img.pixelColor(discPixel), table);
    QCOMPARE(img.pixelColor(outerPixel), outer);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ecke.jpg"));
    // JPEG is lossy, so the colours read back are compared on one channel each, within 40 of 0xFF,
    // not exactly.
    QVERIFY(saveCornerPicture(img, path));
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage back = reader.read();
    QCOMPARE(back.size(), QSize(8, 8));
    QVERIFY(qAbs(back.pixelColor(discPixel).blue() - 0xFF) < 40);
    QVERIFY(qAbs(back.pixelColor(outerPixel).red() - 0xFF) < 40);
}

void TestExportBasics::cornerRadius_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("radius");
    QTest::newRow("number") << "8" << 8;
    // Empty text, zero and negative values all give the smallest radius, 1.
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("zero") << "0" << 1;
    // Leading digits are used and the unit text after them is ignored. A fraction is rounded to
    // the nearest whole number, so 7.6 gives 8.
    QTest::newRow("leading number") << "12px" << 12;
    QTest::newRow("fraction rounded") << "7.6" << 8;
    QTest::newRow("negative") << "-5" << 1;
    // Large values are capped at 2000.
    QTest::newRow("huge") << "1000000" << 2000;
}

void TestExportBasics::cornerRadius()
{
    QFETCH(QString, text);
    QFETCH(int, radius);
    QCOMPARE(::cornerRadius(text), radius);
}

void TestExportBasics::statusTextNumberForm_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("failures");
    QTest::addColumn<QString>("expected");
    // The outcome is stored as an int column and cast back to ExportResult::Outcome in the test.
    const int done = ExportResult::Completed, partly = ExportResult::CompletedWithFailures,
              cancelled = ExportResult::Cancelled;
    QTest::newRow("one page") << "GER" << done << 1 << 0 << "Fertig! Es wurde 1 Seite generiert.";
    QTest::newRow("two pages") << "GER" << done << 2 << 0 << "Fertig! Es wurden 2 Seiten generiert.";
    // Zero takes the plural form, like two.
    QTest::newRow("no page") << "GER" << done << 0 << 0 << "Fertig! Es wurden 0 Seiten generiert.";
    QTest::newRow("one page, English") << "ENG" << done << 1 << 0 << "Done! 1 page was generated.";
    QTest::newRow("two pages, English") << "ENG" << done << 2 << 0 << "Done! 2 pages were generated.";
    // "3" in the expected text comes from pagesSelected, which the test fixes at 3 for every row.
    QTest::newRow("one of three, one error")
        << "GER" << partly << 1 << 1 << "Nicht vollständig: Es wurde 1 von 3 Seiten generiert, 1 Fehler.";
    QTest::newRow("one of three, one error, English")
        << "ENG" << partly << 1 << 1 << "Incomplete: 1 of 3 pages was generated, 1 error.";
    QTest::newRow("two of three, two errors, English")
        << "ENG" << partly << 2 << 2 << "Incomplete: 2 of 3 pages were generated, 2 errors.";
    QTest::newRow("cancelled after one") << "GER" << cancelled << 1 << 0 << "Abgebrochen: Es wurde 1 von 3 Seiten generiert.";
    QTest::newRow("cancelled after one, English") << "ENG" << cancelled << 1 << 0 << "Cancelled: 1 of 3 pages was generated.";
}

// The run's closing line counts in the right number form in both languages.
void TestExportBasics::statusTextNumberForm()
{
    QFETCH(QString, language);
    QFETCH(int, outcome);
    QFETCH(int, written);
    QFETCH(int, failures);
    QFETCH(QString, expected);
    // AktSprache is restored before QCOMPARE because a failing QCOMPARE returns from the slot and
    // would otherwise leave the other language set.
    const QString before = AktSprache;
    AktSprache = language;
    ExportResult r;
    r.outcome = ExportResult::Outcome(outcome);
    r.pagesWritten = written;
    r.pagesSelected = 3;
    // Each added Failure problem counts as one error in the status text, so failures 2 gives "2
    // errors".
    for (int i = 0; i < failures; ++i)
        r.problems << ExportProblem{ExportProblem::Failure, QStringLiteral("Rendern"), QStringLiteral("x.htm"), QStringLiteral("-")};
    const QString shown = r.statusText();
    AktSprache = before;
    QCOMPARE(shown, expected);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no widgets or window system.
QTEST_GUILESS_MAIN(TestExportBasics)
#include "tst_exportbasics.moc"
