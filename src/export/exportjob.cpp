#include "exportjob.h"

#include "basketpages.h"
#include "exportrules.h"
#include "fileregister.h"
#include "files.h"
#include "folderlock.h"
#include "supportfiles.h"

#include "generator.h"

#include "windows1252.h"
#include "apppaths.h"
#include "clock.h"
#include "pagepaths.h"
#include "prompter.h"
#include "projectdb.h"
#include "sha256.h"
#include "standardlayout.h"
#include "voklocaliser.h"
#include "uilanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <algorithm>

namespace {

const QString kStageRead = QStringLiteral("Projekt lesen");
const QString kStageTree = QStringLiteral("Seitenbaum");
const QString kStageWrite = QStringLiteral("Schreiben");
const QString kStageEnd = QStringLiteral("Abschluss");

// The time to the second, as seconds since the epoch (rounded down). Each call converts the
// time once; the selection computes it once per page, not per comparison.
qint64 toSeconds(const QDateTime &t)
{
    const qint64 ms = t.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((999 - ms) / 1000);
}

// The file a page writes in the layout (0: the standard layout; else as the template generator
// names it).
QString siteFileName(int layout, const QString &id, const std::optional<QString> &dateiname,
                     const QString &namenszusatz)
{
    if (layout == 0)
        return PagePaths::fileName(id, dateiname);
    const PageRow row { id, QString(), QString(), {}, dateiname.value_or(QString()), QString(), {} };
    return TemplateGenerator::outputFileName(row, namenszusatz);
}

// The settings row that keeps the page tree of the last complete run (pageTreeMark).
const QString kTreeMarkSetting = QStringLiteral("lastgentree");
// The settings row that keeps the export folder of the last complete run (cleaned, without a
// trailing "/"): lastgendate and lastgentree tell what that folder holds, not another one.
const QString kTreeFolderSetting = QStringLiteral("lastgenordner");

// The settings row that keeps the mark of the last complete run, which the export folder's
// record keeps too (FolderOwnership::lastRun): where they differ, the folder is not as that run
// left it.
const QString kRunMarkSetting = QStringLiteral("lastgenlauf");

// A file the register lists in the export folder or its vok that is no longer there ("" when
// every one is): a run of changed pages would leave it missing.
QString missingRegisteredFile(const RegisteredFiles &registered, const QString &exportFolder)
{
    const QString folder = QDir::cleanPath(exportFolder) + u'/';
    const QString key = folder.toLower();
    QHash<QString, QSet<QString>> present; // "" or "vok/" -> names there, lower case
    for (const QString &sub : { QString(), QStringLiteral("vok/") }) {
        QSet<QString> &names = present[sub];
        for (const QString &name : QDir(folder + sub).entryList(QDir::Files | QDir::Hidden | QDir::System))
            names.insert(name.toLower());
    }
    for (const QString &path : registered.ownPaths()) {
        if (!path.startsWith(key))
            continue;
        const QString rest = path.mid(key.size());
        const QString sub = rest.startsWith(QLatin1String("vok/")) ? QStringLiteral("vok/") : QString();
        const QString name = rest.mid(sub.size());
        if (name.contains(u'/'))
            continue;
        if (!present.value(sub).contains(name))
            return folder + sub + name;
    }
    return QString();
}

// What every page's menu, paging and file depend on, as one SHA-256: the layout, and each page's
// ID, heading, type, file pattern and file name, in tree order. A move, deletion, rename or
// addition of a page changes it.
QString pageTreeMark(const ExportPageTree &tree, const QStringList &siteFiles, const ExportRequest &request)
{
    Sha256 hash;
    // Each text as its UTF-16 code units, ended by a unit no text holds.
    auto add = [&hash](const QString &text) {
        hash.addData(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
        hash.addData("\xff\xff", 2);
    };
    add(QString::number(request.layoutIndex));
    add(request.layoutEntry);
    add(request.namenszusatz);
    qsizetype i = 0;
    for (const ExportPage &p : tree.pages()) {
        add(p.id);
        add(p.heading);
        add(p.type ? QString::number(*p.type) : QString());
        add(p.dateiname ? QStringLiteral("=") + *p.dateiname : QString());
        add(siteFiles.value(i++));
    }
    return QString::fromLatin1(hash.hexResult());
}

// The line a run of changed pages that writes every page reports; known: the page tree of the
// last run is known (else it was made by an earlier version, or never completed).
QString treeChangedText(bool known)
{
    if (!known)
        return uiText(QStringLiteral("Der Seitenbaum des letzten Exports ist nicht bekannt; darum wurden alle Seiten "
                                     "geschrieben, nicht nur die neuen."),
                      QStringLiteral("The page tree of the last export is not known, so every page was written, not "
                                     "only the new ones."));
    return uiText(QStringLiteral("Seit dem letzten Export wurden Seiten verschoben, gelöscht, umbenannt oder "
                                 "hinzugefügt; darum wurden alle Seiten geschrieben, nicht nur die neuen."),
                  QStringLiteral("Pages were moved, deleted, renamed or added since the last export, so every page "
                                 "was written, not only the new ones."));
}

// The line a run of changed pages that writes every page reports when the last complete run went
// into another folder, or its folder is not known.
QString folderChangedText()
{
    return uiText(QStringLiteral("Der letzte vollständige Export ging nicht in diesen Exportordner; darum wurden alle "
                                 "Seiten geschrieben, nicht nur die neuen."),
                  QStringLiteral("The last complete export did not go into this export folder, so every page was "
                                 "written, not only the new ones."));
}

} // namespace

ExportPage exportPageFrom(PageRecord r)
{
    ExportPage p;
    p.id = std::move(r.id);
    p.heading = std::move(r.ueberschrift);
    p.html = std::move(r.html);
    p.type = r.seitentypId;
    p.dateiname = std::move(r.dateiname);
    p.script = std::move(r.script);
    p.changingdate = r.changingdate;
    // A time an earlier version kept without zone names its moment only in the zone it was saved
    // in, which the computer may have left for one further east: the page counts as changed as
    // late as that local time can be anywhere (twelve hours west of UTC), so that a run of
    // changed pages leaves no edit out.
    if (r.changingdateWithoutZone && p.changingdate.isValid()) {
        const QDateTime local = p.changingdate.toLocalTime();
        p.changingdate = QDateTime(local.date(), local.time(), Qt::UTC).addSecs(12 * 3600);
    }
    return p;
}

// ---- ExportContext ----

ExportContext::ExportContext(ExportJob *job, ExportRequest request) : m_job(job), m_request(std::move(request))
{
    auto folderPath = [](const QString &text) {
        QString f = QDir::fromNativeSeparators(text.trimmed());
        if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
            f += QLatin1Char('/');
        return f;
    };
    m_folder = folderPath(m_request.exportFolder);
    m_documentFolder = m_folder;
    if (m_request.isPreview() && QFileInfo(folderPath(m_request.settings.exportpfad)).isDir())
        m_documentFolder = folderPath(m_request.settings.exportpfad);
    m_result.basisUrl = m_request.settings.basisUrl;
}

ExportContext::~ExportContext() = default;

namespace {
thread_local QList<ExportProblem> *t_deferredProblems = nullptr;
}

ExportContext::DeferredProblems::DeferredProblems(QList<ExportProblem> *list) : m_previous(t_deferredProblems)
{
    t_deferredProblems = list;
}

ExportContext::DeferredProblems::~DeferredProblems() { t_deferredProblems = m_previous; }

bool ExportContext::cancelled() const { return m_job->isCancelled(); }

bool ExportContext::beginPage(const ExportPage &page, const QString &fileName)
{
    return beginPage(QStringLiteral("ID:") + page.id + QStringLiteral(" - ") + fileName + QStringLiteral(": ")
                     + page.heading);
}

bool ExportContext::beginPage(const QString &statusText)
{
    if (cancelled())
        return false;
    ++m_pageIndex;
    emit m_job->pageStarted(m_pageIndex, int(m_selection.size()), statusText);
    if (m_job->m_yield)
        m_job->m_yield();
    return !cancelled();
}

std::shared_ptr<ExportContext::PageFile> ExportContext::reservePageFile(const QString &fileName, bool home)
{
    auto file = std::make_shared<PageFile>();
    file->path = m_folder + fileName;
    file->slot = m_batch.reserve(file->path);
    file->home = home;
    m_writes.push_back(file);
    return file;
}

void ExportContext::writePageFile(PageFile &file, const QString &text)
{
    QString marked = text;
    markPage(marked, m_identity);
    file.ok = m_batch.write(file.slot, encodePage(marked), &file.error);
}

void ExportContext::finishWrites()
{
    for (const std::shared_ptr<PageFile> &w : m_writes) {
        if (!w->ok) {
            addProblem(ExportProblem::Failure, kStageWrite, w->path, w->error);
            continue;
        }
        registerFile(w->path, 1);
        m_result.writtenFiles << w->path;
        ++m_result.pagesWritten;
        if (w->home)
            m_result.startPageFile = w->path;
    }
    m_writes.clear();
}

void ExportContext::commitFiles()
{
    // The register vouches for the run's files before the first is renamed.
    if (m_replaceable)
        m_batch.setBeforeRenames([this](const QList<FileBatch::Placement> &placements) {
            const QString problem = recordBeforeRenames(placements, m_register, *m_replaceable, m_folder);
            return problem.isEmpty() ? recordPlacements(m_runRecord, m_batch, placements) : problem;
        });
    const QList<FileBatch::Failure> failures = m_batch.commit();
    m_batch.setBeforeRenames({});
    if (m_batch.committed())
        m_runRecord.placed();
    if (!m_batch.committed()) {
        // One file could not be written: none is put into place, the earlier site stays whole.
        for (const FileBatch::Failure &f : failures)
            addProblem(ExportProblem::Failure, kStageWrite, f.path, f.error);
        addProblem(ExportProblem::Failure, kStageWrite, m_folder, batchNotPlaced());
        m_result.writtenFiles.clear();
        m_result.pagesWritten = 0;
        m_result.startPageFile.clear();
        m_writeFailed = true;
        return;
    }
    for (const FileBatch::Failure &f : failures) {
        if (m_result.writtenFiles.removeOne(f.path)) {
            --m_result.pagesWritten;
            if (m_result.startPageFile == f.path)
                m_result.startPageFile.clear();
        }
        addProblem(ExportProblem::Failure, kStageWrite, f.path, f.error);
    }
}

void ExportContext::removeLeftovers()
{
    QString folder = m_folder;
    folder.chop(1);
    removeRunLeftovers(m_batch, folder);
}

bool ExportContext::copySupportFile(const QString &programRelative, const QString &targetRelative, int registerType,
                                    bool onlyWhenMissing)
{
    const QString target = m_folder + targetRelative;
    if (onlyWhenMissing && m_batch.isPending(target)) {
        registerFile(target, registerType);
        return true;
    }
    const QString source = AppPaths::programFolder() + QLatin1Char('/') + programRelative;
    if (!QFileInfo(source).isFile())
        return false;
    if (onlyWhenMissing) {
        // Only a release's own bytes are the program's: an earlier release's are replaced, the
        // user's stay and are named.
        const SupportFileStep step = supportFileStep(target, source);
        if (step == SupportFileStep::Register)
            registerFile(target, registerType);
        else if (step == SupportFileStep::KeepUsers)
            keepUsersFile(target);
        if (step != SupportFileStep::Copy)
            return true;
    } else if (!mayReplace(target, [&source](const QString &path) { return sameFileContent(path, source); })) {
        // A file of that name that is not the export's stays, named in the problems.
        return true;
    }
    QString error;
    if (!m_batch.makeFolder(QFileInfo(target).path(), &error) || !m_batch.addCopy(source, target, &error)) {
        addProblem(ExportProblem::Failure, kStageWrite, target, error);
        return false;
    }
    registerFile(target, registerType);
    return true;
}

bool ExportContext::writeFile(const QString &path, const QByteArray &bytes, int registerType)
{
    QString error;
    if (!m_batch.add(path, bytes, &error)) {
        addProblem(ExportProblem::Failure, kStageWrite, path, error);
        return false;
    }
    registerFile(path, registerType);
    return true;
}

void ExportContext::registerFile(const QString &path, int type) { m_register.add(path, type); }

void ExportContext::keepUsersFile(const QString &path)
{
    addProblem(ExportProblem::Warning, kStageWrite, path, usersSupportFileText(path));
    m_usersFiles << path;
}

bool ExportContext::mayReplace(const QString &path, const std::function<bool(const QString &)> &ours)
{
    if (!m_replaceable || m_batch.isPending(path))
        return true;
    const QString problem = foreignFileProblem(path, *m_replaceable, ours);
    if (problem.isEmpty())
        return true;
    addProblem(ExportProblem::Failure, kStageWrite, path, problem);
    return false;
}

QStringList ExportContext::removeLeftoverFiles()
{
    if (!m_replaceable)
        return {};
    // What the project's pages make now: every page's file (also of pages not written in this
    // run, or refused) and the files of this run. A run of changed pages does not know which
    // support files the other pages need: it keeps them all.
    SiteNames made;
    made.reserve(m_siteFiles.size() + m_register.entries().size() + reservedPageNames().size());
    for (const QString &name : std::as_const(m_siteFiles))
        made.insert(name);
    if (m_register.addsOnly())
        for (const QString &name : reservedPageNames())
            made.insert(name);
    for (const RegisterList::Entry &e : m_register.entries())
        made.insert(QFileInfo(e.path).fileName());
    // A support file the user changed is still the site's; a record that named it the program's
    // (as earlier runs recorded every support file they found) no longer does.
    QStringList disowned;
    for (const QString &path : std::as_const(m_usersFiles)) {
        made.insert(QFileInfo(path).fileName());
        disowned << QDir::cleanPath(path).mid(QDir::cleanPath(m_folder).size() + 1);
    }
    const QString folder = QDir::cleanPath(m_folder);
    const QString folderKey = folder.toLower() + u'/';
    // Every row of a file directly in the export folder (the i-mode's and the pictures are below
    // it) that no page makes goes, whether the file goes, stays as the user's, or was gone already.
    for (const QString &key : m_replaceable->ownPaths()) {
        if (!key.startsWith(folderKey) || key.indexOf(u'/', folderKey.size()) >= 0)
            continue;
        if (const QString name = key.mid(folderKey.size()); !made.contains(name))
            m_register.drop(folder + u'/' + name);
    }
    const QStringList present = LeftoverFiles::namesIn(folder);
    // A support file of an earlier version is known by the program's bytes for its name.
    LeftoverFiles leftovers(folder, present, made, *m_replaceable, m_identity, [](const QString &path) {
        const QString source = AppPaths::programFolder() + u'/' + QFileInfo(path).fileName();
        return reservedPageNames().contains(QFileInfo(path).fileName()) && QFileInfo(source).isFile()
            && sameFileContent(path, source);
    });
    const QStringList removed = leftovers.removeThrough(m_batch);
    if (!removed.isEmpty()) {
        QStringList names = removed;
        names.sort();
        addProblem(ExportProblem::Warning, kStageEnd, QString(),
                   uiText(QStringLiteral("Diese Dateien früherer Exporte gehören zu keiner Seite mehr und wurden aus dem "
                                         "Exportordner entfernt: "),
                          QStringLiteral("These files of earlier exports belong to no page any more and were removed "
                                         "from the export folder: "))
                       + names.join(QStringLiteral(", ")));
    }
    for (const ExportProblem &p : keepUnproven(RegisterScope::Site, folder, leftovers.unproven()))
        addProblem(p.severity, p.stage, p.item, p.message);
    m_runRecord.removed(removed + disowned, present);
    return removed;
}

void ExportContext::writeRunRecord()
{
    QString error;
    if (!m_runRecord.write(m_batch, &error))
        addProblem(ExportProblem::Failure, kStageEnd, m_folder + FolderRecord::fileName(),
                   uiText(QStringLiteral("Das Verzeichnis der geschriebenen Dateien im Exportordner konnte nicht "
                                         "geschrieben werden: "),
                          QStringLiteral("The folder's record of the files written could not be written: "))
                       + error);
}

VokLocaliser &ExportContext::localiser() { return *m_localiser; }

void ExportContext::addProblem(ExportProblem::Severity severity, const QString &stage, const QString &item,
                               const QString &message)
{
    const ExportProblem p { severity, stage, item, message };
    if (t_deferredProblems) {
        t_deferredProblems->append(p);
        return;
    }
    m_result.problems << p;
    emit m_job->problemFound(p);
}

void ExportContext::addRawPage(const QString &fileName) { m_result.rawPages << fileName; }

QString ExportContext::basisUrl() const { return m_localiser ? m_localiser->basisUrl() : m_result.basisUrl; }

void ExportContext::setBasisUrl(const QString &basisUrl)
{
    m_result.basisUrl = basisUrl;
    if (m_localiser)
        m_localiser->setBasisUrl(basisUrl);
}

// ---- ExportJob ----

ExportJob::ExportJob(ExportRequest request, QObject *parent)
    : QObject(parent), m_request(std::move(request)), m_registerWriter(writeFileRegister)
{
}

ExportJob::~ExportJob() = default;

ExportResult ExportJob::run()
{
    m_cancel = false;
    // A run of changed pages may become one of every page (a changed tree); the job's request
    // stays as it was given.
    const auto keepMode = qScopeGuard([this, mode = m_request.mode] { m_request.mode = mode; });
    ExportContext ctx(this, m_request);
    ExportResult &r = ctx.m_result;

    if (!dbProjekt().isValid()) {
        r.outcome = ExportResult::NoProject;
        emit finished(r);
        return r;
    }
    // A view of a project writes nothing (the preview only writes its own folder).
    if (!m_request.isPreview() && projectReadOnly()) {
        ctx.addProblem(ExportProblem::Failure, kStageWrite, dbProjektPfad(), readOnlyRefusalText());
        r.outcome = ExportResult::ProjectReadOnly;
        emit finished(r);
        return r;
    }
    // The export folder must exist and be usable; otherwise nothing at all is written.
    const QFileInfo folder(ctx.m_folder);
    if (ctx.m_folder.isEmpty() || !folder.isDir() || !folder.isExecutable() || !folder.isWritable()) {
        r.outcome = ExportResult::FolderMissing;
        emit finished(r);
        return r;
    }
    const int layout = m_request.layoutIndex;
    if (layout < 0) {
        r.outcome = ExportResult::LayoutUnavailable;
        emit finished(r);
        return r;
    }
    // The folder is resolved once: every file of the run is written below this open folder.
    if (QString error; !ctx.m_batch.setRoot(ctx.m_folder, &error)) {
        ctx.addProblem(ExportProblem::Failure, kStageWrite, ctx.m_folder, error);
        r.outcome = ExportResult::FolderMissing;
        emit finished(r);
        return r;
    }
    // One run at a time in a folder, for the whole run: another run's temporary files are
    // live, and two layouts must not mix in one site.
    const FolderLock lock(ctx.m_batch.folderHandle(ctx.m_folder), ctx.m_folder);
    if (lock.state() == FolderLock::State::Busy) {
        ctx.addProblem(ExportProblem::Failure, kStageWrite, ctx.m_folder, lock.problem());
        r.outcome = ExportResult::FolderBusy;
        emit finished(r);
        return r;
    }
    // Without any lock two runs could write at once: only when the user says so.
    if (lock.state() == FolderLock::State::Unavailable && !lock.mayRun()) {
        ctx.addProblem(ExportProblem::Failure, kStageWrite, ctx.m_folder, lock.notRunText());
        r.outcome = ExportResult::FolderNotLocked;
        emit finished(r);
        return r;
    }
    if (lock.state() == FolderLock::State::Unavailable)
        ctx.addProblem(ExportProblem::Warning, kStageWrite, ctx.m_folder, lock.problem());
    // A damaged project is neither exported nor written into.
    auto refuseDamaged = [&](const QString &detail) {
        ctx.addProblem(ExportProblem::Failure, kStageRead, dbProjektPfad(),
                       projectDamagedText(dbProjektPfad(), detail));
        r.outcome = ExportResult::ProjectDamaged;
        emit finished(r);
        return r;
    };
    if (const QString damage = projectDamage(dbProjektForThread()); !damage.isEmpty())
        return refuseDamaged(damage);
    // The files an earlier export wrote into the folder, which pages may replace: what the
    // folder's record says this project wrote there, and the register's rows; the rows of the
    // folder's old place when the folder moved, or was copied with the project.
    ctx.m_projectFile = dbProjektPfad();
    FolderStart start;
    if (!m_request.isPreview()) {
        start = readFolderStart(ctx.m_batch, ctx.m_folder);
        if (QString error; !adoptRecordedRows(ctx.m_folder, RegisterScope::Site, *start.ownership, &error))
            ctx.addProblem(ExportProblem::Warning, kStageRead, QStringLiteral("Dateien"), error);
        ctx.m_replaceable = registeredFiles(ctx.m_folder);
        ctx.m_replaceable->setOwnership(start.ownership, ctx.m_folder);
        ctx.m_runRecord = RunRecord(start.ownership, ctx.m_folder, start.keys.place, start.foreignRecord);
        if (start.foreignRecord)
            ctx.addProblem(ExportProblem::Warning, kStageRead, ctx.m_folder + FolderRecord::fileName(),
                           foreignRecordText(ctx.m_folder + FolderRecord::fileName()));
        ctx.m_identity = start.keys.identity;
        ctx.m_runMark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    } else {
        // A preview leaves the project as it is: an identity still to be made is not made for it.
        ctx.m_identity = readSetting(QStringLiteral("projektkennung")).value_or(QString()).trimmed();
    }
    // Read the project. A page without a proper ID, or with the ID of a page before it, is no
    // part of the site: neither written nor linked.
    // The standard layout needs the texts of the chosen pages only; they are read once the
    // choice is made. Its times are read without the date parser (dbPlainDateValue), as moments in UTC.
    const bool outline = layout == 0 && m_request.mode != ExportRequest::Mode::WholeSite;
    QList<ExportPage> pages;
    QString readError;
    QList<PageRecord> records = allPages(
        outline ? PageRead::Outline : (layout == 0 ? PageRead::PlainDates : PageRead::Whole), &readError);
    if (!readError.isEmpty())
        return refuseDamaged(readError);
    pages.reserve(records.size());
    QSet<QString> ids;
    for (PageRecord &rec : records) {
        if (rec.id.startsWith(QLatin1Char('M'))) // a page move that did not finish
            continue;
        if (const QString problem = pageIdProblem(rec.id, ids); !problem.isEmpty()) {
            if (!m_request.isPreview())
                ctx.addProblem(ExportProblem::Failure, kStageRead,
                               pageItem(rec.id, rec.ueberschrift,
                                        siteFileName(layout, rec.id, rec.dateiname, m_request.namenszusatz)),
                               pageNotWritten(problem));
            continue;
        }
        pages << exportPageFrom(std::move(rec));
    }
    records.clear();

    // Build the page tree and the selection.
    ctx.m_tree = ExportPageTree(std::move(pages));
    if (!m_request.isPreview()) {
        for (const ExportPage &p : ctx.m_tree.pages())
            ctx.m_siteFiles << siteFileName(layout, p.id, p.dateiname, m_request.namenszusatz);
        // Pages this project cannot prove its own but may be (its original's, or marked with its
        // identity where the folder keeps no record): the user says once whether it takes them.
        QString refusal;
        if (askTakeOver(start, ctx.m_folder, ctx.m_siteFiles, &refusal)) {
            ctx.m_identity = start.keys.identity;
            ctx.m_replaceable->setOwnership(start.ownership, ctx.m_folder);
            ctx.m_runRecord = RunRecord(start.ownership, ctx.m_folder, start.keys.place, start.foreignRecord);
        }
        if (!refusal.isEmpty())
            ctx.addProblem(ExportProblem::Warning, kStageRead, ctx.m_folder, refusal);
        // After a page was moved, deleted, renamed or added, the menus and paging of pages not
        // changed since the last run lead to the wrong pages, and files have new names: a run
        // of changed pages then writes every page.
        ctx.m_treeMark = pageTreeMark(ctx.m_tree, ctx.m_siteFiles, m_request);
        const std::optional<QString> last = readSetting(kTreeMarkSetting);
        ctx.m_treeMarkStored = last == ctx.m_treeMark;
        // The time and the tree of the last complete run tell what its folder holds: another
        // folder (a second one, or one the last run did not write) may hold an older site.
        ctx.m_treeFolder = QDir::cleanPath(ctx.m_folder);
        ctx.m_treeFolderStored = readSetting(kTreeFolderSetting) == ctx.m_treeFolder;
        // Without the time of a last complete run there is no earlier tree to compare with: the
        // pages with a change time and the home page are written, as always.
        if (const std::optional<QString> stored = readSetting(QStringLiteral("lastgendate"));
            m_request.mode == ExportRequest::Mode::ChangedPages && stored) {
            // Why the time of the last run cannot say which pages the folder lacks ("" when it can).
            QString stage = kStageTree, reason;
            const QDateTime since = dbDateValue(*stored);
            if (!ctx.m_treeMarkStored || !ctx.m_treeFolderStored) {
                reason = ctx.m_treeMarkStored ? folderChangedText() : treeChangedText(last.has_value());
            } else if (!since.isValid()) {
                stage = kStageRead;
                reason = uiText(QStringLiteral("Der Zeitpunkt des letzten Exports ist unlesbar; alle Seiten werden "
                                               "geschrieben."),
                                QStringLiteral("The time of the last export cannot be read; every page is written."));
            } else if (since.timeSpec() == Qt::LocalTime) {
                // A local time without zone, as earlier versions kept it: which moment it was
                // depends on a zone the computer may have left since.
                stage = kStageRead;
                reason = uiText(QStringLiteral("Der Zeitpunkt des letzten Exports ist ohne Zeitzone gespeichert (von "
                                               "einer früheren Version); darum wurden alle Seiten geschrieben, nicht nur "
                                               "die neuen."),
                                QStringLiteral("The time of the last export is kept without a time zone (by an earlier "
                                               "version), so every page was written, not only the new ones."));
            } else if (since > appClock().now()) {
                stage = kStageRead;
                reason = uiText(QStringLiteral("Der Zeitpunkt des letzten Exports liegt in der Zukunft und ist darum "
                                               "unlesbar (die Uhr ging einmal vor); alle Seiten werden geschrieben."),
                                QStringLiteral("The time of the last export lies in the future and so cannot be read "
                                               "(the clock was once ahead); every page is written."));
            } else if (const QString mark = readSetting(kRunMarkSetting).value_or(QString());
                       mark.isEmpty() || mark != ctx.m_runRecord.lastRun()) {
                // The folder does not hold what the project's last complete run left there: a
                // later run wrote it (a backup of the project was restored), or no run of this
                // version did.
                reason = uiText(QStringLiteral("Der Exportordner hält nicht, was der letzte vollständige Export dieses "
                                               "Projekts hinterließ (etwa nach dem Zurückholen einer Sicherung); darum "
                                               "wurden alle Seiten geschrieben, nicht nur die neuen."),
                                QStringLiteral("The export folder does not hold what this project's last complete "
                                               "export left there (after a backup was restored, say), so every page "
                                               "was written, not only the new ones."));
            } else if (const QString missing = missingRegisteredFile(*ctx.m_replaceable, ctx.m_folder);
                       !missing.isEmpty()) {
                reason = uiText(QStringLiteral("Die Datei %1 früherer Exporte fehlt im Exportordner; darum wurden alle "
                                               "Seiten geschrieben, nicht nur die neuen."),
                                QStringLiteral("The file %1 of earlier exports is missing from the export folder, so "
                                               "every page was written, not only the new ones."))
                             .arg(QDir::toNativeSeparators(missing));
            }
            if (!reason.isEmpty()) {
                m_request.mode = ExportRequest::Mode::WholeSite;
                ctx.m_request.mode = ExportRequest::Mode::WholeSite;
                ctx.addProblem(ExportProblem::Warning, stage, QString(), reason);
            }
        }
    }
    ctx.m_register.setAddsOnly(m_request.mode == ExportRequest::Mode::ChangedPages);
    QList<const ExportPage *> selection;
    if (m_request.mode == ExportRequest::Mode::SinglePage) {
        if (const ExportPage *p = ctx.m_tree.page(m_request.pageId)) {
            if (outline)
                ctx.m_tree.setHtml(pageHtmlTexts({ p->id }, &readError));
            selection << p;
        }
    } else {
        QDateTime since;
        if (m_request.mode == ExportRequest::Mode::ChangedPages) {
            const std::optional<QString> stored = readSetting(QStringLiteral("lastgendate"));
            if (stored)
                since = outline ? dbPlainDateValue(*stored) : dbDateValue(*stored);
            if (stored && !since.isValid())
                ctx.addProblem(ExportProblem::Warning, kStageRead, QStringLiteral("lastgendate"),
                               uiText(QStringLiteral("Der Zeitpunkt des letzten Exports ist unlesbar; alle Seiten "
                                                     "werden geschrieben."),
                                      QStringLiteral("The time of the last export cannot be read; every page is "
                                                     "written.")));
            if (!since.isValid())
                since = QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        }
        const qint64 sinceSeconds = toSeconds(since);
        struct Selected
        {
            const ExportPage *page;
            bool dated;
            qint64 seconds;
        };
        std::vector<Selected> chosen;
        for (const ExportPage &p : ctx.m_tree.pages()) {
            const bool dated = p.changingdate.isValid();
            const qint64 seconds = dated ? toSeconds(p.changingdate) : 0;
            if (m_request.mode == ExportRequest::Mode::WholeSite || p.id == QLatin1String("00")
                || (dated && seconds > sinceSeconds))
                chosen.push_back({ &p, dated, seconds });
        }
        // The most recently changed page first, equal times in ID order, pages without a time last.
        std::stable_sort(chosen.begin(), chosen.end(), [](const Selected &a, const Selected &b) {
            if (a.dated != b.dated)
                return a.dated;
            if (a.dated && a.seconds != b.seconds)
                return a.seconds > b.seconds;
            return a.page->id < b.page->id;
        });
        if (outline) {
            QStringList ids;
            ids.reserve(qsizetype(chosen.size()));
            for (const Selected &s : chosen)
                ids << s.page->id;
            ctx.m_tree.setHtml(pageHtmlTexts(ids, &readError));
        }
        for (const Selected &s : chosen)
            selection << s.page;
    }
    if (!readError.isEmpty())
        return refuseDamaged(readError);
    ctx.m_selection = selection;
    // Order buttons that lead to a basket page the site does not have end in a 404.
    if (!m_request.isPreview()) {
        for (const BasketPageOutsideSite &b : basketPagesOutsideSite(ctx.m_siteFiles)) {
            const ExportPage *page = ctx.m_tree.page(b.pageId);
            const QString item = page ? pageItem(page->id, page->heading,
                                                 siteFileName(layout, page->id, page->dateiname,
                                                              m_request.namenszusatz))
                                      : pageItem(b.pageId);
            ctx.addProblem(ExportProblem::Warning, kStageRead, item, basketPageOutsideSiteText(b.basketPage));
        }
    }
    r.pagesSelected = int(selection.size());
    r.noPagesSelected = selection.isEmpty();
    ctx.m_localiser = std::make_unique<VokLocaliser>(ctx.m_folder, ctx.m_documentFolder, m_request.settings.basisUrl,
                                                     &ctx.m_register, &ctx.m_batch);
    if (ctx.m_replaceable)
        ctx.m_localiser->guardForeignFiles(*ctx.m_replaceable);
    ctx.removeLeftovers();
    emit started(r.pagesSelected);

    if (layout == 0)
        runStandardLayout(ctx);
    else
        runTemplateLayout(ctx);
    return finish(ctx);
}

void ExportJob::runStandardLayout(ExportContext &context)
{
    // The template generator makes its picture folder itself, once its layout has loaded.
    if (QString error; !context.m_batch.makeFolder(context.m_folder + QStringLiteral("vok"), &error))
        context.addProblem(ExportProblem::Failure, kStageWrite, context.m_folder + QStringLiteral("vok"), error);
    StandardLayout layout(context);
    layout.run();
}

void ExportJob::runTemplateLayout(ExportContext &ctx)
{
    const SiteSettings &s = m_request.settings;
    TemplateRunRequest t;
    t.layoutIndex = m_request.layoutIndex;
    t.layoutEntry = m_request.layoutEntry;
    t.site = { s.schriftart, s.hintergrundfarbe, s.hintergrundfarbeaussen, s.textfarbe, s.menuetextfarbe,
               s.tabellenfarbe, s.menueaktivfarbe, s.hyperlink, s.inhaltBreite, m_request.headerHtml,
               s.rahmeninaktivfarbe, s.titel, s.metaDescription, s.metaAuthor, s.metaKeywords, s.blaettern };
    t.basisUrl = s.basisUrl;
    t.namenszusatz = m_request.namenszusatz;
    switch (m_request.mode) {
    case ExportRequest::Mode::WholeSite:
        t.mode = TemplateRunRequest::WholeSite;
        break;
    case ExportRequest::Mode::ChangedPages:
        t.mode = TemplateRunRequest::ChangedPages;
        if (const std::optional<QString> stored = readSetting(QStringLiteral("lastgendate")))
            t.lastgendate = dbDateValue(*stored);
        break;
    case ExportRequest::Mode::SinglePage:
        t.mode = TemplateRunRequest::SinglePage;
        t.pageId = m_request.pageId;
        // Files of the site's own export folder are no outside copies in a preview.
        if (!s.exportpfad.isEmpty())
            t.ownFolders << s.exportpfad;
        break;
    }
    t.exportFolder = ctx.m_folder;
    t.exportFolder.chop(1);
    t.projectFile = ctx.m_projectFile;
    t.projectIdentity = ctx.m_identity;
    t.replaceableFiles = ctx.m_replaceable;
    t.batch = &ctx.m_batch;
    t.programFolder = AppPaths::programFolder();

    QList<PageRow> rows;
    rows.reserve(ctx.m_tree.pages().size());
    for (const ExportPage &p : ctx.m_tree.pages())
        rows << PageRow { p.id, p.heading, p.htmlText(), p.type, p.dateiname.value_or(QString()),
                          p.script.value_or(QString()), p.changingdate };

    TemplateGenerator generator(t, rows);
    generator.progress = [&ctx](int, int, const QString &status) { return ctx.beginPage(status); };
    const TemplateRunReport report = generator.generiereSeiten();

    ExportResult &r = ctx.m_result;
    r.pagesSelected = report.pagesSelected;
    r.noPagesSelected = report.pagesSelected == 0 && !report.nothingWritten();
    for (const TemplateRunProblem &p : report.problems)
        ctx.addProblem(p.severity == TemplateRunProblem::Failure ? ExportProblem::Failure : ExportProblem::Warning,
                       p.stage, p.item, p.message);
    if (report.nothingWritten()) {
        ctx.m_nothingWritten = report.outcome == TemplateRunReport::FolderMissing ? ExportResult::FolderMissing
                                                                                  : ExportResult::LayoutUnavailable;
        return;
    }
    for (const TemplateRunReport::RegisterEntry &e : report.registerEntries)
        ctx.registerFile(e.path, e.type);
    ctx.m_usersFiles << report.usersFiles;
    r.writtenFiles = report.writtenPages;
    r.pagesWritten = report.pagesWritten;
    r.startPageFile = report.startPageFile;
    ctx.m_templateMissing = report.missingFiles;
    for (const QString &page : report.serverPages)
        ctx.addRawPage(page);
    if (report.basisUrlChanged)
        ctx.setBasisUrl(report.basisUrl);
}

ExportResult ExportJob::finish(ExportContext &ctx)
{
    ExportResult &r = ctx.m_result;
    ctx.finishWrites();
    VokLocaliser &loc = *ctx.m_localiser;
    for (const ExportProblem &p : loc.takeProblems())
        ctx.addProblem(p.severity, p.stage, p.item, p.message);
    QString error;
    if (!loc.saveRecord(&error))
        ctx.addProblem(ExportProblem::Failure, kStageEnd, ctx.m_folder + QStringLiteral("vok"), error);
    // Every file of the run is put into place before the register and lastgendate say so.
    ctx.commitFiles();
    r.missingFiles = loc.missingFiles() + ctx.m_templateMissing;
    r.basisUrl = loc.basisUrl();

    // A layout that could not be used, or a run whose files did not all reach the disk, put
    // nothing into place: register and lastgendate stay.
    if (ctx.m_writeFailed && ctx.m_nothingWritten == ExportResult::Completed)
        ctx.m_nothingWritten = ExportResult::WriteFailed;
    if (ctx.m_nothingWritten != ExportResult::Completed) {
        r.outcome = ctx.m_nothingWritten;
        emit finished(r);
        return r;
    }
    // The files of earlier runs that no page of the project makes any more leave the folder, so
    // that the upload marks them on the server.
    if (!m_cancel && !m_request.isPreview())
        ctx.removeLeftoverFiles();
    if (m_cancel)
        r.outcome = ExportResult::Cancelled;
    else
        r.outcome = r.failureCount() ? ExportResult::CompletedWithFailures : ExportResult::Completed;

    // A preview leaves the register and the time of the last export alone.
    if (!m_request.isPreview()) {
        if (ctx.m_replaceable)
            takeUnchangedHashes(ctx.m_register, *ctx.m_replaceable);
        fillMissingHashes(ctx.m_register);
        // The folder's record says what the run left there, and, once it completed, its mark: a
        // new one where the folder changed, else the mark it holds, which the project holds too.
        ctx.m_runRecord.kept(registeredHashes(ctx.m_register));
        const QString kept = ctx.m_runRecord.lastRun();
        if (!ctx.m_runRecord.changed() && !kept.isEmpty() && readSetting(kRunMarkSetting) == kept)
            ctx.m_runMark = kept;
        if (r.outcome == ExportResult::Completed)
            ctx.m_runRecord.completed(ctx.m_runMark);
        ctx.writeRunRecord();
        if (r.outcome == ExportResult::Completed && r.failureCount())
            r.outcome = ExportResult::CompletedWithFailures;
        if (m_registerWriter(ctx.m_register, ctx.m_folder, &error)) {
            r.registerWritten = true;
        } else {
            ctx.addProblem(ExportProblem::Failure, kStageEnd, QStringLiteral("Dateien"),
                           uiText(QStringLiteral("Das Dateiregister konnte nicht geschrieben werden: "),
                                  QStringLiteral("The file register could not be written: "))
                               + error);
            if (r.outcome == ExportResult::Completed)
                r.outcome = ExportResult::CompletedWithFailures;
        }
        if (r.outcome == ExportResult::Completed) {
            if ((ctx.m_treeMarkStored || writeSetting(kTreeMarkSetting, ctx.m_treeMark, &error))
                && (ctx.m_treeFolderStored || writeSetting(kTreeFolderSetting, ctx.m_treeFolder, &error))
                && writeSetting(kRunMarkSetting, ctx.m_runMark, &error)
                && writeSetting(QStringLiteral("lastgendate"), dbDateText(appClock().now()), &error)) {
                r.lastgendateWritten = true;
            } else {
                ctx.addProblem(ExportProblem::Failure, kStageEnd, QStringLiteral("lastgendate"), error);
                r.outcome = ExportResult::CompletedWithFailures;
            }
        }
    }
    emit finished(r);
    return r;
}

RegisteredFiles registeredFiles(const QString &folder, const QString &exportFolder)
{
    RegisteredFiles files;
    const QString wanted = QDir::cleanPath(folder);
    const QString below = wanted + QLatin1Char('/');
    const QString root = QDir::cleanPath(exportFolder.isEmpty() ? folder : exportFolder) + QLatin1Char('/');
    QSqlDatabase db = dbProjekt();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QStringList columns = tableColumns(db, QStringLiteral("Dateien"));
    auto column = [&columns](const QString &name) {
        return columns.contains(name, Qt::CaseInsensitive) ? name : QStringLiteral("NULL");
    };
    if (!q.exec(QStringLiteral("SELECT pfad, dateiname, erweiterung, dateidatum, ") + column(registerHashColumn())
                + QStringLiteral(", ") + column(registerFolderColumn())
                + QStringLiteral(" FROM Dateien WHERE \"dateityp-id\" = 1 OR \"dateityp-id\" = 2")))
        return files;
    struct Elsewhere
    {
        QString path;
        QStringList hashes;
    };
    QList<Elsewhere> elsewhere;
    // The files of rows that keep a local time without zone (earlier versions'), with their times.
    QHash<QString, QDateTime> localTimeFiles;
    while (q.next()) {
        const QString pfad = QDir::cleanPath(q.value(0).toString());
        const QString place = pfad + QLatin1Char('/');
        const QString rowFolder = registerRowFolder(place, q.value(5).toString(), root);
        const bool own = (pfad == wanted || pfad.startsWith(below)) && rowFolder == root;
        // Another folder's row counts only by its hash, for the same place below this folder.
        if (!own && (rowFolder == root || !place.startsWith(rowFolder) || q.isNull(4)))
            continue;
        QString name = q.value(1).toString();
        if (const QString extension = q.value(2).toString(); !extension.isEmpty())
            name += QLatin1Char('.') + extension;
        QStringList hashes = q.value(4).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (own) {
            const QDateTime modified = dbDateValue(q.value(3));
            const bool localTime = modified.timeSpec() == Qt::LocalTime;
            files.add(place + name, modified, hashes, localTime);
            if (localTime && hashes.isEmpty())
                localTimeFiles.insert(place + name, QFileInfo(place + name).lastModified());
            continue;
        }
        const QString path = root + place.mid(rowFolder.size()) + name;
        if (path.startsWith(below))
            elsewhere.append({ path, std::move(hashes) });
    }
    for (const Elsewhere &e : std::as_const(elsewhere))
        files.addElsewhere(e.path, e.hashes);
    if (!localTimeFiles.isEmpty())
        files.learnLocalTimeShift(localTimeFiles);
    return files;
}

QString foreignRecordText(const QString &path)
{
    return uiText(QStringLiteral("%1 ist kein Verzeichnis dieses Programms; es bleibt, wie es ist, und der Lauf "
                                 "entfernt darum keine Datei früherer Exporte."),
                  QStringLiteral("%1 is no record of this program; it stays as it is, and so the run removes no "
                                 "file of earlier exports."))
        .arg(QDir::toNativeSeparators(path));
}

QList<ExportProblem> keepUnproven(RegisterScope scope, const QString &folder, QStringList names)
{
    names.sort();
    QList<ExportProblem> notes;
    if (!names.isEmpty())
        notes.append({ ExportProblem::Warning, kStageEnd, QString(), unprovenLeftoversText(names) });
    if (QString error; !keepUnprovenLeftovers(scope, folder, names, &error))
        notes.append({ ExportProblem::Warning, kStageEnd, QStringLiteral("Einstellungen"), error });
    return notes;
}

QString unprovenLeftoversText(const QStringList &names)
{
    return uiText(QStringLiteral("Diese Dateien sehen nach Resten früherer Exporte aus und gehören zu keiner Seite mehr, "
                                 "doch nichts belegt, dass dieses Projekt sie hier geschrieben hat: sie bleiben im "
                                 "Ordner. Löschen Sie sie selbst, wenn sie nicht mehr gebraucht werden; der Upload "
                                 "bietet ihre Kopien auf dem Server zum Löschen an: "),
                  QStringLiteral("These files look left over from earlier exports and belong to no page any more, but "
                                 "nothing proves that this project wrote them here: they stay in the folder. Delete "
                                 "them yourself when they are no longer needed; the upload offers their copies on the "
                                 "server for deletion: "))
        + names.join(QStringLiteral(", "));
}

QString recordPlacements(RunRecord &record, FileBatch &batch, const QList<FileBatch::Placement> &placements)
{
    if (!record.isActive())
        return QString();
    QList<std::pair<QString, QString>> targets;
    targets.reserve(placements.size());
    for (const FileBatch::Placement &p : placements)
        targets.append({ p.target, p.hash });
    record.placing(targets);
    QString error;
    if (record.write(batch, &error))
        return QString();
    return uiText(QStringLiteral("Das Verzeichnis der geschriebenen Dateien im Ordner konnte vor dem Ersetzen der "
                                 "Dateien nicht geschrieben werden; es wurde keine Datei ersetzt: "),
                  QStringLiteral("The folder's record of the files written could not be written before the files "
                                 "were replaced; no file was replaced: "))
        + error;
}

FolderStart readFolderStart(FileBatch &batch, const QString &folder)
{
    FolderStart start;
    const int fd = batch.folderHandle(QDir::cleanPath(folder));
    const FolderRecord record = readFolderRecordAt(fd);
    start.foreignRecord = holdsForeignRecordAt(fd);
    start.keys = projectKeys();
    // The record names this project as writing from another place, which still holds it: this
    // one is a copy.
    if (const QString place = record.writers().value(start.keys.owner.tag).place;
        !place.isEmpty() && place != start.keys.place)
        start.keys = projectKeys(place);
    start.ownership = std::make_shared<const FolderOwnership>(record, folder, start.keys.owner);
    return start;
}

bool askTakeOver(FolderStart &start, const QString &folder, const QStringList &names, QString *refusal)
{
    refusal->clear();
    const FolderOwnership &own = *start.ownership;
    const RecordOwner &me = own.me();
    if (me.isEmpty())
        return false;
    const QString base = QDir::cleanPath(folder) + u'/';
    // The pages of the project this one was copied from, by the folder's record; or, where the
    // folder keeps no record of this release, pages carrying this project's mark.
    QStringList copied;
    int marked = 0;
    for (const QString &name : names) {
        const auto it = own.record().entries().constFind(name);
        if (it != own.record().entries().cend()) {
            if (own.ownerOf(name) == FolderOwnership::Owner::Other && me.inherited.contains(it->owner)
                && !copied.contains(it->owner))
                copied << it->owner;
        } else if (const std::optional<QString> mark = pageMarkOwner(base + name);
                   mark && !mark->isEmpty() && *mark == start.keys.identity) {
            ++marked;
        }
    }
    if (copied.isEmpty() && marked == 0)
        return false;
    if (start.foreignRecord) {
        // No answer could be kept where something else stands at the record's name.
        *refusal = uiText(QStringLiteral("Die Seiten mit dem Zeichen dieses Projekts wurden nicht ersetzt, weil an der "
                                         "Stelle des Verzeichnisses der geschriebenen Dateien etwas anderes steht. Sind "
                                         "es Seiten dieses Projekts, entfernen Sie %1; dann fragt der nächste Export, ob "
                                         "es sie übernimmt."),
                          QStringLiteral("The pages carrying this project's mark were not replaced, since something "
                                         "else stands at the place of the record of the files written. If they are "
                                         "this project's pages, remove %1; the next export then asks whether it "
                                         "takes them over."))
                       .arg(QDir::toNativeSeparators(base + FolderRecord::fileName()));
        return false;
    }
    const QString question = !copied.isEmpty()
        ? uiText(QStringLiteral("Die Seiten in diesem Exportordner hat das Projekt geschrieben, von dem dieses Projekt "
                                "eine Kopie ist (etwa nach dem Umzug auf eine andere Platte oder beim Öffnen einer "
                                "Sicherung).\n\nSoll dieses Projekt die Seiten übernehmen? Dann ersetzen seine Seiten "
                                "die dortigen, und der Ordner verzeichnet sie als seine; das andere Projekt ersetzt "
                                "sie danach nicht mehr."),
                 QStringLiteral("The pages in this export folder were written by the project this one is a copy of "
                                "(after a move to another disk, say, or on opening a backup).\n\nShall this project "
                                "take the pages over? Its pages then replace those, and the folder records them as "
                                "its own; the other project no longer replaces them afterwards."))
        : uiText(QStringLiteral("%1 Seiten im Exportordner tragen das Zeichen dieses Projekts, doch kein Verzeichnis "
                                "der geschriebenen Dateien nennt sie (es fehlt, ist leer, älter oder stammt von einer "
                                "früheren Version), und das Zeichen kann jedes Projekt tragen.\n\nSind es Seiten "
                                "dieses Projekts, und soll es sie ersetzen?"),
                 QStringLiteral("%1 pages in the export folder carry this project's mark, but no record of the files "
                                "written names them (it is missing, empty, older or from an earlier version), and any "
                                "project may carry the mark.\n\nAre they this project's pages, and shall it replace "
                                "them?"))
              .arg(marked);
    if (plainMessageBox(question, MsgBox::YesNo | MsgBox::Question | MsgBox::DefaultButton2) != MsgBox::Yes) {
        *refusal = !copied.isEmpty()
            ? uiText(QStringLiteral("Die Seiten in diesem Exportordner hat das Projekt geschrieben, von dem dieses eine "
                                    "Kopie ist; sie wurden nicht ersetzt. Soll dieses Projekt sie übernehmen, "
                                    "exportieren Sie im Programmfenster und antworten auf die Frage, ob es die Seiten "
                                    "übernimmt, mit Ja."),
                     QStringLiteral("The pages in this export folder were written by the project this one is a copy "
                                    "of; they were not replaced. For this project to take them over, export in the "
                                    "program window and answer Yes when asked whether it takes the pages over."))
            : uiText(QStringLiteral("Die Seiten mit dem Zeichen dieses Projekts wurden nicht ersetzt, weil kein "
                                    "Verzeichnis des Ordners sie ihm zuschreibt. Sind es seine, exportieren Sie im "
                                    "Programmfenster und antworten auf die Frage, ob es die Seiten übernimmt, mit Ja."),
                     QStringLiteral("The pages carrying this project's mark were not replaced, since no record of "
                                    "the folder gives them to it. If they are its own, export in the program "
                                    "window and answer Yes when asked whether it takes the pages over."));
        return false;
    }
    start.keys.owner.takesOver = copied;
    start.keys.owner.takesOverMarked = marked > 0;
    // Taking its original's place, the copy goes on with the identity its original's pages name,
    // so that pages it did not change keep their bytes and are not sent again.
    for (const QString &name : names) {
        const auto it = own.record().entries().constFind(name);
        if (it == own.record().entries().cend() || !copied.contains(it->owner))
            continue;
        if (const std::optional<QString> mark = pageMarkOwner(base + name); mark && !mark->isEmpty()) {
            if (*mark != start.keys.identity && writeSetting(QStringLiteral("projektkennung"), *mark))
                start.keys.identity = *mark;
            break;
        }
    }
    start.ownership = std::make_shared<const FolderOwnership>(own.record(), folder, start.keys.owner);
    return true;
}

void fillMissingHashes(RegisterList &entries)
{
    const QList<RegisterList::Entry> all = entries.entries();
    for (const RegisterList::Entry &e : all)
        if (e.hash.isEmpty() && QFileInfo(e.path).isFile())
            entries.setHash(e.path, Sha256::ofFile(e.path));
}

QList<std::pair<QString, QString>> registeredHashes(const RegisterList &entries)
{
    QList<std::pair<QString, QString>> out;
    for (const RegisterList::Entry &e : entries.entries())
        if (!e.hash.isEmpty())
            out.append({ e.path, e.hash });
    return out;
}

void takeUnchangedHashes(RegisterList &entries, const RegisteredFiles &registered)
{
    const QList<RegisterList::Entry> all = entries.entries();
    for (const RegisterList::Entry &e : all)
        if (e.hash.isEmpty())
            entries.setHash(e.path, registered.unchangedHash(e.path));
}

QString recordBeforeRenames(const QList<FileBatch::Placement> &placements, RegisterList &entries,
                            const RegisteredFiles &registered, const QString &exportFolder)
{
    QList<RegisteredFileRow> rows;
    for (const FileBatch::Placement &p : placements) {
        const int type = entries.typeOf(p.target);
        if (type == 0)
            continue;
        // A file the run leaves as it is, whose row holds its hash already, needs no new row.
        if (p.content == p.target) {
            if (const QString known = registered.unchangedHash(p.target); !known.isEmpty()) {
                entries.setHash(p.target, known);
                continue;
            }
        }
        // The hash of what was written, taken from its descriptor: the temporary file is never
        // opened again by its name, where something else may stand by now.
        const QString &hash = p.hash;
        if (hash.isEmpty())
            continue;
        entries.setHash(p.target, hash);
        QString hashes = hash;
        // Until the rename, the target still holds what the register vouched for.
        if (p.content != p.target) {
            QString old = registered.unchangedHash(p.target);
            if (old.isEmpty() && registered.matchesRow(p.target))
                old = Sha256::ofFile(p.target);
            if (!old.isEmpty() && old != hash)
                hashes += QLatin1Char(' ') + old;
        }
        rows.append({ p.target, type, hashes, dbDateText(p.modified), exportFolder });
    }
    if (rows.isEmpty())
        return QString();
    QSqlDatabase db = dbProjekt();
    QString error;
    if (!db.transaction())
        error = db.lastError().text();
    else if (!ensureRegisterHashColumn(db, &error) || !replaceRegisterRows(db, rows, &error))
        db.rollback();
    else if (!db.commit()) {
        error = db.lastError().text();
        db.rollback();
    }
    if (error.isEmpty())
        return QString();
    return uiText(QStringLiteral("Das Dateiregister konnte vor dem Ersetzen der Dateien nicht geschrieben werden; es "
                                 "wurde keine Datei ersetzt: "),
                  QStringLiteral("The file register could not be written before the files were replaced; no file "
                                 "was replaced: "))
        + error;
}

bool writeFileRegister(const RegisterList &entries, const QString &exportFolder, QString *error)
{
    return writeScopedFileRegister(RegisterScope::Site, entries, exportFolder, error);
}

bool writeScopedFileRegister(RegisterScope scope, const RegisterList &entries, const QString &exportFolder, QString *error)
{
    QSqlDatabase db = dbProjekt();
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    auto fail = [&](const QString &text) {
        *error = text;
        db.rollback();
        return false;
    };
    if (!ensureRegisterHashColumn(db, error)) {
        db.rollback();
        return false;
    }
    // Each export keeps the other's rows; a run of changed pages keeps every row but those of
    // its own files.
    if (!entries.addsOnly() && !clearRegisterRun(scope, exportFolder, error)) {
        db.rollback();
        return false;
    }
    // The rows as dateiindatenbank writes them, for a whole run at once: the rows that stay (the
    // server listings, the other export's files) are read once, and a file is added unless a row names
    // the same folder, name and extension.
    // Only rows in the export folder can name the run's files.
    QSet<QString> present;
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    rows.prepare(QStringLiteral("SELECT pfad, dateiname, erweiterung, \"dateityp-id\" FROM Dateien WHERE substr(pfad, 1, ?) = ?"));
    {
        QString folder = QDir::cleanPath(exportFolder);
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        rows.addBindValue(int(folder.size()));
        rows.addBindValue(sqlText(folder));
    }
    if (!rows.exec())
        return fail(rows.lastError().text());
    while (rows.next()) {
        const int type = rows.value(3).toInt();
        if (entries.addsOnly() && (type == 1 || type == 2))
            continue; // replaced where the run has the file, kept where it has not
        present.insert(rows.value(0).toString() + QLatin1Char('|') + rows.value(1).toString().toLower()
                       + QLatin1Char('|') + rows.value(2).toString().toLower());
    }
    QList<RegisteredFileRow> added;
    for (const RegisterList::Entry &e : entries.entries()) {
        const QFileInfo fi(e.path);
        if (!fi.isFile() || !fi.isAbsolute())
            continue;
        QString folder, name, extension;
        if (!registerPathParts(fi.absoluteFilePath(), folder, name, extension))
            continue;
        const QString key = folder + QLatin1Char('|') + name.toLower() + QLatin1Char('|') + extension.toLower();
        if (present.contains(key))
            continue;
        present.insert(key);
        added.append({ fi.absoluteFilePath(), e.type, e.hash.isEmpty() ? Sha256::ofFile(e.path) : e.hash,
                       dbDateText(fi.lastModified()), exportFolder });
    }
    if (!replaceRegisterRows(db, added, error) || !removeRegisterRows(db, entries.dropped(), error)) {
        db.rollback();
        return false;
    }
    if (!db.commit())
        return fail(db.lastError().text());
    return true;
}
