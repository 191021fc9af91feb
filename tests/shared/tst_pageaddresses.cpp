// How a page's addresses are read: which values name files of this computer, where server
// code stands, how scripts are read, how a page's base is applied.

#include "exportrules.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Tests the export rules that clean a page of addresses on the local computer. dropLocalAddresses
// removes such addresses from markup, styles and scripts and returns what it removed.
// serverCodeRanges and isServerPage decide which text is server code to leave alone.
// serverCodeEnd, closeServerCode and closeOpenMarkup end what a page leaves open, and
// applyPageBase resolves a page's base into its addresses.
class TestPageAddresses : public QObject
{
    Q_OBJECT

private slots:
    void serverCodeStays_data();
    void serverCodeStays();
    void serverCodeRanges_data();
    void serverCodeRanges();
    void serverCodeEnds_data();
    void serverCodeEnds();
    void wordsAreNoAddresses_data();
    void wordsAreNoAddresses();
    void scriptsReadAsScripts_data();
    void scriptsReadAsScripts();
    void pageBase_data();
    void pageBase();
    void serverPageKinds_data();
    void serverPageKinds();
    void onlyThePagesServerCodeCounts_data();
    void onlyThePagesServerCodeCounts();
    void openMarkupIsEnded_data();
    void openMarkupIsEnded();
};

// These pages hold the word "file:" or a local address in server code. Nothing outside the code is
// an address, so the page must come back unchanged, and addresses inside the code appear only in
// the reported list.
void TestPageAddresses::serverCodeStays_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("reported");
    // The word appears in a PHP header comment and a mail subject, and neither is an address.
    QTest::newRow("a header comment with the word")
        << "<?php\n/* File: kontakt.php */\nif ($_POST) { mail($to, 'Kontakt', $text); echo '<p>Danke!</p>'; } ?>\n"
           "<form method=post><textarea name=text></textarea></form>"
        << QStringList();
    QTest::newRow("an upload message")
        << "<h1>Upload</h1><?php if ($ok) { echo 'Uploaded file: ' . htmlspecialchars($name); } ?><p>ok</p>"
        << QStringList();
    // The address sits in a PHP string, so it stays in place and is only reported.
    QTest::newRow("a local address in the code is reported, not changed")
        << "<?php $logo = 'file:///C:/Users/Petra/logo.gif'; echo \"<img src='$logo'>\"; ?>"
        << QStringList { "file:///C:/Users/Petra/logo.gif" };
    // Code opens inside an attribute value and inside an HTML comment. The block comment there
    // holds ?>, which does not end the code.
    QTest::newRow("code inside an attribute and a comment")
        << "<a href=\"<?= $base ?>/file:x\" title=\"<?php echo 'file: a' ?>\">x</a><!-- <?php /* ?> */ ?> -->"
        << QStringList();
    // ASP, a server-side include and CFML tags each hold the word, and the page stays as it is.
    QTest::newRow("asp, server-side include, cfml")
        << "<% Response.Write \"Selected file: \" & f %><!--#include file=\"kopf.inc\" -->"
           "<cfset msg = \"file: \"><cfoutput>#msg#</cfoutput>"
        << QStringList();
}

// Nothing may be dropped from the markup, and the text must match byte for byte. inScripts
// collects what the code holds.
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

// Each row lists, in order, the substrings that serverCodeRanges reports as server code.
void TestPageAddresses::serverCodeRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("code");
    // A quoted ?> does not end PHP; the range ends at the ?> after the string.
    QTest::newRow("a string holds ?>") << "a<?php echo '?>'; ?>b" << QStringList { "<?php echo '?>'; ?>" };
    // A line comment ends at ?>, so the range closes there.
    QTest::newRow("a line comment ends at ?>") << "<?php // x ?>b" << QStringList { "<?php // x ?>" };
    QTest::newRow("a block comment does not") << "<?php /* ?> */ ?>b" << QStringList { "<?php /* ?> */ ?>" };
    // A heredoc runs to its closing label, which may be indented, so the ?> on its own line inside
    // it is text.
    QTest::newRow("a heredoc") << "<?php $t = <<<EOT\n?>\n  EOT;\n?>b" << QStringList { "<?php $t = <<<EOT\n?>\n  EOT;\n?>" };
    // Code without an end runs to the end of the text.
    QTest::newRow("no end") << "x<?php echo 1;" << QStringList { "<?php echo 1;" };
    QTest::newRow("short tag and echo tag") << "<? a ?>-<?= b ?>" << QStringList { "<? a ?>", "<?= b ?>" };
    // <?xml: opens no code, so nothing is reported.
    QTest::newRow("an office namespace is no code") << "<?xml:namespace prefix = o /><p>x</p>" << QStringList();
    QTest::newRow("asp and include") << "<%= x %>y<!--#echo var=\"a\" -->"
                                     << QStringList { "<%= x %>", "<!--#echo var=\"a\" -->" };
    QTest::newRow("jsp and cfml tags") << "<jsp:include page=\"a.jsp\"/><cfif a GT 1>x</cfif>"
                                       << QStringList { "<jsp:include page=\"a.jsp\"/>", "<cfif a GT 1>", "</cfif>" };
    // A lone < and an unknown tag are plain markup.
    QTest::newRow("plain markup") << "<p>a < b</p><center>x</center>" << QStringList();
    // After __halt_compiler(); the rest of the text is data in the same range, including the later
    // ?> and <?php.
    QTest::newRow("after __halt_compiler all is data")
        << "a<?php echo 1; __halt_compiler(); ?><p>b ?><?php x" << QStringList { "<?php echo 1; __halt_compiler(); ?><p>b ?><?php x" };
    // Only the bare call halts; $__halt_compiler and ->__halt_compiler() are ordinary names.
    QTest::newRow("a variable or method of that name halts nothing")
        << "<?php $__halt_compiler = $o->__halt_compiler(); ?>b" << QStringList { "<?php $__halt_compiler = $o->__halt_compiler(); ?>" };
    // <? directly before a name or a $ still opens a short tag.
    QTest::newRow("short tags before a name and a variable") << "a<?echo 1; ?>b<?$x?>c" << QStringList { "<?echo 1; ?>", "<?$x?>" };
    // A JSP comment runs to --%>, so the %> inside it does not end it.
    QTest::newRow("a JSP comment holds %>") << "<%-- a %> b --%>c<% d %>" << QStringList { "<%-- a %> b --%>", "<% d %>" };
}

// The columns are the page text, its file name, the closing that ends what it leaves open, and
// whether the page is refused, which means serverCodeEnd reports a problem. Refused rows have an
// empty closing.
void TestPageAddresses::serverCodeEnds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("closing");
    QTest::addColumn<bool>("refused");
    // PHP still open at the end is ended with a newline and ?>.
    QTest::newRow("PHP open after a statement") << "<p>a</p><?php echo '<b>x</b>';" << "a.php" << "\n?>" << false;
    QTest::newRow("in a line comment") << "<?php echo 1; // Ende" << "a.php" << "\n?>" << false;
    // The quote inside a # comment opens no string, so the usual closing is enough.
    QTest::newRow("in a hash comment holding a quote") << "<?php echo 1; # it's" << "a.php" << "\n?>" << false;
    QTest::newRow("a string holding ?>") << "<?php $s = 'a ?> b'; echo $s;" << "a.php" << "\n?>" << false;
    // The heredoc is closed by its label before the end, so the ?> inside it is text and PHP is
    // still open.
    QTest::newRow("a heredoc holding ?>") << "<?php echo <<<EOT\n  <p>?></p>\n  EOT;\n" << "a.phtml" << "\n?>" << false;
    // The echo tag at the end is still open, even though the statement lacks its semicolon.
    QTest::newRow("a statement without its semicolon") << "<?php $a = 1 ?><p>x</p><?= $a" << "a.php5" << "\n?>" << false;
    // The name's extension is read without regard to case.
    QTest::newRow("the open tag alone") << "<p>x</p><?php" << "A.PHP" << "\n?>" << false;
    // The ?> inside the open block comment does not end it, so the comment is closed before the
    // tag.
    QTest::newRow("in a block comment") << "<?php echo 1; /* Ende ?>" << "a.php" << "*/\n?>" << false;
    // Code that is already closed needs nothing.
    QTest::newRow("closed") << "<?php echo 1; ?>\n<p>x</p>" << "a.php" << "" << false;
    QTest::newRow("a variable named like the halt") << "<?php $__halt_compiler = 1;" << "a.php" << "\n?>" << false;
    // A string or heredoc left open cannot be ended without changing its value, so the page is
    // refused with no closing.
    QTest::newRow("inside a string") << "<?php echo 'a" << "a.php" << "" << true;
    QTest::newRow("inside a heredoc") << "<?php echo <<<EOT\nabc ?>" << "a.php" << "" << true;
    // After __halt_compiler, in any letter case, the rest is data, so the page is refused even
    // when a closing tag follows.
    QTest::newRow("halted") << "<?php echo 1; __halt_compiler(); Daten" << "a.php" << "" << true;
    QTest::newRow("halted in capitals before a closing tag") << "<?php __HALT_COMPILER() ?><p>x</p>" << "a.php" << "" << true;
    // In an ASP page, open code is ended with %> and an open ASP comment with --%>.
    QTest::newRow("ASP code") << "<p>a</p><% Response.Write(1)" << "a.asp" << "%>" << false;
    QTest::newRow("an ASP comment holding %>") << "<%-- a %> b" << "a.aspx" << "--%>" << false;
    // In an ASP page <?php is no code; it is read as a bogus comment, which > ends.
    QTest::newRow("PHP in an ASP page is no code, its bogus comment ends") << "<?php echo 1;" << "a.asp" << ">" << false;
    // In a PHP page <% is text, so nothing is left open.
    QTest::newRow("ASP delimiters in a PHP page are text") << "<?php echo 1; ?><p>5 <% Rabatt</p>" << "a.php" << "" << false;
    // The include's open quote is ended before its comment end.
    QTest::newRow("an include in a quote") << "<p>a</p><!--#include virtual=\"/k.inc" << "a.shtml" << "\" -->" << false;
    QTest::newRow("a CFML tag") << "<cfset a = 1" << "a.cfm" << ">" << false;
    QTest::newRow("a JSP tag in a quote") << "<jsp:include page='a.jsp" << "a.jsp" << "'/>" << false;
    // Short tags count as open PHP here, so they are ended like <?php.
    QTest::newRow("a short tag before a name") << "<p>Kopf</p><?echo 'aus PHP';\n$x = 1;\n" << "kurz.php" << "\n?>" << false;
    QTest::newRow("a short tag before a variable") << "<p>a</p><?$x = 1; echo $x;" << "a.php" << "\n?>" << false;
    QTest::newRow("an HTML comment left open") << "<?php echo 1; ?><p>x</p><!-- Kommentar" << "a.php" << "-->" << false;
    // Code opened inside an HTML comment is ended first, then the comment.
    QTest::newRow("code open inside a comment") << "<!-- alt: <?php echo 1;" << "a.php" << "\n?>-->" << false;
    // The script element left open after the code is ended with its end tag.
    QTest::newRow("a script left open") << "<?php $n = 1; ?><script>var n = <?= $n ?>;" << "a.php" << "</script>" << false;
    // An open attribute value is ended by its quote and then the tag.
    QTest::newRow("a tag left open in its quote") << "<?php $n = 1; ?><img alt=\"Bild" << "a.php" << "\">" << false;
    // Open CFML tags are ended innermost first.
    QTest::newRow("cfoutput left open") << "<cfoutput>#now()#<cfif a GT 1>x" << "a.cfm" << "</cfif></cfoutput>" << false;
}

// The server code a page leaves open is ended as its own language ends it, so that the layout's
// HTML after it is HTML: PHP's lint finds no error in the page followed by a layout. Code that
// cannot be ended without changing it refuses the page.
void TestPageAddresses::serverCodeEnds()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, closing);
    QFETCH(bool, refused);
    // serverCodeEnd only reports: it gives the closing to append and a problem text, which is
    // empty when the page can be ended.
    const ServerCodeEnd end = serverCodeEnd(text, name);
    QCOMPARE(end.closing, closing);
    QCOMPARE(!end.problem.isEmpty(), refused);
    QString closed = text;
    // closeServerCode appends the same closing to its argument and returns the same problem, so a
    // refused page is left as it was.
    QCOMPARE(closeServerCode(closed, name), end.problem);
    QCOMPARE(closed, text + closing);
    // Only names containing "ph", in any case, go on to the PHP lint. Among the rows these are
    // a.php, A.PHP, a.php5, a.phtml and kurz.php.
    if (refused || !name.contains(QLatin1String("ph"), Qt::CaseInsensitive))
        return;
    QTemporaryDir dir;
    QFile page(dir.filePath(QStringLiteral("seite.php")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    // The layout is written after the closed page, with a CRLF between them.
    page.write((closed + QStringLiteral("\r\n<div>Layout</div></body></html>")).toUtf8());
    page.close();
    // short_open_tag decides whether <? alone opens code, so the page must pass lint with the
    // setting both on and off.
    for (const char *shortTags : { "short_open_tag=On", "short_open_tag=Off" }) {
        QProcess php;
        php.start(QStringLiteral("php"), { QStringLiteral("-d"), QString::fromLatin1(shortTags), QStringLiteral("-l"),
                                           page.fileName() });
        // waitForFinished returns false when php cannot be started, so a missing PHP command-line
        // program fails the test here.
        QVERIFY2(php.waitForFinished(60000), "php-cli is missing");
        // The failure message carries the setting and the lint's output.
        QVERIFY2(php.exitCode() == 0, (shortTags + (" " + php.readAllStandardOutput())).constData());
    }
}

// serverCodeRanges gives begin and end offsets, with the end exclusive. In "a<?php echo '?>'; ?>b"
// the one range runs from 1 to 20, so mid(1, 19) is the whole tag.
void TestPageAddresses::serverCodeRanges()
{
    QFETCH(QString, text);
    QFETCH(QStringList, code);
    QStringList found;
    for (const auto &[b, e] : ::serverCodeRanges(text))
        found << text.mid(b, e - b);
    QCOMPARE(found, code);
}

// The columns are the page, the page after dropLocalAddresses, and the dropped values in page
// order.
void TestPageAddresses::wordsAreNoAddresses_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("dropped");
    // "file:" as a word in title, placeholder, value and alt is text, not an address.
    const QString words = QStringLiteral("<input title=\"File: PDF or JPG\" placeholder=\"Upload file: CV\" value=\"file: x\">"
                                         "<img alt=\"Profile: file:\" src=\"a.jpg\">");
    QTest::newRow("attributes that hold words") << words << words << QStringList();
    const QString script = QStringLiteral("<script>var t = 'Selected file: '; if (x.indexOf('file:') === 0) go();</script>");
    QTest::newRow("script strings that hold the word") << script << script << QStringList();
    const QString css = QStringLiteral("<style>a::after { content: \"PDF file: \"; }</style>");
    QTest::newRow("a style string that holds the word") << css << css << QStringList();
    // Script strings that are local addresses are emptied, with their quotes kept. The dropped
    // value is the string as the script reads it, with each doubled backslash made single. A plain
    // word string stays.
    QTest::newRow("a script string that is an address")
        << "<script>var a = 'file:///C:/Users/Petra/a.jpg', b = \"C:\\\\Users\\\\Petra\\\\b.jpg\", c = 'Profile: x';</script>"
        << "<script>var a = '', b = \"\", c = 'Profile: x';</script>"
        << QStringList { "file:///C:/Users/Petra/a.jpg", "C:\\Users\\Petra\\b.jpg" };
    // The whole attribute goes, whatever its kind: a drive path in href, a srcset reported as one
    // value, a UNC path in xlink:href, and even a title holding a file: address. A relative href
    // stays.
    QTest::newRow("address places: drive, UNC, srcset, xlink")
        << "<a href=\"C:\\Users\\Petra\\x.doc\">a</a><img srcset=\"a.jpg 1x, file:///C:/b.jpg 2x\">"
           "<svg><image xlink:href=\"\\\\server\\share\\c.png\"/></svg><a href=\"x.htm\" title=\"file:///C:/Users/Petra/y\">b</a>"
        << "<a>a</a><img><svg><image/></svg><a href=\"x.htm\">b</a>"
        << QStringList { "C:\\Users\\Petra\\x.doc", "a.jpg 1x, file:///C:/b.jpg 2x", "\\\\server\\share\\c.png",
                         "file:///C:/Users/Petra/y" };
    // A style attribute holding only a local url goes whole. An Office conditional comment holding
    // a local image is removed entirely, while a plain comment and the xml namespace line stay.
    QTest::newRow("a style url and an office comment")
        << "<?xml:namespace prefix = o ns = \"urn:schemas-microsoft-com:office:office\" /><p style=\"background: url(file:///C:/hg.jpg)\">x</p><!--[if gte vml 1]><v:imagedata src=\"file:///C:\\Users\\P\\clip.png\"/><![endif]--><!-- File: kopf -->"
        << "<?xml:namespace prefix = o ns = \"urn:schemas-microsoft-com:office:office\" /><p>x</p><!-- File: kopf -->"
        << QStringList { "file:///C:/hg.jpg", "file:///C:\\Users\\P\\clip.png" };
    const QString scheme = QStringLiteral("<script>var lokal = location.href.indexOf('file://') === 0 || "
                                          "location.href.startsWith(\"file:///\") || u == `file:\\\\` || "
                                          "u.startsWith('file://localhost/') || u.startsWith('file:///C:/') || "
                                          "u == \"file://localhost\" || u.indexOf('file:///c:') === 0;</script>");
    // A file: scheme followed by nothing, a host or a drive alone counts as no address, so these
    // script strings stay.
    QTest::newRow("a scheme alone, with a host or a drive, is no address") << scheme << scheme << QStringList();
    // A refresh meta loses its content when the target is local, in any quoting, letter case or
    // separator. The reported value is what follows the delay and its "url="; with no delay it is
    // the whole content, "url=" included. A relative target and other metas stay.
    QTest::newRow("refreshes to local files, quoted or not, in any case and spacing")
        << "<meta http-equiv=\"refresh\" content=\"0; url=file:///C:/Users/Hans/a.htm\">"
           "<META HTTP-EQUIV=Refresh CONTENT=\"5;URL='file:///home/hans/start.htm'\" id=r>"
           "<meta http-equiv=\" refresh\" content=\" 9 ,  Url =file:///x/y.htm\"><meta http-equiv=refresh content=\"1, C:\\a.htm\">"
           "<meta http-equiv=\"refresh\" content=\"30; url=seite.htm\"><meta name=\"description\" content=\"Bilder\">"
           "<meta http-equiv=\"refresh\" content=\"url=file:///C:/b.htm\">"
        << "<meta http-equiv=\"refresh\"><META HTTP-EQUIV=Refresh id=r><meta http-equiv=\" refresh\"><meta http-equiv=refresh>"
           "<meta http-equiv=\"refresh\" content=\"30; url=seite.htm\"><meta name=\"description\" content=\"Bilder\">"
           "<meta http-equiv=\"refresh\">"
        << QStringList { "file:///C:/Users/Hans/a.htm", "file:///home/hans/start.htm", "file:///x/y.htm", "C:\\a.htm",
                         "url=file:///C:/b.htm" };
    // A style comment inside url() becomes part of the dropped value, while one before url( stays
    // in the style.
    QTest::newRow("a url() after a style comment")
        << "<style>p { background: url(/*x*/file:///home/hans/12.jpg) } q { background: /*y*/url(file:///C:/b.png) }</style>"
        << "<style>p { background: url() } q { background: /*y*/url() }</style>"
        << QStringList { "/*x*/file:///home/hans/12.jpg", "file:///C:/b.png" };
    // Paths into a user's home folder or root's folder, and a slash before a drive, are local.
    // /home alone, /home/ and the site's own paths stay.
    QTest::newRow("paths into a home folder, and paths of the site")
        << "<a href=\"/home/hans/Dokumente/geheim.txt\">g</a><img src=\"\\Users\\hans\\b.jpg\" alt=b>"
           "<a href=\"/C:/Users/Hans/c.doc\">c</a><a href=/root/d.txt>d</a>"
           "<a href=\"/home\">h</a><a href=\"/home/\">h2</a><a href=\"/impressum.htm\">i</a><script src=\"/lib/x.js\"></script>"
        << "<a>g</a><img alt=b><a>c</a><a>d</a>"
           "<a href=\"/home\">h</a><a href=\"/home/\">h2</a><a href=\"/impressum.htm\">i</a><script src=\"/lib/x.js\"></script>"
        << QStringList { "/home/hans/Dokumente/geheim.txt", "\\Users\\hans\\b.jpg", "/C:/Users/Hans/c.doc", "/root/d.txt" };
    // A text/template script is read as markup, so its attributes go as in the page while the text
    // of its paragraph stays. A JSON-LD script is read as a script, so only its string is emptied.
    QTest::newRow("a template's markup in a script")
        << "<script type=\"text/template\" id=\"t\"><a href=\"file:///C:/Users/Hans/x.doc\">x</a><img src=/home/hans/y.jpg alt=y>"
           "<p>file:///C:/a</p></script><script type=\"application/ld+json\">{\"logo\": \"file:///C:/l.png\"}</script>"
        << "<script type=\"text/template\" id=\"t\"><a>x</a><img alt=y><p>file:///C:/a</p></script>"
           "<script type=\"application/ld+json\">{\"logo\": \"\"}</script>"
        << QStringList { "file:///C:/Users/Hans/x.doc", "/home/hans/y.jpg", "file:///C:/l.png" };
    // A style attribute keeps its other declarations, and the semicolon inside the content string
    // splits no declaration. The single-quoted attribute is written back with its inner double
    // quotes as &quot;. An attribute left with nothing goes.
    QTest::newRow("a style attribute loses only its declarations naming a local file")
        << "<p style=\"color: red; font-size: 30px; border: 4px solid blue; background: url(file:///home/hans/Bilder/hg.jpg)\">x</p>"
           "<li style='list-style: url(file:///C:/p.png); cursor: url(\"C:\\Users\\Hans\\c.cur\"), auto; "
           "--hg: url(C:\\Users\\Hans\\hg.jpg); color: red; content: \"a;b\"'>l</li>"
           "<p style=\"mask: url('c:\\users\\hans\\eigene bilder\\m.svg')\">m</p>"
        << "<p style=\"color: red; font-size: 30px; border: 4px solid blue;\">x</p><li style=' color: red; content: &quot;a;b&quot;'>l</li><p>m</p>"
        << QStringList { "file:///home/hans/Bilder/hg.jpg", "file:///C:/p.png", "C:\\Users\\Hans\\c.cur",
                         "C:\\Users\\Hans\\hg.jpg", "c:\\users\\hans\\eigene bilder\\m.svg" };
    // Long Windows prefixes, percent-escaped backslashes, a drive-relative path, a CSS-escaped
    // url(, and paths under the usual mount folders and /tmp all count as local. /media/logo.png,
    // with nothing between /media and the file, stays.
    QTest::newRow("local paths in the other forms of Windows, in escapes and on mounted drives")
        << "<a href=\"\\\\?\\C:\\Users\\Hans\\a.pdf\">a</a><a href=\"\\\\?\\UNC\\server\\share\\b.pdf\">b</a>"
           "<img src=\"C:%5CUsers%5CHans%5Cc.jpg\" alt=c><img src=\"C:Bilder\\d.jpg\" alt=d>"
           "<p style=\"background: u\\72l(file:///C:/e.jpg)\">e</p><img src=\"/media/hans/USB/f.jpg\" alt=f>"
           "<img src=\"/run/media/hans/SD/g.jpg\" alt=g><img src=\"/mnt/c/h.jpg\" alt=h><img src=\"/tmp/i.jpg\" alt=i>"
           "<img src=\"/media/logo.png\" alt=j>"
        << "<a>a</a><a>b</a><img alt=c><img alt=d><p>e</p><img alt=f><img alt=g><img alt=h><img alt=i>"
           "<img src=\"/media/logo.png\" alt=j>"
        << QStringList { "\\\\?\\C:\\Users\\Hans\\a.pdf", "\\\\?\\UNC\\server\\share\\b.pdf",
                         "C:%5CUsers%5CHans%5Cc.jpg", "C:Bilder\\d.jpg", "file:///C:/e.jpg", "/media/hans/USB/f.jpg",
                         "/run/media/hans/SD/g.jpg", "/mnt/c/h.jpg", "/tmp/i.jpg" };
    // The srcdoc value is cleaned as a page of its own and written back escaped, so < and > become
    // &lt; and &gt;. A srcdoc without local addresses is kept as written.
    QTest::newRow("a srcdoc is a page of its own")
        << "<iframe srcdoc=\"<img src='file:///home/hans/Bilder/urlaub.jpg'><a href='C:\\Users\\Hans\\Preise.pdf'>Preise</a>"
           "<p title=&quot;a&amp;b&quot;>x</p>\"></iframe><iframe srcdoc='<p>ok</p>'></iframe>"
        << "<iframe srcdoc=\"&lt;img&gt;&lt;a&gt;Preise&lt;/a&gt;&lt;p title=&quot;a&amp;b&quot;&gt;x&lt;/p&gt;\"></iframe>"
           "<iframe srcdoc='<p>ok</p>'></iframe>"
        << QStringList { "file:///home/hans/Bilder/urlaub.jpg", "C:\\Users\\Hans\\Preise.pdf" };
    // An attribute goes whole even when the address sits inside javascript:. A second attribute of
    // the same name goes with it, and a newline before an attribute name is read like a blank.
    QTest::newRow("an attribute goes as a whole, a second of its name along")
        << "<a href=\"javascript:open('file:///C:/a.jpg')\" HREF=\"x.htm\" title=t>a</a><a\nhref=file:///C:/b.pdf>b</a>"
        << "<a title=t>a</a><a>b</a>"
        << QStringList { "file:///C:/a.jpg", "file:///C:/b.pdf" };
}

// dropLocalAddresses changes html in place and returns what it removed.
void TestPageAddresses::wordsAreNoAddresses()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QFETCH(QStringList, dropped);
    QCOMPARE(dropLocalAddresses(html), dropped);
    QCOMPARE(html, expected);
}

// Each script holds a construct a naive reader would take for the start or end of a string. The
// address strings must still be emptied, and everything else stays as expected shows.
void TestPageAddresses::scriptsReadAsScripts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // The quotes inside the regex character class open no string.
    QTest::newRow("a regular expression with a quote")
        << "var q = /['\"]/g; var f = 'file:///C:/x.jpg'; done(q, f);"
        << "var q = /['\"]/g; var f = ''; done(q, f);";
    // The escaped slashes inside the regex neither end it nor start a comment.
    QTest::newRow("a regular expression with two slashes")
        << "if (/^https?:\\/\\//.test(u)) u = 'file:///C:/x.jpg'; go(u);"
        << "if (/^https?:\\/\\//.test(u)) u = ''; go(u);";
    // A slash after a name or a number is a division, so the text after it is not read as a regex.
    QTest::newRow("divisions are no regular expressions")
        << "a = b / 2; c = 'file:///C:/x.jpg'; d = e / 3;"
        << "a = b / 2; c = ''; d = e / 3;";
    // Nested template substitutions, one holding a quoted brace, are followed to their end. An
    // address in a line comment is removed, leaving "//".
    QTest::newRow("a template string with nested substitutions")
        << "t = `a ${ {k: `b ${'}'}`}.k } c`; s = 'file:///C:/x.jpg'; // file:///C:/y.jpg\nz();"
        << "t = `a ${ {k: `b ${'}'}`}.k } c`; s = ''; //\nz();";
    QTest::newRow("a regex after return, a comment with a quote")
        << "function f(s) { return /'/.test(s); } /* it's file:///C:/z.jpg */ g('file:///C:/w.jpg');"
        << "function f(s) { return /'/.test(s); } /**/ g('');";
}

// dropLocalScriptAddresses edits the script in place, and nothing may be reported in kept for
// these rows.
void TestPageAddresses::scriptsReadAsScripts()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QStringList kept;
    dropLocalScriptAddresses(script, &kept);
    QCOMPARE(script, expected);
    QCOMPARE(kept, QStringList());
}

// The columns are the page, the page after applyPageBase, and the base href it reports, or "-" for
// none.
void TestPageAddresses::pageBase_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("reported"); // "-" for none
    // Every address kind is resolved against the base, and the base is removed. This covers srcset
    // and ping item by item, longdesc, style and stylesheet url(), xlink:href and a refresh
    // target. The single quotes in the style attribute come back as &#39;.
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
    // A base target goes onto links and forms that have none of their own, an existing target
    // stays, and no href is reported.
    QTest::newRow("a target becomes the links'")
        << "<base target=\"_blank\"><a href=\"a.htm\">a</a><a href=\"b.htm\" target=\"_self\">b</a><form action=f></form>"
        << "<a href=\"a.htm\" target=\"_blank\">a</a><a href=\"b.htm\" target=\"_self\">b</a><form action=f target=\"_blank\"></form>"
        << "-";
    // A base without href is removed and reports nothing.
    QTest::newRow("a base without href, as every new page has")
        << "<base fontsize=2><p><a href=\"a.htm\">a</a></p>" << "<p><a href=\"a.htm\">a</a></p>" << "-";
    // A javascript: base is removed and not applied.
    QTest::newRow("a script base is ignored") << "<base href=\"javascript:alert(1)\"><a href=a.htm>a</a>"
                                              << "<a href=a.htm>a</a>" << "-";
    // A base inside a template is inert and stays; one inside noscript is removed but not applied.
    QTest::newRow("bases in a template or a noscript")
        << "<template><base href=\"http://t/\"></template><noscript><base href=\"http://n/\"></noscript><a href=a.htm>a</a>"
        << "<template><base href=\"http://t/\"></template><noscript></noscript><a href=a.htm>a</a>" << "-";
    // The base is removed and applied outside the code. The PHP string holding a base tag and the
    // echo inside href are untouched, and the unquoted src comes back quoted.
    QTest::newRow("a server page's base goes, its code stays")
        << "<?php $u = '<base href=\"x/\">'; ?><base href=\"http://ex.org/\"><a href=\"<?= $u ?>\">a</a><img src=b.gif>"
        << "<?php $u = '<base href=\"x/\">'; ?><a href=\"<?= $u ?>\">a</a><img src=\"http://ex.org/b.gif\">"
        << "http://ex.org/";
    // Fragment-only url(#g2) and xlink:href="#i" stay, but the link to #top is resolved. Both
    // forms of @import, an escaped name (written out unescaped) and image-set items move too,
    // while a CSS comment and a content string do not.
    QTest::newRow("a fragment of the page stays, an import, an image-set and an escape move")
        << "<base href=\"http://ex.org/d/\"><style>@import \"a.css\" screen; @import url( b.css ); .g { fill: url(#g2) }"
           " .k { background: url(k\\6F pf.jpg) } .i { background-image: -webkit-image-set(\"k.png\" 1x, 'k2.png' 2x) }"
           " /* url(c.png) */ .s::after { content: \"d.png\" }</style><svg><use xlink:href=\"#i\"/>"
           "<rect style=\"fill: url(#g2)\"/></svg><a href=\"#top\">t</a>"
        << "<style>@import \"http://ex.org/d/a.css\" screen; @import url( http://ex.org/d/b.css ); .g { fill: url(#g2) }"
           " .k { background: url(http://ex.org/d/kopf.jpg) } .i { background-image: -webkit-image-set(\"http://ex.org/d/k.png\" 1x, "
           "'http://ex.org/d/k2.png' 2x) } /* url(c.png) */ .s::after { content: \"d.png\" }</style><svg><use xlink:href=\"#i\"/>"
           "<rect style=\"fill: url(#g2)\"/></svg><a href=\"http://ex.org/d/#top\">t</a>"
        << "http://ex.org/d/";
    // A base inside svg is foreign content, so it is kept and not applied.
    QTest::newRow("a base inside an svg is none, one after it is")
        << "<svg><base href=\"http://fremd.example/\"/><a xlink:href=\"x.htm\">s</a></svg><a href=a.htm>a</a>"
        << "<svg><base href=\"http://fremd.example/\"/><a xlink:href=\"x.htm\">s</a></svg><a href=a.htm>a</a>" << "-";
    // A base inside foreignObject, or after a <p> that breaks out of svg, counts. Both bases are
    // removed, and the first one's href is applied and reported.
    QTest::newRow("a base in an svg's foreignObject and after a breakout is one")
        << "<svg><foreignObject><base href=\"http://ex.org/f/\"></foreignObject></svg><a href=a.htm>a</a>"
           "<svg><p><base href=\"http://ex.org/g/\"></svg>"
        << "<svg><foreignObject></foreignObject></svg><a href=\"http://ex.org/f/a.htm\">a</a><svg><p></svg>" << "http://ex.org/f/";
    // Refresh targets are resolved with or without quotes, with either separator and any spacing;
    // a delay alone stays.
    QTest::newRow("refreshes in every form")
        << "<base href=\"http://ex.org/\"><meta http-equiv=refresh content=\"0;URL='n.htm'\"><meta http-equiv=\"Refresh\" "
           "content=\"1, u.htm\"><meta http-equiv=refresh content=\"2; url = w.htm\"><meta http-equiv=refresh content=\"5\">"
        << "<meta http-equiv=refresh content=\"0;URL=&#39;http://ex.org/n.htm&#39;\"><meta http-equiv=\"Refresh\" "
           "content=\"1, http://ex.org/u.htm\"><meta http-equiv=refresh content=\"2; url = http://ex.org/w.htm\">"
           "<meta http-equiv=refresh content=\"5\">"
        << "http://ex.org/";
}

void TestPageAddresses::pageBase()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QFETCH(QString, reported);
    // applyPageBase returns the href it applied, or no value when it applied none.
    const std::optional<QString> href = applyPageBase(html);
    QCOMPARE(html, expected);
    QCOMPARE(href.value_or(QStringLiteral("-")), reported);
}

// isServerPage reads the extension in any case and accepts a pattern such as *.php. A server-like
// word elsewhere in the name does not count, and neither does .xhtml.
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

// The columns are the page, its file name, the page after cleaning, the dropped values, and the
// values reported from code.
void TestPageAddresses::onlyThePagesServerCodeCounts_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("reported");
    // In a PHP page <% is text, so the addresses after it are dropped as in plain HTML.
    QTest::newRow("ASP delimiters in a PHP page are text")
        << "<p>Rabatt 50 <% auf alles</p><img src=\"file:///home/hans/Bilder/x.jpg\"><a href=\"C:\\Users\\Hans\\Preise.pdf\">Preise</a>"
        << "rabatt.php" << "<p>Rabatt 50 <% auf alles</p><img><a>Preise</a>"
        << QStringList { "file:///home/hans/Bilder/x.jpg", "C:\\Users\\Hans\\Preise.pdf" } << QStringList();
    // In an .htm page <%= %> is no code, so the template's local src is dropped and its alt kept.
    QTest::newRow("a template's markup in an HTML page holding <%= %>")
        << "<script type=\"text/template\"><img src=\"file:///C:/Users/Hans/a.jpg\" alt=\"<%= name %>\"></script>"
        << "seite.htm" << "<script type=\"text/template\"><img alt=\"<%= name %>\"></script>"
        << QStringList { "file:///C:/Users/Hans/a.jpg" } << QStringList();
    // In a .php page a short tag is code, so its address stays and is only reported.
    QTest::newRow("a short tag is code of a PHP page")
        << "<?echo 'file:///C:/Users/Hans/x.jpg'; ?><p>x</p>" << "kurz.php"
        << "<?echo 'file:///C:/Users/Hans/x.jpg'; ?><p>x</p>" << QStringList() << QStringList { "file:///C:/Users/Hans/x.jpg" };
}

// A page's text is read as the server its name sends it through reads it: code only of the
// kinds that server runs, the rest as HTML, whose local addresses go.
void TestPageAddresses::onlyThePagesServerCodeCounts()
{
    QFETCH(QString, html);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, reported);
    QStringList inScripts;
    // The file name is passed here, so code counts only in the kinds that name's server runs.
    QCOMPARE(dropLocalAddresses(html, &inScripts, name), dropped);
    QCOMPARE(html, expected);
    QCOMPARE(inScripts, reported);
}

// The columns are a script field's content and the closing that closeOpenMarkup must append.
void TestPageAddresses::openMarkupIsEnded_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("closing");
    QTest::newRow("a script") << "<script>var geladen = 1;" << "</script>";
    // A script with a src but no end tag still needs </script>.
    QTest::newRow("a counter without its end tag") << "<script src=\"zaehler.js\">" << "</script>";
    // A tag cut off inside its quote is ended by the quote, then the >, then the end tag.
    QTest::newRow("a counter's tag cut short") << "<script type=\"text/javascript\" src=\"zaehler.js" << "\"></script>";
    // The end tag is written in lower case, whatever the case of the start tag.
    QTest::newRow("a style") << "<STYLE>p { color: red }" << "</style>";
    // Only the open comment is ended; the closed script needs nothing.
    QTest::newRow("a comment") << "<script>a()</script><!-- Zähler" << "-->";
    QTest::newRow("a noscript") << "<noscript><img src=\"z.gif\">" << "</noscript>";
    QTest::newRow("a title") << "<title>Kopf" << "</title>";
}

// What a page's script field leaves open is ended, so that the layout after it (the page's
// text and menu) is markup again; a browser reads the field with its end as closed.
void TestPageAddresses::openMarkupIsEnded()
{
    QFETCH(QString, html);
    QFETCH(QString, closing);
    QString field = html;
    // closeOpenMarkup appends the closing to field and returns it.
    QCOMPARE(closeOpenMarkup(field), closing);
    QCOMPARE(field, html + closing);
    // Once closed, the field followed by layout markup leaves nothing open, so openMarkupEnd
    // returns an empty string.
    QCOMPARE(openMarkupEnd(field + QStringLiteral("<p>Text</p>")), QString());
}

// Runs the tests under QCoreApplication; QProcess and QTemporaryDir need no GUI.
QTEST_GUILESS_MAIN(TestPageAddresses)
#include "tst_pageaddresses.moc"
