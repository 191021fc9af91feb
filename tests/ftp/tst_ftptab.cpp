// The FTP controls of the export window against a real server: connect, upload, delete, the
// extra file, the translation of their texts, and no password on the screen.

#include "exportedsite.h"
#include "ftppublisher.h"
#include "ftppassword.h"
#include "ftpserverfixture.h"
#include "ftptab.h"
#include "setlanguage.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include <unistd.h>

// Drives an FtpTab against a local FtpServerFixture and checks what the user sees: the status
// label, the lists of remote files, and the boxes, titles and inputs that the ExportedSite's
// prompter records. Each test builds its own server, a parent widget and a status label, and hands
// the tab a lambda that builds SiteSettings pointing at the fixture's port. Answers to boxes, file
// dialogs and password prompts are queued on the prompter before the click that asks for them, so
// the order of enqueue and click matters. init makes a fresh site for each test, and cleanup drops
// it along with the session password, so a password accepted in one test is not reused in the
// next.
class TestFtpTab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void connectUploadDelete();
    void extraFileAndItempos();
    void textsInBothLanguages();
    void refusedPasswordIsAskedAgain();
    void latin1NameShownAndDeleted();
    void statusLineTellsTheOutcome_data();
    void statusLineTellsTheOutcome();

private:
    SiteSettings settings(int port) const;

    // Recreated before each test and reset after it. Its prompter holds the queued answers and the
    // record of every box the tab raised.
    std::unique_ptr<ExportedSite> m_site;
};

void TestFtpTab::init()
{
    m_site = std::make_unique<ExportedSite>();
    // QVERIFY returns from init at once if the site could not be prepared, and Qt Test then fails
    // the test.
    QVERIFY(m_site->ready());
}

void TestFtpTab::cleanup()
{
    m_site.reset();
    // Clearing matters because an accepted password stays for the session, as
    // refusedPasswordIsAskedAgain shows.
    FtpPassword::clearSession();
}

SiteSettings TestFtpTab::settings(int port) const
{
    SiteSettings s = m_site->project.settings();
    s.ftpServer = QStringLiteral("127.0.0.1:%1").arg(port);
    s.ftpUser = QStringLiteral("web");
    s.ftpPasswort = FtpServerFixture::password();
    s.ftpVerzeichnis = QStringLiteral("/www");
    return s;
}

// Follows the order a user would take: connect, upload, delete a marked file, then delete with
// nothing marked. Last, it checks that the password reached no status, no box and not the folder
// label.
void TestFtpTab::connectUploadDelete()
{
    FtpServerFixture server;
    // Seeds a leftover alt.jpg in the remote picture folder, so the connect lists exactly one
    // entry and the delete has something to remove.
    QVERIFY(QDir().mkpath(server.serverFile("www/vok")));
    QVERIFY(writeFile(server.serverFile("www/vok/alt.jpg")));
    QWidget window;
    QLabel status;
    QProgressBar progress;
    // The lambda captures server by reference. server is declared first and so destroyed last,
    // which keeps it alive for as long as tab can call the lambda.
    FtpTab tab(FtpSiteKind::Site, &status, &progress, [&] { return settings(server.port()); }, &window);
    QStringList statuses;
    // Every intermediate status is collected, not only the final label, so the password check at
    // the end covers all of them.
    connect(&tab.publisher(), &FtpPublisher::statusChanged, this, [&](const QString &t) { statuses << t; });

    tab.cbftpverbindung->click();
    QCOMPARE(status.text(), QStringLiteral("FTP: Verbindung hergestellt!"));
    // Right after the connect, the only remote picture is the seeded alt.jpg, and it comes up
    // already selected.
    QCOMPARE(tab.ListFTPvok->count(), 1);
    QVERIFY(tab.ListFTPvok->item(0)->isSelected());
    QVERIFY(!progress.isVisible());

    m_site->prompter.answers.enqueue(MsgBox::No); // message 31: no new connect
    // Uploading while connected raises message 31. The comparison shows that no other numbered
    // message came up during the upload.
    tab.cbftp->click();
    QCOMPARE(m_site->prompter.messageNumbers(), QList<int> { 31 });
    QVERIFY(QFile::exists(server.serverFile("www/index.htm")));
    // bild1.jpg, which the upload sent from the site, is now listed next to the leftover.
    QCOMPARE(FtpTab::itempos(tab.ListFTPvok, QStringLiteral("bild1.jpg")) >= 0, true);

    // The marked leftover goes after message 33 named its full path.
    tab.tabFTP->setCurrentIndex(0);
    // The Yes must be queued before the click, because the confirmation box is raised during the
    // click.
    m_site->prompter.answers.enqueue(MsgBox::Yes);
    tab.cbftploeschen->click();
    QCOMPARE(m_site->prompter.messageNumbers().last(), 33);
    QVERIFY(m_site->prompter.boxes.last().text.contains(QStringLiteral("127.0.0.1:%1/www/vok/alt.jpg").arg(server.port())));
    QVERIFY(!QFile::exists(server.serverFile("www/vok/alt.jpg")));
    // itempos gives -1 when no row carries the name, so the file is gone from the list as well as
    // from the disk.
    QCOMPARE(FtpTab::itempos(tab.ListFTPvok, QStringLiteral("alt.jpg")), -1);
    QCOMPARE(status.text(), QStringLiteral("Fertig!"));

    // Nothing marked: message 32, no command.
    tab.ListFTPvok->clearSelection();
    // No answer is queued, because message 32 comes up instead of a confirmation.
    tab.cbftploeschen->click();
    QCOMPARE(m_site->prompter.messageNumbers().last(), 32);

    // The password must appear in none of the emitted statuses, none of the recorded boxes and not
    // in the folder label.
    for (const QString &t : statuses)
        QVERIFY(!t.contains(FtpServerFixture::password()));
    for (const MessageBoxRequest &b : m_site->prompter.boxes)
        QVERIFY(!b.text.contains(FtpServerFixture::password()));
    QVERIFY(!tab.Labelftpverzeichnis->text().contains(FtpServerFixture::password()));
}

// A cancelled file dialog leaves the publisher unconnected. A chosen file makes the tab connect
// first, then upload the file to the HTML folder under a lower-cased name and list it under that
// name.
void TestFtpTab::extraFileAndItempos()
{
    FtpServerFixture server;
    QWidget window;
    QLabel status;
    FtpTab tab(FtpSiteKind::Site, &status, nullptr, [&] { return settings(server.port()); }, &window);
    // Cancelled dialog: nothing is sent, no connect.
    tab.cbzusaetzlichftp->click();
    // No file was queued on the prompter, so the dialog yields no file.
    QVERIFY(!tab.publisher().isConnected());
    const QString local = m_site->project.root() + QStringLiteral("/Plan.TXT");
    QVERIFY(writeFile(local, "plan"));
    m_site->prompter.files.enqueue(local);
    // Index 1 is the HTML folder tab, whose list must show the new file.
    tab.tabFTP->setCurrentIndex(1);
    tab.cbzusaetzlichftp->click(); // connects first
    // Plan.TXT arrives as plan.txt, and its content is unchanged.
    QCOMPARE(fixture::readFile(server.serverFile("www/plan.txt")), QByteArray("plan"));
    QVERIFY(FtpTab::itempos(tab.ListFTPHTML, QStringLiteral("plan.txt")) >= 0);
    // The lookup is exact in case: Plan.txt is not found, although plan.txt is.
    QCOMPARE(FtpTab::itempos(tab.ListFTPHTML, QStringLiteral("Plan.txt")), -1);
    QCOMPARE(m_site->prompter.dialogTitles.last(), QStringLiteral("Zusätzliche Datei übertragen"));
}

// Setlanguage runs on the parent window after each change of AktSprache. The tab's controls are
// children of that window and must follow both switches.
void TestFtpTab::textsInBothLanguages()
{
    QWidget window;
    window.setObjectName(QStringLiteral("frmHTMLExport"));
    QLabel status;
    // An empty settings provider is enough, because this test never connects.
    FtpTab tab(FtpSiteKind::Site, &status, nullptr, {}, &window);
    AktSprache = QStringLiteral("ENG");
    Setlanguage(&window);
    QCOMPARE(tab.cbftp->text(), QStringLiteral("&3. Upload files"));
    QCOMPARE(tab.tabFTP->tabText(0), QStringLiteral("Picture folder"));
    QCOMPARE(tab.chkAlleDateien->text(), QStringLiteral("All files"));
    // Switching back to GER also leaves the global language as the other tests here expect, since
    // cleanup does not reset it.
    AktSprache = QStringLiteral("GER");
    Setlanguage(&window);
    QCOMPARE(tab.cbftploeschen->text(), QStringLiteral("Markierte Dateien löschen"));
    // The tab text is trimmed, so spaces around it do not matter.
    QCOMPARE(tab.tabFTP->tabText(1).trimmed(), QStringLiteral("HTML-Verzeichnis"));
    // Every row of the tab's controls found its control (the window's own controls are not here).
    for (const MessageBoxRequest &box : std::as_const(m_site->prompter.boxes))
        for (const QObject *control : tab.findChildren<QObject *>())
            if (!control->objectName().isEmpty())
                QVERIFY2(!box.text.contains(u'\'' + control->objectName() + u'\''), qPrintable(box.text));
}

namespace {
// A desktop without a secret store: a password lives for the session only.
class NoSecretStore final : public SecretStore
{
public:
    // Installs itself as the store for its lifetime and uninstalls itself on destruction, so it
    // must be declared before anything that reads a password.
    NoSecretStore() { setSecretStore(this); }
    ~NoSecretStore() override { setSecretStore(nullptr); }
    // read finds nothing and write fails, so a password can come only from the prompter or from
    // the session.
    std::optional<QString> read(const QString &) override { return std::nullopt; }
    bool write(const QString &, const QString &) override { return false; }
    void remove(const QString &) override { }
};
} // namespace

void TestFtpTab::refusedPasswordIsAskedAgain()
{
    NoSecretStore store;
    FtpServerFixture server;
    QWidget window;
    QLabel status;
    SiteSettings s = settings(server.port());
    s.ftpPasswort.clear(); // asked for at the connect
    FtpTab tab(FtpSiteKind::Site, &status, nullptr, [&] { return s; }, &window);
    // The first masked prompt is answered with a wrong password. The fixture's 530 refusal appears
    // in the status and as message loginRefusedMessage.
    m_site->prompter.inputs.enqueue(QStringLiteral("falsch"));
    tab.cbftpverbindung->click();
    QVERIFY2(status.text().startsWith(QStringLiteral("Problem: Anmeldung abgelehnt: 530")), qPrintable(status.text()));
    QCOMPARE(m_site->prompter.messageNumbers(), QList<int> { FtpPublisher::loginRefusedMessage });
    // The refused password is not kept: the next connect asks again and takes the new one.
    m_site->prompter.inputs.enqueue(FtpServerFixture::password());
    tab.cbftpverbindung->click();
    QCOMPARE(status.text(), QStringLiteral("FTP: Verbindung hergestellt!"));
    // Two connects have each raised a masked prompt. The second prompt shows that the refused
    // password was dropped, and the emptied queue shows that the new password was taken.
    QCOMPARE(m_site->prompter.maskedTitles.size(), 2);
    QVERIFY(m_site->prompter.inputs.isEmpty());
    // One login per connect; the accepted password stays for the session.
    QCOMPARE(server.log().count("PASS "), 2);
    // A third connect reuses the session password. No prompt count is added, and any prompt would
    // have found the input queue empty.
    tab.cbftpverbindung->click();
    QCOMPARE(status.text(), QStringLiteral("FTP: Verbindung hergestellt!"));
    QCOMPARE(m_site->prompter.maskedTitles.size(), 2);
}

void TestFtpTab::latin1NameShownAndDeleted()
{
    // A leftover whose name the server stored in Latin-1.
    FtpServerFixture server({ "--raw-names" });
    // Non-empty bytes show that the fixture made a file under www/vok whose name is stored as raw
    // Latin-1.
    const QByteArray bytes = server.latin1File(QStringLiteral("www/vok"));
    QVERIFY(!bytes.isEmpty());
    QWidget window;
    QLabel status;
    FtpTab tab(FtpSiteKind::Site, &status, nullptr, [&] { return settings(server.port()); }, &window);
    tab.cbftpverbindung->click();
    QCOMPARE(status.text(), QStringLiteral("FTP: Verbindung hergestellt!"));
    // The list shows the decoded name: the UTF-8 text Grüße.jpg finds its row, and that row starts
    // selected.
    const int row = FtpTab::itempos(tab.ListFTPvok, QString::fromUtf8("Grüße.jpg"));
    QVERIFY(row >= 0);
    QVERIFY(tab.ListFTPvok->item(row)->isSelected());
    tab.tabFTP->setCurrentIndex(0);
    m_site->prompter.answers.enqueue(MsgBox::Yes);
    tab.cbftploeschen->click();
    QVERIFY(m_site->prompter.boxes.last().text.contains(QString::fromUtf8("/www/vok/Grüße.jpg")));
    QCOMPARE(status.text(), QStringLiteral("Fertig!"));
    // access on the raw bytes fails once the file is really gone from the disk, which shows that
    // the delete reached the file under its stored name.
    QVERIFY(::access(bytes.constData(), F_OK) != 0);
    QCOMPARE(FtpTab::itempos(tab.ListFTPvok, QString::fromUtf8("Grüße.jpg")), -1);
}

// Each row gives a language, the names the fixture is to refuse, and the expected status with
// placeholders. In the rows named "every file refused", the only name given is ".".
void TestFtpTab::statusLineTellsTheOutcome_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QString>("shown"); // <sent>: files on the server, <errors>: problems in the box
    QTest::newRow("every file refused") << "GER" << QStringList { "." } << "Nichts übertragen: <errors> Fehler";
    QTest::newRow("two files refused") << "GER" << QStringList { "index.htm", "bild1.jpg" }
                                       << "<sent> Dateien übertragen, <errors> Fehler";
    QTest::newRow("nothing refused") << "GER" << QStringList {} << "Fertig!";
    QTest::newRow("every file refused, English") << "ENG" << QStringList { "." } << "Nothing uploaded: <errors> errors";
    QTest::newRow("two files refused, English") << "ENG" << QStringList { "index.htm", "bild1.jpg" }
                                                << "<sent> files uploaded, <errors> errors";
}

// The last status line of an upload says what reached the server: "Fertig!" only when the
// server took every file.
void TestFtpTab::statusLineTellsTheOutcome()
{
    QFETCH(QString, language);
    QFETCH(QStringList, refused);
    QFETCH(QString, shown);
    // The global language is set for this row and set back to GER at the end of the function.
    AktSprache = language;
    QStringList faults;
    // Each name becomes a --refuse pair. For example, {index.htm, bild1.jpg} gives --refuse
    // index.htm --refuse bild1.jpg.
    for (const QString &name : std::as_const(refused))
        faults << QStringLiteral("--refuse") << name;
    FtpServerFixture server(faults);
    QWidget window;
    QLabel status;
    FtpTab tab(FtpSiteKind::Site, &status, nullptr, [&] { return settings(server.port()); }, &window);
    // A No for message 31 is queued only in the row where nothing is refused.
    if (refused.isEmpty())
        m_site->prompter.answers.enqueue(MsgBox::No); // message 31: no new connect
    tab.cbftp->click();
    // Counts the files that actually landed in www and www/vok; this count fills <sent>.
    const QStringList onServer = QDir(server.serverFile("www")).entryList(QDir::Files)
        + QDir(server.serverFile("www/vok")).entryList(QDir::Files);
    const QString box = m_site->prompter.boxes.isEmpty() ? QString() : m_site->prompter.boxes.last().text;
    // Each problem line in the last box carries ": 550 ", and their count fills <errors>. For
    // example, with 5 files on the server and 2 problems, the German row expects "5 Dateien
    // übertragen, 2 Fehler".
    const int problems = int(box.count(QStringLiteral(": 550 ")));
    // Problems must appear exactly when the row refuses files.
    QCOMPARE(problems == 0, refused.isEmpty());
    QCOMPARE(status.text(), shown.replace(QStringLiteral("<sent>"), QString::number(onServer.size()))
                                .replace(QStringLiteral("<errors>"), QString::number(problems)));
    AktSprache = QStringLiteral("GER");
}

// Creates the QApplication that the widgets need, then runs the private slots with init and
// cleanup around each.
QTEST_MAIN(TestFtpTab)
#include "tst_ftptab.moc"
