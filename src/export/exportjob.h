#pragma once

#include "exportpage.h"
#include "exportrules.h"
#include "exportrequest.h"
#include "exportresult.h"
#include "filebatch.h"
#include "fileregister.h"
#include "folderrecord.h"
#include "projectdb.h"
#include "menuwalk.h"

#include <QObject>

#include <atomic>
#include <optional>
#include <functional>
#include <memory>

class VokLocaliser;
class ExportJob;

// What the standard layout has of the run it works in: the request, the project's pages, the
// selection, the export folder, and the services of the run (writing a page file, copying
// support files, the file register, progress, cancel and problems): bare file names only,
// Windows-1252, every written file registered. Every file of the run goes through one
// FileBatch: temporary files inside the export folder, made durable with one flush and renamed
// into place when the run ends, before the register and lastgendate are written.
class ExportContext
{
public:
    const ExportRequest &request() const { return m_request; }
    // The export folder, ending with "/".
    const QString &exportFolder() const { return m_folder; }
    // The folder the relative addresses of pages and header mean, ending with "/": the site's
    // export folder, also when a preview writes into a folder of its own.
    const QString &documentFolder() const { return m_documentFolder; }
    // The open project file, which no page may overwrite.
    const QString &projectFile() const { return m_projectFile; }
    // The identity of the project (projectIdentity), which its pages' marks name.
    const QString &projectIdentity() const { return m_identity; }
    // The files of the export folder the run may replace besides the export's own pages
    // (PageTargets::guardForeignFiles, foreignFileProblem): those the last register lists
    // there. None for a preview, which writes into a folder of its own.
    const std::optional<RegisteredFiles> &replaceableFiles() const { return m_replaceable; }
    // Whether the run may put a support file of its own in place of what is at path: the
    // register lists it and it matches its row, or ours() recognises it; otherwise the file
    // is left and named in a failure. Always in a preview.
    bool mayReplace(const QString &path, const std::function<bool(const QString &)> &ours);
    // Every page of the project, in ID order.
    const ExportPageTree &tree() const { return m_tree; }
    // The selected pages in the order they are written.
    const QList<const ExportPage *> &selection() const { return m_selection; }
    // Leaves pages the run refused out of the menus and the paging of every page.
    void leaveOutOfMenus(const QSet<QString> &ids) { m_tree.leaveOut(ids); }
    // The home page "00" (nullptr when the project has none).
    const ExportPage *homePage() const { return m_tree.page(QStringLiteral("00")); }

    // Call before each page: reports progress and the status line, lets the window breathe.
    // false when the run was cancelled; the layout then stops.
    bool beginPage(const ExportPage &page, const QString &fileName);
    bool beginPage(const QString &statusText);
    bool cancelled() const;

    // A page file of the run: reserved in page order, written on any thread, taken in page
    // order when the run ends (registered, type 1; a failed write is reported then).
    struct PageFile
    {
        QString path;
        int slot = -1;
        bool home = false;
        bool ok = false;
        QString error;
    };
    // Reserves the page file fileName (a bare name below the export folder; the caller has
    // checked it).
    std::shared_ptr<PageFile> reservePageFile(const QString &fileName, bool home);
    // Writes text into a reserved page file, Windows-1252; any thread.
    void writePageFile(PageFile &file, const QString &text);

    // While one lives on a thread, the problems reported on that thread go into list instead of
    // the run; the caller adds them to the run later, in the order the pages were selected.
    class DeferredProblems
    {
    public:
        explicit DeferredProblems(QList<ExportProblem> *list);
        ~DeferredProblems();
        DeferredProblems(const DeferredProblems &) = delete;
        DeferredProblems &operator=(const DeferredProblems &) = delete;

    private:
        QList<ExportProblem> *m_previous;
    };

    // Copies a file of the program folder (relative name, "vok/gvrbanner.gif") to the same
    // relative name below the export folder and registers the target. onlyWhenMissing keeps
    // an existing target. false when the program folder lacks the file (nothing reported) or
    // the copy failed (reported). A file of that name the run may not replace (mayReplace)
    // is left as it is: true.
    bool copySupportFile(const QString &programRelative, const QString &targetRelative, int registerType,
                         bool onlyWhenMissing);
    // Writes a file the run makes (bytes) below the export folder and registers it; a
    // failure is reported (false).
    bool writeFile(const QString &path, const QByteArray &bytes, int registerType);
    // Registers a file below the export folder that the run wrote or found (type 1 or 2).
    void registerFile(const QString &path, int type);
    // A support file found changed or replaced: kept as the user's, named, and neither registered
    // nor recorded as the program's.
    void keepUsersFile(const QString &path);
    // The run's files in flight; put into place when the run ends.
    FileBatch &batch() { return m_batch; }

    // Localises the pictures and files a page's HTML refers to (findebilder); the document's
    // base is the export folder.
    VokLocaliser &localiser();

    void addProblem(ExportProblem::Severity severity, const QString &stage, const QString &item,
                    const QString &message);
    void addRawPage(const QString &fileName);
    // The base-URL setting as the run leaves it.
    QString basisUrl() const;
    void setBasisUrl(const QString &basisUrl);

private:
    friend class ExportJob;
    explicit ExportContext(ExportJob *job, ExportRequest request);
    ~ExportContext();

    // Takes the page files' results in page order.
    void finishWrites();
    // Puts the run's files into place (one flush, renames); a file that did not get there is
    // reported and no longer counted as written.
    void commitFiles();
    // Removes the temporary files that killed runs left in the export folder and its vok.
    void removeLeftovers();
    // Removes the files of earlier runs directly in the export folder that no page makes any
    // more and that this project wrote there (the folder's record, or for a file of an earlier
    // version its register row and its mark), and drops the rows of all files no page makes.
    // Returns the names removed.
    QStringList removeLeftoverFiles();
    // Writes the folder's record as the run leaves it; a failure is reported.
    void writeRunRecord();

    ExportJob *m_job;
    ExportRequest m_request;
    FileBatch m_batch;
    std::vector<std::shared_ptr<PageFile>> m_writes;
    QString m_folder;
    QString m_documentFolder;
    QString m_projectFile;
    QString m_identity;
    std::optional<RegisteredFiles> m_replaceable;
    RunRecord m_runRecord; // the folder's record as the run leaves it (not in a preview)
    QString m_runMark;     // this run's mark, kept by project and record when it completes
    ExportPageTree m_tree;
    QList<const ExportPage *> m_selection;
    QStringList m_siteFiles; // the file of every page of the tree, in tree order (not in a preview)
    QString m_treeMark;      // pageTreeMark of the tree (not in a preview)
    bool m_treeMarkStored = false; // the project keeps that mark already
    QString m_treeFolder;    // the export folder, as the project keeps it with the mark
    bool m_treeFolderStored = false; // the last complete run went into this folder
    RegisterList m_register;
    std::unique_ptr<VokLocaliser> m_localiser;
    ExportResult m_result;
    int m_pageIndex = 0;
    ExportResult::Outcome m_nothingWritten = ExportResult::Completed; // set when a layout wrote nothing
    bool m_writeFailed = false; // the run's files were not put into place
    QStringList m_templateMissing;
    QStringList m_usersFiles; // support files kept as the user's (absolute): the site's, but never the program's
};

// Writes the register rows of a site export in one transaction: the rows of type 1 and 2
// removed, except those of the i-mode site (below exportFolder's "imode/"), then one row per
// entry. Replaceable for tests.
using RegisterWriter = std::function<bool(const RegisterList &entries, const QString &exportFolder, QString *error)>;

// One export run: read the project, build the page tree, render, write. The base layout picks
// the writer: the standard layout ("Navigation linke Seite", StandardLayout) or, for every
// other layout, the template generator; the run around it (export folder, file register,
// lastgendate, progress and cancel) is the same for both. Runs in the calling thread; between
// pages it calls the yield hook, through which a window lets the user cancel. It shows no
// dialog: the caller reports the result (reportExportResult, exportmessages.h).
class ExportJob : public QObject
{
    Q_OBJECT

public:
    explicit ExportJob(ExportRequest request, QObject *parent = nullptr);
    ~ExportJob() override;

    // Called once per page, before it is written.
    void setYield(std::function<void()> yield) { m_yield = std::move(yield); }
    void setRegisterWriter(RegisterWriter writer) { m_registerWriter = std::move(writer); }

    ExportResult run();
    // Asks a running job to stop before its next page.
    void cancel() { m_cancel = true; }
    bool isCancelled() const { return m_cancel; }

signals:
    void started(int pageCount);
    // index counts from 1; statusText is the status line ("ID:0102 - 0102.htm: Heading").
    void pageStarted(int index, int count, const QString &statusText);
    void problemFound(const ExportProblem &problem);
    void finished(const ExportResult &result);

private:
    friend class ExportContext;
    ExportResult finish(ExportContext &context);
    void runStandardLayout(ExportContext &context);
    // Every other base layout: the template generator (templates/generator.h).
    void runTemplateLayout(ExportContext &context);

    ExportRequest m_request;
    std::function<void()> m_yield;
    RegisterWriter m_registerWriter;
    std::atomic<bool> m_cancel { false };
};

// The files of kinds 1 and 2 that the file register lists in folder or below it, with the
// times of their rows: what an earlier export wrote there. folder lies in exportFolder (or is
// it; "" for folder itself): the rows of other export folders vouch by their hashes for the
// same place below exportFolder (RegisteredFiles::addElsewhere), as for a copied folder.
RegisteredFiles registeredFiles(const QString &folder, const QString &exportFolder = QString());

// What a run records before its renames (FileBatch::BeforeRenames): a row for each file of
// entries about to be put into place, with the hash of its new content, and of its present
// content too where registered vouches for that, so that the register knows the file whether
// the rename happens or not. The hashes go into entries for the register write at the end.
// "" when recorded, else the failure.
QString recordBeforeRenames(const QList<FileBatch::Placement> &placements, RegisterList &entries,
                            const RegisteredFiles &registered, const QString &exportFolder);

// What a run records in the folder's record before its renames (FileBatch::BeforeRenames, after
// recordBeforeRenames): the files about to be put into place, with the hashes of their new
// contents and, until the renames are done, of what the project wrote there before. "" when
// recorded (or the run keeps no record), else the failure.
QString recordPlacements(RunRecord &record, FileBatch &batch, const QList<FileBatch::Placement> &placements);

// The folder's record as the run reads it (folder: the one it describes, opened by batch), and
// the keys of the project, settled against it (projectKeys: a project the record names as
// writing from another place that still holds it is a copy). For runs that are no preview.
struct FolderStart
{
    ProjectKeys keys;
    std::shared_ptr<const FolderOwnership> ownership;
    bool foreignRecord = false;
};
FolderStart readFolderStart(FileBatch &batch, const QString &folder);
// Where the run meets pages it cannot prove its own but that may be: pages the folder's record
// names as written by the project this one was copied from (the careful move to another disk,
// a backup opened beside the original), or pages carrying this project's mark (which any project
// may carry) that the record does not name (none of this release stands, or an older one).
// names: the pages the run writes, below folder. Asks once, through the Prompter, whether this project takes the pages over: on
// Yes, start names them its own for this run (RecordOwner::takesOver, takesOverMarked; a copy
// goes on with the identity its original's pages name, settings row "projektkennung") and true;
// else (a failing box, no window) *refusal names the way on, and they stay as they are.
bool askTakeOver(FolderStart &start, const QString &folder, const QStringList &names, QString *refusal);
// The note of a run naming the files that look left over but stay for lack of proof
// (LeftoverFiles::unproven).
QString unprovenLeftoversText(const QStringList &names);
// What a run says of those files in folder (the export folder or imode/): the note naming them,
// sorted, once they are kept for the upload (keepUnprovenLeftovers; a failure to keep them too).
QList<ExportProblem> keepUnproven(RegisterScope scope, const QString &folder, QStringList names);
// The warning of a run that finds something that is no record at the record's name in path.
QString foreignRecordText(const QString &path);

// Gives the entries without a hash (files the run kept as they were, such as pictures copied
// before) the hash their row recorded, where the file still has the row's time: such a file is
// not read again for the register.
void takeUnchangedHashes(RegisterList &entries, const RegisteredFiles &registered);

// Gives the entries still without a hash the hash of their file's content (read once, here,
// rather than by the register writer), and lists every entry's path and hash.
void fillMissingHashes(RegisterList &entries);
QList<std::pair<QString, QString>> registeredHashes(const RegisterList &entries);

// The default register writer: the project's table Dateien.
bool writeFileRegister(const RegisterList &entries, const QString &exportFolder, QString *error);
// The same for the rows of one scope: the rows of type 1 and 2 of that scope (the site's, or
// those below exportFolder's "imode/") replaced by entries, in one transaction.
bool writeScopedFileRegister(RegisterScope scope, const RegisterList &entries, const QString &exportFolder, QString *error);
