/*
 * Exports one page, the one named in the status panel, as a single-page run into a preview folder
 * under the data folder. It then opens the first written file and reports the result. The stored
 * header is used, or the default header when none is stored.
 */
#include "preview.h"

#include "apppaths.h"
#include "exportjob.h"
#include "exportmessages.h"
#include "projectdb.h"
#include "shell.h"

#include <QDir>

QString previewFolder() { return AppPaths::dataFolder() + QStringLiteral("/vorschau/"); }

ExportResult seitenvorschau(const SiteSettings &settings, const QString &statusPanelText, const QString &namenszusatz)
{
    QString id = statusPanelText;
    // Removing "ID:@" turns panel text such as "ID:@0102" into the page ID "0102"; text without
    // that marker is passed on unchanged as the ID.
    id.remove(QStringLiteral("ID:@"));
    const QString header = readSetting(QStringLiteral("KopfHTML")).value_or(defaultHeaderHtml());
    ExportRequest request = ExportRequest::fromSettings(settings, header, ExportRequest::Mode::SinglePage);
    request.pageId = id;
    request.namenszusatz = namenszusatz;
    request.exportFolder = previewFolder();
    // The folder is created before the job runs, because the job writes straight into it.
    QDir().mkpath(request.exportFolder);
    ExportJob job(request);
    const ExportResult result = job.run();
    if (!result.writtenFiles.isEmpty())
        shell().open(result.writtenFiles.first());
    reportExportResult(result);
    return result;
}
