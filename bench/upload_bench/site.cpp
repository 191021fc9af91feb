// upload_bench_site PROJECT EXPORT-FOLDER (--generate N | --change-pages K)
//
// The site side of upload_bench, in a program of its own so that upload_bench loads only what
// an upload needs: --generate N writes a project of N pages and N/5 distinct pictures to
// PROJECT and exports it into EXPORT-FOLDER; --change-pages K adds a paragraph to the text of K
// pages of type 1 (spread over the site, a new text every time) and exports the site again,
// which writes only the files that changed. Exits non-zero when something failed.

#include "exportjob.h"
#include "projectdb.h"
#include "projectgen.h"
#include "sitesettings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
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

bool changePages(int count)
{
    QList<PageRecord> pages;
    for (const PageRecord &p : allPages())
        if (p.id != QLatin1String("00") && p.typ() == 1)
            pages << p;
    if (pages.size() < count) {
        err() << "the project has only " << pages.size() << " pages to change" << Qt::endl;
        return false;
    }
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    for (int i = 0; i < count; ++i) {
        PageRecord page = pages.at(int(qint64(i) * pages.size() / count));
        page.html = page.html.value_or(QString()) + QStringLiteral("<p>Geändert ") + stamp + QStringLiteral("</p>");
        QString error;
        if (writePage(page, &error) != PageWriteResult::Written) {
            err() << "cannot change page " << page.id << ": " << error << Qt::endl;
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    bool ok = false;
    const int count = args.size() == 4 ? args.at(3).toInt(&ok) : 0;
    const QString mode = args.value(2);
    if (!ok || count <= 0 || (mode != QLatin1String("--generate") && mode != QLatin1String("--change-pages"))) {
        err() << "usage: upload_bench_site PROJECT EXPORT-FOLDER (--generate N | --change-pages K)" << Qt::endl;
        return 2;
    }
    const QString project = QFileInfo(args.at(0)).absoluteFilePath();
    const QString folder = QFileInfo(args.at(1)).absoluteFilePath() + QLatin1Char('/');
    const bool generate = mode == QLatin1String("--generate");
    if (generate && !generateProject(project, count, qMax(1, count / 5)))
        return 1;
    ProjectOpenError error;
    if (!openProjectDb(project, &error)) {
        err() << "cannot open " << project << ": " << error.text << Qt::endl;
        return 1;
    }
    const bool done = generate ? QDir().mkpath(folder) && exportSite(folder) : changePages(count) && exportSite(folder);
    closeProjectDb();
    return done ? 0 : 1;
}
