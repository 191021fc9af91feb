#pragma once

#include "exportpage.h"
#include "exportrequest.h"
#include "exportresult.h"
#include "fileregister.h"
#include "menuwalk.h"

#include <QObject>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

class VokLocaliser;
class ExportJob;

// What the standard layout has of the run it works in: the request, the project's pages, the
// selection, the export folder, and the services of the run (writing a page file, copying
// support files, the file register, progress, cancel and problems): bare file names only,
// Windows-1252 through a temporary file, every written file registered.
class ExportContext
{
public:
    const ExportRequest &request() const { return m_request; }
    // The export folder, ending with "/".
    const QString &exportFolder() const { return m_folder; }
    // The folder the relative addresses of pages and header mean, ending with "/": the site's
    // export folder, also when a preview writes into a folder of its own.
    const QString &documentFolder() const { return m_documentFolder; }
    // Every page of the project, in ID order.
    const ExportPageTree &tree() const { return m_tree; }
    // The selected pages in the order they are written.
    const QList<const ExportPage *> &selection() const { return m_selection; }
    // The home page "00" (nullptr when the project has none).
    const ExportPage *homePage() const { return m_tree.page(QStringLiteral("00")); }

    // Call before each page: reports progress and the status line, lets the window breathe.
    // false when the run was cancelled; the layout then stops.
    bool beginPage(const ExportPage &page, const QString &fileName);
    bool beginPage(const QString &statusText);
    bool cancelled() const;

    // Writes text as the page file fileName (a bare name below the export folder) and
    // registers it (type 1). A refused name is reported at once (false); the file is written
    // by a writer thread, and a failed write is reported when the run ends.
    bool writePageFile(const ExportPage &page, const QString &fileName, const QString &text);
    // Copies a file of the program folder (relative name, "vok/gvrbanner.gif") to the same
    // relative name below the export folder and registers the target. onlyWhenMissing keeps
    // an existing target. false when the program folder lacks the file (nothing reported) or
    // the copy failed (reported).
    bool copySupportFile(const QString &programRelative, const QString &targetRelative, int registerType,
                         bool onlyWhenMissing);
    // Registers a file below the export folder that the run wrote or found (type 1 or 2).
    void registerFile(const QString &path, int type);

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

    struct PendingWrite
    {
        QString path;
        bool home = false;
        bool ok = false;
        QString error;
    };
    // Waits for the writer threads and takes their results in page order.
    void finishWrites();

    ExportJob *m_job;
    ExportRequest m_request;
    std::unique_ptr<QThreadPool> m_writers;
    QSemaphore m_writeSlots { 64 }; // pages in flight at most
    std::vector<std::shared_ptr<PendingWrite>> m_writes;
    QString m_folder;
    QString m_documentFolder;
    ExportPageTree m_tree;
    QList<const ExportPage *> m_selection;
    RegisterList m_register;
    std::unique_ptr<VokLocaliser> m_localiser;
    ExportResult m_result;
    int m_pageIndex = 0;
    ExportResult::Outcome m_nothingWritten = ExportResult::Completed; // set when a layout wrote nothing
    QStringList m_templateMissing;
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

// The default register writer: the project's table Dateien.
bool writeFileRegister(const RegisterList &entries, const QString &exportFolder, QString *error);
// The same for the rows of one scope: the rows of type 1 and 2 of that scope (the site's, or
// those below exportFolder's "imode/") replaced by entries, in one transaction.
bool writeScopedFileRegister(RegisterScope scope, const RegisterList &entries, const QString &exportFolder, QString *error);
