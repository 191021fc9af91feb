// The pure parts of the FTP publishing: reading listings, the server setting, addresses and
// the upload plan and its progress.

#include "ftpsession.h"
#include "listing.h"
#include "uploadplan.h"
#include "uploadprogress.h"

#include <QTemporaryDir>
#include <QTest>

// Qt Test class: each private slot is a test, and a slot ending in _data fills the rows that QTest
// runs, one by one, through the slot of the same name without that suffix.
class TestFtpCore : public QObject
{
    Q_OBJECT

private slots:
    void listing_data();
    void listing();
    void listListing_data();
    void listListing();
    void listingTimes_data();
    void listingTimes();
    void entryFactsOfOneFile_data();
    void entryFactsOfOneFile();
    void server_data();
    void server();
    void addresses_data();
    void addresses();
    void plan_data();
    void plan();
    void twoFilesForOneServerName();
    void progressOfLargeSitesFitsTheBar();
    void serverNames_data();
    void serverNames();
    void temporaryNameFits_data();
    void temporaryNameFits();
};

// Rows for parseListing in its default form, MLSD fact lines "facts; name". The last row sets the
// limit at 255 UTF-8 bytes: 251 'k' plus ".htm" is exactly 255 bytes and kept, while 128 'ü' take
// 256 bytes and, like the 1296-byte name, are dropped without being refused.
void TestFtpCore::listing_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("refused");
    // The complete entries a and b go around odd lines in most rows, so each row also checks that
    // good lines next to a bad one still come through.
    const QByteArray a = "type=file;size=3; a.htm";
    const QByteArray b = "type=file;size=4; b.jpg";
    QTest::newRow("CR LF") << a + "\r\n" + b + "\r\n" << QStringList { "a.htm", "b.jpg" } << QStringList {};
    QTest::newRow("LF") << a + "\n" + b + "\n" << QStringList { "a.htm", "b.jpg" } << QStringList {};
    // b has no line end here, so the last line must be read without a terminator.
    QTest::newRow("CR") << a + "\r" + b << QStringList { "a.htm", "b.jpg" } << QStringList {};
    QTest::newRow("folders, . and .. are no files")
        << "type=cdir; .\r\ntype=pdir; ..\r\ntype=dir;size=4096; vok\r\n" + a + "\r\n"
        << QStringList { "a.htm" } << QStringList {};
    // "index.htm" follows an entry and carries no facts, so it is taken as the rest of the name
    // before it: joined with LF and refused as a whole, and "neu" is not kept as a file.
    QTest::newRow("a name cut by a line break is refused whole")
        << a + "\r\ntype=file;size=1; neu\r\nindex.htm\r\n" + b << QStringList { "a.htm", "b.jpg" }
        << QStringList { "neu\nindex.htm" };
    // Only the entry holding the tab is refused; a, the last line without a line end, is still
    // listed.
    QTest::newRow("control character refused") << QByteArray("type=file; a\tb.htm\r\n") + a << QStringList { "a.htm" }
                                                 << QStringList { "a\tb.htm" };
    // Blanks, an apostrophe, umlauts, '#' and '?' all stay in the name as the UTF-8 bytes gave
    // them.
    QTest::newRow("blanks, quotes, umlauts kept") << QByteArray("type=file;size=1; Mein Bild's Grüße #1?.jpg\r\n")
                                                 << QStringList { QString::fromUtf8("Mein Bild's Grüße #1?.jpg") }
                                                 << QStringList {};
    QTest::newRow("one-character name is a file") << QByteArray("type=file;size=1; x\r\n") << QStringList { "x" }
                                                  << QStringList {};
    // No bytes give no files and no refusals.
    QTest::newRow("empty") << QByteArray() << QStringList {} << QStringList {};
    // No file of this program has a longer name than a file system takes: such names are
    // neither files of the site nor its leftovers.
    QTest::newRow("names of 255 bytes kept, longer ones left out")
        << "type=file;size=1; " + QByteArray(251, 'k') + ".htm\r\ntype=file;size=1; " + QByteArray(1292, 'l')
            + ".htm\r\ntype=file;size=1; " + QString(128, QChar(0xfc)).toUtf8() + "\r\n" + a
        << QStringList { QString(251, u'k') + ".htm", "a.htm" } << QStringList {};
}

// QCOMPARE on QStringList also checks the order, so files must come out in the order of the
// listing.
void TestFtpCore::listing()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, files);
    QFETCH(QStringList, refused);
    // Without a form argument the MLSD reading is used; only files and refused are checked here.
    const Listing l = parseListing(data);
    QCOMPARE(l.files, files);
    QCOMPARE(l.refused, refused);
}

// Rows for the LIST form, with a third expectation: whole lines that fit neither the Unix nor the
// DOS form, reported as unreadable.
void TestFtpCore::listListing_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QStringList>("unreadable");
    // a has a time-of-day date, b a year date, c is a DOS line; columns are split by runs of
    // blanks.
    const QByteArray a = "-rw-r--r--   1 web      web          3 Jan 05 12:34 a.htm";
    const QByteArray b = "-rw-r--r--   1 web      web       4096 Dec 31  2019 b.jpg";
    const QByteArray c = "10-31-19  11:27AM                 1234 c.htm";
    QTest::newRow("Unix, CR LF, time and year dates") << a + "\r\n" + b + "\r\n" << QStringList { "a.htm", "b.jpg" }
                                                      << QStringList {} << QStringList {};
    // b has no line end here, so the last line must be read without one.
    QTest::newRow("Unix, LF") << a + "\n" + b << QStringList { "a.htm", "b.jpg" } << QStringList {} << QStringList {};
    QTest::newRow("Unix, CR") << a + "\r" + b + "\r" << QStringList { "a.htm", "b.jpg" } << QStringList {}
                              << QStringList {};
    // Only lines whose mode starts with '-' are files: the "total" line, folders, the symlink and
    // the pipe are left out and are not counted as unreadable either.
    QTest::newRow("Unix, total line, folders, links, others left out")
        << "total 24\r\ndrwxr-xr-x   2 web web 4096 Jan 05 12:34 .\r\ndrwxr-xr-x   3 web web 4096 Jan 05 12:34 ..\r\n"
           "drwxr-xr-x   2 web web 4096 Jan 05 12:34 vok\r\nlrwxrwxrwx   1 web web 5 Jan 05 12:34 x.htm -> a.htm\r\n"
           "prw-r--r--   1 web web 0 Jan 05 12:34 pipe\r\n"
               + a + "\r\n"
        << QStringList { "a.htm" } << QStringList {} << QStringList {};
    // The name starts after exactly one blank following the time or year: the double blank inside
    // the name, its trailing blank and the leading blank of " vorne.jpg" (two blanks after
    // "09:05") all stay.
    QTest::newRow("Unix, blanks in the name kept, one blank before it")
        << QByteArray("-rw-r--r--   1 web web 7 Feb  9  2021 Mein  Bild 1.jpg \r\n"
                      "-rw-r--r--   1 web web 7 Feb  9 09:05  vorne.jpg\r\n")
        << QStringList { "Mein  Bild 1.jpg ", " vorne.jpg" } << QStringList {} << QStringList {};
    // A '+' after the mode bits, numeric owner and group, and a lower-case month name are all
    // accepted.
    QTest::newRow("Unix, umlauts, ACL mark, numeric owner")
        << QByteArray("-rw-r--r--+  1 1000 1000 7 mar 09 09:05 Grüße.jpg\n")
        << QStringList { QString::fromUtf8("Grüße.jpg") } << QStringList {} << QStringList {};
    // The month names of the common locales, first or after the day, with or without a dot.
    QTest::newRow("Unix, German month names")
        << QByteArray("-rw-r--r-- 1 web web 1 Mär 09 09:05 1.htm\n-rw-r--r-- 1 web web 2 Mai  9  2023 2.htm\n"
                      "-rw-r--r-- 1 web web 3 Okt 31 23:59 3.htm\n-rw-r--r-- 1 web web 4 Dez  1 00:00 4.htm\n"
                      "-rw-r--r-- 1 web web 5 15. Dez 09:05 5.htm\n-rw-r--r-- 1 web web 6 01. Mär 2024 6.htm\n")
        << QStringList { "1.htm", "2.htm", "3.htm", "4.htm", "5.htm", "6.htm" } << QStringList {} << QStringList {};
    // Month names with or without a dot, with the day before the month ("15 déc.") or after it,
    // and followed by a time or a year.
    QTest::newRow("Unix, French, Spanish, Italian, Dutch, Portuguese, Swedish, Polish month names")
        << QByteArray("-rw-r--r-- 1 web web 1 15 déc. 09:05 fr1.htm\n-rw-r--r-- 1 web web 1 févr. 15 2024 fr2.htm\n"
                      "-rw-r--r-- 1 web web 1 août 15 09:05 fr3.htm\n-rw-r--r-- 1 web web 1 ene 15 09:05 es1.htm\n"
                      "-rw-r--r-- 1 web web 1 dic 15  2023 es2.htm\n-rw-r--r-- 1 web web 1 giu 15 09:05 it1.htm\n"
                      "-rw-r--r-- 1 web web 1 ott 15 09:05 it2.htm\n-rw-r--r-- 1 web web 1 mrt 15 09:05 nl1.htm\n"
                      "-rw-r--r-- 1 web web 1 15 mei 09:05 nl2.htm\n-rw-r--r-- 1 web web 1 out 15 09:05 pt1.htm\n"
                      "-rw-r--r-- 1 web web 1 maj 15 09:05 sv1.htm\n-rw-r--r-- 1 web web 1 paź 15 09:05 pl1.htm\n")
        << QStringList { "fr1.htm", "fr2.htm", "fr3.htm", "es1.htm", "es2.htm", "it1.htm", "it2.htm", "nl1.htm",
                         "nl2.htm", "pt1.htm", "sv1.htm", "pl1.htm" }
        << QStringList {} << QStringList {};
    // Dates in ISO form with seconds, fraction and zone (the name "full iso.htm" keeps its blank),
    // a date without a time, month-day without a year, dotted dates with two- or four-digit years,
    // and slashes.
    QTest::newRow("Unix, ISO and numeric dates")
        << QByteArray("-rw-r--r-- 1 web web 1 2024-01-31 09:05 iso.htm\n"
                      "-rw-r--r-- 1 web web 2 2024-01-31 09:05:59.123456789 +0100 full iso.htm\n"
                      "-rw-r--r-- 1 web web 3 2019-12-31 alt.htm\n-rw-r--r-- 1 web web 4 01-31 09:05 kurz.htm\n"
                      "-rw-r--r-- 1 web web 5 31.01.2024 09:05 punkt.htm\n-rw-r--r-- 1 web web 6 31.01.24 jahr.htm\n"
                      "-rw-r--r-- 1 web web 7 2024/01/31 09:05 strich.htm\n")
        << QStringList { "iso.htm", "full iso.htm", "alt.htm", "kurz.htm", "punkt.htm", "jahr.htm", "strich.htm" }
        << QStringList {} << QStringList {};
    // Without a group column the size follows the owner directly; both names are still found.
    QTest::newRow("Unix, no group column")
        << QByteArray("-rw-r--r--   1 web 3 Jan 05 12:34 ohne-gruppe.htm\n-rw-r--r-- 1 1000 7 Dez 15 2024 zahl.htm\n")
        << QStringList { "ohne-gruppe.htm", "zahl.htm" } << QStringList {} << QStringList {};
    // DOS lines marked <DIR> are left out, and names with blanks are kept whole.
    QTest::newRow("DOS files and folders, four-digit year, blanks")
        << "02-21-20  03:46PM       <DIR>          aspnet client\r\n" + c + "\r\n"
           "01-02-2024  12:00AM                   9 mit blank.htm\r\n"
        << QStringList { "c.htm", "mit blank.htm" } << QStringList {} << QStringList {};
    // DOS times without AM/PM, day-first dates with dashes or dots, and ISO dates; only the <DIR>
    // line is left out.
    QTest::newRow("DOS with 24-hour times, two- and four-digit years, day first")
        << QByteArray("02-21-2020  15:46       <DIR>          ordner\r\n12-31-2024  23:59   1234 a.htm\r\n"
                      "12-31-24  00:00   1 b.htm\r\n31-12-2024  09:05   2 c.htm\r\n31.12.2024  09:05   3 d.htm\r\n"
                      "2024-12-31  09:05   4 e.htm\r\n")
        << QStringList { "a.htm", "b.htm", "c.htm", "d.htm", "e.htm" } << QStringList {} << QStringList {};
    // A line still of no form is unreadable (reported as a line, once): no name is guessed
    // from it, and none is refused for it.
    QTest::newRow("lines of neither form unreadable, never guessed")
        << "Verzeichnis von /www\r\n"
           "-rw-r--r--   1 web web 3 Foo 05 12:34 monat.htm\r\n"
           "-rw-r--r--   1 web web 3 Jan 05 25:34 stunde.htm\r\n"
           "-rw-r--r--   1 web web 3 Jan 32 12:34 tag.htm\r\n"
           "-rw-r--r--   1 web web 3 2024-13-01 12:34 iso.htm\r\n"
           "13-31-19  11:27AM  1 monat.htm\r\n"
           "12-31-19  13:27PM  1 stunde.htm\r\n"
           "type=file;size=3; mlsd.htm\r\n"
               + a
        << QStringList { "a.htm" } << QStringList {}
        << QStringList { "Verzeichnis von /www", "-rw-r--r--   1 web web 3 Foo 05 12:34 monat.htm",
                         "-rw-r--r--   1 web web 3 Jan 05 25:34 stunde.htm", "-rw-r--r--   1 web web 3 Jan 32 12:34 tag.htm",
                         "-rw-r--r--   1 web web 3 2024-13-01 12:34 iso.htm", "13-31-19  11:27AM  1 monat.htm",
                         "12-31-19  13:27PM  1 stunde.htm", "type=file;size=3; mlsd.htm" };
    // In LIST form, too, the bare "index.htm" line is joined with LF to "neu" and refused; c after
    // it is still read, and no line counts as unreadable.
    QTest::newRow("a name cut by a line break is refused whole")
        << a + "\r\n-rw-r--r--   1 web web 3 Jan 05 12:34 neu\r\nindex.htm\r\n" + c
        << QStringList { "a.htm", "c.htm" } << QStringList { "neu\nindex.htm" } << QStringList {};
    // A line of no form that begins as an entry does is its own line, not the rest of a name.
    QTest::newRow("device file after a file: unreadable, the file kept")
        << a + "\r\ncrw-rw-rw-   1 root root 1,   3 Jan 05 12:34 null\r\n" + c
        << QStringList { "a.htm", "c.htm" } << QStringList {}
        << QStringList { "crw-rw-rw-   1 root root 1,   3 Jan 05 12:34 null" };
    // A tab and a backslash (the C++ literal "x\\y.htm" is x\y.htm) each refuse their entry, in
    // the Unix and in the DOS form alike.
    QTest::newRow("control character and separator refused")
        << "-rw-r--r--   1 web web 3 Jan 05 12:34 a\tb.htm\r\n10-31-19  11:27AM  3 x\\y.htm\r\n" + a
        << QStringList { "a.htm" } << QStringList { "a\tb.htm", "x\\y.htm" } << QStringList {};
    // No bytes give no files, refusals or unreadable lines.
    QTest::newRow("empty") << QByteArray() << QStringList {} << QStringList {} << QStringList {};
}

// Checks all three lists and that sizes holds a size for every expected file: value() gives the
// default -1 where a file has none.
void TestFtpCore::listListing()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, files);
    QFETCH(QStringList, refused);
    QFETCH(QStringList, unreadable);
    const Listing l = parseListing(data, FtpListingForm::List);
    QCOMPARE(l.files, files);
    QCOMPARE(l.refused, refused);
    QCOMPARE(l.unreadable, unreadable);
    // Sizes come with the files that gave one.
    for (const QString &f : files)
        QVERIFY2(l.sizes.value(f, -1) >= 0, qPrintable(f));
}

// Rows of one entry each: the bytes, whether they are read as LIST (true) or MLSD (false), and the
// time expected for "a.htm".
void TestFtpCore::listingTimes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("list");
    QTest::addColumn<QString>("time");
    // The MLSD modify fact is kept verbatim, digits only, without being parsed into a date.
    QTest::newRow("MLSD modify fact") << QByteArray("type=file;size=3;modify=20240105123456; a.htm\r\n") << false
                                      << "20240105123456";
    // Without a modify fact the time is an empty QString, which is also what times.value() returns
    // for a missing key.
    QTest::newRow("MLSD without modify") << QByteArray("type=file;size=3; a.htm\r\n") << false << QString();
    // The listing writes "Jan  5" with two blanks, yet "Jan 5 12:34" is expected: runs of blanks
    // between the date fields become one blank.
    QTest::newRow("Unix, time") << QByteArray("-rw-r--r--   1 web web 3 Jan  5 12:34 a.htm\r\n") << true
                                << "Jan 5 12:34";
    QTest::newRow("Unix, year") << QByteArray("-rw-r--r--   1 web web 3 Dec 31  2019 a.htm\r\n") << true
                                << "Dec 31 2019";
    // The DOS date and time become one string with a single blank: "10-31-19  11:27AM" gives
    // "10-31-19 11:27AM".
    QTest::newRow("DOS") << QByteArray("10-31-19  11:27AM                 3 a.htm\r\n") << true << "10-31-19 11:27AM";
}

// The time a listing gives for a file is kept as the listing wrote it, to compare it with a
// later listing of the same server.
void TestFtpCore::listingTimes()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, list);
    QFETCH(QString, time);
    // The flag picks the form; each row's bytes fit only the form chosen for it.
    const Listing l = parseListing(data, list ? FtpListingForm::List : FtpListingForm::Mlsd);
    QCOMPARE(l.files, QStringList { "a.htm" });
    QCOMPARE(l.times.value(QStringLiteral("a.htm")), time);
}

// Rows for entryFacts: one entry line, whether it names a file, its size (-1 when not a file) and
// its modify time.
void TestFtpCore::entryFactsOfOneFile_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("known");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("time");
    QTest::newRow("bare name") << QByteArray("type=file;size=3;modify=20240105123456; a.htm") << true << qint64(3)
                               << "20240105123456";
    // Servers name the file by its whole path, which no listing line may hold.
    QTest::newRow("whole path") << QByteArray("Type=file;Size=12;Modify=20240105123456.789; /www/a b.htm") << true
                                << qint64(12) << "20240105123456.789";
    QTest::newRow("without modify") << QByteArray("type=file;size=3; a.htm") << true << qint64(3) << QString();
    // A folder is not known as a file even though it has a modify fact, and it gets neither size
    // nor time.
    QTest::newRow("a folder") << QByteArray("type=dir;modify=20240105123456; a.htm") << false << qint64(-1) << QString();
    // A line without a facts part gives the same empty result as no bytes at all.
    QTest::newRow("no entry") << QByteArray("End of listing") << false << qint64(-1) << QString();
    QTest::newRow("nothing") << QByteArray() << false << qint64(-1) << QString();
}

// What the server says of one file in the reply to MLST is read as its listing gives it.
void TestFtpCore::entryFactsOfOneFile()
{
    // All three fields are compared on every row, so an entry that is not a file must report -1
    // and an empty time, not values left over from parsing.
    QFETCH(QByteArray, entry);
    QFETCH(bool, known);
    QFETCH(qint64, size);
    QFETCH(QString, time);
    const EntryFacts facts = entryFacts(entry);
    QCOMPARE(facts.known, known);
    QCOMPARE(facts.size, size);
    QCOMPARE(facts.time, time);
}

// Rows for setServer: the text typed in, whether it is accepted, and serverText() afterwards as
// host:port.
void TestFtpCore::server_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    // Without a port, 21 is added.
    QTest::newRow("host") << "ftp.example.org" << true << "ftp.example.org:21";
    QTest::newRow("host and port") << "127.0.0.1:2121" << true << "127.0.0.1:2121";
    QTest::newRow("scheme and slash") << " ftp://Example.org/ " << true << "example.org:21";
    // An IPv6 host keeps its brackets, so the colon before the port stays apart from those of the
    // address.
    QTest::newRow("IPv6") << "[::1]:2121" << true << "[::1]:2121";
    QTest::newRow("user inside") << "anna@example.org" << false << "";
    QTest::newRow("path inside") << "example.org/x" << false << "";
    QTest::newRow("blank inside") << "exa mple.org" << false << "";
    QTest::newRow("empty") << "" << false << "";
    // 99999 is above the highest TCP port, 65535, so the setting is refused.
    QTest::newRow("bad port") << "example.org:99999" << false << "";
}

// serverText() is compared only where the setting was accepted.
void TestFtpCore::server()
{
    QFETCH(QString, setting);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    FtpAccess a;
    QCOMPARE(a.setServer(setting), ok);
    if (ok)
        QCOMPARE(a.serverText(), text);
}

// Rows for FtpSession::url: the server folder, the file name and the address expected for host
// "h".
void TestFtpCore::addresses_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("url");
    // An empty folder means the login folder: the path is just "/".
    QTest::newRow("login folder") << "" << "" << QByteArray("ftp://h:21/");
    // The leading slash of an absolute folder is written as %2F, so the path starts at the
    // server's root rather than at the login folder: "/" gives "/%2F/".
    QTest::newRow("root") << "/" << "" << QByteArray("ftp://h:21/%2F/");
    QTest::newRow("absolute") << "/www/site/" << "a.htm" << QByteArray("ftp://h:21/%2Fwww/site/a.htm");
    QTest::newRow("relative") << "www/site" << "a.htm" << QByteArray("ftp://h:21/www/site/a.htm");
    // Each character with a meaning in an address is percent-encoded: blank %20, '%' %25, '#' %23,
    // '?' %3F, and 'ü' as its UTF-8 bytes %C3%BC.
    QTest::newRow("names that mean something in an address")
        << "vok" << QString::fromUtf8("a b%#?ü.jpg") << QByteArray("ftp://h:21/vok/a%20b%25%23%3F%C3%BC.jpg");
}

// User and password are set, the password even holding ":@/", yet the address must contain neither
// of them.
void TestFtpCore::addresses()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QByteArray, url);
    FtpAccess a;
    a.host = QStringLiteral("h");
    a.user = QStringLiteral("anna");
    a.password = QStringLiteral("geheim:@/");
    const QByteArray got = FtpSession::url(a, folder, name);
    QCOMPARE(got, url);
    QVERIFY(!got.contains("geheim"));
    QVERIFY(!got.contains("anna"));
}

namespace {
// Builds a LocalFile for planUpload: the register name is the name lower-cased, and the size is
// the name's length, matching the sizes that plan() enters for listed files.
LocalFile file(const QString &name, FtpFolderKind kind, const QString &hash)
{
    LocalFile f;
    f.registerName = name.toLower();
    f.serverName = name;
    f.folder = kind;
    f.hash = hash;
    f.diskPath = QStringLiteral("/x/") + name;
    f.identity.size = name.size();
    return f;
}
// The server names in order, so a plan's send list can be compared as a QStringList.
QStringList names(const QList<LocalFile> &files)
{
    QStringList out;
    for (const LocalFile &f : files)
        out << f.serverName;
    return out;
}
} // namespace

// Rows for planUpload over the files index.htm (h1), Bild.jpg (h2) and ecke-ol.jpg (h3): names
// listed by the server (optionally "@time"), confirmed uploads as "name=hash" (optionally
// "@time"), the flag to send every file, and the names expected to be sent.
void TestFtpCore::plan_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("confirmed"); // name=hash
    QTest::addColumn<bool>("all");
    QTest::addColumn<QStringList>("sent");
    const QStringList everything { "index.htm", "Bild.jpg", "ecke-ol.jpg" };
    QTest::newRow("nothing on the server") << QStringList {} << QStringList {} << false << everything;
    // Listed, confirmed and with matching hashes, no file is sent.
    QTest::newRow("listed, confirmed, same content: nothing, the corners neither")
        << everything << QStringList { "index.htm=h1", "Bild.jpg=h2", "ecke-ol.jpg=h3" } << false
        << QStringList {};
    // The confirmed hash "alt" differs from h3, so only ecke-ol.jpg is sent.
    QTest::newRow("listed, a corner drawn anew")
        << everything << QStringList { "index.htm=h1", "Bild.jpg=h2", "ecke-ol.jpg=alt" } << false
        << QStringList { "ecke-ol.jpg" };
    // Listed files without a confirmation are all sent, since their content is not known.
    QTest::newRow("listed but never confirmed") << everything << QStringList {} << false << everything;
    // Bild.jpg is confirmed but no longer listed, and ecke-ol.jpg is listed but never confirmed:
    // both are sent.
    QTest::newRow("confirmed but gone from the server")
        << QStringList { "index.htm", "ecke-ol.jpg" } << QStringList { "index.htm=h1", "Bild.jpg=h2" } << false
        << QStringList { "Bild.jpg", "ecke-ol.jpg" };
    // Bild.jpg's confirmed hash differs; ecke-ol.jpg has no confirmation: both are sent.
    QTest::newRow("changed under its old name")
        << everything << QStringList { "index.htm=h1", "Bild.jpg=alt" } << false << QStringList { "Bild.jpg", "ecke-ol.jpg" };
    // The server lists and confirms "bild.jpg", yet Bild.jpg is sent: here the listed name must
    // match the server name in its case.
    QTest::newRow("server lists another case")
        << QStringList { "index.htm", "bild.jpg" } << QStringList { "index.htm=h1", "bild.jpg=h2" } << false
        << QStringList { "Bild.jpg", "ecke-ol.jpg" };
    // With the flag set every file is sent, even one listed and confirmed with the same hash.
    QTest::newRow("all files") << everything << QStringList { "index.htm=h1", "Bild.jpg=h2", "ecke-ol.jpg=h3" } << true
                               << everything;
    // "name@time": the time the listing gives, or the one the confirmation took from the server.
    QTest::newRow("the server lists another time than it had for the confirmed upload")
        << QStringList { "index.htm@20240102", "Bild.jpg" } << QStringList { "index.htm=h1@20240101", "Bild.jpg=h2" }
        << false << QStringList { "index.htm", "ecke-ol.jpg" };
    // The listed time equals the time the confirmation took, so index.htm is unchanged; in the row
    // before, 20240102 against 20240101 sends it.
    QTest::newRow("the server lists the confirmed upload's time")
        << QStringList { "index.htm@20240101", "Bild.jpg" } << QStringList { "index.htm=h1@20240101", "Bild.jpg=h2" }
        << false << QStringList { "ecke-ol.jpg" };
    // A confirmation with an empty server time skips the time comparison: the listed time 20240102
    // does not send index.htm.
    QTest::newRow("a confirmation without the server's facts (earlier versions) holds as before")
        << QStringList { "index.htm@20240102", "Bild.jpg" } << QStringList { "index.htm=h1", "Bild.jpg=h2" } << false
        << QStringList { "ecke-ol.jpg" };
}

// Builds the two server folders from the row: names ending in ".htm" go to the HTML folder, all
// others to the Vok folder.
void TestFtpCore::plan()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, confirmed);
    QFETCH(bool, all);
    QFETCH(QStringList, sent);
    const QList<LocalFile> files { file("index.htm", FtpFolderKind::Html, "h1"), file("Bild.jpg", FtpFolderKind::Vok, "h2"),
                                   file("ecke-ol.jpg", FtpFolderKind::Vok, "h3") };
    ServerFolder html, vok;
    for (const QString &entry : listed) {
        // The part before '@' is the name; the time after it is entered only where an '@' was
        // written, so other files have no key in times.
        const QString n = entry.section(u'@', 0, 0);
        ServerFolder &server = n.endsWith(QLatin1String(".htm")) ? html : vok;
        server.listed << n;
        server.sizes.insert(n, n.size()); // each test file is as long as its name
        if (entry.contains(u'@'))
            server.times.insert(n, entry.section(u'@', 1));
    }
    // The hash is the text between '=' and '@'; section() gives an empty server time when there is
    // no '@'.
    for (const QString &c : confirmed) {
        const QString n = c.section(u'=', 0, 0);
        const QString rest = c.section(u'=', 1);
        ConfirmedFile confirmation { rest.section(u'@', 0, 0), {} };
        confirmation.serverTime = rest.section(u'@', 1);
        (n.endsWith(QLatin1String(".htm")) ? html : vok).confirmed.insert(n, confirmation);
    }
    const UploadPlan p = planUpload(files, html, vok, all);
    QCOMPARE(names(p.send), sent);
    // Every file ends up either sent or unchanged, none lost and none counted twice.
    QCOMPARE(p.send.size() + p.unchanged.size(), files.size());
    QVERIFY(p.problems.isEmpty());
}

// Foto.jpg and foto.JPG share the lower-cased register name "foto.jpg" in the Vok folder, so
// neither is sent; foto.jpg in the HTML folder does not clash with them.
void TestFtpCore::twoFilesForOneServerName()
{
    LocalFile missing = file("fehlt.jpg", FtpFolderKind::Vok, QString());
    missing.problem = QStringLiteral("Datei fehlt");
    const QList<LocalFile> files { file("Foto.jpg", FtpFolderKind::Vok, "a"), file("foto.JPG", FtpFolderKind::Vok, "b"),
                                   file("foto.jpg", FtpFolderKind::Html, "c"), missing };
    // Empty server folders and the send-everything flag, so only clashes and problems hold files
    // back.
    const UploadPlan p = planUpload(files, {}, {}, true);
    QCOMPARE(names(p.send), QStringList { "foto.jpg" }); // another folder: no clash
    // Two problems for the clashing pair and one for the file marked missing make three; the clash
    // is reported first and the missing file last.
    QCOMPARE(p.problems.size(), 3);
    QVERIFY(p.problems.at(0).startsWith(QLatin1String("Foto.jpg")));
    QVERIFY(p.problems.at(2).contains(QLatin1String("Datei fehlt")));
}

// 3 << 30 is 3 221 225 472 bytes, above the int maximum of 2 147 483 647; resize() makes the file
// sparse, so no disk space is used.
void TestFtpCore::progressOfLargeSitesFitsTheBar()
{
    // 3 GiB (sparse) and an empty file: more bytes than an int holds.
    QTemporaryDir dir;
    LocalFile big, empty;
    big.diskPath = dir.filePath(QStringLiteral("film.mp4"));
    empty.diskPath = dir.filePath(QStringLiteral("leer.htm"));
    QFile f(big.diskPath);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(3) << 30));
    f.close();
    QFile e(empty.diskPath);
    QVERIFY(e.open(QIODevice::WriteOnly));
    e.close();
    UploadProgress progress({ empty, big });
    // The bar's range must stay wide enough to show steps while its value fits an int.
    QVERIFY(progress.maximum() > 1000);
    QCOMPARE(progress.value(), 0);
    // 3 << 29 bytes is half of the big file, so the bar must stand within 1% of its middle.
    const int half = progress.value(qint64(3) << 29);
    QVERIFY(qAbs(double(half) / progress.maximum() - 0.5) < 0.01);
    // Confirming both files, the empty one after the big one, must fill the bar exactly: the empty
    // file counts for the last step.
    progress.confirm(big);
    progress.confirm(empty);
    QCOMPARE(progress.value(), progress.maximum());
}

// Rows of a name's bytes as the server lists them and how printableName shows them.
void TestFtpCore::serverNames_data()
{
    QTest::addColumn<QByteArray>("bytes"); // a name as the server lists it
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e.jpg") << QString::fromUtf8("Grüße.jpg");
    // Latin-1 bytes that are not valid UTF-8 are shown as the same "Grüße.jpg" as the UTF-8 row.
    QTest::newRow("Latin-1") << QByteArray("Gr\xfc\xdf" "e.jpg") << QString::fromUtf8("Grüße.jpg");
    QTest::newRow("UTF-8 and a stray byte") << QByteArray("\xc3\xa4-\xe4.htm") << QString::fromUtf8("ä-ä.htm");
    // A UTF-8 sequence cut short ends in '?' for the missing part.
    QTest::newRow("cut UTF-8 sequence") << QByteArray("a\xe2\x82.htm") << QString::fromUtf8("aâ?.htm");
    QTest::newRow("UTF-8 of a surrogate is no UTF-8") << QByteArray("\xed\xa0\x80") << QStringLiteral(u"\u00ed\u00a0?");
}

// The same bytes are parsed from an MLSD line and then from a Unix and a DOS line, and each form
// must give the same QString.
void TestFtpCore::serverNames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // Listed, the name keeps the server's bytes for every command about it, and reads well,
    // in every listing form (servers without MLSD list with LIST, Unix or DOS lines).
    const Listing listing = parseListing("type=file;size=1; " + bytes + "\r\n");
    QCOMPARE(listing.files.size(), 1);
    const QString name = listing.files.first();
    const QByteArray before("-rw-r--r--   1 web web 3 Jan 05 12:34 a.htm\r\n");
    for (const QByteArray &line : { "-rw-r--r--    1 1001     0               1 Dec 15 12:36 " + bytes,
                                    "01-02-2024  12:00AM                   9 " + bytes }) {
        const Listing list = parseListing(before + line + "\r\n", FtpListingForm::List);
        QCOMPARE(list.files, QStringList({ QStringLiteral("a.htm"), name }));
        QVERIFY(list.refused.isEmpty());
        // The Unix line gives size 1, the DOS line size 9, both for that name.
        QCOMPARE(list.sizes.value(name), line.startsWith('-') ? 1 : 9);
    }
    // serverBytes must return the bytes exactly as listed, even where they were not UTF-8, so
    // later commands name the same file.
    QCOMPARE(FtpSession::serverBytes(name), bytes);
    QCOMPARE(printableName(name), shown);
    // The address percent-encodes the server's own bytes, not a UTF-8 form of the shown name.
    QCOMPARE(FtpSession::url(FtpAccess { QStringLiteral("h"), 21 }, QStringLiteral("/w"), name),
             "ftp://h:21/%2Fw/" + bytes.toPercentEncoding());
}

// Names whose UTF-8 length lies around 240 bytes, the last length that still leaves room for the
// 15-character suffix within 255.
void TestFtpCore::temporaryNameFits_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("short") << QStringLiteral("index.htm");
    QTest::newRow("240 bytes") << QString(236, u'a') + QStringLiteral(".htm");
    QTest::newRow("241 bytes") << QString(237, u'a') + QStringLiteral(".htm");
    QTest::newRow("255 bytes") << QString(251, u'a') + QStringLiteral(".htm");
    QTest::newRow("250 bytes of umlauts") << QString(123, u'ü') + QStringLiteral(".htm");
    QTest::newRow("250 bytes, four-byte characters") << QString::fromUtf8("😀").repeated(61) + QStringLiteral(".htm");
}

// The temporary name must be recognised as one, differ from the name, stay within 255 UTF-8 bytes,
// and survive a UTF-8 round trip, so no multi-byte character is cut in half.
void TestFtpCore::temporaryNameFits()
{
    QFETCH(QString, name);
    const QString temporary = temporaryUploadName(name);
    QVERIFY(isTemporaryUploadName(temporary));
    QVERIFY(temporary != name);
    // Where the name fits a server's 255 bytes, so does its temporary name, in whole characters.
    QVERIFY2(temporary.toUtf8().size() <= 255, qPrintable(QString::number(temporary.toUtf8().size())));
    QCOMPARE(QString::fromUtf8(temporary.toUtf8()), temporary);
    // Up to 240 bytes the plain suffix is appended, since 240 + 15 is 255; at 241 bytes the name
    // has to be shortened.
    if (name.toUtf8().size() + 15 <= 255)
        QCOMPARE(temporary, name + QStringLiteral(".galvora-upload"));
    // Two long names that differ only at the end get temporary names of their own.
    QString other = name;
    // 'b' goes in before ".htm", near the end that a long name loses, and the temporary name must
    // still differ.
    other.insert(other.size() - 4, u'b');
    QVERIFY(temporaryUploadName(other) != temporary);
}

QTEST_GUILESS_MAIN(TestFtpCore)
#include "tst_ftpcore.moc"
