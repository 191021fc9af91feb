// How a page's addresses are read: which values name files of this computer, where server
// code stands, how scripts are read, how a page's base is applied.

#include "exportrules.h"

#include <QtTest>

class TestPageAddresses : public QObject
{
    Q_OBJECT

private slots:
    void serverCodeStays_data();
    void serverCodeStays();
    void serverCodeRanges_data();
    void serverCodeRanges();
    void wordsAreNoAddresses_data();
    void wordsAreNoAddresses();
    void scriptsReadAsScripts_data();
    void scriptsReadAsScripts();
    void pageBase_data();
    void pageBase();
    void serverPageKinds_data();
    void serverPageKinds();
};

void TestPageAddresses::serverCodeStays_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("reported");
    QTest::newRow("a header comment with the word")
        << "<?php\n/* File: kontakt.php */\nif ($_POST) { mail($to, 'Kontakt', $text); echo '<p>Danke!</p>'; } ?>\n"
           "<form method=post><textarea name=text></textarea></form>"
        << QStringList();
    QTest::newRow("an upload message")
        << "<h1>Upload</h1><?php if ($ok) { echo 'Uploaded file: ' . htmlspecialchars($name); } ?><p>ok</p>"
        << QStringList();
    QTest::newRow("a local address in the code is reported, not changed")
        << "<?php $logo = 'file:///C:/Users/Petra/logo.gif'; echo \"<img src='$logo'>\"; ?>"
        << QStringList { "file:///C:/Users/Petra/logo.gif" };
    QTest::newRow("code inside an attribute and a comment")
        << "<a href=\"<?= $base ?>/file:x\" title=\"<?php echo 'file: a' ?>\">x</a><!-- <?php /* ?> */ ?> -->"
        << QStringList();
    QTest::newRow("asp, server-side include, cfml")
        << "<% Response.Write \"Selected file: \" & f %><!--#include file=\"kopf.inc\" -->"
           "<cfset msg = \"file: \"><cfoutput>#msg#</cfoutput>"
        << QStringList();
}

void TestPageAddresses::serverCodeStays()
{
    QFETCH(QString, page);
    QFETCH(QStringList, reported);
    QString html = page;
    QStringList inScripts;
    QCOMPARE(dropLocalAddresses(html, &inScripts), QStringList());
    QCOMPARE(html, page);
    QCOMPARE(inScripts, reported);
}

void TestPageAddresses::serverCodeRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("code");
    QTest::newRow("a string holds ?>") << "a<?php echo '?>'; ?>b" << QStringList { "<?php echo '?>'; ?>" };
    QTest::newRow("a line comment ends at ?>") << "<?php // x ?>b" << QStringList { "<?php // x ?>" };
    QTest::newRow("a block comment does not") << "<?php /* ?> */ ?>b" << QStringList { "<?php /* ?> */ ?>" };
    QTest::newRow("a heredoc") << "<?php $t = <<<EOT\n?>\n  EOT;\n?>b" << QStringList { "<?php $t = <<<EOT\n?>\n  EOT;\n?>" };
    QTest::newRow("no end") << "x<?php echo 1;" << QStringList { "<?php echo 1;" };
    QTest::newRow("short tag and echo tag") << "<? a ?>-<?= b ?>" << QStringList { "<? a ?>", "<?= b ?>" };
    QTest::newRow("an office namespace is no code") << "<?xml:namespace prefix = o /><p>x</p>" << QStringList();
    QTest::newRow("asp and include") << "<%= x %>y<!--#echo var=\"a\" -->"
                                     << QStringList { "<%= x %>", "<!--#echo var=\"a\" -->" };
    QTest::newRow("jsp and cfml tags") << "<jsp:include page=\"a.jsp\"/><cfif a GT 1>x</cfif>"
                                       << QStringList { "<jsp:include page=\"a.jsp\"/>", "<cfif a GT 1>", "</cfif>" };
    QTest::newRow("plain markup") << "<p>a < b</p><center>x</center>" << QStringList();
}

void TestPageAddresses::serverCodeRanges()
{
    QFETCH(QString, text);
    QFETCH(QStringList, code);
    QStringList found;
    for (const auto &[b, e] : ::serverCodeRanges(text))
        found << text.mid(b, e - b);
    QCOMPARE(found, code);
}

void TestPageAddresses::wordsAreNoAddresses_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("dropped");
    const QString words = QStringLiteral("<input title=\"File: PDF or JPG\" placeholder=\"Upload file: CV\" value=\"file: x\">"
                                         "<img alt=\"Profile: file:\" src=\"a.jpg\">");
    QTest::newRow("attributes that hold words") << words << words << QStringList();
    const QString script = QStringLiteral("<script>var t = 'Selected file: '; if (x.indexOf('file:') === 0) go();</script>");
    QTest::newRow("script strings that hold the word") << script << script << QStringList();
    const QString css = QStringLiteral("<style>a::after { content: \"PDF file: \"; }</style>");
    QTest::newRow("a style string that holds the word") << css << css << QStringList();
    QTest::newRow("a script string that is an address")
        << "<script>var a = 'file:///C:/Users/Petra/a.jpg', b = \"C:\\\\Users\\\\Petra\\\\b.jpg\", c = 'Profile: x';</script>"
        << "<script>var a = '', b = \"\", c = 'Profile: x';</script>"
        << QStringList { "file:///C:/Users/Petra/a.jpg", "C:\\Users\\Petra\\b.jpg" };
    QTest::newRow("address places: drive, UNC, srcset, xlink")
        << "<a href=\"C:\\Users\\Petra\\x.doc\">a</a><img srcset=\"a.jpg 1x, file:///C:/b.jpg 2x\">"
           "<svg><image xlink:href=\"\\\\server\\share\\c.png\"/></svg><a href=\"x.htm\" title=\"file:///C:/Users/Petra/y\">b</a>"
        << "<a href=\"\">a</a><img srcset=\"\"><svg><image xlink:href=\"\"/></svg><a href=\"x.htm\" title=\"\">b</a>"
        << QStringList { "C:\\Users\\Petra\\x.doc", "a.jpg 1x, file:///C:/b.jpg 2x", "\\\\server\\share\\c.png",
                         "file:///C:/Users/Petra/y" };
    QTest::newRow("a style url and an office comment")
        << "<?xml:namespace prefix = o ns = \"urn:schemas-microsoft-com:office:office\" /><p style=\"background: url(file:///C:/hg.jpg)\">x</p><!--[if gte vml 1]><v:imagedata src=\"file:///C:\\Users\\P\\clip.png\"/><![endif]--><!-- File: kopf -->"
        << "<?xml:namespace prefix = o ns = \"urn:schemas-microsoft-com:office:office\" /><p style=\"\">x</p><!-- File: kopf -->"
        << QStringList { "file:///C:/hg.jpg", "file:///C:\\Users\\P\\clip.png" };
}

void TestPageAddresses::wordsAreNoAddresses()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QFETCH(QStringList, dropped);
    QCOMPARE(dropLocalAddresses(html), dropped);
    QCOMPARE(html, expected);
}

void TestPageAddresses::scriptsReadAsScripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a regular expression with a quote")
        << "var q = /['\"]/g; var f = 'file:///C:/x.jpg'; done(q, f);"
        << "var q = /['\"]/g; var f = ''; done(q, f);";
    QTest::newRow("a regular expression with two slashes")
        << "if (/^https?:\\/\\//.test(u)) u = 'file:///C:/x.jpg'; go(u);"
        << "if (/^https?:\\/\\//.test(u)) u = ''; go(u);";
    QTest::newRow("divisions are no regular expressions")
        << "a = b / 2; c = 'file:///C:/x.jpg'; d = e / 3;"
        << "a = b / 2; c = ''; d = e / 3;";
    QTest::newRow("a template string with nested substitutions")
        << "t = `a ${ {k: `b ${'}'}`}.k } c`; s = 'file:///C:/x.jpg'; // file:///C:/y.jpg\nz();"
        << "t = `a ${ {k: `b ${'}'}`}.k } c`; s = ''; //\nz();";
    QTest::newRow("a regex after return, a comment with a quote")
        << "function f(s) { return /'/.test(s); } /* it's file:///C:/z.jpg */ g('file:///C:/w.jpg');"
        << "function f(s) { return /'/.test(s); } /**/ g('');";
}

void TestPageAddresses::scriptsReadAsScripts()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QStringList kept;
    dropLocalScriptAddresses(script, &kept);
    QCOMPARE(script, expected);
    QCOMPARE(kept, QStringList());
}

void TestPageAddresses::pageBase_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("reported"); // "-" for none
    QTest::newRow("every kind of address")
        << "<base href=\"http://ex.org/d/\"><img srcset=\"a.jpg 1x, b.jpg 2x\" longdesc=\"l.htm\">"
           "<picture><source srcset=\"c.webp\"></picture><a href=\"x.htm\" ping=\"p1 p2\">x</a>"
           "<div style=\"background:url('h.jpg')\"></div><style>p{background:url(s.jpg)}</style>"
           "<svg><image xlink:href=\"i.png\"/></svg><meta http-equiv=refresh content=\"5; url=n.htm\">"
        << "<img srcset=\"http://ex.org/d/a.jpg 1x, http://ex.org/d/b.jpg 2x\" longdesc=\"http://ex.org/d/l.htm\">"
           "<picture><source srcset=\"http://ex.org/d/c.webp\"></picture>"
           "<a href=\"http://ex.org/d/x.htm\" ping=\"http://ex.org/d/p1 http://ex.org/d/p2\">x</a>"
           "<div style=\"background:url(&#39;http://ex.org/d/h.jpg&#39;)\"></div><style>p{background:url(http://ex.org/d/s.jpg)}</style>"
           "<svg><image xlink:href=\"http://ex.org/d/i.png\"/></svg><meta http-equiv=refresh content=\"5; url=http://ex.org/d/n.htm\">"
        << "http://ex.org/d/";
    QTest::newRow("a target becomes the links'")
        << "<base target=\"_blank\"><a href=\"a.htm\">a</a><a href=\"b.htm\" target=\"_self\">b</a><form action=f></form>"
        << "<a href=\"a.htm\" target=\"_blank\">a</a><a href=\"b.htm\" target=\"_self\">b</a><form action=f target=\"_blank\"></form>"
        << "-";
    QTest::newRow("a base without href, as every new page has")
        << "<base fontsize=2><p><a href=\"a.htm\">a</a></p>" << "<p><a href=\"a.htm\">a</a></p>" << "-";
    QTest::newRow("a script base is ignored") << "<base href=\"javascript:alert(1)\"><a href=a.htm>a</a>"
                                              << "<a href=a.htm>a</a>" << "-";
    QTest::newRow("bases in a template or a noscript")
        << "<template><base href=\"http://t/\"></template><noscript><base href=\"http://n/\"></noscript><a href=a.htm>a</a>"
        << "<template><base href=\"http://t/\"></template><noscript></noscript><a href=a.htm>a</a>" << "-";
    QTest::newRow("a server page's base goes, its code stays")
        << "<?php $u = '<base href=\"x/\">'; ?><base href=\"http://ex.org/\"><a href=\"<?= $u ?>\">a</a><img src=b.gif>"
        << "<?php $u = '<base href=\"x/\">'; ?><a href=\"<?= $u ?>\">a</a><img src=\"http://ex.org/b.gif\">"
        << "http://ex.org/";
}

void TestPageAddresses::pageBase()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QFETCH(QString, reported);
    const std::optional<QString> href = applyPageBase(html);
    QCOMPARE(html, expected);
    QCOMPARE(href.value_or(QStringLiteral("-")), reported);
}

void TestPageAddresses::serverPageKinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("server");
    for (const char *name : { "kontakt.php", "a.PHP5", "a.phtml", "a.aspx", "a.jsp", "a.cfm", "a.shtml", "*.php" })
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    for (const char *name : { "a.htm", "a.html", "*.htm", "jsp.htm", "a.xhtml" })
        QTest::newRow(name) << QString::fromLatin1(name) << false;
}

void TestPageAddresses::serverPageKinds()
{
    QFETCH(QString, name);
    QFETCH(bool, server);
    QCOMPARE(isServerPage(name), server);
}

QTEST_GUILESS_MAIN(TestPageAddresses)
#include "tst_pageaddresses.moc"
