/*
 * Tests helpers that count and cut text by characters rather than UTF-16 units, replace lone
 * surrogates, and decide how much of an edit fits under a limit, then checks the same limit on
 * real line and multi-line boxes set up by limitTyping. Each data-driven slot fills a row table in
 * its _data function, and the body fetches the columns and compares them with the helper's result.
 * The widget tests drive the boxes with simulated keys and the clipboard, so they need the
 * QApplication that QTEST_MAIN creates.
 */
#include "textlength.h"
#include "textlimit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

namespace {
// The samples are built from UTF-8 bytes, so the result does not depend on how the source file
// itself is encoded.
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");       // U+1F600, a surrogate pair
const QString kUe = QString::fromUtf8("\xC3\x9C");                  // Ü
const QString kAcute = QString::fromUtf8("\xCC\x81");               // combining acute accent
// Both emoji are surrogate pairs joined by one zero-width joiner, which makes five UTF-16 units in
// all.
const QString kFamily = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"); // man ZWJ woman
} // namespace

class TestTextLength : public QObject
{
    Q_OBJECT

private slots:
    void characterCount_data();
    void characterCount();
    void cutToCharacters_data();
    void cutToCharacters();
    void wellFormed_data();
    void wellFormed();
    void limitEdit_data();
    void limitEdit();
    void boxKeepsLongerTextSetByProgram_data();
    void boxKeepsLongerTextSetByProgram();
    void pasteStopsAtLimitWithoutSplitting_data();
    void pasteStopsAtLimitWithoutSplitting();
    void typingIntoFullBoxAddsNothing();
};

void TestTextLength::characterCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("expected");
    QTest::newRow("empty") << QString() << qsizetype(0);
    QTest::newRow("umlauts") << QString(kUe + kUe) << qsizetype(2);
    // The emoji is two UTF-16 units, so this row is four units long but three characters.
    QTest::newRow("emoji is one") << QString(QStringLiteral("a") + kEmoji + QStringLiteral("b")) << qsizetype(3);
    // Counting treats the mark as a character of its own, while cutting keeps it with its base
    // letter (see the "base letter keeps its mark" row).
    QTest::newRow("combining mark is its own character") << QString(QStringLiteral("e") + kAcute) << qsizetype(2);
    // Half of a pair on its own still counts as one character rather than zero.
    QTest::newRow("lone high surrogate counts") << QString(kEmoji.left(1)) << qsizetype(1);
}

void TestTextLength::characterCount()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, expected);
    // The leading :: reaches the free helper, because the slot of the same name hides it inside
    // the class.
    QCOMPARE(::characterCount(text), expected);
}

void TestTextLength::cutToCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("short stays") << QStringLiteral("abc") << 255 << QStringLiteral("abc");
    QTest::newRow("plain cut") << QStringLiteral("abcdef") << 4 << QStringLiteral("abcd");
    // Each Ü is one unit, so this is 256 units but only 255 characters, and it must stay whole.
    QTest::newRow("254 Ü and an emoji fit 255") << QString(kUe.repeated(254) + kEmoji) << 255
                                                 << QString(kUe.repeated(254) + kEmoji);
    // Here 255 Ü already reach the limit, so the whole emoji goes and no high surrogate is left
    // behind.
    QTest::newRow("255 Ü and an emoji: emoji goes whole") << QString(kUe.repeated(255) + kEmoji) << 255
                                                           << kUe.repeated(255);
    // "abc" plus the emoji is four characters but five units, so only the trailing "d" goes.
    QTest::newRow("emoji straddling the limit goes whole") << QString(QStringLiteral("abc") + kEmoji + QStringLiteral("d")) << 4
                                                            << QString(QStringLiteral("abc") + kEmoji);
    QTest::newRow("emoji at the unit limit goes whole") << QString(QStringLiteral("abcd") + kEmoji) << 4 << QStringLiteral("abcd");
    // A cut at four would end on "e" and part it from its mark, so the "e" goes too, leaving
    // "abc".
    QTest::newRow("base letter keeps its mark") << QString(QStringLiteral("abce") + kAcute + QStringLiteral("f")) << 4
                                              << QStringLiteral("abc");
    // "ab" plus the first person would be exactly three characters, yet the expected result drops
    // the whole joined sequence.
    QTest::newRow("zwj sequence not split") << QString(QStringLiteral("ab") + kFamily) << 3 << QStringLiteral("ab");
    QTest::newRow("zero") << QStringLiteral("abc") << 0 << QString();
}

void TestTextLength::cutToCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, expected);
    const QString cut = ::cutToCharacters(text, limit);
    QCOMPARE(cut, expected);
    // Beyond the exact text, every cut must keep within the limit and survive a UTF-8 round trip
    // unchanged, which a dangling surrogate would not.
    QVERIFY(::characterCount(cut) <= limit);
    QCOMPARE(QString::fromUtf8(cut.toUtf8()), cut); // valid UTF-8
}

void TestTextLength::wellFormed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The emoji is split into its two halves to build malformed input.
    const QString high = kEmoji.left(1);
    const QString low = kEmoji.right(1);
    QTest::newRow("pairs stay") << QString(QStringLiteral("a") + kEmoji) << QString(QStringLiteral("a") + kEmoji);
    // Only the unpaired high unit becomes U+FFFD, and the blank after it is kept.
    QTest::newRow("high before blank") << QString(QStringLiteral("a") + high + QStringLiteral(" ")) << QString(QStringLiteral("a\uFFFD "));
    QTest::newRow("high at end") << QString(QStringLiteral("a") + high) << QStringLiteral("a\uFFFD");
    QTest::newRow("lone low") << QString(low + QStringLiteral("b")) << QStringLiteral("\uFFFDb");
    // The first high unit is followed by another high unit rather than a low one, so only it is
    // replaced and the pair after it stays intact.
    QTest::newRow("two highs then low") << QString(high + kEmoji) << QString(QStringLiteral("\uFFFD") + kEmoji);
}

void TestTextLength::wellFormed()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::wellFormed(text), expected);
}

// Each row gives the text before an edit, the text after it, the limit, and what remains once the
// result of limitEdit is applied to the edited text.
void TestTextLength::limitEdit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fits") << QStringLiteral("ab") << QStringLiteral("abc") << 3 << QStringLiteral("abc");
    QTest::newRow("typing past the limit") << QStringLiteral("abc") << QStringLiteral("abcd") << 3
                                           << QStringLiteral("abc");
    // Here "1234" is pasted between a and b with room for two more characters under 4, so only
    // "12" stays.
    QTest::newRow("paste cut to the room") << QStringLiteral("ab") << QStringLiteral("a1234b") << 4
                                           << QStringLiteral("a12b");
    QTest::newRow("pasted emoji at the limit not split")
        << QStringLiteral("abc") << QString(QStringLiteral("abc") + kEmoji) << 4 << QString(QStringLiteral("abc") + kEmoji);
    QTest::newRow("pasted emoji past the limit goes whole")
        << QStringLiteral("abcd") << QString(QStringLiteral("abcd") + kEmoji) << 4 << QStringLiteral("abcd");
    // The two emoji begin with the same high surrogate, so a comparison by units matches one unit
    // into the new emoji, yet the new emoji must still go whole.
    QTest::newRow("emoji after emoji (shared high surrogate)")
        << QString(QStringLiteral("ab") + kEmoji) << QString(QStringLiteral("ab") + kEmoji + QString::fromUtf8("\xF0\x9F\x98\x81")) << 3
        << QString(QStringLiteral("ab") + kEmoji);
    // "x" becomes the fourth character, and the "e" would need a fifth place for itself and its
    // mark, so both go.
    QTest::newRow("pasted mark stays with its letter")
        << QStringLiteral("ab") << QString(QStringLiteral("abxe") + kAcute) << 4 << QStringLiteral("abx");
    // The text was already over the limit (6 > 3); an edit that makes it shorter is accepted as it
    // is.
    QTest::newRow("over-long text kept when shortened")
        << QStringLiteral("abcdef") << QStringLiteral("abcde") << 3 << QStringLiteral("abcde");
    QTest::newRow("over-long text takes no more")
        << QStringLiteral("abcdef") << QStringLiteral("abcXdef") << 3 << QStringLiteral("abcdef");
    // Four letters are replaced by two in over-long text, and only one of the two new letters is
    // expected to stay, giving three characters.
    QTest::newRow("replacing a selection in over-long text")
        << QStringLiteral("abcdef") << QStringLiteral("aXYf") << 3 << QStringLiteral("aXf");
}

void TestTextLength::limitEdit()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, limit);
    QFETCH(QString, expected);
    QCOMPARE(::limitEdit(before, after, limit).apply(after), expected);
}

void TestTextLength::boxKeepsLongerTextSetByProgram_data()
{
    QTest::addColumn<bool>("plain");
    QTest::newRow("line box") << false;
    QTest::newRow("multi-line box") << true;
}

void TestTextLength::boxKeepsLongerTextSetByProgram()
{
    QFETCH(bool, plain);
    // The program sets 299 characters, more than the 255 the box allows for typing.
    const QString stored = QStringLiteral("x").repeated(299);
    if (plain) {
        QPlainTextEdit box;
        limitTyping(&box, 255);
        box.setPlainText(stored);
        QCOMPARE(box.toPlainText(), stored);
        // A deletion by the user does not cut the rest.
        box.moveCursor(QTextCursor::End);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(box.toPlainText(), stored.left(298));
        // Typing over a selection replaces it with what is typed.
        QTextCursor cursor = box.textCursor();
        cursor.setPosition(10);
        cursor.setPosition(15, QTextCursor::KeepAnchor);
        box.setTextCursor(cursor);
        QTest::keyClicks(&box, QStringLiteral("abc"));
        // The characters at positions 10 to 14 of the 298 are replaced by the three typed letters,
        // giving 296 characters.
        const QString replaced = stored.left(10) + QStringLiteral("abc") + stored.left(298).mid(15);
        QCOMPARE(box.toPlainText(), replaced);
        // The box takes no more than the stored value had.
        box.moveCursor(QTextCursor::End);
        QTest::keyClicks(&box, QStringLiteral("12345"));
        // Of the five digits typed onto the 296 characters, only three are kept, which brings the
        // text back to the 299 the program set.
        QCOMPARE(box.toPlainText(), replaced + QStringLiteral("123"));
    } else {
        QLineEdit box;
        limitTyping(&box, 255);
        box.setText(stored);
        QCOMPARE(box.text(), stored);
        // end(false) moves the cursor to the end without selecting anything.
        box.end(false);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(box.text(), stored.left(298));
        // This selects the same five characters, 10 to 14, as the multi-line branch.
        box.setSelection(10, 5);
        QTest::keyClicks(&box, QStringLiteral("abc"));
        const QString replaced = stored.left(10) + QStringLiteral("abc") + stored.left(298).mid(15);
        QCOMPARE(box.text(), replaced);
        box.end(false);
        QTest::keyClicks(&box, QStringLiteral("12345"));
        QCOMPARE(box.text(), replaced + QStringLiteral("123"));
    }
}

void TestTextLength::pasteStopsAtLimitWithoutSplitting_data()
{
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");
    // With 254 characters there is room for exactly one more.
    const QString full = kUe.repeated(254);
    for (bool plain : { false, true }) {
        const char *kind = plain ? "multi-line box: " : "line box: ";
        QTest::newRow(QByteArray(kind).append("emoji fits as the 255th").constData())
            << plain << full << QString(kEmoji + kEmoji) << QString(full + kEmoji);
        QTest::newRow(QByteArray(kind).append("letter with mark does not fit").constData())
            << plain << full << QString(QStringLiteral("e") + kAcute) << full;
        QTest::newRow(QByteArray(kind).append("paste cut at the limit").constData())
            << plain << kUe.repeated(250) << QStringLiteral("1234567890") << QString(kUe.repeated(250) + QStringLiteral("12345"));
    }
}

void TestTextLength::pasteStopsAtLimitWithoutSplitting()
{
    QFETCH(bool, plain);
    QFETCH(QString, start);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    // The clipboard is filled before the box exists, and paste() then reads from it.
    QApplication::clipboard()->setText(pasted);
    QString result;
    if (plain) {
        QPlainTextEdit box;
        limitTyping(&box, 255);
        box.setPlainText(start);
        box.moveCursor(QTextCursor::End);
        box.paste();
        result = box.toPlainText();
    } else {
        QLineEdit box;
        limitTyping(&box, 255);
        box.setText(start);
        box.end(false);
        box.paste();
        result = box.text();
    }
    QCOMPARE(result, expected);
    // Pasting must leave no lone surrogate behind, which a UTF-8 round trip would expose.
    QCOMPARE(QString::fromUtf8(result.toUtf8()), result);
}

void TestTextLength::typingIntoFullBoxAddsNothing()
{
    QPlainTextEdit box;
    limitTyping(&box, 3);
    box.setPlainText(QStringLiteral("abc"));
    box.moveCursor(QTextCursor::End);
    // The box is already at its limit of 3 when the keys arrive, so neither letter is added.
    QTest::keyClicks(&box, QStringLiteral("de"));
    QCOMPARE(box.toPlainText(), QStringLiteral("abc"));
    QLineEdit line;
    limitTyping(&line, 3);
    // Here an empty line box receives five keys one at a time and stops after the third.
    QTest::keyClicks(&line, QStringLiteral("abcde"));
    QCOMPARE(line.text(), QStringLiteral("abc"));
}

QTEST_MAIN(TestTextLength)
#include "tst_textlength.moc"
