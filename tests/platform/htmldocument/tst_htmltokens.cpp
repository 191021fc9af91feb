/*
 * Checks the HTML tokenizer through three data-driven tests: token streams rendered by describe
 * into one string, character-reference decoding, and the element a fragment ends inside. describe
 * also marks any gap between tokens and any tail no token covers. Because of that, each expected
 * string also checks that the tokens cover the input exactly once, end to end. Each _data slot
 * adds rows that the slot of the same name fetches and compares.
 */
#include "htmltokens.h"

#include <QtTest>

// HTML cut into tokens as a browser's tokenizer cuts it: what is a tag, an attribute value,
// script or style text, a comment.
class TestHtmlTokens : public QObject
{
    Q_OBJECT

private slots:
    // Each pair follows Qt Test's data-driven form: the _data slot declares columns and adds rows,
    // and Qt Test runs the slot of the same name once for every row.
    void tokens_data();
    void tokens();
    void references_data();
    void references();
    void fragmentContext_data();
    void fragmentContext();
};

namespace {
// One line per token: kind, then the tag name and attributes or the token's text.
QString describe(const QString &html)
{
    // Collects one entry per token, plus the GAP and UNCOVERED markers, in the order scan reports
    // the tokens.
    QStringList out;
    // End offset of the last token seen. It starts at 0, so a first token that does not begin at
    // offset 0 also counts as a gap.
    qsizetype covered = 0;
    HtmlTokens::scan(html, [&](const HtmlTokens::Token &t) {
        // A token that does not start where the previous one ended means characters were skipped
        // or covered twice; GAP puts that into the string, so the comparison fails.
        if (t.begin != covered)
            out << QStringLiteral("GAP");
        covered = t.end;
        const QString text = html.mid(t.begin, t.end - t.begin);
        // Read for every kind, but only tags, raw text and rcdata print it; for raw text and
        // rcdata it is the name of the element whose content this is.
        const QString name = html.mid(t.nameBegin, t.nameEnd - t.nameBegin);
        switch (t.kind) {
        case HtmlTokens::Kind::Text:
            out << QStringLiteral("text ") + text;
            break;
        case HtmlTokens::Kind::RcData:
            // The text is the raw span, so references stay undecoded: the title row expects
            // "rcdata(title) a <b> &amp;".
            out << QStringLiteral("rcdata(%1) %2").arg(name, text);
            break;
        case HtmlTokens::Kind::RawText:
            out << QStringLiteral("raw(%1) %2").arg(name, text);
            break;
        case HtmlTokens::Kind::Comment:
            out << QStringLiteral("comment ") + text;
            break;
        case HtmlTokens::Kind::Doctype:
            out << QStringLiteral("doctype ") + text;
            break;
        case HtmlTokens::Kind::EndTag:
            out << QStringLiteral("end ") + name;
            break;
        case HtmlTokens::Kind::StartTag: {
            QString tag = QStringLiteral("start ") + name;
            for (const HtmlTokens::Attribute &a : t.attributes) {
                // The value span excludes the quotes, so the opening quote is printed to show how
                // the value was quoted: B='2' comes out as "B='2".
                tag += u' ' + html.mid(a.nameBegin, a.nameEnd - a.nameBegin);
                // An attribute without "=" such as "d" prints its name only.
                if (a.hasValue)
                    tag += u'=' + (a.quote ? QString(QChar(a.quote)) : QString())
                        + html.mid(a.valueBegin, a.valueEnd - a.valueBegin);
            }
            out << tag;
            break;
        }
        }
    });
    // Text after the last token that no token claimed, including the whole input when scan reports
    // nothing.
    if (covered != html.size())
        out << QStringLiteral("UNCOVERED");
    // For example "<p>x" would give "start p | text x".
    return out.join(QStringLiteral(" | "));
}
}

void TestHtmlTokens::tokens_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // Spaces around "=" are passed by (c = "3" becomes c="3), and names keep their case, so the
    // end tag reads "P".
    QTest::newRow("attributes in every quoting") << "<p a=1 B='2' c = \"3\" d>x</P>"
                                                 << "start p a=1 B='2 c=\"3 d | text x | end P";
    QTest::newRow("a script naming src") << "<script>x.getAttribute('src') < 1</script>y"
                                         << "start script | raw(script) x.getAttribute('src') < 1 | end script | text y";
    // Only "</script" followed by a space, "/" or ">" closes, in any case: "</scr' + 'ipt>" and
    // "</scripts>" stay text, while "</SCRIPT >" ends it.
    QTest::newRow("a script ends only at its end tag")
        << "<script>a = '</scr' + 'ipt>'; b = '</scripts>';</SCRIPT >"
        << "start script | raw(script) a = '</scr' + 'ipt>'; b = '</scripts>'; | end SCRIPT";
    // After "<!--" in a script, a nested "<script" makes the next "</script>" its own, so the raw
    // text runs to the last end tag.
    QTest::newRow("a script in a script's comment")
        << "<script><!-- document.write('<script>1</script>'); --></script>"
        << "start script | raw(script) <!-- document.write('<script>1</script>'); --> | end script";
    QTest::newRow("style and xmp") << "<style>a[href='x']{}</style><xmp><b src='1'></xmp>"
                                   << "start style | raw(style) a[href='x']{} | end style | start xmp | "
                                      "raw(xmp) <b src='1'> | end xmp";
    // Title and textarea content is rcdata: tags inside are text, and references are left for
    // decodeReferences.
    QTest::newRow("textarea and title") << "<title>a <b> &amp;</title><textarea><img src=x></textarea>"
                                        << "start title | rcdata(title) a <b> &amp; | end title | start textarea | "
                                           "rcdata(textarea) <img src=x> | end textarea";
    // "<!-->" and "<!--->" are complete empty comments, and "--!>" also closes a comment.
    QTest::newRow("comments") << "<!-- src='a' --><!--><!---><!-- a --!>b"
                              << "comment <!-- src='a' --> | comment <!--> | comment <!---> | comment <!-- a --!> | "
                                 "text b";
    // "<?" and "</" followed by a non-letter become comments that end at the first ">".
    QTest::newRow("doctype and bogus comments") << "<!DOCTYPE html><?xml x?></ x>"
                                                << "doctype <!DOCTYPE html> | comment <?xml x?> | comment </ x>";
    // "<" before a space, a digit or the end of the input starts no tag.
    QTest::newRow("a lone less-than sign is text") << "a < b <3 c<" << "text a < b <3 c<";
    // A tag whose quoted value never closes is reported from its "<" to the end of the input as
    // one comment token.
    QTest::newRow("a quote opened in a tag and never closed") << "a<img src=\"x>b"
                                                              << "text a | comment <img src=\"x>b";
    // A ">" inside a quoted value does not end the tag.
    QTest::newRow("an attribute value with a greater-than sign") << "<a title='a>b' href=x>l</a>"
                                                                 << "start a title='a>b href=x | text l | end a";
    // Slashes inside a tag are passed by, and a self-closing tag gets no end token.
    QTest::newRow("self-closing and slashes") << "<br/><img / src=a.gif />"
                                              << "start br | start img src=a.gif";
    // The value is one span; the markup in it is not cut into tokens.
    QTest::newRow("srcdoc is no src") << "<iframe srcdoc=\"<p>x</p>\"></iframe>"
                                      << "start iframe srcdoc=\"<p>x</p> | end iframe";
    // Once plaintext starts, no end tag closes it; the rest of the input is its raw text.
    QTest::newRow("plaintext runs to the end") << "<plaintext></plaintext><b>"
                                               << "start plaintext | raw(plaintext) </plaintext><b>";
}

void TestHtmlTokens::tokens()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(describe(html), expected);
}

void TestHtmlTokens::references_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("numeric") << "&#102;ile&#58;" << "file:";
    // The semicolon is optional, and hexadecimal digits stop at the first non-digit: "&#x66" ends
    // before "ile".
    QTest::newRow("hexadecimal without semicolon") << "&#x66ile:" << "file:";
    // Named references beyond the basic five are decoded too, including &Tab; and &NewLine;.
    QTest::newRow("named characters of addresses") << "file&colon;&sol;&sol;a&Tab;b&NewLine;" << "file://a\tb\n";
    // Numbers 128 to 159 are read as Windows-1252 characters, the HTML rule: 150 is the en dash,
    // 128 the euro sign.
    QTest::newRow("Windows-1252 numbers") << "&#150;&#128;" << QString::fromUtf8("–€");
    QTest::newRow("basic named") << "&amp;&lt;&gt;&quot;&apos;" << "&<>\"'";
    // Unknown names and "&#" or "&#x" without digits stay exactly as written.
    QTest::newRow("unknown and bare stay") << "&unknown; & &#; &#x;" << "&unknown; & &#; &#x;";
    // Zero and numbers above 0x10FFFF each become one U+FFFD.
    QTest::newRow("nothing and out of range") << "&#0;&#x110000;" << QString(2, QChar(0xFFFD));
}

void TestHtmlTokens::references()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(HtmlTokens::decodeReferences(value), expected);
}

void TestHtmlTokens::fragmentContext_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // With no table or select open, the context is body.
    QTest::newRow("nothing open") << "<div><p>" << "body";
    QTest::newRow("a cell") << "<table><tr><td class=x><div>" << "td";
    QTest::newRow("a closed table") << "<table><tr><td>a</td></tr></table><div>" << "body";
    // An open cell is closed by the next cell, so the context is still td, not a td inside a td.
    QTest::newRow("a cell after a cell not closed") << "<table><tr><td>a<td>" << "td";
    QTest::newRow("a row in a nested table") << "<table><tr><td><table><tr>" << "tr";
    // Closing the inner table returns to the outer table's open cell.
    QTest::newRow("a cell in a closed inner table") << "<table><tr><td><table></table>" << "td";
    // The end tags inside the script are script text, so the cell stays open.
    QTest::newRow("tags in a script do not count") << "<table><tr><td><script>'</td></tr></table>'</script>"
                                                   << "td";
    QTest::newRow("a select") << "<select>" << "select";
}

void TestHtmlTokens::fragmentContext()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    // Asks for the context at the end of the input, after every tag in it.
    QCOMPARE(HtmlTokens::fragmentContextAt(html, html.size()), expected);
}

QTEST_APPLESS_MAIN(TestHtmlTokens)
#include "tst_htmltokens.moc"
