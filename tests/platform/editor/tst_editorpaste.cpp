// What a paste or a drop brings into the real editor on Qt WebEngine: text, links, pictures,
// tables and lists, never anything active, whatever the clipboard holds.
#include "webeditor.h"

#include "apppaths.h"
#include "editorselection.h"
#include "uilanguage.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString page(const QString &body) { return QStringLiteral("<html><head></head><body>") + body + QStringLiteral("</body></html>"); }

void putOnClipboard(const QString &html, const QString &text)
{
    auto *data = new QMimeData;
    if (!html.isNull())
        data->setHtml(html);
    if (!text.isNull())
        data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

// Opens the body as a stored page is opened: in a browser with scripting on, at a file
// address. Answers the page's title afterwards: "ruhig" unless a script of the body ran
// (the hostile rows set it).
QString titleWhenOpened(const QString &body)
{
    QWebEnginePage browser;
    browser.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    QSignalSpy loaded(&browser, &QWebEnginePage::loadFinished);
    browser.setHtml(QStringLiteral("<!DOCTYPE html><html><head><title>ruhig</title></head><body>") + body
                        + QStringLiteral("</body></html>"),
                    QUrl(QStringLiteral("file:///tmp/")));
    if (!loaded.wait(20000))
        return QStringLiteral("(not loaded)");
    // Error and load events of pictures and animations come after the load.
    QTest::qWait(500);
    return browser.title();
}

// The width of the first picture of the editor's page as the engine shows it, once it has read
// the picture's file; 0 while it has not or cannot.
int pictureWidthShown(WebEditor &editor)
{
    int width = -1;
    editor.view()->page()->runJavaScript(
        QStringLiteral("(function () { const p = document.images[0]; return p && p.complete ? p.naturalWidth : 0; })()"),
        QWebEngineScript::ApplicationWorld, [&width](const QVariant &v) { width = v.toInt(); });
    for (int waited = 0; width < 0 && waited < 5000; waited += 20)
        QTest::qWait(20);
    return width;
}

// Drags data onto the editor's page near its top left corner and drops it there, as a drag
// from another program does; false when the view has no place for it.
bool dropOn(WebEditor &editor, QMimeData &data)
{
    QWidget *target = editor.view()->focusProxy();
    if (!target)
        return false;
    const QPoint at(2, 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return true;
}

} // namespace

class TestEditorPaste : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { delete m_editor; }
    void cleanup();

    void hostileClipboardBringsNothingActive_data();
    void hostileClipboardBringsNothingActive();

    void largePasteIsSavedAtOnce_data();
    void largePasteIsSavedAtOnce();
    void largePasteHoldsThePage_data();
    void largePasteHoldsThePage();
    void whatFollowsThePaste_data();
    void whatFollowsThePaste();

    void pasteWithoutTheSanitizerIsText();
    void localPicturesInAPaste_data();
    void localPicturesInAPaste();
    void drops_data();
    void drops();
    void droppedPictureFolder_data();
    void droppedPictureFolder();
    void readRightAfterADropHasThePicture_data();
    void readRightAfterADropHasThePicture();
    void dropOfManyFilesIsReadWhole();

private:
    void load(WebEditor &editor, const QString &body);
    WebEditor *m_editor = nullptr;
};

void TestEditorPaste::initTestCase()
{
    m_editor = new WebEditor;
    m_editor->widget()->resize(800, 600);
    m_editor->widget()->show();
    QVERIFY(m_editor->waitUntilReady());
}

void TestEditorPaste::cleanup()
{
    if (QTest::currentTestFailed())
        qDebug().noquote() << "body now:" << m_editor->bodyInnerHTML();
}

void TestEditorPaste::load(WebEditor &editor, const QString &body)
{
    QSignalSpy complete(&editor, &HtmlEditor::DocumentComplete);
    editor.setDocumentHTML(page(body));
    QVERIFY(editor.waitUntilReady());
    QVERIFY(complete.size() >= 1 || complete.wait(5000));
}

void TestEditorPaste::hostileClipboardBringsNothingActive_data()
{
    QTest::addColumn<QString>("clipboard"); // text/html
    QTest::addColumn<QString>("expected");  // the body after the paste before "eins"

    // A page's copy handler can put any markup on the clipboard. Content a browser reads as
    // raw text hides markup in an attribute from a reader that does not.
    QTest::newRow("noscript hiding a picture in a title")
        << "<p>Harmloser Text …</p><noscript><p title=\"</noscript><img src=x onerror=document.title='PWN8'>\"></p></noscript>"
        << "<p>Harmloser Text …</p><p>eins</p>";
    // Where every reader ends the raw text at the first end tag, what follows it is markup.
    for (const char *raw : { "noembed", "noframes", "iframe", "xmp", "style", "textarea", "title", "script" }) {
        QTest::newRow(raw) << QStringLiteral("<b>fett</b><%1><i title=\"</%1><img src=x onerror=document.title='PWN'>\">x</i></%1>")
                                  .arg(QLatin1String(raw))
                           << "<p><b>fett</b><img src=\"x\">\"&gt;xeins</p>";
    }
    QTest::newRow("svg animation setting an address")
        << "<svg><a><animate attributeName=\"href\" values=\"0;javascript:document.title='PWN'\"/><text y=\"20\">x</text></a></svg>k"
        << "<p>keins</p>";
    QTest::newRow("svg set of an event attribute")
        << "<svg><set attributeName=\"onmouseover\" to=\"document.title='PWN'\"/><rect width=\"9\" height=\"9\"/></svg>k"
        << "<p>keins</p>";
    QTest::newRow("math with a style in its text")
        << "<math><mtext><table><mglyph><style><img src=x onerror=document.title='PWN'></style></mglyph></table></mtext></math>k"
        << "<p>keins</p>";
    QTest::newRow("script in a nested template")
        << "<template><template><script>document.title='PWN'</script></template></template><u>u</u>"
        << "<p><u>u</u>eins</p>";
    QTest::newRow("form posting a password elsewhere")
        << "<i>vor</i><form action=\"https://evil.example/\" method=\"post\">Kennwort <input type=\"password\" name=\"pw\">"
           "<button>OK</button></form>"
        << "<p><i>vor</i>eins</p>";
    QTest::newRow("addresses of every scheme")
        << "<a href=\"data:text/html,<script>document.title='PWN'</script>\">d</a> <a href=\"JaVaScRiPt&colon;x()\">j</a> "
           "<a href=\"file:///etc/passwd\">f</a> <a href=\"ftp://example.org/\">t</a> <a href=\"mailto:a@example.org\">m</a> "
           "<a href=\"seite2.htm#oben\">r</a> <a href=\"https://example.org/\">h</a>"
        << "<p>d j f t <a href=\"mailto:a@example.org\">m</a> <a href=\"seite2.htm#oben\">r</a> "
           "<a href=\"https://example.org/\">h</a>eins</p>";
    QTest::newRow("picture addresses")
        << "<img src=\"data:image/png;base64,iVBORw0KGgo=\" alt=\"p\"><img src=\"data:text/html,x\"><img src=\"file:///home/a/b.jpg\">"
           "<img src=\"javascript:x()\"><img src=\"bild.jpg\" width=\"20\">"
        << "<p><img src=\"data:image/png;base64,iVBORw0KGgo=\" alt=\"p\"><img><img>"
           "<img src=\"bild.jpg\" width=\"20\">eins</p>";
    QTest::newRow("script address in a style")
        << "<span style=\"color: red; background: url(javascript:document.title='PWN')\">s</span>"
           "<span style=\"background-image: u\\72l('\\6a avascript:x()')\">e</span>"
           "<span style=\"background: url(bild.jpg)\">b</span>"
        << "<p><span style=\"color: red;\">s</span><span>e</span><span style=\"background: url(&quot;bild.jpg&quot;);\">b</span>eins</p>";
    QTest::newRow("attribute that closes an element")
        << "<i title=\"a</b>\" class=\"k\">x</i>"
        << "<p><i class=\"k\">x</i>eins</p>";
    // A pre's first line end is lost to the next reader: what reads otherwise comes in as text.
    QTest::newRow("what a second reading changes")
        << "<b>fett</b><pre>\n\nzeile</pre>"
        << "<p>fett\nzeileeins</p>";
    QTest::newRow("malformed and nested markup")
        << "<table><tr><td><p>z<svg><p><style><img src=x onerror=document.title='PWN'>"
        << "<table><tbody><tr><td><p>z</p><p></p></td></tr></tbody></table><p>eins</p>";
}

// Whatever another program or page puts on the clipboard, a paste brings its text, links,
// pictures, tables and lists and nothing a browser would run, also when the stored page is
// opened in a browser with scripting on.
void TestEditorPaste::hostileClipboardBringsNothingActive()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, expected);
    load(*m_editor, QStringLiteral("<p>eins</p>"));
    putOnClipboard(clipboard, QStringLiteral("Text"));
    select(*m_editor, QStringLiteral("caret:eins"));
    QVERIFY(m_editor->ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid());
    const QString body = m_editor->bodyInnerHTML();
    QCOMPARE(titleWhenOpened(body), QStringLiteral("ruhig"));
    QCOMPARE(body, expected);
}

void TestEditorPaste::largePasteIsSavedAtOnce_data()
{
    QTest::addColumn<bool>("asHtml");
    QTest::addColumn<QString>("then"); // "save": the page is read at once; "undo": Ctrl+Z first
    QTest::newRow("5 MB of paragraphs as HTML, saved") << true << "save";
    QTest::newRow("5 MB of plain text, saved") << false << "save";
    QTest::newRow("5 MB of paragraphs as HTML, Ctrl+Z") << true << "undo";
    QTest::newRow("5 MB of paragraphs as HTML, Ctrl+Z while it goes in") << true << "undo-in";
}

// A very large paste is read while the program goes on. A save right after it (the page store
// reads the body, with a time limit) gets the page as it stands at once, never nothing, and so
// does one right after Ctrl+Z, which drops the paste; the paste then goes in (after Redo, for
// Ctrl+Z), as one step of the undo history. Every save meanwhile, read twice a second, is
// answered within the limit and holds the page before the paste or the paste whole, never a part
// of it; so does one right after Ctrl+Z while it goes in, which takes it out again.
void TestEditorPaste::largePasteIsSavedAtOnce()
{
    QFETCH(bool, asHtml);
    QFETCH(QString, then);
    QString html, text;
    for (int i = 0; html.size() < 5 * 1024 * 1024; ++i) {
        const QString line = QStringLiteral("Absatz %1 mit etwas Text, wie ihn ein Bericht hat").arg(i, 5, 10, QLatin1Char('0'));
        html += QStringLiteral("<p>") + line + QStringLiteral("</p>\n");
        text += line + QLatin1Char('\n');
    }
    const QString last = text.section(QLatin1Char('\n'), -2, -2);
    load(*m_editor, QStringLiteral("<p>eins</p>"));
    putOnClipboard(asHtml ? QStringLiteral("<meta charset='utf-8'>") + html : QString(), text);
    select(*m_editor, QStringLiteral("caret:eins"));
    QSignalSpy changed(m_editor, &HtmlEditor::contentChanged);
    const auto limit = qScopeGuard([this] { m_editor->setCallTimeout(20000); });
    QVERIFY(m_editor->ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid());
    if (then == QLatin1String("undo")) {
        m_editor->setEditorFocus();
        QTest::keyClick(m_editor->view()->focusProxy(), Qt::Key_Z, Qt::ControlModifier);
    }
    // A question the engine does not answer within its limit stores nothing; the page stands
    // as it was, and it says so at once (the limit is only there so that a wait for the paste
    // fails here, not in minutes; it is sized for a machine running eight test programs).
    m_editor->setCallTimeout(60000);
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<p>eins</p>"));
    QVERIFY(m_editor->answered());
    if (then == QLatin1String("undo"))
        QVERIFY(m_editor->ExecCommand(DECMD_REDO, OLECMDEXECOPT_DODEFAULT).toBool());

    const auto whole = [&](const QString &body) {
        return body.startsWith(QStringLiteral("<p>Absatz 00000 mit"))
            && body.contains(QStringLiteral("<p>") + last + QStringLiteral("</p>")) && body.endsWith(QStringLiteral("eins</p>"));
    };
    const auto going = [this] {
        const auto *progress = m_editor->view()->findChild<QWidget *>(QStringLiteral("pasteProgress"));
        return progress && progress->isVisible();
    };
    QString body;
    bool undone = then != QLatin1String("undo-in");
    QElapsedTimer clock;
    clock.start();
    do {
        QTest::qWait(500);
        body = m_editor->bodyInnerHTML();
        QVERIFY2(m_editor->answered(), "a save found the editor unable to answer");
        QVERIFY2(body == QStringLiteral("<p>eins</p>") || whole(body), qPrintable(body.left(100) + " … " + body.right(100)));
        if (!undone && whole(body) && going()) {
            m_editor->setEditorFocus();
            QTest::keyClick(m_editor->view()->focusProxy(), Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<p>eins</p>"));
            QVERIFY(m_editor->ExecCommand(DECMD_REDO, OLECMDEXECOPT_DODEFAULT).toBool());
            undone = true;
        }
    } while ((going() || !whole(body)) && clock.elapsed() < 1200 * 1000);
    QVERIFY2(whole(body) && !going(), qPrintable(body.left(100)));
    m_editor->setCallTimeout(20000);
    // The HTML's line breaks are blanks, a text's are paragraphs: neither leaves a break.
    QVERIFY(!body.contains(QStringLiteral("<br>")));
    QTRY_VERIFY(!changed.isEmpty());
    QVERIFY(m_editor->IsDirty());
    // One step, taken back whole.
    QVERIFY(m_editor->ExecCommand(DECMD_UNDO, OLECMDEXECOPT_DODEFAULT).toBool());
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<p>eins</p>"));
}

void TestEditorPaste::largePasteHoldsThePage_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<HtmlEditor::PasteEnd>("end");
    QTest::newRow("a blank, Return and letters typed into its window") << "keys" << HtmlEditor::PasteEnd::In;
    QTest::newRow("Escape") << "escape" << HtmlEditor::PasteEnd::Stopped;
    QTest::newRow("its button") << "button" << HtmlEditor::PasteEnd::Stopped;
    QTest::newRow("a new document") << "document" << HtmlEditor::PasteEnd::Lost;
}

// From its first step to its end a large paste's window is up, modal for the whole program, so
// that nothing else reaches the page meanwhile. Its button takes no focus and is no default
// button: a blank, Return or letters typed into the window stop nothing and go nowhere, and the
// paste goes in whole. Escape and the button stop it (the page stays as it was); a new document
// put in before it is in loses it, and the editor says so.
void TestEditorPaste::largePasteHoldsThePage()
{
    QFETCH(QString, then);
    QFETCH(HtmlEditor::PasteEnd, end);
    QString html;
    int n = 0;
    for (; html.size() < 2 * 1024 * 1024; ++n)
        html += QStringLiteral("<p>Absatz %1 aus einem langen Bericht</p>").arg(n, 5, 10, QLatin1Char('0'));
    load(*m_editor, QStringLiteral("<p>eins</p>"));
    putOnClipboard(QStringLiteral("<meta charset='utf-8'>") + html, QStringLiteral("Absatz"));
    select(*m_editor, QStringLiteral("caret:eins"));
    QSignalSpy ended(m_editor, &HtmlEditor::pasteEnded);
    QVERIFY(m_editor->ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid());

    QPointer<QDialog> window;
    QTRY_VERIFY_WITH_TIMEOUT((window = m_editor->view()->findChild<QDialog *>(QStringLiteral("pasteProgress")))
                                 && window->isVisible(),
                             120000);
    QCOMPARE(QApplication::activeModalWidget(), window.data());
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    auto *stop = window->findChild<QPushButton *>(QStringLiteral("pasteStop"));
    QVERIFY(stop);
    QVERIFY(stop->focusPolicy() == Qt::NoFocus && !stop->isDefault() && !stop->autoDefault());
    if (then == QLatin1String("keys")) {
        QTest::keyClick(window, Qt::Key_Space);
        QTest::keyClick(window, Qt::Key_Return);
        QTest::keyClicks(window, QStringLiteral("xyz"));
    } else if (then == QLatin1String("escape")) {
        QTest::keyClick(window, Qt::Key_Escape);
    } else if (then == QLatin1String("button")) {
        stop->click();
    } else {
        m_editor->setDocumentHTML(page(QStringLiteral("<p>zwei</p>")));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 1200 * 1000);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 60000);
    QCOMPARE(ended.at(0).at(0).value<HtmlEditor::PasteEnd>(), end);
    const QString body = m_editor->bodyInnerHTML();
    if (end == HtmlEditor::PasteEnd::In) {
        const QString last = QStringLiteral("<p>Absatz %1 aus einem langen Bericht</p>").arg(n - 1, 5, 10, QLatin1Char('0'));
        QVERIFY2(body.startsWith(QStringLiteral("<p>Absatz 00000 aus")) && body.contains(last)
                     && body.endsWith(QStringLiteral("eins</p>")),
                 qPrintable(body.left(100) + " … " + body.right(100)));
        QVERIFY(!body.contains(QStringLiteral("xyz")));
    } else if (end == HtmlEditor::PasteEnd::Stopped) {
        QCOMPARE(body, QStringLiteral("<p>eins</p>"));
    } else {
        QCOMPARE(body, QStringLiteral("<p>zwei</p>"));
    }
}

void TestEditorPaste::whatFollowsThePaste_data()
{
    QTest::addColumn<QString>("page");      // the body; the caret goes to the end of the element "p"
    QTest::addColumn<QString>("clipboard"); // text/html
    QTest::addColumn<QString>("typed");     // typed right after the paste
    QTest::addColumn<QString>("expected");

    // A formula the clipboard leaves open holds all that follows it; that comes in as text.
    QTest::newRow("open formula before paragraphs")
        << "<p id=\"p\">eins</p>"
        << "<p>vor</p><math><mi>x</mi><mtext>y<p>Erster Absatz danach</p><p>Zweiter <b>fett</b></p>"
        << "" << "<p id=\"p\">eins</p><p>vor</p>xy<p>Erster Absatz danach</p><p>Zweiter <b>fett</b></p>";
    QTest::newRow("open formula before text")
        << "<p id=\"p\">eins</p>"
        << "<b>vor</b> <math><mi>a</mi><mo>=</mo>Der Text danach bleibt"
        << "" << "<p id=\"p\">eins<b>vor</b> a=Der Text danach bleibt</p>";
    QTest::newRow("open formula with a style and a script")
        << "<p id=\"p\">eins</p>"
        << "<math><mtext><style>p{color:red}</style><script>document.title='PWN'</script>Text <i>kursiv</i>"
        << "" << "<p id=\"p\">einsText <i>kursiv</i></p>";
    QTest::newRow("open drawing before a paragraph")
        << "<p id=\"p\">eins</p>"
        << "<svg><desc><p>Beschreibung</p><p>und mehr</p>"
        << "" << "<p id=\"p\">eins</p><p>Beschreibung</p><p>und mehr</p>";
    // A closed formula goes with its content; what follows it stays.
    QTest::newRow("closed formula")
        << "<p id=\"p\">eins</p>"
        << "<math><mi>x</mi></math><p>danach</p>"
        << "" << "<p id=\"p\">eins</p><p>danach</p>";
    // What is typed after a paste follows the pasted text, in its formatting.
    QTest::newRow("paragraph pasted at the end of a paragraph")
        << "<p id=\"p\">eins</p><p>zwei</p>"
        << "<p>neu</p>"
        << "xy" << "<p id=\"p\">eins</p><p>neuxy</p><p>zwei</p>";
    QTest::newRow("paragraphs pasted at the end of a paragraph")
        << "<p id=\"p\">eins</p><p>zwei</p>"
        << "<p>neu</p><p>und <b>fett</b></p>"
        << "xy" << "<p id=\"p\">eins</p><p>neu</p><p>und <b>fettxy</b></p><p>zwei</p>";
    QTest::newRow("list pasted at the end of a paragraph")
        << "<p id=\"p\">eins</p><p>zwei</p>"
        << "<ul><li>a</li><li>b</li></ul>"
        << "xy" << "<p id=\"p\">eins</p><ul><li>a</li><li>bxy</li></ul><p>zwei</p>";
    QTest::newRow("heading pasted at the end of the last paragraph")
        << "<p id=\"p\">eins</p>"
        << "<h2>Titel</h2>"
        << "xy" << "<p id=\"p\">eins</p><h2>Titelxy</h2>";
    QTest::newRow("text pasted at the end of a paragraph")
        << "<p id=\"p\">eins</p><p>zwei</p>"
        << "<i>neu</i>"
        << "xy" << "<p id=\"p\">eins<i>neuxy</i></p><p>zwei</p>";
}

// What comes after a paste stays where it belongs: the text after a formula or drawing the
// clipboard leaves open, and the letters typed right after the paste.
void TestEditorPaste::whatFollowsThePaste()
{
    QFETCH(QString, page);
    QFETCH(QString, clipboard);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    load(*m_editor, page);
    putOnClipboard(clipboard, QStringLiteral("Text"));
    m_editor->setEditorFocus();
    m_editor->placeCaret(m_editor->elementById(QStringLiteral("p")), true);
    QVERIFY(m_editor->ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid());
    if (!typed.isEmpty())
        QTest::keyClicks(m_editor->view()->focusProxy(), typed);
    QTRY_COMPARE_WITH_TIMEOUT(m_editor->bodyInnerHTML(), expected, 5000);
    QCOMPARE(titleWhenOpened(m_editor->bodyInnerHTML()), QStringLiteral("ruhig"));
}

// Without its sanitizer the editor still takes pastes, as text only: HTML never comes in
// unfiltered.
void TestEditorPaste::pasteWithoutTheSanitizerIsText()
{
    const QString installed = WebEditor::sanitizerScript();
    WebEditor::setSanitizerScript(QStringLiteral("/nonexistent/purify.js"));
    WebEditor editor;
    WebEditor::setSanitizerScript(installed);
    editor.widget()->resize(400, 300);
    editor.widget()->show();
    QVERIFY(editor.waitUntilReady());
    load(editor, QStringLiteral("<p>eins</p>"));
    putOnClipboard(QStringLiteral("<b>fett</b> <img src=x onerror=\"document.title='PWN'\">"), QStringLiteral("fett <&>"));
    select(editor, QStringLiteral("caret:eins"));
    QVERIFY(editor.ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid());
    QCOMPARE(editor.bodyInnerHTML(), QStringLiteral("<p>fett &lt;&amp;&gt;eins</p>"));
    // Nor without a text beside it.
    load(editor, QStringLiteral("<p>eins</p>"));
    putOnClipboard(QStringLiteral("<b>fett</b><script>x()</script><img src=x onerror=\"document.title='PWN'\">"), QString());
    select(editor, QStringLiteral("caret:eins"));
    QVERIFY(editor.ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid());
    QCOMPARE(editor.bodyInnerHTML(), QStringLiteral("<p>fetteins</p>"));
}

void TestEditorPaste::localPicturesInAPaste_data()
{
    QTest::addColumn<QString>("copied");    // a page the editor copies from first ("" for none)
    QTest::addColumn<QString>("clipboard"); // what another program puts there then ("" for none)
    QTest::addColumn<QString>("expected");  // the body after the paste before "eins"
    QTest::addColumn<int>("dropped");       // the pictures the editor says it left out

    const QString project = QStringLiteral("/tmp/galvora-projekt/site/vok/");
    QTest::newRow("another program's picture of this computer: its alt text")
        << "" << "<p>Mein <img alt=\"Ausweis\" src=\"file:///home/anna/ausweis.jpg\"> hier</p>"
        << "<p>Mein Ausweis hier</p><p>eins</p>" << 1;
    QTest::newRow("in a link and in a style")
        << "" << "<a href=\"https://example.org/\"><img src=\"FILE:///home/anna/pass.png\" alt=\"P\"></a>"
                 "<span style=\"color: red; background-image: url('file:///home/anna/konto.png')\">k</span>"
        << "<p><a href=\"https://example.org/\">P</a><span style=\"color: red;\">k</span>eins</p>" << 2;
    QTest::newRow("a picture of the project's vok stays")
        << "" << QStringLiteral("<img alt=\"b\" src=\"file://%1bild%201.jpg\">").arg(project)
        << QStringLiteral("<p><img alt=\"b\" src=\"file://%1bild%201.jpg\">eins</p>").arg(project) << 0;
    QTest::newRow("out of the project's vok by dot segments")
        << "" << QStringLiteral("<img alt=\"a\" src=\"file://%1../../../../home/anna/ausweis.jpg\">").arg(project)
        << "<p>aeins</p>" << 1;
    QTest::newRow("a file of another host")
        << "" << QStringLiteral("<img alt=\"s\" src=\"file://server%1x.jpg\">").arg(project) << "<p>seins</p>" << 1;
    QTest::newRow("the editor's own copy stays")
        << "<p><img alt=\"e\" src=\"file:///home/anna/eigen%20%231.jpg\">eigen</p>" << ""
        << "<p><img alt=\"e\" src=\"file:///home/anna/eigen%20%231.jpg\">eigen</p><p>eins</p>" << 0;
    QTest::newRow("another program's clipboard after the editor's copy")
        << "<p><img alt=\"e\" src=\"file:///home/anna/eigen.jpg\">eigen</p>"
        << "<img alt=\"f\" src=\"file:///home/anna/fremd.jpg\"><img alt=\"e\" src=\"file:///home/anna/eigen.jpg\">"
        << "<p>f<img alt=\"e\" src=\"file:///home/anna/eigen.jpg\">eins</p>" << 1;
}

// A picture of this computer comes with a paste only where the editor put it on the clipboard
// itself, or where it is one of the project's pictures; any other goes (its alt text stays),
// and the editor says how many went.
void TestEditorPaste::localPicturesInAPaste()
{
    QFETCH(QString, copied);
    QFETCH(QString, clipboard);
    QFETCH(QString, expected);
    QFETCH(int, dropped);
    setPastePictureFolders([] { return QStringList { QStringLiteral("/tmp/galvora-projekt/site/vok/") }; });
    auto restore = qScopeGuard([] { setPastePictureFolders({}); });
    if (!copied.isEmpty()) {
        load(*m_editor, copied);
        QGuiApplication::clipboard()->clear();
        QVERIFY(m_editor->ExecCommand(DECMD_SELECTALL, OLECMDEXECOPT_DODEFAULT).isValid());
        QVERIFY(m_editor->ExecCommand(DECMD_COPY, OLECMDEXECOPT_DODEFAULT).isValid());
        // The clipboard holds no data at all for a moment after it was cleared.
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->mimeData()
                                     && QGuiApplication::clipboard()->mimeData()->hasHtml(),
                                 5000);
    }
    if (!clipboard.isEmpty())
        putOnClipboard(clipboard, QStringLiteral("Text"));
    load(*m_editor, QStringLiteral("<p>eins</p>"));
    QSignalSpy told(m_editor, &HtmlEditor::localPicturesDropped);
    select(*m_editor, QStringLiteral("caret:eins"));
    QVERIFY(m_editor->ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid());
    QCOMPARE(m_editor->bodyInnerHTML(), expected);
    if (dropped == 0) {
        QTest::qWait(200);
        QCOMPARE(told.size(), 0);
    } else {
        QTRY_COMPARE(told.size(), 1);
        QCOMPARE(told.first().first().toInt(), dropped);
    }
}

void TestEditorPaste::drops_data()
{
    QTest::addColumn<QString>("what"); // file, data, script
    QTest::addColumn<QString>("name"); // of the picture file
    QTest::newRow("picture file") << "file" << "Urlaub 1.png";
    // Characters that mean something in an address, quotes and letters beyond ASCII.
    QTest::newRow("picture file with #") << "file" << "bild #1.png";
    QTest::newRow("picture file with ?") << "file" << "frage?.png";
    QTest::newRow("picture file with % and quotes") << "file" << "100% 'a' \"b\".png";
    QTest::newRow("picture file with umlauts") << "file" << "Grüße&Küsse.png";
    QTest::newRow("picture data") << "data" << "Urlaub 1.png";
    QTest::newRow("script address") << "script" << "Urlaub 1.png";
    QTest::newRow("hostile HTML") << "html" << "Urlaub 1.png";
}

// A dropped picture file, or picture data, goes in as the picture command puts a picture in:
// one step, a change of the page, at the point of the drop, under an address that leads to the
// file whatever its name holds, so that the editor shows it. An address the paste filter would
// not keep brings nothing.
void TestEditorPaste::drops()
{
    QFETCH(QString, what);
    QFETCH(QString, name);
    QTemporaryDir dir;
    AppPaths::setDataFolder(dir.filePath(QStringLiteral("daten")));
    auto restore = qScopeGuard([] { AppPaths::setDataFolder(QString()); });
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString file = dir.filePath(name);
    QVERIFY(picture.save(file));

    load(*m_editor, QStringLiteral("<p>eins</p>"));
    QVERIFY(!m_editor->IsDirty());
    QMimeData data;
    if (what == QLatin1String("file"))
        data.setUrls({ QUrl::fromLocalFile(file) });
    else if (what == QLatin1String("data"))
        data.setImageData(picture);
    else if (what == QLatin1String("script"))
        data.setUrls({ QUrl(QStringLiteral("javascript:document.title='PWN'")) });
    else
        data.setHtml(QStringLiteral("<i>k</i><noscript><p title=\"</noscript><img src=x onerror=document.title='PWN'>\"></p></noscript>"));
    QVERIFY(dropOn(*m_editor, data));
    QTest::qWait(300);

    const QString body = m_editor->bodyInnerHTML();
    if (what == QLatin1String("script")) {
        QCOMPARE(body, QStringLiteral("<p>eins</p>"));
        return;
    }
    if (what == QLatin1String("html")) {
        QCOMPARE(body, QStringLiteral("<p><i>k</i>eins</p>"));
        return;
    }
    const QRegularExpression img(QStringLiteral("^<p><img src=\"(file:[^\"]+)\">eins</p>$"));
    const QRegularExpressionMatch m = img.match(body);
    QVERIFY2(m.hasMatch(), qPrintable(body));
    const QUrl address(m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")), QUrl::StrictMode);
    QVERIFY2(address.isValid() && address.isLocalFile(), qPrintable(m.captured(1)));
    const QString path = address.toLocalFile();
    if (what == QLatin1String("file"))
        QCOMPARE(path, file);
    else
        QVERIFY2(path.startsWith(dir.filePath(QStringLiteral("daten"))) && QImage(path).pixelColor(1, 1) == QColor(Qt::darkGreen),
                 qPrintable(path));
    // The editor found the file and shows the picture.
    QTRY_COMPARE(pictureWidthShown(*m_editor), picture.width());
    QVERIFY(m_editor->IsDirty());
    QVERIFY(m_editor->ExecCommand(DECMD_UNDO, 0).toBool());
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<p>eins</p>"));
}

void TestEditorPaste::droppedPictureFolder_data()
{
    QTest::addColumn<bool>("english");    // the interface language
    QTest::addColumn<QString>("keptUnder"); // where the same picture was kept before ("" nowhere)
    QTest::addColumn<QString>("expected");
    QTest::newRow("German interface") << false << "" << "abgelegte Bilder/bild-";
    QTest::newRow("English interface") << true << "" << "dropped pictures/picture-";
    QTest::newRow("English, kept under the German name before") << true << "abgelegte Bilder/bild-"
                                                                << "abgelegte Bilder/bild-";
    QTest::newRow("German, kept under the English name before") << false << "dropped pictures/picture-"
                                                                 << "dropped pictures/picture-";
}

// Dropped picture data is kept in a folder named in the interface language; a picture kept
// before under the other name is found there again, so the pages that show it stay as they are.
void TestEditorPaste::droppedPictureFolder()
{
    QFETCH(bool, english);
    QFETCH(QString, keptUnder);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    AppPaths::setDataFolder(dir.path());
    setEnglishProbe([english] { return english; });
    auto restore = qScopeGuard([] {
        AppPaths::setDataFolder(QString());
        setEnglishProbe({});
    });
    const QByteArray png("not really a PNG, but bytes named by their content");
    const QString name = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex().left(16))
                         + QStringLiteral(".png");
    if (!keptUnder.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(keptUnder + name)).absolutePath()));
        QFile kept(dir.filePath(keptUnder + name));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write(png);
    }
    QCOMPARE(WebEditor::droppedPicturePath(png), dir.filePath(expected + name));
}

void TestEditorPaste::readRightAfterADropHasThePicture_data()
{
    QTest::addColumn<bool>("asData"); // picture data instead of a file
    QTest::newRow("picture file") << false;
    QTest::newRow("picture data") << true;
}

// From the drop until the editor shows the picture, a bar over the view says that it is
// coming; whatever reads the page in the meantime (a save) gets the page with the picture.
void TestEditorPaste::readRightAfterADropHasThePicture()
{
    QFETCH(bool, asData);
    QTemporaryDir dir;
    AppPaths::setDataFolder(dir.filePath(QStringLiteral("daten")));
    auto restore = qScopeGuard([] { AppPaths::setDataFolder(QString()); });
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString file = dir.filePath(QStringLiteral("gross.png"));
    QVERIFY(picture.save(file));
    load(*m_editor, QStringLiteral("<p>eins</p>"));
    QMimeData data;
    if (asData)
        data.setImageData(picture);
    else
        data.setUrls({ QUrl::fromLocalFile(file) });
    QVERIFY(dropOn(*m_editor, data));
    // At once, before the event loop has run.
    auto *bar = m_editor->view()->findChild<QWidget *>(QStringLiteral("dropProgress"));
    QVERIFY(bar && bar->isVisible());
    QVERIFY2(m_editor->bodyInnerHTML().startsWith(QStringLiteral("<p><img src=\"file:")), qPrintable(m_editor->bodyInnerHTML()));
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 20000);
    QCOMPARE(pictureWidthShown(*m_editor), picture.width());
}

// Many picture files dropped at once are in the page whatever reads it right after the drop (a
// save), in their order; a file whose name is not valid UTF-8 (the program cannot name it as a
// file) is not left out silently: the editor names it.
void TestEditorPaste::dropOfManyFilesIsReadWhole()
{
    QTemporaryDir dir;
    AppPaths::setDataFolder(dir.filePath(QStringLiteral("daten")));
    auto restore = qScopeGuard([] { AppPaths::setDataFolder(QString()); });
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QList<QUrl> urls;
    for (int i = 0; i < 10; ++i) {
        const QString file = dir.filePath(QStringLiteral("bild %1.png").arg(i));
        QVERIFY(picture.save(file));
        urls << QUrl::fromLocalFile(file);
    }
    // A name in Latin-1, as an older file system or a copied archive leaves it.
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    const QByteArray raw = QFile::encodeName(dir.path()) + QByteArray("/gr\xfc\xdf.png");
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    auto remove = qScopeGuard([raw] { ::unlink(raw.constData()); }); // a name QTemporaryDir cannot give
    QCOMPARE(::write(fd, png.constData(), size_t(png.size())), ssize_t(png.size()));
    ::close(fd);
    urls.insert(5, QUrl::fromEncoded("file://" + raw.toPercentEncoding("/")));

    load(*m_editor, QStringLiteral("<p>eins</p>"));
    QSignalSpy refused(m_editor, &HtmlEditor::dropRefused);
    QMimeData data;
    data.setUrls(urls);
    QVERIFY(dropOn(*m_editor, data));
    const QString body = m_editor->bodyInnerHTML(); // at once, as a save reads it
    for (int i = 0; i < 10; ++i)
        QVERIFY2(body.contains(QStringLiteral("bild%20%1.png").arg(i)), qPrintable(body));
    QVERIFY2(body.indexOf(QStringLiteral("bild%204.png")) < body.indexOf(QStringLiteral("bild%205.png")), qPrintable(body));
    QTRY_COMPARE(refused.size(), 1);
    const QStringList names = refused.at(0).at(0).toStringList();
    QCOMPARE(names.size(), 1);
    QVERIFY2(names.at(0).startsWith(QStringLiteral("gr")) && names.at(0).endsWith(QStringLiteral(".png")), qPrintable(names.at(0)));
}

QTEST_MAIN(TestEditorPaste)
#include "tst_editorpaste.moc"
