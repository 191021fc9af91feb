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
    void umlauts();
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
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");
    QTest::newRow("every occurrence") << "a[x]b[x]" << "[x]" << "1" << qsizetype(100) << true << "a1b1";
    QTest::newRow("inserted text not searched again") << "[x]" << "[x]" << "<[x]>" << qsizetype(100) << true << "<[x]>";
    QTest::newRow("case-sensitive") << "[X][x]" << "[x]" << "1" << qsizetype(100) << true << "[X]1";
    QTest::newRow("exactly at the limit") << "[x][x]" << "[x]" << "12345" << qsizetype(10) << true << "1234512345";
    QTest::newRow("over the limit: unchanged") << "[x][x]" << "[x]" << "123456" << qsizetype(10) << false << "[x][x]";
    QTest::newRow("no occurrence") << "abc" << "[x]" << QString(1000, u'y') << qsizetype(5) << true << "abc";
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

void TestTemplateText::umlauts()
{
    QString text = QStringLiteral("Größe Übersicht äÄöÖüÜß é €");
    QCOMPARE(wandelUmlaute(text), QStringLiteral("Gr&ouml;&szlig;e &Uuml;bersicht &auml;&Auml;&ouml;&Ouml;&uuml;&Uuml;&szlig; é €"));
    QCOMPARE(text, QStringLiteral("Gr&ouml;&szlig;e &Uuml;bersicht &auml;&Auml;&ouml;&Ouml;&uuml;&Uuml;&szlig; é €"));
}

void TestTemplateText::unescape_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("named") << "a&amp;b&lt;c&gt;&quot;&apos;" << "a&b<c>\"'";
    QTest::newRow("numeric") << "&#39;&#x27;&#252;&#x1F600;" << QString::fromUtf8("''ü\xF0\x9F\x98\x80");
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
    QTest::newRow("Latin-1 range") << "é ©" << QByteArray("\xe9 \xa9");
    QTest::newRow("Windows-1252 extras") << "€ – „“" << QByteArray("\x80 \x96 \x84\x93");
    QTest::newRow("outside the code page") << "☃ Ω" << QByteArray("&#9731; &#937;");
    QTest::newRow("outside the basic plane") << QString::fromUtf8("\xF0\x9F\x98\x80") << QByteArray("&#128512;");
}

void TestTemplateText::ansi()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toWindows1252(text), bytes);
    if (!bytes.contains("&#"))
        QCOMPARE(fromWindows1252(bytes), text);
}

QTEST_GUILESS_MAIN(TestTemplateText)
#include "tst_templatetext.moc"
