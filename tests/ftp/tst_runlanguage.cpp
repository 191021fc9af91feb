// What a run says, in both interface languages: the export's status line, problems and
// report boxes (standard and template layout, i-mode, a busy folder, a folder that cannot be
// locked, a damaged project, a project another window holds) and
// the FTP statuses, problems and boxes hold no text of the other language, and the German
// texts read as they always have.

#include "damagedproject.h"
#include "exportedsite.h"
#include "exportmessages.h"
#include "folderlock.h"
#include "ftppublisher.h"
#include "ftpreport.h"
#include "ftpserverfixture.h"
#include "imodejob.h"
#include "languagewords.h"
#include "projectdb.h"
#include "secondwindow.h"
#include "sitesettings.h"

#include <QSignalSpy>
#include <QSysInfo>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <pwd.h>
#include <unistd.h>

// Runs each kind of job with AktSprache set to GER or ENG and gathers everything the user would
// read: the result's status and problems, the boxes recorded by the prompter, and the publisher's
// statuses, reasons, problems and notes. The data function pairs each run with text fragments that
// must appear. The test checks those fragments first, then strips text that is not the program's
// own (user paths, file URLs, page headings, file names, SQLite and server replies). It then
// matches each remaining line against the other language's words. A helper whose setup fails
// returns an empty list, and the test rejects that list. init builds a fresh site for each row,
// and cleanup restores German.
class TestRunLanguage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runsSpeakTheInterfaceLanguage_data();
    void runsSpeakTheInterfaceLanguage();

private:
    // The texts a user reads of each kind of run.
    QStringList exportTexts(int layout);
    // Runs an export while the test itself holds the export folder's lock.
    QStringList busyFolderTexts();
    // A folder that cannot be locked, and the user did not run without a lock.
    QStringList notLockedTexts(bool imode);
    // The project is held by another window and is a view here: the export, the i-mode and the
    // upload refuse, each naming that window's process.
    QStringList viewTexts();
    // Exports after the project file on disk has been damaged.
    QStringList damagedProjectTexts();
    // Runs an i-mode export whose header gif does not exist.
    QStringList imodeTexts();
    // Uploads to a fixture that refuses some files and renames nothing.
    QStringList uploadTexts();
    // Uploads to a stopped server, and also checks a server setting that cannot be parsed.
    QStringList serverGoneTexts();

    // Builds a whole-site request from the project's settings, with the chosen built-in layout and
    // an empty base URL.
    ExportRequest request(int layout) const;
    FtpSiteConfig siteConfig() const;
    // The status line, every problem and the boxes of the end-of-run report.
    QStringList reported(const ExportResult &r);
    // Returns the title and text of each recorded box, then clears the record, so each call sees
    // only the boxes raised since the last call.
    QStringList boxes();

    // Recreated for every data row, so each run starts from an unchanged project and export
    // folder.
    std::unique_ptr<ExportedSite> m_site;
};

void TestRunLanguage::init()
{
    m_site = std::make_unique<ExportedSite>();
    QVERIFY(m_site->ready());
}

void TestRunLanguage::cleanup()
{
    m_site.reset();
    // Restores German, so one row's language does not carry into the next.
    AktSprache = QStringLiteral("GER");
}

ExportRequest TestRunLanguage::request(int layout) const
{
    SiteSettings s = m_site->project.settings();
    s.basisUrl.clear(); // pages of type "external page" and print-order links need it
    // Index 0 is the standard layout and index 1 the template layout, as the data rows name them.
    s.grundlayout = builtInLayouts().at(layout);
    ExportRequest r = ExportRequest::fromSettings(s, m_site->project.header(), ExportRequest::Mode::WholeSite);
    r.layoutEntry = s.grundlayout;
    r.layoutIndex = layout;
    return r;
}

FtpSiteConfig TestRunLanguage::siteConfig() const
{
    FtpSiteConfig c;
    c.site = FtpSiteKind::Site;
    c.exportFolder = m_site->project.exportFolder();
    c.remoteFolder = QStringLiteral("/www");
    return c;
}

QStringList TestRunLanguage::boxes()
{
    QStringList out;
    for (const MessageBoxRequest &box : std::as_const(m_site->prompter.boxes))
        out << box.title << box.text;
    m_site->prompter.boxes.clear();
    return out;
}

QStringList TestRunLanguage::reported(const ExportResult &r)
{
    // Puts the status first and then each problem. The record is cleared before
    // reportExportResult, so only the boxes it raises are appended.
    QStringList out { r.statusText() };
    for (const ExportProblem &p : r.problems)
        out << p.text();
    m_site->prompter.boxes.clear();
    reportExportResult(r);
    return out + boxes();
}

// A hidden page name, a file in the folder that no export wrote, an address of this computer,
// a missing picture (on an ordinary page: a server page goes out as it stands) and an empty base URL.
QStringList TestRunLanguage::exportTexts(int layout)
{
    const QString folder = m_site->project.exportFolder();
    // Adds a file no export wrote, plus page 08 with a leading-dot file name, page 09 whose target
    // is that file, and page 10 with a local file link and a missing picture. If any step fails,
    // the empty return fails the row.
    if (!writeFile(folder + QStringLiteral("fremd.htm"), "<p>von Hand</p>")
        || !fixture::addPage({ "08", "Verborgen", QStringLiteral("<p>x</p>"), 1, ".verborgen.htm", QVariant(), QVariant() })
        || !fixture::addPage({ "09", "Fremd", QStringLiteral("<p>y</p>"), 1, "fremd.htm", QVariant(), QVariant() })
        || !fixture::addPage({ "10", "Lokal", QStringLiteral("<p><a href=\"file:///etc/hostname\">z</a><img src=\"vok/fehlt.jpg\"></p>"), 1,
                               QVariant(), QVariant(), QVariant() }))
        return {};
    ExportJob job(request(layout));
    return reported(job.run());
}

QStringList TestRunLanguage::busyFolderTexts()
{
    // The lock lives until the function returns, so the job runs while the folder is held and
    // finds it busy.
    const FolderLock lock(m_site->project.exportFolder());
    ExportJob job(request(0));
    return reported(job.run());
}

QStringList TestRunLanguage::notLockedTexts(bool imode)
{
    // Makes locking fail for whichever job runs, and is switched back off right after the run so
    // that later code can lock.
    FolderLock::setUnavailableForTests(true);
    m_site->prompter.answers << MsgBox::No;
    ExportResult r;
    if (imode) {
        ImodeRequest i;
        // The i-mode job takes the same settings as an ordinary request.
        i.settings = request(0).settings;
        ImodeExportJob job(i);
        r = job.run();
    } else {
        ExportJob job(request(0));
        r = job.run();
    }
    FolderLock::setUnavailableForTests(false);
    // Why no lock could be had is the system's own word.
    QStringList out = reported(r);
    for (QString &text : out)
        text.remove(QString::fromLocal8Bit(std::strerror(ENOLCK)));
    return out;
}

QStringList TestRunLanguage::viewTexts()
{
    // Takes the project's file path before closing it, because the path is needed to reopen the
    // file.
    const QString file = dbProjektPfad();
    const QString folder = m_site->project.exportFolder();
    // The folder is snapshotted first, so any write by the three refused runs shows up as a
    // difference.
    const QHash<QString, QByteArray> before = fixture::snapshot(folder);
    // Closes this window's handle, lets a SecondWindow take the project for changes, then reopens
    // it read-only so that this window holds only a view.
    closeProjectDb();
    SecondWindow holder(file, QStringLiteral("changes"));
    if (!holder.opened() || !openProjectDb(file, nullptr, ProjectAccess::ReadOnly))
        return {};
    QStringList out;
    {
        // The inner scope ends the ExportJob before the i-mode job starts.
        ExportJob job(request(0));
        out << reported(job.run());
    }
    ImodeRequest i;
    i.settings = request(0).settings;
    ImodeExportJob imode(i);
    out << reported(imode.run());
    // The upload goes to a live fixture, so the absence of USER in its log shows that the
    // publisher refused before logging in.
    FtpServerFixture server;
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    const FtpPublisher::Result r = p.upload(false);
    out << r.status << r.reason;
    reportConnect(r);
    out << boxes();
    // Nothing was written, and the server was never asked.
    if (!fixture::snapshotDifference(before, fixture::snapshot(folder)).isEmpty() || server.log().contains("USER"))
        return {};
    // Who holds it: the holder's process, the names of its user and computer are no words.
    const struct passwd *user = ::getpwuid(::geteuid());
    for (QString &text : out) {
        // The pid is replaced rather than removed, so the fragments can say "Prozess <pid>". Host
        // and user names are removed, which leaves "Benutzer , Rechner ," as the fragments expect.
        text.replace(QString::number(holder.pid()), QStringLiteral("<pid>"));
        text.remove(QSysInfo::machineHostName());
        // getpwuid may return null; in that case no user name is removed.
        if (user)
            text.remove(QString::fromLocal8Bit(user->pw_name));
    }
    return out;
}

QStringList TestRunLanguage::damagedProjectTexts()
{
    // The "zeroed" damage must succeed, or the empty list fails the row.
    if (!fixture::damageProject(dbProjektPfad(), QStringLiteral("zeroed")))
        return {};
    ExportJob job(request(0));
    return reported(job.run());
}

QStringList TestRunLanguage::imodeTexts()
{
    ImodeRequest r;
    r.settings = request(0).settings;
    // Header type 2 is set together with a gif path that does not exist, so the run must report
    // the missing gif.
    r.settings.imodeKopfTyp = 2;
    r.settings.imodeKopfGif = m_site->project.root() + QStringLiteral("/fehlt.gif");
    ImodeExportJob job(r);
    return reported(job.run());
}

// A refused file, a file of the register gone from the disk, a server that renames nothing.
QStringList TestRunLanguage::uploadTexts()
{
    // The fixture refuses "team" and renames nothing. 02.htm is removed from the export folder, so
    // the upload finds a file of the register missing. A port of 0 or less means the fixture did
    // not start.
    FtpServerFixture server({ QStringLiteral("--refuse"), QStringLiteral("team"), QStringLiteral("--no-rename") });
    if (server.port() <= 0 || !QFile::remove(m_site->project.exportFolder() + QStringLiteral("02.htm")))
        return {};
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    // The spy is attached before the upload, so every status is captured. Each captured signal's
    // first argument is the status text.
    QSignalSpy statuses(&p, &FtpPublisher::statusChanged);
    const FtpPublisher::Result r = p.upload(false);
    QStringList out { r.status, r.reason };
    out << r.problems << r.notes;
    for (const QList<QVariant> &s : std::as_const(statuses))
        out << s.first().toString();
    // reportUpload raises the boxes, which are appended after the statuses.
    reportUpload(r);
    return out + boxes();
}

QStringList TestRunLanguage::serverGoneTexts()
{
    FtpServerFixture server;
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    // The server is stopped after its access has been taken, so the publisher has a valid address
    // with nothing listening.
    server.stop();
    QSignalSpy statuses(&p, &FtpPublisher::statusChanged);
    // Against the stopped server, the statuses include the connect, the folder reads and the
    // attempt counter that the fragments expect.
    const FtpPublisher::Result r = p.upload(false);
    QStringList out { r.status };
    for (const QList<QVariant> &s : std::as_const(statuses))
        out << s.first().toString();
    // A second check, independent of any server: a server setting containing a space is not a host
    // name, and ftpAccessFromSettings reports why through problem.
    SiteSettings s;
    s.ftpServer = QStringLiteral("ftp://x y/");
    QString problem;
    ftpAccessFromSettings(s, &problem);
    return out << problem;
}

void TestRunLanguage::runsSpeakTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("shown"); // texts that must stand among what the run says
    const QStringList runs { QStringLiteral("standard layout"), QStringLiteral("template layout"),
                             QStringLiteral("busy folder"),     QStringLiteral("damaged project"),
                             QStringLiteral("i-mode"),          QStringLiteral("upload"),
                             QStringLiteral("server gone"),     QStringLiteral("folder not locked"),
                             QStringLiteral("i-mode folder not locked"), QStringLiteral("view") };
    // For each run, the first list holds German fragments and the second English ones. Fragments
    // are substrings of the joined output, so a part of a box text is enough to match.
    const QHash<QString, QPair<QStringList, QStringList>> shown {
        { runs.at(0),
          { { QStringLiteral("Nicht vollständig: Es wurden 12 von 14 Seiten generiert, 2 Fehler."),
              QStringLiteral("Der Export ist nicht vollständig gelungen.\nHinweis: Rendern – 07.htm: Seiten vom Typ "
                             "„externe Seite“ und „Ebay“ brauchen die Basis-URL der Website; sie ist leer, die "
                             "Adressen dieser Seiten bleiben relativ."),
              QStringLiteral("Rendern – 02.htm: Bildbestell-Links brauchen die Basis-URL der Website; sie ist leer, "
                             "die Links bleiben relativ."),
              QStringLiteral("Fehler: Seitenbaum – Seite „Verborgen“ (.verborgen.htm): Der Dateiname .verborgen.htm beginnt mit einem Punkt; "
                             "solche Dateien sind verborgen und keine Seiten. Die Seite wurde nicht geschrieben."),
              QStringLiteral("/site/fremd.htm; sie trägt nicht das Zeichen dieses Programms, und das Dateiregister "
                             "kennt sie nicht mit diesem Inhalt; sie wird nicht ersetzt. Die Seite wurde nicht "
                             "geschrieben."),
              QStringLiteral("Hinweis: Rendern – 10.htm: file:///etc/hostname ist eine Datei dieses Rechners, die nicht "
                             "als Bild nach vok kopiert werden kann; das Element hat diese Adresse nicht mehr."),
              QStringLiteral("Rendern – /etc/hostname: nicht nach vok kopiert: kein Bild") },
            { QStringLiteral("Incomplete: 12 of 14 pages were generated, 2 errors."),
              QStringLiteral("Error: Page tree – Page \"Verborgen\" (.verborgen.htm): The file name .verborgen.htm starts with a dot") } } },
        { runs.at(1),
          { { QStringLiteral("Diese Dateien, auf die Seiten verweisen, wurden nicht gefunden:\n"),
              QStringLiteral("Fehler: Schreiben – Seite „Verborgen“ (.verborgen.htm): Der Dateiname"),
              QStringLiteral("Hinweis: Dateien – Seite „Lokal“ (10.htm): file:///etc/hostname ist eine Datei") },
            { QStringLiteral("These files that pages refer to were not found:\n"),
              QStringLiteral("Error: Writing – Page \"Verborgen\" (.verborgen.htm): The file name") } } },
        { runs.at(2),
          { { QStringLiteral("Ein anderer Export schreibt gerade in diesen Ordner; es wurde nichts geschrieben."),
              QStringLiteral("exportiert gerade ein anderer Lauf (in diesem oder einem anderen Fenster). Es wurde "
                             "nichts geschrieben; bitte starten Sie den Export, wenn er fertig ist.") },
            { QStringLiteral("Another export is writing into this folder right now; nothing was written.") } } },
        { runs.at(3),
          { { QStringLiteral("Die Projektdatei ist beschädigt; es wurde nichts geschrieben."),
              QStringLiteral("projekt.db ist beschädigt und wird nicht verwendet; es wurde nichts in sie geschrieben. "
                             "Bitte nehmen Sie eine Sicherungskopie. (SQLite: ") },
            { QStringLiteral("The project file is damaged; nothing was written.") } } },
        { runs.at(4),
          { { QStringLiteral("Fertig! Es wurden 11 Seiten generiert."),
              QStringLiteral("Der Export ist fertig; bitte beachten Sie:\nHinweis: Rendern – "),
              QStringLiteral("Die gif-Datei des Kopfbereichs wurde nicht gefunden; die Seiten haben keinen "
                             "Kopfbereich."),
              QStringLiteral("Rendern – Seite „Shop“ (05.htm): Seiten vom Typ „externe Seite“ brauchen die Basis-URL der Website; "
                             "sie ist leer, die Adressen dieser Seiten bleiben relativ.") },
            { QStringLiteral("Done! 11 pages were generated.") } } },
        { runs.at(5),
          { { QStringLiteral("FTP: Verbindung hergestellt!"), QStringLiteral("FTP: HTML-Dateien werden übertragen!"),
              QStringLiteral("FTP: index.htm  erfolgreich übertragen."), QStringLiteral("02.htm: Datei fehlt: "),
              QStringLiteral("Der Server ließ diese Dateien nicht umbenennen; sie wurden direkt unter ihrem Namen "
                             "geschrieben: "),
              QStringLiteral("Hinweis: Probleme bei der FTP-Übertragung:\r\n") },
            { QStringLiteral("FTP: connected!"), QStringLiteral("Note: problems with the FTP upload:\r\n") } } },
        { runs.at(6),
          { { QStringLiteral("FTP: Verbindung wird hergestellt"), QStringLiteral("FTP: HTML-Verzeichnis wird eingelesen"),
              QStringLiteral("FTP: Bildverzeichnis wird eingelesen"), QStringLiteral("FTP: Versuch Nr.5"),
              QStringLiteral("Der FTP-Server \"ftp://x y/\" ist kein Servername.") },
            { QStringLiteral("FTP: connecting") } } },
        { runs.at(7),
          { { QStringLiteral("Der Ordner konnte nicht gesperrt werden; ohne Sperre wurde nichts geschrieben."),
              QStringLiteral("kann nicht gesperrt werden: "), QStringLiteral(" Ohne Sperre wurde nichts geschrieben.") },
            { QStringLiteral("The folder could not be locked; without a lock nothing was written."),
              QStringLiteral(" Without a lock nothing was written.") } } },
        { runs.at(8),
          { { QStringLiteral("Der Ordner konnte nicht gesperrt werden; ohne Sperre wurde nichts geschrieben."),
              QStringLiteral(" Ohne Sperre wurde nichts geschrieben.") },
            { QStringLiteral("The folder could not be locked; without a lock nothing was written.") } } },
        { runs.at(9),
          { { QStringLiteral("Das Projekt ist in diesem Fenster nur zum Ansehen geöffnet; es wurde nichts geschrieben."),
              QStringLiteral(" ist in diesem Fenster nur zum Ansehen geöffnet; zum Ändern hält es das Fenster von "
                             "Galvora (Prozess <pid>, Benutzer , Rechner , seit "),
              QStringLiteral("Problem: Das Projekt ") },
            { QStringLiteral("The project is open for viewing only in this window; nothing was written."),
              QStringLiteral(" is open for viewing only in this window; the window of Galvora (process <pid>, user , "
                             "computer , since ") } } },
    };
    for (const QString &run : runs) {
        // Each run yields two rows, e.g. "upload, German" and "upload, English".
        QTest::addRow("%s, German", qPrintable(run)) << run << QStringLiteral("GER") << shown.value(run).first;
        QTest::addRow("%s, English", qPrintable(run)) << run << QStringLiteral("ENG") << shown.value(run).second;
    }
}

void TestRunLanguage::runsSpeakTheInterfaceLanguage()
{
    QFETCH(QString, run);
    QFETCH(QString, language);
    QFETCH(QStringList, shown);
    // Set before the helper runs, because every text the run produces is built in this language.
    AktSprache = language;
    QStringList texts;
    // Any run name not matched here, which in the data is only "server gone", falls through to
    // serverGoneTexts.
    if (run == QLatin1String("standard layout"))
        texts = exportTexts(0);
    else if (run == QLatin1String("template layout"))
        texts = exportTexts(1);
    else if (run == QLatin1String("busy folder"))
        texts = busyFolderTexts();
    else if (run == QLatin1String("damaged project"))
        texts = damagedProjectTexts();
    else if (run == QLatin1String("i-mode"))
        texts = imodeTexts();
    else if (run == QLatin1String("upload"))
        texts = uploadTexts();
    else if (run == QLatin1String("folder not locked"))
        texts = notLockedTexts(false);
    else if (run == QLatin1String("i-mode folder not locked"))
        texts = notLockedTexts(true);
    else if (run == QLatin1String("view"))
        texts = viewTexts();
    else
        texts = serverGoneTexts();
    // An empty list means the helper could not set up its scenario.
    QVERIFY(!texts.isEmpty());
    // The texts are joined with newlines, so a fragment can match inside any one text, and a
    // fragment that ends in a newline can match at the end of a text.
    const QString all = texts.join(u'\n');
    for (const QString &text : std::as_const(shown))
        QVERIFY2(all.contains(text), qPrintable(text + QStringLiteral("\nnot in:\n") + all));
    // A run refused for want of a lock, or in a view, is not said to be another export's.
    if (run != QLatin1String("busy folder"))
        QVERIFY2(!all.contains(QStringLiteral("Ein anderer Export schreibt gerade"))
                     && !all.contains(QStringLiteral("Another export is writing")),
                 qPrintable(all));
    // The user's files and addresses, SQLite's and the server's own words are not the program's.
    const QRegularExpression others[] {
        // The patterns remove text the program did not write: a path under the project root up to
        // the next space, file URLs, a quoted page heading after Page or Seite, names with the
        // listed extensions, everything from "(SQLite: " onward, and anything from a three-digit
        // code 100–599 plus a space to the end of the line, e.g. "550 denied".
        QRegularExpression(QRegularExpression::escape(m_site->project.root()) + QStringLiteral("\\S*")),
        QRegularExpression(QStringLiteral("file://\\S*")),
        // A page's heading, by which the report names it, is the user's text.
        QRegularExpression(QStringLiteral("(?<=Page )\"[^\"\\n]*\"|(?<=Seite )„[^“\\n]*“")),
        QRegularExpression(QStringLiteral("[\\w.-]+\\.(htm|php|jpg|gif|js|css)\\b")),
        QRegularExpression(QStringLiteral("\\(SQLite: .*"), QRegularExpression::DotMatchesEverythingOption),
        QRegularExpression(QStringLiteral("\\b[1-5]\\d\\d [^\\n]*")),
    };
    QStringList wrong;
    // Each text is copied, so the removals do not touch texts. After all patterns are applied,
    // each line is tested on its own so the failure names the offending line.
    for (QString text : std::as_const(texts)) {
        for (const QRegularExpression &other : others)
            text.remove(other);
        for (const QString &line : text.split(u'\n'))
            if (fixture::otherLanguageWords(language).match(line).hasMatch())
                wrong << line;
    }
    // The \r is dropped from the failure message because the upload report ends its lines with
    // \r\n.
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(u'\n').remove(u'\r')));
}

// Creates the application and runs every row of the data-driven slot, with init and cleanup around
// each row.
QTEST_MAIN(TestRunLanguage)
#include "tst_runlanguage.moc"
