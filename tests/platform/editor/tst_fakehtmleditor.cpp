// The fake editor that window tests drive: it must record commands, honour
// statuses, keep the body HTML and raise events the way the real control does.
#include "fakehtmleditor.h"

#include <QSignalSpy>
#include <QTest>

// Drives FakeHtmlEditor only through its public API and signals, so each slot checks one behaviour
// that window tests rely on.
class TestFakeHtmlEditor : public QObject
{
    Q_OBJECT
private slots:
    void commandsAreRecordedAndStatusesHonoured();
    void bodyHtmlRoundTrip();
    void loadCompletesAfterwards();
    void elementTree();
    void contextMenuHandshake();
    void elementWritesAreChanges();
    void selectedPictureIsAControlSelection();
};

// Three commands are sent: bold runs and reports true, the disabled row insert returns an invalid
// QVariant, and the font query with option 2 returns the preset value. All three are still
// recorded.
void TestFakeHtmlEditor::commandsAreRecordedAndStatusesHonoured()
{
    FakeHtmlEditor editor;
    QSignalSpy changed(&editor, &HtmlEditor::contentChanged);
    // The statuses map overrides a command's state, and queryValues supplies what a query command
    // returns.
    editor.statuses[DECMD_INSERTROW] = DECMDF_DISABLED;
    editor.queryValues[DECMD_GETFONTNAME] = QStringLiteral("Arial");

    QCOMPARE(editor.ExecCommand(DECMD_BOLD, OLECMDEXECOPT_DONTPROMPTUSER), QVariant(true));
    QVERIFY(!editor.ExecCommand(DECMD_INSERTROW).isValid());
    QCOMPARE(editor.ExecCommand(DECMD_GETFONTNAME, 2).toString(), QStringLiteral("Arial"));

    QCOMPARE(editor.commands.size(), 3);
    // OLECMDEXECOPT_DONTPROMPTUSER is 2, so the first recorded command keeps the option it was
    // called with.
    QCOMPARE(editor.commands[0].option, 2);
    QVERIFY(editor.wasRun(DECMD_INSERTROW));
    // The refused row insert and the font query emit nothing, so one signal is expected.
    QCOMPARE(changed.size(), 1); // only bold changed the document
    QVERIFY(editor.IsDirty());
}

void TestFakeHtmlEditor::bodyHtmlRoundTrip()
{
    FakeHtmlEditor editor;
    // The whole document is given, but bodyInnerHTML returns only what lies inside the body tag,
    // without the body's own bgcolor attribute.
    editor.setDocumentHTML(QStringLiteral("<html><head><title>x</title></head><body bgcolor=\"red\"><p>a</p></body></html>"));
    QCOMPARE(editor.bodyInnerHTML(), QStringLiteral("<p>a</p>"));
    // Replacing the body content must leave the head, here the title, untouched.
    editor.setBodyInnerHTML(QStringLiteral("<h3 id=\"ueberschrift\">T</h3>"));
    QVERIFY(editor.DocumentHTML().contains(QStringLiteral("<title>x</title>")));
    QCOMPARE(editor.body().innerHTML(), QStringLiteral("<h3 id=\"ueberschrift\">T</h3>"));
}

void TestFakeHtmlEditor::loadCompletesAfterwards()
{
    FakeHtmlEditor editor;
    // With autoComplete off, NewDocument stays busy until the test calls completeLoading, which
    // emits DocumentComplete exactly once.
    editor.autoComplete = false;
    QSignalSpy complete(&editor, &HtmlEditor::DocumentComplete);
    editor.NewDocument();
    QVERIFY(editor.Busy());
    editor.completeLoading();
    QVERIFY(!editor.Busy());
    QCOMPARE(complete.size(), 1);
}

void TestFakeHtmlEditor::elementTree()
{
    FakeHtmlEditor editor;
    // addElement takes a tag, attributes, an optional parent and optional inner text. A default
    // parent puts the element at top level.
    HtmlElement table = editor.addElement(QStringLiteral("TABLE"), { { QStringLiteral("border"), QStringLiteral("1") } });
    HtmlElement row = editor.addElement(QStringLiteral("tr"), {}, table);
    HtmlElement cell = editor.addElement(QStringLiteral("td"), { { QStringLiteral("bgColor"), QStringLiteral("ff0000") } }, row, QStringLiteral("x"));
    editor.setCaretElement(cell);

    QCOMPARE(editor.caretElement().tagName(), QStringLiteral("td"));
    QCOMPARE(editor.caretElement().parentElement().parentElement(), table);
    // Attribute lookup ignores case: "BGCOLOR" finds the attribute stored as "bgColor", and a
    // missing one gives a null QVariant.
    QCOMPARE(cell.getAttribute(QStringLiteral("BGCOLOR")).toString(), QStringLiteral("ff0000"));
    QVERIFY(cell.getAttribute(QStringLiteral("width")).isNull());
    table.removeAttribute(QStringLiteral("border"));
    QVERIFY(!table.hasAttribute(QStringLiteral("border")));
    QCOMPARE(editor.tags(QStringLiteral("td")).size(), 1);
    // outerHTML keeps the attribute's original spelling and the inner text "x".
    QCOMPARE(cell.outerHTML(), QStringLiteral("<td bgColor=\"ff0000\">x</td>"));
    cell.setOuterHTML(QStringLiteral("<td>y</td>"));
    // After setOuterHTML the old handle no longer refers to a live element, so its tag name comes
    // back empty.
    QVERIFY(cell.tagName().isEmpty());
}

void TestFakeHtmlEditor::contextMenuHandshake()
{
    FakeHtmlEditor editor;
    QList<int> chosen;
    // The handler answers ShowContextMenu at once by calling SetContextMenu. The two entries are a
    // caption and an empty one, with matching state flags.
    connect(&editor, &HtmlEditor::ShowContextMenu, &editor, [&] {
        editor.SetContextMenu({ QStringLiteral("Kopieren"), QString() }, { CtxMenuGrayed, CtxMenuNormal });
    });
    connect(&editor, &HtmlEditor::ContextMenuAction, &editor, [&](int i) { chosen << i; });
    editor.requestContextMenu();
    QCOMPARE(editor.contextCaptions.size(), 2);
    // Choosing an entry emits ContextMenuAction with that entry's index.
    editor.chooseContextEntry(0);
    QCOMPARE(chosen, QList<int> { 0 });
}

// As in the real editor, a write through an element changes the page.
void TestFakeHtmlEditor::elementWritesAreChanges()
{
    FakeHtmlEditor editor;
    HtmlElement picture = editor.addElement(QStringLiteral("img"), { { QStringLiteral("src"), QStringLiteral("a.jpg") },
                                                                     { QStringLiteral("alt"), QStringLiteral("A") } });
    QSignalSpy changed(&editor, &HtmlEditor::contentChanged);
    QVERIFY(!editor.IsDirty());
    // Reads, and removing an attribute that is absent, must not count as changes.
    picture.getAttribute(QStringLiteral("src"));
    picture.outerHTML();
    picture.removeAttribute(QStringLiteral("width")); // nothing to remove
    QCOMPARE(changed.size(), 0);
    picture.setAttribute(QStringLiteral("src"), QStringLiteral("a_shd.jpg"));
    picture.removeAttribute(QStringLiteral("alt"));
    picture.setStyleProperty(QStringLiteral("fontSize"), QStringLiteral("12pt"));
    editor.body().setInnerHTML(QStringLiteral("<p>x</p>"));
    // Each of the four writes, including the body's setInnerHTML, emits contentChanged once.
    QCOMPARE(changed.size(), 4);
    QVERIFY(editor.IsDirty());
    // Both spellings of a style property name the same property.
    QCOMPARE(picture.styleProperty(QStringLiteral("font-size")), QStringLiteral("12pt"));
}

// A picture the test marks as selected is a "Control" selection, as a pressed one is.
void TestFakeHtmlEditor::selectedPictureIsAControlSelection()
{
    FakeHtmlEditor editor;
    HtmlElement paragraph = editor.addElement(QStringLiteral("p"));
    HtmlElement picture = editor.addElement(QStringLiteral("img"), {}, paragraph);
    // Selecting a picture makes the selection type "Control", while the caret element is its
    // parent paragraph.
    editor.setSelectedElement(picture);
    QCOMPARE(editor.selectionType(), QStringLiteral("Control"));
    QCOMPARE(editor.caretElement(), paragraph);
    // A default-constructed HtmlElement clears the selection back to "None".
    editor.setSelectedElement(HtmlElement());
    QCOMPARE(editor.selectionType(), QStringLiteral("None"));
}

// The tests need no widgets, so a GUI-less application is enough to run them.
QTEST_GUILESS_MAIN(TestFakeHtmlEditor)
#include "tst_fakehtmleditor.moc"
