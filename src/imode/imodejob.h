#pragma once

#include "exportjob.h"
#include "exportresult.h"
#include "sitesettings.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <functional>

// Everything one i-mode run needs, taken when it starts.
struct ImodeRequest
{
    SiteSettings settings; // snapshot; exportpfad is the export folder
    // The head logo as the main window shows it (head type 0); a null image: drawn from the
    // settings (ImodeLogo::draw).
    QImage logo;
};

class HtmlDocument;

// The content of an i-mode page made flat: every table (innermost first) replaced by its
// captions, each a line of its inner HTML, "<br>" and CR LF, and then by its rows,
// each the inner HTML of its header cells and then of its data cells, each followed by "<br>",
// the row ended by "<br>" and CR LF; rows and cells inside a template, which a browser does
// not show, are left out. Every h3 replaced by "<div align=center>", its inner HTML
// and "<br></div>". Blanks at both ends of a replacement are removed.
void flattenForImode(HtmlDocument &doc);

// The links of an i-mode page that lead to the user's computer, removed: an a or area element
// whose own address is a file: address, or a script address that holds one (the popup and
// print-order links of the site; the i-mode pages run no scripts). Relative and site-absolute
// links and #anchors stay, whatever the document's base makes of them. A file address that
// sitePageLink gives a link for (a page of the i-mode site) becomes that link, its #fragment
// kept. An a element is replaced by its content (the picture of a popup link stays), an
// area element loses its href. Returns the file: addresses of the plain links removed, for the
// run's problems; script links go silently, being dead on every i-mode page anyway.
QStringList dropLocalLinks(HtmlDocument &doc, const std::function<QString(const QString &)> &sitePageLink = {});

// The file name of the home page in the i-mode folder, worked out as the run does it
// (PagePaths::fileName of page "00" of the open project); "" without a page "00".
QString imodeHomeFileName();

// The i-mode export run: the second, reduced site in the export folder's "imode/": one page
// file per page of the project in the fixed layout of ImodeSnippetTable (Windows-1252, CR LF),
// the content flattened (tables to lines, h3 to centred blocks), a text menu along the current
// page's path and paging links with access keys, pictures of at most 120 pixels in
// "imode/vok" (ImodePictures), the head as the settings choose it. The file register's rows
// below "imode/" are replaced by this run's files in one transaction at the end; the site's
// rows stay. A page refused by the exports' checks, a picture that cannot be read, a copy
// whose source fails is reported and the run goes on. Every file of the run (pages, pictures,
// logo, the record of vok) goes into one FileBatch: when one of them cannot be written (a full
// disk), none is put into place, the register stays, and the outcome is WriteFailed.
//
// The outcome, problems and lists are those of the site export (ExportResult); the run shows
// no dialog (reportExportResult shows it). startPageFile is the home page's file.
class ImodeExportJob : public QObject
{
    Q_OBJECT

public:
    explicit ImodeExportJob(ImodeRequest request, QObject *parent = nullptr);
    ~ImodeExportJob() override;

    // Called once per page, before it is written.
    void setYield(std::function<void()> yield) { m_yield = std::move(yield); }
    void setRegisterWriter(RegisterWriter writer) { m_registerWriter = std::move(writer); }

    ExportResult run();
    void cancel() { m_cancel = true; }
    bool isCancelled() const { return m_cancel; }

signals:
    void started(int pageCount);
    // index counts from 1; statusText "ID:0102 - 0102.htm: Heading".
    void pageStarted(int index, int count, const QString &statusText);
    void problemFound(const ExportProblem &problem);
    void finished(const ExportResult &result);

private:
    class Run;
    ImodeRequest m_request;
    std::function<void()> m_yield;
    RegisterWriter m_registerWriter;
    std::atomic<bool> m_cancel { false };
};
