// Every layout publishes a page as it was written: one table of page bodies, each exported
// through every base layout (the standard layout, the three built-in template layouts and the
// user layout of the program folder; the cases about addresses and server pages through the
// i-mode export too), and the written page read back as a browser reads it
// (HtmlDocument: the HTML5 parser). What the page showed, its scripts and styles, its form
// fields and its addresses must come back the same, inside the page's own area, in bytes of
// the character set the page declares.

#include "exportfixture.h"
#include "exportjob.h"
#include "exportrules.h"
#include "fakes.h"
#include "htmldocument.h"
#include "imodejob.h"
#include "layoutlist.h"
#include "messages.h"
#include "sitecheck.h"
#include "testenv.h"
#include "windows1252.h"

#include <QJsonDocument>
#include <QProcess>
#include <QJsonObject>
#include <QWebEngineView>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>
#include <QStringDecoder>
#include <QtTest>

// Qt Test class whose private slots QTest runs as test functions. Each function with a _data
// partner runs once per row of its table, and init() and cleanup() frame every run with a new
// export session.
class TestPageFidelity : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyLayoutKeepsThePage_data();
    void everyLayoutKeepsThePage();
    void strayTagsOfTheHeaderStayInTheHeader_data();
    void strayTagsOfTheHeaderStayInTheHeader();
    void unquotedHeaderPictureIsLocalised_data();
    void unquotedHeaderPictureIsLocalised();
    void headerStyleEscapesNameNoLocalFile_data();
    void headerStyleEscapesNameNoLocalFile();
    void browserShowsWhatThePageWrites_data();
    void browserShowsWhatThePageWrites();
    void placeholdersInAHeadingStayText_data();
    void placeholdersInAHeadingStayText();
    void randomPagesReadAlike_data();
    void randomPagesReadAlike();
    void plaintextKeepsTheLayout_data();
    void plaintextKeepsTheLayout();
    void serverPagesRunInEveryOutput_data();
    void serverPagesRunInEveryOutput();
    void scriptFieldLeftOpenIsEnded_data();
    void scriptFieldLeftOpenIsEnded();

private:
    // Owned export session with its project, folders and database. init() creates it and cleanup()
    // destroys it, so no run sees another run's pages or exported files.
    std::unique_ptr<fixture::Session> m_session;
};

namespace {

// A base layout by its row name and by the entry that selects it. The i-mode export uses the same
// shape, with kImode as its entry.
struct Layout
{
    const char *name;
    // exportPage looks this text up in the built-in plus user entries to set the request's layout
    // index.
    QString entry; // the entry of the base-layout list
};

// Builds the five base layouts in a fixed order. The four built-in ones are taken by position, so
// builtInLayouts() must return at least four entries. The fifth is the user layout's entry as the
// list shows it.
QList<Layout> layouts()
{
    // Read once per call, so the row names stay fixed while the entries follow whatever the
    // program lists.
    const QStringList builtIn = builtInLayouts();
    return { { "Navigation linke Seite", builtIn.at(0) },
             { "Navigation in Laschen oben", builtIn.at(1) },
             { "ohne alles", builtIn.at(2) },
             { "einfache Tabelle", builtIn.at(3) },
             { "seitenleiste.xml", QStringLiteral("Seitenleiste mit Logo (seitenleiste.xml)") } };
}

// The i-mode export, as an output beside the layouts.
const QString kImode = QStringLiteral("i-mode");

// The layouts and the i-mode export.
QList<Layout> outputs() { return layouts() << Layout { "i-mode", kImode }; }

// Page bodies and what must hold of the written page. A probe is one of
//   text:ID=T        the element ID has the text T
//   attr:ID:NAME=V   the element ID has the attribute NAME with the value V
//   noattr:ID:NAME   the element ID has no attribute NAME, or an empty one
//   nolocal          no attribute and no style sheet of the page names a file of this computer
//   nofile           the page's bytes hold no "file:" (also not in comments and scripts)
//   bytes=T          the page's text holds T as it stands
//   outside:ID:TAG   the element ID stands in no TAG element
//   count:TAG=N      the page has N TAG elements
//   without=T        the page's text does not hold T (in any letter case)
//   inside:ID:TAG    the element ID stands in a TAG element
//   body:NAME=V      the page's body element has the attribute NAME with the value V
//   attrhas:ID:NAME=V the attribute NAME of the element ID holds V
// Every page is written between <p id="vor"> and <p id="nach">, which must both come back as
// children of one element, "Text danach." intact. pattern is the page's file-name pattern.
struct Case
{
    // Row label. The data functions join it with the layout name as "case / layout".
    const char *name;
    // Page body that exportProbe writes between the "vor" and "nach" paragraphs. It may hold
    // %FOTOS% or %TMP%, which everyLayoutKeepsThePage replaces with real folder paths before the
    // export.
    QString body;
    // Checks that probeFailure evaluates on the written page, in the forms listed above, plus
    // "onecharset", which requires exactly one character-set declaration.
    QStringList probes;
    // The '*' becomes "01" in pagePath. For example, "rabatt*.php" is written and read back as
    // "rabatt01.php".
    QString pattern = QStringLiteral("*.htm");
    // Braced rows set this by position, so a row that wants it must also write out the pattern,
    // even when that is the default "*.htm".
    bool imode = false; // through the i-mode export too
};

// Builds the table of page bodies and probes. Expected values are written as the parsed document
// gives them back, not as typed. A pre's or listing's first newline is dropped, "&lt;b&gt;" comes
// back as "<b>", and removed local addresses leave empty attributes or empty strings.
QList<Case> cases()
{
    // One script text serves as both the body and the expected text of element s. The probe
    // therefore requires the script to come back byte for byte, quotes, markup and non-Latin
    // letters included.
    const QString script = QString::fromUtf8("var q = document.images[0] && document.images[0].getAttribute('src');\n"
                                             "document.getElementById('aus').textContent = \"Größe Łódź \" + '<b>';");
    // Rows with a non-default pattern (php, jsp) are exported under that file name, so the export
    // treats them as server pages. Their "bytes=" probes check the raw text, because server code
    // is not HTML the parser could read back.
    return {
        { "a script naming src and href",
          QStringLiteral("<p id=\"aus\"></p><script id=\"s\">") + script + QStringLiteral("</script>"),
          { QStringLiteral("text:s=") + script } },
        { "an iframe's srcdoc", QStringLiteral("<iframe id=\"f\" srcdoc=\"<p>Hallo</p>\"></iframe>"),
          { "attr:f:srcdoc=<p>Hallo</p>" } },
        { "an address shown as text", QStringLiteral("<p id=\"t\">src=\"bilder/x.gif\" und href='a.htm'</p>"),
          { "text:t=src=\"bilder/x.gif\" und href='a.htm'" } },
        { "a style with letters of every alphabet",
          QString::fromUtf8("<style id=\"st\">p.gruss:after { content: \"Grüße Łódź\" }</style>"),
          { QString::fromUtf8("text:st=p.gruss:after { content: \"Grüße Łódź\" }") } },
        { "an xmp and a comment", QString::fromUtf8("<xmp id=\"x\">Größe <b>fett</b> Łódź</xmp><!-- Größe -->"),
          { QString::fromUtf8("text:x=Größe <b>fett</b> Łódź") } },
        { "text and attributes in other alphabets",
          QString::fromUtf8("<p id=\"t\" title=\"Łódź – „Grüße“ €\">Łódź – „Grüße“ € ☃</p>"),
          { QString::fromUtf8("text:t=Łódź – „Grüße“ € ☃"), QString::fromUtf8("attr:t:title=Łódź – „Grüße“ €") } },
        { "form fields", QString::fromUtf8("<form><input id=\"i\" value=\"Größe\"><textarea id=\"ta\">Grüße</textarea>"
                                           "<select><option id=\"o\" value=\"ä\">ö</option></select></form>"),
          { QString::fromUtf8("attr:i:value=Größe"), QString::fromUtf8("text:ta=Grüße"), QString::fromUtf8("attr:o:value=ä"),
            QString::fromUtf8("text:o=ö") } },
        { "a stray cell end tag", QStringLiteral("<p id=\"a\">eins</td><p id=\"b\">zwei</p>"), { "text:b=zwei" } },
        { "a stray cell", QStringLiteral("<td>Zelle<p id=\"b\">zwei</p>"), { "text:b=zwei" } },
        { "stray table end tags", QStringLiteral("</table></tr></tbody><p id=\"c\">drei</p>"), { "text:c=drei" } },
        { "placeholders typed into the page",
          QStringLiteral("<p id=\"ph\">[gvr:Titel] [gvr:Scripts] [gvr:Inhalt] [gvr:Kopf] [gvr:ID]</p>"),
          { "text:ph=[gvr:Titel] [gvr:Scripts] [gvr:Inhalt] [gvr:Kopf] [gvr:ID]" } },
        { "a pre and a textarea starting with a blank line",
          QStringLiteral("<pre id=\"pre\">\n\nZeile</pre><textarea id=\"ta\">\n\nZeile</textarea>"),
          { "text:pre=\nZeile", "text:ta=\nZeile" } },
        { "control characters",
          QStringLiteral("<p id=\"cc\" title=\"a%1b\">a%1b%2c%3d</p>").arg(QChar(0x96), QChar(0x01), QChar(0x80)),
          { QStringLiteral("text:cc=a%1b%2c%3d").arg(QChar(0x96), QChar(0x01), QChar(0x80)),
            QStringLiteral("attr:cc:title=a%1b").arg(QChar(0x96)) } },
        { "pictures named by paths of this computer's folders",
          QStringLiteral("<img id=\"mt\" src=\"%TMP%Sommer.jpg\"><a id=\"ml\" href=\"file:%TMP%Sommer.jpg\">gross</a>"
                         "<img id=\"mm\" src=\"/media/hans/USB-STICK/fehlt.jpg\">"),
          { "attr:mt:src=vok/sommer.jpg", "attrhas:ml:href=vok/sommer.jpg", "without=/media/hans", "nolocal" } },
        { "a noncharacter of the last plane",
          QStringLiteral("<p id=\"nk\" title=\"a%1b\">a%1b</p>").arg(QString::fromUcs4(U"\U0010FFFE", 1)),
          { QStringLiteral("text:nk=a%1b").arg(QString::fromUcs4(U"\U0010FFFE", 1)),
            QStringLiteral("attr:nk:title=a%1b").arg(QString::fromUcs4(U"\U0010FFFE", 1)) } },
        { "an unquoted picture address", QStringLiteral("<img id=\"u\" src=%FOTOS%Urlaub.JPG alt=u>"),
          { "attr:u:src=vok/urlaub.jpg", "nolocal" } },
        { "character sets declared by a pasted page",
          QStringLiteral("<meta charset=\"windows-1252\"><META HTTP-EQUIV=\"Content-Type\" "
                         "CONTENT=\"text/html; charset=iso-8859-1\"><p id=\"t\">é</p>"),
          { QString::fromUtf8("text:t=é"), "onecharset" } },
        { "local addresses in every written form",
          QStringLiteral("<img id=\"a\" src=\"&#102;ile:///etc/passwd\"><a id=\"b\" href=\"file&#58;///etc/\">b</a>"
                         "<a id=\"c\" href=\"file&colon;///etc/\">c</a><a id=\"d\" href=\"fi\tle:///etc/\">d</a>"
                         "<a id=\"e\" href=\"FI\nLE:///etc/\">e</a><img id=\"f\" src=file:///etc/hosts>"
                         "<base id=\"g\" href=\"file:///etc/\"><style>p { background: url(file:///etc/x.png) }"
                         " div { background: url('FILE:///etc/y.png') }</style>"),
          { "noattr:a:src", "noattr:b:href", "noattr:c:href", "noattr:d:href", "noattr:e:href", "noattr:f:src",
            "count:base=0", "nolocal" } },
        { "a style attribute naming a local file in escapes",
          QStringLiteral("<p id=\"sa\" style=\"background: url(fi\\6c e:///etc/x.png)\">x</p>"
                         "<p id=\"sb\" style=\"background: url('\\66ile:///etc/y.png')\">y</p>"
                         "<style>p.esc { background: url(fi\\6C e:///etc/z.png) }</style>"),
          { "nolocal" } },
        { "local addresses in references without semicolons",
          QStringLiteral("<a id=\"h1\" href=\"&#102ile:///etc/\">1</a><a id=\"h2\" href=\"&#x66ile:///etc/\">2</a>"
                         "<a id=\"h3\" href=\"fi&Tab;le:///etc/\">3</a><a id=\"h4\" href=\"&#X46;ILE&#58///etc/\">4</a>"
                         "<img id=\"h5\" src=\" \x01" "file:///etc/x.png\">"),
          { "noattr:h1:href", "noattr:h2:href", "noattr:h3:href", "noattr:h4:href", "nolocal" } },
        { "word-processor markup",
          QString::fromUtf8("<!--[if gte mso 9]><xml><o:OfficeDocumentSettings></o:OfficeDocumentSettings></xml><![endif]-->"
                            "<p class=MsoNormal id=\"w\">Größe<o:p></o:p></p><![if !supportLists]><span id=\"li\">·</span>"
                            "<![endif]>"),
          { QString::fromUtf8("text:w=Größe"), QString::fromUtf8("text:li=·") } },
        { "a pre and a listing starting with one line break",
          QStringLiteral("<pre id=\"p1\">\nZeile</pre><listing id=\"l\">\n\nL</listing>"),
          { "text:p1=Zeile", "text:l=\nL" } },
        { "placeholders in attributes",
          QStringLiteral("<a id=\"pa\" href=\"a.htm\" title=\"[gvr:Titel]\">[gvr:Titel]</a><img id=\"pi\" alt=\"[gvr:Scripts]\">"),
          { "attr:pa:title=[gvr:Titel]", "text:pa=[gvr:Titel]", "attr:pi:alt=[gvr:Scripts]" } },
        { "references in text and addresses",
          QStringLiteral("<p id=\"e\">&lt;b&gt; &amp;auml; &nbsp;x</p><a id=\"q\" href=seite.htm?a=1&amp;b=2>q</a>"),
          { QString::fromUtf8("text:e=<b> &auml; \u00a0x"), "attr:q:href=seite.htm?a=1&b=2" } },
        { "a script with markup in its strings",
          QStringLiteral("<script id=\"s2\">var t = \"<\\/script>\"; var u = '<!-- <b>';</script>"),
          { "text:s2=var t = \"<\\/script>\"; var u = '<!-- <b>';" } },
        { "a picture address in upper case over lines",
          QStringLiteral("<IMG ID=\"up\"\nSRC = \"%FOTOS%Urlaub.JPG\" ALT='A'><img id=\"ss\" src=\"%FOTOS%Urlaub.JPG\" "
                         "srcset=\"%FOTOS%Urlaub.JPG 2x\">"),
          { "attr:up:src=vok/urlaub.jpg", "attr:ss:src=vok/urlaub.jpg", "nolocal" } },
        { "a textarea holding markup",
          QStringLiteral("<textarea id=\"tm\">&lt;/textarea&gt;<b>x</b></textarea>"), { "text:tm=</textarea><b>x</b>" } },
        { "svg with other alphabets", QString::fromUtf8("<svg><text id=\"sv\">Größe Łódź</text></svg>"),
          { QString::fromUtf8("text:sv=Größe Łódź") } },
        { "a table inside an svg foreignObject",
          QStringLiteral("<svg><foreignObject width=\"200\" height=\"50\"><table id=\"ft\"><tr><td id=\"fc\">Zelle"
                         "</td></tr></table></foreignObject></svg><p id=\"fa\">danach</p>"),
          { "text:fc=Zelle", "text:fa=danach", "outside:fa:svg" } },
        { "a select inside MathML",
          QStringLiteral("<math><mtext><select><option id=\"mo\" value=\"a\">Wahl</option></select></mtext>"
                         "<annotation-xml encoding=\"text/html\"><select><option id=\"ao\">Andere</option></select>"
                         "</annotation-xml></math><p id=\"ma\">danach</p>"),
          { "attr:mo:value=a", "text:mo=Wahl", "text:ao=Andere", "text:ma=danach", "outside:ma:math" } },
        { "stray and open layout tags",
          QStringLiteral("</div></div></body></html><p id=\"z\">z</p>"), { "text:z=z" } },
        { "a server page", QStringLiteral("<?php if ($a > 1) { mail($to, \"Hallo\", $text); echo '<b>Danke!</b>'; } ?>\r\n"
                                          "<% Response.Write(\"<b>x</b>\") %><img id=\"sp\" src=\"file:///etc/x.png\">"),
          { "bytes=<?php if ($a > 1) { mail($to, \"Hallo\", $text); echo '<b>Danke!</b>'; } ?>\r\n"
            "<% Response.Write(\"<b>x</b>\") %>",
            "nofile" },
          QStringLiteral("*.php") },
        { "a noscript with a paragraph and a link left open",
          QStringLiteral("<noscript><p>Bitte JavaScript einschalten: <a href=\"nojs.htm\">hier</noscript>"
                         "<p id=\"nt\">Haupttext</p>"),
          { "text:nt=Haupttext", "outside:nt:a", "outside:nt:noscript" } },
        { "a noscript with a table and a div left open",
          QStringLiteral("<noscript><div><table><tr><td>ohne Skript</noscript><p id=\"nt\">Haupttext</p>"),
          { "text:nt=Haupttext", "outside:nt:noscript" } },
        { "a comment in a noscript holding its end tag",
          QStringLiteral("<noscript><!-- </noscript><img id=\"nc\" src=\"%FOTOS%Urlaub.JPG\"><a id=\"nl\" "
                         "href=\"file:///etc/passwd\">x</a> -->"),
          { "attr:nc:src=vok/urlaub.jpg", "noattr:nl:href", "nofile" } },
        { "a script whose comment opens and closes at once",
          QStringLiteral("<script id=\"e1\">var a = \"<!-->\", s = \"<script>\";</script><img id=\"i1\" "
                         "src=\"%FOTOS%Urlaub.JPG\"><script id=\"e2\">var b = \"<!--->\", t = \"<script>\";</script>"
                         "<a id=\"a2\" href=\"file:///etc/passwd\">x</a>"),
          { "text:e1=var a = \"<!-->\", s = \"<script>\";", "attr:i1:src=vok/urlaub.jpg",
            "text:e2=var b = \"<!--->\", t = \"<script>\";", "noattr:a2:href", "nofile" } },
        { "a script with a script inside its comment",
          QStringLiteral("<script id=\"e3\"><!-- document.write('<script>x()</script>'); --></script>"
                         "<img id=\"i3\" src=\"%FOTOS%Urlaub.JPG\">"),
          { "text:e3=<!-- document.write('<script>x()</script>'); -->", "attr:i3:src=vok/urlaub.jpg" } },
        { "a picture pasted from a word processor",
          QStringLiteral("<!--[if gte vml 1]><v:shape><v:imagedata src=\"file:///C:/Users/anna/AppData/Local/Temp/"
                         "msohtmlclip1/01/clip_image001.png\" o:title=\"\"/></v:shape><![endif]--><p id=\"w3\">Bild</p>"
                         "<script id=\"s3\">var bild = \"file:///C:/Users/anna/Bilder/x.jpg\"; // von file:///C:/Users/anna\n"
                         "var n = 1;</script>"),
          { "text:w3=Bild", "text:s3=var bild = \"\"; //\nvar n = 1;", "nofile" } },
        { "a pasted base",
          QStringLiteral("<base href=\"https://example.org/blog/\"><a id=\"b5\" href=\"seite.htm\">s</a>"
                         "<img id=\"bi\" src=\"bild.png\"><a id=\"ba\" href=\"http://example.com/x\">a</a>"),
          { "count:base=0", "attr:b5:href=https://example.org/blog/seite.htm",
            "attr:bi:src=https://example.org/blog/bild.png", "attr:ba:href=http://example.com/x" } },
        { "a paragraph around a table",
          QStringLiteral("<p id=\"qp\">vor<table><tr><td>Zelle</td></tr></table> mehr</p>"),
          { "text:qp=vorZelle mehr" } },
        { "the page's body attributes",
          QStringLiteral("<body onload=\"document.title = 'geladen'\" data-x=\"1\"><p id=\"bo\">b</p>"),
          { "body:onload=document.title = 'geladen'", "body:data-x=1" } },
        { "a server page whose code holds the word file",
          QStringLiteral("<?php\n/* File: kontakt.php */\nif (!empty($_FILES['f'])) { $m = 'Uploaded file: ' . $_FILES['f']['name'];"
                         " mail($to, 'Upload', $m); echo '<p>Danke!</p>'; } ?>\r\n<form enctype=\"multipart/form-data\" method=post>"
                         "<input type=file name=f title=\"File: PDF or JPG\"></form>"),
          { "bytes=<?php\n/* File: kontakt.php */\nif (!empty($_FILES['f'])) { $m = 'Uploaded file: ' . $_FILES['f']['name'];"
            " mail($to, 'Upload', $m); echo '<p>Danke!</p>'; } ?>\r\n",
            "bytes=title=\"File: PDF or JPG\"" },
          QStringLiteral("*.php") },
        { "a server page of another kind",
          QStringLiteral("<%@ page contentType=\"text/html\" %><% String m = \"Selected file: \" + f; %>"
                         "<a href=\"<%= base %>/file:x\"><%= m %></a><!--#include virtual=\"/k.shtml\" -->"),
          { "bytes=<%@ page contentType=\"text/html\" %><% String m = \"Selected file: \" + f; %>"
            "<a href=\"<%= base %>/file:x\"><%= m %></a><!--#include virtual=\"/k.shtml\" -->" },
          QStringLiteral("*.jsp") },
        { "words that hold file:",
          QStringLiteral("<input id=\"wf\" title=\"File: PDF or JPG\" placeholder=\"Upload file: CV\" value=\"file: x\">"
                         "<script id=\"ws\">var t = 'Selected file: '; var local = x.indexOf('file:') === 0;</script>"
                         "<style>#wf::after { content: \"PDF file: \"; }</style><p id=\"wc\" style='content: \"file: \"'>c</p>"
                         "<a id=\"ja\" href=\"javascript:alert('Upload file: CV')\">j</a>"),
          { "attr:wf:title=File: PDF or JPG", "attr:wf:placeholder=Upload file: CV", "attr:wf:value=file: x",
            "text:ws=var t = 'Selected file: '; var local = x.indexOf('file:') === 0;",
            "bytes=content: \"PDF file: \"", "attr:wc:style=content: \"file: \"",
            "attr:ja:href=javascript:alert('Upload file: CV')" } },
        { "a word processor's link to a local document",
          QStringLiteral("<a id=\"wd\" href=\"file:///C:\\Users\\Petra\\Documents\\Preisliste%202024.docx\">Preisliste</a>"),
          { "noattr:wd:href", "text:wd=Preisliste", "without=petra", "nofile" } },
        { "a regular expression before a local address",
          QStringLiteral("<script id=\"rx\">var q = /['\"]/g, h = /^https?:\\/\\//; var f = 'file:///C:/Users/Petra/x.jpg'; var n = `a${`b${1}`}c`; var d = n / 2;</script>"),
          { "text:rx=var q = /['\"]/g, h = /^https?:\\/\\//; var f = ''; var n = `a${`b${1}`}c`; var d = n / 2;", "without=petra" } },
        { "a noscript in an open paragraph, link and button",
          QStringLiteral("<p id=\"np\">Vor <noscript><div id=\"nd\">Bitte Skripte einschalten</div><hr></noscript> nach</p>"
                         "<a id=\"na\" href=\"a.htm\">A <noscript><a id=\"ni\" href=\"b.htm\">B</a></noscript> A</a>"
                         "<button id=\"nb\">K<noscript><button id=\"nz\">Z</button></noscript></button>"),
          { "inside:nd:noscript", "inside:nd:p", "inside:ni:noscript", "inside:ni:a", "inside:nz:noscript",
            "inside:nz:button", "text:nb=KZ" } },
        { "a pasted base with a target and pictures in every place",
          QStringLiteral("<base href=\"https://example.org/blog/\" target=\"_blank\"><a id=\"bt\" href=\"x.htm\">x</a>"
                         "<img id=\"bs\" src=\"a.jpg\" srcset=\"a.jpg 1x, b.jpg 2x\"><div id=\"bd\" style=\"background: url(h.jpg)\">d</div>"
                         "<svg><image id=\"bx\" xlink:href=\"i.png\"/></svg>"),
          { "count:base=0", "attr:bt:href=https://example.org/blog/x.htm", "attr:bt:target=_blank",
            "attr:bs:srcset=https://example.org/blog/a.jpg 1x, https://example.org/blog/b.jpg 2x",
            "attr:bd:style=background: url(https://example.org/blog/h.jpg)", "bytes=xlink:href=\"https://example.org/blog/i.png\"" } },
        { "a base a browser ignores",
          QStringLiteral("<base href=\"javascript:alert(1)\"><template><base href=\"https://t.example/\"></template>"
                         "<a id=\"bj\" href=\"x.htm\">x</a>"),
          { "attr:bj:href=x.htm" } },
        { "the body's background picture",
          QStringLiteral("<body background=\"%FOTOS%Urlaub.JPG\" bgcolor=\"#ffeecc\"><p id=\"bb\">b</p>"),
          { "body:background=vok/urlaub.jpg", "nolocal" } },
        { "a control character in a script",
          QStringLiteral("<script id=\"cs\">var c = \"a%1b%2c\";</script>").arg(QChar(0x01), QChar(0x80)),
          { QStringLiteral("text:cs=var c = \"a%1b%2c\";").arg(QChar(0x01), QChar(0x80)) } },
        { "a picture address in escapes", QStringLiteral("<img id=\"pe\" src=\"%FOTOS%Urla%75b%2EJPG\">"),
          { "attr:pe:src=vok/urlaub.jpg", "nolocal" } },
        { "a script comparing the address with the scheme alone",
          QStringLiteral("<p id=\"sl\"></p><script id=\"sc\">document.getElementById('sl').textContent = "
                         "location.href.indexOf('file://') === 0 || location.href.startsWith(\"file:///\") ? 'lokal' : 'online';</script>"),
          { "text:sc=document.getElementById('sl').textContent = location.href.indexOf('file://') === 0 || "
            "location.href.startsWith(\"file:///\") ? 'lokal' : 'online';" },
          QStringLiteral("*.htm"), true },
        { "refreshes to local files",
          QStringLiteral("<meta id=\"r1\" http-equiv=\"refresh\" content=\"0; url=file:///C:/Users/Hans/start.htm\">"
                         "<META ID=r2 HTTP-EQUIV=Refresh CONTENT=\"5;URL='file:///home/hans/start.htm'\">"
                         "<meta id=\"r3\" http-equiv=\"refresh\" content=\" 9 ,  Url =file:///x/y.htm\">"
                         "<meta id=\"r4\" http-equiv=\"refresh\" content=\"30; url=seite.htm\">"),
          { "noattr:r1:content", "noattr:r2:content", "noattr:r3:content", "attr:r4:content=30; url=seite.htm", "nofile" },
          QStringLiteral("*.htm"), true },
        { "a style's url() after a comment",
          QStringLiteral("<style>#cu { background: url(/*x*/file:///home/hans/12.jpg) } #cv { background: /*y*/"
                         "url(file:///C:/Users/Hans/b.png) }</style><p id=\"cu\">u</p>"),
          { "nofile", "without=/home/hans", "text:cu=u" }, QStringLiteral("*.htm"), true },
        { "links to paths of a home folder",
          QStringLiteral("<a id=\"hh\" href=\"/home/hans/Dokumente/geheim.txt\">g</a><a id=\"hu\" href=\"\\Users\\hans\\x.pdf\">u"
                         "</a><img id=\"hi\" src=\"/home/hans/Bilder/k.jpg\"><a id=\"hr\" href=\"/home\">r</a>"
                         "<a id=\"hs\" href=\"/impressum.htm\">s</a>"),
          { "without=/home/hans", "without=Users\\hans", "attr:hr:href=/home", "attr:hs:href=/impressum.htm", "text:hh=g" },
          QStringLiteral("*.htm"), true },
        { "a template's markup holding local addresses",
          QStringLiteral("<script id=\"tt\" type=\"text/template\"><a href=\"file:///C:/Users/Hans/x.doc\">x</a>"
                         "<img src=/home/hans/y.jpg alt=y></script>"),
          { "text:tt=<a>x</a><img alt=y>", "nofile", "without=/home/hans" }, QStringLiteral("*.htm"), true },
        { "removed addresses lead nowhere",
          QStringLiteral("<a id=\"ra\" href=\"javascript:void(open('file:///C:/Users/Hans/a.pdf'))\">a</a>"
                         "<a id=\"rb\" href=\"file:///C:/Users/Hans/b.doc\">b</a><img id=\"rc\" src=\"file:///C:/Users/Hans/c.doc\">"),
          { "without=href=\"\"", "without=src=\"\"", "nofile" }, QStringLiteral("*.htm"), true },
        { "a server page's removed addresses lead nowhere",
          QStringLiteral("<?php $n = 1; ?><a id=\"rs\" href=\"file:///C:/Users/Hans/a.pdf\">a</a>"
                         "<a id=\"rt\" href=\"/home/hans/b.doc\">b</a>"),
          { "without=href=\"\"", "without=/home/hans", "nofile", "bytes=<?php $n = 1; ?>" }, QStringLiteral("*.php"), true },
        { "a base inside an svg",
          QStringLiteral("<svg width=\"10\" height=\"10\"><base href=\"https://fremd.example/\"/></svg>"
                         "<a id=\"sb\" href=\"x.htm\">x</a>"),
          { "attr:sb:href=x.htm" }, QStringLiteral("*.htm"), true },
        { "a pasted base meets a fragment, an import, an image-set and an escape",
          QStringLiteral("<base href=\"https://example.org/blog/\"><style>@import \"a.css\"; #bg { fill: url(#g2) }"
                         " #bk { background: url(k\\6F pf.jpg) } #bi { background-image: image-set(\"k.png\" 1x) }</style>"
                         "<svg width=\"10\" height=\"10\"><defs><linearGradient id=\"g2\"><stop offset=\"0\" stop-color=\"red\"/>"
                         "</linearGradient></defs><rect id=\"bg\" width=\"10\" height=\"10\" style=\"fill: url(#g2)\"/></svg>"),
          { "bytes=@import \"https://example.org/blog/a.css\"", "bytes=#bg { fill: url(#g2) }", "attr:bg:style=fill: url(#g2)",
            "bytes=url(https://example.org/blog/kopf.jpg)", "bytes=image-set(\"https://example.org/blog/k.png\" 1x)" },
          QStringLiteral("*.htm"), true },
        { "a server page's base",
          QStringLiteral("<?php echo '<p>x</p>'; ?><base href=\"https://fremd.example/\"><a id=\"sf\" href=\"seite.htm\">s</a>"),
          { "count:base=0", "attr:sf:href=https://fremd.example/seite.htm" }, QStringLiteral("*.php"), true },
        { "an iframe's srcdoc holding pictures and local addresses",
          QStringLiteral("<iframe id=\"sd\" srcdoc=\"<img src='%FOTOS%Urlaub.JPG'><img src='file:///home/hans/Bilder/fehlt.jpg'>"
                         "<a href='C:\\Users\\Hans\\Preise.pdf'>Preise</a>\"></iframe>"),
          { "attrhas:sd:srcdoc=vok/urlaub.jpg", "attrhas:sd:srcdoc=Preise</a>", "nofile", "without=Users\\Hans",
            "without=/home/hans" } },
        { "an iframe's srcdoc holding local addresses",
          QStringLiteral("<iframe id=\"sd\" srcdoc=\"<img src='file:///home/hans/Bilder/urlaub.jpg'>"
                         "<a href='C:\\Users\\Hans\\Preise.pdf'>Preise</a>\"></iframe>"),
          { "attrhas:sd:srcdoc=Preise</a>", "nofile", "without=Users\\Hans", "without=/home/hans" },
          QStringLiteral("*.htm"), true },
        { "a style attribute's local url() takes only its declaration",
          QStringLiteral("<p id=\"sa\" style=\"color: red; font-size: 30px; border: 4px solid blue; "
                         "background: url(file:///home/hans/Bilder/hg.jpg)\">x</p><ul><li id=\"sl\" style=\"list-style: "
                         "url(%FOTOS%Urlaub.JPG); color: green\">l</li></ul><p id=\"sc\" style=\"cursor: url('C:\\Users\\Hans\\c.cur'), "
                         "auto; color: blue; background: url(C:\\Users\\Hans\\hg.jpg)\">c</p>"),
          { "attr:sa:style=color: red; font-size: 30px; border: 4px solid blue;", "attr:sl:style= color: green",
            "attr:sc:style= color: blue;", "nofile", "without=Users\\Hans", "without=/home/hans" },
          QStringLiteral("*.htm"), true },
        { "a PHP page's text holding the mark of another server",
          QStringLiteral("<p id=\"rb\">Rabatt 50 <% auf alles</p><img id=\"ri\" src=\"file:///home/hans/Bilder/x.jpg\">"
                         "<a id=\"rl\" href=\"C:\\Users\\Hans\\Preise.pdf\">Preise</a>"),
          { "text:rb=Rabatt 50 <% auf alles", "noattr:ri:src", "noattr:rl:href", "nofile", "without=Users\\Hans" },
          QStringLiteral("rabatt*.php"), true },
    };
}

// The character set the first 1024 bytes of a page declare ("" for none), lower case.
QString declaredCharset(const QByteArray &bytes)
{
    // Compiled once for all calls. The capture stops at the first character outside letters,
    // digits and "_:.-". So both charset="UTF-8" and content="text/html; charset=iso-8859-1" yield
    // just the name. "[^>]*" lets charset sit anywhere inside the meta tag.
    static const QRegularExpression meta(QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_:.-]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Decoded as Latin-1 so that every byte becomes exactly one character and no byte sequence can
    // fail to decode. Only the first 1024 bytes are searched, so a declaration placed later counts
    // as none. The first matching meta wins.
    const QRegularExpressionMatch m = meta.match(QString::fromLatin1(bytes.left(1024)));
    // Lower-cased so that "UTF-8" and "utf-8" compare equal to the callers' expected strings.
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

// Returns an empty string when the probe holds, and otherwise a message for the failure list. doc
// is the parsed page and text is the decoded page text. Exact-word and prefix probes are handled
// first. Anything else falls through to the generic "kind:ID..." parsing, which also reports
// probes it does not know.
QString probeFailure(const HtmlDocument &doc, const QString &text, const QString &probe)
{
    // Searches the raw text, so "file:" inside comments, scripts and server code counts too, in
    // any letter case. The message shows 80 characters starting at the first hit.
    if (probe == QLatin1String("nofile"))
        return text.contains(QLatin1String("file:"), Qt::CaseInsensitive)
            ? QStringLiteral("the page holds a local address: ") + text.mid(text.indexOf(QLatin1String("file:"), 0, Qt::CaseInsensitive), 80)
            : QString();
    // Case-insensitive substring test. The message shows 100 characters starting 40 before the
    // hit, and qMax keeps that start at 0 when the hit is near the beginning.
    if (probe.startsWith(QLatin1String("without=")))
        return text.contains(probe.mid(8), Qt::CaseInsensitive)
            ? QStringLiteral("the page holds %1: ").arg(probe.mid(8)) + text.mid(qMax<qsizetype>(0, text.indexOf(probe.mid(8), 0, Qt::CaseInsensitive) - 40), 100)
            : QString();
    // "inside:ID:TAG" passes when any ancestor of ID, up to the root, has tag name TAG. A missing
    // element is its own failure. Otherwise the message shows the element's parent markup, cut to
    // 300 characters.
    if (probe.startsWith(QLatin1String("inside:"))) {
        const QStringList parts = probe.mid(7).split(u':');
        const HtmlDocument::Element e = doc.elementById(parts.at(0));
        if (e.isNull())
            return QStringLiteral("no element %1").arg(parts.at(0));
        for (HtmlDocument::Element p = e.parent(); !p.isNull(); p = p.parent())
            if (p.tagName() == parts.at(1))
                return QString();
        return QStringLiteral("%1 stands in no %2: %3").arg(parts.at(0), parts.at(1), e.parent().outerHtml().left(300));
    }
    // Case-sensitive test on the decoded text as written. It is used where the parser would change
    // or hide the text, for example server code or a style sheet's literal bytes.
    if (probe.startsWith(QLatin1String("bytes=")))
        return text.contains(probe.mid(6)) ? QString() : QStringLiteral("the page does not hold %1").arg(probe.mid(6));
    // "count:TAG=N" compares the number of TAG elements with N. For example, "count:base=0" fails
    // with "1 base elements" when the export left a pasted base in place.
    if (probe.startsWith(QLatin1String("count:"))) {
        const QStringList parts = probe.mid(6).split(u'=');
        const qsizetype n = doc.elementsByTagName(parts.at(0)).size();
        return n == parts.at(1).toInt() ? QString() : QStringLiteral("%1 %2 elements").arg(n).arg(parts.at(0));
    }
    // "body:NAME=V" reads the attribute from the document's body element. The name ends at the
    // first '=', so V may itself contain '=' characters.
    if (probe.startsWith(QLatin1String("body:"))) {
        const qsizetype eq = probe.indexOf(u'=');
        const QString name = probe.mid(5, eq - 5);
        const QString value = doc.body().attribute(name);
        return value == probe.mid(eq + 1) ? QString() : QStringLiteral("body %1=\"%2\"").arg(name, value);
    }
    // The opposite of "inside": fails at the first ancestor with the given tag and shows that
    // ancestor's markup, cut to 200 characters. A missing element fails as well, so "outside" also
    // requires the element to exist.
    if (probe.startsWith(QLatin1String("outside:"))) {
        const QStringList parts = probe.mid(8).split(u':');
        const HtmlDocument::Element e = doc.elementById(parts.at(0));
        if (e.isNull())
            return QStringLiteral("no element %1").arg(parts.at(0));
        for (HtmlDocument::Element p = e.parent(); !p.isNull(); p = p.parent())
            if (p.tagName() == parts.at(1))
                return QStringLiteral("%1 stands in a %2: %3").arg(parts.at(0), parts.at(1), p.outerHtml().left(200));
        return QString();
    }
    // Counts meta elements that declare a character set, either by a charset attribute or by an
    // http-equiv of content-type in any letter case. Exactly one must remain. A pasted page with
    // two declarations, plus the layout's own, thus requires the export to reduce them to one.
    if (probe == QLatin1String("onecharset")) {
        QStringList declared;
        for (const HtmlDocument::Element &e : doc.elementsByTagName(QStringLiteral("meta")))
            if (e.hasAttribute(QStringLiteral("charset"))
                || e.attribute(QStringLiteral("http-equiv")).compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0)
                declared << e.outerHtml();
        return declared.size() == 1 ? QString() : QStringLiteral("charset declarations: ") + declared.join(u' ');
    }
    // Walks every element ("*") and fails on the first local address found in an attribute, in a
    // style element's text, or in a style attribute. The test relies on holdsLocalAddress and
    // dropLocalStyleAddresses from the program's rules.
    if (probe == QLatin1String("nolocal")) {
        for (const HtmlDocument::Element &e : doc.elementsByTagName(QStringLiteral("*"))) {
            // A base element whose parent is the head is exempt. Any other element's attribute
            // fails as soon as holdsLocalAddress reports it.
            for (const auto &[name, value] : e.attributes())
                if (holdsLocalAddress(value) && !(e.tagName() == QLatin1String("base") && e.parent() == doc.head()))
                    return QStringLiteral("%1 %2=\"%3\" names a local file").arg(e.tagName(), name, value);
            // dropLocalStyleAddresses receives a copy of the style text. Any non-empty return
            // counts as a local address found in that sheet.
            if (QString css = e.textContent(); e.tagName() == QLatin1String("style") && !dropLocalStyleAddresses(css).isEmpty())
                return QStringLiteral("a style sheet names a local file: ") + e.textContent();
            // The same test on the style attribute. Elements without one pass an empty string.
            if (QString css = e.attribute(QStringLiteral("style")); !dropLocalStyleAddresses(css).isEmpty())
                return QStringLiteral("a style attribute names a local file: ") + e.attribute(QStringLiteral("style"));
        }
        return QString();
    }
    // Generic form "kind:ID=T" for text, and "kind:ID:NAME..." for attribute probes. kind runs up
    // to the first colon.
    const qsizetype colon = probe.indexOf(u':');
    const QString kind = probe.left(colon);
    QString rest = probe.mid(colon + 1);
    // For text probes the ID ends at the first '=', because expected text may hold colons
    // ("text:t=src=..." is fine). For attribute probes it ends at the next ':'. For example,
    // "attr:t:title=X" gives id "t" and rest "title=X".
    const qsizetype end = rest.indexOf(kind == QLatin1String("text") ? u'=' : u':');
    const QString id = rest.left(end);
    rest = rest.mid(end + 1);
    const HtmlDocument::Element e = doc.elementById(id);
    if (e.isNull())
        return QStringLiteral("no element %1").arg(id);
    // Formats a mismatch with the actual and expected values on separate lines. Equal values give
    // the empty pass result.
    auto differs = [](const QString &what, const QString &actual, const QString &expected) {
        return actual == expected ? QString()
                                  : QStringLiteral("%1\n    actual:   %2\n    expected: %3").arg(what, actual, expected);
    };
    // Compares the whole textContent exactly, so leading newlines, non-breaking spaces and control
    // characters must all match.
    if (kind == QLatin1String("text"))
        return differs(QStringLiteral("text of ") + id, e.textContent(), rest);
    // The attribute name ends at the first '='. The value after it may hold further '=' and ':'
    // characters, as in "attr:q:href=seite.htm?a=1&b=2".
    if (kind == QLatin1String("attr")) {
        const qsizetype eq = rest.indexOf(u'=');
        return differs(id + u' ' + rest.left(eq), e.attribute(rest.left(eq)), rest.mid(eq + 1));
    }
    // Substring test on the attribute value, for values that are too long or too rewritten to
    // compare whole, such as a srcdoc.
    if (kind == QLatin1String("attrhas")) {
        const qsizetype eq = rest.indexOf(u'=');
        return e.attribute(rest.left(eq)).contains(rest.mid(eq + 1))
            ? QString()
            : QStringLiteral("%1 %2=\"%3\" does not hold %4").arg(id, rest.left(eq), e.attribute(rest.left(eq)), rest.mid(eq + 1));
    }
    // Passes when the attribute is absent or empty. The export may either remove an attribute or
    // empty its value.
    if (kind == QLatin1String("noattr"))
        return e.attribute(rest).isEmpty() ? QString()
                                           : QStringLiteral("%1 still has %2=\"%3\"").arg(id, rest, e.attribute(rest));
    // Reached by a misspelled probe, so a typo fails the row instead of passing silently.
    return QStringLiteral("unknown probe ") + probe;
}

} // namespace

// Called by QtTest before each test run. It gives the run a new session and fails the run at once
// if that session could not be set up.
void TestPageFidelity::init()
{
    m_session = std::make_unique<fixture::Session>();
    QVERIFY(m_session->ready());
}

// Destroying the session after each run keeps one row's exported files and database rows from
// reaching the next.
void TestPageFidelity::cleanup() { m_session.reset(); }

// One row per case and output: the five layouts, plus the i-mode export for cases with imode set.
// A case therefore yields five or six rows.
void TestPageFidelity::everyLayoutKeepsThePage_data()
{
    QTest::addColumn<QString>("layoutEntry");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("probes");
    QTest::addColumn<QString>("pattern");
    for (const Case &c : cases())
        for (const Layout &l : c.imode ? outputs() : layouts())
            QTest::addRow("%s / %s", c.name, l.name) << l.entry << c.body << c.probes << c.pattern;
}

// The path of page 01 of the file-name pattern as the output (a layout entry, or kImode) writes it.
static QString pagePath(fixture::Project &project, const QString &output, const QString &pattern)
{
    // Example: output kImode with pattern "*.php" gives exportFolder() + "imode/01.php", and any
    // layout gives exportFolder() + "01.php". The pattern is copied because replace() changes the
    // string it is called on.
    return project.exportFolder() + (output == kImode ? QStringLiteral("imode/") : QString())
        + QString(pattern).replace(u'*', QStringLiteral("01"));
}

// Exports the pages 00 and 01 (html) through the output (a layout entry, or kImode) and returns
// the run's result.
static ExportResult exportPage(fixture::Project &project, const QString &output, const QString &html,
                               const QString &header, const QString &heading, const QString &pattern,
                               const QString &script = QString())
{
    // The table is emptied first so that the export sees exactly pages 00 and 01. If any of the
    // three database steps fails, a default ExportResult is returned without running an export.
    if (!fixture::exec(QStringLiteral("DELETE FROM Seite"))
        || !fixture::addPage({ "00", "Start", QStringLiteral("<p>Start</p>"), 1, "*.htm", QVariant(), QVariant() })
        || !fixture::addPage({ "01", heading, html, 1, pattern, script.isNull() ? QVariant() : QVariant(script), QVariant() }))
        return {};
    // Starts from the project's request. Only the layout fields and, when given, the header are
    // changed below.
    ExportRequest request = project.request();
    // The i-mode export takes only the request's settings, so the header argument is not used on
    // this path. The heading and pattern reach it through page 01's database row.
    if (output == kImode) {
        ImodeRequest imode;
        imode.settings = request.settings;
        ImodeExportJob job(imode);
        return job.run();
    }
    // A null header keeps the request's own header. An empty but non-null string would replace it
    // with nothing, which is why callers pass QString() to mean "no header".
    if (!header.isNull())
        request.headerHtml = header;
    const QStringList entries = builtInLayouts() + userLayoutEntries();
    // The index is the entry's position in the built-in entries followed by the user entries. It
    // is -1 if the entry is in neither list.
    request.layoutIndex = int(entries.indexOf(output));
    request.layoutEntry = output;
    ExportJob job(request);
    return job.run();
}

// Exports the pages 00 and 01 (body between "vor" and "nach") through the output and returns
// page 01 as written.
static QByteArray exportProbe(fixture::Project &project, const QString &output, const QString &body,
                              const QString &header, const QString &heading = QStringLiteral("Probe"),
                              const QString &pattern = QStringLiteral("*.htm"))
{
    // The page is framed by the two marker paragraphs that every check of the page relies on.
    const ExportResult r = exportPage(project, output, QStringLiteral("<p id=\"vor\">Text davor.</p>") + body
                                          + QStringLiteral("<p id=\"nach\">Text danach.</p>"),
                                      header, heading, pattern);
    // CompletedWithFailures still counts, because a problem reported on another page does not mean
    // page 01 was not written. Any other outcome logs the run's status and returns no bytes, which
    // callers catch with QVERIFY(!bytes.isEmpty()).
    if (r.outcome != ExportResult::Completed && r.outcome != ExportResult::CompletedWithFailures) {
        qWarning("%s", qPrintable(r.statusText()));
        return QByteArray();
    }
    // Reads page 01 from where the output writes it, including the "imode/" folder for the i-mode
    // export.
    return fixture::readFile(pagePath(project, output, pattern));
}

// One row per base layout. The i-mode export is not included, because these checks concern a
// layout's header or browser behaviour. Several other test functions reuse this table.
void TestPageFidelity::strayTagsOfTheHeaderStayInTheHeader_data()
{
    QTest::addColumn<QString>("layoutEntry");
    for (const Layout &l : layouts())
        QTest::newRow(l.name) << l.entry;
}

// Gives the header stray end tags and an open cell, then checks that the header element survives
// and the page content still stands in one container inside a table cell.
void TestPageFidelity::strayTagsOfTheHeaderStayInTheHeader()
{
    QFETCH(QString, layoutEntry);
    // The empty body leaves only the two marker paragraphs as the page's content.
    const QByteArray bytes = exportProbe(m_session->project, layoutEntry, QString(),
                                         QStringLiteral("<b id=\"kopf\">Kopf</td></tr></table><td>x"));
    QVERIFY(!bytes.isEmpty());
    const HtmlDocument doc(QString::fromUtf8(bytes));
    QVERIFY(!doc.elementById(QStringLiteral("kopf")).isNull());
    const HtmlDocument::Element vor = doc.elementById(QStringLiteral("vor"));
    const HtmlDocument::Element nach = doc.elementById(QStringLiteral("nach"));
    QVERIFY(!vor.isNull() && !nach.isNull());
    // Both markers must be children of one element. A stray end tag in the header that closed the
    // layout's container would split them.
    QVERIFY(vor.parent() == nach.parent());
    // The content still stands in the layout's content cell, not above the layout.
    bool inTable = false;
    // Keeps looking after a td is found, which does not change the result. It only records whether
    // any ancestor of the content is a cell.
    for (HtmlDocument::Element e = vor.parent(); !e.isNull(); e = e.parent())
        inTable = inTable || e.tagName() == QLatin1String("td");
    // The third built-in layout is exempt from the cell check. Every other layout must keep the
    // content inside a td.
    QVERIFY2(inTable || layoutEntry == builtInLayouts().at(2), "the content left the layout's cell");
}

// Same rows as strayTagsOfTheHeaderStayInTheHeader: one per base layout.
void TestPageFidelity::unquotedHeaderPictureIsLocalised_data() { strayTagsOfTheHeaderStayInTheHeader_data(); }

// The site header stands on every page: its unquoted picture address is copied into vok like a
// quoted one, and no page keeps the address of the user's file.
void TestPageFidelity::unquotedHeaderPictureIsLocalised()
{
    QFETCH(QString, layoutEntry);
    // The picture must exist in the project's photo folder so that the export has a file to copy
    // into vok.
    QVERIFY(fixture::writePicture(m_session->project.fotos() + QStringLiteral("Kopf.jpg"), Qt::yellow));
    // The src value is written without quotes, as the file URL of the photo folder followed by the
    // file name.
    const QByteArray bytes
        = exportProbe(m_session->project, layoutEntry, QString(),
                      QStringLiteral("<img id=\"kopfbild\" src=%1Kopf.jpg>").arg(m_session->project.fileUrl(m_session->project.fotos())));
    QVERIFY(!bytes.isEmpty());
    const HtmlDocument doc(QString::fromUtf8(bytes));
    // The name comes back lower-cased under vok: "Kopf.jpg" becomes "vok/kopf.jpg".
    QCOMPARE(doc.elementById(QStringLiteral("kopfbild")).attribute(QStringLiteral("src")), QStringLiteral("vok/kopf.jpg"));
    // Checks the raw bytes, so the file URL must not survive anywhere on the page, not even in a
    // comment.
    QVERIFY(!bytes.contains("file:"));
    // The address is rewritten and the picture file is also written to that place.
    QVERIFY(QFileInfo::exists(m_session->project.exportFolder() + QStringLiteral("vok/kopf.jpg")));
}

// Same rows as strayTagsOfTheHeaderStayInTheHeader: one per base layout.
void TestPageFidelity::headerStyleEscapesNameNoLocalFile_data() { strayTagsOfTheHeaderStayInTheHeader_data(); }

// The site header's style attributes and style sheets lose a local address written in escapes
// of the style language ("fi\6c e:" is "file:"); the rest of the header stays.
void TestPageFidelity::headerStyleEscapesNameNoLocalFile()
{
    QFETCH(QString, layoutEntry);
    // The header carries the same escaped address twice: once in a style attribute and once in a
    // style sheet.
    const QByteArray bytes = exportProbe(m_session->project, layoutEntry, QString(),
                      QStringLiteral("<div id=\"k\" style=\"background: url(fi\\6c e:///etc/x.png)\">k</div>"
                                     "<style>p { background: url(fi\\6c e:///etc/y.png) }</style>"));
    QVERIFY(!bytes.isEmpty());
    // The element carrying the style must still exist. Only the address goes, not the element.
    QVERIFY(!HtmlDocument(QString::fromUtf8(bytes)).elementById(QStringLiteral("k")).isNull());
    // "6c e:" is the escaped tail of the address. Its absence from the bytes shows that both
    // styles lost it.
    QVERIFY(!bytes.contains("6c e:"));
}

// Same rows as strayTagsOfTheHeaderStayInTheHeader: one per base layout.
void TestPageFidelity::browserShowsWhatThePageWrites_data() { strayTagsOfTheHeaderStayInTheHeader_data(); }

// In a browser engine: the page is read in the character set it declares, its script writes
// what it was written to write, a pre keeps its leading blank line and the text after it stays.
void TestPageFidelity::browserShowsWhatThePageWrites()
{
    QFETCH(QString, layoutEntry);
    // Mixes letters outside Latin-1, typographic quotes, the euro sign and a symbol, so that a
    // page read in a different character set would show other text.
    const QString written = QString::fromUtf8("Größe Łódź – € ☃ „x“");
    // The text is placed inside a double-quoted script string, and the script also holds a quoted
    // src= text that an address rewrite must leave alone.
    const QByteArray bytes = exportProbe(
        m_session->project, layoutEntry,
        QStringLiteral("<p id=\"aus\"></p><script>var bild = 'src=\"x.gif\"';\n"
                       "document.getElementById('aus').textContent = \"%1\";</script><pre id=\"pre\">\n\nZeile</pre>")
            .arg(written),
        QString());
    QVERIFY(!bytes.isEmpty());
    // A real browser engine. The view is given a size, but the values read back do not depend on
    // layout.
    QWebEngineView view;
    view.resize(1024, 768);
    // Page 01 is at "01.htm" because exportProbe's default pattern is "*.htm". All four values
    // come back in one JSON string.
    const QString answer = evaluateInPage(
        view, m_session->project.exportFolder() + QStringLiteral("01.htm"),
        QStringLiteral("JSON.stringify({ charset: document.characterSet, aus: document.getElementById('aus').textContent,"
                       " pre: document.getElementById('pre').textContent,"
                       " nach: document.getElementById('nach').textContent })"));
    const QJsonObject o = QJsonDocument::fromJson(answer.toUtf8()).object();
    // An empty object means the answer was not a JSON object, for example an error text. The
    // answer is printed with the failure.
    QVERIFY2(!o.isEmpty(), qPrintable(answer));
    QCOMPARE(o.value("charset").toString(), QStringLiteral("UTF-8"));
    QCOMPARE(o.value("aus").toString(), written);
    // A pre drops one newline that directly follows its start tag, so "\n\nZeile" must read back
    // as "\nZeile". More or fewer newlines show the export changed the page's line breaks.
    QCOMPARE(o.value("pre").toString(), QStringLiteral("\nZeile"));
    QCOMPARE(o.value("nach").toString(), QStringLiteral("Text danach."));
}

// Same rows as strayTagsOfTheHeaderStayInTheHeader: one per base layout.
void TestPageFidelity::plaintextKeepsTheLayout_data() { strayTagsOfTheHeaderStayInTheHeader_data(); }

// A plaintext element runs to the end of the page as written; placed into a layout it shows the
// rest of the page as text, and the layout after the page stays markup.
void TestPageFidelity::plaintextKeepsTheLayout()
{
    QFETCH(QString, layoutEntry);
    // A plaintext element switches the parser to text for the rest of the document. The newline
    // right after its start tag is dropped, as with pre.
    const QByteArray bytes = exportProbe(m_session->project, layoutEntry, QStringLiteral("<plaintext>\na <b>"), QString());
    QVERIFY(!bytes.isEmpty());
    const HtmlDocument doc(QString::fromUtf8(bytes));
    // Everything after plaintext becomes text of the body, so the whole body's text is searched.
    const QString text = doc.body().textContent();
    // The "nach" paragraph reads back as markup shown as text, because it follows the plaintext
    // element on the page as written.
    const QString page = QStringLiteral("a <b><p id=\"nach\">Text danach.</p>");
    const qsizetype at = text.indexOf(page);
    QVERIFY2(at >= 0, qPrintable(text));
    // After the page's text, the body's text must hold no "</". That shows the layout's own
    // closing markup after the page was not read as plaintext text.
    QVERIFY2(!text.mid(at + page.size()).contains(QStringLiteral("</")), qPrintable(text));
}

// Same rows as strayTagsOfTheHeaderStayInTheHeader: one per base layout.
void TestPageFidelity::placeholdersInAHeadingStayText_data() { strayTagsOfTheHeaderStayInTheHeader_data(); }

// A heading is the page's text in the title, the menus and the paging bar: placeholders typed
// into it are never filled.
void TestPageFidelity::placeholdersInAHeadingStayText()
{
    QFETCH(QString, layoutEntry);
    // The heading holds several placeholder names. If any of them were filled, the heading would
    // no longer appear whole.
    const QString heading = QStringLiteral("Probe [gvr:Titel] [gvr:ID] [gvr:Textfarbe] [gvr:Scripts]");
    const QByteArray bytes = exportProbe(m_session->project, layoutEntry, QString(), QString(), heading);
    QVERIFY(!bytes.isEmpty());
    const HtmlDocument doc(QString::fromUtf8(bytes));
    // Wherever the layout shows the heading (title, menus, paging bar), it shows it whole.
    QString shown = doc.body().textContent();
    for (const HtmlDocument::Element &title : doc.elementsByTagName(QStringLiteral("title")))
        shown += u'\n' + title.textContent();
    // The third built-in layout may show the heading nowhere. Every other layout must show it at
    // least once.
    QVERIFY(shown.contains(heading) || layoutEntry == builtInLayouts().at(2));
    // Every place that shows "Probe" must show the whole heading. For example, a menu showing
    // "Probe" followed by a filled title would count 2 for "Probe" against 1 for the heading.
    QCOMPARE(shown.count(QLatin1String("Probe")), shown.count(heading));
}

// Exports one case's body through one output, checks the declared and actual character set, checks
// that the markers come back as siblings with "nach" intact, and then evaluates every probe. All
// probe failures are reported together.
void TestPageFidelity::everyLayoutKeepsThePage()
{
    QFETCH(QString, layoutEntry);
    QFETCH(QString, body);
    QFETCH(QStringList, probes);
    QFETCH(QString, pattern);
    // Cases that reference %FOTOS%Urlaub.JPG expect it copied to vok/urlaub.jpg, so the picture
    // must exist before the export.
    QVERIFY(fixture::writePicture(m_session->project.fotos() + QStringLiteral("Urlaub.JPG"), Qt::green));
    // %FOTOS% becomes the file URL of the photo folder, so case bodies can name the folder without
    // knowing where it is.
    body.replace(QStringLiteral("%FOTOS%"), m_session->project.fileUrl(m_session->project.fotos()));
    // A folder of the computer's temporary files, named by its path from the root.
    QTemporaryDir tmp(QStringLiteral("/tmp/galvora-fidelity-XXXXXX"));
    // A real picture in a real temporary folder, so the case can show that a local path outside
    // the project is copied into vok and not kept.
    QVERIFY(tmp.isValid() && fixture::writePicture(tmp.filePath(QStringLiteral("Sommer.jpg")), Qt::red));
    // The trailing '/' lets a body write %TMP%Sommer.jpg.
    body.replace(QStringLiteral("%TMP%"), tmp.path() + u'/');
    const QByteArray bytes = exportProbe(m_session->project, layoutEntry, body, QString(), QStringLiteral("Probe"), pattern);
    QVERIFY(!bytes.isEmpty());
    // The page says which character set its bytes are in, early enough for a browser to read it:
    // UTF-8 for the site, Windows-1252 for the i-mode's phones.
    QString text;
    // The i-mode export must declare windows-1252 and is decoded that way. The layouts must
    // declare UTF-8.
    if (layoutEntry == kImode) {
        QCOMPARE(declaredCharset(bytes), QStringLiteral("windows-1252"));
        text = fromWindows1252(bytes);
    } else {
        QCOMPARE(declaredCharset(bytes), QStringLiteral("utf-8"));
        // A stateful decoder is used so that hasError() can report any invalid byte sequence. A
        // plain conversion would replace bad bytes silently.
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(bytes);
        QVERIFY2(!utf8.hasError(), "the page's bytes are no UTF-8");
    }

    // The probes run on this document, parsed from the decoded text as a browser would read it.
    const HtmlDocument doc(text);
    const HtmlDocument::Element vor = doc.elementById(QStringLiteral("vor"));
    const HtmlDocument::Element nach = doc.elementById(QStringLiteral("nach"));
    QVERIFY(!vor.isNull());
    QVERIFY2(!nach.isNull(), "the text after the case is lost");
    QCOMPARE(nach.textContent(), QStringLiteral("Text danach."));
    // Both markers must share one parent. Otherwise something in the case closed or left the
    // layout's content area.
    QVERIFY2(vor.parent() == nach.parent(), "the page's content left its area of the layout");
    QStringList failures;
    // Every probe is evaluated even after one fails, so a single run lists all mismatches.
    for (const QString &probe : std::as_const(probes)) {
        if (const QString f = probeFailure(doc, text, probe); !f.isEmpty())
            failures << f;
        // A page's picture in vok is there.
        static const QRegularExpression inVok(QStringLiteral("^attr:[^:]+:(src|href)=vok/([^/?#]+)$"));
        // Only "attr:ID:src|href=vok/NAME" probes match. "attrhas" and "body" probes do not,
        // because the pattern needs a colon right after "attr". For example,
        // "attr:mt:src=vok/sommer.jpg" requires the export folder to hold vok/sommer.jpg. The
        // i-mode output skips this file check.
        if (const QRegularExpressionMatch m = inVok.match(probe); m.hasMatch() && layoutEntry != kImode
            && !QFileInfo::exists(m_session->project.exportFolder() + QStringLiteral("vok/") + m.captured(2)))
            failures << QStringLiteral("vok/%1 was not written").arg(m.captured(2));
    }
    // Fails once with every message joined, one per indented line.
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n  "))));
}

// Builds 30 random bodies from pasted fragments. Each body is crossed with every base layout,
// giving 150 rows.
void TestPageFidelity::randomPagesReadAlike_data()
{
    QTest::addColumn<QString>("layoutEntry");
    QTest::addColumn<QString>("body");
    // Fragments include stray table and layout tags, scripts that write or insert text, leading
    // newlines in pre and textarea, entity and character references, three control characters, and
    // elements whose content the parser treats as raw text.
    const QStringList parts = { QString::fromUtf8("<p>Größe</p>"), "<b>fett", "</td>", "<td>", "</tr>", "</table>",
        QString::fromUtf8("<script>document.write(\"Łódź ß &auml; <i>k</i>\")</script>"),
        QString::fromUtf8("<script>document.currentScript.insertAdjacentText('afterend', \"Größe ☃ \\u0141\")</script>"),
        QString::fromUtf8("<style>p.x:after{content:\"Grüße\"}</style><p class=x>x</p>"), "[gvr:Titel]", "<pre>\n\nx</pre>",
        "<pre>\nY</pre>", "&auml;&#150;&#128;", QString::fromUtf8("ß €–“ Ωж"), "<!-- c -->", "<a href=\"a.htm?x=1&amp;y=ä\">Link</a>",
        QString::fromUtf8("<form><input value=\"ä€Ł\"><textarea>\n\nt</textarea></form>"),
        "<noscript><p>ns</p></noscript>", "<xmp><b>x</b></xmp>", QString(QChar(0x01)), QString(QChar(0x85)), QString(QChar(0x96)),
        "<div>", "</div>", "<o:p>op</o:p>", "<h1>Kopf</h1>", "<ul><li>eins<li>zwei</ul>", "</p>", "</body>", "</html>",
        "<textarea>&lt;/textarea&gt;</textarea>", "<plaintext>", "<select><option>o</select>", "<noembed>ne</noembed>",
        "<iframe>if</iframe>", "<noframes>nf</noframes>", "Wort" };
    // A fixed seed gives the same 30 bodies on every run, so a failing row can be repeated by its
    // name.
    QRandomGenerator rng(3435);
    for (int n = 0; n < 30; ++n) {
        QString body;
        // Each body has between two and six fragments, since bounded(5) returns 0 to 4.
        const int k = 2 + rng.bounded(5);
        // Fragments may repeat. Each is followed by a space so that adjacent words stay apart.
        for (int i = 0; i < k; ++i)
            body += parts.at(rng.bounded(parts.size())) + QStringLiteral(" ");
        // The row name is the body's number and the layout name, so one body appears under all
        // five layouts.
        for (const Layout &l : layouts())
            QTest::addRow("%d %s", n, l.name) << l.entry << body;
    }
}

// Seeded random pages of pasted fragments (stray cell tags, scripts that write, pre and textarea
// with leading line breaks, control characters, other alphabets) read the same in the browser
// engine exported as written on their own: the visible text between the markers, the form fields'
// values and the link's address.
void TestPageFidelity::randomPagesReadAlike()
{
    // Exports the body and also writes it as a standalone page. The same script is run in two
    // browser views, and the answers must be identical.
    QFETCH(QString, layoutEntry);
    QFETCH(QString, body);
    const QByteArray bytes = exportProbe(m_session->project, layoutEntry, body, QString());
    QVERIFY(!bytes.isEmpty());
    // The standalone page is written beside 01.htm. It declares UTF-8 and holds the same markers
    // and body, without a layout.
    const QString original = m_session->project.exportFolder() + QStringLiteral("original.htm");
    QFile f(original);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write((QStringLiteral("<!DOCTYPE html><html><head><meta charset=utf-8><title>x</title></head><body>"
                            "<p id=\"vor\">Text davor.</p>")
             + body + QStringLiteral("<p id=\"nach\">Text danach.</p></body></html>")).toUtf8());
    f.close();
    // Collects the visible text from "Text davor." up to, but not including, "Text danach.", every
    // form field's value, and the last path segment of any link whose text is "Link". Full
    // addresses would differ between the two files' locations.
    const QString script = QStringLiteral(
        "(function(){ var t = document.body.innerText; var a = t.indexOf('Text davor.'); var b = t.indexOf('Text danach.');"
        " return JSON.stringify({ cs: document.characterSet, t: t.substring(a, b),"
        " f: [...document.querySelectorAll('input,textarea,select')].map(e => e.value),"
        " l: [...document.querySelectorAll('a[href]')].filter(e => e.textContent=='Link').map(e => e.href.replace(/.*\\//, '')) }); })()");
    // A separate view for each page, so that scripts or state of one page cannot affect the
    // other's answer.
    QWebEngineView view;
    view.resize(1024, 768);
    const QString a = evaluateInPage(view, m_session->project.exportFolder() + QStringLiteral("01.htm"), script);
    QWebEngineView view2;
    view2.resize(1024, 768);
    const QString b = evaluateInPage(view2, original, script);
    // The exported page must be read as UTF-8. This is checked on its own because the standalone
    // page declares UTF-8 regardless.
    QVERIFY2(a.contains(QStringLiteral("\"cs\":\"UTF-8\"")), qPrintable(a));
    // The whole JSON strings are compared, so any difference in text, whitespace, field values or
    // link target fails the row.
    QCOMPARE(a, b);
}

// For every output, including i-mode: eight pages whose PHP code must still run, and two that must
// be refused. That gives sixty rows.
void TestPageFidelity::serverPagesRunInEveryOutput_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("code"); // the page's end, after <p id="vor">
    // True when the page's code cannot be ended without changing it, so the export must refuse
    // page 01 and not write it.
    QTest::addColumn<bool>("refused");
    // Each snippet ends with its PHP code still open, or with ordinary closed pieces. Some include
    // end-tag-like text inside strings, heredocs or comments.
    const QList<std::pair<const char *, QString>> runnable {
        { "code open after an echo", QStringLiteral("<?php echo '<p>Hallo</p>';") },
        { "a line comment at the end", QStringLiteral("<?php\n$n = 3;\necho \"<p>$n Bilder</p>\"; // Ende") },
        { "a hash comment holding a quote", QStringLiteral("<?php echo \"<p>it's</p>\"; # it's done") },
        { "a string holding the end tag", QStringLiteral("<?php $s = 'a ?> b'; echo \"<p>$s</p>\";") },
        { "a heredoc holding the end tag", QStringLiteral("<?php echo <<<EOT\n<p>x ?> y</p>\nEOT;\n") },
        { "a second piece left open", QStringLiteral("<?php $n = 2; ?><p>eins</p><?= \"<p>$n</p>\";") },
        { "every piece closed", QStringLiteral("<?php $a = 'b'; ?><p><?= $a ?></p>") },
        { "a short tag open at the end", QStringLiteral("<p>Kopf</p><?echo '<p>aus PHP</p>';\n$x = 1;\n") },
    };
    // An unterminated string, and a page that halts the compiler with data after it.
    const QList<std::pair<const char *, QString>> broken {
        { "a string never closed", QStringLiteral("<?php echo '<p>a</p>") },
        { "halted", QStringLiteral("<?php echo '<p>a</p>'; __halt_compiler(); Daten ?><p>x</p>") },
    };
    // Rows are named "snippet / output".
    for (const Layout &l : outputs()) {
        for (const auto &[name, code] : runnable)
            QTest::addRow("%s / %s", name, l.name) << l.entry << code << false;
        for (const auto &[name, code] : broken)
            QTest::addRow("%s / %s", name, l.name) << l.entry << code << true;
    }
}

// A PHP page written in the usual style, its code open at its end, stays a PHP page in every
// output: PHP's lint finds no error, PHP runs it to the text the page itself gives and to the
// layout's end after it (the page's mark). A page whose code cannot be ended without changing it
// is refused by name and not written.
void TestPageFidelity::serverPagesRunInEveryOutput()
{
    // Exports a page whose PHP code is open at its end, then runs it through PHP's lint and
    // interpreter. Its output must contain what the same code prints when run alone, and the
    // layout must still finish after it.
    QFETCH(QString, output);
    QFETCH(QString, code);
    QFETCH(bool, refused);
    // There is no "nach" marker here: the code is the end of the page.
    const QString html = QStringLiteral("<p id=\"vor\">Text davor.</p>") + code;
    const QString pattern = QStringLiteral("*.php");
    // The path is computed before the export so the refused case can check that no file exists
    // there.
    const QString path = pagePath(m_session->project, output, pattern);
    const ExportResult r = exportPage(m_session->project, output, html, QString(), QStringLiteral("Probe"), pattern);
    // Even a refused page lets the run complete. The refusal shows up as a reported problem.
    QVERIFY2(r.outcome == ExportResult::Completed || r.outcome == ExportResult::CompletedWithFailures,
             qPrintable(r.statusText()));
    QStringList failures;
    // Only problems of Failure severity count. Warnings are allowed in both branches.
    for (const ExportProblem &p : r.problems)
        if (p.severity == ExportProblem::Failure)
            failures << p.text();
    // Exactly one failure may be reported, and its text must name page "01". No page file may
    // exist.
    if (refused) {
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY2(failures.size() == 1 && failures.first().contains(QLatin1String("01")), qPrintable(failures.join(u'\n')));
        return;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    // Runs a PHP file; its standard output, or why it failed.
    auto php = [](const QStringList &arguments, QByteArray *out) {
        QProcess p;
        p.start(QStringLiteral("php"), arguments);
        if (!p.waitForFinished(120000))
            return QStringLiteral("php-cli is missing or hangs");
        *out = p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();
        // Anything on standard error counts as failure, even with exit code 0, so PHP warnings and
        // notices fail the row as well.
        return p.exitCode() == 0 && err.isEmpty() ? QString() : QString::fromUtf8(*out + err);
    };
    // The page's own HTML and code, without any layout, in a file outside the export folder, as
    // the reference for what the code prints.
    const QString alone = m_session->project.root() + QStringLiteral("/alone.php");
    QFile f(alone);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(html.toUtf8());
    f.close();
    // PHP reads short tags ("<?echo") as code or as text by its setting: the page runs either way.
    QString shown;
    // Both settings are tried because PHP reads a short open tag as code or as text depending on
    // this setting, and the exported page must run either way. shown keeps the last run's output
    // for the layout check below.
    for (const QString &shortTags : { QStringLiteral("short_open_tag=On"), QStringLiteral("short_open_tag=Off") }) {
        const QStringList setting { QStringLiteral("-d"), shortTags };
        QByteArray lint;
        // "-l" only checks the exported file's syntax. Its output is collected but not examined.
        QString error = php(setting + QStringList { QStringLiteral("-l"), path }, &lint);
        QVERIFY2(error.isEmpty(), qPrintable(shortTags + u' ' + error));
        QByteArray exported;
        error = php(setting + QStringList { QStringLiteral("-f"), path }, &exported);
        QVERIFY2(error.isEmpty(), qPrintable(shortTags + u' ' + error));
        QByteArray own;
        // The standalone page runs under the same setting, so both outputs are compared under
        // equal rules.
        error = php(setting + QStringList { QStringLiteral("-f"), alone }, &own);
        QVERIFY2(error.isEmpty(), qPrintable(shortTags + u' ' + error));
        // Only the reference page's visible body text is compared, so markup the layout adds
        // around it does not matter.
        const QString expected = HtmlDocument(QString::fromUtf8(own)).body().textContent();
        // The i-mode output is decoded from windows-1252, and the layouts' output from UTF-8, as
        // in everyLayoutKeepsThePage.
        shown = output == kImode ? fromWindows1252(exported) : QString::fromUtf8(exported);
        // Containment, not equality: the exported page adds the layout's text around the page's
        // own.
        QVERIFY2(HtmlDocument(shown).body().textContent().contains(expected), qPrintable(shortTags + u' ' + shown));
    }
    // The layout after the page is output as HTML, to its end.
    QVERIFY2(shown.contains(QLatin1String("<!-- erstellt mit Galvora")), qPrintable(shown.right(400)));
}

// One row per base layout and per unfinished script field: a script and a counter script without
// their end tags, an open style, and an open comment.
void TestPageFidelity::scriptFieldLeftOpenIsEnded_data()
{
    QTest::addColumn<QString>("layoutEntry");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("closing");
    // Each row pairs the script field with the text the export must add to end it.
    const QList<std::tuple<const char *, QString, QString>> fields {
        { "a script without its end tag", QStringLiteral("<script>var geladen = 1;"), QStringLiteral("</script>") },
        { "a counter without its end tag", QStringLiteral("<script type=\"text/javascript\" src=\"zaehler.js\">"),
          QStringLiteral("</script>") },
        { "an open style", QStringLiteral("<style>p { color: #333 }"), QStringLiteral("</style>") },
        { "an open comment", QStringLiteral("<script src=\"z.js\"></script><!-- Zähler"), QStringLiteral("-->") },
    };
    // Rows are named "field / layout".
    for (const Layout &l : layouts())
        for (const auto &[name, script, closing] : fields)
            QTest::addRow("%s / %s", name, l.name) << l.entry << script << closing;
}

// The page's script field goes into the head (or before the content): what it leaves open is
// ended there, so that the layout and the page's text after it show, and the run says so.
void TestPageFidelity::scriptFieldLeftOpenIsEnded()
{
    // Puts markup that is left open into page 01's script field. The run must report the end text
    // it added, the page must hold the field followed by that end text, and both markers must read
    // back intact.
    QFETCH(QString, layoutEntry);
    QFETCH(QString, script);
    QFETCH(QString, closing);
    // The page body holds only the two markers. The script is passed separately and is stored as
    // the page's script value.
    const ExportResult r = exportPage(m_session->project, layoutEntry,
                                      QStringLiteral("<p id=\"vor\">Text davor.</p><p id=\"nach\">Text danach.</p>"),
                                      QString(), QStringLiteral("Probe"), QStringLiteral("*.htm"), script);
    // Only a plain Completed passes. Ending the field must be reported as a problem, but not as a
    // failure of the run.
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(r.statusText()));
    QStringList warnings;
    // Every problem is collected regardless of severity, since the note about the added end text
    // may be of any severity.
    for (const ExportProblem &p : r.problems)
        warnings << p.text();
    // At least one problem text must name the added end text, for example "</style>" for an open
    // style.
    QVERIFY2(std::any_of(warnings.cbegin(), warnings.cend(), [&](const QString &w) { return w.contains(closing); }),
             qPrintable(warnings.join(u'\n')));
    const QByteArray bytes = fixture::readFile(pagePath(m_session->project, layoutEntry, QStringLiteral("*.htm")));
    // The field's text must come back unchanged and directly followed by the end text, with
    // nothing inserted between them.
    QVERIFY(bytes.contains((script + closing).toUtf8()));
    // If the open field had swallowed the rest of the page, one or both markers would be missing
    // or hold other text.
    const HtmlDocument doc(QString::fromUtf8(bytes));
    QCOMPARE(doc.elementById(QStringLiteral("vor")).textContent(), QStringLiteral("Text davor."));
    QCOMPARE(doc.elementById(QStringLiteral("nach")).textContent(), QStringLiteral("Text danach."));
}

// Supplies main(), which creates the application object that the browser views need and runs every
// test function of the class.
QTEST_MAIN(TestPageFidelity)
#include "tst_pagefidelity.moc"
