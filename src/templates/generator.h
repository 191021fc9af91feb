#pragma once

#include "layoutloader.h"
#include "pagetable.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class SeitenAttribute;

// The template generation run: every base layout but the standard one.
//
// Stages, each error naming its stage and file: choose and load the layout (read
// completely), check the export folder and the stylesheet template, then write the
// stylesheet, the navigation pictures and support scripts, and every selected page
// (render, umlauts, Windows-1252). Nothing is written before the layout and the folder are
// known to be usable; the run touches no database: the files to register and whether
// lastgendate may move are in its report, for the caller to store in one transaction.

struct TemplateRunRequest
{
    enum Mode {
        WholeSite,    // every page
        ChangedPages, // the home page and the pages changed after lastgendate
        SinglePage,   // the page pageId (the page preview)
    };

    int layoutIndex = -1;   // position in the base-layout list
    QString layoutEntry;    // the entry's text (names a user layout's file)
    TemplateSiteSettings site;
    QString basisUrl;       // the base-URL setting
    QString namenszusatz;   // prefix of the page file names
    Mode mode = WholeSite;
    QString pageId;         // SinglePage
    QDateTime lastgendate;  // ChangedPages; invalid: 1 January 1900
    QString exportFolder;   // the pages' folder
    QString programFolder;  // the program's data (layouts, pictures, scripts)
    // Folders whose files count as the site's own besides the export folder (a preview
    // folder's source export folder): copies from there are not listed.
    QStringList ownFolders;
};

struct TemplateRunProblem
{
    enum Severity { Failure, Warning };
    Severity severity = Failure;
    QString stage;   // "Layout", "Exportordner", "Stylesheet", "Hilfsdateien", "Rendern", "Schreiben"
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
        LayoutUnavailable,      // nothing written: the layout choice or file cannot be used
        FolderMissing,          // nothing written: the export folder cannot be entered
        StylesheetMissing,      // nothing written: gvrdefault.css cannot be read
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
    struct Copy
    {
        QString source;
        QString target;
    };
    QList<Copy> outsideCopies;   // every file copied from outside the export folder
    QStringList missingFiles;    // files pages refer to that exist nowhere
    QList<TemplateRunProblem> problems;
    QString basisUrl;            // the base-URL setting as the run leaves it ("/" appended)
    bool basisUrlChanged = false;

    bool succeeded() const { return outcome == Completed; }
    // Nothing was written: the caller leaves register and lastgendate alone.
    bool nothingWritten() const
    {
        return outcome == LayoutUnavailable || outcome == FolderMissing || outcome == StylesheetMissing;
    }
    // "Fertig! Es wurden N Seiten generiert!" or the text of an unfinished run.
    QString statusText() const;
};

// The navigation pictures and support scripts the run puts into the export folder.
QStringList navigationPictures();
QStringList supportScripts();

// Writes the site's stylesheet: gvrdefault.css of the program folder, every line with the
// site placeholders replaced in their order, as gvrstyle.css into the export folder.
// Returns an error text, empty on success.
QString erzeugeStylesheet(const SeitenAttribute &attrs, const QString &programFolder, const QString &exportFolder);

class TemplateGenerator
{
public:
    TemplateGenerator(const TemplateRunRequest &request, QList<PageRow> pages);

    // Called before each page with the status text ("ID:…"); returning false cancels the run
    // after the pages written so far.
    std::function<bool(int done, int total, const QString &status)> progress;

    TemplateRunReport generiereSeiten();

    // The file name of a page in the export folder (for callers that open the result).
    static QString outputFileName(const PageRow &page, const QString &namenszusatz);

private:
    QList<const PageRow *> selectPages() const;
    void addRegister(const QString &path, int type);
    void problem(TemplateRunProblem::Severity severity, const QString &stage, const QString &item,
                 const QString &message);
    void copySupportFiles();

    TemplateRunRequest m_request;
    PageTable m_pages;
    TemplateRunReport m_report;
    QString m_export;
    QHash<QString, bool> m_registered;
};
