/*
 * Checks the program's shared helpers for INI files, path and file names, HTML and CSS escaping,
 * colour values, help pages, waiting, HTML cleanup, report page names and file content comparison.
 * Most checks are data driven: a _data slot adds columns and rows, and the slot of the same name
 * fetches one row per run. Tests that touch files work in a fresh TestEnvironment folder. Tests
 * that change globals such as AktSprache, HilfeSeite or the program folder set them back before
 * they compare, so a failing QCOMPARE leaves nothing changed. The fake prompter, shell and clock
 * are read afterwards for the boxes, opened paths and waits they recorded. The POSIX headers serve
 * the named-pipe test.
 */
#include "apppaths.h"
#include "colours.h"
#include "exportrules.h"
#include "fakes.h"
#include "files.h"
#include "globals.h"
#include "help.h"
#include "htmlescape.h"
#include "ini.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestSharedHelpers : public QObject
{
    Q_OBJECT

private slots:
    void comparingWithANamedPipeNeverBlocks();
    void readIni_data();
    void readIni();
    void writeIniKeepsOtherKeys();
    void writeIniKeepsOtherLinesByteForByte_data();
    void writeIniKeepsOtherLinesByteForByte();
    void writeIniReportsFailure();
    void splitPath_data();
    void splitPath();
    void makeSafeFileName_data();
    void makeSafeFileName();
    void htmlEscape_data();
    void htmlEscape();
    void bareFileName_data();
    void bareFileName();
    void fileExists();
    void winColorToHtml_data();
    void winColorToHtml();
    void htmlColorToWin_data();
    void htmlColorToWin();
    void colourRoundTrip();
    void showHelp_data();
    void showHelp();
    void waitSeconds();
    void charsetDeclarationsDropped_data();
    void charsetDeclarationsDropped();
    void localAddressesDropped_data();
    void localAddressesDropped();
    void pageItemNamesHeadingAndFile_data();
    void pageItemNamesHeadingAndFile();
};

void TestSharedHelpers::readIni_data()
{
    // The rows expect section and key names to match without case, the whole text after the first
    // "=" to be the value (see the path that holds "="), and a 3000-character value to come back
    // uncut. The string "nio" is expected for an empty value, a missing key, a missing section, or
    // a key that exists only in another section.
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("value") << "[Language]\nLang=ENG\n" << "Language" << "Lang" << "ENG";
    QTest::newRow("names without case") << "[language]\nlang=GER\n" << "Language" << "LANG" << "GER";
    QTest::newRow("one character reads as written") << "[A]\nk=x\n" << "A" << "k" << "x";
    QTest::newRow("two characters") << "[A]\nk=xy\n" << "A" << "k" << "xy";
    QTest::newRow("empty value") << "[A]\nk=\n" << "A" << "k" << "nio";
    QTest::newRow("missing key") << "[A]\nj=1\n" << "A" << "k" << "nio";
    QTest::newRow("missing section") << "[B]\nk=1\n" << "A" << "k" << "nio";
    QTest::newRow("key of another section") << "[B]\nk=1\n[A]\nj=2\n" << "A" << "k" << "nio";
    QTest::newRow("long value") << "[A]\nk=" + QString(3000, u'z') + "\n" << "A" << "k" << QString(3000, u'z');
    QTest::newRow("path with equals sign") << "[LastFile]\nFile1=/home/a=b/x.db\n" << "LastFile" << "File1"
                                           << "/home/a=b/x.db";
}

void TestSharedHelpers::readIni()
{
    QFETCH(QString, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // Every row writes its own t.INI, as UTF-8, in a fresh folder.
    TestEnvironment env;
    QFile f(env.file(QStringLiteral("t.INI")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content.toUtf8());
    f.close();
    QCOMPARE(ReadINI(section, key, f.fileName()), expected);
}

// The file sits in a subfolder that does not exist yet. Reading first must give "nio", and each
// WriteINI must return an empty string, which means success. The third write names the section
// "lastfile" and the fourth names the key "file1", so both must land in the existing [LastFile]
// section, the second replacing /p/ä.db with /q.db.
void TestSharedHelpers::writeIniKeepsOtherKeys()
{
    TestEnvironment env;
    const QString file = env.file(QStringLiteral("sub/x.INI"));
    QCOMPARE(ReadINI(QStringLiteral("LastFile"), QStringLiteral("File1"), file), QStringLiteral("nio"));
    QCOMPARE(WriteINI(QStringLiteral("LastFile"), QStringLiteral("File1"), QStringLiteral("/p/ä.db"), file), QString());
    QCOMPARE(WriteINI(QStringLiteral("Language"), QStringLiteral("Lang"), QStringLiteral("ENG"), file), QString());
    QCOMPARE(WriteINI(QStringLiteral("lastfile"), QStringLiteral("LangFile"), QStringLiteral("/l.db"), file), QString());
    QCOMPARE(WriteINI(QStringLiteral("LastFile"), QStringLiteral("file1"), QStringLiteral("/q.db"), file), QString());
    QCOMPARE(ReadINI(QStringLiteral("LastFile"), QStringLiteral("File1"), file), QStringLiteral("/q.db"));
    QCOMPARE(ReadINI(QStringLiteral("LastFile"), QStringLiteral("LangFile"), file), QStringLiteral("/l.db"));
    QCOMPARE(ReadINI(QStringLiteral("Language"), QStringLiteral("Lang"), file), QStringLiteral("ENG"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Counted without case, so a second section written as [lastfile] would also fail the test.
    QCOMPARE(QString::fromUtf8(f.readAll()).count(QStringLiteral("[LastFile]"), Qt::CaseInsensitive), 1);
}

void TestSharedHelpers::writeIniKeepsOtherLinesByteForByte_data()
{
    // The columns hold raw bytes, so non-UTF-8 path bytes, CR LF line ends, comments, blank lines,
    // spaces around "=" and a missing final line break all have to survive unchanged.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // once Language/Lang is written as ENG
    QTest::newRow("path in non-UTF-8 bytes")
        << QByteArray("[LastFile]\nFile1=/home/b\xe4r/\xff.db\n[Language]\nLang=GER\n")
        << QByteArray("[LastFile]\nFile1=/home/b\xe4r/\xff.db\n[Language]\nLang=ENG\n");
    QTest::newRow("CR LF line ends and a comment")
        << QByteArray("; mine\r\n[Language]\r\nLang=GER\r\n\r\n[X]\r\ny = 1 \r\n")
        << QByteArray("; mine\r\n[Language]\r\nLang=ENG\r\n\r\n[X]\r\ny = 1 \r\n");
    QTest::newRow("no line break at the end")
        << QByteArray("[LastFile]\nFile1=/a \xfc.db\n[Language]\nLang=GER")
        << QByteArray("[LastFile]\nFile1=/a \xfc.db\n[Language]\nLang=ENG");
    // When the section is missing, it is expected to be appended after one blank line.
    QTest::newRow("new section after the others")
        << QByteArray("[LastFile]\nFile1=/\xe9.db\n") << QByteArray("[LastFile]\nFile1=/\xe9.db\n\n[Language]\nLang=ENG\n");
}

// Writing one key leaves every other line as it was, byte for byte.
void TestSharedHelpers::writeIniKeepsOtherLinesByteForByte()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    TestEnvironment env;
    const QString file = env.file(QStringLiteral("x.INI"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(before);
    f.close();
    QCOMPARE(WriteINI(QStringLiteral("Language"), QStringLiteral("Lang"), QStringLiteral("ENG"), file), QString());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), after);
}

void TestSharedHelpers::writeIniReportsFailure()
{
    TestEnvironment env;
    FakePrompter prompter;
    // A folder where the file should be: the write cannot succeed.
    QDir(env.path()).mkpath(QStringLiteral("blocked.INI"));
    // WriteINI is expected to return the string "Fehler" and to show exactly one box whose text
    // starts with " Fehler: ".
    QCOMPARE(WriteINI(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"), env.file(QStringLiteral("blocked.INI"))),
             QStringLiteral("Fehler"));
    QCOMPARE(prompter.boxes.size(), 1);
    QVERIFY(prompter.boxes[0].text.startsWith(QStringLiteral(" Fehler: ")));
}

void TestSharedHelpers::splitPath_data()
{
    // The rows expect the folder to keep its trailing slash and the extension to be the text after
    // the last dot of the last path part. A dot inside a folder name does not count, and a path
    // ending in a slash goes wholly into name. Backslash is an ordinary character, not a
    // separator.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::newRow("dot in folder") << "/a.b/c" << "/a.b/" << "c" << "";
    QTest::newRow("bare name") << "bild.jpg" << "" << "bild" << "jpg";
    QTest::newRow("long extension kept") << "/x/archiv.backup" << "/x/" << "archiv" << "backup";
    QTest::newRow("jpeg") << "/x/foto.jpeg" << "/x/" << "foto" << "jpeg";
    QTest::newRow("folder only") << "/x/" << "" << "/x/" << "";
    QTest::newRow("two dots") << "/x/a.tar.gz" << "/x/" << "a.tar" << "gz";
    QTest::newRow("no extension") << "/x/README" << "/x/" << "README" << "";
    QTest::newRow("backslash is a character") << "/x/a\\b.png" << "/x/" << "a\\b" << "png";
}

void TestSharedHelpers::splitPath()
{
    QFETCH(QString, path);
    // All three outputs start as "old", so the test proves SplitPath overwrites each of them, even
    // with an empty string.
    QString folder = QStringLiteral("old"), name = QStringLiteral("old"), ext = QStringLiteral("old");
    SplitPath(path, folder, name, ext);
    QTEST(folder, "folder");
    QTEST(name, "name");
    QTEST(ext, "ext");
}

void TestSharedHelpers::makeSafeFileName_data()
{
    // Traced from the rows: "Äpfel & Öl's" becomes "aepfel___oel_s". Capital umlauts turn into
    // lower-case pairs, and blank, ampersand and blank give three underscores. In "Größe über", ö,
    // ß and ü become oe, ss and ue while G keeps its case. The double quote becomes an underscore,
    // while hyphens, parentheses, digits and upper-case ASCII stay.
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("umlauts, blank, ampersand, apostrophe") << "Äpfel & Öl's.jpg" << "aepfel___oel_s.jpg";
    QTest::newRow("small umlauts and sharp s") << "Größe über.png" << "Groesse_ueber.png";
    QTest::newRow("double quote") << "a\"b" << "a_b";
    QTest::newRow("others stay") << "x-y_z(1).JPG" << "x-y_z(1).JPG";
}

void TestSharedHelpers::makeSafeFileName()
{
    QFETCH(QString, in);
    QTEST(MakeSafeFileName(in), "out");
}

void TestSharedHelpers::htmlEscape_data()
{
    // Three escapes are checked per text. html replaces <, >, & and both quotes with entities.
    // unquoted also turns blank, "=", backquote and line feed into numeric references such as
    // &#32; and &#61;, but leaves ";" and "}" alone. css leaves quotes and & as they are and
    // writes <, >, ;, {, } and line feed as a backslash, hex digits and one space, for example
    // "\3c ".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("unquoted"); // for an attribute without quotes
    QTest::addColumn<QString>("css");
    QTest::newRow("plain text stays") << QString::fromUtf8("Grüße aus Köln") << QString::fromUtf8("Grüße aus Köln")
                                      << QString::fromUtf8("Grüße&#32;aus&#32;Köln") << QString::fromUtf8("Grüße aus Köln");
    QTest::newRow("colour stays") << "0080FF" << "0080FF" << "0080FF" << "0080FF";
    QTest::newRow("markup") << "<b>A & B</b>" << "&lt;b&gt;A &amp; B&lt;/b&gt;"
                            << "&lt;b&gt;A&#32;&amp;&#32;B&lt;/b&gt;" << "\\3c b\\3e A & B\\3c /b\\3e ";
    QTest::newRow("both quotes") << "Anna's \"Reise\"" << "Anna&#39;s &quot;Reise&quot;"
                                 << "Anna&#39;s&#32;&quot;Reise&quot;" << "Anna's \"Reise\"";
    QTest::newRow("attribute added") << "ff0000 onload=x`" << "ff0000 onload=x`" << "ff0000&#32;onload&#61;x&#96;"
                                     << "ff0000 onload=x`";
    QTest::newRow("rule ended") << "red;} body {x\n" << "red;} body {x\n" << "red;}&#32;body&#32;{x&#10;"
                                << "red\\3b \\7d  body \\7b x\\a ";
}

void TestSharedHelpers::htmlEscape()
{
    QFETCH(QString, text);
    // The leading :: is needed because this slot's own name hides the free function htmlEscape.
    QTEST(::htmlEscape(text), "html");
    QTEST(::htmlUnquotedEscape(text), "unquoted");
    QTEST(::cssEscape(text), "css");
}

void TestSharedHelpers::bareFileName_data()
{
    // Refused are names with a slash or backslash, ".", "..", a name starting with "..", any
    // control character (tab, line feed, C1 U+0085) and the empty name. Blanks, umlauts and "*"
    // are accepted.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << "seite01.htm" << false;
    QTest::newRow("umlaut") << QString::fromUtf8("grüße.htm") << false;
    QTest::newRow("blank and umlaut") << QString::fromUtf8("meine seite ä.htm") << false;
    QTest::newRow("pattern") << "reise_*.html" << false;
    QTest::newRow("slash") << "sub/01.htm" << true;
    QTest::newRow("backslash") << "sub\\01.htm" << true;
    QTest::newRow("parent") << "..htm" << true;
    QTest::newRow("dot dot") << ".." << true;
    QTest::newRow("dot") << "." << true;
    QTest::newRow("tab") << "a\tb.htm" << true;
    QTest::newRow("line break") << "a\n.htm" << true;
    QTest::newRow("C1 control character") << QStringLiteral("a\u0085.htm") << true;
    QTest::newRow("empty") << "" << true;
}

void TestSharedHelpers::bareFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    // The two checks must agree: a problem text is given exactly when isBareFileName says no.
    QCOMPARE(!bareFileNameProblem(name).isEmpty(), refused);
    QCOMPARE(isBareFileName(name), !refused);
}

void TestSharedHelpers::fileExists()
{
    TestEnvironment env;
    // A folder, a dot-prefixed file, a missing file and an empty path must all count as not
    // existing.
    QDir(env.path()).mkpath(QStringLiteral("folder"));
    for (const char *n : {"visible.htm", ".hidden.htm", "star*name.htm"}) {
        QFile f(env.file(QString::fromLatin1(n)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(FileExists(env.file(QStringLiteral("visible.htm"))));
    QVERIFY(!FileExists(env.file(QStringLiteral("folder"))));
    QVERIFY(!FileExists(env.file(QStringLiteral(".hidden.htm"))));
    QVERIFY(!FileExists(env.file(QStringLiteral("missing.htm"))));
    QVERIFY(!FileExists(QString()));
    // "*" is a character of the name unless a pattern is asked for.
    QVERIFY(FileExists(env.file(QStringLiteral("star*name.htm"))));
    QVERIFY(!FileExists(env.file(QStringLiteral("*.htm"))));
    // With the second argument true, "*.htm" is a pattern and matches the files made above, while
    // "*.gif" matches none.
    QVERIFY(FileExists(env.file(QStringLiteral("*.htm")), true));
    QVERIFY(!FileExists(env.file(QStringLiteral("*.gif")), true));
}

void TestSharedHelpers::winColorToHtml_data()
{
    // The number is read as a Windows colour with red in the low byte: 255 gives FF0000, and 65280
    // (0x00FF00) gives 00FF00. "&H8000FF" is read as hex 0x8000FF, so blue is 80, green is 00, red
    // is FF, and the result is FF0080. -1 must give FFFFFF and non-numeric text must give 000000.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("html");
    QTest::newRow("red") << "255" << "FF0000";
    QTest::newRow("green") << "65280" << "00FF00";
    QTest::newRow("white") << "16777215" << "FFFFFF";
    QTest::newRow("black") << "0" << "000000";
    QTest::newRow("minus one") << "-1" << "FFFFFF";
    QTest::newRow("not a number") << "abc" << "000000";
    QTest::newRow("hex text") << "&H8000FF" << "FF0080";
}

void TestSharedHelpers::winColorToHtml()
{
    QFETCH(QString, value);
    QFETCH(QString, html);
    // value_or turns an empty optional into "overflow", which no row here expects.
    QCOMPARE(WinColorToHtml(value).value_or(QStringLiteral("overflow")), html);
}

void TestSharedHelpers::htmlColorToWin_data()
{
    // Each row is the reverse conversion: "#0080FF" drops the hash, and red 00, green 80, blue FF
    // become &HFF8000, which is 0xFF8000. "ff" is padded on the right to ff0000, giving &H0000ff
    // and 255. The letter case of the digits follows the input.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("win");
    QTest::addColumn<int>("number");
    QTest::newRow("red") << "ff0000" << "&H0000ff" << 255;
    QTest::newRow("short padded right") << "ff" << "&H0000ff" << 255;
    QTest::newRow("with hash") << "#0080FF" << "&HFF8000" << 0xFF8000;
}

void TestSharedHelpers::htmlColorToWin()
{
    QFETCH(QString, html);
    QFETCH(QString, win);
    QFETCH(int, number);
    QCOMPARE(HtmlColorToWin(html), win);
    QCOMPARE(htmlColourToWinValue(html), number);
}

void TestSharedHelpers::colourRoundTrip()
{
    // 99999999999 is too big, so no value may come back.
    QVERIFY(!WinColorToHtml(QStringLiteral("99999999999")).has_value());
    // Each number must survive a trip to HTML and back, and the HTML string must survive a trip
    // through QColor.
    for (int v : {0, 1, 255, 0x123456, 0xABCDEF, 0xFFFFFF}) {
        const QString html = *WinColorToHtml(QString::number(v));
        QCOMPARE(htmlColourToWinValue(html), v);
        QCOMPARE(qColorToHtmlColour(htmlColourToQColor(html)), html);
    }
}

void TestSharedHelpers::showHelp_data()
{
    // The rows expect GER to pick the hilfe folder, and ENG or eng to pick help. A window name
    // overrides HilfeSeite: Mainform leads to index.htm, and FrmFileScan leads to
    // bildereinfuegen.htm. A missing page or no area falls back to index.htm. export.htm also
    // exists at the program folder's top, yet "../export.htm" must still give index.htm.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("expected");
    QTest::newRow("area page") << "GER" << "export.htm" << "" << "hilfe/export.htm";
    QTest::newRow("lower-case eng is English") << "eng" << "export.htm" << "" << "help/export.htm";
    QTest::newRow("window name overrides area") << "GER" << "export.htm" << "Mainform" << "hilfe/index.htm";
    QTest::newRow("picture import") << "ENG" << "" << "FrmFileScan" << "help/bildereinfuegen.htm";
    QTest::newRow("missing area page") << "GER" << "fehlt.htm" << "" << "hilfe/index.htm";
    QTest::newRow("no area") << "GER" << "" << "" << "hilfe/index.htm";
    QTest::newRow("no folder part") << "GER" << "../export.htm" << "" << "hilfe/index.htm";
}

void TestSharedHelpers::showHelp()
{
    QFETCH(QString, language);
    QFETCH(QString, area);
    QFETCH(QString, window);
    QFETCH(QString, expected);
    TestEnvironment env;
    FakeShell shell;
    AppPaths::setProgramFolder(env.path());
    for (const char *p : {"hilfe/index.htm", "hilfe/export.htm", "help/index.htm", "help/export.htm",
                          "help/bildereinfuegen.htm", "export.htm"}) {
        // For the top-level export.htm the folder part is ".", and mkpath on it changes nothing.
        QDir(env.path()).mkpath(QFileInfo(QString::fromLatin1(p)).path());
        QFile f(env.file(QString::fromLatin1(p)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    AktSprache = language;
    HilfeSeite = area;
    ShowHelp(window);
    AppPaths::setProgramFolder(QString());
    AktSprache = QStringLiteral("GER");
    HilfeSeite.clear();
    // Exactly one path must have been opened.
    QCOMPARE(shell.opened, QStringList{env.file(expected)});
}

void TestSharedHelpers::waitSeconds()
{
    // WaitSeconds(1) must record one wait of 1000 ms, and WaitSeconds(0) none. The fake monotonic
    // clock must stand at those same 1000 ms.
    FakeClock clock;
    WaitSeconds(1);
    WaitSeconds(0);
    QCOMPARE(clock.waited, QList<qint64>{1000});
    QCOMPARE(clock.monotonicMs(), 1000);
}

void TestSharedHelpers::charsetDeclarationsDropped_data()
{
    // The 40-character gap puts each declaration past the first sixteen characters. The rows
    // expect a charset meta tag in any case to be removed, and a content-type meta tag to be
    // removed when the word charset follows it anywhere, even at the very end or with a long s (ſ)
    // for s. The tag stays when only "ch" follows, and a declaration inside a script stays.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    const QString gap(40, u'x');
    QTest::newRow("upper case, past sixteen characters") << gap + "<META CHARSET=utf-8><p>a</p>" << gap + "<p>a</p>";
    QTest::newRow("a content type") << "<meta http-equiv=\"Content-Type\" content=\"text/html; CharSet=iso-8859-1\">x"
                                    << "x";
    QTest::newRow("the word at the very end") << "<meta http-equiv=content-type content=x>" + gap + "chArsEt"
                                              << gap + "chArsEt";
    QTest::newRow("a long s is read as s") << QString::fromUtf8("<meta http-equiv=content-type content='charſet=x'>y")
                                           << "y";
    QTest::newRow("no such word") << "<meta http-equiv=content-type content=x>" + gap + "ch"
                                  << "<meta http-equiv=content-type content=x>" + gap + "ch";
    QTest::newRow("a declaration in a script stays") << "<script>'<meta charset=utf-8>'</script>"
                                                     << "<script>'<meta charset=utf-8>'</script>";
}

void TestSharedHelpers::charsetDeclarationsDropped()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    // The HTML is changed in place.
    dropCharsetDeclarations(html);
    QCOMPARE(html, expected);
}

void TestSharedHelpers::localAddressesDropped_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("dropped");
    // The 60-character gap holds many "f" and "fi" fragments before the attribute.
    const QString gap = QStringLiteral("ffff effect of fine ").repeated(3);
    QTest::newRow("tab between the letters, past sixteen characters")
        << gap + "<img src=\"fi\tle:///x.gif\">" << gap + "<img>" << QStringList { "fi\tle:///x.gif" };
    QTest::newRow("line break after the f, upper case") << gap + "<img src='F\nILE:/x.gif'>" << gap + "<img>"
                                                        << QStringList { "F\nILE:/x.gif" };
    QTest::newRow("a reference") << gap + "<a href=\"&#102;ile:/x.htm\">a</a>" << gap + "<a>a</a>"
                                 << QStringList { "file:/x.htm" };
    QTest::newRow("a word that holds it") << gap + "<img src=\"profile.gif\">" << gap + "<img src=\"profile.gif\">"
                                          << QStringList();
}

void TestSharedHelpers::localAddressesDropped()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QFETCH(QStringList, dropped);
    // The returned list is compared first, and the changed HTML after.
    QCOMPARE(dropLocalAddresses(html), dropped);
    QCOMPARE(html, expected);
}

void TestSharedHelpers::pageItemNamesHeadingAndFile_data()
{
    // Traced from the rows: GER gives "Seite" with „“ quotes and ENG gives "Page" with straight
    // quotes. A heading that is blank or made only of control characters falls back to the file.
    // No file gives the heading alone, and neither gives the id. An id of "1" gives "Seite 1"
    // whatever the heading is, and an empty id or one of control characters gives "(ohne ID)".
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("heading and file") << "GER" << "03" << "Kontakt" << "kontakt.htm" << "Seite „Kontakt“ (kontakt.htm)";
    QTest::newRow("in English") << "ENG" << "03" << "Contact" << "kontakt.htm" << "Page \"Contact\" (kontakt.htm)";
    QTest::newRow("blank heading") << "GER" << "03" << " \t " << "kontakt.htm" << "Seite kontakt.htm";
    QTest::newRow("heading of control characters") << "GER" << "03" << "\x01\x1b" << "03.htm" << "Seite 03.htm";
    QTest::newRow("heading without a file") << "GER" << "03" << "Kontakt" << "" << "Seite „Kontakt“";
    QTest::newRow("neither") << "GER" << "0102" << "" << "" << "Seite 0102";
    QTest::newRow("damaged id") << "GER" << "1" << "Kontakt" << "1.htm" << "Seite 1";
    QTest::newRow("no id") << "GER" << "" << "Kontakt" << ".htm" << "Seite (ohne ID)";
    QTest::newRow("damaged id of control characters") << "GER" << "\x1b\n" << "Kontakt" << ".htm" << "Seite (ohne ID)";
    QTest::newRow("line breaks and control characters")
        << "GER" << "03" << QString::fromUtf8("Über\tuns\r\n\x01\x1b[31mrot\x7f\u0085Ende  ") << "kontakt.htm"
        << QString::fromUtf8("Seite „Über uns [31mrot Ende“ (kontakt.htm)");
    // Marks that change text direction are removed without leaving a blank.
    QTest::newRow("marks that turn the direction")
        << "GER" << "03" << QString::fromUtf8("\u202Egnp.exe\u202C und \u2067Preise\u2069") << "preise.htm"
        << "Seite „gnp.exe und Preise“ (preise.htm)";
    QTest::newRow("a line break in the file name") << "GER" << "03" << "Kontakt" << "neu\r\n.htm"
                                                   << "Seite „Kontakt“ (neu .htm)";
    // A lone surrogate becomes U+FFFD.
    QTest::newRow("unpaired surrogate") << "GER" << "03" << QStringLiteral("A") + QChar(0xD800) + u'B' << "03.htm"
                                        << QString::fromUtf8("Seite „A\uFFFDB“ (03.htm)");
    // A heading is cut to 60 characters followed by an ellipsis.
    QTest::newRow("huge heading") << "GER" << "03" << QString(1000000, u'x') << "03.htm"
                                  << QStringLiteral("Seite „%1…“ (03.htm)").arg(QString(60, u'x'));
    const QString words = QStringLiteral("wort ").repeated(12).trimmed();
    // 20 words of "wort " make 100 characters. Cut back to whole words, 12 words with their blanks
    // and without the last blank give 59 characters.
    QTest::newRow("cut between words") << "GER" << "03" << QStringLiteral("wort ").repeated(20) << "03.htm"
                                       << QStringLiteral("Seite „%1…“ (03.htm)").arg(words);
    const QString face = QString::fromUtf8("\U0001F600");
    // 60 faces are 120 UTF-16 units, so the limit counts code points, not units.
    QTest::newRow("cut after whole characters") << "GER" << "03" << face.repeated(100) << "03.htm"
                                                << QStringLiteral("Seite „%1…“ (03.htm)").arg(face.repeated(60));
    const QString accented = QString::fromUtf8("e\u0301");
    // e plus a combining accent is two code points, so 30 of them reach 60 code points without
    // splitting a pair.
    QTest::newRow("cut between graphemes") << "GER" << "03" << accented.repeated(100) << "03.htm"
                                           << QStringLiteral("Seite „%1…“ (03.htm)").arg(accented.repeated(30));
    // A file name of 300 characters is cut the same way, to 60 characters and an ellipsis.
    QTest::newRow("huge file name") << "GER" << "03" << "Kontakt" << QString(300, u'k') + ".htm"
                                    << QStringLiteral("Seite „Kontakt“ (%1…)").arg(QString(60, u'k'));
}

// A page in the run's report is named as the user knows it, by its heading and file, and
// neither can break or turn the line it stands in nor make it endless.
void TestSharedHelpers::pageItemNamesHeadingAndFile()
{
    QFETCH(QString, language);
    QFETCH(QString, id);
    QFETCH(QString, heading);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    // AktSprache is restored before the compare, so a failure does not leave it at ENG.
    AktSprache = language;
    const QString item = pageItem(id, heading, file);
    AktSprache = QStringLiteral("GER");
    QCOMPARE(item, expected);
}

// A named pipe at a name whose content is compared is no file of that content, and the
// comparison does not wait for a writer: whoever opens the pipe for reading is let go at once,
// and it is noted.
void TestSharedHelpers::comparingWithANamedPipeNeverBlocks()
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("rohr"), file = dir.filePath("datei");
    // Makes a named pipe at the name; 0 means mkfifo succeeded.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    std::atomic<bool> done { false }, opened { false };
    // A non-blocking open for writing on a named pipe succeeds only while some reader has it open.
    // So opened becomes true only if sameFileContent opened the pipe for reading during one of the
    // 2 ms polls.
    std::thread watcher([&] {
        while (!done) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Both argument orders are tried against an empty file; the second runs only if the first
    // returns false.
    const bool same = sameFileContent(pipe, file) || sameFileContent(file, pipe);
    // done is set and the thread joined before the checks, so the thread no longer reads the
    // locals it captured.
    done = true;
    watcher.join();
    QVERIFY(!same);
    QVERIFY(!opened);
}

// QTEST_GUILESS_MAIN is enough because none of these tests builds a widget.
QTEST_GUILESS_MAIN(TestSharedHelpers)
#include "tst_sharedhelpers.moc"
