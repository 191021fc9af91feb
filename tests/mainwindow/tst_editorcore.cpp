// The editor commands' headless rules: the context menu's layout and choices, search and
// replace, the insert-table checks, the tag attribute classes over an element tree, and the
// shadow file rules.

#include "editorcommandtables.h"
#include "fakehtmleditor.h"
#include "searchreplace.h"
#include "tagattributes.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A TagField that keeps its text in a plain string, so a test can fill in what the tag code will
// read and then check what it wrote back.
struct Box final : TagField
{
    QString value;
    QString text() const override { return value; }
    void setText(const QString &t) override { value = t; }
};

// The dialog's fields, by name.
struct Fields
{
    // operator[] adds an empty Box for a name not asked for before, so every field the tag code
    // looks up exists afterwards and reads back as empty unless it was filled.
    QMap<QString, Box> boxes;
    TagFieldResolver resolver()
    {
        // The resolver captures this and hands out addresses into boxes, so the Fields object must
        // outlive every use of the resolver it returned.
        return [this](const QString &name) { return &boxes[name]; };
    }
};

} // namespace

class TestEditorCore : public QObject
{
    Q_OBJECT

private slots:
    void colourText_data();
    void colourText();
    void contextMenuLayout_data();
    void contextMenuLayout();
    void contextMenuChoices_data();
    void contextMenuChoices();
    void contextMenuGreysUnavailableEditCommands();

    void searchWalksAndWraps();
    void searchEdges();
    void replaceThenNext();
    void replaceEdges();
    void searchCoversLongTexts();

    void tableCounts_data();
    void tableCounts();
    void attributeTexts_data();
    void attributeTexts();
    void marqueeEscapesText();

    void innermostTableAroundCaret();
    void caretOutsideTableFindsNone();
    void attributesReadTheElementsOwn();
    void emptiedFieldRemovesAttribute();
    void unreadTagWritesNothing();
    void alternatingRowColours();
    void collectionKeys();

    void shadowOriginal();
};

// The colour value's lowest byte becomes the first hex pair, so the byte order is reversed:
// 0x123456 gives #563412, and 255 alone gives red.
void TestEditorCore::colourText_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("html");
    QTest::newRow("black") << 0u << "#000000";
    QTest::newRow("pure red") << 255u << "#FF0000";
    QTest::newRow("pure blue") << 0xFF0000u << "#0000FF";
    QTest::newRow("mixed") << 0x123456u << "#563412";
}

void TestEditorCore::colourText()
{
    QFETCH(uint, value);
    QFETCH(QString, html);
    QCOMPARE(ColorToHtml(value), html);
}

// Statuses: position (5028), absolute (5040), in a table (5021), picture (5017).
void TestEditorCore::contextMenuLayout_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("absolute");
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("lastIndex");
    QTest::addColumn<QString>("lastCaption");
    // Setting a status to 3 adds a block of entries. Plain text has 7 entries. A cell brings that
    // to 15, a picture to 13, and both to 21 with the table block last. Position and absolute at 3
    // with picture at 7 give 9 entries.
    QTest::newRow("plain text") << 1 << 1 << 1 << 1 << 7 << 6 << "Schriftart...";
    QTest::newRow("table cell") << 1 << 1 << 3 << 1 << 15 << 14 << "Tabelleneigenschaften";
    QTest::newRow("picture") << 3 << 1 << 1 << 3 << 13 << 12 << "Schatten entfernen";
    QTest::newRow("picture in a table") << 3 << 1 << 3 << 3 << 21 << 20 << "Tabelleneigenschaften";
    QTest::newRow("positioned, no picture") << 3 << 3 << 1 << 7 << 9 << 8 << "relative Positionierung";
}

void TestEditorCore::contextMenuLayout()
{
    QFETCH(int, position);
    QFETCH(int, absolute);
    QFETCH(int, table);
    QFETCH(int, picture);
    QFETCH(int, entries);
    QFETCH(int, lastIndex);
    QFETCH(QString, lastCaption);
    EditorContextMenu menu;
    // build asks the callback once per command id it needs. Every id not listed here answers 3.
    menu.build([&](int command) {
        switch (command) {
        case 5028: return position;
        case 5040: return absolute;
        case 5021: return table;
        case 5017: return picture;
        default: return 3;
        }
    });
    // captions and states must stay the same length, one state for each entry.
    QCOMPARE(menu.captions().size(), entries);
    QCOMPARE(menu.states().size(), entries);
    QCOMPARE(menu.captions().at(lastIndex), lastCaption);
}

void TestEditorCore::contextMenuChoices_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("command");
    using A = EditorContextMenu::Action;
    // Index 3 is a separator and index 7 lies past the 7-entry plain menu. Both give Action::None
    // with command 0 instead of failing.
    QTest::newRow("cut") << 1 << 1 << 1 << 0 << int(A::Command) << 5003;
    QTest::newRow("font dialog") << 1 << 1 << 1 << 6 << int(A::Command) << 5009;
    QTest::newRow("separator") << 1 << 1 << 1 << 3 << int(A::None) << 0;
    QTest::newRow("beyond the menu") << 1 << 1 << 1 << 7 << int(A::None) << 0;
    QTest::newRow("insert row in a cell") << 1 << 3 << 1 << 8 << int(A::Command) << 5021;
    QTest::newRow("delete column in a cell") << 1 << 3 << 1 << 12 << int(A::Command) << 5006;
    QTest::newRow("table properties") << 1 << 3 << 1 << 14 << int(A::TableProperties) << 0;
    QTest::newRow("positioning") << 3 << 1 << 1 << 8 << int(A::Command) << 5028;
    // With position at 3, the positioning entry at index 8 comes before the table entries and
    // moves the insert-row entry from 8 to 10.
    QTest::newRow("row with positioning, no picture") << 3 << 3 << 7 << 10 << int(A::Command) << 5021;
    QTest::newRow("picture dialog") << 3 << 1 << 3 << 10 << int(A::PictureDialog) << 5017;
    QTest::newRow("add shadow") << 3 << 1 << 3 << 11 << int(A::AddShadow) << 0;
    // With position and picture at 3, indices 10 to 12 are the picture dialog and the two shadow
    // entries. With the table block after them, table properties moves to index 20.
    QTest::newRow("remove shadow") << 3 << 3 << 3 << 12 << int(A::RemoveShadow) << 0;
    QTest::newRow("table properties after the picture") << 3 << 3 << 3 << 20 << int(A::TableProperties) << 0;
}

void TestEditorCore::contextMenuChoices()
{
    QFETCH(int, position);
    QFETCH(int, table);
    QFETCH(int, picture);
    QFETCH(int, index);
    QFETCH(int, action);
    QFETCH(int, command);
    EditorContextMenu menu;
    menu.build([&](int c) {
        switch (c) {
        case 5028: return position;
        // absolute stays at 1 in every row, so only position, table and picture change the layout
        // here.
        case 5040: return 1;
        case 5021: return table;
        case 5017: return picture;
        default: return 3;
        }
    });
    const EditorContextMenu::Choice choice = menu.choice(index);
    QCOMPARE(int(choice.action), action);
    QCOMPARE(choice.command, command);
}

void TestEditorCore::contextMenuGreysUnavailableEditCommands()
{
    EditorContextMenu menu;
    // Every command answers 1 except the table status, which answers 3. That gives the 15-entry
    // cell menu whose states are checked below.
    menu.build([](int c) { return c == 5021 ? 3 : 1; });
    // Unavailable edit commands are greyed; the table entries are always normal.
    QCOMPARE(menu.states().mid(0, 7), (QList<int>{2, 2, 2, 0, 2, 0, 2}));
    QCOMPARE(menu.states().at(8), 0);
    QCOMPARE(menu.states().at(14), 0);
}

// Each call starts from the previous match's start and length. The search ignores case, so "ABC"
// at 4 counts. After the last match at 8 it wraps to 0.
void TestEditorCore::searchWalksAndWraps()
{
    const QString text = QStringLiteral("abc ABC abc");
    qsizetype start = 0, length = 0;
    const QList<qsizetype> expected{0, 4, 8, 0};
    for (qsizetype want : expected) {
        const auto m = SearchReplace::findNext(text, QStringLiteral("abc"), start, length);
        QVERIFY(m);
        QCOMPARE(m->start, want);
        QCOMPARE(m->length, 3);
        start = m->start;
        length = m->length;
    }
}

void TestEditorCore::searchEdges()
{
    // No occurrence anywhere, even after wrapping, gives an empty optional.
    QVERIFY(!SearchReplace::findNext(QStringLiteral("abc"), QStringLiteral("xyz"), 0, 0));
    // An empty search text finds nothing.
    QVERIFY(!SearchReplace::findNext(QStringLiteral("abc"), QString(), 0, 0));
    QVERIFY(!SearchReplace::findNext(QString(), QStringLiteral("a"), 0, 0));
}

// The selection "abc" matches the search text "ABC" case-insensitively. The caret lands after the
// replacement at 1, and the next search from there finds the second "abc" at 2.
void TestEditorCore::replaceThenNext()
{
    const auto r = SearchReplace::replaceSelection(QStringLiteral("abc abc"), 0, 3, QStringLiteral("ABC"),
                                                   QStringLiteral("x"));
    QVERIFY(r);
    QCOMPARE(r->text, QStringLiteral("x abc"));
    QCOMPARE(r->caret, 1);
    const auto next = SearchReplace::findNext(r->text, QStringLiteral("abc"), r->caret, 0);
    QVERIFY(next);
    QCOMPARE(next->start, 2);
    // A replacement holding the search text is not found again inside it.
    const auto grown = SearchReplace::replaceSelection(QStringLiteral("a b"), 0, 1, QStringLiteral("a"),
                                                       QStringLiteral("aa"));
    QVERIFY(grown);
    // The text becomes "aa b" with the caret at 2. No "a" follows, so the search wraps and finds
    // 0, not the "a" at 1 inside the replacement.
    QCOMPARE(SearchReplace::findNext(grown->text, QStringLiteral("a"), grown->caret, 0)->start, 0);
}

void TestEditorCore::replaceEdges()
{
    // Nothing selected, a selection that is not the search text, an empty search text.
    QVERIFY(!SearchReplace::replaceSelection(QStringLiteral("abc"), 0, 0, QStringLiteral("abc"), QStringLiteral("x")));
    // The selection "abd" differs from the search text, so nothing is replaced.
    QVERIFY(!SearchReplace::replaceSelection(QStringLiteral("abd"), 0, 3, QStringLiteral("abc"), QStringLiteral("x")));
    QVERIFY(!SearchReplace::replaceSelection(QStringLiteral("abc"), 0, 0, QString(), QStringLiteral("x")));
}

void TestEditorCore::searchCoversLongTexts()
{
    // The match lies past the start of 35000. Replacing the 4 characters of "Ziel" with one
    // shrinks 40104 characters to 40101 and puts the caret at 40001.
    const QString text = QString(40000, u'x') + QStringLiteral("Ziel") + QString(100, u'y');
    const auto m = SearchReplace::findNext(text, QStringLiteral("ziel"), 35000, 0);
    QVERIFY(m);
    QCOMPARE(m->start, 40000);
    const auto r = SearchReplace::replaceSelection(text, m->start, m->length, QStringLiteral("ziel"), QStringLiteral("Z"));
    QVERIFY(r);
    QCOMPARE(r->text.size(), 40101);
    QCOMPARE(r->caret, 40001);
}

void TestEditorCore::tableCounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    // German reads the comma as the decimal point and English the dot. Halves go to the even
    // neighbour, so 2,5 gives 2 and 3,5 gives 4. A result below 1 is refused. The bound
    // kMaxTableRows lets 1000 pass and refuses 1001. A number past 32 bits is refused.
    QTest::addColumn<int>("count"); // 0: refused
    QTest::newRow("three") << "3" << "de_DE" << 3;
    QTest::newRow("zero") << "0" << "de_DE" << 0;
    QTest::newRow("negative") << "-3" << "de_DE" << 0;
    QTest::newRow("letters") << "abc" << "de_DE" << 0;
    QTest::newRow("empty") << "" << "de_DE" << 0;
    QTest::newRow("two and a half") << "2,5" << "de_DE" << 2;
    QTest::newRow("three and a half") << "3,5" << "de_DE" << 4;
    QTest::newRow("rounds below 1") << "0,4" << "de_DE" << 0;
    QTest::newRow("English decimal") << "2.5" << "en_US" << 2;
    QTest::newRow("at the bound") << "1000" << "de_DE" << 1000;
    QTest::newRow("above the bound") << "1001" << "de_DE" << 0;
    QTest::newRow("beyond 32 bits") << "99999999999" << "de_DE" << 0;
}

void TestEditorCore::tableCounts()
{
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(int, count);
    const std::optional<int> n = tableCount(text, QLocale(locale), kMaxTableRows);
    // value_or(0) turns a refusal into 0. That is why no row expects an accepted count of 0.
    QCOMPARE(n.value_or(0), count);
}

void TestEditorCore::attributeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("breaks");
    // An unclosed double quote, a "<" or a ">" breaks the tag. An apostrophe inside double quotes
    // does not.
    QTest::newRow("default") << "border=1 cellPadding=1 width=\"75%\"" << false;
    QTest::newRow("quote inside the other") << "title=\"it's\"" << false;
    QTest::newRow("open quote") << "width=\"75%" << true;
    QTest::newRow("tag start") << "border=1><script" << true;
    QTest::newRow("less than") << "title=a<b" << true;
}

void TestEditorCore::attributeTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, breaks);
    QCOMPARE(breaksMarkup(text), breaks);
}

void TestEditorCore::marqueeEscapesText()
{
    // The text's markup characters are escaped, so it shows as text inside the marquee and adds no
    // tags.
    QCOMPARE(marqueeHtml(QStringLiteral("<b>x</b>")), QStringLiteral("<marquee>&lt;b&gt;x&lt;/b&gt;</marquee>"));
}

// Two nested tables. The search starts at the bold element in the inner cell and must stop at the
// nearest cell, row and table, not the outer ones.
void TestEditorCore::innermostTableAroundCaret()
{
    FakeHtmlEditor e;
    const HtmlElement outer = e.addElement(QStringLiteral("table"), {{"border", "1"}});
    const HtmlElement body = e.addElement(QStringLiteral("tbody"), {}, outer);
    const HtmlElement outerRow = e.addElement(QStringLiteral("tr"), {}, body);
    const HtmlElement outerCell = e.addElement(QStringLiteral("td"), {}, outerRow);
    const HtmlElement inner = e.addElement(QStringLiteral("table"), {{"border", "2"}}, outerCell);
    const HtmlElement innerBody = e.addElement(QStringLiteral("tbody"), {}, inner);
    const HtmlElement innerRow = e.addElement(QStringLiteral("tr"), {}, innerBody);
    const HtmlElement innerCell = e.addElement(QStringLiteral("td"), {}, innerRow);
    const HtmlElement bold = e.addElement(QStringLiteral("b"), {}, innerCell);
    const TableElements found = findTableElements(bold);
    QCOMPARE(found.cell, innerCell);
    QCOMPARE(found.row, innerRow);
    QCOMPARE(found.table, inner);
}

void TestEditorCore::caretOutsideTableFindsNone()
{
    FakeHtmlEditor e;
    const HtmlElement p = e.addElement(QStringLiteral("p"));
    // With no table above the element, all three results are null.
    const TableElements found = findTableElements(p);
    QVERIFY(found.cell.isNull());
    QVERIFY(found.row.isNull());
    QVERIFY(found.table.isNull());
}

void TestEditorCore::attributesReadTheElementsOwn()
{
    FakeHtmlEditor e;
    const HtmlElement table = e.addElement(QStringLiteral("table"));
    const HtmlElement row = e.addElement(QStringLiteral("tr"), {{"valign", "top"}}, table);
    // A cell with BGCOLOR in capitals, an align the list lacks, and a picture with a width.
    const HtmlElement cell = e.addElement(QStringLiteral("td"), {{"BGCOLOR", "ff0000"}, {"align", "justify"}}, row,
                                          QStringLiteral("<img width=\"50\" src=\"a.jpg\">"));
    Fields f;
    // A stale value as an earlier dialog would have left it. Reading must overwrite it.
    f.boxes[QStringLiteral("tb_td_width")].value = QStringLiteral("from an earlier table");
    clsTag td;
    td.TagName = QStringLiteral("td");
    // Fields are looked up as "tb_" + tag name + "_" + attribute.
    td.AttributeErmitteln(cell, f.resolver());
    QCOMPARE(f.boxes.value(QStringLiteral("tb_td_bgcolor")).value, QStringLiteral("ff0000"));
    // The attribute is found under the lower-case key, but it keeps the element's own spelling.
    QCOMPARE(td.attributes().Item(QStringLiteral("bgcolor"))->AttName, QStringLiteral("BGCOLOR"));
    QCOMPARE(f.boxes.value(QStringLiteral("tb_td_align")).value, QStringLiteral("justify"));
    // The picture's width is not the cell's, and nothing of an earlier opening stays.
    QCOMPARE(f.boxes.value(QStringLiteral("tb_td_width")).value, QString());

    clsTag tr;
    tr.TagName = QStringLiteral("tr");
    tr.AttributeErmitteln(row, f.resolver());
    QCOMPARE(f.boxes.value(QStringLiteral("tb_tr_valign")).value, QStringLiteral("top"));
    // Item with a number counts from 1.
    QCOMPARE(tr.attributes().Item(1)->AttName, QStringLiteral("valign"));

    // An upper-case tag name reads nothing.
    clsTag upper;
    // The tag name is matched with its case, so "TD" finds none of the cell's attributes.
    upper.TagName = QStringLiteral("TD");
    upper.AttributeErmitteln(cell, f.resolver());
    QCOMPARE(upper.attributes().Count(), 0);
}

void TestEditorCore::emptiedFieldRemovesAttribute()
{
    FakeHtmlEditor e;
    const HtmlElement table = e.addElement(QStringLiteral("table"), {{"border", "1"}, {"width", "75%"}});
    Fields f;
    clsTag t;
    t.TagName = QStringLiteral("table");
    t.AttributeErmitteln(table, f.resolver());
    QCOMPARE(f.boxes.value(QStringLiteral("tb_table_border")).value, QStringLiteral("1"));
    // Clearing the border field and filling bgcolor should remove the one attribute and add the
    // other on writing, leaving width untouched.
    f.boxes[QStringLiteral("tb_table_border")].value.clear();
    f.boxes[QStringLiteral("tb_table_bgcolor")].value = QStringLiteral("00FF00");
    QSignalSpy changed(&e, &HtmlEditor::contentChanged);
    // AttributeSetzen writes to the element the last AttributeErmitteln read.
    t.AttributeSetzen();
    QVERIFY(!table.hasAttribute(QStringLiteral("border")));
    QCOMPARE(table.getAttribute(QStringLiteral("width")).toString(), QStringLiteral("75%"));
    QCOMPARE(table.getAttribute(QStringLiteral("bgcolor")).toString(), QStringLiteral("00FF00"));
    QVERIFY(changed.count() > 0);
}

void TestEditorCore::unreadTagWritesNothing()
{
    FakeHtmlEditor e;
    e.addElement(QStringLiteral("table"), {{"border", "1"}});
    QSignalSpy changed(&e, &HtmlEditor::contentChanged);
    clsTag t;
    t.TagName = QStringLiteral("table");
    // Without an AttributeErmitteln first there is no element to write to, so no change is
    // signalled.
    t.AttributeSetzen();
    QCOMPARE(changed.count(), 0);
}

void TestEditorCore::alternatingRowColours()
{
    FakeHtmlEditor e;
    const HtmlElement body = e.addElement(QStringLiteral("tbody"), {}, e.addElement(QStringLiteral("table")));
    QList<HtmlElement> rows;
    for (int i = 0; i < 5; ++i)
        rows << e.addElement(QStringLiteral("tr"), {{"bgcolor", "old"}}, body);
    // Starting at the third row, rows take the first and second colour in turn to the end of the
    // body. Earlier rows keep "old".
    setAlternatingRowColours(rows.at(2), QStringLiteral("AAAAAA"), QStringLiteral("BBBBBB"));
    const QStringList want{"old", "old", "AAAAAA", "BBBBBB", "AAAAAA"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rows.at(i).getAttribute(QStringLiteral("bgColor")).toString(), want.at(i));
}

void TestEditorCore::collectionKeys()
{
    ColAttribute c;
    clsTagAttribut a;
    a.AttName = QStringLiteral("bgColor");
    // AddAtt keys the member by AttName without case, so "BGCOLOR" finds it, and a second add with
    // the same key is refused.
    QVERIFY(c.AddAtt(a));
    QVERIFY(c.Item(QStringLiteral("BGCOLOR")));
    QVERIFY(!c.AddAtt(a)); // one member per key
    // Add stores a name and value without a key. Item by name misses it, but Item by number finds
    // it.
    QVERIFY(c.Add(QStringLiteral("width"), 5));
    QCOMPARE(c.Count(), 2);
    QVERIFY(!c.Item(QStringLiteral("width"))); // added without a key
    QCOMPARE(c.Item(2)->Value.toInt(), 5);
    // Removing the first member moves "width" to position 1 and leaves position 3 empty.
    QVERIFY(c.Remove(1));
    QCOMPARE(c.Item(1)->AttName, QStringLiteral("width"));
    QVERIFY(!c.Item(3));
}

void TestEditorCore::shadowOriginal()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QVERIFY(QDir(d).mkpath(QStringLiteral("x_shd")));
    // The files are created empty; only their names matter. scan.bmp and scan.tif share a base
    // name to test which original is chosen.
    for (const QString &name : {QStringLiteral("pic.jpg"), QStringLiteral("pic_shd.jpg"), QStringLiteral("anim.gif"),
                                QStringLiteral("anim_shd.png"), QStringLiteral("x_shd/b.jpg"), QStringLiteral("x_shd/b_shd.jpg"),
                                QStringLiteral("scan.bmp"), QStringLiteral("scan.tif"), QStringLiteral("scan_shd.tif.png")}) {
        QFile f(d + u'/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // "_shd" is removed from the file name only, and an original is returned only if it exists.
    QCOMPARE(Shadow::originalPath(d + QStringLiteral("/pic_shd.jpg")), d + QStringLiteral("/pic.jpg"));
    // A GIF's shadow is a PNG: the original is found by its own extension.
    QCOMPARE(Shadow::originalPath(d + QStringLiteral("/anim_shd.png")), d + QStringLiteral("/anim.gif"));
    // A copy named from the whole source name finds that source, not another of its base name.
    QCOMPARE(Shadow::originalPath(d + QStringLiteral("/scan_shd.tif.png")), d + QStringLiteral("/scan.tif"));
    // A folder named with "_shd" stays as it is.
    QCOMPARE(Shadow::originalPath(d + QStringLiteral("/x_shd/b_shd.jpg")), d + QStringLiteral("/x_shd/b.jpg"));
    // A name without "_shd" has no original, and neither does a shadow whose original was deleted.
    QCOMPARE(Shadow::originalPath(d + QStringLiteral("/pic.jpg")), QString());
    QFile::remove(d + QStringLiteral("/pic.jpg"));
    QCOMPARE(Shadow::originalPath(d + QStringLiteral("/pic_shd.jpg")), QString());

    // Only file addresses map to a local path. Other schemes give an empty string.
    QCOMPARE(Shadow::localPath(QStringLiteral("file:///a b/pic.jpg")), QStringLiteral("/a b/pic.jpg"));
    QCOMPARE(Shadow::localPath(QStringLiteral("http://example.org/pic.jpg")), QString());
    QCOMPARE(Shadow::addressFor(QStringLiteral("file:///a/pic_shd.jpg"), QStringLiteral("/a/pic.jpg")),
             QStringLiteral("file:///a/pic.jpg"));
    // A name with characters that mean something in an address goes back encoded, and leads
    // to the same file again.
    QCOMPARE(Shadow::addressFor(QStringLiteral("file:///a/bild%20%231_shd.jpg"), QStringLiteral("/a/bild #1.jpg")),
             QStringLiteral("file:///a/bild%20%231.jpg"));
    // Each path with "?", "%", quotes or non-ASCII letters must come back unchanged through
    // addressFor and localPath.
    for (const QString &path : {QStringLiteral("/a/frage?.jpg"), QStringLiteral("/a/100% 'x' \"y\".jpg"),
                                QStringLiteral("/ä/Grüße#2.jpg")})
        QCOMPARE(Shadow::localPath(Shadow::addressFor(QStringLiteral("file:///a/x_shd.jpg"), path)), path);
}

// Creates the application and runs every private slot as a test.
QTEST_MAIN(TestEditorCore)
#include "tst_editorcore.moc"
