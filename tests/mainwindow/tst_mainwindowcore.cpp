/*
 * Tests, without any window, the pure helpers behind the main window's layout and page handling:
 * pane sizes and splitter limits in twips, window placement on one or more screens, placement
 * numbers stored as text across locales, heading insertion and extraction in page HTML, file-name
 * patterns for pages, and the Layout tab's colour, group, separator, corner-preview, spinner and
 * editor-style helpers. Each slot reads the rows of its `_data` twin with QFETCH and compares one
 * helper's answer with the expected value. The slots share no state; only the locale test changes
 * the process-wide default QLocale, and it restores that default before its checks run.
 */
#include "corners.h"
#include "layoutscheme.h"
#include "pagehtml.h"
#include "windowlayout.h"

#include <QtTest>

class TestMainwindowCore : public QObject
{
    Q_OBJECT

private slots:
    void sizeControls_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("laidOut");
        QTest::newRow("stored 1000 is raised to 2400") << 1000.0 << 9000.0 << 2400.0;
        QTest::newRow("inside the limits") << 3000.0 << 9000.0 << 3000.0;
        QTest::newRow("near the right edge") << 8000.0 << 9000.0 << 7500.0;
        QTest::newRow("narrow window: the right limit wins") << 2000.0 << 3000.0 << 1500.0;
    }
    void sizeControls()
    {
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(double, laidOut);
        // Fixed arguments 6000, 0, 400 and 300 are shared by every row. The rows show the
        // divider's clamping: 1000 is raised to the lower limit of 2400, and the right limit is
        // width minus 1500. With width 9000, x 8000 becomes 7500; with width 3000 it is 1500, so
        // the right limit wins over the lower one.
        const PaneLayout l = ::sizeControls(x, width, 6000, 0, 400, 300);
        QCOMPARE(l.x, laidOut);
        QCOMPARE(l.tabTreeWidth, laidOut);
        // The editor pane starts 40 twips right of the divider, whatever the clamped divider
        // position is.
        QCOMPARE(l.tabHtmlLeft, laidOut + 40);
        // The editor pane always ends 120 twips before the window's right edge.
        QCOMPARE(l.tabHtmlLeft + l.tabHtmlWidth, width - 120);
        // With these arguments the tree's height is 6000 - (300 + 400 + 20) = 5280, and the editor
        // is 500 shorter at 4780.
        QCOMPARE(l.top, 420.0);
        QCOMPARE(l.tabTreeHeight, 6000.0 - (300 + 400 + 20));
        QCOMPARE(l.editorHeight, l.tabTreeHeight - 500);
    }

    void splitterDrag_data()
    {
        QTest::addColumn<double>("wanted");
        QTest::addColumn<double>("landed");
        // Against a width of 9000 a drag keeps 500 twips from both edges: 300 lands on 500, and
        // 8900 lands on 9000 - 500 = 8500.
        QTest::newRow("left of the margin") << 300.0 << 500.0;
        QTest::newRow("inside") << 4000.0 << 4000.0;
        QTest::newRow("right of the margin") << 8900.0 << 8500.0;
    }
    void splitterDrag()
    {
        QFETCH(double, wanted);
        QFETCH(double, landed);
        QCOMPARE(splitterDragPosition(wanted, 9000), landed);
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("stored"); // twips
        QTest::addColumn<QRect>("expected"); // pixels
        // 15 twips make one pixel, so the defaults 1000 and 6500 become 67 and 433 after rounding.
        // The default row therefore gives the same rectangle as every refused row.
        const QRect fallback(67, 67, 433, 433);
        QTest::newRow("defaults") << QRect(1000, 1000, 6500, 6500) << fallback;
        // 3000, 1500, 15000 and 9000 twips are 200, 100, 1000 and 600 pixels.
        QTest::newRow("on the screen") << QRect(3000, 1500, 15000, 9000) << QRect(200, 100, 1000, 600);
        QTest::newRow("on the second screen") << QRect(30000, 1500, 15000, 9000) << QRect(2000, 100, 1000, 600);
        QTest::newRow("left of every screen") << QRect(-60000, 1500, 15000, 9000) << fallback;
        QTest::newRow("below every screen") << QRect(3000, 40000, 15000, 9000) << fallback;
        QTest::newRow("title bar above the screen") << QRect(3000, -3000, 15000, 9000) << fallback;
        // 28200 twips is pixel 1880, so only 40 of the window's 1000 pixels lie on the single
        // 1920-pixel screen, and the stored place is refused.
        QTest::newRow("mostly off the right edge") << QRect(28200, 1500, 15000, 9000) << fallback;
        QTest::newRow("no size") << QRect(3000, 1500, 0, 0) << fallback;
    }
    void placement()
    {
        QFETCH(QRect, stored);
        QFETCH(QRect, expected);
        WindowPlacement p;
        p.left = stored.x();
        p.top = stored.y();
        p.width = stored.width();
        p.height = stored.height();
        // Two screens side by side; the second ends at pixel 3200.
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        QList<QRect> oneScreen{screens.first()};
        // Only the row with this tag sees both screens; every other row, including the one off the
        // right edge, is judged against the first screen alone.
        const bool second = QByteArray(QTest::currentDataTag()) == "on the second screen";
        QCOMPARE(placementOnScreens(p, second ? screens : oneScreen), expected);
    }

    void placementNumbers()
    {
        QCOMPARE(placementNumber(QStringLiteral("6500")), 6500.0);
        QCOMPARE(placementNumber(placementText(1234.5)), 1234.5);
        // A word that is no number gives an empty optional, not zero.
        QVERIFY(!placementNumber(QStringLiteral("breit")).has_value());
    }

    // A number stored under one locale reads back the same under another (the user's locale
    // may change between two sessions): no group separators that another locale reads as a
    // decimal point.
    void placementNumbersAcrossLocales_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<double>("number");
        QTest::newRow("German to English") << "de_DE" << "en_US" << 18000.0;
        QTest::newRow("English to German") << "en_US" << "de_DE" << 12000.0;
        QTest::newRow("German to C") << "de_DE" << "C" << 6500.0;
        QTest::newRow("fraction, same locale") << "de_DE" << "de_DE" << 1234.5;
    }
    void placementNumbersAcrossLocales()
    {
        QFETCH(QString, writer);
        QFETCH(QString, reader);
        QFETCH(double, number);
        // The default locale is saved here and put back before the checks. A failing QVERIFY
        // returns at once and would otherwise leave the writer's or reader's locale as default for
        // later tests.
        const QLocale before;
        QLocale::setDefault(QLocale(writer));
        const QString text = placementText(number);
        QLocale::setDefault(QLocale(reader));
        const std::optional<double> read = placementNumber(text);
        QLocale::setDefault(before);
        QVERIFY2(read.has_value(), qPrintable(text));
        QCOMPARE(*read, number);
    }

    void withHeading_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        // A stored page without a heading gets a 16pt h3 with the heading's characters escaped (&
        // and < >), then CRLF and an empty div, in front of its own HTML.
        QTest::newRow("stored page without heading")
            << "<p>x</p>" << int(PageHtml::NewHeading::StoredPage)
            << "<h3 style=\"font-size:16pt;\" id=\"ueberschrift\">A &amp; &lt;B&gt;</h3>\r\n<div></div><p>x</p>";
        // An empty page gets a centred heading and a centred div holding a non-breaking space; an
        // unsaved page also gets a base font size in front.
        QTest::newRow("page without HTML")
            << "" << int(PageHtml::NewHeading::EmptyPage)
            << "<h3 align=center style=\"font-size:16pt;\" id=\"ueberschrift\">A &amp; &lt;B&gt;</h3>\r\n"
               "<div align=center>&nbsp;</div>";
        QTest::newRow("unsaved page")
            << "" << int(PageHtml::NewHeading::UnsavedPage)
            << "<base fontsize=2><h3 align=center style=\"font-size:16pt;\" id=\"ueberschrift\">A &amp; &lt;B&gt;</h3>"
               "\r\n<div align=center>&nbsp;</div>";
        // Any occurrence of the heading id's word, even as plain text, leaves the HTML unchanged,
        // so no second heading is added.
        QTest::newRow("mention of the word is enough")
            << "<p>ueberschrift</p>" << int(PageHtml::NewHeading::StoredPage) << "<p>ueberschrift</p>";
    }
    void withHeading()
    {
        QFETCH(QString, html);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QCOMPARE(PageHtml::withHeading(html, QStringLiteral("A & <B>"), PageHtml::NewHeading(kind)), expected);
    }

    void headingOf_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("heading");
        QTest::newRow("plain") << "<h3 id=\"ueberschrift\">Urlaub</h3><p>x</p>" << "Urlaub";
        // Tags inside the heading are dropped, entities decoded, and runs of spaces and line
        // breaks collapsed and trimmed.
        QTest::newRow("bold part and entities")
            << "<h3 id=ueberschrift> Ferien <b>am &amp; im</b>\r\n Meer </h3>" << "Ferien am & im Meer";
        QTest::newRow("none") << "<p>Text</p>" << "";
        // Only an element carrying the id counts; the word as text gives an empty heading.
        QTest::newRow("word only") << "<p>ueberschrift</p>" << "";
        QTest::newRow("first of two") << "<h3 id=ueberschrift>Eins</h3><h3 id=ueberschrift>Zwei</h3>" << "Eins";
    }
    void headingOf()
    {
        QFETCH(QString, html);
        QFETCH(QString, heading);
        QCOMPARE(PageHtml::headingOf(html), heading);
    }

    void storedHeading()
    {
        // A blank heading is stored as a placeholder, others are trimmed, and a 300-character
        // heading is cut to 255.
        QCOMPARE(PageHtml::storedHeading(QStringLiteral("  ")), QStringLiteral("- - -"));
        QCOMPARE(PageHtml::storedHeading(QStringLiteral(" Reise ")), QStringLiteral("Reise"));
        QCOMPARE(PageHtml::storedHeading(QString(300, u'x')).size(), 255);
    }

    void patternProblem_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("projectFolder"); // the export folder is the project's folder
        // Rows marked as the project's folder are checked with the export folder equal to the
        // folder holding the project file.
        QTest::newRow("project file in its folder") << "site.db" << true << true;
        QTest::newRow("its journal") << "site.db-journal" << true << true;
        QTest::newRow("its write-ahead log") << "site.db-wal" << true << true;
        // Upper case is refused as well, so names in the project folder are compared without
        // regard to case.
        QTest::newRow("project name in upper case, written in lower case") << "SITE.db" << true << true;
        QTest::newRow("a support file's name") << "gvrnav.js" << true << true;
        QTest::newRow("vok") << "vok" << true << true;
        QTest::newRow("page beside the project") << "*.htm" << false << true;
        QTest::newRow("default") << "*.htm" << false << false;
        QTest::newRow("own name") << "reise_*.html" << false << false;
        QTest::newRow("server script") << "shop.php" << false << false;
        QTest::newRow("address of an external page") << "http://example.org/buch.php?a=1" << false << false;
        // Rows outside the project folder are refused for folder parts, either slash, a parent
        // reference, or control and line-break characters.
        QTest::newRow("folder") << "sub/*.htm" << true << false;
        QTest::newRow("backslash") << "sub\\*.htm" << true << false;
        QTest::newRow("parent folder") << "..*.htm" << true << false;
        QTest::newRow("control character") << QStringLiteral("a\u0001.htm") << true << false;
        QTest::newRow("line break") << "a\n.htm" << true << false;
    }
    void patternProblem()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, refused);
        QFETCH(bool, projectFolder);
        if (!projectFolder) {
            QCOMPARE(!PageHtml::patternProblem(pattern).isEmpty(), refused);
            return;
        }
        // An empty project file is created so that its name and folder exist for the check.
        QTemporaryDir dir;
        QFile project(dir.filePath(QStringLiteral("site.db")));
        QVERIFY(project.open(QIODevice::WriteOnly));
        project.close();
        QCOMPARE(!PageHtml::patternProblem(pattern, QStringLiteral("03"), dir.path(), project.fileName()).isEmpty(),
                 refused);
        // Another export folder: the same names are pages like any other (but support files).
        QTemporaryDir other;
        // In a different export folder the project's own names become ordinary page names; only
        // gvrnav.js and vok stay refused.
        QCOMPARE(!PageHtml::patternProblem(pattern, QStringLiteral("03"), other.path(), project.fileName()).isEmpty(),
                 refused && (pattern == QLatin1String("gvrnav.js") || pattern == QLatin1String("vok")));
    }
    // ---- The tab "Layout" ----------------------------------------------------------------------

    void colourTexts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("preview"); // "" when the field is skipped
        QTest::addColumn<QString>("afterCancel");
        // The preview colour is lower-case with a hash, and the text after a cancelled dialog is
        // upper-case without one.
        QTest::newRow("lower case") << "ffffff" << "#ffffff" << "FFFFFF";
        QTest::newRow("with #: the last six digits") << "#0080FF" << "#0080ff" << "0080FF";
        // A short field is filled with zeros on the right, so abc reads as ABC000.
        QTest::newRow("short: filled on the right") << "abc" << "#abc000" << "ABC000";
        QTest::newRow("empty: black") << "" << "#000000" << "000000";
        // A field that is no hex colour gives no preview, and a cancel then answers black.
        QTest::newRow("no hex colour: skipped, dialog from black") << "zz12" << "" << "000000";
    }
    void colourTexts()
    {
        QFETCH(QString, field);
        QFETCH(QString, preview);
        QFETCH(QString, afterCancel);
        const std::optional<QColor> c = LayoutScheme::previewColour(field);
        QCOMPARE(c ? c->name() : QString(), preview);
        QCOMPARE(LayoutScheme::pickedColourText(field, std::nullopt), afterCancel);
        // A colour picked in the dialog always replaces the field, written as six upper-case hex
        // digits.
        QCOMPARE(LayoutScheme::pickedColourText(field, QColor(0x12, 0x34, 0xab)), QStringLiteral("1234AB"));
    }

    void layoutGroups_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("frame");
        QTest::addColumn<QString>("shown"); // inactive, corners, menu width, table, inner, content
        // Each character of shown is one flag, in the order given by the column's comment: 0 hides
        // the group, 1 shows it.
        QTest::newRow("0 left navigation") << 0 << 0 << "011111";
        QTest::newRow("1 tabs on top") << 1 << 1 << "100111";
        QTest::newRow("2 nothing else") << 2 << 2 << "000000";
        QTest::newRow("3 simple table") << 3 << 0 << "011111";
        QTest::newRow("4 separator") << 4 << 3 << "100111";
        QTest::newRow("5 user layout") << 5 << 3 << "100111";
    }
    void layoutGroups()
    {
        QFETCH(int, index);
        QFETCH(int, frame);
        QFETCH(QString, shown);
        const LayoutScheme::LayoutGroups g = LayoutScheme::groupsFor(index);
        QCOMPARE(static_cast<int>(g.frame), frame);
        const QString got = QString::number(g.inactiveTabRow) + QString::number(g.roundCorners)
                            + QString::number(g.menuWidth) + QString::number(g.tableRow)
                            + QString::number(g.innerRow) + QString::number(g.contentWidth);
        QCOMPARE(got, shown);
    }

    void separatorChoice_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("settled");
        // For choice 4 the count of list entries decides. With 7 entries the choice settles on 5;
        // with 5 it keeps the previous choice, which may be -1.
        QTest::newRow("user layouts listed: the first") << 7 << 1 << 5;
        QTest::newRow("none: the previous choice") << 5 << 2 << 2;
        QTest::newRow("none and no choice yet") << 5 << -1 << -1;
    }
    void separatorChoice()
    {
        QFETCH(int, count);
        QFETCH(int, previous);
        QFETCH(int, settled);
        QCOMPARE(LayoutScheme::settledChoice(4, count, previous), settled);
        // Choice 3 stays 3 whatever the count and previous choice.
        QCOMPARE(LayoutScheme::settledChoice(3, count, previous), 3);
    }

    void cornerPreview_data()
    {
        QTest::addColumn<QString>("radius");
        QTest::addColumn<int>("drawn"); // the radius of the export's corner picture
        QTest::addColumn<int>("size");  // shown in the preview
        QTest::newRow("25") << "25" << 25 << 25;
        QTest::newRow("25px") << "25px" << 25 << 25;
        // A radius that is not a positive number, whether text, empty or negative, draws a
        // one-pixel corner; 25px is read as 25, and 7.5 rounds to 8.
        QTest::newRow("abc") << "abc" << 1 << 1;
        QTest::newRow("empty") << "" << 1 << 1;
        QTest::newRow("negative") << "-5" << 1 << 1;
        QTest::newRow("fraction rounds") << "7.5" << 8 << 8;
        QTest::newRow("the spin button's largest") << "60" << 60 << 60;
        // 99999 is cut to 2000 for the export's picture, and the preview then shrinks that picture
        // to its largest size of 60.
        QTest::newRow("very large: the export's limit, reduced") << "99999" << 2000 << 60;
    }
    void cornerPreview()
    {
        QFETCH(QString, radius);
        QFETCH(int, drawn);
        QFETCH(int, size);
        const QImage img = LayoutScheme::cornerPreview(radius, QStringLiteral("FF0000"), QStringLiteral("0000FF"));
        QCOMPARE(img.size(), QSize(size, size));
        // The same picture the export writes as the bottom-right corner, reduced to the
        // preview's place when larger.
        const QImage corner = cornerPicture(Corner::UntenRechts, drawn, QColor(255, 0, 0), QColor(0, 0, 255));
        // The preview must equal the export's bottom-right corner exactly, or that corner smoothly
        // scaled when the sizes differ.
        QCOMPARE(img, drawn == size ? corner : corner.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // The colour checks run only on rows of at least 25 pixels.
        if (size >= 25) {
            QCOMPARE(img.pixelColor(0, 0), QColor(0, 0, 255));               // inside the quarter disc
            QCOMPARE(img.pixelColor(size - 1, size - 1), QColor(255, 0, 0)); // outside it
        }
    }

    void spinner_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("next");
        const QString b = QStringLiteral("HTML wird geladen");
        QTest::newRow("start") << b << b + QStringLiteral(" ·");
        // An empty text starts the cycle the same way as the bare loading text.
        QTest::newRow("empty") << QString() << b + QStringLiteral(" ·");
        // The dot appears only once at the start; afterwards the marks cycle hyphens, backslash,
        // bar, slash and back to hyphens.
        QTest::newRow("dot") << b + QStringLiteral(" ·") << b + QStringLiteral(" --");
        QTest::newRow("hyphens") << b + QStringLiteral(" --") << b + QStringLiteral(" \\");
        QTest::newRow("backslash") << b + QStringLiteral(" \\") << b + QStringLiteral(" |");
        QTest::newRow("bar") << b + QStringLiteral(" |") << b + QStringLiteral(" /");
        QTest::newRow("slash back to hyphens") << b + QStringLiteral(" /") << b + QStringLiteral(" --");
        // Any other text in the field is replaced by the bare loading text with no mark.
        QTest::newRow("another text") << QStringLiteral("ID:@01") << b;
    }
    void spinner()
    {
        QFETCH(QString, now);
        QFETCH(QString, next);
        QCOMPARE(LayoutScheme::spinnerNext(now), next);
    }

    void editorRules_data()
    {
        QTest::addColumn<bool>("header");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("style");
        QTest::newRow("header: second rule") << true << 1 << "p" << "FONT-FAMILY: Arial";
        // In the header's rules the link rule sets only the colour, while the page's link rule
        // also sets the font and removes underlining.
        QTest::newRow("header: link colour only") << true << 7 << "A:link" << "color : #0000FF";
        QTest::newRow("page: second rule") << false << 1 << "div" << "FONT-SIZE: 10pt";
        QTest::newRow("page: link") << false << 7 << "A:link"
                                    << "color : #0000FF; font-family: Arial;TEXT-DECORATION: none;";
        QTest::newRow("hover") << false << 10 << "A:hover"
                               << "font-family: Arial;   TEXT-DECORATION: underline;color : #0000FF; ";
    }
    void editorRules()
    {
        QFETCH(bool, header);
        QFETCH(int, row);
        QFETCH(QString, selector);
        QFETCH(QString, style);
        const auto rules = LayoutScheme::editorStyleRules(header, QStringLiteral("Arial"), QStringLiteral("0000FF"));
        // Both kinds of editor give exactly 11 selector-and-style pairs, so rows 1, 7 and 10 are
        // checked by position.
        QCOMPARE(rules.size(), 11);
        QCOMPARE(rules.at(row).first, selector);
        QCOMPARE(rules.at(row).second, style);
    }
};

// The test needs only a core application with no widgets, since every helper takes plain values.
QTEST_GUILESS_MAIN(TestMainwindowCore)
#include "tst_mainwindowcore.moc"
