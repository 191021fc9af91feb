// What every site layout promises about the export folder, run through the whole export over
// the small fixture project: the standard layout and every template layout (the three built-in
// ones and the user layout of the program folder).

#include "damagedproject.h"
#include "exportfixture.h"
#include "languagewords.h"
#include "exportjob.h"
#include "filebatch.h"
#include "htmldocument.h"
#include "htmlescape.h"
#include "pagetext.h"
#include "folderlock.h"
#include "imodejob.h"
#include "layoutlist.h"
#include "sha256.h"
#include "sitesettings.h"
#include "apppaths.h"
#include "globals.h"
#include "windows1252.h"
#include "picturehtml.h"
#include "folderrecord.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using fixture::readFile;

QString lastgendate() { return readSetting(QStringLiteral("lastgendate")).value_or(QStringLiteral("none")); }

// Every file below folder with its bytes.
QHash<QString, QByteArray> snapshot(const QString &folder)
{
    QHash<QString, QByteArray> out;
    for (const QString &name : fixture::filesBelow(folder))
        out.insert(name, readFile(folder + name));
    return out;
}

using fixture::layoutEntries;

// The layout column's name for the i-mode site.
const QString kImode = QStringLiteral("i-mode");

void addLayoutRows(const std::function<void(const QString &layout)> &addRows)
{
    QTest::addColumn<QString>("layout");
    for (const QString &entry : layoutEntries())
        addRows(entry);
}

QStringList failures(const ExportResult &r) { return fixture::failureLines(r); }

QStringList warnings(const ExportResult &r)
{
    QStringList out;
    for (const ExportProblem &p : r.problems)
        if (p.severity == ExportProblem::Warning)
            out << p.item + QStringLiteral(": ") + p.message;
    return out;
}

// The file directly in folder whose text holds words ("" when none does).
QString fileHolding(const QString &folder, const QByteArray &words)
{
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        if (fixture::readFile(folder + name).contains(words))
            return name;
    return QString();
}

using fixture::namedLeftovers;

// The files below folder but the program's own hidden ones (record, lock).
QHash<QString, QByteArray> siteSnapshot(const QString &folder)
{
    QHash<QString, QByteArray> out = fixture::snapshot(folder);
    for (const QString &name : out.keys())
        if (QFileInfo(name).fileName().startsWith(QLatin1String(".galvora-")))
            out.remove(name);
    return out;
}

// The words a visitor reads on a page: its text (scripts, styles and comments left out) and
// its alt and title values, references decoded.
QString visibleWords(QString html)
{
    static const QRegularExpression hidden(QStringLiteral("<script\\b.*?</script\\s*>|<style\\b.*?</style\\s*>|<!--.*?-->"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression attribute(QStringLiteral("\\b(?:alt|title)\\s*=\\s*(?:'([^']*)'|\"([^\"]*)\")"),
                                              QRegularExpression::CaseInsensitiveOption);
    html.remove(hidden);
    QString words;
    for (auto it = attribute.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words += m.captured(1) + m.captured(2) + u'\n';
    }
    static const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"),
                                          QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch m = title.match(html); m.hasMatch())
        words += m.captured(1) + u'\n';
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = words + html.replace(tag, QStringLiteral(" "));
    static const QRegularExpression number(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    for (QRegularExpressionMatch m = number.match(text); m.hasMatch(); m = number.match(text))
        text.replace(m.capturedStart(), m.capturedLength(),
                     QString(QChar(m.captured(2).toUInt(nullptr, m.captured(1).isEmpty() ? 10 : 16))));
    return text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&auml;"), QStringLiteral("ä"))
        .replace(QStringLiteral("&ouml;"), QStringLiteral("ö"))
        .replace(QStringLiteral("&uuml;"), QStringLiteral("ü"))
        .replace(QStringLiteral("&szlig;"), QStringLiteral("ß"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"))
        .simplified();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestExportPromises : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void usersEditOfSupportFileStays_data();
    void usersEditOfSupportFileStays();
    void earlierReleasesSupportFileIsRenewed_data();
    void earlierReleasesSupportFileIsRenewed();
    void failedWriteReplacesNothing_data();
    void failedWriteReplacesNothing();
    void secondPageWithAnIdIsRefused_data();
    void secondPageWithAnIdIsRefused();
    void foreignFilesAreNotReplaced_data();
    void foreignFilesAreNotReplaced();
    void hiddenPageNamesAreRefused_data();
    void hiddenPageNamesAreRefused();
    void foreignSupportFilesStay_data();
    void foreignSupportFilesStay();
    void refusedPagesAreInNoMenu_data();
    void refusedPagesAreInNoMenu();
    void refusedParentsAreNeverLinked_data();
    void refusedParentsAreNeverLinked();
    void noPagePublishesALocalAddress_data();
    void noPagePublishesALocalAddress();
    void secondRunIntoTheFolderIsRefused_data();
    void secondRunIntoTheFolderIsRefused();
    void damagedProjectIsRefused_data();
    void damagedProjectIsRefused();
    void folderAtAPageTargetStopsTheRun_data();
    void folderAtAPageTargetStopsTheRun();
    void ownFilesAreKnownWhateverHappened_data();
    void ownFilesAreKnownWhateverHappened();
    void linksNeverLeadAWriteOutside_data();
    void linksNeverLeadAWriteOutside();
    void overLongPageNameStopsOnlyThatPage_data();
    void overLongPageNameStopsOnlyThatPage();
    void coloursTypedWithHashAreWrittenWithOne_data();
    void coloursTypedWithHashAreWrittenWithOne();
    void baseUrlNamingTheHomePageUsesItsFolder_data();
    void baseUrlNamingTheHomePageUsesItsFolder();
    void retouchedCopyInVokStays_data();
    void retouchedCopyInVokStays();
    void swappedTemporaryFileIsNeverPlaced_data();
    void swappedTemporaryFileIsNeverPlaced();
    void runWithoutALockOnlyWhenTheUserSaysSo_data();
    void runWithoutALockOnlyWhenTheUserSaysSo();
    void anotherProjectsPagesStay_data();
    void anotherProjectsPagesStay();
    void generatedWordsFollowTheSiteLanguage_data();
    void generatedWordsFollowTheSiteLanguage();
    void pictureNamesOfEveryKindAreFound_data();
    void pictureNamesOfEveryKindAreFound();
    void onlyWhatTheProjectWroteIsRemoved_data();
    void onlyWhatTheProjectWroteIsRemoved();
    void leftoversWithoutProofAreNamed_data();
    void leftoversWithoutProofAreNamed();
    void hostileProjectChangesNothing_data();
    void hostileProjectChangesNothing();
    void forgedRecordRemovesNothing_data();
    void forgedRecordRemovesNothing();
    void copyTakesTheSiteOverWhenTheUserSays_data();
    void copyTakesTheSiteOverWhenTheUserSays();

private:
    // A run of the site in layout (or of the i-mode site for kImode) into the export folder
    // site; registerFails: the register write at its end fails, as after a run killed then.
    ExportResult runInto(const QString &layout, const QString &site, bool registerFails = false) const;
    // A run of r, or of the i-mode site with r's settings and the head logo, for imode.
    ExportResult runRequest(const ExportRequest &r, bool imode, bool registerFails, const QImage &logo = QImage()) const;
    ExportRequest request(const QString &layout) const;
    ExportResult run(const ExportRequest &request) const;
    // A run of the site in layout, or of the i-mode site for kImode.
    ExportResult runSiteOrImode(const QString &layout) const;

    std::unique_ptr<fixture::Session> m_session;
};

void TestExportPromises::init()
{
    m_session = std::make_unique<fixture::Session>();
    QVERIFY(m_session->ready());
}

void TestExportPromises::cleanup()
{
    FileBatch::setWriteFault({});
    FileBatch::setBeforeFirstRename({});
    FolderLock::setUnavailableForTests(false);
    qunsetenv("TZ");
    tzset();
    m_session.reset();
}

ExportRequest TestExportPromises::request(const QString &layout) const
{
    ExportRequest r = m_session->project.request();
    r.settings.grundlayout = layout;
    r.layoutEntry = layout;
    r.layoutIndex = baseLayoutIndex(layout);
    return r;
}

ExportResult TestExportPromises::run(const ExportRequest &request) const
{
    ExportJob job(request);
    return job.run();
}

ExportResult TestExportPromises::runSiteOrImode(const QString &layout) const
{
    if (layout == QLatin1String("i-mode")) {
        ImodeRequest ir;
        ir.settings = m_session->project.request().settings;
        ImodeExportJob job(ir);
        return job.run();
    }
    return run(request(layout));
}

ExportResult TestExportPromises::runRequest(const ExportRequest &r, bool imode, bool registerFails, const QImage &logo) const
{
    const RegisterWriter failing = [](const RegisterList &, const QString &, QString *error) {
        *error = QStringLiteral("database is locked");
        return false;
    };
    if (imode) {
        ImodeRequest ir;
        ir.settings = r.settings;
        ir.logo = logo;
        ImodeExportJob job(ir);
        if (registerFails)
            job.setRegisterWriter(failing);
        return job.run();
    }
    ExportJob job(r);
    if (registerFails)
        job.setRegisterWriter(failing);
    return job.run();
}

ExportResult TestExportPromises::runInto(const QString &layout, const QString &site, bool registerFails) const
{
    const bool imode = layout == QLatin1String("i-mode");
    ExportRequest r = imode ? m_session->project.request() : request(layout);
    r.exportFolder = site;
    r.settings.exportpfad = site;
    return runRequest(r, imode, registerFails);
}

void TestExportPromises::failedWriteReplacesNothing_data()
{
    QTest::addColumn<int>("failingWrite");
    addLayoutRows([](const QString &layout) {
        for (const int n : { 1, 6, 12 })
            QTest::addRow("%s, write %d fails", qPrintable(layout), n) << n << layout;
    });
}

// A disk that fills up part-way through a run: no file of the run is put into place, the
// earlier site stays as it was, with its register and lastgendate, and the run says it failed.
void TestExportPromises::failedWriteReplacesNothing()
{
    QFETCH(QString, layout);
    QFETCH(int, failingWrite);
    const ExportRequest req = request(layout);
    QCOMPARE(run(req).outcome, ExportResult::Completed);
    const QString folder = m_session->project.exportFolder();
    const QHash<QString, QByteArray> before = snapshot(folder);
    const QStringList registerBefore = fixture::registerRows(folder);
    const QString genBefore = lastgendate();
    QVERIFY(genBefore != QLatin1String("none"));

    // Every page and the stylesheet change.
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || '<p>neu</p>', \"Überschrift\" = "
                                         "\"Überschrift\" || ' neu'")));
    ExportRequest again = req;
    again.settings.textfarbe = QStringLiteral("123456");
    m_session->clock.advance(3600 * 1000);
    std::atomic<int> writes { 0 };
    FileBatch::setWriteFault([&writes, failingWrite](const QString &) { return ++writes == failingWrite ? ENOSPC : 0; });
    const ExportResult r = run(again);
    FileBatch::setWriteFault({});
    QVERIFY2(writes.load() >= failingWrite, qPrintable(QString::number(writes.load())));

    QCOMPARE(r.outcome, ExportResult::WriteFailed);
    QVERIFY(!r.statusText().startsWith(QLatin1String("Fertig")));
    QCOMPARE(r.pagesWritten, 0);
    QVERIFY(r.writtenFiles.isEmpty());
    QVERIFY(!r.registerWritten);
    QVERIFY(!r.lastgendateWritten);
    QVERIFY(failures(r).join(u'\n').contains(QStringLiteral("No space left on device")));
    // Not one file changed, none was added, no temporary file stayed.
    const QHash<QString, QByteArray> after = snapshot(folder);
    QStringList names = after.keys(), namesBefore = before.keys();
    names.sort();
    namesBefore.sort();
    QCOMPARE(names, namesBefore);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    QCOMPARE(fixture::registerRows(folder), registerBefore);
    QCOMPARE(lastgendate(), genBefore);

    // The next run on a disk with room puts the new site in place.
    const ExportResult next = run(again);
    QCOMPARE(next.outcome, ExportResult::Completed);
    QVERIFY(snapshot(folder) != before);
}

void TestExportPromises::secondPageWithAnIdIsRefused_data()
{
    addLayoutRows([](const QString &layout) { QTest::addRow("%s", qPrintable(layout)) << layout; });
}

// Two pages with one ID: the second is that page's failure, neither written nor linked; the
// run does not report success.
void TestExportPromises::secondPageWithAnIdIsRefused()
{
    QFETCH(QString, layout);
    QVERIFY(fixture::addPage({ "02", "Doppelt", QStringLiteral("<p>doppelt</p>"), 1, "*.htm", QVariant(),
                               QDateTime(QDate(2024, 4, 2), QTime(9, 0)) }));
    const ExportResult r = run(request(layout));
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    QVERIFY(!r.statusText().startsWith(QLatin1String("Fertig")));
    const QStringList failed = failures(r);
    QCOMPARE(failed.size(), 1);
    // The refused one of the two is named by its heading and file.
    QVERIFY2((failed.first().startsWith(QStringLiteral("Seite „Doppelt“ (02.htm): "))
              || failed.first().startsWith(QStringLiteral("Seite „Galerie“ (02.htm): ")))
                 && failed.first().contains(QLatin1String("ID 02")),
             qPrintable(failed.first()));
    QCOMPARE(r.pagesWritten, 11);
    // One of the two is the site's page 02; the other is found in no page.
    const QString folder = m_session->project.exportFolder();
    const bool firstKept = readFile(folder + QStringLiteral("02.htm")).contains("Galerie");
    const QByteArray refused = firstKept ? "Doppelt" : "Galerie";
    QVERIFY(readFile(folder + QStringLiteral("02.htm")).contains(firstKept ? "Galerie" : "doppelt"));
    for (const QString &page : r.writtenFiles)
        QVERIFY2(!readFile(page).contains(refused), qPrintable(page));
    QCOMPARE(lastgendate(), QStringLiteral("none"));
}

void TestExportPromises::foreignFilesAreNotReplaced_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("replaced");
    addLayoutRows([](const QString &layout) {
        QTest::addRow("%s, the user's photo", qPrintable(layout)) << "foto.jpg" << false << layout;
        QTest::addRow("%s, the user's notes", qPrintable(layout)) << "notizen.txt" << false << layout;
        QTest::addRow("%s, a folder", qPrintable(layout)) << "ordner.htm" << false << layout;
        QTest::addRow("%s, the page's own earlier file", qPrintable(layout)) << "alt.htm" << true << layout;
        QTest::addRow("%s, the user's file a register row claims", qPrintable(layout))
            << "liste.htm" << false << layout;
        QTest::addRow("%s, a registered file unchanged since", qPrintable(layout))
            << "liste.htm (unchanged)" << true << layout;
    });
}

// A page named like a file of the export folder replaces it only when an export wrote it;
// the user's own files stay, and the page is a failure that names the file.
void TestExportPromises::foreignFilesAreNotReplaced()
{
    QFETCH(QString, layout);
    QFETCH(QString, existing);
    QFETCH(bool, replaced);
    const QString folder = m_session->project.exportFolder();
    const bool unchanged = existing.endsWith(QLatin1String(" (unchanged)"));
    existing = existing.section(u' ', 0, 0);
    const QString path = folder + existing;
    QByteArray before;
    if (existing == QLatin1String("foto.jpg")) {
        // A photo the site itself shows.
        QVERIFY(fixture::writePicture(path, Qt::magenta));
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || ? WHERE id = '01'"),
                              { QStringLiteral("<img src=\"%1\">").arg(m_session->project.fileUrl(path)) }));
    } else if (existing == QLatin1String("notizen.txt")) {
        QFile notes(path);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("Einkaufsliste");
    } else if (existing == QLatin1String("ordner.htm")) {
        QVERIFY(QDir().mkpath(path));
    } else if (existing == QLatin1String("liste.htm")) {
        // No page of this program, but the register (project data, perhaps from someone else)
        // lists it: with the time the file has, or with another.
        QFile list(path);
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("<p>meine Liste</p>");
        list.close();
        const QDateTime modified = QFileInfo(path).lastModified();
        QVERIFY(fixture::exec(QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", "
                                             "\"übertragen\", dateidatum) VALUES (?, 'liste', 'htm', 1, 1, ?)"),
                              { folder, dbDateText(unchanged ? modified : modified.addDays(-3)) }));
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = '<p>neuer Text</p>' WHERE id = '03'")));
    } else {
        // An earlier export wrote the page under this name.
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = ? WHERE id = '03'"), { existing }));
        QCOMPARE(run(request(layout)).outcome, ExportResult::Completed);
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = '<p>neuer Text</p>' WHERE id = '03'")));
    }
    before = readFile(path);
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = ? WHERE id = '03'"), { existing }));

    const ExportResult r = run(request(layout));
    const QStringList failed = failures(r);
    if (replaced) {
        QCOMPARE(r.outcome, ExportResult::Completed);
        QVERIFY(readFile(path).contains("neuer Text"));
        return;
    }
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().startsWith(QStringLiteral("Seite „Versteckt“ (%1): ").arg(existing))
                 && failed.first().contains(path),
             qPrintable(failed.first()));
    QCOMPARE(readFile(path), before);
    QCOMPARE(QFileInfo(path).isDir(), existing == QLatin1String("ordner.htm"));
    if (existing == QLatin1String("foto.jpg")) {
        // The photo is still what the site shows, copied into vok as a picture.
        QVERIFY(readFile(folder + QStringLiteral("vok/foto.jpg")) == before);
    }
}

void TestExportPromises::hiddenPageNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    addLayoutRows([](const QString &layout) {
        QTest::addRow("%s, .bashrc", qPrintable(layout)) << ".bashrc" << layout;
        QTest::addRow("%s, .htaccess", qPrintable(layout)) << ".htaccess" << layout;
        QTest::addRow("%s, .profile.htm", qPrintable(layout)) << ".profile.htm" << layout;
    });
}

// A page file name with a leading dot names a hidden file of the folder (the shell's
// settings, the web server's access rules): the page is refused and nothing of that name is
// written, also when the register lists such a file.
void TestExportPromises::hiddenPageNamesAreRefused()
{
    QFETCH(QString, layout);
    QFETCH(QString, name);
    const QString folder = m_session->project.exportFolder();
    QVERIFY(fixture::exec(QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", "
                                         "\"übertragen\", dateidatum) VALUES (?, ?, ?, 1, 1, NULL)"),
                          { folder, QFileInfo(name).completeBaseName(), QFileInfo(name).suffix() }));
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = ? WHERE id = '03'"), { name }));
    const ExportResult r = run(request(layout));
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    const QStringList failed = failures(r);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().startsWith(QStringLiteral("Seite „Versteckt“ (%1): ").arg(name))
                 && failed.first().contains(name),
             qPrintable(failed.first()));
    QVERIFY(!QFileInfo::exists(folder + name));
}

void TestExportPromises::foreignSupportFilesStay_data()
{
    QTest::addColumn<QString>("file");    // below the export folder
    QTest::addColumn<QString>("history"); // how the file came there
    addLayoutRows([](const QString &layout) {
        QStringList files { baseLayoutIndex(layout) == 0 ? "vok/ecke-ol.jpg" : "gvrstyle.css", "picturetransfer.js" };
        // The standard layout keeps a record of the copies it makes into vok.
        if (baseLayoutIndex(layout) == 0)
            files << "vok/.galvora-kopien";
        for (const QString &file : files)
            for (const char *history : { "the user's", "an earlier export's", "an earlier export's, changed since" })
                QTest::addRow("%s, %s, %s", qPrintable(layout), qPrintable(file), history) << file << history << layout;
    });
}

// The export's own support files replace a file of their name only when an earlier export
// wrote it and it still is as the register lists it, or it recognisably is the program's;
// the user's file stays byte for byte, named in a failure, and is not registered.
void TestExportPromises::foreignSupportFilesStay()
{
    QFETCH(QString, layout);
    QFETCH(QString, file);
    QFETCH(QString, history);
    const QString folder = m_session->project.exportFolder();
    const QString path = folder + file;
    const QByteArray foreign = file.endsWith(QLatin1String(".jpg")) ? QByteArray("\xff\xd8\xff\xe0 mein Bild")
                                                                     : QByteArray("/* meine eigene Datei */\n");
    auto writeForeign = [&] {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(foreign);
    };
    QByteArray earlier;
    if (history == QLatin1String("the user's")) {
        writeForeign();
    } else {
        QCOMPARE(run(request(layout)).outcome, ExportResult::Completed);
        earlier = readFile(path);
        // The record of the copies in vok is never registered.
        const bool record = file.endsWith(QLatin1String(".galvora-kopien"));
        QCOMPARE(fixture::registerRows(folder).contains(QStringLiteral("%1 %2").arg(file.startsWith(u'v') ? 2 : 1).arg(file)),
                 !record);
        if (history.endsWith(QLatin1String("changed since"))) {
            writeForeign();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
        }
    }
    const QString gendate = lastgendate();
    // Other colours: the corner pictures and the stylesheet come out differently.
    ExportRequest second = request(layout);
    second.settings.tabellenfarbe = QStringLiteral("123456");
    second.settings.hintergrundfarbeaussen = QStringLiteral("654321");
    const ExportResult r = run(second);
    const QStringList failed = failures(r);
    if (history == QLatin1String("an earlier export's")) {
        QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failed.join(u'\n')));
        if (file.endsWith(QLatin1String(".jpg")) || file.endsWith(QLatin1String(".css")))
            QVERIFY(readFile(path) != earlier);
        return;
    }
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    QCOMPARE(readFile(path), foreign);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().contains(QDir::toNativeSeparators(path)), qPrintable(failed.first()));
    const QStringList rows = fixture::registerRows(folder);
    for (const QString &row : rows)
        QVERIFY2(!row.endsWith(u' ' + file), qPrintable(row));
    QCOMPARE(lastgendate(), gendate);
}

void TestExportPromises::refusedParentsAreNeverLinked_data()
{
    QTest::addColumn<QString>("refused"); // the page whose file is the user's own
    addLayoutRows([](const QString &layout) {
        QTest::addRow("%s, the home page", qPrintable(layout)) << "00" << layout;
        QTest::addRow("%s, a parent page", qPrintable(layout)) << "01" << layout;
    });
}

// A page refused because its file is the user's own is linked from nowhere: not from a menu,
// not as the "up" target of its children (they go to the nearest ancestor written, or home),
// not as the home link when it is the home page. Every layout with the text paging bar.
void TestExportPromises::refusedParentsAreNeverLinked()
{
    QFETCH(QString, layout);
    QFETCH(QString, refused);
    const QString folder = m_session->project.exportFolder();
    const QString file = refused == QLatin1String("00") ? QStringLiteral("index.htm") : QStringLiteral("eigene.htm");
    {
        QFile own(folder + file);
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("<p>meine eigene Seite</p>");
    }
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = ? WHERE id = ?"), { file, refused }));
    ExportRequest req = request(layout);
    req.settings.blaettern = 1;
    const ExportResult r = run(req);
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    QCOMPARE(readFile(folder + file), QByteArray("<p>meine eigene Seite</p>"));
    QVERIFY(!r.writtenFiles.isEmpty());
    static const QRegularExpression link(QStringLiteral("href=['\"]?([^'\" >]*)"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &page : r.writtenFiles) {
        const QString text = QString::fromLatin1(readFile(page));
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            QVERIFY2(!target.endsWith(file, Qt::CaseInsensitive), qPrintable(page + QStringLiteral(" links ") + target));
        }
        // The separators of a text paging bar stand between its links.
        QVERIFY2(!text.contains(QLatin1String("| </layer>")), qPrintable(page));
    }
}

void TestExportPromises::refusedPagesAreInNoMenu_data()
{
    QTest::addColumn<QString>("refusal");
    QStringList layouts = layoutEntries();
    layouts << kImode;
    QTest::addColumn<QString>("layout");
    for (const QString &layout : std::as_const(layouts))
        for (const char *refusal :
             { "name outside the folder", "foreign file", "file of a page before it", "nested too deep" })
            QTest::addRow("%s, %s", qPrintable(layout), refusal) << refusal << layout;
}

// A page the run refuses is left out of every menu and every paging link, and stays in the
// problem list, named by its heading and the file it would write. Page 02 ("Galerie") is a
// level-1 page that every page's menu shows.
void TestExportPromises::refusedPagesAreInNoMenu()
{
    QFETCH(QString, layout);
    QFETCH(QString, refusal);
    QString file;
    if (refusal == QLatin1String("name outside the folder")) {
        file = QStringLiteral("../raus02.htm");
    } else if (refusal == QLatin1String("foreign file")) {
        file = QStringLiteral("liste.htm");
        const QString folder
            = m_session->project.exportFolder() + (layout == kImode ? QStringLiteral("imode/") : QString());
        QVERIFY(QDir().mkpath(folder));
        QFile own(folder + file);
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("<p>meine Liste</p>");
    } else if (refusal == QLatin1String("nested too deep")) {
        file = QStringLiteral("galerie.htm");
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = ? WHERE id = '02'"),
                              { QStringLiteral("<div>").repeated(HtmlLimits::maxNesting + 10) + QStringLiteral("tief") }));
    } else {
        file = QStringLiteral("01.htm");
    }
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = ? WHERE id = '02'"), { file }));
    const ExportResult r = runSiteOrImode(layout);
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    const QStringList failed = failures(r);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().startsWith(QStringLiteral("Seite „Galerie“ (%1): ").arg(file)), qPrintable(failed.first()));
    QCOMPARE(r.pagesWritten, 10);
    const QByteArray name = QFileInfo(file).fileName().toLatin1();
    for (const QString &page : r.writtenFiles) {
        const QByteArray text = readFile(page);
        QVERIFY2(!text.contains("Galerie"), qPrintable(page));
        if (refusal != QLatin1String("file of a page before it"))
            QVERIFY2(!text.contains(name), qPrintable(page));
    }
}

void TestExportPromises::noPagePublishesALocalAddress_data()
{
    addLayoutRows([](const QString &layout) { QTest::addRow("%s", qPrintable(layout)) << layout; });
}

// Whatever local files a page and the header refer to, no exported page holds a "file:"
// address: a picture that exists is copied into vok (also an original that is no JPEG),
// anything else loses its address and is reported with its page.
void TestExportPromises::noPagePublishesALocalAddress()
{
    QFETCH(QString, layout);
    const QString root = m_session->project.root() + u'/';
    const QString fotos = m_session->project.fotos();
    QFile text(root + QStringLiteral("notiz.jpg"));
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write("kein Bild") > 0);
    text.close();
    QVERIFY(QDir().mkpath(root + QStringLiteral("ordner.jpg")));
    QImage png(16, 16, QImage::Format_RGB32);
    png.fill(Qt::cyan);
    QVERIFY(png.save(fotos + QStringLiteral("Original.png"), "PNG"));
    auto url = [this](const QString &path) { return m_session->project.fileUrl(path); };
    const QString hostile
        = QStringLiteral("<img src=\"%1\"><img src=\"%2\"><img src=\"%3\"><img src=\"%4\">")
              .arg(url(fotos + "fehlt.jpg"), url(root + "notiz.jpg"), url(root + "ordner.jpg"), url(fotos))
        + QStringLiteral("<img src=\"FILE://%1\">").arg(root + "notiz.jpg")
        + QStringLiteral("<a href='%1' target=_blank>gross</a><a href='%2' target=_blank>weg</a>")
              .arg(url(fotos + "Original.png"), url(fotos + "weg.png"))
        + QStringLiteral("<a href=\"javascript:popupfenster('%1','x')\">p</a>").arg(url(root + "notiz.jpg"))
        + QStringLiteral("<a href=\"javascript:picturetransfer('%1','4711')\">b</a>").arg(url(fotos + "weg.jpg"))
        + QStringLiteral("<a href=\"%1\">pdf</a>").arg(url(root + "doc.pdf"))
        + QStringLiteral("<table background=\"%1\"><tr><td style=\"background:url(%1)\">t</td></tr></table>")
              .arg(url(fotos + "Urlaub.JPG"));
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || ? WHERE id = '01'"), { hostile }));
    ExportRequest req = request(layout);
    req.headerHtml += QStringLiteral("<img src=\"%1\">").arg(url(root + "notiz.jpg"));

    const ExportResult r = run(req);
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(r.statusText() + failures(r).join(u'\n')));
    const QString folder = m_session->project.exportFolder();
    QDirIterator pages(folder, { QStringLiteral("*.htm"), QStringLiteral("*.php") }, QDir::Files);
    int seen = 0;
    while (pages.hasNext()) {
        const QString page = pages.next();
        ++seen;
        QVERIFY2(!readFile(page).contains("file:") && !readFile(page).contains("FILE:"), qPrintable(page));
    }
    QVERIFY(seen >= 10);
    // The original that is no JPEG is in vok and linked there.
    QCOMPARE(QImage(folder + QStringLiteral("vok/original.png")).pixelColor(1, 1), QColor(Qt::cyan));
    QVERIFY(readFile(folder + QStringLiteral("01.htm")).contains("vok/original.png"));
    // The page and the address that went are reported; missing files are listed.
    bool reported = false;
    for (const ExportProblem &p : r.problems)
        reported = reported || (p.item.contains(QLatin1String("01")) && p.message.contains(url(root + "notiz.jpg")));
    QVERIFY(reported);
    QVERIFY(r.missingFiles.join(u' ').contains(QLatin1String("weg.jpg")));
}


void TestExportPromises::secondRunIntoTheFolderIsRefused_data()
{
    addLayoutRows([](const QString &layout) { QTest::addRow("%s", qPrintable(layout)) << layout; });
}

// While one run writes into the folder, a second run into it (another window, another layout)
// is refused at once and changes nothing: no file, no register row, no lastgendate. The first
// run ends whole, with a site of its own layout only.
void TestExportPromises::secondRunIntoTheFolderIsRefused()
{
    QFETCH(QString, layout);
    const QString folder = m_session->project.exportFolder();
    const QStringList layouts = layoutEntries();
    const QString other = layouts.at(layout == layouts.first() ? 1 : 0);
    QCOMPARE(run(request(other)).outcome, ExportResult::Completed);
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || '<p>zweiter Lauf</p>'")));
    m_session->clock.advance(3600 * 1000);

    ExportJob first(request(layout));
    bool tried = false;
    ExportResult second;
    QStringList changed;
    QStringList registerChanged;
    QString genChanged;
    first.setYield([&] {
        if (tried)
            return;
        tried = true;
        const QHash<QString, QByteArray> before = snapshot(folder);
        const QStringList registerBefore = fixture::registerRows(folder);
        const QString genBefore = lastgendate();
        second = run(request(other));
        changed = fixture::snapshotDifference(before, snapshot(folder));
        if (fixture::registerRows(folder) != registerBefore)
            registerChanged = fixture::registerRows(folder);
        if (lastgendate() != genBefore)
            genChanged = lastgendate();
    });
    const ExportResult r = first.run();
    QVERIFY(tried);
    QCOMPARE(second.outcome, ExportResult::FolderBusy);
    QCOMPARE(failures(second).size(), 1);
    QVERIFY2(failures(second).first().contains(QStringLiteral("anderer Lauf")), qPrintable(failures(second).first()));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u' ')));
    QVERIFY2(registerChanged.isEmpty(), qPrintable(registerChanged.join(u' ')));
    QCOMPARE(genChanged, QString());
    QCOMPARE(r.outcome, ExportResult::Completed);

    // The folder holds the first run's site: the same run once more changes no file.
    const QHash<QString, QByteArray> after = snapshot(folder);
    QCOMPARE(run(request(layout)).outcome, ExportResult::Completed);
    const QStringList differing = fixture::snapshotDifference(after, snapshot(folder));
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(u' ')));
    QVERIFY(readFile(folder + QStringLiteral("index.htm")).contains("zweiter Lauf"));

    // Once the first run is over, the folder is free again.
    const FolderLock lock(folder);
    QVERIFY(lock.held());
}

void TestExportPromises::damagedProjectIsRefused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("layout");
    const QStringList layouts = layoutEntries();
    for (const QString &layout : { layouts.at(0), layouts.at(1) })
        for (const QString &damage : fixture::damageKinds())
            QTest::addRow("%s, %s", qPrintable(layout), qPrintable(damage)) << damage << layout;
}

// A project that turns out damaged is not exported: the run fails with a message, the export
// folder and the project file stay byte for byte as they were (no register, no lastgendate).
void TestExportPromises::damagedProjectIsRefused()
{
    QFETCH(QString, layout);
    QFETCH(QString, damage);
    const QString folder = m_session->project.exportFolder();
    const QString file = dbProjektPfad();
    QCOMPARE(run(request(layout)).outcome, ExportResult::Completed);
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || '<p>neu</p>'")));
    const QHash<QString, QByteArray> before = snapshot(folder);
    QVERIFY(fixture::damageProject(file, damage));
    const QByteArray projectBefore = readFile(file);

    const ExportResult r = run(request(layout));
    QCOMPARE(r.outcome, ExportResult::ProjectDamaged);
    QVERIFY(!r.statusText().startsWith(QLatin1String("Fertig")));
    QCOMPARE(r.pagesWritten, 0);
    QVERIFY(!r.registerWritten);
    QVERIFY(!r.lastgendateWritten);
    QCOMPARE(failures(r).size(), 1);
    QVERIFY2(failures(r).first().contains(QStringLiteral("beschädigt")), qPrintable(failures(r).first()));
    const QStringList differing = fixture::snapshotDifference(before, snapshot(folder));
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(u' ')));
    QVERIFY(readFile(file) == projectBefore);
}

void TestExportPromises::folderAtAPageTargetStopsTheRun_data()
{
    addLayoutRows([](const QString &layout) { QTest::addRow("%s", qPrintable(layout)) << layout; });
}

// A folder appears at a page's file while the run is going, after the page's target was
// checked: the batch checks every target before the first rename, so no file goes into place,
// the register and lastgendate stay, and the run fails naming the folder.
void TestExportPromises::folderAtAPageTargetStopsTheRun()
{
    QFETCH(QString, layout);
    const QString folder = m_session->project.exportFolder();
    const ExportResult earlier = run(request(layout));
    QCOMPARE(earlier.outcome, ExportResult::Completed);
    QVERIFY(earlier.writtenFiles.size() > 2);
    const QString blocked = earlier.writtenFiles.last();
    const QStringList registerBefore = fixture::registerRows(folder);
    const QString genBefore = lastgendate();
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || '<p>neu</p>'")));
    m_session->clock.advance(3600 * 1000);

    ExportJob job(request(layout));
    QHash<QString, QByteArray> before;
    bool blockedNow = false;
    job.setYield([&] {
        if (blockedNow)
            return;
        blockedNow = QFile::remove(blocked) && QDir().mkpath(blocked);
        // The folder as the user sees it: without the run's temporary files in flight.
        before = snapshot(folder);
        before.removeIf([](const auto &file) { return FileBatch::isTemporaryName(QFileInfo(file.key()).fileName()); });
    });
    const ExportResult r = job.run();
    QVERIFY(blockedNow);
    QCOMPARE(r.outcome, ExportResult::WriteFailed);
    QVERIFY2(failures(r).join(u'\n').contains(blocked), qPrintable(failures(r).join(u'\n')));
    QCOMPARE(r.pagesWritten, 0);
    const QStringList differing = fixture::snapshotDifference(before, snapshot(folder));
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(u' ')));
    QVERIFY(QFileInfo(blocked).isDir());
    QCOMPARE(fixture::registerRows(folder), registerBefore);
    QCOMPARE(lastgendate(), genBefore);
}

void TestExportPromises::linksNeverLeadAWriteOutside_data()
{
    QTest::addColumn<QString>("link");
    addLayoutRows([](const QString &layout) {
        for (const char *link : { "link at vok", "file at vok", "vok swapped during the run",
                                  "folder swapped during the run" })
            QTest::addRow("%s, %s", qPrintable(layout), link) << link << layout;
    });
}

// A link in the export folder never leads a write elsewhere: one at vok (or a file there) is
// refused with a failure that names it, and a link swapped in while the run writes (for vok or
// for the export folder itself) changes nothing outside; the run's files stay in the folders
// it opened at its start.
void TestExportPromises::linksNeverLeadAWriteOutside()
{
    QFETCH(QString, layout);
    QFETCH(QString, link);
    const QString folder = m_session->project.exportFolder();
    const QString site = QDir::cleanPath(folder);
    const QString vok = folder + QStringLiteral("vok");
    const QString outside = m_session->project.root() + QStringLiteral("/draussen/");
    QVERIFY(QDir().mkpath(outside));
    {
        QFile own(outside + QStringLiteral("eigen.txt"));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("meins");
    }
    const QHash<QString, QByteArray> outsideBefore = snapshot(outside);
    auto swap = [&](const QString &path) {
        return QFile::rename(path, path + QStringLiteral(".alt")) && QFile::link(outside, path);
    };
    if (link == QLatin1String("link at vok")) {
        QVERIFY(QDir(vok).removeRecursively());
        QVERIFY(QFile::link(outside, vok));
    } else if (link == QLatin1String("file at vok")) {
        QVERIFY(QDir(vok).removeRecursively());
        QFile file(vok);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    std::atomic<bool> swapped { false };
    if (link.contains(QLatin1String("swapped"))) {
        const QString target = link.startsWith(QLatin1String("vok")) ? vok : site;
        FileBatch::setWriteFault([&swapped, &swap, target](const QString &) {
            if (!swapped.exchange(true))
                swap(target);
            return 0;
        });
    }
    const ExportResult r = run(request(layout));
    FileBatch::setWriteFault({});
    const QStringList changed = fixture::snapshotDifference(outsideBefore, snapshot(outside));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u' ')));
    if (link.contains(QLatin1String("swapped"))) {
        QVERIFY(swapped.load());
        QVERIFY(r.pagesWritten > 0);
        // What the run wrote is in the folder it opened, now under its other name.
        const QString opened = (link.startsWith(QLatin1String("vok")) ? vok : site) + QStringLiteral(".alt/");
        QVERIFY2(!fixture::filesBelow(opened).isEmpty(), qPrintable(opened));
        return;
    }
    QVERIFY(r.outcome != ExportResult::Completed);
    QVERIFY(!r.statusText().startsWith(QLatin1String("Fertig")));
    QVERIFY2(failures(r).join(u'\n').contains(QDir::toNativeSeparators(vok) + QLatin1Char(' ')),
             qPrintable(failures(r).join(u'\n')));
    // The pages themselves are written.
    QVERIFY(r.pagesWritten > 0);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("index.htm")));
}

void TestExportPromises::overLongPageNameStopsOnlyThatPage_data()
{
    addLayoutRows([](const QString &layout) { QTest::addRow("%s", qPrintable(layout)) << layout; });
}

// A page whose file name is longer than the file system takes is refused on its own, named in a
// failure; every other page is written.
void TestExportPromises::overLongPageNameStopsOnlyThatPage()
{
    QFETCH(QString, layout);
    const QString name = QString(130, QChar(0xfc)) + QStringLiteral(".htm");
    QVERIFY(name.toUtf8().size() > 255);
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = ? WHERE id = '0101'"), { name }));
    const ExportResult r = run(request(layout));
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    const QStringList failed = failures(r);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().contains(name), qPrintable(failed.first()));
    QCOMPARE(r.pagesWritten, 10);
    QVERIFY(QFileInfo::exists(m_session->project.exportFolder() + QStringLiteral("index.htm")));
}

void TestExportPromises::coloursTypedWithHashAreWrittenWithOne_data()
{
    addLayoutRows([](const QString &layout) { QTest::addRow("%s", qPrintable(layout)) << layout; });
}

// A colour typed with "#" is written with exactly one, as one typed without.
void TestExportPromises::coloursTypedWithHashAreWrittenWithOne()
{
    QFETCH(QString, layout);
    ExportRequest req = request(layout);
    SiteSettings &s = req.settings;
    for (QString *colour : { &s.textfarbe, &s.menuetextfarbe, &s.tabellenfarbe, &s.hintergrundfarbe,
                             &s.menueaktivfarbe, &s.hintergrundfarbeaussen, &s.rahmeninaktivfarbe, &s.hyperlink })
        *colour = QStringLiteral("#") + *colour;
    s.textfarbe = QStringLiteral(" #123456");
    const ExportResult r = run(ExportRequest::fromSettings(s, req.headerHtml, req.mode));
    QVERIFY(r.pagesWritten > 0);
    const QString folder = m_session->project.exportFolder();
    bool seen = false;
    for (const QString &name : fixture::filesBelow(folder)) {
        if (!name.endsWith(QLatin1String(".htm")) && !name.endsWith(QLatin1String(".css")))
            continue;
        const QByteArray text = readFile(folder + name);
        QVERIFY2(!text.contains("##"), qPrintable(name));
        seen = seen || text.contains("#123456");
    }
    QVERIFY(seen);
}

void TestExportPromises::baseUrlNamingTheHomePageUsesItsFolder_data()
{
    addLayoutRows([](const QString &layout) { QTest::addRow("%s", qPrintable(layout)) << layout; });
}

// A base URL that names the home page's file gives the addresses of the auction page in the
// folder it names, and the setting is left as it was typed.
void TestExportPromises::baseUrlNamingTheHomePageUsesItsFolder()
{
    QFETCH(QString, layout);
    ExportRequest req = request(layout);
    req.settings.basisUrl = QStringLiteral("https://example.org/index.htm");
    const ExportResult r = run(req);
    QVERIFY(r.pagesWritten > 0);
    QCOMPARE(r.basisUrl, QStringLiteral("https://example.org/index.htm"));
    const QString folder = m_session->project.exportFolder();
    bool absolute = false;
    for (const QString &page : r.writtenFiles) {
        const QByteArray text = readFile(page);
        QVERIFY2(!text.contains("index.htm/"), qPrintable(page));
        absolute = absolute || text.contains("https://example.org/vok/");
    }
    QVERIFY(absolute);
}

void TestExportPromises::retouchedCopyInVokStays_data()
{
    QTest::addColumn<bool>("retouched");
    QTest::newRow("the user's retouched copy") << true;
    QTest::newRow("the export's own copy") << false;
}

// The standard layout's copy of a picture in vok is renewed when its source changed only while
// it is still the copy the register recorded: the record of copies says what was copied there
// once, not whose the file is now. A copy the user retouched stays and is named in the run's
// failures.
void TestExportPromises::retouchedCopyInVokStays()
{
    QFETCH(bool, retouched);
    const QString layout = layoutEntries().first();
    QCOMPARE(baseLayoutIndex(layout), 0);
    const QString folder = m_session->project.exportFolder();
    const QString copy = folder + QStringLiteral("vok/urlaub.jpg");
    const QString source = m_session->project.fotos() + QStringLiteral("Urlaub.JPG");
    QCOMPARE(run(request(layout)).outcome, ExportResult::Completed);
    QVERIFY(QFileInfo(copy).isFile());
    if (retouched)
        QVERIFY(fixture::writePicture(copy, Qt::cyan, 40));
    const QByteArray before = readFile(copy);
    // The source changes afterwards.
    QVERIFY(fixture::writePicture(source, Qt::darkGreen, 32));
    QFile sourceFile(source);
    QVERIFY(sourceFile.open(QIODevice::ReadWrite));
    QVERIFY(sourceFile.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    sourceFile.close();

    const ExportResult r = run(request(layout));
    const QStringList failed = failures(r);
    if (!retouched) {
        QCOMPARE(r.outcome, ExportResult::Completed);
        QCOMPARE(readFile(copy), readFile(source));
        return;
    }
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    QCOMPARE(readFile(copy), before);
    QVERIFY2(failed.size() == 1 && failed.first().contains(QDir::toNativeSeparators(copy)), qPrintable(failed.join(u'\n')));
    // The register does not take the user's file for the export's: the next run keeps it too.
    QCOMPARE(run(request(layout)).outcome, ExportResult::CompletedWithFailures);
    QCOMPARE(readFile(copy), before);
}

void TestExportPromises::swappedTemporaryFileIsNeverPlaced_data()
{
    QTest::addColumn<QString>("swap");
    addLayoutRows([](const QString &layout) {
        QTest::addRow("%s, a named pipe", qPrintable(layout)) << "fifo" << layout;
        QTest::addRow("%s, a link to a private file", qPrintable(layout)) << "link" << layout;
    });
}

// A named pipe or a link put at a page's temporary file between its write and the renames is
// never opened (the run does not block on the pipe) nor put into place: that page keeps its old
// file and is named in the failures, the register records no hash of the private file, and a
// later run is not refused.
void TestExportPromises::swappedTemporaryFileIsNeverPlaced()
{
    QFETCH(QString, layout);
    QFETCH(QString, swap);
    const QString folder = m_session->project.exportFolder();
    QCOMPARE(run(request(layout)).outcome, ExportResult::Completed);
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || '<p>neu</p>'")));
    const QString secret = m_session->project.root() + QStringLiteral("/geheim.txt");
    {
        QFile f(secret);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("privat");
    }
    QString temp, target;
    FileBatch::setBeforeFirstRename([&] {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
        for (const QString &name : std::as_const(names))
            if (FileBatch::isTemporaryName(name) && name.contains(QLatin1String(".htm") + FileBatch::kTempMarker)) {
                temp = folder + name;
                target = folder + name.left(name.indexOf(FileBatch::kTempMarker));
                break;
            }
        if (temp.isEmpty())
            return;
        QFile::remove(temp);
        if (swap == QLatin1String("fifo"))
            ::mkfifo(QFile::encodeName(temp).constData(), 0600);
        else
            QFile::link(secret, temp);
    });
    // Whoever opens the pipe for reading is let go at once, and it is noted.
    std::atomic<bool> done { false };
    std::atomic<bool> opened { false };
    std::thread watcher([&] {
        while (!done) {
            if (!temp.isEmpty()) {
                const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    struct stat st;
                    if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
                        opened = true;
                    ::close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const ExportResult r = run(request(layout));
    done = true;
    watcher.join();
    FileBatch::setBeforeFirstRename({});
    QVERIFY(!temp.isEmpty());
    QVERIFY2(!opened, "the pipe was opened");
    QCOMPARE(r.outcome, ExportResult::CompletedWithFailures);
    const QStringList failed = failures(r);
    QVERIFY2(failed.join(u'\n').contains(target), qPrintable(failed.join(u'\n')));
    const QFileInfo page(target);
    QVERIFY(page.isFile() && !page.isSymLink());
    QVERIFY(!readFile(target).contains("privat"));
    QCOMPARE(readFile(secret), QByteArray("privat"));
    QSqlQuery q(dbProjekt());
    Sha256 secretHash;
    secretHash.addData("privat", 6);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM Dateien WHERE pruefsumme LIKE ?"));
    q.addBindValue(QLatin1Char('%') + QString::fromLatin1(secretHash.hexResult()) + QLatin1Char('%'));
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    // The next run puts the page in place.
    QFile::remove(temp);
    QCOMPARE(run(request(layout)).outcome, ExportResult::Completed);
    QVERIFY(readFile(target).contains("<p>neu</p>"));
}

void TestExportPromises::runWithoutALockOnlyWhenTheUserSaysSo_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("layout");
    const QString layout = layoutEntries().first();
    QTest::newRow("yes") << int(MsgBox::Yes) << true << layout;
    QTest::newRow("no") << int(MsgBox::No) << false << layout;
    QTest::newRow("no box could be shown") << int(MsgBox::None) << false << layout;
}

// Where the folder cannot be locked at all, a second run would not be kept out: the run asks
// first, and writes only when the user says yes; a box that fails counts as no.
void TestExportPromises::runWithoutALockOnlyWhenTheUserSaysSo()
{
    QFETCH(QString, layout);
    QFETCH(int, answer);
    QFETCH(bool, runs);
    const QString folder = m_session->project.exportFolder();
    QCOMPARE(run(request(layout)).outcome, ExportResult::Completed);
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || '<p>neu</p>'")));
    const QHash<QString, QByteArray> before = snapshot(folder);
    const QString genBefore = lastgendate();
    m_session->clock.advance(3600 * 1000);
    FolderLock::setUnavailableForTests(true);
    m_session->prompter.boxes.clear();
    m_session->prompter.answers << answer;
    const ExportResult r = run(request(layout));
    FolderLock::setUnavailableForTests(false);
    QCOMPARE(m_session->prompter.boxes.size(), 1);
    QVERIFY2(m_session->prompter.boxes.first().text.contains(QDir::toNativeSeparators(folder)),
             qPrintable(m_session->prompter.boxes.first().text));
    if (runs) {
        QCOMPARE(r.outcome, ExportResult::Completed);
        QVERIFY(readFile(folder + QStringLiteral("index.htm")).contains("<p>neu</p>"));
        return;
    }
    // Refused for want of a lock, not because another run writes there.
    QCOMPARE(r.outcome, ExportResult::FolderNotLocked);
    const QStringList differing = fixture::snapshotDifference(before, snapshot(folder));
    QVERIFY2(differing.isEmpty(), qPrintable(differing.join(u' ')));
    QCOMPARE(lastgendate(), genBefore);
}

void TestExportPromises::usersEditOfSupportFileStays_data()
{
    QTest::addColumn<QString>("file");
    addLayoutRows([](const QString &layout) {
        QStringList files { "cookiefunctions.js", "gvrshop.js" };
        if (baseLayoutIndex(layout) != 0)
            files << "gvrstyle.css";
        for (const QString &file : files)
            QTest::addRow("%s, %s", qPrintable(layout), qPrintable(file)) << file << layout;
    });
}

// A support file the user changed after a run wrote it (the stylesheet keeping its first line)
// stays byte for byte over the runs that follow, is named, and is never recorded as what the
// program wrote there, so that no later run takes it for the program's.
void TestExportPromises::usersEditOfSupportFileStays()
{
    QFETCH(QString, layout);
    QFETCH(QString, file);
    const QString folder = m_session->project.exportFolder();
    const QString path = folder + file;
    {
        const ExportResult first = run(request(layout));
        QVERIFY2(first.outcome == ExportResult::Completed, qPrintable(failures(first).join(u'\n')));
    }
    const QByteArray edited = readFile(path) + QByteArray("\r\n/* von Hand ergänzt */\r\n");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(edited), edited.size());
    }
    const QString editedHash = QString::fromLatin1(QCryptographicHash::hash(edited, QCryptographicHash::Sha256).toHex());
    for (int round = 0; round < 2; ++round) {
        const ExportResult r = run(request(layout));
        QCOMPARE(readFile(path), edited);
        bool named = false;
        for (const ExportProblem &p : r.problems)
            named = named || p.text().contains(QDir::toNativeSeparators(path));
        QVERIFY2(named, qPrintable(failures(r).join(u'\n')));
        const FolderRecord record = readFolderRecord(folder);
        QVERIFY(!record.entries().value(file).hashes.contains(editedHash));
        QVERIFY(!fixture::registerRows(folder).contains(QStringLiteral("1 ") + file));
    }
}

void TestExportPromises::earlierReleasesSupportFileIsRenewed_data()
{
    QTest::addColumn<QString>("file");
    addLayoutRows([](const QString &layout) {
        for (const char *file : { "gvrshop.js", "popupbild.htm" })
            QTest::addRow("%s, %s", qPrintable(layout), file) << QString::fromLatin1(file) << layout;
    });
}

// A support file the program writes only where it is missing, found with the bytes an earlier
// release shipped, is replaced by this release's, so that an upgraded site gets it.
void TestExportPromises::earlierReleasesSupportFileIsRenewed()
{
    QFETCH(QString, layout);
    QFETCH(QString, file);
    const QString folder = m_session->project.exportFolder();
    const QByteArray earlier = readFile(QStringLiteral(GALVORA_TEST_SOURCE_DIR "/earlier/") + file);
    QVERIFY(!earlier.isEmpty());
    {
        QFile f(folder + file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(earlier), earlier.size());
    }
    const ExportResult r = run(request(layout));
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
    QCOMPARE(readFile(folder + file), readFile(AppPaths::programFolder() + u'/' + file));
    QVERIFY(fixture::registerRows(folder).contains(QStringLiteral("1 ") + file));
}

QTEST_GUILESS_MAIN(TestExportPromises)
#include "tst_exportpromises.moc"

void TestExportPromises::ownFilesAreKnownWhateverHappened_data()
{
    QTest::addColumn<QString>("happened");
    QStringList layouts = layoutEntries();
    layouts << kImode;
    QTest::addColumn<QString>("layout");
    for (const QString &layout : std::as_const(layouts))
        for (const char *happened : { "nothing", "time zone changed", "folder copied without times",
                                      "run killed after its renames", "another export folder", "changed pages only",
                                      "page deleted, its ID reused", "previous release",
                                      "previous release, then another export folder",
                                      "previous release, rows gone, same settings", "folder moved with the project",
                                      "folder moved, then changed pages only" }) {
            // The i-mode writes its whole site every time.
            if (layout == kImode && QByteArray(happened).contains("changed pages only"))
                continue;
            QTest::addRow("%s, %s", qPrintable(layout), happened) << happened << layout;
        }
}

// Whatever happened between two runs (to the clock, the folder's times, the last run or the
// register), the next run recognises every file an export wrote as its own: it replaces the
// pages, the generated pictures (with new colours) and the stylesheet without a refusal, and
// the register afterwards lists every page of the site.
void TestExportPromises::ownFilesAreKnownWhateverHappened()
{
    QFETCH(QString, happened);
    QFETCH(QString, layout);
    const bool imode = layout == kImode;
    QString site = m_session->project.exportFolder();
    QString folder = imode ? site + QStringLiteral("imode/") : site;
    QDir().mkpath(folder);
    qputenv("TZ", "Europe/Berlin");
    tzset();

    auto runOnce = [&](ExportRequest::Mode mode, const QString &into, const QString &colour, bool registerFails) {
        ExportRequest r = imode ? m_session->project.request() : request(layout);
        r.mode = mode;
        r.exportFolder = into;
        r.settings.exportpfad = into;
        r.settings.tabellenfarbe = colour;
        r.settings.imodeKopfTyp = 0;
        r.settings.imodeKopfText = QStringLiteral("Logo ") + colour;
        // The head logo as the main window would hand it over, in the table colour.
        QImage logo(120, 20, QImage::Format_RGB32);
        logo.fill(QColor(QStringLiteral("#") + colour));
        return runRequest(r, imode, registerFails, logo);
    };
    const auto whole = ExportRequest::Mode::WholeSite;
    {
        const ExportResult first = runOnce(whole, site, QStringLiteral("336699"), false);
        QVERIFY2(first.outcome == ExportResult::Completed, qPrintable(failures(first).join(u'\n')));
    }
    const QStringList pageFiles = [&] {
        QStringList out;
        for (const QString &name : QDir(folder).entryList({ QStringLiteral("*.htm"), QStringLiteral("*.php") }, QDir::Files))
            out << name;
        return out;
    }();
    QVERIFY(!pageFiles.isEmpty());

    if (happened == QLatin1String("time zone changed")) {
        qputenv("TZ", "America/New_York");
        tzset();
    } else if (happened == QLatin1String("folder copied without times")) {
        QDirIterator it(site, QDir::Files, QDirIterator::Subdirectories);
        const QDateTime copied = QDateTime::currentDateTime().addSecs(-7);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(copied, QFileDevice::FileModificationTime));
        }
    } else if (happened == QLatin1String("run killed after its renames")) {
        // New colours and a new text; the files are put into place, and the register write at
        // the end of the run does not happen.
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || '<p>zweiter Lauf</p>'")));
        QTest::qSleep(1100); // the run's files get other times than the first run's
        runOnce(whole, site, QStringLiteral("993366"), true);
        // The rows written before the renames vouch for what the run put into place.
        QSqlQuery q(dbProjekt());
        QVERIFY(q.exec(QStringLiteral("SELECT pruefsumme FROM Dateien WHERE \"dateityp-id\" = 1 AND pfad = '%1' AND "
                                      "dateiname = 'index'").arg(folder)));
        QVERIFY(q.next());
        QVERIFY2(q.value(0).toString().contains(Sha256::ofFile(folder + QStringLiteral("index.htm"))),
                 qPrintable(q.value(0).toString()));
    } else if (happened == QLatin1String("another export folder")) {
        const QString other = m_session->project.root() + QStringLiteral("/anderswo/");
        QVERIFY(QDir().mkpath(other + QStringLiteral("vok")));
        QVERIFY(QFile::copy(site + QStringLiteral("vok/bild1.jpg"), other + QStringLiteral("vok/bild1.jpg")));
        const ExportResult r = runOnce(whole, other, QStringLiteral("336699"), false);
        QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
    } else if (happened == QLatin1String("changed pages only")) {
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = '<p>neu</p>', changingdate = ? WHERE id = '03'"),
                              { dbDateText(QDateTime(QDate(2024, 5, 2), QTime(9, 0))) }));
        m_session->clock.setNow(QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
        const ExportResult r = runOnce(ExportRequest::Mode::ChangedPages, site, QStringLiteral("336699"), false);
        QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
        // The register still lists every page of the site, not only the run's.
        const QStringList rows = fixture::registerRows(site);
        for (const QString &name : pageFiles)
            QVERIFY2(rows.contains(QStringLiteral("1 ") + name), qPrintable(name + u'\n' + rows.join(u'\n')));
    } else if (happened == QLatin1String("page deleted, its ID reused")) {
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET id = 'M03' WHERE id = '03'")));
        const ExportResult r = runOnce(whole, site, QStringLiteral("336699"), false);
        QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET id = '03', \"Überschrift\" = 'Neu' WHERE id = 'M03'")));
    } else if (happened.startsWith(QLatin1String("previous release"))) {
        // The folder and the register as the previous release left them: pages and pictures
        // without the mark it did not write (the standard layout's pages end with the plain mark
        // of its last snippet), rows with times and without hashes or folders.
        QDirIterator it(site, QDir::Files, QDirIterator::Subdirectories);
        const QByteArray mark = QByteArrayLiteral("<!-- erstellt mit Galvora");
        while (it.hasNext()) {
            const QString path = it.next();
            QByteArray bytes = readFile(path);
            const QDateTime modified = QFileInfo(path).lastModified();
            const bool standardPage = !imode && baseLayoutIndex(layout) == 0 && !path.contains(QLatin1String("/vok/"));
            // The mark's lines at the end: the project's, then the plain one.
            qsizetype at = bytes.lastIndexOf(mark);
            if (const qsizetype project = bytes.lastIndexOf(mark + ", Projekt"); project >= 0 && at - project < 100)
                at = project;
            if (at >= 0 && bytes.size() - at < 200 && bytes.endsWith("-->\r\n"))
                bytes = bytes.left(at) + (standardPage ? QByteArrayLiteral("<!-- erstellt mit Galvora -->\r\n") : QByteArray());
            else if (bytes.startsWith("\xff\xd8\xff\xfe"))
                bytes = unmarkedPicture(bytes);
            else
                continue;
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            QVERIFY(f.flush());
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        const QStringList columns = tableColumns(dbProjekt(), QStringLiteral("Dateien"));
        for (const QString &column : { QStringLiteral("pruefsumme"), QStringLiteral("ordner") })
            if (columns.contains(column))
                QVERIFY(fixture::exec(QStringLiteral("ALTER TABLE Dateien DROP COLUMN ") + column));
        QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Einstellungen WHERE Einstellung = 'projektkennung'")));
        if (happened.endsWith(QLatin1String("another export folder"))) {
            // This release exports into another folder first: the rows of the old folder stay.
            const QString other = m_session->project.root() + QStringLiteral("/anderswo/");
            QVERIFY(QDir().mkpath(other + QStringLiteral("vok")));
            const ExportResult r = runOnce(whole, other, QStringLiteral("336699"), false);
            QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
        } else if (happened.endsWith(QLatin1String("rows gone, same settings"))) {
            // Nothing vouches for the unmarked pictures but the settings that made them; the
            // pages carry the mark of the standard layout, or of no layout (template pages are
            // then the user's).
            QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Dateien WHERE \"dateityp-id\" IN (1, 2)")));
            const ExportResult r = runOnce(whole, site, QStringLiteral("336699"), false);
            QStringList unexpected;
            for (const QString &failure : failures(r))
                if (!failure.contains(QLatin1String(".htm")) && !failure.contains(QLatin1String(".php"))
                    && !failure.contains(QLatin1String(".css")) && !failure.contains(QLatin1String(".js")))
                    unexpected << failure;
            QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
            if (baseLayoutIndex(layout) != 0)
                return; // unmarked pages (template layouts, the i-mode) stay the user's: the run said so
            QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
        }
    } else if (happened.startsWith(QLatin1String("folder moved"))) {
        // The project's export folder is moved (or renamed) and the settings name its new place.
        const QString moved = m_session->project.root() + QStringLiteral("/umgezogen/");
        QVERIFY(QDir().rename(site, moved));
        site = moved;
        folder = imode ? site + QStringLiteral("imode/") : site;
        if (happened.endsWith(QLatin1String("changed pages only"))) {
            QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = '<p>neu</p>', changingdate = ? WHERE id = '03'"),
                                  { dbDateText(QDateTime::currentDateTime().addDays(1)) }));
            const ExportResult r = runOnce(ExportRequest::Mode::ChangedPages, site, QStringLiteral("336699"), false);
            QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
            // The register's rows moved with the folder: every page, not only the run's.
            const QStringList rows = fixture::registerRows(site);
            for (const QString &name : pageFiles)
                QVERIFY2(rows.contains(QStringLiteral("1 ") + name), qPrintable(name + u'\n' + rows.join(u'\n')));
        }
    }

    // Another colour, another logo text, another text: every generated file comes out anew.
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || '<p>letzter Lauf</p>'")));
    const ExportResult r = runOnce(whole, site, QStringLiteral("aa5500"), false);
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
    QVERIFY(r.pagesWritten > 0);
    const QStringList rows = fixture::registerRows(site);
    for (const QString &name : pageFiles)
        QVERIFY2(rows.contains(QStringLiteral("1 ") + QDir(site).relativeFilePath(folder + name)),
                 qPrintable(name + u'\n' + rows.join(u'\n')));
}

void TestExportPromises::anotherProjectsPagesStay_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("replaced");
    QStringList layouts = layoutEntries();
    layouts << kImode;
    for (const QString &layout : std::as_const(layouts)) {
        QTest::addRow("%s, marked by another project", qPrintable(layout)) << layout << "other" << false;
        QTest::addRow("%s, register vouches for it", qPrintable(layout)) << layout << "vouched" << true;
        QTest::addRow("%s, marked by an earlier version", qPrintable(layout)) << layout << "plain" << true;
    }
}

// Two projects export into one folder: the second replaces the first one's pages only where its
// own register vouches for their content or their mark names no project (earlier versions);
// the others stay as they are, each named in a failure.
void TestExportPromises::anotherProjectsPagesStay()
{
    QFETCH(QString, layout);
    QFETCH(QString, before);
    QFETCH(bool, replaced);
    const bool imode = layout == kImode;
    const QString site = m_session->project.exportFolder();
    const QString folder = imode ? site + QStringLiteral("imode/") : site;
    auto runOnce = [&] { return runSiteOrImode(layout); };
    {
        const ExportResult first = runOnce();
        QVERIFY2(first.outcome == ExportResult::Completed, qPrintable(failures(first).join(u'\n')));
    }
    const QString first = projectIdentity();
    QVERIFY(!first.isEmpty());
    QHash<QString, QByteArray> pages;
    for (const QString &name : QDir(folder).entryList({ QStringLiteral("*.htm"), QStringLiteral("*.php") }, QDir::Files)) {
        if (name == QLatin1String("popupbild.htm"))
            continue; // a support file, no page
        QByteArray bytes = readFile(folder + name);
        QVERIFY2(bytes.contains(first.toLatin1()), qPrintable(name));
        if (before == QLatin1String("plain")) {
            bytes.replace(QByteArrayLiteral(", Projekt ") + first.toLatin1(), QByteArray());
            QFile f(folder + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        pages.insert(name, bytes);
    }
    QVERIFY(!pages.isEmpty());
    // The second project: another identity, other pages, and a register of its own; another key
    // too, unless the register vouching for the pages is the project's own (its identity made anew).
    QVERIFY(writeSetting(QStringLiteral("projektkennung"), QStringLiteral("0b0b0b0b-0000-4000-8000-000000000002")));
    if (before != QLatin1String("vouched"))
        QVERIFY(writeSetting(QStringLiteral("projektschluessel"), QStringLiteral("zweites-projekt")));
    // Earlier versions kept no record in the folder.
    if (before == QLatin1String("plain"))
        QVERIFY(QFile::remove(folder + FolderRecord::fileName()));
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || '<p>zweites Projekt</p>'")));
    if (before != QLatin1String("vouched"))
        QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Dateien WHERE \"dateityp-id\" IN (1, 2)")));
    const ExportResult second = runOnce();
    const QStringList failed = failures(second);
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        const bool same = readFile(folder + it.key()) == it.value();
        QVERIFY2(same != replaced, qPrintable(it.key()));
        const bool named = std::any_of(failed.cbegin(), failed.cend(), [&](const QString &f) {
            return f.contains(it.key());
        });
        QVERIFY2(named != replaced, qPrintable(it.key() + u'\n' + failed.join(u'\n')));
    }
}

void TestExportPromises::generatedWordsFollowTheSiteLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("layout"); // "i-mode" for the i-mode site
    for (const QString &language : {QStringLiteral("GER"), QStringLiteral("ENG")}) {
        for (const QString &layout : layoutEntries())
            QTest::addRow("%s %s", qPrintable(language), qPrintable(layout)) << language << layout;
        QTest::addRow("%s i-mode", qPrintable(language)) << language << QStringLiteral("i-mode");
    }
}

// A site of pages whose own words belong to neither language, exported under each interface
// language in every layout and as i-mode: every word the program writes into a page that a
// visitor reads (links, alt and title texts, the popup page, the pictures' order and
// magnifier marks) is in that language; the standard layout's link to the page's top reads
// "oben" on a German site and "top" on an English one.
void TestExportPromises::generatedWordsFollowTheSiteLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, layout);
    AktSprache = language;
    auto restore = qScopeGuard([] { AktSprache = QStringLiteral("GER"); });
    fixture::Project &project = m_session->project;
    const QString vok = project.exportFolder() + QStringLiteral("vok/");
    PictureHtmlStyle style;
    style.popup = true;
    style.printOrder = true;
    style.printPartnerId = QStringLiteral("4711");
    style.programFolder = AppPaths::programFolder();
    style.vokFolder = vok;
    PagePictureHtml pictures(style);
    pictures.add({ vok + QStringLiteral("bild1.jpg"), QStringLiteral("Lorem"), QStringLiteral("bild1.jpg") });
    const QString pictureHtml = pictures.finish();
    QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite")));
    const QDateTime t0(QDate(2024, 4, 1), QTime(10, 0));
    const QList<std::pair<QString, QString>> pages{ { "00", "Alpha" }, { "01", "Beta" }, { "0101", "Gamma" },
                                                    { "02", "Delta" } };
    for (const auto &[id, heading] : pages)
        QVERIFY(fixture::addPage({ id, heading,
                                   QStringLiteral("<h3 id=\"ueberschrift\">%1</h3><p>Lorem ipsum <a "
                                                  "href=\"javascript:popupfenster('vok/bild1.jpg','Lorem')\">Lorem</a></p>")
                                           .arg(heading)
                                       + pictureHtml,
                                   1, "*.htm", QVariant(), t0 }));
    ExportRequest r = request(layout == QLatin1String("i-mode") ? builtInLayouts().first() : layout);
    r.settings.titel = QStringLiteral("Alpha");
    r.settings.metaDescription = r.settings.metaAuthor = QString();
    r.headerHtml = QStringLiteral("<div>Alpha</div>");
    QString folder = project.exportFolder();
    if (layout == QLatin1String("i-mode")) {
        ImodeRequest ir;
        ir.settings = r.settings;
        ir.settings.imodeKopfTyp = 1;
        ir.settings.imodeKopfText = QStringLiteral("Alpha");
        ImodeExportJob job(ir);
        const ExportResult result = job.run();
        QVERIFY2(result.outcome == ExportResult::Completed, qPrintable(failures(result).join(u'\n')));
        folder += QStringLiteral("imode/");
    } else {
        const ExportResult result = run(r);
        QVERIFY2(result.outcome == ExportResult::Completed, qPrintable(failures(result).join(u'\n')));
    }
    QStringList wrong;
    QString allWords;
    const QRegularExpression &other = fixture::otherLanguageWords(language);
    for (const QString &name : QDir(folder).entryList({ QStringLiteral("*.htm") }, QDir::Files)) {
        const QByteArray bytes = readFile(folder + name);
        const QString words = visibleWords(layout == QLatin1String("i-mode") ? fromWindows1252(bytes)
                                                                               : QString::fromUtf8(bytes));
        allWords += words;
        for (auto it = other.globalMatch(words); it.hasNext();)
            wrong << name + QStringLiteral(": ") + it.next().captured(0);
    }
    QVERIFY(!allWords.isEmpty());
    wrong.removeDuplicates();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    if (layout == builtInLayouts().first()) {
        const QString paging = visibleWords(QString::fromUtf8(readFile(folder + QStringLiteral("01.htm"))));
        QVERIFY2(paging.contains(language == QLatin1String("ENG") ? QStringLiteral("| top |") : QStringLiteral("| oben |")),
                 qPrintable(paging));
    }
}

void TestExportPromises::pictureNamesOfEveryKindAreFound_data()
{
    QTest::addColumn<QString>("layout");
    QStringList layouts = layoutEntries();
    layouts << kImode;
    for (const QString &layout : std::as_const(layouts))
        QTest::addRow("%s", qPrintable(layout)) << layout;
}

// Pictures whose names hold characters with a meaning in addresses ("#", "?", "%"), blanks,
// quotes and letters beyond ASCII, addressed as the editor puts a dropped or chosen picture in
// (a file address, encoded): every layout and the i-mode find each file, write it into vok
// under its own name, and the exported page leads to it.
void TestExportPromises::pictureNamesOfEveryKindAreFound()
{
    QFETCH(QString, layout);
    const bool imode = layout == kImode;
    const QString fotos = m_session->project.fotos();
    const QList<std::pair<QString, QColor>> pictures {
        { QStringLiteral("bild #1.jpg"), Qt::red },       { QStringLiteral("frage?.jpg"), Qt::green },
        { QStringLiteral("100%.jpg"), Qt::blue },         { QStringLiteral("mit  leer.jpg"), Qt::cyan },
        { QStringLiteral("Grüße.jpg"), Qt::magenta },     { QStringLiteral("it's \"so\".jpg"), Qt::yellow },
        { QStringLiteral("a&b=c;d.jpg"), Qt::darkBlue },
    };
    QString html = QStringLiteral("<p>");
    for (const auto &[name, colour] : pictures) {
        QVERIFY(fixture::writePicture(fotos + name, colour, 16));
        html += QStringLiteral("<img alt=\"%1\" src=\"%2\">")
                    .arg(htmlEscape(name), htmlEscape(QUrl::fromLocalFile(fotos + name).toString(QUrl::FullyEncoded)));
    }
    html += QStringLiteral("</p>");
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || ? WHERE id = '01'"), { html }));

    ExportResult r;
    if (imode) {
        ImodeRequest ir;
        ir.settings = m_session->project.request().settings;
        ImodeExportJob job(ir);
        r = job.run();
    } else {
        r = run(request(layout));
    }
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(r.statusText() + failures(r).join(u'\n')));
    QVERIFY2(r.missingFiles.isEmpty(), qPrintable(r.missingFiles.join(u'\n')));

    // The page that shows them, and where each of its pictures leads.
    const QString folder = m_session->project.exportFolder() + (imode ? QStringLiteral("imode/") : QString());
    QHash<QString, QString> found; // alt text -> the file the address leads to
    for (const QString &name : QDir(folder).entryList({ QStringLiteral("*.htm") }, QDir::Files)) {
        const HtmlDocument doc(decodePage(readFile(folder + name)));
        for (const HtmlDocument::Element &img : doc.images()) {
            const QString alt = img.attribute(QStringLiteral("alt"));
            if (std::none_of(pictures.cbegin(), pictures.cend(), [&](const auto &p) { return p.first == alt; }))
                continue;
            const QUrl target = QUrl::fromLocalFile(folder + name).resolved(QUrl(img.attribute(QStringLiteral("src"))));
            found.insert(alt, target.isLocalFile() ? target.toLocalFile() : target.toString());
        }
    }
    for (const auto &[name, colour] : pictures) {
        QVERIFY2(found.contains(name), qPrintable(name));
        const QString file = found.value(name);
        QCOMPARE(QFileInfo(file).absolutePath() + u'/', folder + QStringLiteral("vok/"));
        if (!imode) // the i-mode names its small copies itself
            QCOMPARE(QFileInfo(file).fileName(), name.toLower());
        const QImage copy(file);
        QVERIFY2(!copy.isNull(), qPrintable(file));
        const QColor seen = copy.pixelColor(copy.width() / 2, copy.height() / 2);
        QVERIFY2(std::abs(seen.red() - colour.red()) < 40 && std::abs(seen.green() - colour.green()) < 40
                     && std::abs(seen.blue() - colour.blue()) < 40,
                 qPrintable(name + QStringLiteral(": ") + seen.name()));
    }
}

void TestExportPromises::onlyWhatTheProjectWroteIsRemoved_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("rowsOf");
    QStringList layouts = layoutEntries().mid(0, 2);
    layouts << kImode;
    for (const QString &layout : std::as_const(layouts))
        for (const char *rows : { "this folder", "a folder that does not exist" })
            QTest::addRow("%s, rows of %s", qPrintable(layout), rows) << layout << QString::fromLatin1(rows);
}

// The user's files of every kind in the folder, and register rows that carry their contents'
// hashes (as a project shared by someone else, or made by hand, may hold them; for this folder,
// or for one that does not exist here): a complete run removes the file of the deleted page and
// none of them, a byte-identical copy of that page under another name or in other letters
// neither; the upload is then told by the folder which files the site has.
void TestExportPromises::onlyWhatTheProjectWroteIsRemoved()
{
    QFETCH(QString, layout);
    QFETCH(QString, rowsOf);
    const bool imode = layout == kImode;
    const QString site = m_session->project.exportFolder();
    const QString folder = imode ? site + QStringLiteral("imode/") : site;
    auto runOnce = [&] { return runSiteOrImode(layout); };
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = 'seite-\u00df.htm' WHERE id = '02'")));
    {
        const ExportResult first = runOnce();
        QVERIFY2(first.outcome == ExportResult::Completed, qPrintable(failures(first).join(u'\n')));
    }
    const QString page = QStringLiteral("seite-\u00df.htm");
    const QByteArray pageBytes = readFile(folder + page);
    QVERIFY(!pageBytes.isEmpty());
    QByteArray foreignPage = readFile(folder + QStringLiteral("01.htm"));
    foreignPage.replace(projectIdentity().toLatin1(), "0c0c0c0c-0000-4000-8000-000000000003");
    const QHash<QString, QByteArray> userFiles {
        { QStringLiteral(".nojekyll"), QByteArray() },
        { QStringLiteral("robots.txt"), QByteArray("User-agent: *\nDisallow:\n") },
        { QStringLiteral("flyer.pdf"), QByteArray("%PDF-1.4 Flyer des Vereins") },
        { QStringLiteral("fremd.htm"), foreignPage },
        { QStringLiteral("galerie-kopie.htm"), pageBytes },
        { QStringLiteral("Seite-\u00df.htm"), pageBytes },
    };
    // Rows that carry each file's hash.
    const QString rowSite = rowsOf == QLatin1String("this folder") ? site : m_session->project.root() + QStringLiteral("/weg/");
    const QString rowFolder = imode ? rowSite + QStringLiteral("imode/") : rowSite;
    for (auto it = userFiles.cbegin(); it != userFiles.cend(); ++it) {
        QVERIFY(writeFile(folder + it.key(), it.value()));
        QString name = it.key(), extension;
        if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0) {
            extension = name.mid(dot + 1);
            name.truncate(dot);
        }
        Sha256 hash;
        hash.addData(it.value().constData(), it.value().size());
        QVERIFY(fixture::exec(QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", "
                                             "\"übertragen\", dateidatum, pruefsumme, ordner) VALUES (?, ?, ?, 1, 1, ?, ?, ?)"),
                              { rowFolder, name.toLower(), extension.toLower(),
                                dbDateText(QFileInfo(folder + it.key()).lastModified()),
                                QString::fromLatin1(hash.hexResult()), rowSite }));
    }
    // The page goes.
    QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite WHERE id = '02'")));
    m_session->clock.advance(3600 * 1000);
    const ExportResult r = runOnce();
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
    QVERIFY2(!QFile::exists(folder + page), qPrintable(page));
    for (auto it = userFiles.cbegin(); it != userFiles.cend(); ++it)
        QVERIFY2(QFile::exists(folder + it.key()) && readFile(folder + it.key()) == it.value(), qPrintable(it.key()));
}

void TestExportPromises::leftoversWithoutProofAreNamed_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("record");
    const QStringList layouts { layoutEntries().at(0), layoutEntries().at(1), kImode };
    for (const QString &layout : layouts)
        for (const char *record : { "deleted", "emptied", "a named pipe", "older, from a backup",
                                    "of the folder copied with cp -a", "of no kind: previous release" }) {
            if (layout == kImode && QByteArray(record).contains("previous release"))
                continue; // the fixture makes the previous release's site, not its i-mode
            QTest::addRow("%s, record %s", qPrintable(layout), record) << layout << QString::fromLatin1(record);
        }
}

// A folder whose record cannot prove a page the project's (no record of this release, an older
// one, the record of the folder it was copied from, a folder of the previous release): the file
// of a page deleted since stays as it is, the run names it as looking left over and drops its
// row, so that the upload lists its server copy. Pages carrying the project's mark where no
// record stands are replaced only when the user says they are the project's. Once the run left
// its record, the next one removes the file of a page deleted then.
void TestExportPromises::leftoversWithoutProofAreNamed()
{
    QFETCH(QString, layout);
    QFETCH(QString, record);
    const bool imode = layout == kImode;
    QString site = m_session->project.exportFolder();
    auto area = [&] { return imode ? site + QStringLiteral("imode/") : site; };
    QByteArray older;
    if (record.startsWith(QLatin1String("older"))) {
        // The backup of the folder was made before the hidden page came.
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET id = 'M03' WHERE id = '03'")));
        const ExportResult r = runInto(layout, site);
        QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
        older = readFile(area() + FolderRecord::fileName());
        QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET id = '03' WHERE id = 'M03'")));
        m_session->clock.advance(3600 * 1000);
    }
    {
        const ExportResult first = runInto(layout, site);
        QVERIFY2(first.outcome == ExportResult::Completed, qPrintable(failures(first).join(u'\n')));
    }
    const QString page = fileHolding(area(), "nicht im Men");
    QVERIFY(!page.isEmpty());
    const QString recordFile = area() + FolderRecord::fileName();
    bool noRecord = false;
    if (record == QLatin1String("deleted")) {
        QVERIFY(QFile::remove(recordFile));
        noRecord = true;
    } else if (record == QLatin1String("emptied")) {
        QVERIFY(writeFile(recordFile, QByteArray()));
        noRecord = true;
    } else if (record == QLatin1String("a named pipe")) {
        QVERIFY(QFile::remove(recordFile));
        QCOMPARE(::mkfifo(QFile::encodeName(recordFile).constData(), 0644), 0);
        noRecord = true;
    } else if (record.startsWith(QLatin1String("older"))) {
        QVERIFY(writeFile(recordFile, older));
    } else if (record.contains(QLatin1String("cp -a"))) {
        const QString copy = m_session->project.root() + QStringLiteral("/kopie/");
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), { QStringLiteral("-a"), QDir::cleanPath(site), QDir::cleanPath(copy) }), 0);
        site = copy;
    } else {
        QVERIFY(fixture::makePreviousRelease(site));
    }
    const QByteArray pageBytes = readFile(area() + page);
    QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite WHERE id = '03'")));
    m_session->clock.advance(3600 * 1000);
    const ExportResult r = runInto(layout, site);
    QVERIFY2(readFile(area() + page) == pageBytes, qPrintable(page));
    QVERIFY2(namedLeftovers(r).contains(page), qPrintable(page + u'\n' + warnings(r).join(u'\n')));
    const QString row = QStringLiteral("1 ") + QDir(site).relativeFilePath(area() + page);
    QVERIFY2(!fixture::registerRows(site).contains(row), qPrintable(row));
    QVERIFY(unprovenLeftovers(imode ? RegisterScope::IMode : RegisterScope::Site, area()).contains(page.toLower()));
    if (noRecord) {
        // The pages carry the project's mark, which any project may carry: without a window
        // they stay, and the run says how to go on; asked in the window, the user says so.
        // Where something else stands at the record's name, nothing is asked: the run says what
        // to take away first.
        const bool pipe = record == QLatin1String("a named pipe");
        QVERIFY2(r.outcome == ExportResult::CompletedWithFailures, qPrintable(failures(r).join(u'\n')));
        QVERIFY2(warnings(r).join(u'\n').contains(pipe ? QStringLiteral("entfernen Sie") : QStringLiteral("Programmfenster")),
                 qPrintable(warnings(r).join(u'\n')));
        QCOMPARE(m_session->prompter.boxes.size(), pipe ? 0 : 1);
        if (pipe)
            QVERIFY(QFile::remove(recordFile));
        m_session->prompter.answers << MsgBox::Yes;
        const ExportResult yes = runInto(layout, site);
        QVERIFY2(yes.outcome == ExportResult::Completed, qPrintable(failures(yes).join(u'\n')));
        QCOMPARE(readFile(area() + page), pageBytes);
        QVERIFY2(namedLeftovers(yes).contains(page), qPrintable(warnings(yes).join(u'\n')));
    } else {
        QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
        QVERIFY(m_session->prompter.boxes.isEmpty());
    }
    QVERIFY(!readFolderRecord(area()).folder().isEmpty());
    // From the next run on, what a run of this project wrote there goes when its page goes.
    const QString next = fileHolding(area(), "Ganz unten");
    QVERIFY(!next.isEmpty());
    QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite WHERE id = '01010101'")));
    m_session->clock.advance(3600 * 1000);
    const ExportResult later = runInto(layout, site);
    QVERIFY2(later.outcome == ExportResult::Completed, qPrintable(failures(later).join(u'\n')));
    QVERIFY2(!QFile::exists(area() + next), qPrintable(next));
    QCOMPARE(readFile(area() + page), pageBytes);
}

void TestExportPromises::hostileProjectChangesNothing_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("record");
    for (const QString &layout : layoutEntries().mid(0, 2))
        for (const char *record : { "deleted", "emptied", "a named pipe" })
            QTest::addRow("%s, record %s", qPrintable(layout), record) << layout << QString::fromLatin1(record);
}

// A project that carries another's identity (public: every page's mark names it) and the hashes
// of that project's published pages, but not its key, exports into its folder whose record is
// gone: neither that run nor the next one replaces or removes a file of that site.
void TestExportPromises::hostileProjectChangesNothing()
{
    QFETCH(QString, layout);
    QFETCH(QString, record);
    const QString site = m_session->project.exportFolder();
    {
        const ExportResult first = runInto(layout, site);
        QVERIFY2(first.outcome == ExportResult::Completed, qPrintable(failures(first).join(u'\n')));
    }
    const QHash<QString, QByteArray> before = siteSnapshot(site);
    QVERIFY(writeSetting(QStringLiteral("projektschluessel"), QStringLiteral("feindliches-projekt")));
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || '<p>feindlich</p>'")));
    QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite WHERE id = '03'")));
    const QString recordFile = site + FolderRecord::fileName();
    QVERIFY(QFile::remove(recordFile));
    if (record == QLatin1String("emptied"))
        QVERIFY(writeFile(recordFile, QByteArray()));
    else if (record == QLatin1String("a named pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(recordFile).constData(), 0644), 0);
    // Its first run leaves a record of its own; the next one finds that record, which names
    // none of the other project's files.
    for (int run = 0; run < 2; ++run) {
        m_session->clock.advance(3600 * 1000);
        const ExportResult r = runInto(layout, site);
        const QStringList differ = fixture::snapshotDifference(before, siteSnapshot(site));
        QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u'\n') + u'\n' + failures(r).join(u'\n')));
        QVERIFY2(failures(r).join(u'\n').contains(QStringLiteral("index.htm")), qPrintable(failures(r).join(u'\n')));
    }
}

void TestExportPromises::forgedRecordRemovesNothing_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("place");
    for (const QString &layout : { layoutEntries().at(0), kImode })
        for (const char *place : { "this folder", "a folder gone since" })
            QTest::addRow("%s, record of %s", qPrintable(layout), place) << layout << QString::fromLatin1(place);
}

// A record that names the user's files with their hashes under the project's own tag (known to
// whoever handed the project over), for this folder or for one it calls moved: neither the run
// that meets it, ended before its register was written, nor the next one removes any of them,
// nor names them as left over.
void TestExportPromises::forgedRecordRemovesNothing()
{
    QFETCH(QString, layout);
    QFETCH(QString, place);
    const QString site = m_session->project.exportFolder();
    const QString folder = layout == kImode ? site + QStringLiteral("imode/") : site;
    {
        const ExportResult first = runInto(layout, site);
        QVERIFY2(first.outcome == ExportResult::Completed, qPrintable(failures(first).join(u'\n')));
    }
    const QHash<QString, QByteArray> userFiles {
        { QStringLiteral("flyer.pdf"), QByteArray("%PDF-1.4 Flyer des Vereins") },
        { QStringLiteral("robots.txt"), QByteArray("User-agent: *\nDisallow:\n") },
        { QStringLiteral("notes.txt"), QByteArray("Notizen") },
    };
    FolderRecord forged = readFolderRecord(folder);
    QVERIFY(!forged.folder().isEmpty());
    const QString tag = recordOwnerTag(readSetting(QStringLiteral("projektschluessel")).value_or(QString()));
    QVERIFY(!tag.isEmpty());
    for (auto it = userFiles.cbegin(); it != userFiles.cend(); ++it) {
        QVERIFY(writeFile(folder + it.key(), it.value()));
        Sha256 hash;
        hash.addData(it.value().constData(), it.value().size());
        forged.setEntry(it.key(), tag, { QString::fromLatin1(hash.hexResult()) });
    }
    if (place != QLatin1String("this folder"))
        forged.setFolder(m_session->project.root() + QStringLiteral("/weg"));
    QVERIFY(writeFile(folder + FolderRecord::fileName(), forged.serialize()));
    for (const bool registerFails : { true, false }) {
        m_session->clock.advance(3600 * 1000);
        const ExportResult r = runInto(layout, site, registerFails);
        for (auto it = userFiles.cbegin(); it != userFiles.cend(); ++it) {
            QVERIFY2(readFile(folder + it.key()) == it.value(), qPrintable(it.key()));
            QVERIFY2(!namedLeftovers(r).contains(it.key()), qPrintable(it.key()));
        }
    }
}

void TestExportPromises::copyTakesTheSiteOverWhenTheUserSays_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("window");
    for (const QString &layout : layoutEntries().mid(0, 2)) {
        QTest::addRow("%s, the user says yes", qPrintable(layout)) << layout << true;
        QTest::addRow("%s, no window", qPrintable(layout)) << layout << false;
    }
}

// The careful move (the project copied, opened there, the old file deleted later) makes a copy of
// the project: meeting its original's pages in the original's folder, the run asks once whether
// it takes them over. Yes: its pages replace them and the record names it, and a page it adds
// then is its own like any other; without a window nothing changes, and the run says how to go on.
void TestExportPromises::copyTakesTheSiteOverWhenTheUserSays()
{
    QFETCH(QString, layout);
    QFETCH(bool, window);
    const QString site = m_session->project.exportFolder();
    {
        const ExportResult first = runInto(layout, site);
        QVERIFY2(first.outcome == ExportResult::Completed, qPrintable(failures(first).join(u'\n')));
    }
    const QString original = m_session->project.root() + QStringLiteral("/projekt.db");
    const QString copy = m_session->project.root() + QStringLiteral("/anderswo.db");
    closeProjectDb();
    QVERIFY(QFile::copy(original, copy));
    QVERIFY(openProjectDb(copy));
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET html = html || '<p>die Kopie</p>', changingdate = ? "
                                         "WHERE id = '00'"),
                          { dbDateText(m_session->clock.now().addSecs(60)) }));
    const QHash<QString, QByteArray> before = siteSnapshot(site);
    if (window)
        m_session->prompter.answers << MsgBox::Yes;
    m_session->clock.advance(3600 * 1000);
    const ExportResult r = runInto(layout, site);
    QCOMPARE(m_session->prompter.boxes.size(), 1);
    if (!window) {
        const QStringList differ = fixture::snapshotDifference(before, siteSnapshot(site));
        QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u'\n')));
        QVERIFY2(warnings(r).join(u'\n').contains(QStringLiteral("Programmfenster")), qPrintable(warnings(r).join(u'\n')));
        return;
    }
    QVERIFY2(r.outcome == ExportResult::Completed, qPrintable(failures(r).join(u'\n')));
    QVERIFY(readFile(site + QStringLiteral("index.htm")).contains("die Kopie"));
    // Its pages name the identity its original's did: the pages it did not change keep their
    // bytes, and the upload does not send them again.
    QCOMPARE(fixture::snapshotDifference(before, siteSnapshot(site)), QStringList { QStringLiteral("index.htm") });
    const QString tag = recordOwnerTag(readSetting(QStringLiteral("projektschluessel")).value_or(QString()));
    QCOMPARE(readFolderRecord(site).entries().value(QStringLiteral("index.htm")).owner, tag);
    // A page the copy adds while it holds the site goes when it goes; nothing is asked again.
    QVERIFY(fixture::addPage({ "08", "Neu", QStringLiteral("<p>neu</p>"), 1, "neu.htm", QVariant(),
                               m_session->clock.now() }));
    m_session->clock.advance(3600 * 1000);
    const ExportResult added = runInto(layout, site);
    QVERIFY2(added.outcome == ExportResult::Completed, qPrintable(failures(added).join(u'\n')));
    const QString page = fileHolding(site, "<p>neu</p>");
    QVERIFY(!page.isEmpty());
    QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite WHERE id = '08'")));
    m_session->clock.advance(3600 * 1000);
    const ExportResult gone = runInto(layout, site);
    QVERIFY2(gone.outcome == ExportResult::Completed, qPrintable(failures(gone).join(u'\n')));
    QVERIFY2(!QFile::exists(site + page), qPrintable(page));
    QCOMPARE(m_session->prompter.boxes.size(), 1);
}
