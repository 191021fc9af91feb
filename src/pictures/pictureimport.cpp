#include "pictureimport.h"

#include "filebatch.h"
#include "files.h"
#include "globals.h"
#include "projectdb.h"
#include "vokrecord.h"

#include <QDir>
#include <QFileInfo>

PictureImport::PictureImport(const ImportRequest &request, QObject *parent) : QObject(parent), m_request(request)
{
    m_request.style.vokFolder = m_request.exportFolder + QStringLiteral("vok/");
}

PictureImport::~PictureImport() = default;

QString PictureImport::markedEntry(const QString &target, ImportRequest::Mode mode)
{
    return target
        + (mode == ImportRequest::ThisPage
               ? inLanguage(AktSprache, QStringLiteral("   --   Bild auf Seite eingefügt!"),
                            QStringLiteral("   --   picture inserted on the page!"))
               : inLanguage(AktSprache, QStringLiteral("   --   untergeordnete Seite"), QStringLiteral("   --   sub-page")));
}

bool PictureImport::isRunning() const { return m_job && m_job->isRunning(); }

void PictureImport::cancel()
{
    if (m_job)
        m_job->cancel();
}

PictureImport::Refusal PictureImport::start()
{
    const ImportRequest &r = m_request;
    // A view of a project writes no picture and no page.
    if (projectReadOnly())
        return ProjectView;
    if (r.sources.isEmpty())
        return Nothing;
    if (r.sources.size() > kMaxPictures)
        return TooMany;
    ImportNaming naming = r.naming;
    if (naming.convert) {
        naming.maxSize = parsePictureSize(r.sizeText);
        if (naming.maxSize <= 0)
            return BadSize;
    }
    if (r.exportFolder.isEmpty())
        return NoExportFolder;
    // The page key: "@" + ID; the home page, or no page, puts new pages on the top level and
    // gives the file-name prefix "i_".
    QString parentId = r.nodeKey.startsWith(QLatin1Char('@')) ? r.nodeKey.mid(1) : QString();
    if (parentId == QLatin1String("00"))
        parentId.clear();
    const QString prefixSource = parentId.isEmpty() ? QStringLiteral(";") : parentId;
    SubPageIds ids;
    if (r.mode == ImportRequest::SubPages) {
        ids = planSubPageIds(parentId, int(r.sources.size()),
                             [](const QString &id) { return pageRowCount(id) > 0; });
        if (ids.tooDeep)
            return TooDeep;
    }
    // The export folder is opened once and vok made or opened in it without following a link;
    // every picture and the record are written through it.
    QString folderError;
    m_folders = openPictureFolders(m_request.style.vokFolder, &folderError);
    m_record = std::make_unique<VokRecord>(m_request.style.vokFolder);
    PicturePlanner planner(m_request.style.vokFolder, *m_record, naming);
    // In the sub-page mode a picture's names carry the ID of the page it goes on; one that
    // cannot be read takes no number, so the next picture's page and prefix stay together.
    qsizetype nextId = 0;
    for (const QString &source : r.sources) {
        if (r.mode == ImportRequest::ThisPage) {
            planner.plan(source, prefixSource);
            continue;
        }
        if (nextId >= ids.ids.size()) {
            m_full = ids.full;
            m_leftOut << source;
            continue;
        }
        const PicturePlan &p = planner.plan(source, ids.ids.at(nextId));
        m_planPages << (p.action == PicturePlan::Failed ? QString() : ids.ids.at(nextId++));
    }
    m_plans = planner.plans();
    m_html = std::make_unique<PagePictureHtml>(m_request.style);

    ConversionSettings settings;
    settings.vokFolder = m_request.style.vokFolder;
    settings.maxSize = naming.maxSize;
    settings.compressionFactor = naming.compressionFactor;
    settings.shadow = r.shadow;
    settings.background = r.background;
    settings.folders = m_folders;
    m_job = std::make_unique<PictureJob>(m_plans, settings, r.threads);
    connect(m_job.get(), &PictureJob::progress, this, &PictureImport::progress);
    connect(m_job.get(), &PictureJob::pictureReady, this, &PictureImport::apply);
    connect(m_job.get(), &PictureJob::finished, this, &PictureImport::end);
    m_job->start();
    return Started;
}

void PictureImport::apply(int index, const PictureResult &result)
{
    const PicturePlan &plan = m_plans.at(index);
    if (!result.ok) {
        if (result.cancelled)
            m_leftOut.append(plan.source);
        else
            m_failures.append(result.error.isEmpty() ? plan.source : result.error);
        emit entryDone(index, false, QString());
        return;
    }
    // What the import wrote is recorded as made from its source, so neither an export nor a
    // later import takes it for a plain copy of the source.
    if (plan.action == PicturePlan::Convert || plan.action == PicturePlan::Keep)
        m_record->setConversion(result.converted, plan.canonicalSource);
    else if (plan.action == PicturePlan::Copy)
        m_record->setCopy(result.converted, plan.canonicalSource);
    if (result.target != result.converted)
        m_record->setConversion(result.target, plan.canonicalSource);

    InsertedPicture picture;
    picture.sourcePath = plan.source;
    picture.target = result.target;
    QString folder, base, ext;
    SplitPath(result.converted, folder, base, ext);
    if (m_request.mode == ImportRequest::ThisPage) {
        picture.altText = (m_request.shadow ? base : plan.baseName).trimmed().toLower();
        m_html->add(picture);
    } else {
        picture.altText = (m_request.shadow ? base : plan.baseName).trimmed();
        PageRecord page;
        // The page its names were made for (a picture that fails only while it is converted
        // leaves its number unused).
        page.id = m_planPages.at(index);
        page.ueberschrift = plan.baseName.trimmed();
        page.html = subPagePictureHtml(m_request.style, picture, plan.baseName.trimmed());
        page.dateiname = QStringLiteral("*.htm");
        QString error;
        if (writePage(page, &error) != PageWriteResult::Written) {
            m_failures.append(QStringLiteral("%1: %2").arg(plan.source, error));
            emit entryDone(index, false, QString());
            return;
        }
        m_madePages.append(page.id);
    }
    ++m_inserted;
    if (!result.damage.isEmpty())
        m_damaged.append(result.damage);
    emit entryDone(index, true, markedEntry(result.target, m_request.mode));
}

void PictureImport::end(bool cancelled)
{
    if (m_request.mode == ImportRequest::ThisPage)
        m_pageHtml = m_html->finish();
    QString error;
    // Without the export folder nothing was written, and there is nothing to record.
    bool saved = !m_folders || m_record->save(&error, m_folders.get());
    if (saved && m_folders) {
        const QList<FileBatch::Failure> failures = m_folders->commit();
        saved = failures.isEmpty() && m_folders->committed();
        if (!failures.isEmpty())
            error = failures.first().error;
    }
    if (!saved)
        m_failures.append(QStringLiteral("%1%2: %3")
                              .arg(m_request.style.vokFolder, VokRecord::recordFileName(), error));
    emit finished(cancelled);
}
