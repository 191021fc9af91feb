// export_bench PROJECT EXPORT-FOLDER [--layout INDEX] [--generate N] [--imode] [--changed] [--repeat K]
//
// Runs the whole-site export of the project file PROJECT into EXPORT-FOLDER headlessly, with
// the project's own settings but that export folder, and prints as its last line
// "pages=N seconds=S pages_per_second=R". --layout chooses the base-layout entry (0 the
// standard layout); --generate N first writes a synthetic project of N pages (four levels,
// pictures in the pages) to PROJECT; --imode runs the i-mode export (EXPORT-FOLDER/imode)
// instead. --changed exports the home page and the pages changed since the last run, as the
// export window's second mode does; before each run one page is marked as changed one second
// after the last run. --repeat K runs K times and prints a line per run and the median last.
// Exits non-zero when a run failed.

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

#include <algorithm>
#include <cstdio>

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

bool exec(QSqlQuery &q)
{
    if (q.exec())
        return true;
    err() << "SQL: " << q.lastError().text() << Qt::endl;
    return false;
}

// Marks one page (the one in the middle of the ID order) as changed one second after the last
// run, so that a run of the changed pages has it to write.
bool touchOnePage()
{
    const std::optional<QString> last = readSetting(QStringLiteral("lastgendate"));
    if (!last)
        return true;
    QSqlQuery q(dbProjekt());
    if (!q.exec(QStringLiteral("SELECT id FROM Seite ORDER BY id")))
        return exec(q);
    QStringList ids;
    while (q.next())
        ids << q.value(0).toString();
    if (ids.isEmpty())
        return true;
    q.prepare(QStringLiteral("UPDATE Seite SET changingdate = ? WHERE id = ?"));
    q.addBindValue(dbDateText(dbDateValue(*last).addSecs(1)));
    q.addBindValue(ids.at(ids.size() / 2));
    return exec(q);
}

int usage()
{
    err() << "usage: export_bench PROJECT EXPORT-FOLDER [--layout INDEX] [--generate N] [--imode] [--changed] "
             "[--repeat K]"
          << Qt::endl;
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
    int repeat = 1;
    bool changed = false;
    bool imode = false;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        bool ok = true;
        if (a == QLatin1String("--layout") && i + 1 < args.size())
            layout = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--generate") && i + 1 < args.size())
            generate = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--repeat") && i + 1 < args.size())
            repeat = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--changed"))
            changed = true;
        else if (a == QLatin1String("--imode"))
            imode = true;
        else if (a.startsWith(QLatin1String("--")))
            return usage();
        else
            positional << a;
        if (!ok)
            return usage();
    }
    if (positional.size() != 2 || generate < 0 || repeat < 1)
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
    ExportRequest request = ExportRequest::fromSettings(
        settings, header, changed ? ExportRequest::Mode::ChangedPages : ExportRequest::Mode::WholeSite);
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

    QList<double> times;
    int pages = 0;
    bool succeeded = true;
    for (int run = 0; run < repeat; ++run) {
        if (changed && !touchOnePage())
            return 1;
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
        if (repeat > 1)
            std::printf("run=%d pages=%d seconds=%.3f\n", run + 1, result.pagesWritten, seconds);
        times << seconds;
        pages = result.pagesWritten;
        succeeded = succeeded && result.succeeded();
    }
    closeProjectDb();

    std::sort(times.begin(), times.end());
    const qsizetype mid = times.size() / 2;
    const double seconds = times.size() % 2 ? times.at(mid) : (times.at(mid - 1) + times.at(mid)) / 2;
    std::printf("pages=%d seconds=%.3f pages_per_second=%.1f\n", pages, seconds, seconds > 0 ? pages / seconds : 0.0);
    return succeeded ? 0 : 1;
}
