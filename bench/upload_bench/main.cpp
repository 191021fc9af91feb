// upload_bench PROJECT EXPORT-FOLDER FTP-URL [--user NAME] [--imode] [--all] [--connections K]
//              [--plan] [--delete-leftovers] [--generate N]
//
// Publishes what the last export into EXPORT-FOLDER registered in the project file PROJECT
// (--imode: the i-mode site, the rows below EXPORT-FOLDER/imode/) to the host, port and folder
// of FTP-URL, through the program's own publishing code: connect, list, upload what the plan
// says (--all: everything). The folder of the address is taken from the login folder
// ("ftp://host/www"), or from the server's root when it begins with %2F ("ftp://host/%2Fwww").
// The password is read from GALVORA_FTP_PASSWORD; an address holding one is refused.
// --plan prints what would be sent, the server's leftovers and the server's names the listing
// refused ("refused" lines), and changes nothing;
// --delete-leftovers deletes the leftovers after the upload, as the delete button does;
// --generate N first writes a project of N pages and N/5 distinct pictures to PROJECT and
// exports it into EXPORT-FOLDER. Last line: "files=N seconds=S files_per_second=R" (files
// sent, time of connect and upload). Exits non-zero when a file failed.

#include "exportjob.h"
#include "ftppublisher.h"
#include "projectdb.h"
#include "projectgen.h"
#include "sitesettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextStream>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

int usage()
{
    err() << "usage: upload_bench PROJECT EXPORT-FOLDER FTP-URL [--user NAME] [--imode] [--all] [--connections K] "
             "[--plan] [--delete-leftovers] [--generate N]"
          << Qt::endl;
    return 2;
}

bool exportSite(const QString &folder)
{
    SiteSettings settings = SiteSettings::initial();
    const SiteSettingsLoad load = loadSiteSettings(dbProjekt(), settings);
    if (!load.ok) {
        err() << "cannot read the settings: " << load.error << Qt::endl;
        return false;
    }
    settings.exportpfad = folder;
    const QString header = readSetting(QStringLiteral("KopfHTML")).value_or(defaultHeaderHtml());
    ExportJob job(ExportRequest::fromSettings(settings, header, ExportRequest::Mode::WholeSite));
    const ExportResult result = job.run();
    if (!result.succeeded())
        err() << "export: " << result.statusText() << Qt::endl;
    return result.succeeded();
}

const char *folderName(FtpFolderKind kind) { return kind == FtpFolderKind::Html ? "html" : "vok"; }

} // namespace

int main(int argc, char **argv)
{
    // Only the export of --generate needs the GUI library's application object.
    bool generating = false;
    for (int i = 1; i < argc; ++i)
        generating = generating || qstrcmp(argv[i], "--generate") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app(generating ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    const QStringList args = QCoreApplication::arguments().mid(1);
    QString user;
    bool imode = false, all = false, planOnly = false, deleteLeftovers = false;
    int connections = 1, generate = 0;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        bool ok = true;
        if (a == QLatin1String("--user") && i + 1 < args.size())
            user = args.at(++i);
        else if (a == QLatin1String("--imode"))
            imode = true;
        else if (a == QLatin1String("--all"))
            all = true;
        else if (a == QLatin1String("--plan"))
            planOnly = true;
        else if (a == QLatin1String("--delete-leftovers"))
            deleteLeftovers = true;
        else if (a == QLatin1String("--connections") && i + 1 < args.size())
            connections = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--generate") && i + 1 < args.size())
            generate = args.at(++i).toInt(&ok);
        else if (a.startsWith(QLatin1String("--")))
            return usage();
        else
            positional << a;
        if (!ok)
            return usage();
    }
    if (positional.size() != 3 || connections < 1 || connections > 16 || generate < 0)
        return usage();
    if (generate > 0 && imode) {
        err() << "--generate writes and exports the site; the i-mode site is exported in the program" << Qt::endl;
        return 2;
    }
    const QString project = QFileInfo(positional.at(0)).absoluteFilePath();
    const QString folder = QFileInfo(positional.at(1)).absoluteFilePath() + QLatin1Char('/');

    const QUrl url(positional.at(2), QUrl::StrictMode);
    FtpAccess access;
    if (!url.isValid() || url.scheme() != QLatin1String("ftp") || url.host().isEmpty()) {
        err() << "not an ftp:// address: " << url.toString(QUrl::RemoveUserInfo) << Qt::endl;
        return 2;
    }
    if (!url.password().isEmpty()) {
        err() << "the address holds a password; give it in GALVORA_FTP_PASSWORD instead" << Qt::endl;
        return 2;
    }
    access.host = url.host();
    access.port = url.port(21);
    access.user = user.isEmpty() ? url.userName() : user;
    if (access.user.isEmpty())
        access.user = QStringLiteral("anonymous");
    access.password = qEnvironmentVariable("GALVORA_FTP_PASSWORD");

    if (generate > 0 && !generateProject(project, generate, qMax(1, generate / 5)))
        return 1;
    ProjectOpenError error;
    if (!openProjectDb(project, &error)) {
        err() << "cannot open " << project << ": " << error.text << Qt::endl;
        return 1;
    }
    if (generate > 0 && (!QDir().mkpath(folder) || !exportSite(folder))) {
        closeProjectDb();
        return 1;
    }

    FtpSiteConfig config;
    config.site = imode ? FtpSiteKind::IMode : FtpSiteKind::Site;
    config.exportFolder = folder;
    config.remoteFolder = url.path(QUrl::FullyDecoded).mid(1); // "/%2Fwww" decodes to "//www": from the root
    FtpPublisher publisher(config);
    publisher.setAccess(access);
    publisher.setConnections(connections);

    int failed = 0;
    QElapsedTimer timer;
    timer.start();
    const FtpPublisher::Result connected = publisher.connectServer();
    if (!publisher.isConnected()) {
        if (connected.message == FtpPublisher::loginRefusedMessage)
            err() << "connect: the server refused the login (user name or password wrong): ";
        else
            err() << "connect: ";
        err() << connected.reason << Qt::endl;
        closeProjectDb();
        return 1;
    }
    if (!connected.ok)
        err() << "connect: " << connected.reason << Qt::endl;
    err() << "connect and listings: " << timer.nsecsElapsed() / 1e9 << " s" << Qt::endl;
    if (planOnly) {
        const UploadPlan plan = publisher.plan(all);
        for (const LocalFile &f : plan.send)
            out() << "send " << folderName(f.folder) << ' ' << f.serverName << Qt::endl;
        for (const QString &p : plan.problems)
            out() << "problem " << p << Qt::endl;
        for (const QString &name : connected.refused)
            out() << "refused " << name << Qt::endl;
        for (FtpFolderKind kind : { FtpFolderKind::Html, FtpFolderKind::Vok })
            for (const ListItem &i : publisher.items(kind))
                if (i.leftover)
                    out() << "leftover " << publisher.serverPath(kind, i.name) << Qt::endl;
        out() << "send=" << plan.send.size() << " unchanged=" << plan.unchanged.size()
              << " refused=" << connected.refused.size() << Qt::endl;
        closeProjectDb();
        return plan.problems.isEmpty() ? 0 : 1;
    }
    const FtpPublisher::Result result = publisher.upload(all);
    const double seconds = timer.nsecsElapsed() / 1e9;
    for (const QString &p : result.problems)
        err() << "failed: " << p << Qt::endl;
    failed += int(result.problems.size());
    if (deleteLeftovers) {
        for (FtpFolderKind kind : { FtpFolderKind::Html, FtpFolderKind::Vok }) {
            QStringList names;
            for (const ListItem &i : publisher.items(kind))
                if (i.leftover)
                    names << i.name;
            if (names.isEmpty())
                continue;
            const FtpPublisher::Result deleted = publisher.deleteFiles(kind, names);
            for (const QString &p : deleted.problems)
                err() << "delete failed: " << p << Qt::endl;
            failed += int(deleted.problems.size());
            err() << "deleted " << deleted.done << " in " << publisher.serverPath(kind, QString()) << Qt::endl;
        }
    }
    closeProjectDb();
    std::printf("files=%d seconds=%.3f files_per_second=%.1f\n", result.done, seconds,
                seconds > 0 ? result.done / seconds : 0.0);
    return failed == 0 && result.ok ? 0 : 1;
}
