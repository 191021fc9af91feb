#pragma once

#include "exportrules.h"
#include "layoutloader.h"
#include "pagetable.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class FileBatch;
class SeitenAttribute;

// The template generation run: every base layout but the standard one.
//
// Stages, each problem naming its stage and file: choose and load the layout (read
// completely) and check the stylesheet template, then write the stylesheet, the navigation
// pictures and support scripts, and every selected page (render, umlauts, Windows-1252).
// Nothing is written before the layout is known to be usable.

// Where a template run writes. runTemplateSite (which the export run calls through
// TemplateGenerator) writes into a folder; an output keeps these rules: bare file names
// only, Windows-1252 through the run's FileBatch, every written file registered.
class TemplateOutput
{
public:
    enum Severity { Failure, Warning };
    virtual ~TemplateOutput() = default;

    // The folder the pages are written to, without a trailing "/".
    virtual QString exportFolder() const = 0;
    // Before each page: progress and status; false when the run was cancelled.
    virtual bool beginPage(const PageRow &page, const QString &fileName) = 0;
    // Writes a page file (a bare name in the export folder) and registers it (type 1).
    virtual bool writePageFile(const PageRow &page, const QString &fileName, const QString &text) = 0;
    // Copies a file of the program folder (relative name) to a relative name in the export
    // folder and registers the target; onlyWhenMissing keeps (and registers) an existing
    // target. false when the program folder lacks the file (nothing reported) or the copy
    // failed (reported).
    virtual bool copySupportFile(const QString &programRelative, const QString &targetRelative, int registerType,
                                 bool onlyWhenMissing) = 0;
    // Registers a file of the export folder (type 1 page, stylesheet, script; 2 picture in vok).
    virtual void registerFile(const QString &path, int type) = 0;
    virtual void addProblem(Severity severity, const QString &stage, const QString &item, const QString &message) = 0;
    // The base-URL setting as the run leaves it.
    virtual QString basisUrl() const = 0;
    virtual void setBasisUrl(const QString &basisUrl) = 0;
};

// A file copied from outside the export folder.
struct TemplateFileCopy
{
    QString source;
    QString target;
};

// What the template run needs besides its output and the pages.
struct TemplateLayoutRequest
{
    int layoutIndex = -1;   // position in the base-layout list
    QString layoutEntry;    // the entry's text (names a user layout's file)
    TemplateSiteSettings site;
    QString namenszusatz;   // prefix of the page file names
    QString programFolder;  // the program's data (layouts, pictures, scripts)
    // Folders whose files count as the site's own besides the export folder (a preview
    // folder's source export folder): copies from there are not listed.
    QStringList ownFolders;
    QString projectFile;    // the open project file, which no page may overwrite
    // The existing files of the folder pages may replace besides the export's own pages
    // (PageTargets::guardForeignFiles); none: any file.
    std::optional<RegisteredFiles> replaceableFiles;
    // Where the stylesheet and the copies go (the output's batch); none: saved at once.
    FileBatch *batch = nullptr;
    QString projectIdentity; // the project's (projectIdentity), named by every page's mark
};

// One template generation run (generiereSeiten) into an output.
class TemplateRun
{
public:
    // pages: every page of the project; selected: the IDs of the pages to write.
    TemplateRun(const TemplateLayoutRequest &request, QList<PageRow> pages, QStringList selected,
                TemplateOutput &output);

    // Loads the layout, then writes the stylesheet, the navigation pictures and support
    // scripts and the selected pages in ID order. false, with nothing written, when the
    // layout or the stylesheet template cannot be used (layoutError() tells which layout
    // file, line and reason); the problems went to the output.
    bool generiereSeiten();

    const std::optional<LayoutError> &layoutError() const { return m_layoutError; }
    const QString &layoutName() const { return m_layoutName; }
    bool cancelled() const { return m_cancelled; }

    // Files pages refer to that exist nowhere, and the copies from outside the export folder.
    const QStringList &missingFiles() const { return m_missing; }
    const QList<TemplateFileCopy> &outsideCopies() const { return m_outsideCopies; }
    // The pages written as source text (server pages), by file name.
    const QStringList &serverPages() const { return m_serverPages; }

    // The file name of a page in the export folder.
    static QString outputFileName(const PageRow &page, const QString &namenszusatz);

private:
    void copySupportFiles();
    // Whether the run may put its own file in place of what is at path (foreignFileProblem
    // over the request's replaceableFiles, ours recognising the program's file); otherwise
    // the file stays and the run names it in a failure.
    bool mayReplace(const QString &path, const std::function<bool(const QString &)> &ours);

    TemplateLayoutRequest m_request;
    PageTable m_pages;
    QStringList m_selected;
    TemplateOutput &m_out;
    std::optional<LayoutError> m_layoutError;
    QString m_layoutName;
    bool m_cancelled = false;
    QStringList m_missing;
    QList<TemplateFileCopy> m_outsideCopies;
    QStringList m_serverPages;
};

// ---- A run into a folder of its own --------------------------------------------------

struct TemplateRunRequest
{
    enum Mode {
        WholeSite,    // every page
        ChangedPages, // the home page and the pages changed after lastgendate
        SinglePage,   // the page pageId (the page preview)
    };

    int layoutIndex = -1;
    QString layoutEntry;
    TemplateSiteSettings site;
    QString basisUrl;       // the base-URL setting
    QString namenszusatz;
    Mode mode = WholeSite;
    QString pageId;         // SinglePage
    QDateTime lastgendate;  // ChangedPages; invalid: 1 January 1900
    QString exportFolder;   // the pages' folder
    QString programFolder;
    QStringList ownFolders;
    QString projectFile;    // the open project file, which no page may overwrite
    std::optional<RegisteredFiles> replaceableFiles; // as TemplateLayoutRequest
    QString projectIdentity; // as TemplateLayoutRequest
    // The batch the run's files go into; the caller commits it (and writes the register only
    // after that). None: the run uses a batch of its own, removes what killed runs left in
    // the folder first and commits before it returns.
    FileBatch *batch = nullptr;
};

struct TemplateRunProblem
{
    enum Severity { Failure, Warning };
    Severity severity = Failure;
    QString stage;   // "Layout", "Exportordner", "Stylesheet", "Hilfsdateien", "Rendern", "Schreiben", "Dateien"
    QString item;    // the file or page
    QString message;

    QString text() const;
};

struct TemplateRunReport
{
    enum Outcome {
        Completed,              // every selected page written, nothing failed
        CompletedWithFailures,  // the run went through, but items failed (problems)
        Cancelled,
        LayoutUnavailable,      // nothing written: the layout or the stylesheet template cannot be used
        FolderMissing,          // nothing written: the export folder cannot be entered
        WriteFailed,            // a file could not be written (own batch): nothing was put into place
    };
    Outcome outcome = Completed;
    std::optional<LayoutError> layoutError;
    QString layoutName;
    int pagesSelected = 0;
    int pagesWritten = 0;
    QString startPageFile;       // full path of the first page written
    QStringList writtenPages;    // full paths, in order
    struct RegisterEntry
    {
        QString path;
        int type; // 1 page, stylesheet, script; 2 picture in vok
    };
    QList<RegisterEntry> registerEntries; // every file of this run, each once, in order
    QStringList usersFiles;      // support files found edited or replaced: kept, neither registered nor the program's
    using Copy = TemplateFileCopy;
    QList<Copy> outsideCopies;   // every file copied from outside the export folder (also a warning each)
    QStringList missingFiles;    // files pages refer to that exist nowhere
    QStringList serverPages;     // file names of the pages written as source text
    QList<TemplateRunProblem> problems; // failures and warnings
    QString basisUrl;            // the base-URL setting as the run leaves it ("/" appended)
    bool basisUrlChanged = false;

    bool succeeded() const { return outcome == Completed; }
    bool nothingWritten() const { return outcome == LayoutUnavailable || outcome == FolderMissing; }
    int failureCount() const;
    // "Fertig! Es wurden N Seiten generiert!" or the text of an unfinished run.
    QString statusText() const;
};

// Checks the export folder, selects the pages and runs the layout into that folder. The run
// touches no database: the files to register and whether lastgendate may move (succeeded())
// are in the report. progress (may be empty) is called before each page; false cancels.
TemplateRunReport runTemplateSite(const TemplateRunRequest &request, QList<PageRow> pages,
                                  const std::function<bool(int done, int total, const QString &status)> &progress = {});

// generiereSeiten as the export run calls it: runTemplateSite with a progress hook.
class TemplateGenerator
{
public:
    TemplateGenerator(const TemplateRunRequest &request, QList<PageRow> pages)
        : m_request(request), m_pages(std::move(pages))
    {
    }

    // Called before each page with the status text ("ID:…"); returning false cancels the run
    // after the pages written so far.
    std::function<bool(int done, int total, const QString &status)> progress;

    TemplateRunReport generiereSeiten() { return runTemplateSite(m_request, m_pages, progress); }

    // The file name of a page in the export folder.
    static QString outputFileName(const PageRow &page, const QString &namenszusatz)
    {
        return TemplateRun::outputFileName(page, namenszusatz);
    }

private:
    TemplateRunRequest m_request;
    QList<PageRow> m_pages;
};

// The navigation pictures and support scripts the run puts into the export folder.
QStringList navigationPictures();
QStringList supportScripts();

// The site's stylesheet: gvrdefault.css of the program folder, every line with the site
// placeholders replaced in their order, encoded as the run writes it; empty with *error when
// the template cannot be read or a line would grow too long.
QByteArray stylesheetBytes(const SeitenAttribute &attrs, const QString &programFolder, QString *error);
// Writes the site's stylesheet (stylesheetBytes) as gvrstyle.css into the export folder (into
// batch when one is given). Returns an error text, empty on success.
QString erzeugeStylesheet(const SeitenAttribute &attrs, const QString &programFolder, const QString &exportFolder,
                          FileBatch *batch = nullptr);

// Removes the temporary files that killed export runs left in an export folder (without
// trailing "/") and its vok (FileBatch::removeLeftovers); the caller holds the folder's lock.
void removeRunLeftovers(FileBatch &batch, const QString &folder);
