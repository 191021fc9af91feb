// upload_bench PROJECT EXPORT-FOLDER FTP-URL [--user NAME] [--imode] [--all] [--connections K]
//              [--plan] [--delete-leftovers] [--generate N] [--changed-pages K]
//
// Publishes what the last export into EXPORT-FOLDER registered in the project file PROJECT
// (--imode: the i-mode site, the rows below EXPORT-FOLDER/imode/) to the host, port and folder
// of FTP-URL, through the program's own publishing code: connect, list, upload what the plan
// says (--all: everything). The folder of the address is taken from the login folder
// ("ftp://host/www"), or from the server's root when it begins with %2F ("ftp://host/%2Fwww").
// The password is read from GALVORA_FTP_PASSWORD; an address holding one is refused.
// --plan prints what would be sent, the server's leftovers and the server's names the listing
// refused ("refused" lines), and changes nothing;
// --delete-leftovers deletes the leftovers after the upload, as the delete button does, and
// prints "deleted=N delete_seconds=S" (the time of the deletions and their records) before the
// last line;
// --generate N first writes a project of N pages and N/5 distinct pictures to PROJECT and
// exports it into EXPORT-FOLDER; --changed-pages K first uploads (untimed), then changes the text
// of K pages, exports the site again (only changed files are written) and times the upload
// after that. Last line: "files=N seconds=S files_per_second=R" (files sent, time of connect
// and upload). Exits non-zero when a file failed.

#include "ftppublisher.h"
#include "projectdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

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
             "[--plan] [--delete-leftovers] [--generate N] [--changed-pages K]"
          << Qt::endl;
    return 2;
}

// Runs upload_bench_site beside this program with the project closed; false when it failed.
bool runSite(const QString &project, const QString &folder, const char *mode, int count)
{
    const QString reopen = dbProjektPfad();
    closeProjectDb();
    QProcess site;
    site.setProcessChannelMode(QProcess::ForwardedChannels);
    site.start(QCoreApplication::applicationDirPath() + QStringLiteral("/upload_bench_site"),
               { project, folder, QString::fromLatin1(mode), QString::number(count) });
    const bool ok = site.waitForFinished(-1) && site.exitStatus() == QProcess::NormalExit && site.exitCode() == 0;
    if (!ok)
        err() << "upload_bench_site " << mode << " failed" << Qt::endl;
    return (reopen.isEmpty() || openProjectDb(reopen)) && ok;
}

const char *folderName(FtpFolderKind kind) { return kind == FtpFolderKind::Html ? "html" : "vok"; }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QString user;
    bool imode = false, all = false, planOnly = false, deleteLeftovers = false;
    int connections = 1, generate = 0, changedPages = 0;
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
        else if (a == QLatin1String("--changed-pages") && i + 1 < args.size())
            changedPages = args.at(++i).toInt(&ok);
        else if (a.startsWith(QLatin1String("--")))
            return usage();
        else
            positional << a;
        if (!ok)
            return usage();
    }
    if (positional.size() != 3 || connections < 1 || connections > 16 || generate < 0 || changedPages < 0
        || (changedPages > 0 && planOnly))
        return usage();
    if ((generate > 0 || changedPages > 0) && imode) {
        err() << "--generate and --changed-pages export the site; the i-mode site is exported in the program"
              << Qt::endl;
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

    if (generate > 0 && !runSite(project, folder, "--generate", generate))
        return 1;
    ProjectOpenError error;
    if (!openProjectDb(project, &error)) {
        err() << "cannot open " << project << ": " << error.text << Qt::endl;
        return 1;
    }

    FtpSiteConfig config;
    config.site = imode ? FtpSiteKind::IMode : FtpSiteKind::Site;
    config.exportFolder = folder;
    config.remoteFolder = url.path(QUrl::FullyDecoded).mid(1); // "/%2Fwww" decodes to "//www": from the root
    if (changedPages > 0) {
        FtpPublisher first(config);
        first.setAccess(access);
        first.setConnections(connections);
        const FtpPublisher::Result r = first.upload(all);
        err() << "first upload: " << r.done << " files" << Qt::endl;
        if (!r.ok || !runSite(project, folder, "--change-pages", changedPages)) {
            for (const QString &p : r.problems)
                err() << "failed: " << p << Qt::endl;
            closeProjectDb();
            return 1;
        }
        all = false;
    }

    FtpPublisher publisher(config);
    publisher.setAccess(access);
    publisher.setConnections(connections);

    int failed = 0;
    QElapsedTimer timer;
    timer.start();
    // An upload connects by itself (and reads the local files once).
    const FtpPublisher::Result connected = planOnly ? publisher.connectServer() : publisher.upload(all);
    if (!publisher.isConnected()) {
        if (connected.message == FtpPublisher::loginRefusedMessage)
            err() << "connect: the server refused the login (user name or password wrong): ";
        else
            err() << "connect: ";
        err() << connected.reason << Qt::endl;
        closeProjectDb();
        return 1;
    }
    if (planOnly && !connected.ok)
        err() << "connect: " << connected.reason << Qt::endl;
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
    const FtpPublisher::Result &result = connected;
    const double seconds = timer.nsecsElapsed() / 1e9;
    for (const QString &p : result.problems)
        err() << "failed: " << p << Qt::endl;
    failed += int(result.problems.size());
    if (deleteLeftovers) {
        int deletedFiles = 0;
        QElapsedTimer deleting;
        deleting.start();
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
            deletedFiles += deleted.done;
        }
        const double deleteSeconds = deleting.nsecsElapsed() / 1e9;
        std::printf("deleted=%d delete_seconds=%.3f\n", deletedFiles, deleteSeconds);
    }
    closeProjectDb();
    std::printf("files=%d seconds=%.3f files_per_second=%.1f\n", result.done, seconds,
                seconds > 0 ? result.done / seconds : 0.0);
    return failed == 0 && result.ok ? 0 : 1;
}
