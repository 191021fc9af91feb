// The real editor on Qt WebEngine, headless: commands against the HTML they leave,
// statuses, the round trip of a user's page, pictures, scripts, and events.
#include "webeditor.h"

#include "editorselection.h"
#include "engineinput.h"
#include "fakes.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

namespace {

// Tests a web-engine HTML editor by loading body markup, setting a selection, then running
// commands, input, clipboard actions and dialogs and comparing the body HTML, statuses, signals
// and undo history that result. One editor is made in initTestCase and shared by every test; init
// loads an empty page before each test and each data row, so each starts from a freshly loaded
// page. The helpers work against the rendered page: page wraps a body fragment in the bare
// html/head/body shell that DocumentHTML gives back for a page with an empty head, evaluate and
// centreOf read the laid-out page for checks and click targets, and table2x2 builds a fixed
// two-by-two table. Because the editor is shared, tests that change editor-wide settings such as
// the call timeout, grid snapping or the input delay set them back at their end.
QString page(const QString &body) { return QStringLiteral("<html><head></head><body>") + body + QStringLiteral("</body></html>"); }

// Evaluates a script in the editor's world, for looking at the shown page. The
// answer lives as long as the engine may still give it, also after a wait that gave up.
QVariant evaluate(WebEditor &editor, const QString &js)
{
    // Held through a shared_ptr that the callback captures by value, so a late answer after
    // evaluate returned writes into memory the callback still owns.
    struct Answer
    {
        QVariant value;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    // The application world is separate from the page's own scripts, so page scripts and the
    // editor's checks do not see each other's variables.
    editor.view()->page()->runJavaScript(js, QWebEngineScript::ApplicationWorld, [answer](const QVariant &v) {
        answer->value = v;
        answer->done = true;
    });
    // qWaitFor runs the event loop for up to ten seconds; on a timeout the answer stays an invalid
    // QVariant, which callers read as 0, an empty string or an empty list.
    if (!QTest::qWaitFor([&] { return answer->done; }, 10000))
        qWarning("no answer to %s", qPrintable(js));
    return answer->value;
}

// The centre of an element in the view's coordinates.
QPoint centreOf(WebEditor &editor, const QString &id)
{
    // The script returns a two-number array; a missing id makes the script throw, so no valid
    // answer comes back.
    const QVariantList r = evaluate(editor, QStringLiteral("(function(){ const b = document.getElementById('%1')"
                                                           ".getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; })()")
                                                .arg(id))
                               .toList();
    // Any answer other than two numbers gives a null point, so callers can test for it. Example: a
    // box with left 100 and width 40 gives x = 100 + 20 = 120.
    return r.size() == 2 ? QPoint(qRound(r[0].toDouble()), qRound(r[1].toDouble())) : QPoint();
}

// The attributes go into the first cell only, right after its id, so they need a leading blank: "
// colspan=\"2\"" gives <td id="a" colspan="2">.
QString table2x2(const QString &cellAttrs = QString())
{
    return QStringLiteral("<table border=\"1\"><tbody><tr><td id=\"a\"%1>A</td><td id=\"b\">B</td></tr>"
                          "<tr><td id=\"c\">C</td><td id=\"d\">D</td></tr></tbody></table>")
        .arg(cellAttrs);
}

} // namespace

// QTest runs initTestCase and cleanupTestCase once, and init and cleanup around every test
// function and every row of its _data table.
class TestWebEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // The editor is deleted here; the engine input object goes later, with the test object that
    // owns it.
    void cleanupTestCase() { delete m_editor; }
    void init();
    void cleanup();

    void commands_data();
    void commands();
    void statuses_data();
    void statuses();
    void queries();
    void roundTripKeepsTheUsersPage();
    void longTableIsWholeWhateverAsksFirst_data();
    void longTableIsWholeWhateverAsksFirst();
    void documentRoundTrip();
    void pageGivenAsDocumentComesBackWhole_data();
    void pageGivenAsDocumentComesBackWhole();
    void scriptsInThePageNeverRun();
    void pressedPictureIsTheSelectedElement();
    void pressesReachTheOwnerFirst();
    void enterKeepsIdsUnique_data();
    void enterKeepsIdsUnique();
    void commandChangeCountsAsChange();
    void elementAccess();
    void programChangesAreUndoSteps();
    void pasteKeepsMarkupAsWritten();
    void pasteReplacesTheSelection_data();
    void pasteReplacesTheSelection();
    void pictureAddressedByFileShows();
    void displayStylesStayOutOfThePage();
    void loadAndSaveFile();
    void contextMenuOnAPicture();
    void dragOnTheGrid();
    void hiddenEditorWorks();
    void handlersMayUseTheEditor();
    void clipboardAndUndo();
    void clipboardCarriesNoDisplayStyles_data();
    void clipboardCarriesNoDisplayStyles();
    void pasteFromAnotherProgram_data();
    void pasteFromAnotherProgram();
    void typedInputIsTakenWhole_data();
    void typedInputIsTakenWhole();
    void editingLeavesNoDisplayStyles_data();
    void editingLeavesNoDisplayStyles();
    void dialogsGoThroughThePrompter();
    void fontDialogStartsFromTheSelection_data();
    void fontDialogStartsFromTheSelection();
    void callFromAQueuedHandlerIsAnswered();

private:
    // Loads a body fragment through setDocumentHTML and waits until the editor is ready and
    // DocumentComplete has been seen; a QVERIFY failure here returns only from load, not from the
    // calling test.
    void load(const QString &body);
    // Made in initTestCase before the editor; typedInputIsTakenWhole sets its delay per row and
    // expects its held count to rise while keys are delayed.
    std::unique_ptr<SlowEngineInput> m_engineInput;
    // A raw pointer owned by this test; cleanupTestCase deletes it.
    WebEditor *m_editor = nullptr;
};

void TestWebEditor::initTestCase()
{
    m_engineInput = std::make_unique<SlowEngineInput>();
    // One editor for the whole run: the shell loads once, as in the program.
    m_editor = new WebEditor;
    // A fixed view size keeps the layout, and so the click and drag positions the mouse tests
    // compute from it, the same on every run.
    m_editor->widget()->resize(800, 600);
    // Shown because the click, drag and typing tests send real mouse and key events to the view's
    // focus proxy; hiddenEditorWorks checks a never-shown editor apart from this one.
    m_editor->widget()->show();
    // A failure in initTestCase stops the whole run, since every test needs the loaded shell.
    QVERIFY(m_editor->waitUntilReady());
}

// Every test and every data row starts from a freshly loaded empty body, which also leaves the
// editor clean and without undo steps (see clipboardAndUndo).
void TestWebEditor::init() { load(QString()); }

void TestWebEditor::cleanup()
{
    // Only on a failure: prints the body the editor holds now, which the comparison messages may
    // have cut short; noquote keeps its quotes unescaped.
    if (QTest::currentTestFailed())
        qDebug().noquote() << "body now:" << m_editor->bodyInnerHTML();
}

void TestWebEditor::load(const QString &body)
{
    // The spy is made before the load starts so that a DocumentComplete sent during
    // setDocumentHTML or during the wait is counted.
    QSignalSpy complete(m_editor, &HtmlEditor::DocumentComplete);
    m_editor->setDocumentHTML(page(body));
    // Loading is asynchronous: Busy must already be true after the call, so the wait below waits
    // for this load and not for the state left by an earlier one.
    QVERIFY(m_editor->Busy());
    QVERIFY(m_editor->waitUntilReady());
    // The signal may have come during the wait already; only if not does the test wait up to five
    // seconds more.
    QVERIFY(complete.size() >= 1 || complete.wait(5000));
}

void TestWebEditor::commands_data()
{
    // Each row names a command, its argument, the body to load, a selection string handed to
    // select as it stands, and the exact body expected afterwards.
    QTest::addColumn<int>("command");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("expected");

    // An invalid QVariant, passed to the commands that take no argument.
    const QVariant none;
    QTest::newRow("bold") << int(DECMD_BOLD) << none << "<p>one two</p>" << "find:two"
                          << "<p>one <b>two</b></p>";
    // Bold inside a b element switches it off only for the selection: the b is split and "two" is
    // left outside it.
    QTest::newRow("bold off inside b") << int(DECMD_BOLD) << none << "<p><b>one two</b></p>" << "find:two"
                                       << "<p><b>one </b>two</p>";
    QTest::newRow("italic") << int(DECMD_ITALIC) << none << "<p>one two</p>" << "find:one"
                            << "<p><i>one</i> two</p>";
    QTest::newRow("underline") << int(DECMD_UNDERLINE) << none << "<p>one two</p>" << "find:two"
                               << "<p>one <u>two</u></p>";
    // Font commands write presentational font elements rather than style attributes.
    QTest::newRow("font name as font element") << int(DECMD_SETFONTNAME) << QVariant(QStringLiteral("Arial"))
                                               << "<p>one two</p>" << "find:two"
                                               << "<p>one <font face=\"Arial\">two</font></p>";
    QTest::newRow("font size") << int(DECMD_SETFONTSIZE) << QVariant(5) << "<p>one two</p>" << "find:one"
                               << "<p><font size=\"5\">one</font> two</p>";
    // The colour is given in capitals and comes back in lower case: #0000FF is stored as #0000ff.
    QTest::newRow("colour") << int(DECMD_SETFORECOLOR) << QVariant(QStringLiteral("#0000FF")) << "<p>one two</p>"
                            << "find:two" << "<p>one <font color=\"#0000ff\">two</font></p>";
    QTest::newRow("centre") << int(DECMD_JUSTIFYCENTER) << none << "<p>one</p>" << "caret:one"
                            << "<p align=\"center\">one</p>";
    // The alignment value is replaced in place, and the paragraph's style attribute stays as it
    // was.
    QTest::newRow("right keeps other styles") << int(DECMD_JUSTIFYRIGHT) << none
                                              << "<p align=\"center\" style=\"color: red;\">one</p>" << "caret:one"
                                              << "<p align=\"right\" style=\"color: red;\">one</p>";
    QTest::newRow("numbered list") << int(DECMD_ORDERLIST) << none << "<p>one</p>" << "caret:one"
                                   << "<ol><li>one</li></ol>";
    QTest::newRow("bulleted list") << int(DECMD_UNORDERLIST) << none << "<p>one</p>" << "caret:one"
                                   << "<ul><li>one</li></ul>";
    // A list made from a heading goes inside the heading, which keeps its id.
    QTest::newRow("numbered list in the heading") << int(DECMD_ORDERLIST) << none
                                                  << "<h3 id=\"ueberschrift\">Kopf</h3><p>Text</p>" << "caret:Kopf"
                                                  << "<h3 id=\"ueberschrift\"><ol><li>Kopf</li></ol></h3><p>Text</p>";
    // Block formats are chosen by display name: "Heading 2" gives an h2.
    QTest::newRow("block format") << int(DECMD_SETBLOCKFMT) << QVariant(QStringLiteral("Heading 2"))
                                  << "<p>one</p>" << "caret:one" << "<h2>one</h2>";
    QTest::newRow("hyperlink") << int(DECMD_HYPERLINK) << QVariant(QStringLiteral("http://example.org/"))
                               << "<p>one two</p>" << "find:two"
                               << "<p>one <a href=\"http://example.org/\">two</a></p>";
    // The picture goes in at the caret, before the text "one".
    QTest::newRow("picture at the caret") << int(DECMD_IMAGE) << QVariant(QStringLiteral("file:///tmp/x.jpg"))
                                          << "<p>one</p>" << "caret:one"
                                          << "<p><img src=\"file:///tmp/x.jpg\">one</p>";

    // Two rows by three columns gives six cells, each with CellAttrs; the unquoted border=1 and
    // cellPadding=2 come back quoted with lower-case names, and the & of the caption is escaped as
    // &amp;.
    InsertTableParam param;
    param.NumRows = 2;
    param.NumCols = 3;
    param.TableAttrs = QStringLiteral("border=1 cellPadding=2 width=\"50%\"");
    param.CellAttrs = QStringLiteral("valign=top");
    param.Caption = QStringLiteral("Preise & Maße");
    QTest::newRow("insert table")
        << int(DECMD_INSERTTABLE) << QVariant::fromValue(param) << "<div>x</div>" << "caret:x"
        << "<div><table border=\"1\" cellpadding=\"2\" width=\"50%\"><caption>Preise &amp; Maße</caption><tbody>"
           "<tr><td valign=\"top\"></td><td valign=\"top\"></td><td valign=\"top\"></td></tr>"
           "<tr><td valign=\"top\"></td><td valign=\"top\"></td><td valign=\"top\"></td></tr></tbody></table>x</div>";
    // A one-by-one table with only a border attribute, for the case where the caret stands inside
    // a paragraph.
    InsertTableParam small;
    small.NumRows = 1;
    small.NumCols = 1;
    small.TableAttrs = QStringLiteral("border=0");
    // The table cannot stand inside a p, so the paragraph is split at the caret: "one " stays
    // before the table and "two" goes into a new p after it.
    QTest::newRow("insert table splits the paragraph")
        << int(DECMD_INSERTTABLE) << QVariant::fromValue(small) << "<p>one two</p>" << "caret:two"
        << "<p>one </p><table border=\"0\"><tbody><tr><td></td></tr></tbody></table><p>two</p>";

    // A new row goes above the caret's row, with as many cells as that row and without ids.
    QTest::newRow("insert row above") << int(DECMD_INSERTROW) << none << table2x2() << "in:c"
                                      << "<table border=\"1\"><tbody><tr><td id=\"a\">A</td><td id=\"b\">B</td></tr>"
                                         "<tr><td></td><td></td></tr>"
                                         "<tr><td id=\"c\">C</td><td id=\"d\">D</td></tr></tbody></table>";
    // A's rowspan grows from 2 to 3 because the new row passes through its span; the new row needs
    // only one cell, since A already covers the first column.
    QTest::newRow("insert row keeps cell attributes and spans")
        << int(DECMD_INSERTROW) << none
        << "<table><tbody><tr><td id=\"a\" rowspan=\"2\">A</td><td id=\"b\" bgcolor=\"red\">B</td></tr>"
           "<tr><td id=\"d\">D</td></tr></tbody></table>"
        << "in:d"
        << "<table><tbody><tr><td id=\"a\" rowspan=\"3\">A</td><td id=\"b\" bgcolor=\"red\">B</td></tr>"
           "<tr><td></td></tr><tr><td id=\"d\">D</td></tr></tbody></table>";
    // A new column goes left of the caret's column, one empty cell in each row.
    QTest::newRow("insert column left") << int(DECMD_INSERTCOL) << none << table2x2() << "in:b"
                                        << "<table border=\"1\"><tbody><tr><td id=\"a\">A</td><td></td><td id=\"b\">B</td></tr>"
                                           "<tr><td id=\"c\">C</td><td></td><td id=\"d\">D</td></tr></tbody></table>";
    // The new column passes through the cell spanning two columns, so its colspan grows from 2 to
    // 3 instead of a cell being added in the first row.
    QTest::newRow("insert column widens a spanning cell")
        << int(DECMD_INSERTCOL) << none
        << "<table><tbody><tr><td id=\"a\" colspan=\"2\">A</td></tr><tr><td id=\"c\">C</td><td id=\"d\">D</td></tr></tbody></table>"
        << "in:d"
        << "<table><tbody><tr><td id=\"a\" colspan=\"3\">A</td></tr><tr><td id=\"c\">C</td><td></td><td id=\"d\">D</td></tr></tbody></table>";
    // Only the caret's row gets a new cell, before d, so the rows end up with different lengths.
    QTest::newRow("insert cell") << int(DECMD_INSERTCELL) << none << table2x2() << "in:d"
                                 << "<table border=\"1\"><tbody><tr><td id=\"a\">A</td><td id=\"b\">B</td></tr>"
                                    "<tr><td id=\"c\">C</td><td></td><td id=\"d\">D</td></tr></tbody></table>";
    // The caret's row goes whole, leaving only the second row.
    QTest::newRow("delete row") << int(DECMD_DELETEROWS) << none << table2x2() << "in:a"
                                << "<table border=\"1\"><tbody><tr><td id=\"c\">C</td><td id=\"d\">D</td></tr></tbody></table>";
    // A spans into the second row, so deleting the first row moves A down into the remaining row,
    // with its rowspan dropped.
    QTest::newRow("delete row moves a spanning cell down")
        << int(DECMD_DELETEROWS) << none
        << "<table><tbody><tr><td id=\"a\" rowspan=\"2\">A</td><td id=\"b\">B</td></tr><tr><td id=\"d\">D</td></tr></tbody></table>"
        << "in:b"
        << "<table><tbody><tr><td id=\"a\">A</td><td id=\"d\">D</td></tr></tbody></table>";
    // Deleting the only row removes the whole table and leaves the paragraph.
    QTest::newRow("delete the last row removes the table")
        << int(DECMD_DELETEROWS) << none << "<p>x</p><table><tbody><tr><td id=\"a\">A</td></tr></tbody></table>"
        << "in:a" << "<p>x</p>";
    QTest::newRow("delete column") << int(DECMD_DELETECOLS) << none << table2x2() << "in:b"
                                   << "<table border=\"1\"><tbody><tr><td id=\"a\">A</td></tr>"
                                      "<tr><td id=\"c\">C</td></tr></tbody></table>";
    // The spanning cell narrows from colspan 2 to 1, and the attribute is removed rather than
    // written as 1.
    QTest::newRow("delete column narrows a spanning cell")
        << int(DECMD_DELETECOLS) << none
        << "<table><tbody><tr><td id=\"a\" colspan=\"2\">A</td></tr><tr><td id=\"c\">C</td><td id=\"d\">D</td></tr></tbody></table>"
        << "in:d"
        << "<table><tbody><tr><td id=\"a\">A</td></tr><tr><td id=\"c\">C</td></tr></tbody></table>";
    // Only the caret's cell goes; the other row keeps both of its cells.
    QTest::newRow("delete cell") << int(DECMD_DELETECELLS) << none << table2x2() << "in:b"
                                 << "<table border=\"1\"><tbody><tr><td id=\"a\">A</td></tr>"
                                    "<tr><td id=\"c\">C</td><td id=\"d\">D</td></tr></tbody></table>";
    // Merged texts are joined in order, and the first cell keeps its id and gets colspan 2.
    QTest::newRow("merge cells of a row") << int(DECMD_MERGECELLS) << none << table2x2() << "cells:a,b"
                                          << "<table border=\"1\"><tbody><tr><td id=\"a\" colspan=\"2\">AB</td></tr>"
                                             "<tr><td id=\"c\">C</td><td id=\"d\">D</td></tr></tbody></table>";
    // Merging two cells of a three-column table leaves the third column as it was.
    QTest::newRow("merge a block") << int(DECMD_MERGECELLS) << none
                                   << "<table><tbody><tr><td id=\"a\">A</td><td id=\"b\">B</td><td id=\"x\">X</td></tr>"
                                      "<tr><td id=\"c\">C</td><td id=\"d\">D</td><td id=\"y\">Y</td></tr></tbody></table>"
                                   << "cells:a,b"
                                   << "<table><tbody><tr><td id=\"a\" colspan=\"2\">AB</td><td id=\"x\">X</td></tr>"
                                      "<tr><td id=\"c\">C</td><td id=\"d\">D</td><td id=\"y\">Y</td></tr></tbody></table>";
    // Merging all four cells leaves one row with "ABCD" and colspan 2: the emptied second row
    // goes, so no rowspan is needed.
    QTest::newRow("merge whole rows") << int(DECMD_MERGECELLS) << none << table2x2() << "cells:a,d"
                                      << "<table border=\"1\"><tbody><tr><td id=\"a\" colspan=\"2\">ABCD</td></tr></tbody></table>";
    // Splitting drops the colspan; the new cell copies bgcolor but not the id.
    QTest::newRow("split a spanning cell") << int(DECMD_SPLITCELL) << none
                                           << "<table><tbody><tr><td id=\"a\" colspan=\"2\" bgcolor=\"red\">A</td></tr>"
                                              "<tr><td id=\"c\">C</td><td id=\"d\">D</td></tr></tbody></table>"
                                           << "in:a"
                                           << "<table><tbody><tr><td id=\"a\" bgcolor=\"red\">A</td><td bgcolor=\"red\"></td></tr>"
                                              "<tr><td id=\"c\">C</td><td id=\"d\">D</td></tr></tbody></table>";
    // The picture is positioned where it stood in the flow, 8px in from the body's corner, and
    // gets z-index 1.
    QTest::newRow("make absolute") << int(DECMD_MAKE_ABSOLUTE) << none
                                   << "<img id=\"p\" src=\"file:///tmp/none.jpg\" width=\"20\" height=\"10\">"
                                   << "element:p"
                                   << "<img id=\"p\" src=\"file:///tmp/none.jpg\" width=\"20\" height=\"10\" "
                                      "style=\"position: absolute; left: 8px; top: 8px; z-index: 1;\">";
    // On an already positioned element the command works as a toggle and removes the whole style
    // attribute.
    QTest::newRow("absolute again is relative") << int(DECMD_MAKE_ABSOLUTE) << none
                                                << "<img id=\"p\" style=\"position: absolute; left: 8px; top: 50px; z-index: 1;\">"
                                                << "element:p" << "<img id=\"p\">";
    // Bring to front sets the z-index one above the highest one there: 4 + 1 = 5.
    QTest::newRow("bring to front") << int(DECMD_BRING_TO_FRONT) << none
                                    << "<div id=\"x\" style=\"position: absolute; z-index: 1;\">X</div>"
                                       "<div id=\"y\" style=\"position: absolute; z-index: 4;\">Y</div>"
                                    << "caret:X"
                                    << "<div id=\"x\" style=\"position: absolute; z-index: 5;\">X</div>"
                                       "<div id=\"y\" style=\"position: absolute; z-index: 4;\">Y</div>";
    // Send below text gives the z-index -1.
    QTest::newRow("send below text") << int(DECMD_SEND_BELOW_TEXT) << none
                                     << "<div id=\"x\" style=\"position: absolute; z-index: 1;\">X</div>"
                                     << "caret:X" << "<div id=\"x\" style=\"position: absolute; z-index: -1;\">X</div>";
}

// Each command leaves exactly the body HTML the page should hold.
void TestWebEditor::commands()
{
    QFETCH(int, command);
    QFETCH(QVariant, argument);
    QFETCH(QString, html);
    QFETCH(QString, selection);
    QFETCH(QString, expected);

    load(html);
    // A failed selection records a failure inside select, but the test keeps running, so the next
    // line has to return by hand.
    select(*m_editor, selection);
    if (QTest::currentTestFailed())
        return;
    // The message shows the status number actually returned, for a failing row.
    QVERIFY2(isAvailable(m_editor->QueryStatus(command)), qPrintable(QString::number(m_editor->QueryStatus(command))));
    // DONTPROMPTUSER keeps the hyperlink and picture commands from asking; their argument is the
    // answer.
    const QVariant result = m_editor->ExecCommand(command, OLECMDEXECOPT_DONTPROMPTUSER, argument);
    // A refused command answers with an invalid QVariant (see commandChangeCountsAsChange), so a
    // valid result means the command ran.
    QVERIFY(result.isValid());
    // The comparison is exact: attribute order, quoting and entity escaping all count.
    QCOMPARE(m_editor->bodyInnerHTML(), expected);
}

void TestWebEditor::statuses_data()
{
    // Each row gives a command, a body, a selection and the exact status expected.
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("status");

    // A caret inside bold text latches bold just as a selection over the bold text does.
    QTest::newRow("bold inside b") << int(DECMD_BOLD) << "<p>one <b>two</b></p>" << "caret:wo" << int(DECMDF_LATCHED);
    QTest::newRow("bold over b") << int(DECMD_BOLD) << "<p>one <b>two</b></p>" << "find:two" << int(DECMDF_LATCHED);
    // A selection that is partly bold is "ninched": neither on nor off.
    QTest::newRow("bold mixed") << int(DECMD_BOLD) << "<p>one <b>two</b></p>" << "find:one two" << int(DECMDF_NINCHED);
    QTest::newRow("bold plain caret") << int(DECMD_BOLD) << "<p>one two</p>" << "caret:two" << int(DECMDF_ENABLED);
    // An empty selection string, right after a load.
    QTest::newRow("bold at start, no selection") << int(DECMD_BOLD) << "<p>one</p>" << "" << int(DECMDF_ENABLED);
    QTest::newRow("italic mixed") << int(DECMD_ITALIC) << "<p><i>one</i> two</p>" << "find:one two" << int(DECMDF_NINCHED);
    QTest::newRow("underline") << int(DECMD_UNDERLINE) << "<p><u>one</u></p>" << "caret:ne" << int(DECMDF_LATCHED);
    // Text commands are disabled while a picture is the selection.
    QTest::newRow("bold on a picture") << int(DECMD_BOLD) << "<img id=\"p\">" << "element:p" << int(DECMDF_DISABLED);
    QTest::newRow("numbered list inside ol") << int(DECMD_ORDERLIST) << "<ol><li>one</li></ol>" << "caret:one" << int(DECMDF_LATCHED);
    // Inside an ordered list the bullet command is only enabled, not latched.
    QTest::newRow("bullets inside ol") << int(DECMD_UNORDERLIST) << "<ol><li>one</li></ol>" << "caret:one" << int(DECMDF_ENABLED);
    // Outdent needs indentation to take away: disabled in a plain paragraph, enabled inside a
    // blockquote.
    QTest::newRow("outdent in plain text") << int(DECMD_OUTDENT) << "<p>one</p>" << "caret:one" << int(DECMDF_DISABLED);
    QTest::newRow("outdent in indented text") << int(DECMD_OUTDENT) << "<blockquote>one</blockquote>" << "caret:one" << int(DECMDF_ENABLED);
    QTest::newRow("centred") << int(DECMD_JUSTIFYCENTER) << "<p align=\"center\">one</p>" << "caret:one" << int(DECMDF_LATCHED);
    // Cut needs selected content; a bare caret disables it.
    QTest::newRow("cut without selection") << int(DECMD_CUT) << "<p>one</p>" << "caret:one" << int(DECMDF_DISABLED);
    QTest::newRow("cut with selection") << int(DECMD_CUT) << "<p>one</p>" << "find:one" << int(DECMDF_ENABLED);
    QTest::newRow("insert row outside a table") << int(DECMD_INSERTROW) << "<p>one</p>" << "caret:one" << int(DECMDF_DISABLED);
    QTest::newRow("insert row in a cell") << int(DECMD_INSERTROW) << table2x2() << "in:d" << int(DECMDF_ENABLED);
    // Merging needs at least two cells: one cell disables it.
    QTest::newRow("merge one cell") << int(DECMD_MERGECELLS) << table2x2() << "in:a" << int(DECMDF_DISABLED);
    QTest::newRow("merge two cells") << int(DECMD_MERGECELLS) << table2x2() << "cells:a,b" << int(DECMDF_ENABLED);
    QTest::newRow("merge an L shape") << int(DECMD_MERGECELLS) << table2x2() << "cells:a,c" << int(DECMDF_DISABLED);
    // Only a cell with a span can be split.
    QTest::newRow("split a plain cell") << int(DECMD_SPLITCELL) << table2x2() << "in:a" << int(DECMDF_DISABLED);
    QTest::newRow("split a spanning cell") << int(DECMD_SPLITCELL) << table2x2(QStringLiteral(" colspan=\"2\"")) << "in:a" << int(DECMDF_ENABLED);
    // Positioning is offered for a selected picture, not for text; an already positioned picture
    // shows it latched.
    QTest::newRow("positioning on text") << int(DECMD_MAKE_ABSOLUTE) << "<p>one</p>" << "caret:one" << int(DECMDF_DISABLED);
    QTest::newRow("positioning on a picture") << int(DECMD_MAKE_ABSOLUTE) << "<img id=\"p\">" << "element:p" << int(DECMDF_ENABLED);
    QTest::newRow("positioning on a positioned picture") << int(DECMD_MAKE_ABSOLUTE) << "<img id=\"p\" style=\"position:absolute\">" << "element:p" << int(DECMDF_LATCHED);
    QTest::newRow("picture command on a picture") << int(DECMD_IMAGE) << "<img id=\"p\">" << "element:p" << int(DECMDF_ENABLED);
    // The z-order and lock commands need a positioned element: enabled only with
    // position:absolute.
    QTest::newRow("z-order of a flowing picture") << int(DECMD_SEND_TO_BACK) << "<img id=\"p\">" << "element:p" << int(DECMDF_DISABLED);
    QTest::newRow("z-order of a positioned picture") << int(DECMD_SEND_TO_BACK) << "<img id=\"p\" style=\"position:absolute\">" << "element:p" << int(DECMDF_ENABLED);
    QTest::newRow("lock of a positioned picture") << int(DECMD_LOCK_ELEMENT) << "<img id=\"p\" style=\"position:absolute\">" << "element:p" << int(DECMDF_ENABLED);
    // A number that is no command gives NOTSUPPORTED, not DISABLED.
    QTest::newRow("unknown command") << 4711 << "<p>one</p>" << "caret:one" << int(DECMDF_NOTSUPPORTED);
}

// Statuses are read from the cache: right after the selection moved, at once.
void TestWebEditor::statuses()
{
    QFETCH(int, command);
    QFETCH(QString, html);
    QFETCH(QString, selection);
    QFETCH(int, status);

    load(html);
    select(*m_editor, selection);
    if (QTest::currentTestFailed())
        return;
    // Asked right after the selection with no wait between.
    QCOMPARE(m_editor->QueryStatus(command), status);
}

void TestWebEditor::queries()
{
    load(QStringLiteral("<h3 id=\"h\">Title</h3><p><font face=\"Verdana\" size=\"4\">one</font> "
                        "<font face=\"Arial\" size=\"2\">two</font></p>"));
    // The block format names are a fixed list of 15.
    QCOMPARE(m_editor->ExecCommand(DECMD_GETBLOCKFMTNAMES, 2).toStringList().size(), 15);
    select(*m_editor, QStringLiteral("caret:itle"));
    QCOMPARE(m_editor->QueryStatus(DECMD_GETBLOCKFMT), int(DECMDF_ENABLED));
    // Block formats are reported by the same display names SETBLOCKFMT takes: an h3 reads as
    // "Heading 3", a p as "Normal".
    QCOMPARE(m_editor->ExecCommand(DECMD_GETBLOCKFMT, 2).toString(), QStringLiteral("Heading 3"));
    select(*m_editor, QStringLiteral("find:one"));
    // Font name and size come from the font element around the selection: face Verdana and size 4.
    QCOMPARE(m_editor->ExecCommand(DECMD_GETFONTNAME, 2).toString(), QStringLiteral("Verdana"));
    QCOMPARE(m_editor->ExecCommand(DECMD_GETFONTSIZE, 2).toInt(), 4);
    QCOMPARE(m_editor->ExecCommand(DECMD_GETBLOCKFMT, 2).toString(), QStringLiteral("Normal"));
    // Mixed fonts: the name and size queries are "ninched", the size answers 0.
    select(*m_editor, QStringLiteral("find:one two"));
    QCOMPARE(m_editor->QueryStatus(DECMD_GETFONTNAME), int(DECMDF_NINCHED));
    QCOMPARE(m_editor->QueryStatus(DECMD_GETFONTSIZE), int(DECMDF_NINCHED));
    // With mixed sizes the size query answers 0.
    QCOMPARE(m_editor->ExecCommand(DECMD_GETFONTSIZE, 2).toInt(), 0);
    // A block format set by name is reported by that name.
    select(*m_editor, QStringLiteral("caret:one"));
    // "Formatted" must come back as "Formatted", the name it was set by.
    QVERIFY(m_editor->ExecCommand(DECMD_SETBLOCKFMT, 2, QStringLiteral("Formatted")).toBool());
    QCOMPARE(m_editor->ExecCommand(DECMD_GETBLOCKFMT, 2).toString(), QStringLiteral("Formatted"));
}

// What comes back is what the user wrote: heading element, tables, marquee,
// comments, unknown elements and attributes, with no trace of the editor.
void TestWebEditor::roundTripKeepsTheUsersPage()
{
    // The body mixes what a user's page may hold: a heading with id and style, &nbsp;, a comment,
    // foreign and unknown attributes, a marquee, a prefixed unknown element, event handlers and a
    // form.
    const QString body = QStringLiteral(
        "<h3 align=\"center\" style=\"font-size:16pt;\" id=\"ueberschrift\">Überschrift</h3>\n"
        "<div align=\"center\">&nbsp;</div>"
        "<!-- Kommentar -->"
        "<table border=\"0\" width=\"100%\" data-x=\"1\"><tbody><tr><td bgcolor=\"ffeedd\" gvrid=\"7\">Zelle</td></tr></tbody></table>"
        "<marquee behavior=\"alternate\">Laufschrift</marquee>"
        "<gvr:thumb art=\"x\">unbekannt</gvr:thumb>"
        "<p class=\"k\" onclick=\"tuwas()\">Text <img src=\"file:///tmp/bild.jpg\" alt=\"Bild\" unknownattr=\"wert\"></p>"
        "<form name=\"form12\"><input type=\"button\" value=\"Kaufen\" onclick=\"kaufen(12)\"></form>");
    load(body);
    // Every display option is switched on before reading, so the comparison below proves that none
    // of them shows up in the page's HTML.
    m_editor->setShowBorders(true);
    m_editor->setShowDetails(true);
    m_editor->setDisplayColors(QStringLiteral("#ffeedd"), QStringLiteral("#000000"));
    m_editor->setDisplayStyleSheet({ { QStringLiteral("p"), QStringLiteral("font-size: 10pt") } });
    // Move the selection around, including an element selection.
    select(*m_editor, QStringLiteral("find:Zelle"));
    // value(0) gives a null element if there is no picture, instead of failing on an index.
    const HtmlElement picture = m_editor->images().value(0);
    m_editor->selectElement(picture);
    QCOMPARE(m_editor->selectionType(), QStringLiteral("Control"));

    // Exact equality with the loaded body: display options and the selection add nothing and the
    // engine normalised nothing.
    QCOMPARE(m_editor->bodyInnerHTML(), body);
    // Loading, display options and moving the selection do not make the document dirty.
    QVERIFY(!m_editor->IsDirty());

    // The body read back goes in again unchanged.
    m_editor->setBodyInnerHTML(body);
    QCOMPARE(m_editor->bodyInnerHTML(), body);
    // The editor is shared, so borders and details are switched off again for the later tests.
    m_editor->setShowBorders(false);
    m_editor->setShowDetails(false);
}

void TestWebEditor::longTableIsWholeWhateverAsksFirst_data()
{
    // The two rows differ only in whether the test waits 500 ms after loading before reading.
    QTest::addColumn<bool>("shownFirst"); // the page was drawn before it is asked for
    QTest::newRow("asked at once") << false;
    QTest::newRow("asked after it was shown") << true;
}

// A long table shows its first rows first; whoever asks for the page, at once or later, gets it
// whole, and putting it in is no change of the page.
void TestWebEditor::longTableIsWholeWhateverAsksFirst()
{
    QFETCH(bool, shownFirst);
    QString rows;
    // 500 rows, each with bold text, so the page is long enough to be laid out in parts.
    for (int i = 0; i < 500; ++i)
        rows += QStringLiteral("<tr><td>Zeile %1</td><td><b>fett</b> Text</td></tr>").arg(i);
    const QString body = QStringLiteral("<p>vorher</p><table border=\"1\"><tbody>") + rows
        + QStringLiteral("</tbody></table><table><tbody><tr><td>klein</td></tr></tbody></table><p>nachher</p>");
    // The spy comes before the load so the load itself would be counted; the test expects the
    // paste to be the only change.
    QSignalSpy changes(m_editor, &HtmlEditor::contentChanged);
    load(body);
    if (shownFirst)
        QTest::qWait(500);
    QCOMPARE(m_editor->bodyInnerHTML(), body);
    // 500 rows in the long table plus the one row of the small table: 501.
    QCOMPARE(m_editor->tags(QStringLiteral("tr")).size(), 501);
    // The caret waits at the start of the page.
    m_editor->pasteHTML(QStringLiteral("<i>x</i>"));
    QVERIFY(m_editor->bodyInnerHTML().startsWith(QStringLiteral("<i>x</i><p>vorher</p>")));
    QCOMPARE(changes.size(), 1);
}

void TestWebEditor::documentRoundTrip()
{
    const QString doc = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"de\"><head><title>Seite</title><meta name=\"keywords\" content=\"a,b\">"
        "<style>p { color: red; }</style></head><body bgcolor=\"#ffffff\" text=\"#000000\">"
        "<h3 id=\"ueberschrift\">Kopf</h3></body></html>");
    // The spy is made before the call so a DocumentComplete sent during the load is counted.
    QSignalSpy complete(m_editor, &HtmlEditor::DocumentComplete);
    m_editor->setDocumentHTML(doc);
    QVERIFY(m_editor->waitUntilReady());
    // Exactly one DocumentComplete: the load signals once.
    QVERIFY(complete.size() == 1 || complete.wait());
    // The whole document comes back as it was given, doctype, head and body attributes included.
    QCOMPARE(m_editor->DocumentHTML(), doc);
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<h3 id=\"ueberschrift\">Kopf</h3>"));

    // A new document is the bare shell, the same as page() of an empty body.
    m_editor->NewDocument();
    QVERIFY(m_editor->waitUntilReady());
    QCOMPARE(m_editor->bodyInnerHTML(), QString());
    QCOMPARE(m_editor->DocumentHTML(), QStringLiteral("<html><head></head><body></body></html>"));
}

void TestWebEditor::pageGivenAsDocumentComesBackWhole_data()
{
    QTest::addColumn<QString>("html");
    // The heading is followed by a line break and an empty div, both of which must survive the
    // round trip.
    const QString heading = QStringLiteral("<h3 style=\"font-size:16pt;\" id=\"ueberschrift\">Kopf</h3>\n<div></div>");
    QTest::newRow("comment first") << QStringLiteral("<!-- Kommentar -->") + heading;
    QTest::newRow("style block first") << QStringLiteral("<style>p { color: red; }</style>") + heading;
    QTest::newRow("script first") << QStringLiteral("<script>var a = 1;</script>") + heading;
    // Each row puts something that usually lives in a head before the body content.
    QTest::newRow("base of a new page") << QStringLiteral("<base fontsize=\"2\">") + heading;
    QTest::newRow("title and meta") << QStringLiteral("<title>T</title><meta name=\"x\" content=\"y\">") + heading;
    QTest::newRow("line break first") << QStringLiteral("\n") + heading;
    QTest::newRow("text only") << QStringLiteral("nur Text");
}

// The page store gives a page's HTML as the document; what comes back as the body
// is that page, also when it begins with what a document keeps in its head.
void TestWebEditor::pageGivenAsDocumentComesBackWhole()
{
    QFETCH(QString, html);
    // A fragment given as the whole document, without html, head or body tags.
    m_editor->setDocumentHTML(html);
    QVERIFY(m_editor->waitUntilReady());
    // Head-like elements at its start stay in the body, in order, instead of moving to the head.
    QCOMPARE(m_editor->bodyInnerHTML(), html);
    // The document is then exactly the bare shell around the fragment.
    QCOMPARE(m_editor->DocumentHTML(), page(html));
}

void TestWebEditor::scriptsInThePageNeverRun()
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("ran"));
    // Each element tries to set the title or an attribute a different way: an inline script, an
    // onerror handler, a script inside svg, and a javascript: link.
    load(QStringLiteral("<p id=\"t\">x</p>"
                        "<script>document.title = 'lief'; document.getElementById('t').setAttribute('data-ran', '1');</script>"
                        "<img src=\"nichtda.png\" onerror=\"document.title = 'lief'\">"
                        "<svg><script>document.title = 'lief'</script></svg>"
                        "<a href=\"javascript:document.title='lief'\">link</a>"));
    // Pasted and command-inserted HTML do not run either.
    m_editor->pasteHTML(QStringLiteral("<script>document.title = 'lief'</script><img src=\"y.png\" onerror=\"document.title='lief'\">"));
    // The body is written again with one more onerror image appended, which also reparses the
    // scripts above.
    m_editor->setBodyInnerHTML(m_editor->bodyInnerHTML() + QStringLiteral("<img src=\"z.png\" onerror=\"document.title='lief'\">"));
    // 300 ms gives the failing image loads time to fire their onerror handlers if they could.
    QTest::qWait(300);
    // The title is where each script would have left its mark.
    QVERIFY(m_editor->view()->title() != QStringLiteral("lief"));
    QVERIFY(!m_editor->elementById(QStringLiteral("t")).hasAttribute(QStringLiteral("data-ran")));
    // The scripts are still part of the page.
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("<script>document.title = 'lief';")));

    // A whole document with a load handler and a refresh to elsewhere: nothing runs,
    // and the editor stays where it is.
    const QUrl shell = m_editor->view()->url();
    // The refresh points at another file with no delay, and the body has an onload handler.
    m_editor->setDocumentHTML(QStringLiteral(
        "<html><head><meta http-equiv=\"refresh\" content=\"0; url=file:///etc/hostname\"></head>"
        "<body onload=\"document.title = 'lief'\"><p id=\"t\">x</p></body></html>"));
    QVERIFY(m_editor->waitUntilReady());
    QTest::qWait(300);
    QVERIFY(m_editor->view()->title() != QStringLiteral("lief"));
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<p id=\"t\">x</p>"));
    // Still the shell's URL: the refresh never navigated.
    QCOMPARE(m_editor->view()->url(), shell);
    // The refresh stays in the document's HTML even though it never ran.
    QVERIFY(m_editor->DocumentHTML().contains(QStringLiteral("http-equiv=\"refresh\"")));
}

void TestWebEditor::pressedPictureIsTheSelectedElement()
{
    QTemporaryDir dir;
    // A real 60x40 picture on disk, so the image has a size to click on.
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString file = dir.filePath(QStringLiteral("bild.png"));
    QVERIFY(img.save(file));
    load(QStringLiteral("<p id=\"t\">Text vor dem Bild</p><p><img id=\"pic\" src=\"file://%1\" width=\"60\" height=\"40\"></p>").arg(file));
    const QString before = m_editor->bodyInnerHTML();

    // Mouse and key events go to the view's focus proxy, the widget that actually takes input.
    QWidget *target = m_editor->view()->focusProxy();
    QVERIFY(target);
    const HtmlElement pic = m_editor->elementById(QStringLiteral("pic"));
    const QPoint centre = centreOf(*m_editor, QStringLiteral("pic"));
    // The centre must lie below the first paragraph; a null point from centreOf fails here instead
    // of clicking the wrong place.
    QVERIFY(centre.y() > 20);
    QTest::mouseClick(target, Qt::LeftButton, {}, centre);
    // The selection type is updated asynchronously after the click, hence the timed retry.
    QTRY_COMPARE_WITH_TIMEOUT(m_editor->selectionType(), QStringLiteral("Control"), 5000);
    QCOMPARE(m_editor->selectedElement(), pic);
    QCOMPARE(m_editor->selectedElement().tagName(), QStringLiteral("img"));
    QVERIFY(isAvailable(m_editor->QueryStatus(DECMD_MAKE_ABSOLUTE)));
    QCOMPARE(m_editor->QueryStatus(DECMD_IMAGE), int(DECMDF_ENABLED));
    // The table properties' test: a picture selection is not a caret in a table.
    QCOMPARE(m_editor->caretElement().tagName(), QStringLiteral("p"));
    // A press selects; it changes nothing.
    QCOMPARE(m_editor->bodyInnerHTML(), before);

    // A press on text gives a caret again.
    QTest::mouseClick(target, Qt::LeftButton, {}, centreOf(*m_editor, QStringLiteral("t")));
    // A click on text makes the selection type "None", a bare caret, and clears the selected
    // element.
    QTRY_COMPARE_WITH_TIMEOUT(m_editor->selectionType(), QStringLiteral("None"), 5000);
    QVERIFY(m_editor->selectedElement().isNull());
}

// The owner hears of a press before the engine handles it: the signal has come
// when the press returns, without any event processing in between.
void TestWebEditor::pressesReachTheOwnerFirst()
{
    load(QStringLiteral("<p>one</p>"));
    QWidget *target = m_editor->view()->focusProxy();
    QVERIFY(target);
    // Counters read by the lambdas by reference; they live until the end of the test.
    int mouse = 0, keys = 0;
    QString bodyAtPress;
    // The context object disconnects the lambdas when it goes out of scope, so a failing test
    // leaves no handler on the shared editor.
    QObject handlers; // the handlers go when the test ends, also when it fails
    connect(m_editor, &HtmlEditor::onmousedown, &handlers, [&] { ++mouse; });
    connect(m_editor, &HtmlEditor::onkeypress, &handlers, [&] { ++keys; });
    // (20, 16) lies on the paragraph near the top-left corner of the view.
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(20, 16));
    // Checked straight after mousePress with no qWait, so the signal must be sent during the press
    // itself.
    QCOMPARE(mouse, 1);
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(20, 16));
    QTest::keyPress(target, Qt::Key_X);
    QCOMPARE(keys, 1);
    QTest::keyRelease(target, Qt::Key_X);
    QTest::keyPress(target, Qt::Key_Shift);
    QCOMPARE(keys, 1); // a modifier alone is no key press
    QTest::keyRelease(target, Qt::Key_Shift);
    // The typed key reached the page and counts as a change.
    QTRY_VERIFY_WITH_TIMEOUT(m_editor->bodyInnerHTML().contains(QLatin1Char('x')), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m_editor->IsDirty(), 5000);
}

void TestWebEditor::enterKeepsIdsUnique_data()
{
    // Each row gives the body, the text the caret is put before (empty: the end of the element),
    // the id to look at, and the text the element with that id must hold afterwards.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("caretBefore");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("idHolds");

    const QString heading = QStringLiteral("<h3 style=\"font-size:16pt;\" id=\"ueberschrift\">KopfZeile</h3><p>Text</p>");
    // Enter before "Zeile" leaves "Kopf" with the id and moves "Zeile" into a new block without
    // it.
    QTest::newRow("heading split") << heading << "Zeile" << "ueberschrift" << "Kopf";
    // Enter at the start keeps the whole text "KopfZeile" with the id.
    QTest::newRow("heading, at its start") << heading << "KopfZeile" << "ueberschrift" << "KopfZeile";
    QTest::newRow("div at its end") << "<div id=\"thumbs\">eins</div>" << "" << "thumbs" << "eins";
    // Enter inside the bold part leaves "Kopf" and "fett" with the heading's id.
    QTest::newRow("bold part of a heading") << "<h3 id=\"ueberschrift\">Kopf<b id=\"f\">fettdick</b></h3>" << "dick"
                                            << "ueberschrift" << "Kopffett";
}

// Enter splits the block at the caret; the new part is no second element with the
// id of the old one (the page heading is found by its id).
void TestWebEditor::enterKeepsIdsUnique()
{
    QFETCH(QString, html);
    QFETCH(QString, caretBefore);
    QFETCH(QString, id);
    QFETCH(QString, idHolds);

    load(html);
    if (caretBefore.isEmpty())
        m_editor->placeCaret(m_editor->elementById(id), true);
    else
        select(*m_editor, QStringLiteral("caret:") + caretBefore);
    // The keys only reach the page if the editor has focus.
    m_editor->setEditorFocus();
    QTest::keyClick(m_editor->view()->focusProxy(), Qt::Key_Return);
    // Waits for the Enter to change the body at all.
    QTRY_VERIFY_WITH_TIMEOUT(m_editor->bodyInnerHTML() != html, 5000);
    // A short extra wait so that any follow-up changes of the same Enter are in before the body is
    // read.
    QTest::qWait(50);
    const QString after = m_editor->bodyInnerHTML();
    QStringList ids;
    // The leading blank keeps attributes such as data-id from matching; only the value in quotes
    // is captured.
    static const QRegularExpression idAttribute(QStringLiteral(" id=\"([^\"]*)\""));
    for (auto it = idAttribute.globalMatch(after); it.hasNext();)
        ids << it.next().captured(1);
    // Duplicates shrink the set: two elements both with id ueberschrift give a list of 2 and a set
    // of 1.
    QCOMPARE(ids.size(), QSet<QString>(ids.cbegin(), ids.cend()).size());
    QCOMPARE(m_editor->elementById(id).innerText(), idHolds);
}

void TestWebEditor::commandChangeCountsAsChange()
{
    load(QStringLiteral("<p>one two</p>"));
    QSignalSpy changed(m_editor, &HtmlEditor::contentChanged);
    QVERIFY(!m_editor->IsDirty());
    select(*m_editor, QStringLiteral("find:two"));
    // Moving the selection sends no contentChanged.
    QCOMPARE(changed.size(), 0); // selecting is no change
    QVERIFY(m_editor->ExecCommand(DECMD_BOLD, OLECMDEXECOPT_DONTPROMPTUSER).toBool());
    QCOMPARE(changed.size(), 1);
    QVERIFY(m_editor->IsDirty());
    // A refused command answers nothing and changes nothing.
    QVERIFY(!m_editor->ExecCommand(DECMD_INSERTROW, OLECMDEXECOPT_DODEFAULT).isValid());
    QCOMPARE(changed.size(), 1);
    // A write through an element is a change too; loading a page is none.
    m_editor->elementsByName(QStringLiteral("x")); // nothing found, nothing changed
    QCOMPARE(changed.size(), 1);
    // value(0) is the paragraph; writing one of its attributes counts as one change.
    m_editor->body().children().value(0).setAttribute(QStringLiteral("align"), QStringLiteral("right"));
    QCOMPARE(changed.size(), 2);
    // Loading another page sends no contentChanged and makes the editor clean again.
    load(QStringLiteral("<p>three</p>"));
    QCOMPARE(changed.size(), 2);
    QVERIFY(!m_editor->IsDirty());
}

// Element writes and pastes of the program are steps of the undo history: each call one,
// or one together inside an HtmlEditStep; writing back what was there is none, and a new
// body starts without any.
void TestWebEditor::programChangesAreUndoSteps()
{
    load(QStringLiteral("<p id=\"x\" align=\"left\">eins</p>"));
    const QString start = m_editor->bodyInnerHTML();
    const HtmlElement p = m_editor->elementById(QStringLiteral("x"));
    {
        // The step groups every write made while it exists into one undo step, which closes at the
        // brace below.
        HtmlEditStep step(m_editor);
        p.setAttribute(QStringLiteral("align"), QStringLiteral("right"));
        p.setAttribute(QStringLiteral("title"), QStringLiteral("T"));
        // style properties are written into the style attribute, after the attributes that were
        // set before them.
        p.setStyleProperty(QStringLiteral("color"), QStringLiteral("red"));
    }
    const QString written = m_editor->bodyInnerHTML();
    QCOMPARE(written, QStringLiteral("<p id=\"x\" align=\"right\" title=\"T\" style=\"color: red;\">eins</p>"));
    m_editor->placeCaret(p, true);
    // The paste is a second undo step of its own.
    m_editor->pasteHTML(QStringLiteral("<b>zwei</b>"));
    const QString pasted = m_editor->bodyInnerHTML();
    {
        // The values read, written back: nothing to undo.
        HtmlEditStep step(m_editor);
        // Values equal to the current ones: the closing step records nothing, so the next undo
        // takes back the paste and not this block.
        p.setAttribute(QStringLiteral("title"), QStringLiteral("T"));
        p.setAttribute(QStringLiteral("align"), QStringLiteral("right"));
    }
    // The first undo removes the paste; the second takes back all three writes of the first step
    // at once.
    QVERIFY(m_editor->ExecCommand(DECMD_UNDO, OLECMDEXECOPT_DONTPROMPTUSER).toBool());
    QCOMPARE(m_editor->bodyInnerHTML(), written);
    QVERIFY(m_editor->ExecCommand(DECMD_UNDO, OLECMDEXECOPT_DONTPROMPTUSER).toBool());
    QCOMPARE(m_editor->bodyInnerHTML(), start);
    // Retried because the undo status may be updated after the undo returns.
    QTRY_COMPARE(m_editor->QueryStatus(DECMD_UNDO), int(DECMDF_DISABLED));
    // Two redos bring back both steps, ending at the pasted body.
    QVERIFY(m_editor->ExecCommand(DECMD_REDO, OLECMDEXECOPT_DONTPROMPTUSER).toBool());
    QVERIFY(m_editor->ExecCommand(DECMD_REDO, OLECMDEXECOPT_DONTPROMPTUSER).toBool());
    QCOMPARE(m_editor->bodyInnerHTML(), pasted);

    p.setAttribute(QStringLiteral("align"), QStringLiteral("center"));
    QTRY_COMPARE(m_editor->QueryStatus(DECMD_UNDO), int(DECMDF_ENABLED));
    // A new body drops the undo history at once: the status is disabled without any wait, and an
    // undo is refused.
    m_editor->setBodyInnerHTML(QStringLiteral("<p>neu</p>"));
    QCOMPARE(m_editor->QueryStatus(DECMD_UNDO), int(DECMDF_DISABLED));
    QVERIFY(!m_editor->ExecCommand(DECMD_UNDO, OLECMDEXECOPT_DONTPROMPTUSER).isValid());
}

void TestWebEditor::elementAccess()
{
    load(QStringLiteral("<h3 id=\"ueberschrift\">Kopf <b>fett</b></h3>"
                        "<table id=\"t\" border=\"1\"><tbody><tr id=\"r1\"><td id=\"c1\" BGCOLOR=\"ff0000\">A</td></tr>"
                        "<tr id=\"r2\"><td>B</td></tr></tbody></table>"
                        "<form name=\"form3\"></form><form name=\"andere\"></form><div id=\"thumbs\">alt</div>"));
    // The heading's text, wherever the caret stands in it.
    select(*m_editor, QStringLiteral("caret:ett"));
    const HtmlElement atCaret = m_editor->caretElement();
    QCOMPARE(atCaret.tagName(), QStringLiteral("b"));
    QCOMPARE(atCaret.parentElement().id(), QStringLiteral("ueberschrift"));
    // innerText of the heading takes in the text of its child elements: "Kopf fett".
    QCOMPARE(m_editor->elementById(QStringLiteral("ueberschrift")).innerText(), QStringLiteral("Kopf fett"));

    // From a cell up to its table; the table section is between.
    const HtmlElement cell = m_editor->elementById(QStringLiteral("c1"));
    QCOMPARE(cell.parentElement().id(), QStringLiteral("r1"));
    QCOMPARE(cell.parentElement().parentElement().tagName(), QStringLiteral("tbody"));
    QCOMPARE(cell.parentElement().parentElement().parentElement().id(), QStringLiteral("t"));
    // The tbody between the rows and the table holds both rows.
    QCOMPARE(cell.parentElement().parentElement().children().size(), 2);

    // Attributes: missing is null, names without letter case, removing works.
    QCOMPARE(cell.getAttribute(QStringLiteral("bgcolor")).toString(), QStringLiteral("ff0000"));
    // A missing attribute reads as a null QVariant, not an empty string.
    QVERIFY(cell.getAttribute(QStringLiteral("width")).isNull());
    QVERIFY(!cell.getAttribute(QStringLiteral("id")).isNull());
    // outerHTML gives attribute names in lower case.
    QVERIFY(cell.outerHTML().startsWith(QStringLiteral("<td id=\"c1\" bgcolor=\"ff0000\">")));
    // bgColor in mixed case writes the same bgcolor attribute, which then holds the new value.
    cell.setAttribute(QStringLiteral("bgColor"), QStringLiteral("00ff00"));
    cell.removeAttribute(QStringLiteral("id"));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("<td bgcolor=\"00ff00\">A</td>")));

    // forms() gives the forms in document order, so the first is form3.
    QCOMPARE(m_editor->forms().size(), 2);
    QCOMPARE(m_editor->forms().at(0).getAttribute(QStringLiteral("name")).toString(), QStringLiteral("form3"));
    QCOMPARE(m_editor->elementsByName(QStringLiteral("andere")).size(), 1);
    // tags() on an element searches only inside it: the table's two cells.
    QCOMPARE(m_editor->elementById(QStringLiteral("t")).tags(QStringLiteral("td")).size(), 2);
    QVERIFY(m_editor->elementById(QStringLiteral("nichtda")).isNull());

    // Replacing an element and its content.
    m_editor->elementById(QStringLiteral("thumbs")).setInnerHTML(QStringLiteral("<table><tbody><tr><td>neu</td></tr></tbody></table>"));
    m_editor->forms().at(0).setOuterHTML(QStringLiteral("<form name=\"form3\"><input type=\"submit\"></form>"));
    const QString html = m_editor->bodyInnerHTML();
    QVERIFY(html.contains(QStringLiteral("<div id=\"thumbs\"><table><tbody><tr><td>neu</td></tr></tbody></table></div>")));
    QVERIFY(html.contains(QStringLiteral("<form name=\"form3\"><input type=\"submit\"></form>")));

    // The "12pt" item: the style of the element around the selection.
    select(*m_editor, QStringLiteral("caret:Kopf"));
    // A camel-case property name is written as its hyphenated CSS name, font-size.
    m_editor->caretElement().setStyleProperty(QStringLiteral("fontSize"), QStringLiteral("12pt"));
    QVERIFY(m_editor->bodyInnerHTML().startsWith(QStringLiteral("<h3 id=\"ueberschrift\" style=\"font-size: 12pt;\">")));
    QCOMPARE(m_editor->caretElement().styleProperty(QStringLiteral("font-size")), QStringLiteral("12pt"));
}

void TestWebEditor::pasteKeepsMarkupAsWritten()
{
    load(QStringLiteral("<p>eins zwei</p>"));
    select(*m_editor, QStringLiteral("find:zwei"));
    // selectionText gives the selected text only, without markup.
    QCOMPARE(m_editor->selectionText(), QStringLiteral("zwei"));
    // The paste replaces the selection, and the marquee goes in as written.
    m_editor->pasteHTML(QStringLiteral("<marquee>zwei</marquee>"));
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<p>eins <marquee>zwei</marquee></p>"));

    // An order form with its script call goes in whole, splitting the paragraph.
    load(QStringLiteral("<p>vor nach</p>"));
    select(*m_editor, QStringLiteral("caret:nach"));
    // A form cannot stand inside a p, so the paste splits the paragraph at the caret.
    m_editor->pasteHTML(QStringLiteral("<form name=\"form5\"><input type=\"button\" value=\"Kaufen\" onclick=\"kaufen(5)\"></form>"));
    QCOMPARE(m_editor->bodyInnerHTML(),
             QStringLiteral("<p>vor </p><form name=\"form5\"><input type=\"button\" value=\"Kaufen\" onclick=\"kaufen(5)\"></form><p>nach</p>"));
    // The next paste goes after what was pasted.
    m_editor->pasteHTML(QStringLiteral("<b>B</b>"));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("</form><b>B</b><p>nach</p>")));
}

void TestWebEditor::pasteReplacesTheSelection_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("expected");

    // Each row selects a different part of "eins <b>zwei</b> drei".
    QTest::newRow("from bold text on") << "find:zwei drei" << "<p>eins <marquee>zwei drei</marquee></p>";
    QTest::newRow("up to the end of bold text") << "find:eins zwei" << "<p><marquee>eins zwei</marquee> drei</p>";
    QTest::newRow("the bold text") << "find:zwei" << "<p>eins <marquee>zwei</marquee> drei</p>";
    // Part of the bold word stays bold: "z" keeps its b, and the marquee goes after it, outside
    // the b.
    QTest::newRow("part of the bold text") << "find:wei dr" << "<p>eins <b>z</b><marquee>wei dr</marquee>ei</p>";
}

// The marquee of the Insert menu replaces the selected text: the bold element the
// selection emptied does not stay behind, nor does the marquee go into it.
void TestWebEditor::pasteReplacesTheSelection()
{
    QFETCH(QString, selection);
    QFETCH(QString, expected);

    load(QStringLiteral("<p>eins <b>zwei</b> drei</p>"));
    select(*m_editor, selection);
    // The marquee wraps the text of the selection it replaces.
    m_editor->pasteHTML(QStringLiteral("<marquee>") + m_editor->selectionText() + QStringLiteral("</marquee>"));
    QCOMPARE(m_editor->bodyInnerHTML(), expected);
}

void TestWebEditor::pictureAddressedByFileShows()
{
    QTemporaryDir dir;
    QImage img(33, 21, QImage::Format_RGB32);
    img.fill(Qt::red);
    // A blank in the file name: the file address is written with the blank as it stands.
    const QString file = dir.filePath(QStringLiteral("rot bild.png"));
    QVERIFY(img.save(file));
    load(QStringLiteral("<img id=\"p\" src=\"file://%1\">").arg(file));
    // A picture that loaded has its own size.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(*m_editor, QStringLiteral("document.images[0].naturalWidth")).toInt(), 33, 10000);
}

void TestWebEditor::displayStylesStayOutOfThePage()
{
    load(QStringLiteral("<p>x</p>"));
    m_editor->setDisplayColors(QStringLiteral("#123456"), QStringLiteral("#ffffff"));
    // Selectors and properties in mixed case, with blanks around the colon and after the last
    // semicolon, as they may come from the program's settings.
    m_editor->setDisplayStyleSheet({ { QStringLiteral("p"), QStringLiteral("FONT-SIZE: 10pt") },
                                     { QStringLiteral("A:hover"), QStringLiteral("TEXT-DECORATION: underline;color : #ff0000; ") } });
    // #123456 is rgb(18, 52, 86), since 0x12 = 18, 0x34 = 52 and 0x56 = 86; 10pt is 13.3333px at
    // 96 pixels per inch, 10 * 96 / 72.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(*m_editor, QStringLiteral("getComputedStyle(document.body).backgroundColor + '|' + "
                                                                 "getComputedStyle(document.querySelector('p')).fontSize"))
                                  .toString(),
                              QStringLiteral("rgb(18, 52, 86)|13.3333px"), 10000);
    // The display colours and sheet reach the rendered page but not its HTML.
    QCOMPARE(m_editor->DocumentHTML(), page(QStringLiteral("<p>x</p>")));
}

void TestWebEditor::loadAndSaveFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seite.htm"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Windows-1252 text without a declared charset.
        f.write("<html><head><title>T</title></head><body><p>Gr\xfc\xdf\x65 \x80</p></body></html>");
    }
    QVERIFY(m_editor->LoadDocument(path));
    QVERIFY(m_editor->waitUntilReady());
    // The path is stored as an absolute path.
    QCOMPARE(m_editor->CurrentDocumentPath(), QFileInfo(path).absoluteFilePath());
    // The bytes come back as the decoded text shown here.
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<p>Grüße €</p>"));
    // A character given as a numeric reference, to see below how saving writes it.
    m_editor->pasteHTML(QStringLiteral("&#x263A;"));
    QVERIFY(m_editor->IsDirty());
    const QString copy = dir.filePath(QStringLiteral("kopie.htm"));
    // Saving clears the dirty flag.
    QVERIFY(m_editor->SaveDocument(copy));
    QVERIFY(!m_editor->IsDirty());
    QFile f(copy);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    // The copy holds the same bytes for the same text, so saving keeps the file's encoding.
    QVERIFY2(saved.contains("Gr\xfc\xdf\x65 \x80"), saved.constData());
    // A character the encoding cannot hold is written as a decimal reference: 0x263A is 9786.
    QVERIFY2(saved.contains("&#9786;"), saved.constData());
    // A file that is not there cannot be loaded, and a path in a folder that does not exist cannot
    // be saved.
    QVERIFY(!m_editor->LoadDocument(dir.filePath(QStringLiteral("fehlt.htm"))));
    QVERIFY(!m_editor->SaveDocument(dir.filePath(QStringLiteral("kein/ordner/x.htm"))));

    // A page put in as HTML has no file: saving it cannot overwrite the file before.
    m_editor->setDocumentHTML(QStringLiteral("<h3 id=\"ueberschrift\">Seite</h3>"));
    QVERIFY(m_editor->waitUntilReady());
    // After HTML is set directly the document has no path, so a later save needs a new one.
    QCOMPARE(m_editor->CurrentDocumentPath(), QString());
}

// A right press on a picture selects it; the handler of ShowContextMenu reads the
// picture's statuses and sets the menu; the entry chosen comes back by its index.
void TestWebEditor::contextMenuOnAPicture()
{
    // A picture without a source but with a size, so there is still something to right-click.
    load(QStringLiteral("<p>Text</p><p><img id=\"pic\" width=\"50\" height=\"50\"></p>"));
    QWidget *target = m_editor->view()->focusProxy();
    const QPoint centre = centreOf(*m_editor, QStringLiteral("pic"));

    QString typeSeen;
    int positionSeen = -1;
    QObject handlers; // the handlers go when the test ends, also when it fails
    // Runs while the menu is being prepared: it sees the selection the right press just made and
    // sets the entries.
    connect(m_editor, &HtmlEditor::ShowContextMenu, &handlers, [&] {
        typeSeen = m_editor->selectionType();
        positionSeen = m_editor->QueryStatus(DECMD_MAKE_ABSOLUTE);
        // The texts and the flags are parallel lists; the empty text becomes a separator, shown as
        // "-" below.
        m_editor->SetContextMenu({ QStringLiteral("Ausschneiden"), QString(), QStringLiteral("Bildeigenschaften"),
                                   QStringLiteral("Schatten hinzufügen") },
                                 { CtxMenuGrayed, CtxMenuNormal, CtxMenuNormal, CtxMenuNormal });
    });
    QList<int> chosen;
    connect(m_editor, &HtmlEditor::ContextMenuAction, &handlers, [&](int i) { chosen << i; });
    int mouse = 0, keys = 0;
    connect(m_editor, &HtmlEditor::onmousedown, &handlers, [&] { ++mouse; });
    connect(m_editor, &HtmlEditor::onkeypress, &handlers, [&] { ++keys; });
    QStringList shown;
    QList<bool> enabled;
    // The menu runs its own event loop and blocks the click, so a timer polls every 20 ms for the
    // open popup and works it from inside that loop.
    QTimer picker;
    connect(&picker, &QTimer::timeout, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped before anything else, so the menu is worked only once.
        picker.stop();
        for (QAction *a : menu->actions()) {
            shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
            enabled << a->isEnabled();
        }
        // The last entry is chosen by the keyboard, which is also the key the test checks is not
        // reported as a page key press.
        menu->setActiveAction(menu->actions().constLast());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    picker.start(20);
    QTest::mouseClick(target, Qt::RightButton, {}, centre);
    // The index counts the separator too: the fourth entry is 3.
    QTRY_COMPARE_WITH_TIMEOUT(chosen, QList<int> { 3 }, 5000);
    QCOMPARE(typeSeen, QStringLiteral("Control"));
    // The handler saw the picture as the selection, so positioning was enabled for it.
    QCOMPARE(positionSeen, int(DECMDF_ENABLED));
    QCOMPARE(shown, (QStringList { QStringLiteral("Ausschneiden"), QStringLiteral("-"), QStringLiteral("Bildeigenschaften"),
                                   QStringLiteral("Schatten hinzufügen") }));
    QCOMPARE(enabled.value(0), false);
    // The flags took effect: the greyed first entry is disabled, the third enabled.
    QCOMPARE(enabled.value(2), true);
    // The press on the picture came from the document; the key that chose in the
    // menu did not.
    QCOMPARE(mouse, 1);
    QCOMPARE(keys, 0);
}

// A positioned picture is dragged in steps of the grid; a locked one stays.
void TestWebEditor::dragOnTheGrid()
{
    // A 40x40 picture placed at left 100 and top 100.
    load(QStringLiteral("<img id=\"p\" width=\"40\" height=\"40\" style=\"position: absolute; left: 100px; top: 100px; z-index: 1;\">"));
    QWidget *target = m_editor->view()->focusProxy();
    m_editor->setSnapToGrid(true);
    const QPoint start = centreOf(*m_editor, QStringLiteral("p"));
    // The centre is 100 + 40 / 2 = 120 in each direction.
    QCOMPARE(start, QPoint(120, 120));
    QTest::mousePress(target, Qt::LeftButton, {}, start);
    // A move partway before the final one, as a real drag sends.
    QTest::mouseMove(target, start + QPoint(20, 30));
    QTest::mouseMove(target, start + QPoint(37, 61));
    // Unsnapped, the picture would end at left 137 and top 161; on the grid both become 150.
    QTest::mouseRelease(target, Qt::LeftButton, {}, start + QPoint(37, 61));
    const HtmlElement picture = m_editor->elementById(QStringLiteral("p"));
    QTRY_COMPARE_WITH_TIMEOUT(picture.styleProperty(QStringLiteral("left")), QStringLiteral("150px"), 5000);
    QCOMPARE(picture.styleProperty(QStringLiteral("top")), QStringLiteral("150px"));
    // The drag counts as a change to the page.
    QTRY_VERIFY_WITH_TIMEOUT(m_editor->IsDirty(), 5000);

    m_editor->selectElement(picture);
    // Lock is a toggle that is latched afterwards.
    QVERIFY(m_editor->ExecCommand(DECMD_LOCK_ELEMENT, OLECMDEXECOPT_DONTPROMPTUSER).toBool());
    QCOMPARE(m_editor->QueryStatus(DECMD_LOCK_ELEMENT), int(DECMDF_LATCHED));
    const QPoint moved = centreOf(*m_editor, QStringLiteral("p"));
    QTest::mousePress(target, Qt::LeftButton, {}, moved);
    // An 80-pixel drag of the locked picture leaves it in place.
    QTest::mouseMove(target, moved + QPoint(80, 80));
    QTest::mouseRelease(target, Qt::LeftButton, {}, moved + QPoint(80, 80));
    QTest::qWait(200);
    QCOMPARE(picture.styleProperty(QStringLiteral("left")), QStringLiteral("150px"));
    m_editor->setSnapToGrid(false);

    // The whole drag is one step of the undo history.
    QTRY_VERIFY(isAvailable(m_editor->QueryStatus(DECMD_UNDO)));
    QVERIFY(m_editor->ExecCommand(DECMD_UNDO, OLECMDEXECOPT_DONTPROMPTUSER).toBool());
    // One undo takes the picture back to 100 by 100, both coordinates at once.
    QCOMPARE(picture.styleProperty(QStringLiteral("left")), QStringLiteral("100px"));
    QCOMPARE(picture.styleProperty(QStringLiteral("top")), QStringLiteral("100px"));
    // A second undo is refused, so the history held the drag as one step and nothing from the
    // lock.
    QVERIFY(!m_editor->ExecCommand(DECMD_UNDO, OLECMDEXECOPT_DONTPROMPTUSER).isValid());
}

// The hidden loaders of the picture code are editors that are never shown.
void TestWebEditor::hiddenEditorWorks()
{
    // A second editor on the stack, never shown; it is destroyed at the end of the test.
    WebEditor hidden;
    hidden.setDocumentHTML(page(QStringLiteral("<div id=\"thumbs\">alt</div>")));
    QVERIFY(hidden.waitUntilReady());
    hidden.elementById(QStringLiteral("thumbs")).setInnerHTML(QStringLiteral("<b>neu</b>"));
    QCOMPARE(hidden.bodyInnerHTML(), QStringLiteral("<div id=\"thumbs\"><b>neu</b></div>"));
    // The shown editor is not touched.
    QVERIFY(!m_editor->bodyInnerHTML().contains(QStringLiteral("thumbs")));

    // An editor made with a window goes with it.
    auto *window = new QWidget;
    // The QPointer becomes null once the editor is deleted.
    QPointer<WebEditor> owned = new WebEditor(window);
    QVERIFY(owned->waitUntilReady());
    delete window;
    // Deleting the parent window deleted the editor made with it as its parent.
    QVERIFY(owned.isNull());

    // A view placed into a window that went leaves an editor that answers nothing.
    window = new QWidget;
    // Made without a parent; only its widget is put into the window.
    auto *placed = new WebEditor;
    placed->widget()->setParent(window);
    QVERIFY(placed->waitUntilReady());
    // Deleting the window deletes the view but not the editor.
    delete window;
    // Every call below must cope with the view being gone: empty HTML, an invalid command answer,
    // and a load that does nothing.
    QVERIFY(placed->widget() == nullptr);
    QCOMPARE(placed->bodyInnerHTML(), QString());
    QVERIFY(!placed->ExecCommand(DECMD_BOLD, 2).isValid());
    placed->setDocumentHTML(page(QStringLiteral("x")));
    // The editor itself is deleted by hand, since no window owns it.
    delete placed;

}

// The owner's handlers of the editor's events ask the editor again (the font boxes,
// the Format menu); those questions are answered, not stuck until the time limit.
void TestWebEditor::handlersMayUseTheEditor()
{
    // A question stuck until the limit is answered empty; the limit is sized for a busy machine.
    m_editor->setCallTimeout(60000);
    QStringList seen;
    QObject handlers; // the handlers go when the test ends, also when it fails
    // Each handler asks the editor again from inside the signal and records the answer in seen.
    connect(m_editor, &HtmlEditor::DocumentComplete, &handlers, [&] {
        seen << QStringLiteral("complete:") + m_editor->ExecCommand(DECMD_GETBLOCKFMTNAMES, 2).toStringList().value(0)
                + QLatin1Char(':') + m_editor->elementById(QStringLiteral("h")).innerText();
    });
    connect(m_editor, &HtmlEditor::DisplayChanged, &handlers, [&] {
        seen << QStringLiteral("display:") + m_editor->ExecCommand(DECMD_GETBLOCKFMT, 2).toString();
    });
    connect(m_editor, &HtmlEditor::contentChanged, &handlers, [&] {
        seen << QStringLiteral("changed:") + m_editor->bodyInnerHTML();
    });
    load(QStringLiteral("<h3 id=\"h\">Kopf</h3><p id=\"p\">Absatz</p>"));
    // "Normal" is the first block format name and "Kopf" the heading's text; both answers must be
    // there. The time limit is above the call timeout so that a stuck question shows up as an
    // empty answer rather than a retry timeout.
    QTRY_VERIFY_WITH_TIMEOUT(seen.contains(QStringLiteral("complete:Normal:Kopf")), 120000);

    QWidget *target = m_editor->view()->focusProxy();
    // A click into the heading moves the caret, which sends DisplayChanged.
    QTest::mouseClick(target, Qt::LeftButton, {}, centreOf(*m_editor, QStringLiteral("h")));
    QTRY_VERIFY_WITH_TIMEOUT(seen.contains(QStringLiteral("display:Heading 3")), 120000);
    QTest::keyClick(target, Qt::Key_Z);
    // Exactly one recorded change of the body that starts with the heading.
    QTRY_VERIFY_WITH_TIMEOUT(seen.filter(QStringLiteral("changed:<h3 id=\"h\">")).size() == 1, 120000);
    QVERIFY(seen.filter(QStringLiteral("changed:"))[0].contains(QLatin1Char('z')));
    // No question went unanswered.
    QVERIFY2(!seen.contains(QStringLiteral("display:")), qPrintable(seen.join(QLatin1Char('|'))));
    // Both answers empty would give "complete::".
    QVERIFY(!seen.contains(QStringLiteral("complete::")));
    // The call timeout is set back for the later tests.
    m_editor->setCallTimeout(20000);
}

void TestWebEditor::clipboardAndUndo()
{
    load(QStringLiteral("<p>eins zwei</p>"));
    select(*m_editor, QStringLiteral("find:zwei"));
    // The blank before the cut word is kept as &nbsp;, so it does not collapse at the end of the
    // paragraph.
    QVERIFY(m_editor->ExecCommand(DECMD_CUT, OLECMDEXECOPT_DODEFAULT).isValid());
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<p>eins&nbsp;</p>"));
    // The clipboard's plain text is the cut word.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("zwei"));
    select(*m_editor, QStringLiteral("caret:eins"));
    QVERIFY(isAvailable(m_editor->QueryStatus(DECMD_PASTE)));
    QVERIFY(m_editor->ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid());
    // Pasted at the caret before "eins".
    QVERIFY2(m_editor->bodyInnerHTML().startsWith(QStringLiteral("<p>zwei")), qPrintable(m_editor->bodyInnerHTML()));

    load(QStringLiteral("<p>eins zwei</p>"));
    select(*m_editor, QStringLiteral("find:eins"));
    // Bold is the step that undo takes back and redo brings again.
    QVERIFY(m_editor->ExecCommand(DECMD_BOLD, 2).toBool());
    QCOMPARE(m_editor->QueryStatus(DECMD_UNDO), int(DECMDF_ENABLED));
    QVERIFY(m_editor->ExecCommand(DECMD_UNDO, 0).toBool());
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<p>eins zwei</p>"));
    QVERIFY(m_editor->ExecCommand(DECMD_REDO, 0).toBool());
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<p><b>eins</b> zwei</p>"));
    // After the redo nothing is left to redo.
    QCOMPARE(m_editor->QueryStatus(DECMD_REDO), int(DECMDF_DISABLED));

    // The next page starts without anything to undo: the edits of the last one
    // are not offered.
    load(QStringLiteral("<p>drei</p>"));
    // Loading another page drops the undo history.
    QCOMPARE(m_editor->QueryStatus(DECMD_UNDO), int(DECMDF_DISABLED));
    QVERIFY(!m_editor->ExecCommand(DECMD_UNDO, 0).isValid());
}

void TestWebEditor::clipboardCarriesNoDisplayStyles_data()
{
    // Each row: the command (0 for the keyboard), the body, the selection, the body after pasting
    // at the start of the heading, and the clipboard's plain text.
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("clipboardText");

    // This local string hides the page() helper inside this function.
    const QString page = QStringLiteral("<h3 id=\"ueberschrift\">Kopf</h3><p>eins <b>zwei</b> drei</p>");
    // Cut from inside the bold word on: the pasted part keeps its b, and the paragraph keeps "eins
    // ei".
    QTest::newRow("cut into the heading")
        << int(DECMD_CUT) << page << "find:zwei dr"
        << "<h3 id=\"ueberschrift\"><b>zwei</b> drKopf</h3><p>eins ei</p>" << "zwei dr";
    // Copy leaves the paragraph as it was; the copied part keeps the bold of its surroundings.
    QTest::newRow("copy inside bold keeps the bold")
        << int(DECMD_COPY) << page << "find:wei"
        << "<h3 id=\"ueberschrift\"><b>wei</b>Kopf</h3><p>eins <b>zwei</b> drei</p>" << "wei";
    // The cut text keeps the font element around it, face and colour included, and the paragraph
    // keeps the trailing blank as &nbsp;.
    QTest::newRow("cut inside a font element")
        << int(DECMD_CUT) << "<h3 id=\"ueberschrift\">Kopf</h3><p><font face=\"Arial\" color=\"#ff0000\">rot blau</font></p>"
        << "find:blau"
        << "<h3 id=\"ueberschrift\"><font face=\"Arial\" color=\"#ff0000\">blau</font>Kopf</h3><p><font face=\"Arial\" color=\"#ff0000\">rot&nbsp;</font></p>"
        << "blau";
    // Command 0 means Ctrl+X and Ctrl+V through the keyboard instead of the commands.
    QTest::newRow("cut and paste by the keyboard")
        << 0 << page << "find:zwei dr"
        << "<h3 id=\"ueberschrift\"><b>zwei</b> drKopf</h3><p>eins ei</p>" << "zwei dr";
}

// Cut and copy put the selected markup itself on the clipboard, so pasting it back
// brings neither the display styles of the editor nor the engine's computed styles
// into the page.
void TestWebEditor::clipboardCarriesNoDisplayStyles()
{
    QFETCH(int, command);
    QFETCH(QString, html);
    QFETCH(QString, selection);
    QFETCH(QString, expected);
    QFETCH(QString, clipboardText);

    load(html);
    // Display colours and a style sheet are active, so the engine would see them as the computed
    // style of the selection.
    m_editor->setDisplayColors(QStringLiteral("#ffffee"), QStringLiteral("#000080"));
    m_editor->setDisplayStyleSheet({ { QStringLiteral("p"), QStringLiteral("FONT-SIZE: 10pt") },
                                     { QStringLiteral("p"), QStringLiteral("FONT-FAMILY: Verdana") },
                                     { QStringLiteral("h3"), QStringLiteral("FONT-FAMILY: Verdana") } });
    // Cleared first so that the wait below waits for the new contents and not for something left
    // over.
    QGuiApplication::clipboard()->clear();
    select(*m_editor, selection);
    QWidget *keys = m_editor->view()->focusProxy();
    if (command == 0) {
        // Keyboard shortcuts only reach the page with focus on the editor.
        m_editor->setEditorFocus();
        QTest::keyClick(keys, Qt::Key_X, Qt::ControlModifier);
    } else {
        QVERIFY(m_editor->ExecCommand(command, OLECMDEXECOPT_DODEFAULT).isValid());
    }
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), clipboardText, 5000);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data && data->hasHtml());
    // The clipboard HTML must not contain "style" anywhere: no style attribute and no style
    // element.
    QVERIFY2(!data->html().contains(QStringLiteral("style")), qPrintable(data->html()));
    // The paste goes before the heading's text.
    select(*m_editor, QStringLiteral("caret:Kopf"));
    if (command == 0)
        QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
    else
        QVERIFY(m_editor->ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid());
    QTRY_COMPARE_WITH_TIMEOUT(m_editor->bodyInnerHTML(), expected, 5000);
}

void TestWebEditor::pasteFromAnotherProgram_data()
{
    // The clipboard's HTML; its plain text is always "Text".
    QTest::addColumn<QString>("clipboard"); // text/html
    QTest::addColumn<QString>("expected");

    // Only the part between the StartFragment and EndFragment comments comes in, and the raw
    // character after "gr" is taken as it stands.
    QTest::newRow("browser fragment between markers")
        << "<meta charset=\"utf-8\"><html><body>\n<!--StartFragment--><font color=\"#008000\">gr\u00fcn</font> "
           "<i>kursiv</i><!--EndFragment-->\n</body></html>"
        << "<p><font color=\"#008000\">grün</font> <i>kursiv</i>eins</p>";
    // The leading charset meta goes, while the inline style on b stays.
    QTest::newRow("browser fragment with its character set")
        << "<meta charset='utf-8'><b style=\"color: rgb(0, 0, 255);\">blau</b>"
        << "<p><b style=\"color: rgb(0, 0, 255);\">blau</b>eins</p>";
    // An office program's copy is a whole document: its title, metas and style sheet
    // (paragraph spacing, page size) are the document's, not the text's.
    QTest::newRow("office document")
        << "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<html>\n<head>\n"
           "\t<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>\n\t<title>Brief</title>\n"
           "\t<meta name=\"generator\" content=\"LibreOffice 7.4.7.2 (Linux)\"/>\n"
           "\t<meta name=\"created\" content=\"2026-12-01T10:11:12.123456789\"/>\n"
           "\t<style type=\"text/css\">\n\t\t@page { size: 21cm 29.7cm; margin: 2cm }\n"
           "\t\tp { line-height: 115%; margin-bottom: 0.25cm; background: transparent }\n\t</style>\n</head>\n"
           "<body lang=\"de-DE\" link=\"#000080\" vlink=\"#800000\" dir=\"ltr\"><p style=\"line-height: 100%; "
           "margin-bottom: 0cm\"><font face=\"Liberation Serif, serif\"><b>Fett</b> und <i>kursiv</i></font></p>\n"
           "</body>\n</html>"
        << "<p style=\"line-height: 100%; margin-bottom: 0cm\"><font face=\"Liberation Serif, serif\"><b>Fett</b> und "
           "<i>kursiv</i></font></p>\n\n<p>eins</p>"; // the blanks after its body's end belong to the body
    // The fragment markers win over the document around them, and the style and link inside the
    // fragment are dropped as well.
    QTest::newRow("document with markers and a style sheet in the fragment")
        << "<html><head><style>p { color: red }</style></head><body><!--StartFragment--><style>body { margin: 9em }"
           "</style><link rel=\"stylesheet\" href=\"x.css\"><u>unter</u><!--EndFragment--></body></html>"
        << "<p><u>unter</u>eins</p>";
    // Active content never comes in by an ordinary paste.
    QTest::newRow("scripts, event attributes, frames, plug-ins")
        << "<b onclick=\"alert(1)\" onMouseOver=\"x()\">fett</b><script>document.title = 'lief'</script>"
           "<iframe src=\"https://example.org/\"></iframe><object data=\"film.swf\"></object><embed src=\"film.swf\">"
           "<img src=\"bild.jpg\" onerror=\"alert(2)\"><svg><script>alert(3)</script></svg>"
        << "<p><b>fett</b><img src=\"bild.jpg\">eins</p>";
    // A javascript scheme with a leading blank, an encoded tab and mixed case still loses its
    // href, vbscript loses its href, and the form with a script action goes whole, its input
    // included.
    QTest::newRow("script links")
        << "<a href=\" jav&#x09;aScript:alert(1)\">eins</a> <a href=\"vbscript:msgbox\" name=\"m\">zwei</a> "
           "<a href=\"https://example.org/\">drei</a><form action=\"javascript:alert(2)\"><input type=\"text\"></form>"
        << "<p>eins <a name=\"m\">zwei</a> <a href=\"https://example.org/\">drei</a>eins</p>";
    // A whole document: its head, with refresh, base and script, and the body's onload are
    // dropped, and only the body's content comes in.
    QTest::newRow("hostile document")
        << "<html><head><meta http-equiv=\"refresh\" content=\"0; url=javascript:alert(1)\"><base href=\"https://evil.example/\">"
           "<script src=\"https://evil.example/x.js\"></script></head><body onload=\"alert(2)\"><i>kursiv</i></body></html>"
        << "<p><i>kursiv</i>eins</p>";
}

// What another program copied comes in as its content: the fragment (or the document's body)
// with its inline formatting and its font elements, without the document's head and
// character set, and without anything active.
void TestWebEditor::pasteFromAnotherProgram()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, expected);
    load(QStringLiteral("<p>eins</p>"));
    // setMimeData hands the object over to the clipboard, which deletes it later.
    auto *data = new QMimeData;
    data->setHtml(clipboard);
    // Plain text is offered too: the expected bodies show that the HTML is used and "Text" is not.
    data->setText(QStringLiteral("Text"));
    QGuiApplication::clipboard()->setMimeData(data);
    select(*m_editor, QStringLiteral("caret:eins"));
    QVERIFY(m_editor->ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid());
    QCOMPARE(m_editor->bodyInnerHTML(), expected);
    QVERIFY(m_editor->IsDirty());
    // One step, as every paste.
    QVERIFY(m_editor->ExecCommand(DECMD_UNDO, 0).toBool());
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<p>eins</p>"));
    // Insert HTML is the way to put code in on purpose: it takes the markup as written.
    select(*m_editor, QStringLiteral("caret:eins"));
    // pasteHTML takes the markup as written: the handler and the script stay.
    m_editor->pasteHTML(QStringLiteral("<b onclick=\"kaufen(5)\">x</b><script>kaufen(6)</script>"));
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<p><b onclick=\"kaufen(5)\">x</b><script>kaufen(6)</script>eins</p>"));
}

void TestWebEditor::typedInputIsTakenWhole_data()
{
    QTest::addColumn<QString>("then"); // read, hidden, replaced
    QTest::addColumn<int>("wayMs");    // how long the keys take on the engine's way
    QTest::newRow("read at once") << "read" << 0;
    QTest::newRow("read with the view hidden") << "hidden" << 0;
    QTest::newRow("document replaced at once") << "replaced" << 0;
    // The call overtakes keys still on their way into the document.
    QTest::newRow("read, keys on their way") << "read" << 150;
    QTest::newRow("read with the view hidden, keys on their way") << "hidden" << 150;
    QTest::newRow("document replaced, keys on their way") << "replaced" << 150;
}

// Keys reach the engine on a way of their own: what is typed right before the program reads
// the document is in it, and nothing typed goes into the document that comes next.
void TestWebEditor::typedInputIsTakenWhole()
{
    QFETCH(QString, then);
    QFETCH(int, wayMs);
    const QString typed = QStringLiteral("Jeder Buchstabe zaehlt, auch der letzte: abcdefghijklmnopqrstuvwxyz 0123456789");
    // Sets the delay back to zero when the test leaves, also on a failure, since the input object
    // is shared.
    const auto atOnce = qScopeGuard([this] { m_engineInput->setDelay(0); });
    // Five rounds per row, since the overtaking depends on timing.
    for (int round = 0; round < 5; ++round) {
        // No delay while loading and placing the caret, so only the typing below is delayed.
        m_engineInput->setDelay(0);
        load(QStringLiteral("<p id=\"p\">Anfang</p>"));
        m_editor->setEditorFocus();
        m_editor->placeCaret(m_editor->elementById(QStringLiteral("p")), true);
        m_engineInput->setDelay(wayMs);
        const int heldBefore = m_engineInput->held();
        QTest::keyClicks(m_editor->view()->focusProxy(), typed);
        // With a delay, some keys must still be held back when keyClicks returns, so the read
        // below really does overtake them.
        QVERIFY(wayMs == 0 || m_engineInput->held() > heldBefore);
        if (then == QLatin1String("replaced")) {
            // Replacing the document while keys are on their way: none of them may land in the new
            // one.
            m_editor->setDocumentHTML(page(QStringLiteral("<p>Neu</p>")));
            QVERIFY(m_editor->waitUntilReady());
            QTest::qWait(200);
            QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<p>Neu</p>"));
            QVERIFY(!m_editor->IsDirty());
            // Nothing more to check for this row in this round.
            continue;
        }
        if (then == QLatin1String("hidden"))
            m_editor->widget()->hide();
        // Read at once, while the view is hidden in the hidden rows.
        const QString body = m_editor->bodyInnerHTML();
        // Shown again before the comparison, so a failing row does not leave the shared view
        // hidden.
        m_editor->widget()->show();
        // Every typed character must be in the document, the last one included, appended to
        // "Anfang".
        QCOMPARE(body, QStringLiteral("<p id=\"p\">Anfang") + typed + QStringLiteral("</p>"));
    }
}

void TestWebEditor::editingLeavesNoDisplayStyles_data()
{
    // action is either a key name or the number of a command, as text.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");

    // Backspace at the start of the paragraph joins it to the heading, and no font styles of the
    // display come with the text.
    QTest::newRow("paragraph joined to the heading")
        << "<h3 id=\"ueberschrift\">Kopf</h3><p>Text <b>fett</b></p>" << "caret:Text" << "Backspace"
        << "<h3 id=\"ueberschrift\">KopfText <b>fett</b></h3>";
    QTest::newRow("paragraph joined to a div")
        << "<div align=\"center\">Kopf</div><p>Text <b>fett</b></p>" << "caret:Text" << "Backspace"
        << "<div align=\"center\">KopfText <b>fett</b></div>";
    // After a table, Backspace takes the paragraph apart and leaves its text as bare text.
    QTest::newRow("paragraph taken out after a table")
        << "<table><tbody><tr><td>A</td></tr></tbody></table><p>Text</p>" << "caret:Text" << "Backspace"
        << "<table><tbody><tr><td>A</td></tr></tbody></table>Text";
    QTest::newRow("numbered list")
        << "<h3 id=\"ueberschrift\">Kopf</h3><p>eins <b>zwei</b></p>" << "caret:eins" << QString::number(DECMD_ORDERLIST)
        << "<h3 id=\"ueberschrift\">Kopf</h3><ol><li>eins <b>zwei</b></li></ol>";
    // The font set by command is the same family as the display's; it is still written as a font
    // element, not as a style.
    QTest::newRow("font of the display")
        << "<p>eins zwei</p>" << "find:zwei" << QString::number(DECMD_SETFONTNAME)
        << "<p>eins <font face=\"Verdana\">zwei</font></p>";
}

// The display styles (the site's font and sizes for the editor's view) never come
// into the page through the engine's editing, by the keyboard or by a command.
void TestWebEditor::editingLeavesNoDisplayStyles()
{
    QFETCH(QString, html);
    QFETCH(QString, selection);
    QFETCH(QString, action);
    QFETCH(QString, expected);

    load(html);
    m_editor->setDisplayColors(QStringLiteral("#ffffee"), QStringLiteral("#000080"));
    const QString font = QStringLiteral("FONT-FAMILY: Verdana");
    const QString size = QStringLiteral("FONT-SIZE: 10pt");
    m_editor->setDisplayStyleSheet({ { QStringLiteral("div"), font }, { QStringLiteral("div"), size },
                                     { QStringLiteral("p"), size }, { QStringLiteral("p"), font },
                                     { QStringLiteral("td"), size }, { QStringLiteral("td"), font },
                                     { QStringLiteral("h3"), font } });
    select(*m_editor, selection);
    bool isCommand = false;
    // toInt tells the two kinds apart: "Backspace" is no number, so it is taken as a key.
    const int command = action.toInt(&isCommand);
    if (isCommand) {
        // "Verdana" is passed with every command, as the argument for the font name.
        QVERIFY(m_editor->ExecCommand(command, OLECMDEXECOPT_DONTPROMPTUSER, QStringLiteral("Verdana")).isValid());
    } else {
        m_editor->setEditorFocus();
        // Any key name other than Backspace sends Delete.
        QTest::keyClick(m_editor->view()->focusProxy(), action == QLatin1String("Backspace") ? Qt::Key_Backspace : Qt::Key_Delete);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_editor->bodyInnerHTML(), expected, 5000);
    // The display is back: the paragraph font is the display's again.
    QCOMPARE(evaluate(*m_editor, QStringLiteral("getComputedStyle(document.body).backgroundColor")).toString(),
             QStringLiteral("rgb(255, 255, 238)"));
}

// With option 0 and no argument, find, hyperlink and picture ask their question.
void TestWebEditor::dialogsGoThroughThePrompter()
{
    // The prompter answers the editor's questions from its queues and records the boxes and dialog
    // titles shown, for the lifetime of this test.
    FakePrompter prompter;
    load(QStringLiteral("<p>eins zwei</p>"));
    // Each answer is queued before the command that asks for it.
    prompter.inputs.enqueue(QStringLiteral("zwei"));
    QVERIFY(m_editor->ExecCommand(DECMD_FINDTEXT, OLECMDEXECOPT_DODEFAULT).toBool());
    QCOMPARE(m_editor->selectionText(), QStringLiteral("zwei"));
    prompter.inputs.enqueue(QStringLiteral("http://example.org/"));
    // The link goes around the text the find left selected.
    QVERIFY(m_editor->ExecCommand(DECMD_HYPERLINK, OLECMDEXECOPT_DODEFAULT).toBool());
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<p>eins <a href=\"http://example.org/\">zwei</a></p>"));

    // A text that is nowhere: the control says so.
    prompter.inputs.enqueue(QStringLiteral("drei"));
    // A search for text that is not there still answers, and it shows exactly one message box.
    QVERIFY(m_editor->ExecCommand(DECMD_FINDTEXT, OLECMDEXECOPT_DODEFAULT).isValid());
    QCOMPARE(prompter.boxes.size(), 1);
    QCOMPARE(prompter.boxes.at(0).text, QStringLiteral("Der Suchtext wurde nicht gefunden."));

    // A picture from a file, under its encoded address; cancelling inserts nothing.
    select(*m_editor, QStringLiteral("caret:eins"));
    // The blank in the file name becomes %20 in the file URL.
    prompter.files.enqueue(QStringLiteral("/tmp/bilder/x 1.jpg"));
    QVERIFY(m_editor->ExecCommand(DECMD_IMAGE, OLECMDEXECOPT_DODEFAULT).toBool());
    QVERIFY(m_editor->bodyInnerHTML().startsWith(QStringLiteral("<p><img src=\"file:///tmp/bilder/x%201.jpg\">eins")));
    // An empty file name counts as cancelling: the command answers false and inserts no picture.
    prompter.files.enqueue(QString());
    QCOMPARE(m_editor->ExecCommand(DECMD_IMAGE, OLECMDEXECOPT_DODEFAULT), QVariant(false));
    QCOMPARE(m_editor->images().size(), 1);

    // The picture dialog of a selected picture changes its address.
    m_editor->selectElement(m_editor->images().at(0));
    prompter.inputs.enqueue(QStringLiteral("file:///tmp/bilder/y.jpg"));
    QVERIFY(m_editor->ExecCommand(DECMD_IMAGE, OLECMDEXECOPT_DODEFAULT).toBool());
    QCOMPARE(m_editor->images().at(0).getAttribute(QStringLiteral("src")).toString(), QStringLiteral("file:///tmp/bilder/y.jpg"));
    // Option 2 never asks: without an address there is no link.
    const qsizetype asked = prompter.dialogTitles.size();
    // DONTPROMPTUSER without an argument leaves no address, so the command is refused.
    QVERIFY(!m_editor->ExecCommand(DECMD_IMAGE, OLECMDEXECOPT_DONTPROMPTUSER).isValid());
    QCOMPARE(prompter.dialogTitles.size(), asked);
}

void TestWebEditor::fontDialogStartsFromTheSelection_data()
{
    QTest::addColumn<QString>("html");
    // Each row: the body, the family and points the dialog must show (empty family: not checked),
    // what to choose (empty or 0: as shown), and the body expected.
    QTest::addColumn<QString>("shownFamily"); // the dialog's family at its start (empty: not looked at)
    QTest::addColumn<int>("shownPoints");
    QTest::addColumn<QString>("chooseFamily"); // empty: left as shown
    QTest::addColumn<int>("choosePoints");     // 0: left as shown
    QTest::addColumn<QString>("expected");
    // Size 5 is shown as 18 points.
    const QString serif = QStringLiteral("<p><font face=\"DejaVu Serif\" size=\"5\">Wort</font> Rest</p>");
    QTest::newRow("OK without a change writes nothing")
        << serif << QStringLiteral("DejaVu Serif") << 18 << QString() << 0 << serif;
    // 24 points is written back as size 6.
    QTest::newRow("only the size changed")
        << serif << QStringLiteral("DejaVu Serif") << 18 << QString() << 24
        << QStringLiteral("<p><font face=\"DejaVu Serif\" size=\"6\">Wort</font> Rest</p>");
    // Only the face is rewritten, and it ends up after size in the attribute order.
    QTest::newRow("only the family changed")
        << serif << QStringLiteral("DejaVu Serif") << 18 << QStringLiteral("DejaVu Sans Mono") << 0
        << QStringLiteral("<p><font size=\"5\" face=\"DejaVu Sans Mono\">Wort</font> Rest</p>");
    const QString plain = QStringLiteral("<p>Wort Rest</p>");
    // Plain text starts at 12 points.
    QTest::newRow("plain text, OK without a change") << plain << QString() << 12 << QString() << 0 << plain;
    // The local family name is written as the generic family sans-serif.
    QTest::newRow("plain text, a local alias chosen")
        << plain << QString() << 12 << QStringLiteral("Sans Serif") << 0
        << QStringLiteral("<p><font face=\"sans-serif\">Wort</font> Rest</p>");
}

// The context menu's font dialog starts at the selection's font and size and writes only what
// the user changed there; a family that is only a name of this computer is not written.
void TestWebEditor::fontDialogStartsFromTheSelection()
{
    QFETCH(QString, html);
    QFETCH(QString, shownFamily);
    QFETCH(int, shownPoints);
    QFETCH(QString, chooseFamily);
    QFETCH(int, choosePoints);
    QFETCH(QString, expected);
    load(html);
    select(*m_editor, QStringLiteral("find:Wort"));
    QFont shown;
    bool seen = false;
    // The dialog is modal and blocks ExecCommand, so a timer polls for it and works it from inside
    // its event loop.
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped first, so the dialog is handled only once.
        poll.stop();
        seen = true;
        shown = dialog->currentFont();
        QFont chosen = shown;
        if (!chooseFamily.isEmpty())
            chosen.setFamilies({chooseFamily});
        if (choosePoints)
            chosen.setPointSize(choosePoints);
        dialog->setCurrentFont(chosen);
        // Accepting returns control to ExecCommand, which then writes what changed.
        dialog->accept();
    });
    poll.start();
    QVERIFY(m_editor->ExecCommand(DECMD_FONT, OLECMDEXECOPT_PROMPTUSER).toBool());
    // Fails if the dialog never appeared.
    QVERIFY(seen);
    if (!shownFamily.isEmpty())
        QCOMPARE(shown.family(), shownFamily);
    QCOMPARE(shown.pointSize(), shownPoints);
    // Plain text starts plain, not in some italic or condensed style of the family.
    QVERIFY2(!shown.italic() && shown.weight() == QFont::Normal, qPrintable(shown.toString()));
    QCOMPARE(m_editor->bodyInnerHTML(), expected);
}

// A handler the engine's own work posted (as the context menu is), with more of
// the engine's work queued behind it, asks the editor: the question is answered,
// not left waiting for the time limit. No caret blinks here, so nothing else wakes
// the event loop.
void TestWebEditor::callFromAQueuedHandlerIsAnswered()
{
    load(QStringLiteral("<p>eins</p>"));
    m_editor->setCallTimeout(60000); // stuck, it would be answered empty
    // Without focus no caret blinks, so no timer wakes the event loop while the call waits.
    m_editor->view()->clearFocus();
    // Lets the focus change settle before the scripts below.
    QTest::qWait(100);
    QString seen;
    QWebEnginePage *page = m_editor->view()->page();
    // The first answer's handler queues the question and then sleeps, so the second answer arrives
    // and lines up behind it.
    page->runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld, [&](const QVariant &) {
        QMetaObject::invokeMethod(
            this, [&] { seen = m_editor->bodyInnerHTML(); }, Qt::QueuedConnection);
        QThread::msleep(200); // the next answer arrives meanwhile and waits behind
    });
    // The second answer is the engine's work queued behind the handler.
    page->runJavaScript(QStringLiteral("2"), QWebEngineScript::ApplicationWorld, [](const QVariant &) {});
    // The limit is above the call timeout, so a question stuck until the timeout shows up as an
    // empty answer rather than a retry timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!seen.isNull(), 120000);
    // Set back before the comparison, so a failing comparison does not leave the long timeout on
    // the shared editor.
    m_editor->setCallTimeout(20000);
    QCOMPARE(seen, QStringLiteral("<p>eins</p>"));
}

// Makes the application object, which the widgets and the clipboard need, and runs every private
// slot of TestWebEditor.
QTEST_MAIN(TestWebEditor)
#include "tst_webeditor.moc"
