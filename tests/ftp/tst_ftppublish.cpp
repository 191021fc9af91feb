// Publishing the export's fixture site to a real FTP server on 127.0.0.1: what arrives, what
// a second upload sends, and every fault reported, never taken for success.

#include "exportedsite.h"
#include "fileregister.h"
#include "ftppublisher.h"
#include "ftpreport.h"
#include "ftpserverfixture.h"
#include "listing.h"
#include "messages.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <QSqlDriver>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// The register rows of a kind of the site, as "folder-kind/real name" with their files.
struct Registered
{
    QString diskPath;
    QString serverName;
    bool vok = false;
};

QList<Registered> registered(const QString &where)
{
    QList<Registered> out;
    QSqlQuery q(dbProjekt());
    q.exec(QStringLiteral("SELECT pfad, dateiname, erweiterung, \"dateityp-id\" FROM Dateien WHERE \"dateityp-id\" IN (1, 2) ")
           + where);
    while (q.next()) {
        const QString pfad = q.value(0).toString();
        const QString name = q.value(1).toString() + (q.value(2).toString().isEmpty() ? QString() : u'.' + q.value(2).toString());
        QString real = name;
        for (const QString &e : QDir(pfad).entryList(QDir::Files | QDir::Hidden))
            if (e.toLower() == name)
                real = e;
        out.append({ pfad + real, real, q.value(3).toInt() == 2 });
    }
    return out;
}

// The names the server received files for (STOR lines of its log; temporary names as their
// target).
QStringList storedNames(const QByteArray &log)
{
    QStringList out;
    for (const QByteArray &line : log.split('\n'))
        if (line.startsWith("STOR "))
            out << QString::fromUtf8(line.mid(5)).remove(QStringLiteral(".galvora-upload"));
    return out;
}

// The names of a folder's list that the connect marked as leftovers, in list order.
QStringList leftoversOf(const FtpPublisher &p, FtpFolderKind kind)
{
    QStringList out;
    for (const ListItem &i : p.items(kind))
        if (i.leftover)
            out << i.name;
    return out;
}

} // namespace

class TestFtpPublish : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void serverHoldsExactlyTheRegisteredFiles();
    void secondUploadSendsOnlyWhatChanged();
    void refusedFileIsReportedWithItsReply();
    void readOnlyUserFailsEveryFile();
    void droppedConnectionIsResumed();
    void serverGoneIsReported();
    void wrongPasswordIsReported_data();
    void wrongPasswordIsReported();
    void vokBeingAFileStopsThePictures();
    void serversOwnReplyIsReported_data();
    void serversOwnReplyIsReported();
    void cancelStopsTheUpload();
    void progressGoesByBytes();
    void stallQuestion_data();
    void stallQuestion();
    void deleteTwoOfFive();
    void siteFilesAreNoLeftovers();
    void pageFilesOfAnyLetterCaseAreNoLeftovers();
    void usersFileAtAGonePagesNameLeavesTheServerCopyALeftover();
    void filesOfGonePagesAreMarked_data();
    void filesOfGonePagesAreMarked();
    void siteAndImodeStayApart();
    void registerCannotReachOutside_data();
    void registerCannotReachOutside();
    void namesArriveUnchanged();
    void namesInReportsHoldNoLineBreak();
    void refusedServerNamesAreReported_data();
    void refusedServerNamesAreReported();
    void singleUpload();
    void relativeFolderIsBelowTheLogin();
    void loginFolderAsTheServerNamesIt_data();
    void loginFolderAsTheServerNamesIt();
    void serverWithoutMlsd();
    void passiveModeGoesToTheServerItself();
    void sessionClosesEveryDescriptor();
    void greetingInSeveralLines_data();
    void greetingInSeveralLines();
    void endlessReplyEndsTheConnection();
    void interruptedResendIsRepaired_data();
    void interruptedResendIsRepaired();
    void serverCopyOfAnotherSizeIsSent();
    void restoredProjectSendsWhatTheServerChanged();
    void serverCopyChangedBehindTheProgramIsSent_data();
    void serverCopyChangedBehindTheProgramIsSent();
    void movedProjectKeepsItsConfirmations();
    void refusedFilesKeepTheirConfirmations();
    void failingFileDoesNotStopTheOthers();
    void killedUploadResendsOnlyUnfinished();
    void renaming_data();
    void renaming();
    void busyRenameKeepsTheLiveFiles_data();
    void busyRenameKeepsTheLiveFiles();
    void busyServerIsNoWrongPassword_data();
    void busyServerIsNoWrongPassword();
    void busyServerBeforeAnyLogin();
    void identityDecidesWhatIsRead();
    void cornersGoWhileConnecting();
    void cancelWhileConnectingStopsTheUpload();
    void serverReadingOneCommandAtATime_data();
    void serverReadingOneCommandAtATime();
    void transientFailuresAreSentAgain_data();
    void transientFailuresAreSentAgain();
    void closedWhileIdleIsMadeAgain();
    void longNamesPublish();
    void latin1NamesOnTheServer();
    void hugeListingIsRefused();
    void loginFolderWithLineBreak_data();
    void loginFolderWithLineBreak();
    void refusedOrBusyLogin_data();
    void refusedOrBusyLogin();
    void listingForms_data();
    void listingForms();
    void unreadableListingLineIsNoFailedFile();
    void deletingLeftoversGrowsWithTheirNumber();
    void connectTimeRefusalsAreTriedAgain_data();
    void connectTimeRefusalsAreTriedAgain();
    void refusedPwdMakesNoStrayFolder_data();
    void refusedPwdMakesNoStrayFolder();
    void refusedRenameDecidesForItsFileOnly_data();
    void refusedRenameDecidesForItsFileOnly();
    void copiedProjectFolderPublishesItsSite_data();
    void copiedProjectFolderPublishesItsSite();

private:
    FtpSiteConfig siteConfig(const QString &folder = QStringLiteral("/www")) const;
    QStringList serverFiles(const FtpServerFixture &server, const QString &folder) const;
    // Exports the site again in another table colour: the corner pictures and the pages change.
    bool exportRecoloured();
    // Uploads the site, then changes the exported index.htm (*page); false when either failed.
    bool uploadedThenPageChanged(const FtpServerFixture &server, QString *page);
    // The server's site folder holds exactly the registered files, byte for byte, and nothing
    // else (no temporary name) but the files named besides.
    void checkServerHoldsTheSite(const FtpServerFixture &server, const QStringList &besides = {});
    FtpPublisher::Result uploadTo(const FtpServerFixture &server, bool allFiles = false);
    void checkNoPassword(const FtpServerFixture &server, const FtpPublisher::Result &r);

    std::unique_ptr<ExportedSite> m_site;
};

void TestFtpPublish::init()
{
    m_site = std::make_unique<ExportedSite>();
    QVERIFY(m_site->ready());
}

void TestFtpPublish::cleanup() { m_site.reset(); }

FtpSiteConfig TestFtpPublish::siteConfig(const QString &folder) const
{
    FtpSiteConfig c;
    c.site = FtpSiteKind::Site;
    c.exportFolder = m_site->project.exportFolder();
    c.remoteFolder = folder;
    return c;
}

QStringList TestFtpPublish::serverFiles(const FtpServerFixture &server, const QString &folder) const
{
    QStringList out = QDir(server.serverFile(folder)).entryList(QDir::Files | QDir::Hidden);
    out.sort();
    return out;
}

void TestFtpPublish::checkNoPassword(const FtpServerFixture &server, const FtpPublisher::Result &r)
{
    const QString pw = FtpServerFixture::password();
    for (const QByteArray &line : server.log().split('\n'))
        QVERIFY(!line.contains(pw.toUtf8()) || line.startsWith("PASS "));
    QVERIFY(!r.status.contains(pw));
    QVERIFY(!r.reason.contains(pw));
    QVERIFY(!r.problems.join(u' ').contains(pw));
    for (const MessageBoxRequest &b : m_site->prompter.boxes)
        QVERIFY(!b.text.contains(pw));
}

void TestFtpPublish::checkServerHoldsTheSite(const FtpServerFixture &server, const QStringList &besides)
{
    QStringList html = besides, vok;
    for (const Registered &f : registered(QString())) {
        (f.vok ? vok : html) << f.serverName;
        const QString onServer = server.serverFile(QStringLiteral("www/") + (f.vok ? QStringLiteral("vok/") : QString()) + f.serverName);
        QVERIFY2(fixture::readFile(onServer) == fixture::readFile(f.diskPath), qPrintable(f.serverName));
    }
    html.sort();
    vok.sort();
    QVERIFY(!vok.isEmpty());
    QCOMPARE(serverFiles(server, "www"), html);
    QCOMPARE(serverFiles(server, "www/vok"), vok);
}

FtpPublisher::Result TestFtpPublish::uploadTo(const FtpServerFixture &server, bool allFiles)
{
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    return p.upload(allFiles);
}

void TestFtpPublish::serverHoldsExactlyTheRegisteredFiles()
{
    FtpServerFixture server;
    QVERIFY(server.port() > 0);
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    QSignalSpy statuses(&p, &FtpPublisher::statusChanged);
    const FtpPublisher::Result r = p.upload(false); // connects first
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    checkServerHoldsTheSite(server);
    QCOMPARE(r.done, int(registered(QString()).size()));
    // The password went only into PASS, never into another command, status or box.
    const QByteArray log = server.log();
    QCOMPARE(log.count(FtpServerFixture::password().toUtf8()), 1);
    QVERIFY(log.contains("PASS " + FtpServerFixture::password().toUtf8()));
    for (const QList<QVariant> &s : statuses)
        QVERIFY(!s.at(0).toString().contains(FtpServerFixture::password()));
    // One login for the whole job, no folder change and no type change per file (up to the
    // last file; the closing listing follows).
    QCOMPARE(log.count("USER "), 1);
    const qsizetype firstStore = log.indexOf("STOR ");
    const QByteArray sending = log.mid(firstStore, log.lastIndexOf("RNTO ") - firstStore);
    QVERIFY2(sending.count("CWD ") <= 2, sending.left(2000).constData());
    QVERIFY2(!sending.contains("TYPE "), sending.left(2000).constData());
    // Every passive reply asked for (after a rename, the next upload's) was used by one
    // transfer: none is asked for twice or in vain.
    QCOMPARE(log.count("EPSV"), log.count("STOR ") + log.count("MLSD"));
    // Everything confirmed: message 31.
    m_site->prompter.answers.enqueue(MsgBox::No);
    QVERIFY(!reportUpload(r));
    QCOMPARE(m_site->prompter.messageNumbers(), QList<int> { 31 });
}

void TestFtpPublish::secondUploadSendsOnlyWhatChanged()
{
    FtpServerFixture server;
    {
        FtpPublisher p(siteConfig());
        p.setAccess(server.access());
        QVERIFY(p.upload(false).ok);
    }
    auto uploadAgain = [&](bool all = false) {
        FtpPublisher p(siteConfig());
        p.setAccess(server.access());
        const FtpPublisher::Result r = p.upload(all);
        QStringList sent;
        return std::make_pair(r, p.items(FtpFolderKind::Vok));
    };
    const QStringList corners = serverFiles(server, "www/vok").filter(QRegularExpression("^ecke-.*\\.jpg$"));
    QCOMPARE(corners.size(), 4);
    // The server's copies are equal: nothing goes, the corner pictures neither.
    auto [second, items] = uploadAgain();
    QVERIFY(second.ok);
    QCOMPARE(second.done, 0);
    for (const ListItem &i : items)
        QVERIFY2(!i.leftover, qPrintable(i.name));

    // A re-export with unchanged content (the corners drawn anew) sends nothing.
    QVERIFY(m_site->exportAgain());
    QCOMPARE(uploadAgain().first.done, 0);

    // One page and one picture changed under their names: those two more.
    const QString page = m_site->project.exportFolder() + QStringLiteral("index.htm");
    QVERIFY(QFile::exists(page));
    {
        QFile f(page);
        QVERIFY(f.open(QIODevice::Append));
        f.write("<!-- neu -->");
    }
    QVERIFY(fixture::writePicture(m_site->project.exportFolder() + QStringLiteral("vok/bild1.jpg"), Qt::darkCyan));
    auto [third, items3] = uploadAgain();
    QCOMPARE(third.done, 2);
    QCOMPARE(fixture::readFile(server.serverFile("www/index.htm")), fixture::readFile(page));

    // A file deleted on the server is sent again; "Alle Dateien" sends everything.
    QVERIFY(QFile::remove(server.serverFile("www/index.htm")));
    QCOMPARE(uploadAgain().first.done, 1);
    const int all = uploadAgain(true).first.done;
    QCOMPARE(all, int(registered(QString()).size()));

    // Other colours draw other corner pictures: they go again.
    QVERIFY(exportRecoloured());
    const qsizetype before = server.log().size();
    QVERIFY(uploadAgain().first.ok);
    QCOMPARE(storedNames(server.log().mid(before)).filter(QRegularExpression("^ecke-.*\\.jpg$")).size(), 4);
    checkServerHoldsTheSite(server);
}

void TestFtpPublish::refusedFileIsReportedWithItsReply()
{
    FtpServerFixture server({ "--refuse", "index.htm", "--refuse", "bild1.jpg" });
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY(!r.ok);
    QCOMPARE(r.problems.size(), 2);
    QVERIFY(r.problems.filter("index.htm: 550 Refused").size() == 1);
    QVERIFY(r.problems.filter("bild1.jpg: 550 Refused").size() == 1);
    QCOMPARE(r.done, int(registered(QString()).size()) - 2);
    QVERIFY(!reportUpload(r));
    QVERIFY(!m_site->prompter.shown(31));
    QVERIFY(m_site->prompter.boxes.last().text.contains("index.htm: 550"));
    QVERIFY(m_site->prompter.boxes.last().text.contains("bild1.jpg: 550"));
    // Never confirmed, so the next upload tries them again.
    FtpPublisher again(siteConfig());
    again.setAccess(server.access());
    const UploadPlan plan = again.plan(false);
    QStringList next;
    for (const LocalFile &f : plan.send)
        next << f.serverName;
    QVERIFY(next.contains("index.htm"));
    QVERIFY(next.contains("bild1.jpg"));
}

void TestFtpPublish::readOnlyUserFailsEveryFile()
{
    FtpServerFixture server;
    QVERIFY(QDir().mkpath(server.serverFile("www/vok")));
    FtpPublisher p(siteConfig());
    p.setAccess(server.access(QStringLiteral("leser")));
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY(!r.ok);
    QCOMPARE(r.done, 0);
    QCOMPARE(r.problems.filter(": 550").size(), int(registered(QString()).size()));
    QVERIFY(serverFiles(server, "www").isEmpty());
    checkNoPassword(server, r);
}

void TestFtpPublish::droppedConnectionIsResumed()
{
    FtpServerFixture server({ "--drop-at", "5" });
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    QSignalSpy statuses(&p, &FtpPublisher::statusChanged);
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n')));
    QCOMPARE(r.done, int(registered(QString()).size()));
    // Files had arrived before the connection closed: the rest went again without a pause.
    QVERIFY(m_site->clock.waited.isEmpty());
    bool retried = false;
    for (const QList<QVariant> &s : statuses)
        retried = retried || s.at(0).toString() == QLatin1String("FTP: Versuch Nr.1");
    QVERIFY(retried);
    for (const Registered &f : registered(QString()))
        QCOMPARE(fixture::readFile(server.serverFile(QStringLiteral("www/") + (f.vok ? "vok/" : "") + f.serverName)),
                 fixture::readFile(f.diskPath));
}

void TestFtpPublish::serverGoneIsReported()
{
    FtpServerFixture server;
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    server.stop();
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, 36);
    QVERIFY(!r.reason.isEmpty());
    QCOMPARE(m_site->clock.waited.count(1000), 5);
    QVERIFY(r.status.startsWith("Problem: "));
    reportConnect(r);
    QCOMPARE(m_site->prompter.messageNumbers(), QList<int> { 36 });
    QVERIFY(r.reason.startsWith(QStringLiteral("127.0.0.1:%1 (").arg(server.port())));
    QVERIFY(m_site->prompter.boxes.last().text.contains(r.reason));
}

void TestFtpPublish::wrongPasswordIsReported_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("saying");
    QTest::newRow("German") << "GER" << QStringLiteral("Der Server hat die Anmeldung abgelehnt: Benutzername oder Passwort ist falsch.");
    QTest::newRow("English") << "ENG" << QStringLiteral("The server refused the login: the user name or the password is wrong.");
}

void TestFtpPublish::wrongPasswordIsReported()
{
    QFETCH(QString, language);
    QFETCH(QString, saying);
    FtpServerFixture server;
    FtpAccess access = server.access();
    access.password = QStringLiteral("falsch:@/");
    FtpPublisher p(siteConfig());
    p.setAccess(access);
    p.setConnections(3);
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, FtpPublisher::loginRefusedMessage);
    // One login tried, though the connect lists two folders and the session has three
    // connections: a server that blocks an address after failures counts one.
    QCOMPARE(server.log().count("PASS "), 1);
    QVERIFY2(r.reason.startsWith(QLatin1String("530 ")), qPrintable(r.reason));
    QVERIFY2(r.status.startsWith(QStringLiteral("Problem: Anmeldung abgelehnt: 530 ")), qPrintable(r.status));
    QVERIFY(m_site->clock.waited.isEmpty()); // a refusal is not retried
    QVERIFY(!server.log().contains("MKD"));
    QVERIFY(!r.reason.contains(access.password));
    AktSprache = language;
    reportConnect(r);
    QCOMPARE(m_site->prompter.messageNumbers(), QList<int> { FtpPublisher::loginRefusedMessage });
    // The refusal in the user's language first, the server's own words after it.
    const QString text = m_site->prompter.boxes.last().text;
    QVERIFY2(text.startsWith(saying), qPrintable(text));
    QVERIFY2(text.indexOf(r.reason) > saying.size(), qPrintable(text));
    QVERIFY(!text.contains(access.password));
}

void TestFtpPublish::vokBeingAFileStopsThePictures()
{
    FtpServerFixture server;
    QVERIFY(QDir().mkpath(server.serverFile("www")));
    QVERIFY(writeFile(server.serverFile("www/vok")));
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    const FtpPublisher::Result c = p.connectServer();
    QVERIFY(!c.ok);
    QVERIFY(c.reason.startsWith("/www/vok: 550"));
    QVERIFY(c.status != QLatin1String("FTP: Verbindung hergestellt!"));
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY(!r.ok);
    QVERIFY(r.problems.filter("Bildverzeichnis").size() > 0);
    // Pages went to their folder, no picture anywhere else.
    QVERIFY(serverFiles(server, "www").contains("index.htm"));
    QVERIFY(serverFiles(server, "www").filter(".jpg").isEmpty());
    QVERIFY(serverFiles(server, "").isEmpty());
}

void TestFtpPublish::serversOwnReplyIsReported_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected"); // how a line of the report begins
    // The data connection breaks while the picture still goes; the server said why on the
    // control connection.
    QTest::newRow("full disk mid-file") << QStringList { "--disk-full", "riesig.jpg" } << "web"
                                        << "riesig.jpg: 426 ";
    // The folder is missing and may not be made: the MKD's refusal, not the CWD after it.
    QTest::newRow("refused MKD") << QStringList {} << "leser" << "/www: 550 Not enough privileges.";
}

void TestFtpPublish::serversOwnReplyIsReported()
{
    QFETCH(QStringList, faults);
    QFETCH(QString, user);
    QFETCH(QString, expected);
    const QString big = m_site->project.exportFolder() + QStringLiteral("vok/riesig.jpg");
    QByteArray bytes(8 << 20, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7919 >> 3);
    QVERIFY(writeFile(big, bytes));
    QCOMPARE(dateiindatenbank(big, 2), RegisterResult::Added);
    FtpServerFixture server(faults);
    FtpPublisher p(siteConfig());
    p.setAccess(server.access(user));
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY(!r.ok);
    const QStringList said = QStringList { r.reason } + r.problems;
    QVERIFY2(!said.filter(QRegularExpression(u'^' + QRegularExpression::escape(expected))).isEmpty(),
             qPrintable(said.join(u'\n')));
    QVERIFY(!said.join(u'\n').contains(QLatin1String("Send failure")));
    QVERIFY(!said.join(u'\n').contains(QLatin1String("No such file")));
}

void TestFtpPublish::cancelStopsTheUpload()
{
    FtpServerFixture server;
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    QVERIFY(p.connectServer().ok);
    // The abort button, pressed once the second file has arrived.
    QStringList arrived;
    connect(&p, &FtpPublisher::statusChanged, &p, [&](const QString &status) {
        static const QRegularExpression done(QStringLiteral("^FTP: (.*)  erfolgreich übertragen\\.$"));
        const QRegularExpressionMatch m = done.match(status);
        if (m.hasMatch())
            arrived << m.captured(1);
        if (arrived.size() == 2)
            p.cancel();
    });
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY(r.cancelled);
    QVERIFY(!r.ok);
    QVERIFY(r.done < r.planned);
    QCOMPARE(r.done, arrived.size());
    // The end report names every file that did not arrive, and the status says the upload
    // was cancelled.
    QCOMPARE(r.status, QStringLiteral("FTP: Die Übertragung wurde abgebrochen!"));
    QVERIFY(r.problems.last().contains("abgebrochen"));
    int named = 0;
    for (const Registered &f : registered(QString())) {
        if (arrived.contains(f.serverName))
            continue;
        QVERIFY2(r.problems.contains(f.serverName + QStringLiteral(": abgebrochen, nicht übertragen")),
                 qPrintable(f.serverName + u'\n' + r.problems.join(u'\n')));
        ++named;
    }
    QCOMPARE(named, r.planned - r.done);
    QVERIFY(!reportUpload(r));
    QVERIFY(m_site->prompter.boxes.last().text.contains(r.problems.first()));
    // What was not confirmed goes with the next upload.
    FtpPublisher next(siteConfig());
    next.setAccess(server.access());
    const FtpPublisher::Result rest = next.upload(false);
    QVERIFY2(rest.ok, qPrintable(rest.status + u'\n' + rest.problems.join(u'\n')));
    QCOMPARE(rest.status, QStringLiteral("Fertig!"));
    QCOMPARE(serverFiles(server, "www").size() + serverFiles(server, "www/vok").size(), registered(QString()).size());
}

void TestFtpPublish::progressGoesByBytes()
{
    // One big picture after the small files; the server takes a second before it takes it.
    const QString big = m_site->project.exportFolder() + QStringLiteral("vok/riesig.jpg");
    QVERIFY(writeFile(big, QByteArray(8 << 20, 'x')));
    QCOMPARE(dateiindatenbank(big, 2), RegisterResult::Added);
    FtpServerFixture server({ "--slow", "riesig.jpg", "--slow-seconds", "1" });
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    QVERIFY(p.connectServer().ok);
    QString status;
    double fraction = 0;
    double whenBigStarted = -1;
    int bigFileStatuses = 0;
    connect(&p, &FtpPublisher::statusChanged, &p, [&](const QString &s) {
        status = s;
        if (s == QStringLiteral("FTP: riesig.jpg wird übertragen")) {
            ++bigFileStatuses;
            whenBigStarted = fraction;
        }
    });
    connect(&p, &FtpPublisher::progressChanged, &p, [&](int value, int maximum) {
        QVERIFY(double(value) / maximum >= fraction);
        fraction = double(value) / maximum;
    });
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n')));
    // While the big file goes, the status names it, and the bar stands where the bytes are:
    // the small files before it are a few percent of the bytes, not most of the files.
    QCOMPARE(bigFileStatuses, 1);
    QVERIFY2(whenBigStarted >= 0 && whenBigStarted < 0.1, qPrintable(QString::number(whenBigStarted)));
    QCOMPARE(fraction, 1.0);
    QCOMPARE(status, QStringLiteral("Fertig!"));
}

void TestFtpPublish::stallQuestion_data()
{
    QTest::addColumn<bool>("imode");
    QTest::addColumn<int>("answer");
    QTest::newRow("site: Yes stops the upload") << false << int(MsgBox::Yes);
    QTest::newRow("i-mode: Yes goes on with the next file") << true << int(MsgBox::Yes);
    QTest::newRow("i-mode: No waits another minute") << true << int(MsgBox::No);
}

void TestFtpPublish::stallQuestion()
{
    QFETCH(bool, imode);
    QFETCH(int, answer);
    FtpServerFixture server({ "--slow", "index.htm", "--slow-seconds", "4" });
    FtpSiteConfig config = siteConfig();
    if (imode) {
        // The i-mode site's own rows: pages in imode/, pictures in imode/vok/.
        const QString root = m_site->project.exportFolder() + QStringLiteral("imode/");
        QVERIFY(QDir().mkpath(root + "vok"));
        for (const QString &n : { QStringLiteral("a.htm"), QStringLiteral("index.htm"), QStringLiteral("z.htm") }) {
            QVERIFY(writeFile(root + n, n.toUtf8()));
            QVERIFY(fixture::exec("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", \"übertragen\") "
                                  "VALUES (?, ?, 'htm', 1, 1)",
                                  { root, n.section(u'.', 0, 0) }));
        }
        config.site = FtpSiteKind::IMode;
    }
    FtpPublisher p(config);
    p.setAccess(server.access());
    QVERIFY(p.connectServer().ok);
    m_site->prompter.answers.enqueue(answer);
    m_site->prompter.defaultAnswer = MsgBox::No;
    // While the slow file hangs, a minute passes every two seconds.
    QTimer minute;
    connect(&minute, &QTimer::timeout, this, [&] { m_site->clock.advance(30001); });
    minute.start(1000);
    const FtpPublisher::Result r = p.upload(false);
    minute.stop();
    QCOMPARE(m_site->prompter.boxes.first().title, QStringLiteral("FTP-Übertragung stockt"));
    if (answer == MsgBox::No) {
        // Asked again only after another minute, not at every look; the file arrives.
        QVERIFY(m_site->prompter.boxes.size() <= 2);
        QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n')));
        QVERIFY(QFile::exists(server.serverFile("www/index.htm")));
        return;
    }
    QCOMPARE(m_site->prompter.boxes.size(), 1);
    QVERIFY(!r.ok);
    QVERIFY(r.problems.filter(QRegularExpression("^index.htm: .*nicht übertragen")).size() == 1);
    if (imode) {
        QVERIFY(!r.cancelled);
        QCOMPARE(r.done, r.planned - 1);
        QVERIFY(QFile::exists(server.serverFile("www/z.htm")));
    } else {
        QVERIFY(r.cancelled);
        QVERIFY(!QFile::exists(server.serverFile("www/vok/bild1.jpg")));
    }
}

// A register that lists a few of the site's files only (what a run of changed pages, or a run
// with refused pages, left): the site's other files on the server are no leftovers, and
// deleting the marked files leaves every page and picture of the site there.
void TestFtpPublish::siteFilesAreNoLeftovers()
{
    FtpServerFixture server;
    {
        FtpPublisher p(siteConfig());
        p.setAccess(server.access());
        QVERIFY(p.upload(false).ok);
    }
    const QStringList html = serverFiles(server, "www"), vok = serverFiles(server, "www/vok");
    QVERIFY(writeFile(server.serverFile(QStringLiteral("www/alt.htm"))));
    QVERIFY(writeFile(server.serverFile(QStringLiteral("www/vok/alt.jpg"))));
    QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Dateien WHERE \"dateityp-id\" IN (1, 2) AND NOT "
                                         "(dateiname = 'index' AND erweiterung = 'htm')")));
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    QVERIFY(p.connectServer().ok);
    for (const FtpFolderKind kind : { FtpFolderKind::Html, FtpFolderKind::Vok }) {
        QStringList leftovers;
        for (const ListItem &i : p.items(kind))
            if (i.leftover)
                leftovers << i.name;
        QCOMPARE(leftovers, QStringList { kind == FtpFolderKind::Html ? "alt.htm" : "alt.jpg" });
    }
    QVERIFY(html.size() > 5 && !vok.isEmpty());
}

void TestFtpPublish::filesOfGonePagesAreMarked_data()
{
    QTest::addColumn<bool>("changedOnly");
    QTest::addColumn<bool>("moved");
    QTest::newRow("all pages") << false << false;
    QTest::newRow("changed pages only") << true << false;
    QTest::newRow("moved with the project, all pages") << false << true;
    QTest::newRow("moved with the project, changed pages only") << true << true;
}

// A page deleted and another renamed after an upload: the next export, of all pages or of the
// changed ones, leaves their old files out of the site, so that the next connect marks them
// on the server and, once they are deleted there, the server holds what the folder holds. The
// same after the project and its folder moved together, and the upload then sends only what
// changed.
void TestFtpPublish::filesOfGonePagesAreMarked()
{
    QFETCH(bool, changedOnly);
    QFETCH(bool, moved);
    FtpServerFixture server;
    {
        FtpPublisher p(siteConfig());
        p.setAccess(server.access());
        QVERIFY(p.upload(false).ok);
    }
    QVERIFY(QFile::exists(server.serverFile("www/07.htm")) && QFile::exists(server.serverFile("www/02.htm")));
    FtpSiteConfig config = siteConfig();
    if (moved) {
        const QString place = m_site->project.root() + QStringLiteral("/umgezogen/");
        QVERIFY(QDir().mkpath(place));
        closeProjectDb();
        QVERIFY(QFile::rename(m_site->project.root() + QStringLiteral("/projekt.db"), place + QStringLiteral("projekt.db")));
        QVERIFY(QDir().rename(config.exportFolder, place + QStringLiteral("seiten")));
        QVERIFY(openProjectDb(place + QStringLiteral("projekt.db")));
        config.exportFolder = place + QStringLiteral("seiten/");
    }
    QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite WHERE id = '07'")));
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = 'galerie.htm' WHERE id = '02'")));
    m_site->clock.advance(60000);
    QStringList named;
    {
        ExportRequest request = m_site->project.request(changedOnly ? ExportRequest::Mode::ChangedPages
                                                                    : ExportRequest::Mode::WholeSite);
        request.exportFolder = request.settings.exportpfad = config.exportFolder;
        ExportJob job(request);
        const ExportResult exported = job.run();
        QVERIFY(exported.succeeded());
        // Where the folder's record names another place, the export proves no file its own: it
        // leaves the old files there and names them.
        named = fixture::namedLeftovers(exported);
        named.sort();
        QCOMPARE(named, moved ? QStringList({ "02.htm", "07.htm" }) : QStringList());
    }
    // What the upload has to send: the files whose bytes the server does not hold.
    int changed = 0;
    for (const Registered &f : registered(QString()))
        if (fixture::readFile(server.serverFile(QStringLiteral("www/") + (f.vok ? QStringLiteral("vok/") : QString())
                                                   + f.serverName))
                != fixture::readFile(f.diskPath))
            ++changed;
    FtpPublisher p(config);
    p.setAccess(server.access());
    QVERIFY(p.connectServer().ok);
    QStringList leftovers;
    for (const ListItem &i : p.items(FtpFolderKind::Html))
        if (i.leftover)
            leftovers << i.name;
    leftovers.sort();
    QCOMPARE(leftovers, (QStringList { "02.htm", "07.htm" }));
    QVERIFY(p.deleteFiles(FtpFolderKind::Html, leftovers).ok);
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    QCOMPARE(r.done, changed);
    QStringList local = QDir(config.exportFolder).entryList(QDir::Files);
    local.removeAll(QStringLiteral(".galvora-sperre"));
    for (const QString &name : std::as_const(named))
        local.removeAll(name);
    local.sort();
    QCOMPARE(serverFiles(server, "www"), local);
}

void TestFtpPublish::deleteTwoOfFive()
{
    FtpServerFixture server;
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    QVERIFY(p.upload(false).ok);
    for (const char *n : { "alt1.jpg", "alt2.jpg", "alt3.jpg" }) {
        QVERIFY(writeFile(server.serverFile(QStringLiteral("www/vok/") + n)));
    }
    QVERIFY(p.connectServer().ok);
    QStringList leftovers;
    for (const ListItem &i : p.items(FtpFolderKind::Vok))
        if (i.leftover)
            leftovers << i.name;
    leftovers.sort();
    QCOMPARE(leftovers, (QStringList { "alt1.jpg", "alt2.jpg", "alt3.jpg" }));

    // Message 33 names every full server path; "No" sends nothing.
    const QStringList paths { p.serverPath(FtpFolderKind::Vok, "alt1.jpg"), p.serverPath(FtpFolderKind::Vok, "bild1.jpg") };
    QCOMPARE(paths.first(), QStringLiteral("127.0.0.1:%1/www/vok/alt1.jpg").arg(server.port()));
    m_site->prompter.answers.enqueue(MsgBox::No);
    QVERIFY(!confirmDeletion(paths));
    QVERIFY(m_site->prompter.boxes.last().text.contains(paths.at(0)));
    QVERIFY(m_site->prompter.boxes.last().text.contains(paths.at(1)));
    QVERIFY(!confirmDeletion({}));
    QCOMPARE(m_site->prompter.messageNumbers(), (QList<int> { 33, 32 }));

    // Two deleted, the registered picture among them marked to be sent again; a failed delete
    // keeps its item.
    const FtpPublisher::Result r = p.deleteFiles(FtpFolderKind::Vok, { "alt1.jpg", "bild1.jpg", "fehlt.jpg" });
    QVERIFY(!r.ok);
    QCOMPARE(r.done, 2);
    QCOMPARE(r.problems.size(), 1);
    QVERIFY(r.problems.first().startsWith("fehlt.jpg: 550"));
    QVERIFY(!QFile::exists(server.serverFile("www/vok/alt1.jpg")));
    QVERIFY(QFile::exists(server.serverFile("www/vok/alt2.jpg")));
    QStringList remaining;
    for (const ListItem &i : p.items(FtpFolderKind::Vok))
        remaining << i.name;
    QVERIFY(!remaining.contains("alt1.jpg") && !remaining.contains("bild1.jpg"));
    QVERIFY(remaining.contains("alt2.jpg") && remaining.contains("alt3.jpg"));
    QSqlQuery q(dbProjekt());
    QVERIFY(q.exec("SELECT \"übertragen\" FROM Dateien WHERE \"dateityp-id\" = 2 AND dateiname = 'bild1'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    const UploadPlan plan = p.plan(false);
    QStringList next;
    for (const LocalFile &f : plan.send)
        next << f.serverName;
    QVERIFY(next.contains("bild1.jpg"));
    reportStep(r);
    QCOMPARE(m_site->prompter.messageNumbers().last(), 34);
    QVERIFY(m_site->prompter.boxes.last().text.contains("fehlt.jpg: 550"));
}

void TestFtpPublish::siteAndImodeStayApart()
{
    FtpServerFixture server;
    const QString root = m_site->project.exportFolder() + QStringLiteral("imode/");
    QVERIFY(QDir().mkpath(root + "vok"));
    QVERIFY(fixture::writePicture(root + "vok/klein.jpg", Qt::red));
    QVERIFY(writeFile(root + "i.htm", "i-mode"));
    QVERIFY(fixture::exec("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", \"übertragen\") VALUES "
                          "(?, 'i', 'htm', 1, 1), (?, 'klein', 'jpg', 2, 1)",
                          { root, root + "vok/" }));
    FtpSiteConfig imode = siteConfig(QStringLiteral("/i"));
    imode.site = FtpSiteKind::IMode;

    FtpPublisher site(siteConfig());
    site.setAccess(server.access());
    QVERIFY(site.upload(false).ok);
    QVERIFY(!serverFiles(server, "www").contains("i.htm"));
    QVERIFY(!serverFiles(server, "www/vok").contains("klein.jpg"));

    FtpPublisher i(imode);
    i.setAccess(server.access());
    QVERIFY(i.upload(false).ok);
    QCOMPARE(serverFiles(server, "i"), QStringList { "i.htm" });
    QCOMPARE(serverFiles(server, "i/vok"), QStringList { "klein.jpg" });
    // The i-mode listing leaves the site's marks and listing rows alone.
    QSqlQuery q(dbProjekt());
    QVERIFY(q.exec("SELECT count(*) FROM Dateien WHERE \"dateityp-id\" = 2 AND \"übertragen\" = 1 AND dateiname NOT LIKE 'ecke-%' AND pfad NOT LIKE '%/imode/%'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QVERIFY(i.connectServer().ok);
    QVERIFY(q.exec("SELECT count(*) FROM Dateien WHERE \"dateityp-id\" = 2 AND \"übertragen\" = 1 AND dateiname NOT LIKE 'ecke-%' AND pfad NOT LIKE '%/imode/%'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QVERIFY(q.exec("SELECT count(*) FROM Dateien WHERE \"dateityp-id\" = 5 AND pfad IS NULL"));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toInt() > 1);
    FtpPublisher again(siteConfig());
    again.setAccess(server.access());
    QCOMPARE(again.upload(false).done, 0);
}

void TestFtpPublish::registerCannotReachOutside_data()
{
    QTest::addColumn<bool>("imode");
    QTest::addColumn<QString>("pfad");   // the row's folder; "@" stands for the export folder
    QTest::addColumn<QString>("name");   // the row's file
    QTest::addColumn<QString>("link");   // "" or a link made below the export folder: "name>target"
    QTest::addColumn<QString>("secret"); // the file that must not arrive, below the export folder's parent

    // A row of another folder is no file of this site at all: neither sent nor reported.
    QTest::newRow("site: a folder elsewhere") << false << "#privat/" << "id_rsa" << "" << "privat/id_rsa";
    QTest::newRow("site: up and out") << false << "@../privat/" << "id_rsa" << "" << "privat/id_rsa";
    QTest::newRow("site: a page that is a link out")
        << false << "@" << "schluessel.htm" << "schluessel.htm>../privat/id_rsa" << "privat/id_rsa";
    QTest::newRow("site: a folder that is a link out")
        << false << "@extern/" << "id_rsa" << "extern>../privat" << "privat/id_rsa";
    QTest::newRow("i-mode: up and out") << true << "@imode/../../privat/" << "id_rsa" << "" << "privat/id_rsa";
    QTest::newRow("i-mode: the site's page") << true << "@imode/../" << "geheim.htm" << "" << "site/geheim.htm";
}

// A register row is project data, and a project may come from someone else: a file it names
// is sent only when it lies, links and ".." resolved, inside the site's folder (the i-mode
// site's inside imode/); any other is reported and never sent.
void TestFtpPublish::registerCannotReachOutside()
{
    QFETCH(bool, imode);
    QFETCH(QString, pfad);
    QFETCH(QString, name);
    QFETCH(QString, link);
    QFETCH(QString, secret);
    FtpServerFixture server;
    const QString folder = m_site->project.exportFolder();
    const QString parent = QDir::cleanPath(folder + QStringLiteral("..")) + u'/';
    QVERIFY(QDir().mkpath(parent + QStringLiteral("privat")));
    QVERIFY(writeFile(parent + QStringLiteral("privat/id_rsa"), "PRIVATE KEY"));
    QVERIFY(writeFile(folder + QStringLiteral("geheim.htm"), "PRIVATE KEY"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("imode/vok")));
    if (!link.isEmpty())
        QVERIFY(QFile::link(link.section(u'>', 1), folder + link.section(u'>', 0, 0)));
    pfad.replace(u'@', folder).replace(u'#', parent);
    QVERIFY(fixture::exec("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", \"übertragen\") "
                          "VALUES (?, ?, ?, 1, 1)",
                          { pfad, QFileInfo(name).completeBaseName(), QFileInfo(name).suffix() }));
    FtpSiteConfig config = siteConfig(imode ? QStringLiteral("/i") : QStringLiteral("/www"));
    config.site = imode ? FtpSiteKind::IMode : FtpSiteKind::Site;
    FtpPublisher p(config);
    p.setAccess(server.access());
    const FtpPublisher::Result r = p.upload(true);
    const QString problems = r.problems.join(u'\n');
    if (!pfad.startsWith(parent + QStringLiteral("privat"))) {
        QVERIFY(!r.ok);
        QVERIFY2(problems.contains(QStringLiteral("außerhalb des Exportordners")), qPrintable(problems));
    }
    QVERIFY(!server.log().contains(("STOR " + name).toUtf8()));
    for (const QString &where : { QStringLiteral("www"), QStringLiteral("i") })
        QVERIFY(!serverFiles(server, where).contains(name));
    QCOMPARE(fixture::readFile(parent + secret), QByteArray("PRIVATE KEY"));
}

void TestFtpPublish::namesArriveUnchanged()
{
    FtpServerFixture server;
    const QString vok = m_site->project.exportFolder() + QStringLiteral("vok/");
    const QStringList odd { QString::fromUtf8("Mein Bild 100%.jpg"), QString::fromUtf8("Nr#1?.jpg"), QString::fromUtf8("Grüße.JPG") };
    for (const QString &n : odd) {
        QVERIFY(fixture::writePicture(vok + n, Qt::blue));
        QCOMPARE(dateiindatenbank(vok + n, 2), RegisterResult::Added);
    }
    // A server file whose name holds CR LF is never offered, and the name before the break
    // is not taken for a file either.
    QVERIFY(QDir().mkpath(server.serverFile("www/vok")));
    QVERIFY(writeFile(server.serverFile(QStringLiteral("www/vok/evil\r\nbild1.jpg"))));
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    const FtpPublisher::Result r = p.upload(false);
    for (const QString &n : odd)
        QCOMPARE(fixture::readFile(server.serverFile("www/vok/" + n)), fixture::readFile(vok + n));
    QVERIFY2(r.problems.filter("nicht verwendbar").size() == 1, qPrintable(r.problems.join(u'\n')));
    for (const ListItem &i : p.items(FtpFolderKind::Vok))
        QVERIFY2(!i.name.contains(u'\r') && !i.name.contains(u'\n') && i.name != QLatin1String("evil"), qPrintable(i.name));
}

void TestFtpPublish::namesInReportsHoldNoLineBreak()
{
    FtpServerFixture server;
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    QStringList lines;
    auto reported = [&](const FtpPublisher::Result &r) {
        lines += r.problems;
        return r.problems.join(u'|');
    };
    // A register row, a server item and a picked local file, each with a line break in its name.
    QVERIFY(fixture::exec("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\", \"übertragen\") "
                          "VALUES (?, ?, 'htm', 1, 1)",
                          { m_site->project.exportFolder(), QStringLiteral("neu\r\nDELE index") }));
    QVERIFY(reported(p.upload(false)).contains(QStringLiteral("neu??DELE index.htm: ")));
    QVERIFY(reported(p.deleteFiles(FtpFolderKind::Html, { QStringLiteral("alt\r\nDELE index.htm") }))
                .contains(QStringLiteral("alt??DELE index.htm: ")));
    const QString picked = m_site->project.root() + QStringLiteral("/Neu\nDatei.txt");
    QVERIFY(writeFile(picked, "x"));
    QVERIFY(reported(p.uploadSingle(FtpFolderKind::Html, picked)).contains(QStringLiteral("neu?datei.txt: ")));
    for (const QString &line : lines)
        for (QChar ch : line)
            QVERIFY2(ch.category() != QChar::Other_Control, qPrintable(line));
    QVERIFY(QFile::exists(server.serverFile("www/index.htm")));
    QVERIFY(!server.log().contains("DELE"));
}

void TestFtpPublish::refusedServerNamesAreReported_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("control character") << QStringLiteral("a\x01" "b.htm") << QStringLiteral("a?b.htm");
    QTest::newRow("line break") << QStringLiteral("alt\r\nindex.htm") << QStringLiteral("alt?index.htm");
    QTest::newRow("parent folder") << QStringLiteral("../alt.htm") << QStringLiteral("../alt.htm");
    QTest::newRow("leading slash") << QStringLiteral("/etc/alt.htm") << QStringLiteral("/etc/alt.htm");
}

void TestFtpPublish::refusedServerNamesAreReported()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    FtpServerFixture server({ "--fake-entry", name });
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    const FtpPublisher::Result c = p.connectServer();
    // Connected, but not plainly: the refused name is in the report, in the status and the box.
    QVERIFY(c.ok);
    const QString path = p.serverPath(FtpFolderKind::Html, shown);
    QVERIFY2(c.refused.contains(path), qPrintable(c.refused.join(u'|')));
    QCOMPARE(c.status, QStringLiteral("FTP: Verbindung hergestellt! Abgelehnte Namen auf dem Server: 2"));
    reportConnect(c);
    QCOMPARE(m_site->prompter.messageNumbers(), QList<int> { 381 });
    const QString box = m_site->prompter.boxes.last().text;
    QVERIFY2(box.contains(path), qPrintable(box));
    // One name a line, no control character of a name.
    QCOMPARE(box.count(QStringLiteral("\r\n")), c.refused.size() - 1);
    for (const QString &line : box.split(QStringLiteral("\r\n")))
        for (QChar ch : line)
            QVERIFY2(ch.category() != QChar::Other_Control, qPrintable(line));
    for (const ListItem &i : p.items(FtpFolderKind::Html))
        QVERIFY2(i.name != name && !i.name.contains(u'/'), qPrintable(i.name));
    // Nothing is sent or deleted under that name.
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY2(r.done == r.planned, qPrintable(r.problems.join(u'\n')));
    QVERIFY(!server.log().contains(name.toUtf8()));
}

void TestFtpPublish::singleUpload()
{
    FtpServerFixture server;
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    QVERIFY(p.connectServer().ok);
    const QString local = m_site->project.root() + QStringLiteral("/Extra Datei.PDF");
    QVERIFY(writeFile(local, "pdf"));
    const FtpPublisher::Result r = p.uploadSingle(FtpFolderKind::Html, local);
    QVERIFY(r.ok);
    QCOMPARE(fixture::readFile(server.serverFile("www/extra datei.pdf")), QByteArray("pdf"));
    QCOMPARE(p.items(FtpFolderKind::Html).last().name, QStringLiteral("extra datei.pdf"));

    FtpServerFixture refusing({ "--refuse", "nein.txt" });
    FtpPublisher q(siteConfig());
    q.setAccess(refusing.access());
    QVERIFY(q.connectServer().ok);
    const QString nein = m_site->project.root() + QStringLiteral("/nein.txt");
    QVERIFY(writeFile(nein));
    const int before = int(q.items(FtpFolderKind::Html).size());
    const FtpPublisher::Result bad = q.uploadSingle(FtpFolderKind::Html, nein);
    QVERIFY(!bad.ok);
    QCOMPARE(int(q.items(FtpFolderKind::Html).size()), before);
    QVERIFY(bad.problems.first().contains("550"));
}

void TestFtpPublish::relativeFolderIsBelowTheLogin()
{
    FtpServerFixture server;
    FtpPublisher p(siteConfig(QStringLiteral("kunden/seite/")));
    p.setAccess(server.access());
    QVERIFY(p.upload(false).ok);
    QVERIFY(QFile::exists(server.serverFile("kunden/seite/index.htm")));
    QVERIFY(QFile::exists(server.serverFile("kunden/seite/vok/bild1.jpg")));
    QCOMPARE(p.serverPath(FtpFolderKind::Html, "a.htm"), QStringLiteral("127.0.0.1:%1/kunden/seite/a.htm").arg(server.port()));
}

void TestFtpPublish::loginFolderAsTheServerNamesIt_data()
{
    QTest::addColumn<QString>("entry"); // what PWD names after the login
    QTest::addColumn<QString>("onServer"); // where the site's folder then is below the server's root
    QTest::newRow("absolute, with quotes") << QStringLiteral("/ein \"Zitat\"/") << QStringLiteral("ein \"Zitat\"/seite");
    // A login folder named in the server's own form, no "/" path: entered by that name first,
    // the site's folder then below it.
    QTest::newRow("not absolute") << QStringLiteral("KUNDEN:[WEB]") << QStringLiteral("KUNDEN:[WEB]/seite");
}

void TestFtpPublish::loginFolderAsTheServerNamesIt()
{
    QFETCH(QString, entry);
    QFETCH(QString, onServer);
    FtpServerFixture server({ "--pwd", entry });
    QVERIFY(QDir().mkpath(server.serverFile(onServer.section(u'/', 0, 0))));
    FtpPublisher p(siteConfig(QStringLiteral("seite")));
    p.setAccess(server.access());
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    QVERIFY(QFile::exists(server.serverFile(onServer + QStringLiteral("/index.htm"))));
    QVERIFY(QFile::exists(server.serverFile(onServer + QStringLiteral("/vok/bild1.jpg"))));
    QVERIFY(!QFile::exists(server.serverFile(QStringLiteral("seite"))));
    QCOMPARE(p.serverPath(FtpFolderKind::Html, "a.htm"),
             server.access().serverText() + u'/' + onServer + QStringLiteral("/a.htm"));
}

void TestFtpPublish::serverWithoutMlsd()
{
    // A server that does not know MLSD (500): the listings are read with LIST, and the session
    // asks for MLSD only once.
    FtpServerFixture server({ "--no-mlsd" });
    QVERIFY(QDir().mkpath(server.serverFile("www/alter ordner")));
    QVERIFY(writeFile(server.serverFile("www/alte seite.htm")));
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    QVERIFY(r.problems.isEmpty());
    int sent = 0;
    for (const Registered &f : registered(QString())) {
        const QString onServer = server.serverFile(QStringLiteral("www/") + (f.vok ? QStringLiteral("vok/") : QString()) + f.serverName);
        QCOMPARE(fixture::readFile(onServer), fixture::readFile(f.diskPath));
        ++sent;
    }
    QCOMPARE(r.done, sent);
    QByteArray log = server.log();
    QCOMPARE(log.count("MLSD"), 1);
    QCOMPARE(log.count("LIST"), 4); // the connect's listings and the upload's closing ones
    // The server's own file is a leftover, its folder is not.
    QStringList leftovers;
    for (const ListItem &i : p.items(FtpFolderKind::Html))
        if (i.leftover)
            leftovers << i.name;
    QCOMPARE(leftovers, QStringList { "alte seite.htm" });

    // A second upload reads the listings again and sends nothing.
    FtpPublisher again(siteConfig());
    again.setAccess(server.access());
    const FtpPublisher::Result second = again.upload(false);
    QVERIFY(second.ok);
    QCOMPARE(second.done, 0);
    for (const ListItem &i : again.items(FtpFolderKind::Vok))
        QVERIFY2(!i.leftover, qPrintable(i.name));
    log = server.log();
    QCOMPARE(log.count("MLSD"), 2);
    QCOMPARE(log.count("LIST"), 6); // no closing listing: nothing was sent
}

void TestFtpPublish::passiveModeGoesToTheServerItself()
{
    // A server without EPSV whose PASV replies name another host (one that takes no
    // connection): the data connections go to the server the session is connected to, and
    // EPSV is asked once per session.
    FtpServerFixture server({ "--no-epsv", "--pasv-address", "192.0.2.1" });
    const FtpPublisher::Result r = uploadTo(server);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    checkServerHoldsTheSite(server);
    const QByteArray log = server.log();
    QCOMPARE(log.count("EPSV"), 1);
    QVERIFY(log.count("PASV") > 2);
}

void TestFtpPublish::sessionClosesEveryDescriptor()
{
    // Completed, refused, cut and unreadable uploads, listings, a refused delete and a dropped
    // connection, on two connections: afterwards the process holds what it held before.
    FtpServerFixture server({ "--refuse", "abgelehnt", "--abort", "gekappt", "--drop-at", "3" });
    const QString page = m_site->project.exportFolder() + QStringLiteral("index.htm");
    const auto openDescriptors = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    };
    const qsizetype before = openDescriptors();
    QList<FtpReply::Outcome> outcomes;
    {
        FtpSession session(server.access(), 2);
        QList<FtpCommand> commands;
        for (const QString &name : { "a.htm", "abgelehnt.htm", "b.htm", "gekappt.htm", "c.htm" })
            commands << FtpCommand { FtpCommand::Upload, QString(), name, page, name + QStringLiteral(".neu") };
        commands << FtpCommand { FtpCommand::Upload, QStringLiteral("/"), QStringLiteral("d.htm"), m_site->project.exportFolder() }
                 << FtpCommand { FtpCommand::List, QString(), {}, {}, {} }
                 << FtpCommand { FtpCommand::Delete, QString(), QStringLiteral("fehlt.htm"), {}, {} }
                 << FtpCommand { FtpCommand::List, QStringLiteral("/fehlt"), {}, {}, {} };
        for (const FtpCommand &c : commands)
            outcomes << session.execute(c).outcome;
    }
    QCOMPARE(openDescriptors(), before);
    QCOMPARE(outcomes, (QList<FtpReply::Outcome> { FtpReply::Done, FtpReply::Refused, FtpReply::ConnectionLost,
                                                   FtpReply::Refused, FtpReply::Done, FtpReply::LocalError,
                                                   FtpReply::Done, FtpReply::Refused, FtpReply::Refused }));
}

void TestFtpPublish::greetingInSeveralLines_data()
{
    QTest::addColumn<QStringList>("before"); // lines the server sends before its "220 ..." greeting
    QTest::newRow("120, then the greeting") << QStringList { "120 Einen Moment bitte." };
    // Inside a multi-line reply only its own code followed by a blank ends it.
    QTest::newRow("multi-line, a line that looks like another reply")
        << QStringList { "220-Willkommen.", "230 steht hier nur als Text", "220-noch eine Zeile", " 220 eingerückt" };
}

void TestFtpPublish::greetingInSeveralLines()
{
    QFETCH(QStringList, before);
    QStringList faults;
    for (const QString &line : before)
        faults << QStringLiteral("--before-greeting") << line;
    FtpServerFixture server(faults);
    QVERIFY(writeFile(server.serverFile("da.htm"), "x"));
    FtpSession session(server.access());
    const FtpReply r = session.execute({ FtpCommand::List, QString(), {}, {}, {} });
    QVERIFY2(r.ok(), qPrintable(r.text));
    QVERIFY(r.listing.contains("; da.htm"));
    QCOMPARE(session.entryPath(), QStringLiteral("/"));
}

void TestFtpPublish::endlessReplyEndsTheConnection()
{
    // A reply line that never ends is given up once it is far longer than any reply, not
    // gathered until the server falls silent.
    FtpServerFixture server({ "--endless-reply", "PWD" });
    FtpAccess access = server.access();
    access.replyTimeoutSeconds = 30;
    FtpSession session(access);
    QElapsedTimer timer;
    timer.start();
    const FtpReply r = session.execute({ FtpCommand::List, QString(), {}, {}, {} });
    QCOMPARE(r.outcome, FtpReply::ConnectionLost);
    QVERIFY2(r.text.size() < 200, qPrintable(r.text.left(200)));
    QVERIFY(timer.elapsed() < access.replyTimeoutSeconds * 1000);
}

void TestFtpPublish::interruptedResendIsRepaired_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("allFiles"); // "Alle Dateien"; else the server lost the file
    for (const char *fault : { "server gone", "disk full", "cancel" }) {
        QTest::addRow("%s mid-file, Alle Dateien", fault) << QString::fromLatin1(fault) << true;
        QTest::addRow("%s mid-file, file the server lost", fault) << QString::fromLatin1(fault) << false;
    }
}

void TestFtpPublish::interruptedResendIsRepaired()
{
    QFETCH(QString, fault);
    QFETCH(bool, allFiles);
    const QString victim = QStringLiteral("bild1.jpg");
    const qint64 size = QFileInfo(m_site->project.exportFolder() + QStringLiteral("vok/") + victim).size();
    QVERIFY(size > 100);
    FtpServerFixture server;
    QVERIFY(uploadTo(server).ok);
    if (!allFiles)
        QVERIFY(QFile::remove(server.serverFile(QStringLiteral("www/vok/") + victim)));

    // The transfer of the picture breaks off half-way.
    const QString half = QString::number(size / 2);
    QVERIFY(server.restart(fault == QLatin1String("disk full")
                               ? QStringList { "--disk-full", victim, "--disk-full-after", half }
                               : QStringList { "--stall", victim, "--stall-after", half }));
    {
        FtpPublisher p(siteConfig());
        p.setAccess(server.access());
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!server.log().contains("STALLED"))
                return;
            watch.stop();
            if (fault == QLatin1String("server gone"))
                server.stop();
            else
                p.cancel();
        });
        watch.start(20);
        const FtpPublisher::Result r = p.upload(allFiles);
        QVERIFY(!r.ok);
        QVERIFY2(r.problems.join(u'\n').contains(victim), qPrintable(r.problems.join(u'\n')));
    }

    // The next ordinary upload mends the server.
    QVERIFY(server.restart());
    const FtpPublisher::Result r = uploadTo(server);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    checkServerHoldsTheSite(server);
}

void TestFtpPublish::serverCopyOfAnotherSizeIsSent()
{
    FtpServerFixture server;
    QVERIFY(uploadTo(server).ok);
    // Cut short on the server behind the program's back, though confirmed before.
    QFile onServer(server.serverFile("www/index.htm"));
    QVERIFY(onServer.resize(onServer.size() / 2));
    const FtpPublisher::Result r = uploadTo(server);
    QVERIFY(r.ok);
    QCOMPARE(r.done, 1); // the page
    checkServerHoldsTheSite(server);
}

namespace {
int confirmationCount()
{
    QSqlQuery q(dbProjekt());
    return q.exec(QStringLiteral("SELECT count(*) FROM FtpUploads")) && q.next() ? q.value(0).toInt() : -1;
}
} // namespace

// A project restored from an older backup holds the older page and that backup's confirmation
// of it; the server holds the newer page of the same size, which a later upload put there. The
// server's listing no longer shows what the confirmation recorded: the older page is sent.
void TestFtpPublish::restoredProjectSendsWhatTheServerChanged()
{
    FtpServerFixture server;
    QVERIFY(uploadTo(server).ok);
    const QString page = m_site->project.exportFolder() + QStringLiteral("index.htm");
    const QByteArray older = fixture::readFile(page);
    // The backup of the project (its confirmations) and of its folder.
    QVERIFY(fixture::exec(QStringLiteral("CREATE TABLE sicherung AS SELECT * FROM FtpUploads")));
    QTest::qSleep(1100); // the server's times go by the second
    // The same size, another letter case of the body's tag.
    QByteArray newer = older;
    const qsizetype at = newer.toLower().indexOf("<body") + 1;
    QVERIFY(at > 0);
    newer[at] = newer.at(at) == 'b' ? 'B' : 'b';
    QVERIFY(writeFile(page, newer));
    QVERIFY(uploadTo(server).ok);
    QCOMPARE(fixture::readFile(server.serverFile(QStringLiteral("www/index.htm"))), newer);
    // The restore.
    QVERIFY(writeFile(page, older));
    QVERIFY(fixture::exec(QStringLiteral("DELETE FROM FtpUploads")));
    QVERIFY(fixture::exec(QStringLiteral("INSERT INTO FtpUploads SELECT * FROM sicherung")));
    const FtpPublisher::Result r = uploadTo(server);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n')));
    QCOMPARE(fixture::readFile(server.serverFile(QStringLiteral("www/index.htm"))), older);
    QCOMPARE(r.done, 1); // the page
    // Unchanged since, the server keeps it.
    QCOMPARE(uploadTo(server).done, 0);
}

void TestFtpPublish::serverCopyChangedBehindTheProgramIsSent_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("listsAtTheEnd"); // the upload of a changed page lists after its last rename
    // The server tells the page's facts with its rename: no listing after the files.
    QTest::newRow("facts with the rename") << QStringList() << false;
    QTest::newRow("server without MLST") << QStringList { "--reply", "MLST 500 Unknown command." } << true;
    QTest::newRow("server without MLSD") << QStringList { "--no-mlsd" } << true;
    // Read in lock-step: the page, the only file sent, is asked for with its rename all the same.
    QTest::newRow("one command per packet") << QStringList { "--one-command-per-packet", "drop" } << false;
}

// A page on the server replaced behind the program's back by one of the same size: the next
// upload sends it again, since the server lists it with another time than the upload that
// put it there. That upload learnt the time from the server itself, with the rename or from a
// listing at its end, in the form later listings give it: an unchanged site sends nothing.
void TestFtpPublish::serverCopyChangedBehindTheProgramIsSent()
{
    QFETCH(QStringList, faults);
    QFETCH(bool, listsAtTheEnd);
    FtpServerFixture server(faults);
    QString page;
    QVERIFY(uploadedThenPageChanged(server, &page));
    const qsizetype before = server.log().size();
    const FtpPublisher::Result changed = uploadTo(server);
    QVERIFY2(changed.ok, qPrintable(changed.problems.join(u'\n') + changed.reason));
    QCOMPARE(changed.done, 1); // the page
    checkServerHoldsTheSite(server);
    const QByteArray log = server.log().mid(before);
    const QByteArray afterFiles = log.mid(log.lastIndexOf("RNTO "));
    QCOMPARE(afterFiles.contains("MLSD") || afterFiles.contains("LIST"), listsAtTheEnd);
    // Every confirmation holds the server's facts, the page's and those of the first upload.
    QSqlQuery q(dbProjekt());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*), count(servergroesse), count(nullif(serverzeit, '')) FROM FtpUploads")));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toInt() > 1);
    QCOMPARE(q.value(1).toInt(), q.value(0).toInt());
    QCOMPARE(q.value(2).toInt(), q.value(0).toInt());
    QCOMPARE(uploadTo(server).done, 0);

    // The same size, other bytes, written two days before the page the upload made.
    const QString onServer = server.serverFile(QStringLiteral("www/index.htm"));
    QByteArray other = fixture::readFile(onServer);
    QCOMPARE(other, fixture::readFile(page));
    const qsizetype at = other.toLower().indexOf("<body") + 1;
    QVERIFY(at > 0);
    other[at] = other.at(at) == 'b' ? 'B' : 'b';
    const QDateTime written = QFileInfo(onServer).lastModified();
    QVERIFY(writeFile(onServer, other));
    QFile file(onServer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.setFileTime(written.addDays(-2), QFileDevice::FileModificationTime));
    file.close();
    const FtpPublisher::Result r = uploadTo(server);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    QCOMPARE(r.done, 1); // the page
    checkServerHoldsTheSite(server);
}

// The project and its export folder move: the register's rows go with the folder, so the next
// upload finds every file where it is and its confirmation still holds.
void TestFtpPublish::movedProjectKeepsItsConfirmations()
{
    FtpServerFixture server;
    QVERIFY(uploadTo(server).ok);
    const int confirmed = confirmationCount();
    QVERIFY(confirmed > 0);
    const QString moved = m_site->project.root() + QStringLiteral("/umgezogen/");
    QVERIFY(QDir().rename(m_site->project.exportFolder(), moved));
    FtpSiteConfig c = siteConfig();
    c.exportFolder = moved;
    FtpPublisher p(c);
    p.setAccess(server.access());
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n')));
    QCOMPARE(r.done, 0);
    QCOMPARE(confirmationCount(), confirmed);
}

// An upload whose files cannot be sent (the register names them in a folder that does not hold
// them) reports them and leaves what the server confirmed of them alone.
void TestFtpPublish::refusedFilesKeepTheirConfirmations()
{
    FtpServerFixture server;
    QVERIFY(uploadTo(server).ok);
    const int confirmed = confirmationCount();
    // The rows name another folder, which does not hold the files.
    const QString elsewhere = m_site->project.root() + QStringLiteral("/anderer/");
    QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("vok")));
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Dateien SET pfad = ? || substr(pfad, ?), ordner = NULL "
                                         "WHERE \"dateityp-id\" IN (1, 2)"),
                          { elsewhere, int(m_site->project.exportFolder().size()) + 1 }));
    FtpSiteConfig c = siteConfig();
    c.exportFolder = elsewhere;
    FtpPublisher p(c);
    p.setAccess(server.access());
    const FtpPublisher::Result refused = p.upload(false);
    QVERIFY(!refused.ok);
    QCOMPARE(confirmationCount(), confirmed);
    // Back where they are, nothing goes.
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Dateien SET pfad = ? || substr(pfad, ?), ordner = NULL "
                                         "WHERE \"dateityp-id\" IN (1, 2)"),
                          { m_site->project.exportFolder(), int(elsewhere.size()) + 1 }));
    const FtpPublisher::Result r = uploadTo(server);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n')));
    QCOMPARE(r.done, 0);
}

void TestFtpPublish::failingFileDoesNotStopTheOthers()
{
    // A large page registered among the pages, whose data connection the server cuts each time.
    const QString big = m_site->project.exportFolder() + QStringLiteral("gross.htm");
    QVERIFY(writeFile(big, QByteArray(8 << 20, 'x')));
    QCOMPARE(dateiindatenbank(big, 1), RegisterResult::Added);
    FtpServerFixture server({ "--abort", "gross.htm" });
    const FtpPublisher::Result r = uploadTo(server);
    QVERIFY(!r.ok);
    QVERIFY2(r.problems.size() == 1, qPrintable(r.problems.join(u'\n')));
    QVERIFY2(r.problems.first().startsWith("gross.htm: "), qPrintable(r.problems.first()));
    QCOMPARE(r.done, int(registered(QString()).size()) - 1);
    for (const Registered &f : registered(QString()))
        if (f.serverName != QLatin1String("gross.htm"))
            QCOMPARE(fixture::readFile(server.serverFile(QStringLiteral("www/") + (f.vok ? "vok/" : "") + f.serverName)),
                     fixture::readFile(f.diskPath));
    QVERIFY(!serverFiles(server, "www").contains("gross.htm"));
}

void TestFtpPublish::killedUploadResendsOnlyUnfinished()
{
    FtpServerFixture server({ "--stall", "bild1.jpg", "--stall-after", "10" });
    const QString project = m_site->project.root() + QStringLiteral("/projekt.db");
    closeProjectDb(); // the child writes the project
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GALVORA_FTP_UPLOAD_CHILD"),
               project + u'\n' + m_site->project.exportFolder() + u'\n' + QString::number(server.port()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(server.log().contains("STALLED"), 30000);
    QTest::qWait(1000); // more than the child takes to write what completed
    child.kill();
    QVERIFY(child.waitForFinished());
    QVERIFY(openProjectDb(project));
    QStringList completed = serverFiles(server, "www") + serverFiles(server, "www/vok");
    // Not the picture being sent when it was killed.
    completed.removeIf([](const QString &n) {
        return n.endsWith(".galvora-upload") || n == QLatin1String("bild1.jpg");
    });
    QVERIFY(completed.size() >= 5);

    QVERIFY(server.restart());
    const qsizetype before = server.log().size();
    const FtpPublisher::Result r = uploadTo(server);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    const QStringList again = storedNames(server.log().mid(before));
    for (const QString &name : completed)
        QVERIFY2(!again.contains(name), qPrintable(name + QStringLiteral(" sent again")));
    QVERIFY(again.contains("bild1.jpg"));
    checkServerHoldsTheSite(server);
}

void TestFtpPublish::renaming_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QByteArray>("command"); // what replaced the target on the second upload
    QTest::addColumn<bool>("note");
    QTest::newRow("renamed over the target") << QStringList {} << QByteArray("RNTO index.htm") << false;
    QTest::newRow("no rename over a file: target deleted first")
        << QStringList { "--no-rename-over" } << QByteArray("DELE index.htm") << false;
    QTest::newRow("no renaming: written directly, said once")
        << QStringList { "--no-rename" } << QByteArray("STOR index.htm\r") << true;
}

void TestFtpPublish::renaming()
{
    QFETCH(QStringList, faults);
    QFETCH(QByteArray, command);
    QFETCH(bool, note);
    FtpServerFixture server(faults);
    const FtpPublisher::Result first = uploadTo(server);
    QVERIFY2(first.ok, qPrintable(first.problems.join(u'\n')));
    QCOMPARE(first.notes.size(), note ? 1 : 0);
    const QString page = m_site->project.exportFolder() + QStringLiteral("index.htm");
    {
        QFile f(page);
        QVERIFY(f.open(QIODevice::Append));
        f.write("<!-- neu -->");
    }
    const qsizetype before = server.log().size();
    const FtpPublisher::Result second = uploadTo(server, true);
    QVERIFY2(second.ok, qPrintable(second.problems.join(u'\n')));
    QCOMPARE(second.notes.size(), note ? 1 : 0);
    QVERIFY2(server.log().mid(before).replace("\n", "\r\n").contains(command), server.log().mid(before).left(3000).constData());
    checkServerHoldsTheSite(server);
    if (note) {
        m_site->prompter.answers.enqueue(MsgBox::No);
        QVERIFY(!reportUpload(second));
        QCOMPARE(m_site->prompter.boxes.size(), 2); // the note, then message 31
        QVERIFY(m_site->prompter.boxes.first().text.contains(second.notes.first()));
    }
}

void TestFtpPublish::busyRenameKeepsTheLiveFiles_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("arrives"); // the new copies arrive in the end
    QTest::newRow("450 to RNTO once") << QStringList { "--busy-rnto", "1" } << true;
    QTest::newRow("450 to RNTO twice") << QStringList { "--busy-rnto", "2" } << true;
    QTest::newRow("450 to RNFR once") << QStringList { "--busy-rnfr", "1" } << true;
    QTest::newRow("450 to RNFR twice") << QStringList { "--busy-rnfr", "2" } << true;
    QTest::newRow("450 to every RNTO") << QStringList { "--busy-rnto", "-1" } << false;
    QTest::newRow("450 to every RNFR") << QStringList { "--busy-rnfr", "-1" } << false;
    QTest::newRow("no rename over a file, 450 to RNTO twice")
        << QStringList { "--no-rename-over", "--busy-rnto", "2" } << true;
}

void TestFtpPublish::busyRenameKeepsTheLiveFiles()
{
    // A rename the server refuses for now is tried again: the live file is never deleted
    // ahead of its replacement, nor written directly.
    QFETCH(QStringList, faults);
    QFETCH(bool, arrives);
    FtpServerFixture server;
    QVERIFY(uploadTo(server).ok);
    QHash<QString, QByteArray> live;
    for (const QString &folder : { QStringLiteral("www"), QStringLiteral("www/vok") })
        for (const QString &name : serverFiles(server, folder))
            live.insert(folder + u'/' + name, fixture::readFile(server.serverFile(folder + u'/' + name)));
    QVERIFY(live.size() > 2);
    const QString page = m_site->project.exportFolder() + QStringLiteral("index.htm");
    {
        QFile f(page);
        QVERIFY(f.open(QIODevice::Append));
        f.write("<!-- neu -->");
    }
    QVERIFY(server.restart(faults));
    const qsizetype before = server.log().size();
    const FtpPublisher::Result r = uploadTo(server, true);
    const QList<QByteArray> log = server.log().mid(before).split('\n');
    const bool deletesFirst = faults.contains(QStringLiteral("--no-rename-over"));
    QSet<QByteArray> stored;
    for (qsizetype i = 0; i < log.size(); ++i) {
        const QByteArray &line = log.at(i);
        if (line.startsWith("STOR ")) {
            QVERIFY2(line.endsWith(".galvora-upload"), line.constData()); // never written directly
            stored << line.mid(5, line.size() - 5 - 15);
        }
        if (!line.startsWith("DELE ") || line.endsWith(".galvora-upload"))
            continue;
        // A live file is deleted only where the server does not rename over it: right before
        // the rename of its complete copy.
        const QByteArray name = line.mid(5);
        QVERIFY2(deletesFirst, line.constData());
        QVERIFY2(stored.contains(name), line.constData());
        QCOMPARE(log.value(i + 1), "RNFR " + name + ".galvora-upload");
        QCOMPARE(log.value(i + 2), "RNTO " + name);
    }
    if (arrives) {
        QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
        QVERIFY(r.notes.isEmpty());
        checkServerHoldsTheSite(server);
        return;
    }
    // Refused every time: each file is reported with the server's reply, and the server still
    // holds every live file as it was.
    QVERIFY(!r.ok);
    QVERIFY2(r.problems.join(u'\n').contains(QLatin1String("450 Target busy")), qPrintable(r.problems.join(u'\n')));
    for (auto it = live.cbegin(); it != live.cend(); ++it)
        if (!isCornerPicture(it.key().section(u'/', -1)))
            QVERIFY2(fixture::readFile(server.serverFile(it.key())) == it.value(), qPrintable(it.key()));
}

void TestFtpPublish::busyServerIsNoWrongPassword_data()
{
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("limit");
    QTest::newRow("4 connections, 2 taken") << 4 << 2;
    QTest::newRow("3 connections, 1 taken") << 3 << 1;
}

void TestFtpPublish::busyServerIsNoWrongPassword()
{
    // A server that takes fewer connections than the session has: the connections that
    // logged in carry on, and the user learns what the server said.
    QFETCH(int, connections);
    QFETCH(int, limit);
    FtpServerFixture server({ "--max-logins", QString::number(limit) });
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    p.setConnections(connections);
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    QCOMPARE(r.message, 0);
    checkServerHoldsTheSite(server);
    QCOMPARE(r.notes.size(), 1);
    QVERIFY2(r.notes.first().contains(QLatin1String("530 Too many connections for this user.")), qPrintable(r.notes.first()));
    // The turned-away connections take no command and do not try again.
    QCOMPARE(server.log().count("PASS "), connections);
    checkNoPassword(server, r);
}

void TestFtpPublish::busyServerBeforeAnyLogin()
{
    // Another client holds the one connection the server takes: the connect says the server
    // is busy with its reply, not that the password is wrong (a typed one is kept).
    FtpServerFixture server({ "--max-logins", "1" });
    FtpSession other(server.access());
    QVERIFY(other.execute({ FtpCommand::ChangeFolder, QString(), {}, {} }).ok());
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    const FtpPublisher::Result r = p.connectServer();
    QVERIFY(!r.ok);
    QVERIFY2(r.message == FtpPublisher::serverBusyMessage, qPrintable(r.reason));
    QVERIFY2(r.reason.contains(QLatin1String("530 Too many connections")), qPrintable(r.reason));
    QVERIFY(!server.log().contains("MKD"));
    QVERIFY(!m_site->clock.waited.isEmpty()); // tried again after a pause, like a lost connection
    AktSprache = QStringLiteral("ENG");
    reportConnect(r);
    QCOMPARE(m_site->prompter.messageNumbers(), QList<int> { FtpPublisher::serverBusyMessage });
    const QString text = m_site->prompter.boxes.last().text;
    QVERIFY2(text.startsWith(QLatin1String("The server takes no further connection")), qPrintable(text));
    QVERIFY2(text.contains(r.reason), qPrintable(text));
    checkNoPassword(server, r);
}

void TestFtpPublish::identityDecidesWhatIsRead()
{
    FtpServerFixture server;
    QVERIFY(uploadTo(server).ok);
    const QString folder = m_site->project.exportFolder();
    // New bytes of the same length under the old time: the identity is unchanged, so the file
    // is not read again and not sent (as a mirror by size and time would not either).
    const QString kept = folder + QStringLiteral("index.htm");
    struct stat before;
    QVERIFY(::stat(QFile::encodeName(kept).constData(), &before) == 0);
    QByteArray bytes = fixture::readFile(kept);
    bytes[bytes.size() - 1] = bytes.back() == 'x' ? 'y' : 'x';
    {
        QFile f(kept);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    const timespec times[2] = { before.st_atim, before.st_mtim };
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(kept).constData(), times, 0) == 0);
    // A new identity with the same bytes: read, found unchanged, not sent; its new identity
    // is kept.
    const QString touched = folder + QStringLiteral("vok/bild1.jpg");
    const QByteArray picture = fixture::readFile(touched);
    QVERIFY(QFile::remove(touched));
    QVERIFY(writeFile(touched, picture));
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY(r.ok);
    QCOMPARE(r.done, 0);
    QVERIFY(fixture::readFile(server.serverFile("www/index.htm")) != bytes);
    QSqlQuery q(dbProjekt());
    QVERIFY(q.exec("SELECT groesse, zeitNs, inode FROM FtpUploads WHERE datei = 'bild1.jpg'"));
    QVERIFY(q.next());
    const FileIdentity now = fileIdentity(touched);
    QCOMPARE(q.value(0).toLongLong(), now.size);
    QCOMPARE(q.value(1).toLongLong(), now.modifiedNs);
    QCOMPARE(q.value(2).toULongLong(), now.inode);
}

namespace {
// The upload of the killed-process test, run in a child process of the test.
int uploadAsChild(const QString &spec)
{
    const QStringList parts = spec.split(u'\n');
    TestEnvironment env;
    if (parts.size() != 3 || !openProjectDb(parts.at(0)))
        return 2;
    FtpSiteConfig config;
    config.exportFolder = parts.at(1);
    config.remoteFolder = QStringLiteral("/www");
    FtpAccess access;
    access.host = QStringLiteral("127.0.0.1");
    access.port = parts.at(2).toInt();
    access.user = QStringLiteral("web");
    access.password = FtpServerFixture::password();
    FtpPublisher p(config);
    p.setAccess(access);
    return p.upload(false).ok ? 0 : 1;
}
} // namespace

bool TestFtpPublish::uploadedThenPageChanged(const FtpServerFixture &server, QString *page)
{
    if (!uploadTo(server).ok)
        return false;
    *page = m_site->project.exportFolder() + QStringLiteral("index.htm");
    QFile f(*page);
    return f.open(QIODevice::Append) && f.write("<!-- neu -->") > 0;
}

bool TestFtpPublish::exportRecoloured()
{
    ExportRequest recoloured = m_site->project.request();
    recoloured.settings.tabellenfarbe = QStringLiteral("123456");
    ExportJob job(recoloured);
    return job.run().succeeded();
}

void TestFtpPublish::cornersGoWhileConnecting()
{
    FtpServerFixture server;
    QVERIFY(uploadTo(server).ok);
    QVERIFY(exportRecoloured());
    const qsizetype before = server.log().size();
    const FtpPublisher::Result r = uploadTo(server); // connects first
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    // The four corner pictures, drawn anew, went once each, while the listings were taken, before
    // every other file.
    const QStringList sent = storedNames(server.log().mid(before));
    QCOMPARE(sent.filter(QRegularExpression("^ecke-.*\\.jpg$")).size(), 4);
    QCOMPARE(sent.mid(0, 4).filter(QRegularExpression("^ecke-.*\\.jpg$")).size(), 4);
    checkServerHoldsTheSite(server);
    // Unchanged since, they stay as the server has them; a changed page goes alone.
    QString page;
    const qsizetype later = server.log().size();
    QVERIFY(uploadedThenPageChanged(server, &page));
    QCOMPARE(storedNames(server.log().mid(later)), QStringList {});
    const qsizetype last = server.log().size();
    QCOMPARE(uploadTo(server).done, 1);
    QCOMPARE(storedNames(server.log().mid(last)), QStringList { "index.htm" });
}

void TestFtpPublish::cancelWhileConnectingStopsTheUpload()
{
    FtpServerFixture server;
    QVERIFY(uploadTo(server).ok);
    QVERIFY(exportRecoloured());
    const QString page = m_site->project.exportFolder() + QStringLiteral("index.htm");
    QVERIFY(server.restart({ "--slow", "ecke-", "--slow-seconds", "2" }));
    const qsizetype before = server.log().size();
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    // The abort button, pressed while the connect still works (listing, or the corner
    // pictures it sends): the changed page does not go after it.
    QTimer::singleShot(500, &p, [&] { p.cancel(); });
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY(r.cancelled);
    QVERIFY(!r.ok);
    QVERIFY(!storedNames(server.log().mid(before)).contains("index.htm"));
    QVERIFY(fixture::readFile(server.serverFile("www/index.htm")) != fixture::readFile(page));
}

void TestFtpPublish::serverReadingOneCommandAtATime_data()
{
    QTest::addColumn<QString>("rest"); // what the server does with the lines after the first of a read
    QTest::addColumn<int>("logins");
    // Never answered: the lines are sent again on the same connection.
    QTest::newRow("dropped") << "drop" << 1;
    // Answered one at each later read, so the server lags behind: once on a new connection.
    QTest::newRow("kept for the next read") << "keep" << 2;
}

void TestFtpPublish::serverReadingOneCommandAtATime()
{
    // The lines after an upload that go together (the renames, the next passive mode) are
    // answered only in part.
    QFETCH(QString, rest);
    QFETCH(int, logins);
    FtpServerFixture server({ "--one-command-per-packet", rest });
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    checkServerHoldsTheSite(server);
    const QByteArray log = server.log();
    // From then on one command, one reply: no reply time-out, no retry, no more lines held.
    QCOMPARE(log.count("USER "), logins);
    QVERIFY(m_site->clock.waited.isEmpty());
    QVERIFY2(log.count("DROPPED ") + log.count("KEPT ") <= 2, log.constData());
}

void TestFtpPublish::transientFailuresAreSentAgain_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::newRow("426 every third transfer") << QStringList { "--cut-every", "3" };
    QTest::newRow("connection reset every third transfer") << QStringList { "--reset-every", "3" };
}

void TestFtpPublish::transientFailuresAreSentAgain()
{
    QFETCH(QStringList, faults);
    FtpServerFixture server(faults);
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    QCOMPARE(r.done, int(registered(QString()).size()));
    checkServerHoldsTheSite(server);
    // Files arrived between the failures: no pause before a file goes again.
    QVERIFY(m_site->clock.waited.isEmpty());
}

void TestFtpPublish::closedWhileIdleIsMadeAgain()
{
    // The server closed the connection between the connect and the upload (its idle time-out,
    // a restart): the upload connects anew at once, without a pause or a retry.
    FtpServerFixture server;
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    QVERIFY(p.connectServer().ok);
    QVERIFY(server.restart());
    QSignalSpy statuses(&p, &FtpPublisher::statusChanged);
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    checkServerHoldsTheSite(server);
    QVERIFY(m_site->clock.waited.isEmpty());
    for (const QList<QVariant> &s : statuses)
        QVERIFY2(!s.at(0).toString().startsWith(QLatin1String("FTP: Versuch")), qPrintable(s.at(0).toString()));
}

void TestFtpPublish::longNamesPublish()
{
    // Names up to the 255 bytes a server takes; the temporary name must fit there too.
    const QString folder = m_site->project.exportFolder();
    QStringList names { QString(246, u'l') + QStringLiteral(".htm"), QString(123, u'ü') + QStringLiteral(".htm") };
    for (const QString &name : names) {
        QVERIFY(writeFile(folder + name, name.toUtf8()));
        QCOMPARE(dateiindatenbank(folder + name, 1), RegisterResult::Added);
    }
    FtpServerFixture server;
    const FtpPublisher::Result r = uploadTo(server);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    checkServerHoldsTheSite(server);
    for (const QByteArray &line : server.log().split('\n'))
        QVERIFY2(line.size() <= 5 + 255, line.constData());
}

void TestFtpPublish::latin1NamesOnTheServer()
{
    // The site's picture "Grüße.jpg" (UTF-8), and beside it on the server a file that reads the
    // same but whose name was stored in Latin-1.
    const QString picture = m_site->project.exportFolder() + QString::fromUtf8("vok/Grüße.jpg");
    QVERIFY(fixture::writePicture(picture, Qt::green));
    QCOMPARE(dateiindatenbank(picture, 2), RegisterResult::Added);
    FtpServerFixture server({ "--raw-names" });
    QVERIFY(uploadTo(server).ok);
    const QByteArray bytes = server.latin1File(QStringLiteral("www/vok"));
    QVERIFY(!bytes.isEmpty());
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    QVERIFY(p.connectServer().ok);
    QString name;
    for (const ListItem &i : p.items(FtpFolderKind::Vok))
        if (i.leftover)
            name = i.name;
    // Shown readably, and deleted under the server's own bytes.
    QCOMPARE(printableName(name), QString::fromUtf8("Grüße.jpg"));
    QVERIFY(p.serverPath(FtpFolderKind::Vok, name).endsWith(QString::fromUtf8("/www/vok/Grüße.jpg")));
    const FtpPublisher::Result r = p.deleteFiles(FtpFolderKind::Vok, { name });
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n')));
    QVERIFY(::access(bytes.constData(), F_OK) != 0);
    for (const ListItem &i : p.items(FtpFolderKind::Vok))
        QVERIFY(i.name != name);
    // The site's own picture is neither deleted nor taken for deleted.
    QCOMPARE(fixture::readFile(server.serverFile(QString::fromUtf8("www/vok/Grüße.jpg"))), fixture::readFile(picture));
    QSqlQuery q(dbProjekt());
    QVERIFY(q.exec(QString::fromUtf8("SELECT \"übertragen\" FROM Dateien WHERE \"dateityp-id\" = 2 AND dateiname = 'grüße'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

void TestFtpPublish::hugeListingIsRefused()
{
    // A folder of far more names than any site has: refused with a message, nothing recorded.
    FtpServerFixture server({ "--fake-entries", "150000" });
    QVERIFY(QDir().mkpath(server.serverFile("www/vok")));
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    const FtpPublisher::Result r = p.connectServer();
    QVERIFY(!r.ok);
    QCOMPARE(r.message, 35);
    QVERIFY2(r.reason.contains(QStringLiteral("zu lang")), qPrintable(r.reason));
    QCOMPARE(server.log().count("MLSD"), 2); // each folder's once, not again
    QSqlQuery q(dbProjekt());
    QVERIFY(q.exec("SELECT count(*) FROM Dateien WHERE \"dateityp-id\" IN (4, 5)"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QVERIFY(p.items(FtpFolderKind::Html).isEmpty());
}

void TestFtpPublish::loginFolderWithLineBreak_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("ok");
    // Below the login folder: it would have to go into a command line, and does not.
    QTest::newRow("relative folder") << QStringLiteral("seite") << false;
    // From the root: the login folder is not needed.
    QTest::newRow("absolute folder") << QStringLiteral("/www") << true;
}

void TestFtpPublish::loginFolderWithLineBreak()
{
    QFETCH(QString, folder);
    QFETCH(bool, ok);
    FtpServerFixture server({ "--pwd", QStringLiteral("kunde\rDELE index.htm") });
    FtpPublisher p(siteConfig(folder));
    p.setAccess(server.access());
    const FtpPublisher::Result r = p.upload(false);
    QCOMPARE(r.ok, ok);
    // No command line the server received holds a line break of the folder's name.
    QVERIFY2(!server.log().contains('\r'), server.log().constData());
    QVERIFY(!server.log().contains("DELE"));
    if (!ok) {
        QCOMPARE(r.message, 35);
        QVERIFY(!r.reason.contains(u'\r'));
    }
}

void TestFtpPublish::refusedOrBusyLogin_data()
{
    QTest::addColumn<QString>("reply");   // the server's reply to every PASS
    QTest::addColumn<int>("message");     // the connect's message
    QTest::addColumn<int>("logins");      // the PASS commands the server received
    // Wrong passwords in the words real servers use: one login, told as refused.
    QTest::newRow("login incorrect, closing connection") << "530 Login incorrect, closing connection." << 380 << 1;
    QTest::newRow("login incorrect") << "530 Login incorrect." << 380 << 1;
    QTest::newRow("authentication failed") << "530 Authentication failed." << 380 << 1;
    QTest::newRow("session limit named with a wrong password")
        << "530 Login authentication failed; this session is closed." << 380 << 1;
    // Busy servers in several languages: tried once more, then told as busy with their reply.
    QTest::newRow("too many connections") << "530 Too many connections for this user." << 382 << 2;
    QTest::newRow("maximum number of clients")
        << "530 Sorry, the maximum number of clients (5) for this user are already connected." << 382 << 2;
    QTest::newRow("French") << "530 Trop de connexions pour cet utilisateur, réessayez plus tard." << 382 << 2;
    QTest::newRow("German") << "530 Zu viele Verbindungen von Ihrer Adresse." << 382 << 2;
    QTest::newRow("Spanish") << "530 Demasiadas conexiones, inténtelo más tarde." << 382 << 2;
}

void TestFtpPublish::refusedOrBusyLogin()
{
    QFETCH(QString, reply);
    QFETCH(int, message);
    QFETCH(int, logins);
    FtpServerFixture server({ "--reply", QStringLiteral("PASS ") + reply });
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    p.setConnections(3);
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, message);
    QCOMPARE(server.log().count("PASS "), logins);
    // The server's own reply is shown, whichever it was.
    QVERIFY2(r.reason == reply, qPrintable(r.reason));
    QVERIFY(!server.log().contains("MKD"));
    AktSprache = QStringLiteral("ENG");
    reportConnect(r);
    QCOMPARE(m_site->prompter.messageNumbers(), QList<int> { message });
    QVERIFY2(m_site->prompter.boxes.last().text.contains(reply), qPrintable(m_site->prompter.boxes.last().text));
    checkNoPassword(server, r);
}

void TestFtpPublish::listingForms_data()
{
    QTest::addColumn<QString>("form");
    for (const char *form : { "de", "fr", "es", "it", "nl", "de-day-first", "fr-day-first", "iso", "full-iso", "numeric",
                              "no-group", "dos-12", "dos-24", "dos-24-short-year" })
        QTest::newRow(form) << QString::fromLatin1(form);
}

void TestFtpPublish::listingForms()
{
    // A server without MLSD whose LIST comes in a form of its own: every file is read, so the
    // second upload sends nothing and the server's own file is a leftover.
    QFETCH(QString, form);
    FtpServerFixture server({ "--no-mlsd", "--list-form", form });
    QVERIFY(QDir().mkpath(server.serverFile("www/alter ordner")));
    QVERIFY(writeFile(server.serverFile("www/alte seite.htm"), "alt"));
    const FtpPublisher::Result r = uploadTo(server);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    QVERIFY(r.notes.isEmpty());
    checkServerHoldsTheSite(server, { "alte seite.htm" });
    FtpPublisher again(siteConfig());
    again.setAccess(server.access());
    const FtpPublisher::Result second = again.upload(false);
    QVERIFY2(second.ok, qPrintable(second.problems.join(u'\n') + second.reason));
    QCOMPARE(second.done, 0);
    QCOMPARE(leftoversOf(again, FtpFolderKind::Html), QStringList { "alte seite.htm" });
    QCOMPARE(leftoversOf(again, FtpFolderKind::Vok), QStringList {});
}

void TestFtpPublish::unreadableListingLineIsNoFailedFile()
{
    // A line that is still of no form is told once, as a line of the listing: the run whose
    // files all arrived succeeds.
    const QString line = QStringLiteral("Ordner /www: 12 Einträge, Kontingent 80 %");
    FtpServerFixture server({ "--no-mlsd", "--list-line", line });
    const FtpPublisher::Result r = uploadTo(server);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    QVERIFY(r.problems.isEmpty());
    QCOMPARE(r.notes.size(), 1);
    QCOMPARE(r.notes.first().count(line), 2); // once for each folder listed
    QVERIFY(r.notes.first().contains(QStringLiteral("/www/: ") + line));
    QVERIFY(r.notes.first().contains(QStringLiteral("/www/vok/: ") + line));
    checkServerHoldsTheSite(server);
    // The upload after a connect does not tell it again; the connect did.
    FtpPublisher again(siteConfig());
    again.setAccess(server.access());
    const FtpPublisher::Result connected = again.connectServer();
    QVERIFY(connected.ok);
    QCOMPARE(connected.notes.size(), 1);
    QVERIFY(connected.refused.isEmpty());
    reportConnect(connected);
    QVERIFY(m_site->prompter.boxes.last().text.contains(line));
    const FtpPublisher::Result second = again.upload(false);
    QVERIFY2(second.ok, qPrintable(second.problems.join(u'\n')));
    QVERIFY(second.notes.isEmpty());
}

namespace {

// Counts the steps of SQLite's virtual machine on the project's connection: the work its
// statements do, whatever the machine's speed.
struct SqlSteps
{
    static int count(void *steps)
    {
        ++*static_cast<qint64 *>(steps);
        return 0;
    }
    explicit SqlSteps(QSqlDatabase db) : handle(*static_cast<sqlite3 *const *>(db.driver()->handle().data()))
    {
        sqlite3_progress_handler(handle, 64, &count, &steps);
    }
    ~SqlSteps() { sqlite3_progress_handler(handle, 0, nullptr, nullptr); }
    sqlite3 *handle;
    qint64 steps = 0;
};

} // namespace

void TestFtpPublish::deletingLeftoversGrowsWithTheirNumber()
{
    // Deleting n leftovers from a folder that lists them does work in proportion to n: four
    // times the leftovers take about four times the steps, not sixteen.
    QList<qint64> steps;
    for (const int n : { 400, 1600 }) {
        FtpServerFixture server;
        QVERIFY(QDir().mkpath(server.serverFile("www/vok")));
        for (int i = 0; i < n; ++i)
            QVERIFY(writeFile(server.serverFile(QStringLiteral("www/vok/alt-%1.jpg").arg(i))));
        FtpPublisher p(siteConfig());
        p.setAccess(server.access());
        QVERIFY(p.connectServer().ok);
        const QStringList leftovers = leftoversOf(p, FtpFolderKind::Vok);
        QCOMPARE(leftovers.size(), n);
        SqlSteps counted(dbProjekt());
        const FtpPublisher::Result r = p.deleteFiles(FtpFolderKind::Vok, leftovers);
        QVERIFY2(r.ok, qPrintable(r.problems.mid(0, 3).join(u'\n')));
        QCOMPARE(r.done, n);
        QCOMPARE(serverFiles(server, "www/vok"), QStringList {});
        for (const ListItem &i : p.items(FtpFolderKind::Vok))
            QVERIFY2(!i.name.startsWith(QLatin1String("alt-")), qPrintable(i.name));
        QSqlQuery q(dbProjekt());
        QVERIFY(q.exec("SELECT count(*) FROM Dateien WHERE \"dateityp-id\" = 5 AND dateiname LIKE 'alt-%'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        steps << counted.steps;
    }
    QVERIFY2(steps.at(1) < 6 * steps.at(0), qPrintable(QStringLiteral("%1 then %2 steps").arg(steps.at(0)).arg(steps.at(1))));
}

void TestFtpPublish::connectTimeRefusalsAreTriedAgain_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("epsv"); // the EPSV commands the server received, -1: not counted
    // A refusal for now of a command of the connect is tried again, as it is later.
    QTest::newRow("451 to USER once") << QStringList { "--reply", "USER:1 451 Local error, try again." } << -1;
    QTest::newRow("451 to PASS once") << QStringList { "--reply", "PASS:1 451 Local error, try again." } << -1;
    QTest::newRow("451 to TYPE once") << QStringList { "--reply", "TYPE:1 451 Local error, try again." } << -1;
    QTest::newRow("451 to PASV once")
        << QStringList { "--no-epsv", "--reply", "PASV:1 451 Local error, try again." } << -1;
    // Any refusal of EPSV: passive mode from then on, EPSV asked once.
    for (const char *reply : { "504 Not implemented for that parameter.", "522 Network protocol not supported.",
                               "425 Cannot open data connection.", "550 Not allowed.", "451 Local error.",
                               "421 Service not available." })
        QTest::newRow(reply) << QStringList { "--reply", QStringLiteral("EPSV ") + QString::fromLatin1(reply) } << 1;
}

void TestFtpPublish::connectTimeRefusalsAreTriedAgain()
{
    QFETCH(QStringList, faults);
    QFETCH(int, epsv);
    FtpServerFixture server(faults);
    const FtpPublisher::Result r = uploadTo(server);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    checkServerHoldsTheSite(server);
    if (epsv >= 0) {
        QCOMPARE(server.log().count("EPSV"), epsv);
        QVERIFY(server.log().contains("PASV"));
    }
}

void TestFtpPublish::refusedPwdMakesNoStrayFolder_data()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("550") << "550 PWD not allowed.";
    QTest::newRow("451") << "451 Local error.";
}

void TestFtpPublish::refusedPwdMakesNoStrayFolder()
{
    // The login folder is not known: the site folder below it, and its vok, are made and
    // entered from the login folder, never from a folder the session had entered.
    QFETCH(QString, reply);
    FtpServerFixture server({ "--reply", QStringLiteral("PWD ") + reply });
    FtpPublisher p(siteConfig(QStringLiteral("www")));
    p.setAccess(server.access());
    const FtpPublisher::Result r = p.upload(false);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    checkServerHoldsTheSite(server);
    QVERIFY(!QFileInfo::exists(server.serverFile("www/www")));
    QVERIFY(!QFileInfo::exists(server.serverFile("www/vok/vok")));
    QCOMPARE(QDir(server.serverFile("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "www" });
    // A second upload finds everything where the first put it.
    FtpPublisher again(siteConfig(QStringLiteral("www")));
    again.setAccess(server.access());
    const FtpPublisher::Result second = again.upload(false);
    QVERIFY2(second.ok, qPrintable(second.problems.join(u'\n')));
    QCOMPARE(second.done, 0);
    QVERIFY(!QFileInfo::exists(server.serverFile("www/www")));
}

void TestFtpPublish::refusedRenameDecidesForItsFileOnly_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QByteArray>("way"); // how the refused file reached its name
    QTest::newRow("RNTO refused once: that target deleted before its rename")
        << "RNTO:1 550 Rename over an existing file refused." << QByteArray("DELE ");
    QTest::newRow("RNFR refused once: that file written directly")
        << "RNFR:1 553 Rename not allowed." << QByteArray("STOR ");
}

void TestFtpPublish::refusedRenameDecidesForItsFileOnly()
{
    // One refusal for good of one file's rename: that file, after its complete copy arrived,
    // takes the other way; every file after it is renamed over its target again.
    QFETCH(QString, reply);
    QFETCH(QByteArray, way);
    FtpServerFixture server;
    QVERIFY(uploadTo(server).ok);
    QVERIFY(server.restart({ "--reply", reply }));
    const qsizetype before = server.log().size();
    const FtpPublisher::Result r = uploadTo(server, true);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    checkServerHoldsTheSite(server);
    const QList<QByteArray> log = server.log().mid(before).split('\n');
    int otherWay = 0, renamed = 0;
    for (qsizetype i = 0; i < log.size(); ++i) {
        const QByteArray &line = log.at(i);
        if (line.startsWith("RNTO "))
            ++renamed;
        if (!line.startsWith(way) || line.endsWith(".galvora-upload"))
            continue;
        ++otherWay;
        // Only after the complete copy was there and its rename refused.
        const QByteArray name = line.mid(way.size());
        QVERIFY2(log.mid(0, i).contains("STOR " + name + ".galvora-upload"), line.constData());
        QVERIFY2(log.mid(0, i).contains("RNFR " + name + ".galvora-upload"), line.constData());
    }
    QCOMPARE(otherWay, 1);
    QVERIFY2(renamed >= int(registered(QString()).size()) - 1, qPrintable(QString::number(renamed)));
    QCOMPARE(r.notes.size(), way == "STOR " ? 1 : 0);
}

// Pages whose file names hold capitals and umlauts: after the runs that follow the one that
// wrote them, the server's copies are no leftovers, nor is a name the server holds in other
// letters or with its umlaut decomposed.
void TestFtpPublish::pageFilesOfAnyLetterCaseAreNoLeftovers()
{
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = 'Kontakt.htm' WHERE id = '02'")));
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = ? WHERE id = '01'"), { QString::fromUtf8("Über-uns.htm") }));
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = 'Seite-*.htm' WHERE id = '03'")));
    QVERIFY(m_site->exportAgain());
    FtpServerFixture server;
    QVERIFY(uploadTo(server).ok);
    for (const char *name : { "Kontakt.htm", "Über-uns.htm", "Seite-03.htm" })
        QVERIFY2(QFile::exists(server.serverFile(QStringLiteral("www/") + QString::fromUtf8(name))), name);
    // The server holds one of them in other letters too, and one with a decomposed umlaut.
    QVERIFY(writeFile(server.serverFile(QStringLiteral("www/KONTAKT.HTM")), "k"));
    QVERIFY(writeFile(server.serverFile(QStringLiteral("www/") + QString::fromUtf8("Über-uns.htm").normalized(QString::NormalizationForm_D)), "u"));
    m_site->clock.advance(60000);
    QVERIFY(m_site->exportAgain());
    QVERIFY(QFile::exists(m_site->project.exportFolder() + QStringLiteral("Kontakt.htm")));
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    QVERIFY(p.connectServer().ok);
    QCOMPARE(leftoversOf(p, FtpFolderKind::Html), QStringList {});
}

// A file the user put at the name of a page deleted since stays in the folder, but the server
// still holds the deleted page: that copy is offered as a leftover (deleted only when the user
// says so); the user's own file elsewhere in the folder is not.
void TestFtpPublish::usersFileAtAGonePagesNameLeavesTheServerCopyALeftover()
{
    FtpServerFixture server;
    QVERIFY(uploadTo(server).ok);
    const QString folder = m_site->project.exportFolder();
    QVERIFY(writeFile(folder + QStringLiteral("07.htm"), "<p>meine eigene Seite</p>"));
    QVERIFY(writeFile(folder + QStringLiteral("eigen.htm"), "<p>eigen</p>"));
    QVERIFY(writeFile(server.serverFile(QStringLiteral("www/eigen.htm")), "<p>eigen</p>"));
    QVERIFY(fixture::exec(QStringLiteral("DELETE FROM Seite WHERE id = '07'")));
    m_site->clock.advance(60000);
    QVERIFY(m_site->exportAgain());
    QCOMPARE(fixture::readFile(folder + QStringLiteral("07.htm")), QByteArray("<p>meine eigene Seite</p>"));
    FtpPublisher p(siteConfig());
    p.setAccess(server.access());
    QVERIFY(p.connectServer().ok);
    QCOMPARE(leftoversOf(p, FtpFolderKind::Html), QStringList { "07.htm" });
    QVERIFY(QFile::exists(server.serverFile(QStringLiteral("www/07.htm"))));
}


int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString child = qEnvironmentVariable("GALVORA_FTP_UPLOAD_CHILD");
    if (!child.isEmpty())
        return uploadAsChild(child);
    TestFtpPublish test;
QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ftppublish.moc"

void TestFtpPublish::copiedProjectFolderPublishesItsSite_data()
{
    QTest::addColumn<bool>("allFiles");
    QTest::newRow("changed files") << false;
    QTest::newRow("all files") << true;
}

// The project folder (project file and export folder) copied to start a second site while the
// original stays: the copy is another project from its first run on, and its first upload, into
// a server folder of its own, sends its whole site; the original's rows and files stay its own.
void TestFtpPublish::copiedProjectFolderPublishesItsSite()
{
    QFETCH(bool, allFiles);
    FtpServerFixture server;
    QVERIFY(uploadTo(server).ok);
    const QString original = m_site->project.root() + QStringLiteral("/projekt.db");
    const QString place = m_site->project.root() + QStringLiteral("/zweite-seite/");
    QVERIFY(QDir().mkpath(place + QStringLiteral("site/vok")));
    for (const QString &name : QDir(m_site->project.exportFolder()).entryList(QDir::Files | QDir::Hidden))
        QVERIFY(QFile::copy(m_site->project.exportFolder() + name, place + QStringLiteral("site/") + name));
    const QString vok = m_site->project.exportFolder() + QStringLiteral("vok/");
    for (const QString &name : QDir(vok).entryList(QDir::Files | QDir::Hidden))
        QVERIFY(QFile::copy(vok + name, place + QStringLiteral("site/vok/") + name));
    const QString identity = projectIdentity();
    closeProjectDb();
    QVERIFY(QFile::copy(original, place + QStringLiteral("projekt.db")));
    QVERIFY(openProjectDb(place + QStringLiteral("projekt.db")));
    FtpSiteConfig c = siteConfig(QStringLiteral("www2"));
    c.exportFolder = place + QStringLiteral("site/");
    FtpPublisher p(c);
    p.setAccess(server.access());
    const FtpPublisher::Result r = p.upload(allFiles);
    QVERIFY2(r.ok, qPrintable(r.problems.join(u'\n') + r.reason));
    QVERIFY(projectIdentity() != identity);
    // The server folder holds every file of the copy's site.
    QStringList local = QDir(c.exportFolder).entryList(QDir::Files);
    local.removeAll(QStringLiteral(".galvora-sperre"));
    local.sort();
    QCOMPARE(serverFiles(server, "www2"), local);
    QCOMPARE(serverFiles(server, "www2/vok"), serverFiles(server, "www/vok"));
    // The original, opened again, still has its identity and its rows.
    closeProjectDb();
    QVERIFY(openProjectDb(original));
    QCOMPARE(projectIdentity(), identity);
    QVERIFY(!registered(QString()).isEmpty());
}
