/*
 * Tests the page-text helpers through Qt's data-driven pattern, where each _data slot fills a
 * table of rows and its matching slot fetches the columns by name and compares. Bounded
 * replacement is checked directly. The single-pass token replacement is then checked against a
 * pair-by-pair loop of bounded replacements, which acts as the reference result. Further rows
 * cover umlaut entities in plain text and in HTML, where the charset declaration is placed,
 * attribute unescaping, and the Windows-1252 encoding with its numeric references for characters
 * it cannot hold.
 */
#include "layoutloader.h"
#include "template.h"
#include "templatetext.h"
#include "windows1252.h"

#include <QtTest>

// Text operations: bounded replacement, umlaut entities, the page file encoding.
class TestTemplateText : public QObject
{
    Q_OBJECT

private slots:
    void replace_data();
    void replace();
    void onePass_data();
    void onePass();
    void siteValuesGoInOnePass();
    void umlauts();
    void umlautsOnlyWhereEntitiesWork_data();
    void umlautsOnlyWhereEntitiesWork();
    void charsetDeclaredAtTheTop_data();
    void charsetDeclaredAtTheTop();
    void unescape_data();
    void unescape();
    void ansi_data();
    void ansi();
};

void TestTemplateText::replace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<QString>("value");
    // The limit bounds the length of the finished text, not of the value; the rows below show both
    // sides of that rule.
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");
    QTest::newRow("every occurrence") << "a[x]b[x]" << "[x]" << "1" << qsizetype(100) << true << "a1b1";
    // The inserted value is not searched again, so a value that contains the placeholder neither
    // loops nor grows.
    QTest::newRow("inserted text not searched again") << "[x]" << "[x]" << "<[x]>" << qsizetype(100) << true << "<[x]>";
    QTest::newRow("case-sensitive") << "[X][x]" << "[x]" << "1" << qsizetype(100) << true << "[X]1";
    // Two replacements of five characters give exactly 10, which the limit of 10 still allows;
    // with six characters the result would be 12, so the call returns false and leaves the text as
    // it was.
    QTest::newRow("exactly at the limit") << "[x][x]" << "[x]" << "12345" << qsizetype(10) << true << "1234512345";
    QTest::newRow("over the limit: unchanged") << "[x][x]" << "[x]" << "123456" << qsizetype(10) << false << "[x][x]";
    // The value is 1000 characters long against a limit of 5, but nothing is replaced, so the
    // result stays at three characters and passes.
    QTest::newRow("no occurrence") << "abc" << "[x]" << QString(1000, u'y') << qsizetype(5) << true << "abc";
    // The first bracket and the partial "[gvr:I" must not swallow the start of the real
    // placeholder that follows them; the search has to resume right after a failed prefix.
    QTest::newRow("brackets that begin none, and one right before it")
        << "[[gvr:ID]][ [gvr:I[gvr:ID]" << "[gvr:ID]" << "7" << qsizetype(100) << true << "[7][ [gvr:I7";
    // The value equals the placeholder, so the two full matches come back unchanged and the
    // trailing "[x" is no match at all.
    QTest::newRow("two in a row") << "[x][x][x" << "[x]" << "[x]" << qsizetype(100) << true << "[x][x][x";
}

void TestTemplateText::replace()
{
    QFETCH(QString, text);
    QFETCH(QString, placeholder);
    QFETCH(QString, value);
    QFETCH(qsizetype, limit);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    QCOMPARE(replaceAllBounded(text, placeholder, value, limit), ok);
    QCOMPARE(text, expected);
}

using Pairs = QList<std::pair<QString, QString>>;

void TestTemplateText::onePass_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Pairs>("pairs");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<bool>("onePass"); // whether one pass may do it
    // Both placeholders are 11 characters long, which the limit rows below rely on.
    const Pairs colours { { "[gvr:Farbe]", "#FF0000" }, { "[gvr:Titel]", "Urlaub" } };
    QTest::newRow("all at once") << "<b style='[gvr:Farbe]'>[gvr:Titel]</b>[gvr:Titel]" << colours << qsizetype(1000) << true;
    QTest::newRow("other tokens kept") << "a[i] [gvr:Andere] [gvr:Titel] ] [" << colours << qsizetype(1000) << true;
    QTest::newRow("nothing to replace") << "kein Platzhalter" << colours << qsizetype(1000) << true;
    QTest::newRow("value names an earlier one") << "[gvr:Farbe][gvr:Titel]"
                                                << Pairs { { "[gvr:Farbe]", "1" }, { "[gvr:Titel]", "[gvr:Farbe]" } }
                                                << qsizetype(1000) << true;
    // Pair by pair, Farbe first becomes "[gvr:Titel]" and the next pair then turns that into "2";
    // a single pass could not give the same result, so it must refuse.
    QTest::newRow("value names a later one") << "[gvr:Farbe][gvr:Titel]"
                                             << Pairs { { "[gvr:Farbe]", "[gvr:Titel]" }, { "[gvr:Titel]", "2" } }
                                             << qsizetype(1000) << false;
    // Pair by pair, "[gvr:" plus the following "Titel]" forms a new placeholder that the second
    // pair replaces; a single pass would miss it, so it must refuse.
    QTest::newRow("value with an open bracket") << "[gvr:Farbe]Titel]"
                                                << Pairs { { "[gvr:Farbe]", "[gvr:" }, { "[gvr:Titel]", "2" } }
                                                << qsizetype(1000) << false;
    // Removing Farbe joins "[gvr:Tit" and "el]" into "[gvr:Titel]", which only the sequential
    // order replaces.
    QTest::newRow("bracket opened inside another") << "[gvr:Tit[gvr:Farbe]el]"
                                                   << Pairs { { "[gvr:Farbe]", "" }, { "[gvr:Titel]", "2" } }
                                                   << qsizetype(1000) << false;
    // A placeholder without the bracket form is refused by the single pass.
    QTest::newRow("placeholder no token") << "Farbe" << Pairs { { "Farbe", "1" } } << qsizetype(1000) << false;
    QTest::newRow("empty placeholder") << "[gvr:Titel]" << Pairs { { "", "x" }, { "[gvr:Titel]", "2" } }
                                       << qsizetype(1000) << true;
    // Pair by pair, the first value wins because no occurrence is left for the second; the single
    // pass must give the same "1".
    QTest::newRow("same placeholder twice") << "[gvr:Titel]" << Pairs { { "[gvr:Titel]", "1" }, { "[gvr:Titel]", "2" } }
                                            << qsizetype(1000) << true;
    // Two values of seven characters give 14, more than 12.
    QTest::newRow("over the limit") << "[gvr:Farbe][gvr:Farbe]" << colours << qsizetype(12) << false;
    // The pair-by-pair replacement checks the length after each pair: a later, shorter
    // value does not make up for it.
    QTest::newRow("over the limit on the way")
        << "[gvr:Farbe][gvr:Titel][gvr:Titel]"
        << Pairs { { "[gvr:Farbe]", QString(20, u'x') }, { "[gvr:Titel]", "" } } << qsizetype(25) << false;
}

void TestTemplateText::onePass()
{
    QFETCH(QString, text);
    QFETCH(Pairs, pairs);
    QFETCH(qsizetype, limit);
    QFETCH(bool, onePass);
    // What replacing pair by pair gives.
    QString expected = text;
    // The reference loop stops at the first pair that fails, just as a caller replacing pair by
    // pair would.
    bool ok = true;
    for (const auto &[placeholder, value] : pairs)
        if (!(ok = replaceAllBounded(expected, placeholder, value, limit)))
            break;
    QString got = text;
    QCOMPARE(replaceTokensInOnePass(got, pairs, limit), onePass);
    // Whenever the single pass succeeds, the sequential run must also have succeeded and must give
    // identical text; a refusal must leave the text untouched.
    if (onePass) {
        QVERIFY(ok);
        QCOMPARE(got, expected);
    } else {
        QCOMPARE(got, text);
    }
}

void TestTemplateText::siteValuesGoInOnePass()
{
    // The values of a site (head block with its scripts, header HTML and all) meet the
    // conditions of the single pass, for every paging style.
    for (int paging = -1; paging <= 4; ++paging) {
        TemplateSiteSettings site;
        site.titel = QStringLiteral("Reisen [2024]");
        site.kopfHtml = QStringLiteral("<div align=center><img src=\"kopf.jpg\"> Reisen</div>");
        site.blaetternTyp = paging;
        Pairs pairs;
        QString text;
        const std::shared_ptr<SeitenAttribute> values = siteValues(site, QDate(2024, 5, 1), SiteValuesFor::Pages);
        for (const SeitenAttribut &entry : *values) {
            pairs.append({ entry.Platzhalter(), entry.Wert() });
            // Every placeholder appears once, separated by a bit of HTML, so each value is
            // replaced in the context of a page.
            text += entry.Platzhalter() + QStringLiteral(" <td> ");
        }
        QString expected = text;
        for (const auto &[placeholder, value] : pairs)
            QVERIFY(replaceAllBounded(expected, placeholder, value));
        // The paging number is attached to a failure message so the failing style can be seen.
        QVERIFY2(replaceTokensInOnePass(text, pairs), qPrintable(QString::number(paging)));
        QCOMPARE(text, expected);
    }
}

void TestTemplateText::umlauts()
{
    // Only äÄöÖüÜß become named entities; é and € pass through unchanged.
    QString text = QStringLiteral("Größe Übersicht äÄöÖüÜß é €");
    QCOMPARE(wandelUmlaute(text), QStringLiteral("Gr&ouml;&szlig;e &Uuml;bersicht &auml;&Auml;&ouml;&Ouml;&uuml;&Uuml;&szlig; é €"));
    // The function returns the converted text and also rewrites its argument in place.
    QCOMPARE(text, QStringLiteral("Gr&ouml;&szlig;e &Uuml;bersicht &auml;&Auml;&ouml;&Ouml;&uuml;&Uuml;&szlig; é €"));
}

void TestTemplateText::umlautsOnlyWhereEntitiesWork_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // Quoted and unquoted attribute values are converted like element text.
    QTest::newRow("text and attribute values") << QString::fromUtf8("<p title=\"Grüße\" data-x=Öl>Maß</p>")
                                               << "<p title=\"Gr&uuml;&szlig;e\" data-x=&Ouml;l>Ma&szlig;</p>";
    // Script and style content, comments and xmp are left raw, because entities are not decoded
    // there.
    QTest::newRow("script") << QString::fromUtf8("<script>document.write(\"Größe\");</script>ä")
                            << QString::fromUtf8("<script>document.write(\"Größe\");</script>&auml;");
    QTest::newRow("style") << QString::fromUtf8("<style>p:after{content:\"Grüße\"}</style>")
                           << QString::fromUtf8("<style>p:after{content:\"Grüße\"}</style>");
    QTest::newRow("comment and xmp") << QString::fromUtf8("<!-- für --><xmp>für</xmp>")
                                     << QString::fromUtf8("<!-- für --><xmp>für</xmp>");
    // Title and textarea content does decode entities, so it is converted.
    QTest::newRow("textarea and title take entities")
        << QString::fromUtf8("<title>Tür</title><textarea>Tür</textarea>")
        << "<title>T&uuml;r</title><textarea>T&uuml;r</textarea>";
    // Tag and attribute names keep their umlauts; only the attribute value changes.
    QTest::newRow("tag and attribute names stay") << QString::fromUtf8("<grüße ä=\"ö\">")
                                                  << QString::fromUtf8("<grüße ä=\"&ouml;\">");
    // The "</script>" inside the comment does not end the outer script, so its ü stays; only the ü
    // after the real end tag is converted.
    QTest::newRow("a script that holds a comment and a script")
        << QString::fromUtf8("<script><!-- document.write('<script>ü</script>'); --></script>ü")
        << QString::fromUtf8("<script><!-- document.write('<script>ü</script>'); --></script>&uuml;");
    // Runs of 40 characters keep the umlauts far apart, with one of them inside a script, and the
    // last umlaut of a row sitting in a comment with more markup after it.
    const QString gap(40, u'x');
    QTest::newRow("umlauts far apart, one in a script between")
        << QString::fromUtf8("ä%1<script>'ö'</script>%1<b title=\"%1Ü\">%1ß</b>%1").arg(gap)
        << QString::fromUtf8("&auml;%1<script>'ö'</script>%1<b title=\"%1&Uuml;\">%1&szlig;</b>%1").arg(gap);
    QTest::newRow("the last umlaut in a comment") << QString::fromUtf8("ü%1<!-- ä -->%1<i>x</i>").arg(gap)
                                                  << QString::fromUtf8("&uuml;%1<!-- ä -->%1<i>x</i>").arg(gap);
}

void TestTemplateText::umlautsOnlyWhereEntitiesWork()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(wandelUmlauteInHtml(html), expected);
}

void TestTemplateText::charsetDeclaredAtTheTop_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("expected");
    const QString m = QStringLiteral("<meta charset=x>");
    // Without a head element, the declaration goes after the html line and gets its own line
    // before the body.
    QTest::newRow("no head") << "<html>\r\n<body>a" << "<html>\r\n" + m + "\r\n<body>a";
    // With a head element, the declaration follows the head tag directly, ahead of the title.
    QTest::newRow("doctype, html and head") << "<!DOCTYPE html>\r\n<html lang=de><head><title>t</title>"
                                            << "<!DOCTYPE html>\r\n<html lang=de><head>\r\n" + m + "<title>t</title>";
    // A page with no markup, or one that starts with a comment, gets the declaration as its very
    // first line.
    QTest::newRow("nothing but text") << "Text" << m + "\r\nText";
    QTest::newRow("a leading comment") << "<!-- x --><table>" << m + "\r\n<!-- x --><table>";
}

void TestTemplateText::charsetDeclaredAtTheTop()
{
    QFETCH(QString, page);
    QFETCH(QString, expected);
    declareCharset(page, QStringLiteral("<meta charset=x>"));
    QCOMPARE(page, expected);
}

void TestTemplateText::unescape_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    // The five named XML entities are decoded.
    QTest::newRow("named") << "a&amp;b&lt;c&gt;&quot;&apos;" << "a&b<c>\"'";
    // Decimal and hex references are decoded, including a code point above the basic plane that
    // needs a surrogate pair in QString.
    QTest::newRow("numeric") << "&#39;&#x27;&#252;&#x1F600;" << QString::fromUtf8("''ü\xF0\x9F\x98\x80");
    // Unknown names such as nbsp, a bare ampersand, and empty or malformed references stay as they
    // are.
    QTest::newRow("unknown and bare ampersands stay") << "&nbsp; & &;x &#;" << "&nbsp; & &;x &#;";
}

void TestTemplateText::unescape()
{
    QFETCH(QString, value);
    QFETCH(QString, text);
    QCOMPARE(htmlUnescapeAttribute(value), text);
}

void TestTemplateText::ansi_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << "<p>x</p>\r\n" << QByteArray("<p>x</p>\r\n");
    // Latin-1 characters map to their own code as a single byte.
    QTest::newRow("Latin-1 range") << "é ©" << QByteArray("\xe9 \xa9");
    // The extra characters of Windows-1252 map into 0x80–0x9F.
    QTest::newRow("Windows-1252 extras") << "€ – „“" << QByteArray("\x80 \x96 \x84\x93");
    // Characters the code page lacks become decimal numeric references of their code point.
    QTest::newRow("outside the code page") << "☃ Ω" << QByteArray("&#9731; &#937;");
    // A surrogate pair becomes one reference for the whole code point (U+1F600 = 128512), not two.
    QTest::newRow("outside the basic plane") << QString::fromUtf8("\xF0\x9F\x98\x80") << QByteArray("&#128512;");
}

void TestTemplateText::ansi()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toWindows1252(text), bytes);
    // The round trip is checked only when no reference was written, because decoding bytes does
    // not turn "&#" back into the character.
    if (!bytes.contains("&#"))
        QCOMPARE(fromWindows1252(bytes), text);
}

// Generates main() with a core application, since none of these tests needs a window.
QTEST_GUILESS_MAIN(TestTemplateText)
#include "tst_templatetext.moc"
