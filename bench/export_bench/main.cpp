// export_bench PROJECT EXPORT-FOLDER [--layout INDEX] [--generate N] [--imode]
//
// Runs the whole-site export of the project file PROJECT into EXPORT-FOLDER headlessly, with
// the project's own settings but that export folder, and prints as its last line
// "pages=N seconds=S pages_per_second=R". --layout chooses the base-layout entry (0 the
// standard layout); --generate N first writes a synthetic project of N pages (four levels,
// pictures in the pages) to PROJECT; --imode runs the i-mode export (EXPORT-FOLDER/imode)
// instead. Exits non-zero when the run failed.

#include "apppaths.h"
#include "projectgen.h"
#include "exportjob.h"
#include "imodejob.h"
#include "layoutlist.h"
#include "projectdb.h"
#include "sitesettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

int usage()
{
    err() << "usage: export_bench PROJECT EXPORT-FOLDER [--layout INDEX] [--generate N] [--imode]" << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int layout = -2;
    int generate = 0;
    bool imode = false;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        bool ok = true;
        if (a == QLatin1String("--layout") && i + 1 < args.size())
            layout = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--generate") && i + 1 < args.size())
            generate = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--imode"))
            imode = true;
        else if (a.startsWith(QLatin1String("--")))
            return usage();
        else
            positional << a;
        if (!ok)
            return usage();
    }
    if (positional.size() != 2 || generate < 0)
        return usage();
    const QString project = QFileInfo(positional.at(0)).absoluteFilePath();
    const QString folder = QFileInfo(positional.at(1)).absoluteFilePath() + QLatin1Char('/');

    if (generate > 0 && !generateProject(project, generate, 40))
        return 1;

    ProjectOpenError error;
    if (!openProjectDb(project, &error)) {
        err() << "cannot open " << project << ": " << error.text << Qt::endl;
        return 1;
    }
    SiteSettings settings = SiteSettings::initial();
    const SiteSettingsLoad load = loadSiteSettings(dbProjekt(), settings);
    if (!load.ok) {
        err() << "cannot read the settings: " << load.error << Qt::endl;
        return 1;
    }
    settings.exportpfad = folder;
    if (!QDir().mkpath(folder)) {
        err() << "cannot create " << folder << Qt::endl;
        return 1;
    }
    const QString header = readSetting(QStringLiteral("KopfHTML")).value_or(defaultHeaderHtml());
    ExportRequest request = ExportRequest::fromSettings(settings, header, ExportRequest::Mode::WholeSite);
    if (layout != -2) {
        request.layoutIndex = layout;
        // The list as the base-layout box holds it: the built-in layouts, then the separator
        // and the user layouts (userLayoutEntries() begins with the separator).
        const QStringList entries = builtInLayouts() + userLayoutEntries();
        request.layoutEntry = layout >= 0 ? entries.value(layout) : QString();
        // The template layouts take their paging style from the settings; one must be chosen.
        if (settings.blaettern < 0)
            request.settings.blaettern = 0;
    }

    QElapsedTimer timer;
    ExportResult result;
    if (imode) {
        ImodeRequest imodeRequest;
        imodeRequest.settings = settings;
        ImodeExportJob job(imodeRequest);
        timer.start();
        result = job.run();
    } else {
        ExportJob job(request);
        timer.start();
        result = job.run();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;

    for (const ExportProblem &p : result.problems)
        err() << (p.severity == ExportProblem::Failure ? "failure: " : "warning: ") << p.text() << Qt::endl;
    for (const QString &m : result.missingFiles)
        err() << "missing: " << m << Qt::endl;
    err() << result.statusText() << Qt::endl;
    closeProjectDb();

    std::printf("pages=%d seconds=%.3f pages_per_second=%.1f\n", result.pagesWritten, seconds,
                seconds > 0 ? result.pagesWritten / seconds : 0.0);
    return result.succeeded() ? 0 : 1;
}
