#include "generator.h"
#include "template.h"
#include "templatetext.h"

#include "apppaths.h"
#include "fakes.h"
#include "filebatch.h"
#include "uilanguage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>

// The template generation run: stages, files written and registered, refusals before
// anything is written.
class TestTemplateGenerator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void layoutChoice_data();
    void layoutChoice();
    void layoutProblemsStopBeforeWriting_data();
    void layoutProblemsStopBeforeWriting();
    void missingExportFolder();
    void wholeSite();
    void stylesheet();
    void supportFilesFromTheProgramFolder();
    void userLayoutWithPicture();
    void pagePictures();
    void withoutBaseUrlEveryLinkIsRelative_data();
    void withoutBaseUrlEveryLinkIsRelative();
    void selection_data();
    void selection();
    void fileNames();
    void cancel();
    void runPromises_data();
    void runPromises();
    void statusTextNumberForm_data();
    void statusTextNumberForm();

private:
    void file(const QString &path, const QByteArray &content);
    QByteArray read(const QString &path);
    TemplateRunRequest request(int index, const QString &entry = QString());
    QStringList exportFiles() const;

    // Each init replaces this, which deletes the previous test's temporary folder along with
    // everything the run wrote into it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_export, m_program;
    FakeClock m_clock;
};

namespace {
// Builds a page row whose HTML puts its heading in an h3, so a written page can be searched for
// its heading. The type defaults to 1, and pattern fills the file-name pattern dateiname.
PageRow page(const QString &id, const QString &heading, std::optional<int> type = 1, const QString &pattern = QString(),
             const QDateTime &changed = QDateTime())
{
    PageRow r;
    r.id = id;
    r.ueberschrift = heading;
    r.typ = type;
    r.dateiname = pattern;
    r.html = QStringLiteral("<h3 id=\"ueberschrift\">%1</h3><p>Text</p>").arg(heading);
    r.changingdate = changed;
    return r;
}

// Five rows in ID order. 00 is the home page with pattern *.htm. 01 has a non-ASCII heading and is
// changed two days after the base time. 0101 has pattern Team*.HTM and is changed one second
// before the base time. 02 is an outside page of type 2 whose pattern is its address. 03 has type
// 3 and no change time.
QList<PageRow> pages()
{
    const QDateTime may(QDate(2024, 5, 1), QTime(10, 0));
    return { page("00", "Startseite", 1, "*.htm", may),
             page("01", "Über uns ☃", 1, QString(), may.addDays(2)),
             page("0101", "Team", 1, "Team*.HTM", may.addSecs(-1)),
             page("02", "Extern", 2, "http://www.example.org/", may.addDays(3)),
             page("03", "Versteckt", 3, QString(), QDateTime()) };
}
}

void TestTemplateGenerator::file(const QString &path, const QByteArray &content)
{
    // Parent folders are created first. The QVERIFY returns only from this helper, so a failed
    // open marks the test as failed but the caller carries on.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Only pictures are copied into vok, and the content decides: a picture of the test begins
    // with the PNG signature.
    const bool picture = path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
    f.write(picture ? QByteArray("\x89PNG\r\n\x1a\n") + content : content);
}

QByteArray TestTemplateGenerator::read(const QString &path)
{
    // An unopened file reads as an empty array. The signature that file() adds is stripped, so a
    // picture written as "banner" reads back as "banner".
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray signature("\x89PNG\r\n\x1a\n");
    const QByteArray content = f.readAll();
    return content.startsWith(signature) ? content.mid(signature.size()) : content;
}

QStringList TestTemplateGenerator::exportFiles() const
{
    // Lists the plain files of the export folder and its vok folder as relative names, in QDir's
    // default order. Tests compare this list before and after a run.
    QStringList files;
    QDir dir(m_export);
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files))
        files << fi.fileName();
    for (const QFileInfo &fi : QDir(m_export + "/vok").entryInfoList(QDir::Files))
        files << "vok/" + fi.fileName();
    return files;
}

void TestTemplateGenerator::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_export = m_dir->filePath("export");
    m_program = m_dir->filePath("program");
    QDir().mkpath(m_export);
    // The program folder: the built stylesheet template, pictures and layout, stand-ins
    // for the export's support files.
    const QString built = AppPaths::programFolder();
    // Each name must exist in the built program folder. On a failed copy, the message names the
    // file.
    for (const QString &name : { "gvrdefault.css", "pixel.gif", "nav_home.gif", "nav_links.gif", "nav_rechts.gif",
                                 "nav_oben.gif", "nav_top.gif", "xml/seitenleiste.xml", "xml/vok/galvora-logo.gif" }) {
        QDir().mkpath(QFileInfo(m_program + "/" + name).absolutePath());
        QVERIFY2(QFile::copy(built + "/" + name, m_program + "/" + name), qPrintable(name));
    }
    // The banner lies below hilfe/vok and gvrshop.js below hilfe, while gvrnav.js and
    // picturetransfer.js lie at the top. supportFilesFromTheProgramFolder checks where each one
    // ends up.
    file(m_program + "/hilfe/vok/gvrbanner.gif", "banner");
    file(m_program + "/gvrnav.js", "nav");
    file(m_program + "/hilfe/gvrshop.js", "shop");
    file(m_program + "/picturetransfer.js", "transfer 2");
}

TemplateRunRequest TestTemplateGenerator::request(int index, const QString &entry)
{
    // Every colour and text of the site is set, along with the base URL and paging type 1. The
    // layout comes from the caller, and the two folders come from init.
    TemplateRunRequest r;
    r.layoutIndex = index;
    r.layoutEntry = entry;
    r.site.schriftart = "Georgia";
    r.site.hintergrundfarbe = "ffffff";
    r.site.hintergrundfarbeAussen = "eeeeee";
    r.site.textfarbe = "000000";
    r.site.menuetextfarbe = "333333";
    r.site.tabellenfarbe = "0080FF";
    r.site.menueaktivfarbe = "ff0000";
    r.site.hyperlinkfarbe = "0000ff";
    r.site.inhaltbreite = "90%";
    r.site.kopfHtml = "<b>Kopf</b>";
    r.site.rahmeninaktivfarbe = "aaaaaa";
    r.site.titel = "Meine Seiten";
    r.site.blaetternTyp = 1;
    r.basisUrl = "www.example.org";
    r.exportFolder = m_export;
    r.programFolder = m_program;
    return r;
}

void TestTemplateGenerator::layoutChoice_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    // "Item(1)" of the root's children must carry this template name. A row starting with "!"
    // expects a refusal whose message holds the rest of the text.
    QTest::addColumn<QString>("firstNode"); // of the loaded tree; "!" + text: the load is refused with it

    // Indexes 1 to 3 pick a built-in layout by index alone, whatever the entry text says.
    QTest::newRow("1 is tabnavigation, whatever the text") << 1 << "x" << "tabnavigation" << "head";
    QTest::newRow("2 is sparta") << 2 << "ohne alles" << "sparta" << "htm1";
    QTest::newRow("3 is einfachetabelle") << 3 << "einfache Tabelle" << "einfachetabelle" << "htm1";
    QTest::newRow("user layout") << 5 << "Seitenleiste mit Logo (seitenleiste.xml)" << "seitenleiste.xml" << "Kopf";
    // For a user entry, the name is taken from the parentheses. "sparta" written exactly is the
    // built-in layout, while "Sparta" is treated as a file name and is not found.
    QTest::newRow("a file named like a built-in layout is that layout") << 5 << "Eigen (sparta)" << "sparta"
                                                                          << "htm1";
    QTest::newRow("another letter case is a file name") << 5 << "Eigen (Sparta)" << "Sparta"
                                                        << "!Folgende Layoutdatei wurde nicht gefunden:";
    // When the entry has several " (", the row whose file exists yields that file's name. If none
    // exists, the name is everything after the first " (" without the closing parenthesis, here
    // "alte) Seiten (weg.xml", and the load reports the file as not found.
    QTest::newRow("display name with \" (\"") << 6 << "Meine (alte) Seiten (seitenleiste.xml)" << "seitenleiste.xml"
                                            << "Kopf";
    QTest::newRow("display name with \" (\", no such file") << 6 << "Meine (alte) Seiten (weg.xml)"
                                                          << "alte) Seiten (weg.xml"
                                                          << "!Folgende Layoutdatei wurde nicht gefunden:";
    // The separator at index 4 and the standard layout at index 0 are refused by the choice itself
    // and yield no name.
    QTest::newRow("separator") << 4 << "-- benutzerdefinierte Layouts --" << "" << "!kein Layout";
    QTest::newRow("standard layout") << 0 << "Navigation linke Seite" << "" << "!Standardlayout";
}

void TestTemplateGenerator::layoutChoice()
{
    QFETCH(int, index);
    QFETCH(QString, entry);
    QFETCH(QString, name);
    QFETCH(QString, firstNode);
    const LayoutChoice choice = layoutNameForChoice(index, entry, m_program + "/xml");
    // A refusal by the choice goes with an empty expected name, and its message must contain the
    // text after "!".
    if (choice.error) {
        QVERIFY(name.isEmpty());
        QVERIFY2(choice.error->message().contains(firstNode.mid(1)), qPrintable(choice.error->message()));
        return;
    }
    QCOMPARE(choice.name, name);
    // The chosen name is loaded with a fresh request's site settings and the program folder. A "!"
    // row expects this load to fail instead.
    const LoadedLayout layout = LadeTemplate(choice.name, request(index).site, m_program);
    if (firstNode.startsWith(u'!')) {
        QVERIFY(layout.error.has_value());
        QVERIFY2(layout.error->message().contains(firstNode.mid(1)), qPrintable(layout.error->message()));
        return;
    }
    QVERIFY2(!layout.error, qPrintable(layout.error ? layout.error->message() : QString()));
    QCOMPARE(layout.root->Children()->Item(1)->TemplateName(), firstNode);
}

void TestTemplateGenerator::layoutProblemsStopBeforeWriting_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("entry");
    // A non-empty xml is written as kaputt.xml into the program's xml folder before the run.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("messagePart");

    QTest::newRow("malformed layout file") << 5 << "Kaputt (kaputt.xml)"
                                           << QByteArray("<root name='Kaputt'>\n<template>\n</root>") << "Zeile 3";
    QTest::newRow("missing layout file") << 5 << "Weg (weg.xml)" << QByteArray()
                                         << "Folgende Layoutdatei wurde nicht gefunden:\r\n";
    QTest::newRow("separator") << 4 << "-- benutzerdefinierte Layouts --" << QByteArray() << "kein Layout";
    QTest::newRow("nothing chosen") << -1 << "" << QByteArray() << "kein Grundlayout";
    // An entry naming a path rather than a plain file name is refused with a message about a
    // simple file name.
    QTest::newRow("entry with a path") << 6 << "Böse (../../etc/passwd)" << QByteArray() << "einfacher Dateiname";
}

void TestTemplateGenerator::layoutProblemsStopBeforeWriting()
{
    QFETCH(int, index);
    QFETCH(QString, entry);
    QFETCH(QByteArray, xml);
    QFETCH(QString, messagePart);
    if (!xml.isEmpty())
        file(m_program + "/xml/kaputt.xml", xml);
    const TemplateRunReport report = runTemplateSite(request(index, entry), pages());
    QCOMPARE(report.outcome, TemplateRunReport::LayoutUnavailable);
    // The refusal leaves the export folder and its vok empty and registers nothing.
    QVERIFY(report.nothingWritten());
    QVERIFY(report.layoutError.has_value());
    QVERIFY2(report.layoutError->message().contains(messagePart), qPrintable(report.layoutError->message()));
    QVERIFY(report.registerEntries.isEmpty());
    QCOMPARE(exportFiles(), QStringList());
}

void TestTemplateGenerator::missingExportFolder()
{
    // An export folder that does not exist is reported and is not created.
    TemplateRunRequest r = request(1);
    r.exportFolder = m_dir->filePath("gibt es nicht");
    const TemplateRunReport report = runTemplateSite(r, pages());
    QCOMPARE(report.outcome, TemplateRunReport::FolderMissing);
    QVERIFY(report.registerEntries.isEmpty());
    QVERIFY(!QFileInfo::exists(r.exportFolder));
}

void TestTemplateGenerator::wholeSite()
{
    const TemplateRunReport report = runTemplateSite(request(3), pages());
    QCOMPARE(report.outcome, TemplateRunReport::Completed);
    QCOMPARE(report.layoutName, QStringLiteral("einfachetabelle"));
    // With the mode left unset, all five rows are selected, including the type 3 page and the
    // outside page.
    QCOMPARE(report.pagesSelected, 5);
    QCOMPARE(report.pagesWritten, 5);
    QCOMPARE(report.statusText(), QStringLiteral("Fertig! Es wurden 5 Seiten generiert!"));
    QCOMPARE(report.startPageFile, m_export + "/index.htm");
    // Every page in ID order, hidden and outside pages included, under lower-case names.
    QStringList names;
    for (const QString &p : report.writtenPages)
        names << QFileInfo(p).fileName();
    // The ID takes the place of the star and the name is lower-cased, so Team*.HTM with ID 0101
    // gives team0101.htm. A page without a pattern gets its ID, as in 01.htm, and 00 with *.htm
    // gives index.htm.
    QCOMPARE(names, QStringList({ "index.htm", "01.htm", "team0101.htm", "02.htm", "03.htm" }));

    QHash<QString, int> types;
    // Cutting the export folder and its slash from a registered path leaves the relative name.
    // Equal sizes at the end show that no relative name occurs twice among the entries.
    for (const auto &e : report.registerEntries)
        types.insert(e.path.mid(m_export.size() + 1), e.type);
    QCOMPARE(types.value("gvrstyle.css"), 1);
    QCOMPARE(types.value("index.htm"), 1);
    QCOMPARE(types.value("team0101.htm"), 1);
    QCOMPARE(types.value("vok/pixel.gif"), 2);
    QCOMPARE(types.value("vok/gvrbanner.gif"), 2);
    QCOMPARE(types.value("gvrnav.js"), 1);
    QCOMPARE(types.value("picturetransfer.js"), 1);
    QCOMPARE(types.size(), report.registerEntries.size());

    // Umlauts as entities, every other character in UTF-8, which the page declares.
    const QByteArray home = read(m_export + "/index.htm");
    // The umlaut in the heading becomes an entity, while the other non-ASCII character stays as
    // UTF-8 bytes.
    QVERIFY(home.contains("<a href='01.htm'>&Uuml;ber uns \xe2\x98\x83</a><br>"));
    QVERIFY(home.contains("<meta http-equiv='Content-Type' content='text/html; charset=utf-8'>"));
    QVERIFY(home.contains("<a href='team0101.htm'>Team</a>"));
    // The outside page links to the address in its pattern. The type 3 page does not appear in the
    // navigation.
    QVERIFY(home.contains("<a href='http://www.example.org/'>Extern</a>"));
    QVERIFY(!home.contains("Versteckt"));
    // The page's blank lines, then the program's mark as the last line.
    QVERIFY(home.endsWith("\r\n\r\n\r\n\r\n<!-- erstellt mit Galvora -->\r\n"));

    const QByteArray css = read(m_export + "/gvrstyle.css");
    // The stylesheet gets the site's font, outer background and active menu colour.
    QVERIFY(css.contains("font-family: Georgia, Arial"));
    QVERIFY(css.contains("background-color: #eeeeee;"));
    QVERIFY(css.contains("color: #ff0000"));
    QVERIFY(!css.contains("[gvr:"));
    QVERIFY(css.contains("\r\n"));
    // Equal counts mean that every LF has a CR in front of it.
    QCOMPARE(css.count("\r\n"), css.count("\n"));
}

void TestTemplateGenerator::stylesheet()
{
    // Lines end at CR LF, a lone CR or a lone LF; each is written with CR LF. The values go in
    // in list order: one that brings in a later placeholder gets it filled, one that holds its
    // own placeholder is written once. The template's Windows-1252 text is written in UTF-8,
    // as the pages are.
    file(m_program + "/gvrdefault.css",
         "a { color: [gvr:Textfarbe]; }\r\nb { font: [gvr:Schriftart]; }\rc { background: #[gvr:Hintergrundfarbeaussen]; }"
         "\n/* Gr\xfc\xdf" "e */ d { x: [gvr:Titel]; }");
    // The font value holds its own placeholder and the text colour's, which comes later in the
    // list. When Textfarbe is applied it gets filled, while its own placeholder stays: line b
    // reads "[gvr:Schriftart], #123456".
    SeitenAttribute attrs;
    attrs.Add("[gvr:Schriftart]", "[gvr:Schriftart], [gvr:Textfarbe]");
    attrs.Add("[gvr:Hintergrundfarbeaussen]", "eeeeee");
    attrs.Add("[gvr:Textfarbe]", "#123456");
    attrs.Add("[gvr:Titel]", "A & B");
    // An empty return means success. A missing template gives a non-empty message.
    QCOMPARE(erzeugeStylesheet(attrs, m_program, m_export), QString());
    QCOMPARE(read(m_export + "/gvrstyle.css"),
             QByteArray("a { color: #123456; }\r\nb { font: [gvr:Schriftart], #123456; }\r\n"
                        "c { background: #eeeeee; }\r\n/* Gr\xc3\xbc\xc3\x9f" "e */ d { x: A & B; }\r\n"));

    // A template saved as UTF-8 is read as such.
    file(m_program + "/gvrdefault.css", "/* Gr\xc3\xbc\xc3\x9f */\n");
    QCOMPARE(erzeugeStylesheet(attrs, m_program, m_export), QString());
    QCOMPARE(read(m_export + "/gvrstyle.css"), QByteArray("/* Gr\xc3\xbc\xc3\x9f */\r\n"));

    QFile::remove(m_program + "/gvrdefault.css");
    QVERIFY(!erzeugeStylesheet(attrs, m_program, m_export).isEmpty());
}

void TestTemplateGenerator::supportFilesFromTheProgramFolder()
{
    // The export folder already holds its own cookiefunctions.js and an older picturetransfer.js,
    // and the program folder lacks nav_top.gif.
    file(m_export + "/cookiefunctions.js", "own");
    file(m_export + "/picturetransfer.js", "transfer 1");
    QFile::remove(m_program + "/nav_top.gif");
    const TemplateRunReport report = runTemplateSite(request(2), pages());
    // The missing picture is the only problem. It makes the outcome CompletedWithFailures, yet all
    // five pages are written.
    QCOMPARE(report.outcome, TemplateRunReport::CompletedWithFailures);
    QCOMPARE(report.problems.size(), 1);
    QCOMPARE(report.problems.first().message, QStringLiteral("Datei nav_top.gif nicht gefunden."));
    QCOMPARE(report.pagesWritten, 5);
    // Support files come from the program folder, including its hilfe subfolders. The export's
    // cookiefunctions.js is kept, while its picturetransfer.js is replaced by the program folder's
    // copy.
    QCOMPARE(read(m_export + "/vok/gvrbanner.gif"), QByteArray("banner"));
    QCOMPARE(read(m_export + "/gvrshop.js"), QByteArray("shop"));
    QCOMPARE(read(m_export + "/cookiefunctions.js"), QByteArray("own"));
    QCOMPARE(read(m_export + "/picturetransfer.js"), QByteArray("transfer 2"));
    // Only files of the export folder are registered.
    for (const auto &e : report.registerEntries)
        QVERIFY2(e.path.startsWith(m_export + "/"), qPrintable(e.path));
}

void TestTemplateGenerator::userLayoutWithPicture()
{
    TemplateRunRequest r = request(5, "Seitenleiste mit Logo (seitenleiste.xml)");
    r.site.blaetternTyp = 0;
    const TemplateRunReport report = runTemplateSite(r, pages());
    QCOMPARE(report.outcome, TemplateRunReport::Completed);
    QCOMPARE(report.layoutName, QStringLiteral("seitenleiste.xml"));
    // The layout's picture from xml/vok is copied into the export's vok.
    QCOMPARE(read(m_export + "/vok/galvora-logo.gif"), read(m_program + "/xml/vok/galvora-logo.gif"));
    // The copy from the program folder is listed, once.
    QStringList warnings;
    // Each warning pairs the source path with the target it was copied to.
    for (const auto &p : report.problems)
        warnings << p.item + ": " + p.message;
    QCOMPARE(warnings, QStringList({ m_program + "/xml/vok/galvora-logo.gif: von außerhalb des Exportordners kopiert nach "
                                     + m_export + "/vok/galvora-logo.gif" }));
    QCOMPARE(report.outsideCopies.size(), 1);
    QCOMPARE(report.outsideCopies.first().target, m_export + "/vok/galvora-logo.gif");
    QVERIFY(report.missingFiles.isEmpty());
    QVERIFY(!report.basisUrlChanged);
    const QByteArray team = read(m_export + "/team0101.htm");
    QVERIFY(team.contains("<img src='vok/galvora-logo.gif'"));
    // On team0101 the parent page is the active first-level entry and the page itself is the
    // active second-level entry.
    QVERIFY(team.contains("<div class=m1aktiv><a href='01.htm'>&Uuml;ber uns \xe2\x98\x83</a></div>"));
    QVERIFY(team.contains("<div class=m2aktiv><a href='team0101.htm'>Team</a></div>"));
    // With paging type 0, the navigation div is static and navposition is called every 500 ms.
    QVERIFY(team.contains("<div ID='gvrnav' STYLE='position:static;'>"));
    QVERIFY(team.contains("setInterval('navposition()', 500);"));
    QVERIFY(team.contains("src='gvrnav.js'"));
    // The external page links absolutely, its own navigation included.
    const QByteArray external = read(m_export + "/02.htm");
    QVERIFY(external.contains("<img src='http://www.example.org/vok/galvora-logo.gif'"));
    QVERIFY(external.contains("href='http://www.example.org/01.htm'"));
    QVERIFY(!external.contains("[gvr:"));
}

void TestTemplateGenerator::pagePictures()
{
    // A full-size picture outside the export folder, with ß in its name and an upper-case
    // extension, and a small picture already in vok.
    file(m_dir->filePath("Fotos/Groß.JPG"), "full size");
    file(m_export + "/vok/klein.jpg", "small");
    QList<PageRow> rows = pages();
    // Page 01 links the big picture by a file URL with a percent-encoded name, shows the small
    // picture by a file URL, and names a picture that does not exist.
    rows[1].html = QStringLiteral("<a href='file://%1/Fotos/Gro%C3%9F.JPG'><img src='file://%2/vok/klein.jpg'></a>"
                                  "<img src='bilder/fehlt.gif'>")
                       .arg(m_dir->path(), m_export);
    const TemplateRunReport report = runTemplateSite(request(2), rows);
    QCOMPARE(report.outcome, TemplateRunReport::Completed);
    const QByteArray page = read(m_export + "/01.htm");
    // The big picture is copied to vok under a lower-case name and linked through the base URL.
    // The small one becomes a relative vok path. The missing one is pointed at vok as well and
    // listed as missing under its own path.
    QVERIFY(page.contains("<a href=\"http://www.example.org/vok/gro%C3%9F.jpg\"><img src=\"vok/klein.jpg\"></a>"
                          "<img src=\"vok/fehlt.gif\">"));
    QCOMPARE(read(m_export + "/vok/groß.jpg"), QByteArray("full size"));
    QCOMPARE(report.missingFiles, QStringList({ m_export + "/bilder/fehlt.gif" }));
    QCOMPARE(report.outsideCopies.size(), 1);
    // The run reports the base URL as changed, and it now ends in a slash.
    QVERIFY(report.basisUrlChanged);
    QCOMPARE(report.basisUrl, QStringLiteral("www.example.org/"));
    // The copied picture must be registered with type 2.
    bool registered = false;
    for (const auto &e : report.registerEntries)
        registered = registered || (e.path == m_export + "/vok/groß.jpg" && e.type == 2);
    QVERIFY(registered);
}

void TestTemplateGenerator::withoutBaseUrlEveryLinkIsRelative_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("entry");
    QTest::newRow("Navigation in Laschen oben") << 1 << "";
    QTest::newRow("ohne alles") << 2 << "";
    QTest::newRow("user layout") << 5 << "Seitenleiste mit Logo (seitenleiste.xml)";
}

void TestTemplateGenerator::withoutBaseUrlEveryLinkIsRelative()
{
    // Outside and auction pages put the base URL in front of their links; with none set they
    // link like every other page instead of to "http:///".
    QFETCH(int, index);
    QFETCH(QString, entry);
    file(m_export + "/vok/klein.jpg", "small");
    QList<PageRow> rows = pages();
    // Adds auction page 04 of type 4 and outside page 05 of type 2, which is written as
    // extern05.htm. rows[5] is the auction page, and it gets the vok picture.
    rows << page("04", "Auktion", 4) << page("05", "Ausgelagert", 2, "extern*.htm");
    rows[5].html = QStringLiteral("<img src='file://%1/vok/klein.jpg'>").arg(m_export);
    TemplateRunRequest r = request(index, entry);
    r.basisUrl = QString();
    r.site.blaetternTyp = 0;
    const TemplateRunReport report = runTemplateSite(r, rows);
    QCOMPARE(report.outcome, TemplateRunReport::Completed);
    QVERIFY(!report.basisUrlChanged);
    for (const char *name : { "04.htm", "extern05.htm" }) {
        const QByteArray page = read(m_export + "/" + name);
        QVERIFY2(!page.isEmpty(), name);
        QVERIFY2(!page.contains("http:///"), page.mid(qMax(0, int(page.indexOf("http:///")) - 60), 120).constData());
        QVERIFY2(page.contains("href='index.htm'"), name);
    }
    QVERIFY(read(m_export + "/04.htm").contains("<img src=\"vok/klein.jpg\">"));
}

void TestTemplateGenerator::selection_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QDateTime>("since");
    QTest::addColumn<QString>("pageId");
    QTest::addColumn<QStringList>("written");
    const QDateTime may(QDate(2024, 5, 1), QTime(10, 0));
    // With no earlier run, page 03 is left out. That page has no change time.
    QTest::newRow("changed, no earlier run") << int(TemplateRunRequest::ChangedPages) << QDateTime() << ""
                                             << QStringList { "index.htm", "01.htm", "team0101.htm", "02.htm" };
    // The cutoff is one second before the base time. Page 0101, changed exactly then, is not newer
    // and is left out, while 00, 01 and 02 are written.
    QTest::newRow("changed since, to the second")
        << int(TemplateRunRequest::ChangedPages) << may.addSecs(-1) << ""
        << QStringList { "index.htm", "01.htm", "02.htm" };
    // Even with a date later than every change, index.htm is still written.
    QTest::newRow("changed, home page always") << int(TemplateRunRequest::ChangedPages) << may.addYears(1) << ""
                                               << QStringList { "index.htm" };
    // SinglePage writes only the page with the given ID, and an unknown ID writes nothing.
    QTest::newRow("single page") << int(TemplateRunRequest::SinglePage) << QDateTime() << "0101"
                                 << QStringList { "team0101.htm" };
    QTest::newRow("single page that does not exist") << int(TemplateRunRequest::SinglePage) << QDateTime() << "09"
                                                     << QStringList {};
}

void TestTemplateGenerator::selection()
{
    QFETCH(int, mode);
    QFETCH(QDateTime, since);
    QFETCH(QString, pageId);
    QFETCH(QStringList, written);
    TemplateRunRequest r = request(1);
    r.mode = TemplateRunRequest::Mode(mode);
    r.lastgendate = since;
    r.pageId = pageId;
    const TemplateRunReport report = runTemplateSite(r, pages());
    QStringList names;
    for (const QString &p : report.writtenPages)
        names << QFileInfo(p).fileName();
    QCOMPARE(names, written);
}

void TestTemplateGenerator::fileNames()
{
    QList<PageRow> rows = pages();
    // Page 04's pattern climbs out of the export folder, and pages 05 and 06 share the file
    // fest.htm.
    rows << page("04", "Böse", 1, "../x*.htm") << page("05", "Doppelt A", 1, "fest.htm")
         << page("06", "Doppelt B", 1, "fest.htm");
    TemplateRunRequest r = request(1);
    // The prefix is lower-cased with the rest of the name, giving neu_index.htm.
    r.namenszusatz = "Neu_";
    const TemplateRunReport report = runTemplateSite(r, rows);
    QCOMPARE(report.outcome, TemplateRunReport::CompletedWithFailures);
    QStringList names;
    for (const QString &p : report.writtenPages)
        names << QFileInfo(p).fileName();
    // The second page with the same file is refused, not written over the first.
    QCOMPARE(names, QStringList({ "neu_index.htm", "neu_01.htm", "neu_team0101.htm", "neu_02.htm", "neu_03.htm",
                                  "neu_fest.htm" }));
    // Nothing is written at the path the pattern climbs to.
    QVERIFY(!QFileInfo::exists(m_dir->filePath("x04.htm")));
    QStringList problems;
    for (const auto &p : report.problems)
        problems << QString::number(p.severity) + ":" + p.item;
    QCOMPARE(problems, QStringList({ "0:Seite „Böse“ (neu_../x04.htm)", "0:Seite „Doppelt B“ (neu_fest.htm)" }));
    QVERIFY(read(m_export + "/neu_fest.htm").contains("Doppelt A"));
    // Links carry the prefix like the files they name.
    const QByteArray home = read(m_export + "/neu_index.htm");
    // Internal links take the prefix, but the outside page's address does not.
    QVERIFY(home.contains("href='neu_01.htm'"));
    QVERIFY(home.contains("href='http://www.example.org/'"));
    QVERIFY(!home.contains("href='01.htm'"));
}

void TestTemplateGenerator::cancel()
{
    TemplateGenerator generator(request(1), pages());
    QStringList statuses;
    QList<int> totals;
    // progress returns whether to go on. The calls with done 0 and 1 return true and the third,
    // with done 2, returns false. So two pages are written and totals holds three fives.
    generator.progress = [&](int done, int total, const QString &status) {
        statuses << status;
        totals << total;
        return done < 2;
    };
    const TemplateRunReport report = generator.generiereSeiten();
    QCOMPARE(report.outcome, TemplateRunReport::Cancelled);
    QCOMPARE(report.pagesWritten, 2);
    QCOMPARE(statuses.first(), QStringLiteral("ID:00 - index.htm: Startseite"));
    QCOMPARE(totals, QList<int>({ 5, 5, 5 }));
    QCOMPARE(report.statusText(), QStringLiteral("Abgebrochen! Es wurden 2 Seiten generiert."));
}

void TestTemplateGenerator::runPromises_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("promise");
    for (int layout : { 1, 2, 3 })
        for (const char *promise : { "full disk on the third file", "second page with an ID" })
            QTest::addRow("layout %d, %s", layout, promise) << layout << promise;
}

// A run into a folder of its own keeps the promises of the export: a file that cannot be
// written keeps the whole earlier site, and a second page with an ID already seen is refused
// and linked nowhere.
void TestTemplateGenerator::runPromises()
{
    QFETCH(int, layout);
    QFETCH(QString, promise);
    // A first run writes the site that the failing second run must leave unchanged.
    QCOMPARE(runTemplateSite(request(layout), pages()).outcome, TemplateRunReport::Completed);
    const QStringList before = exportFiles();
    const QByteArray index = read(m_export + "/index.htm");
    QList<PageRow> rows = pages();
    // Every page changes, so the second run has new content to write.
    for (PageRow &row : rows)
        row.html += QStringLiteral("<p>neu</p>");
    if (promise.startsWith(QLatin1String("full disk"))) {
        std::atomic<int> writes { 0 };
        // The hook makes the third write report a full disk and lets every other write succeed. It
        // is cleared right after the run so that later writes are not affected.
        FileBatch::setWriteFault([&writes](const QString &) { return ++writes == 3 ? ENOSPC : 0; });
        const TemplateRunReport report = runTemplateSite(request(layout), rows);
        FileBatch::setWriteFault({});
        QCOMPARE(report.outcome, TemplateRunReport::WriteFailed);
        // The failed run writes no page and registers nothing, and both the file list and
        // index.htm stay as the first run left them.
        QCOMPARE(report.pagesWritten, 0);
        QVERIFY(report.registerEntries.isEmpty());
        QVERIFY(!report.statusText().startsWith(QLatin1String("Fertig")));
        QCOMPARE(exportFiles(), before);
        QCOMPARE(read(m_export + "/index.htm"), index);
        return;
    }
    // A second row with ID 01 is added at the end. It is refused as one failure, its heading
    // appears in no written page, and the five original pages are still written.
    rows.append(page("01", "Doppelt"));
    const TemplateRunReport report = runTemplateSite(request(layout), rows);
    QCOMPARE(report.outcome, TemplateRunReport::CompletedWithFailures);
    QCOMPARE(report.failureCount(), 1);
    QCOMPARE(report.problems.first().item, QStringLiteral("Seite „Doppelt“ (01.htm)"));
    QCOMPARE(report.pagesWritten, 5);
    for (const QString &written : report.writtenPages)
        QVERIFY2(!read(written).contains("Doppelt"), qPrintable(written));
}

void TestTemplateGenerator::statusTextNumberForm_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("failures");
    QTest::addColumn<QString>("expected");
    const int done = TemplateRunReport::Completed, partly = TemplateRunReport::CompletedWithFailures,
              cancelled = TemplateRunReport::Cancelled;
    QTest::newRow("one page") << false << done << 1 << 0 << "Fertig! Es wurde 1 Seite generiert!";
    QTest::newRow("two pages") << false << done << 2 << 0 << "Fertig! Es wurden 2 Seiten generiert!";
    QTest::newRow("one page, English") << true << done << 1 << 0 << "Done! 1 page was generated!";
    QTest::newRow("one page, one error, English") << true << partly << 1 << 1 << "Done! 1 page was generated! 1 error.";
    QTest::newRow("cancelled after one") << false << cancelled << 1 << 0 << "Abgebrochen! Es wurde 1 Seite generiert.";
    QTest::newRow("cancelled after one, English") << true << cancelled << 1 << 0 << "Cancelled! 1 page was generated.";
}

// The run's closing line counts in the right number form in both languages.
void TestTemplateGenerator::statusTextNumberForm()
{
    QFETCH(bool, english);
    QFETCH(int, outcome);
    QFETCH(int, written);
    QFETCH(int, failures);
    QFETCH(QString, expected);
    TemplateRunReport report;
    report.outcome = TemplateRunReport::Outcome(outcome);
    report.pagesWritten = written;
    // Each row adds that many problems of severity Failure, which the error count in the text is
    // taken from.
    for (int i = 0; i < failures; ++i)
        report.problems << TemplateRunProblem{TemplateRunProblem::Failure, QStringLiteral("Rendern"), QStringLiteral("x.htm"),
                                              QStringLiteral("-")};
    // The English probe is set only around the statusText call and reset to nullptr straight
    // after, so the language choice does not carry over into other tests.
    setEnglishProbe([english] { return english; });
    const QString shown = report.statusText();
    setEnglishProbe(nullptr);
    QCOMPARE(shown, expected);
}

QTEST_GUILESS_MAIN(TestTemplateGenerator)
#include "tst_templategenerator.moc"
