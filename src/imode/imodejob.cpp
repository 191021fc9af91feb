#include "imodejob.h"

#include "clock.h"
#include "exportpage.h"
#include "exportrules.h"
#include "filebatch.h"
#include "files.h"
#include "folderlock.h"
#include "generator.h"
#include "gifwriter.h"
#include "htmldocument.h"
#include "htmlescape.h"
#include "imodelogo.h"
#include "imodepictures.h"
#include "imodesnippets.h"
#include "menuwalk.h"
#include "pagepaths.h"
#include "projectdb.h"
#include "standardlayout.h"
#include "voklocaliser.h"
#include "windows1252.h"
#include "uilanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

// The i-mode pages are written in Windows-1252 and say so.
QString imodeCharsetMetaTag()
{
    return QStringLiteral("<meta http-equiv='Content-Type' content='text/html; charset=windows-1252'>");
}

const QLatin1String CRLF("\r\n");
const QString kStageRead = QStringLiteral("Projekt lesen");
const QString kStageTree = QStringLiteral("Seitenbaum");
const QString kStageRender = QStringLiteral("Rendern");
const QString kStageWrite = QStringLiteral("Schreiben");
const QString kStageEnd = QStringLiteral("Abschluss");
const QString kLogoName = QStringLiteral("imodelogo.gif");

// Blanks removed at both ends; line breaks stay.
QString trimBlanks(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && text.at(to - 1) == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from);
}

// The content of a template is no part of the page a browser shows: it is not looked into.
void collectDescendants(const HtmlDocument::Element &e, const QString &tag, QList<HtmlDocument::Element> &out)
{
    for (const HtmlDocument::Element &c : e.children()) {
        const QString name = c.tagName();
        if (name == tag)
            out << c;
        if (name != QLatin1String("template"))
            collectDescendants(c, tag, out);
    }
}

// An address as a browser reads it before resolving it: tabs and line breaks removed, blanks
// at both ends dropped.
QString writtenAddress(QString address)
{
    address.remove(QLatin1Char('\t'));
    address.remove(QLatin1Char('\n'));
    address.remove(QLatin1Char('\r'));
    return address.trimmed();
}

QList<HtmlDocument::Element> descendants(const HtmlDocument::Element &e, const QString &tag)
{
    QList<HtmlDocument::Element> out;
    collectDescendants(e, tag, out);
    return out;
}

} // namespace

// Tables become lines of their cells, h3 headings centred blocks.
void flattenForImode(HtmlDocument &doc)
{
    // Innermost tables first: an outer table then gathers only its own rows, and no table
    // is left in the content.
    const QList<HtmlDocument::Element> tables = doc.elementsByTagName(QStringLiteral("table"));
    for (qsizetype i = tables.size() - 1; i >= 0; --i) {
        HtmlDocument::Element table = tables.at(i);
        QString text;
        // A caption shows above its table: it becomes the first line.
        for (const HtmlDocument::Element &caption : descendants(table, QStringLiteral("caption")))
            text += caption.innerHtml() + QStringLiteral("<br>") + CRLF;
        for (const HtmlDocument::Element &row : descendants(table, QStringLiteral("tr"))) {
            for (const HtmlDocument::Element &cell : descendants(row, QStringLiteral("th")))
                text += cell.innerHtml() + QStringLiteral("<br>");
            for (const HtmlDocument::Element &cell : descendants(row, QStringLiteral("td")))
                text += cell.innerHtml() + QStringLiteral("<br>");
            text += QStringLiteral("<br>") + CRLF;
        }
        table.setOuterHtml(trimBlanks(text));
    }
    for (HtmlDocument::Element h3 : doc.elementsByTagName(QStringLiteral("h3")))
        h3.setOuterHtml(trimBlanks(QStringLiteral("<div align=center>") + h3.innerHtml() + QStringLiteral("<br></div>")));
    // The text of an xmp, listing or plaintext is shown as written: a reference would show as
    // "&#9731;". One that holds a character the page's code page lacks becomes the pre it
    // looks like, its text escaped.
    for (const char *name : { "xmp", "listing", "plaintext" }) {
        for (HtmlDocument::Element e : doc.elementsByTagName(QString::fromLatin1(name))) {
            const QString text = e.textContent();
            const bool outside = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
                return c.unicode() >= 0x80 && (c.isSurrogate() || c.unicode() <= 0x9F || windows1252Byte(c.unicode()) < 0);
            });
            if (outside)
                e.setOuterHtml(QStringLiteral("<pre>") + htmlEscape(text) + QStringLiteral("</pre>"));
        }
    }
}

QStringList dropLocalLinks(HtmlDocument &doc, const std::function<QString(const QString &)> &sitePageLink)
{
    QStringList plain;
    for (HtmlDocument::Element link : doc.links()) {
        const QUrl url = link.url(QStringLiteral("href"));
        const bool script = url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0
            && !localAttributeAddresses(u"href", link.attribute(QStringLiteral("href"))).isEmpty();
        // Only an address that names its own scheme leaves the site: a relative or site-absolute
        // link and an #anchor mean on the i-mode site what they mean on the site, whatever
        // the folder the document resolves them against.
        const bool local = !script && url.isLocalFile()
            && PagePaths::hasScheme(writtenAddress(link.attribute(QStringLiteral("href"))));
        if (!script && !local)
            continue;
        if (local) {
            const QString path = url.toLocalFile();
            if (QString page = sitePageLink ? sitePageLink(path) : QString(); !page.isEmpty()) {
                // The file address of a page of the site becomes the page's own link.
                if (url.hasFragment())
                    page += QLatin1Char('#') + url.fragment(QUrl::FullyEncoded);
                link.setAttribute(QStringLiteral("href"), page);
                continue;
            }
            plain << path;
        }
        if (link.tagName() == QLatin1String("a"))
            link.setOuterHtml(link.innerHtml());
        else
            link.removeAttribute(QStringLiteral("href"));
    }
    return plain;
}

QString imodeHomeFileName()
{
    const std::optional<PageRecord> home = readPage(QStringLiteral("00"));
    return home ? PagePaths::fileName(home->id, home->dateiname) : QString();
}

// One run: the state the pages share, and the writer threads.
class ImodeExportJob::Run
{
public:
    Run(ImodeExportJob &job, const ImodeRequest &request) : m_job(job), m_request(request) { }
    ExportResult execute();

private:
    void addProblem(ExportProblem::Severity severity, const QString &stage, const QString &item,
                    const QString &message);
    void takePictureProblems(const QString &page);
    QString renderPage(const ExportPage &page);
    QString headLine();
    QString content(const ExportPage &page, const QString &fileName);
    QString sitePageLink(const QString &path) const;
    QString menu(const ExportPage &page, WalkValues &walk);
    QString plain(int n) const;
    QString base(QString text) const;
    QString colours(QString text) const { return farbzuweisung(text, m_values); }
    void removeLeftovers();
    // Removes the pages of earlier runs in imode/ that no page makes any more and that this
    // project wrote there (LeftoverFiles).
    void removeLeftoverPages();
    bool finishWrites();

    ImodeExportJob &m_job;
    const ImodeRequest &m_request;
    ExportResult m_result;
    QString m_folder;  // the export folder, ending with "/"
    QString m_imode;   // its "imode/"
    QString m_baseHref;
    ImodeSnippetTable m_snippets;
    PlaceholderValues m_values;
    ExportPageTree m_tree;
    MenuEntry m_home;
    MenuEntry m_first;
    RegisterList m_register;
    RegisteredFiles m_registered; // what the last register lists below imode/
    QString m_identity; // the project's, named by the pages' marks
    RunRecord m_runRecord; // imode/'s record as the run leaves it
    std::unique_ptr<ImodePictures> m_pictures;
    QString m_prefix;  // the base of the page being written (pages of type 2)
    QString m_basisUrl;
    bool m_baseReported = false;
    bool m_headDone = false;
    QString m_headLine;
    // The page files: written to temporary files, put in place together at the end.
    FileBatch m_batch;
    struct PageFile
    {
        QString path;
        bool home = false;
    };
    QList<PageFile> m_pageFiles;
    QSet<QString> m_siteFiles; // the file names of the pages the run writes
};

void ImodeExportJob::Run::addProblem(ExportProblem::Severity severity, const QString &stage, const QString &item,
                                     const QString &message)
{
    const ExportProblem p { severity, stage, item, message };
    m_result.problems << p;
    emit m_job.problemFound(p);
}

void ImodeExportJob::Run::takePictureProblems(const QString &page)
{
    for (const ExportProblem &p : m_pictures->takeProblems())
        addProblem(p.severity, p.stage, p.item.isEmpty() ? page : p.item, p.message);
}

QString ImodeExportJob::Run::base(QString text) const
{
    if (m_prefix.isEmpty())
        return text;
    // The base URL is a setting: escaped, so that it stays within the attribute's quotes.
    const QString prefix = htmlEscape(m_prefix);
    text.replace(QStringLiteral("src='vok"), QStringLiteral("src='") + prefix + QStringLiteral("vok"));
    text.replace(QStringLiteral("src=\"vok"), QStringLiteral("src=\"") + prefix + QStringLiteral("vok"));
    return text;
}

QString ImodeExportJob::Run::plain(int n) const
{
    QString text = base(m_snippets.at(n));
    text.replace(QStringLiteral("[gvr:Inhaltbreite]"), htmlUnquotedEscape(m_request.settings.inhaltBreite));
    text.replace(QStringLiteral("[gvr:Menübreite]"), htmlEscape(m_request.settings.menueBreite));
    return colours(text);
}

ExportResult ImodeExportJob::Run::execute()
{
    ExportResult &r = m_result;
    const SiteSettings &s = m_request.settings;
    m_basisUrl = s.basisUrl;
    r.basisUrl = s.basisUrl;
    if (!dbProjekt().isValid()) {
        r.outcome = ExportResult::NoProject;
        return r;
    }
    // A view of a project writes nothing.
    if (projectReadOnly()) {
        addProblem(ExportProblem::Failure, kStageWrite, dbProjektPfad(), readOnlyRefusalText());
        r.outcome = ExportResult::ProjectReadOnly;
        return r;
    }
    m_folder = QDir::fromNativeSeparators(s.exportpfad.trimmed());
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    const QFileInfo folder(m_folder);
    if (m_folder.isEmpty() || !folder.isDir() || !folder.isExecutable() || !folder.isWritable()) {
        r.outcome = ExportResult::FolderMissing;
        return r;
    }
    m_imode = m_folder + QStringLiteral("imode/");
    // The export folder is resolved once; imode and imode/vok are opened from it without
    // following a link, and every file of the run is written below them.
    QString folderError;
    if (!m_batch.setRoot(m_folder, &folderError) || !m_batch.makeFolder(m_imode + QStringLiteral("vok"), &folderError)) {
        addProblem(ExportProblem::Failure, kStageWrite, m_imode + QStringLiteral("vok"),
                   uiText(QStringLiteral("Der Ordner kann nicht angelegt werden; es wurde nichts geschrieben: %1"),
                          QStringLiteral("The folder cannot be made; nothing was written: %1"))
                       .arg(folderError));
        r.outcome = ExportResult::FolderMissing;
        return r;
    }
    // One run at a time in imode/, for the whole run (see the site export).
    const FolderLock lock(m_batch.folderHandle(m_imode), m_imode);
    if (lock.state() == FolderLock::State::Busy) {
        addProblem(ExportProblem::Failure, kStageWrite, m_imode, lock.problem());
        r.outcome = ExportResult::FolderBusy;
        return r;
    }
    // Without any lock two runs could write at once: only when the user says so.
    if (lock.state() == FolderLock::State::Unavailable && !lock.mayRun()) {
        addProblem(ExportProblem::Failure, kStageWrite, m_imode, lock.notRunText());
        r.outcome = ExportResult::FolderNotLocked;
        return r;
    }
    if (lock.state() == FolderLock::State::Unavailable)
        addProblem(ExportProblem::Warning, kStageWrite, m_imode, lock.problem());
    // A damaged project is neither exported nor written into.
    auto refuseDamaged = [&](const QString &detail) {
        addProblem(ExportProblem::Failure, kStageRead, dbProjektPfad(), projectDamagedText(dbProjektPfad(), detail));
        r.outcome = ExportResult::ProjectDamaged;
        return r;
    };
    if (const QString damage = projectDamage(dbProjektForThread()); !damage.isEmpty())
        return refuseDamaged(damage);
    QString readError;
    QList<PageRecord> records = allPages(PageRead::Whole, &readError);
    if (!readError.isEmpty())
        return refuseDamaged(readError);
    m_values = placeholderValues(s, PlaceholderContext::Html);
    m_baseHref = htmlEscape(QUrl::fromLocalFile(m_folder).toString(QUrl::FullyEncoded));
    m_pictures = std::make_unique<ImodePictures>(m_imode, &m_register, &m_batch);
    // What the register knows of imode/: its pages, and the pictures whose content it recorded.
    // imode/ keeps its own record of what the i-mode runs wrote there.
    FolderStart start = readFolderStart(m_batch, m_imode);
    {
        // Pages it cannot prove its own but may be: the user says once whether it takes them.
        QStringList names;
        for (const PageRecord &rec : std::as_const(records))
            names << PagePaths::fileName(rec.id, rec.dateiname);
        if (QString refusal; !askTakeOver(start, m_imode, names, &refusal) && !refusal.isEmpty())
            addProblem(ExportProblem::Warning, kStageRead, m_imode, refusal);
    }
    if (QString error; !adoptRecordedRows(m_folder, RegisterScope::IMode, *start.ownership, &error))
        addProblem(ExportProblem::Warning, kStageRead, QStringLiteral("Dateien"), error);
    m_registered = registeredFiles(m_imode, m_folder);
    m_registered.setOwnership(start.ownership, m_imode);
    m_pictures->setRegistered(&m_registered);
    m_runRecord = RunRecord(start.ownership, m_imode, start.keys.place, start.foreignRecord);
    if (start.foreignRecord)
        addProblem(ExportProblem::Warning, kStageRead, m_imode + FolderRecord::fileName(),
                   foreignRecordText(m_imode + FolderRecord::fileName()));
    m_identity = start.keys.identity;
    if (s.imodeKopfTyp == 0)
        m_pictures->reserve(kLogoName);

    // Read the project and build the page tree. A page without a proper ID, or with the ID of a
    // page before it, is no part of the site: neither written nor linked.
    QList<ExportPage> pages;
    QSet<QString> ids;
    for (PageRecord &rec : records) {
        if (rec.id.startsWith(QLatin1Char('M'))) // a page move that did not finish
            continue;
        if (const QString problem = pageIdProblem(rec.id, ids); !problem.isEmpty()) {
            addProblem(ExportProblem::Failure, kStageRead,
                       pageItem(rec.id, rec.ueberschrift, PagePaths::fileName(rec.id, rec.dateiname)),
                       pageNotWritten(problem));
            continue;
        }
        pages << exportPageFrom(std::move(rec));
    }
    m_tree = ExportPageTree(pages);
    removeLeftovers();
    // The pages that are not written, decided before the first is made and left out of every
    // menu and paging link. A page replaces only a file an export wrote: one the last register
    // lists in imode/, or a page of this program.
    PageTargets targets(m_imode, dbProjektPfad());
    targets.guardForeignFiles(m_registered, m_identity);
    QList<const ExportPage *> written;
    for (const ExportPage &p : m_tree.pages())
        written << &p;
    const RefusedPages refused = refuseRunPages(m_tree, targets, written);
    m_tree.leaveOut(refused.ids());
    for (const ExportPage &p : m_tree.pages())
        if (!refused.contains(p.id))
            m_siteFiles.insert(PagePaths::fileName(p.id, p.dateiname));
    if (const ExportPage *home = m_tree.page(QStringLiteral("00"))) {
        const QString homeFile = PagePaths::fileName(home->id, home->dateiname);
        m_home = { home->id, home->heading, homeFile };
    }
    // The forward link of a page outside the menu: page "01", else the menu's first entry,
    // else the home page.
    m_first = m_home;
    if (!m_tree.levelOneRows().empty()) {
        const ExportPage *first = &m_tree.pages().at(m_tree.levelOneRows().front());
        if (const ExportPage *p01 = m_tree.page(QStringLiteral("01"));
            p01 && p01->listed() && !m_tree.isLeftOut(p01->id))
            first = p01;
        m_first = { first->id, first->heading, PagePaths::linkTarget(first->id, first->dateiname) };
    }
    const QList<ExportPage> &all = m_tree.pages();
    r.pagesSelected = int(all.size());
    r.noPagesSelected = all.isEmpty();
    emit m_job.started(r.pagesSelected);

    int index = 0;
    for (const ExportPage &page : all) {
        if (m_job.m_cancel)
            break;
        const QString fileName = PagePaths::fileName(page.id, page.dateiname);
        emit m_job.pageStarted(++index, r.pagesSelected,
                               QStringLiteral("ID:") + page.id + QStringLiteral(" - ") + fileName
                                   + QStringLiteral(": ") + page.heading);
        if (m_job.m_yield)
            m_job.m_yield();
        if (m_job.m_cancel)
            break;
        if (const QString problem = refused.reason(page.id); !problem.isEmpty()) {
            addProblem(ExportProblem::Failure, kStageTree, pageItem(page.id, page.heading, fileName),
                       pageNotWritten(problem));
            continue;
        }
        QString text = renderPage(page);
        markPage(text, m_identity);
        takePictureProblems(fileName);
        const QString path = m_imode + fileName;
        QString error;
        if (m_batch.add(path, toWindows1252Page(text), &error))
            m_pageFiles << PageFile { path, page.id == QLatin1String("00") };
        else
            addProblem(ExportProblem::Failure, kStageWrite, path, error);
    }
    QString error;
    // The record goes with the run's files: when it cannot be written, none is put into place.
    if (!m_pictures->saveRecord(&error))
        addProblem(ExportProblem::Failure, kStageWrite, m_imode + QStringLiteral("vok"), error);
    const bool placed = finishWrites();
    r.missingFiles = m_pictures->missingFiles();
    r.basisUrl = m_basisUrl;
    // A run whose files did not all reach the disk put nothing into place: the register stays.
    if (!placed) {
        r.outcome = ExportResult::WriteFailed;
        return r;
    }
    // The pages of earlier runs that no page makes any more leave imode/ (only those this project
    // wrote there and that hold what it wrote), so that the upload marks them on the server.
    if (!m_job.m_cancel)
        removeLeftoverPages();
    if (m_job.m_cancel)
        r.outcome = ExportResult::Cancelled;
    else
        r.outcome = r.failureCount() ? ExportResult::CompletedWithFailures : ExportResult::Completed;
    takeUnchangedHashes(m_register, m_registered);
    fillMissingHashes(m_register);
    m_runRecord.kept(registeredHashes(m_register));
    if (QString recordError; !m_runRecord.write(m_batch, &recordError)) {
        addProblem(ExportProblem::Failure, kStageEnd, m_imode + FolderRecord::fileName(), recordError);
        if (r.outcome == ExportResult::Completed)
            r.outcome = ExportResult::CompletedWithFailures;
    }
    if (m_job.m_registerWriter(m_register, m_folder, &error)) {
        r.registerWritten = true;
    } else {
        addProblem(ExportProblem::Failure, kStageEnd, QStringLiteral("Dateien"),
                   uiText(QStringLiteral("Das Dateiregister konnte nicht geschrieben werden: "),
                          QStringLiteral("The file register could not be written: "))
                       + error);
        if (r.outcome == ExportResult::Completed)
            r.outcome = ExportResult::CompletedWithFailures;
    }
    return r;
}

QString ImodeExportJob::Run::renderPage(const ExportPage &page)
{
    const SiteSettings &s = m_request.settings;
    m_prefix.clear();
    if (page.type == 2) {
        m_basisUrl = PagePaths::basisUrlWithSlash(m_basisUrl);
        if (const std::optional<QString> prefix = PagePaths::basePrefixFromUrl(m_basisUrl)) {
            m_prefix = *prefix;
        } else if (!m_baseReported) {
            m_baseReported = true;
            addProblem(ExportProblem::Warning, kStageRender,
                       pageItem(page.id, page.heading, PagePaths::fileName(page.id, page.dateiname)),
                       uiText(QStringLiteral("Seiten vom Typ „externe Seite“ brauchen die Basis-URL der Website; "
                                             "sie ist leer, die Adressen dieser Seiten bleiben relativ."),
                              QStringLiteral("Pages of the type “external page” need the site's base URL; it is "
                                             "empty, the addresses of these pages stay relative.")));
        }
    }

    QString out;
    out.reserve(8192);
    auto line = [&out](const QString &text) {
        out += text;
        out += CRLF;
    };
    // 1: the head block. The file is Windows-1252; the page says so.
    QString head = m_snippets.at(1) + CRLF + imodeCharsetMetaTag() + CRLF;
    const std::pair<const char *, const QString *> metas[] = { { "description", &s.metaDescription },
                                                               { "author", &s.metaAuthor },
                                                               { "keywords", &s.metaKeywords } };
    for (const auto &[name, value] : metas)
        if (!value->isEmpty())
            head += QStringLiteral("<meta name='") + QLatin1String(name) + QStringLiteral("' content='")
                + htmlEscape(*value) + QStringLiteral("'>") + CRLF;
    head += QStringLiteral("<meta name='date' content='")
        + appClock().now().date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("'>") + CRLF;
    head += CRLF + generatorMetaTag() + CRLF;
    line(colours(base(head)));
    // 2: the title.
    QString title = m_snippets.at(2);
    // A placeholder typed into the heading is text of the page: it stays as typed.
    title.replace(QStringLiteral("[gvr:Überschrift]"), escapePageText(page.heading));
    title.replace(QStringLiteral("[gvr:Titel]"), htmlEscape(s.titel));
    line(base(colours(title)));
    line(plain(3));
    // 4: the page head.
    line(headLine());
    line(plain(5));
    // 6: the content.
    line(content(page, PagePaths::fileName(page.id, page.dateiname)));
    line(plain(7));
    // 8 writes nothing.
    line(plain(9));
    line(plain(10));
    // 11, 12: the menu, written with 15.
    WalkValues walk;
    const QString menuText = menu(page, walk);
    line(plain(13));
    line(plain(14));
    line(colours(m_snippets.at(15)));
    line(menuText);
    // 16: the paging links.
    if (walk.next.id.isEmpty())
        walk.next = walk.current.isEmpty() ? m_first : m_home;
    const QString paging = m_snippets.at(16) + QStringLiteral("[1] <a href='")
        + htmlEscape(PagePaths::link(m_prefix, walk.previous.target))
        + QStringLiteral("' accesskey='1'>") + uiText(QStringLiteral("zurück"), QStringLiteral("back"))
        + QStringLiteral("</a><br>[3] <a href='") + htmlEscape(PagePaths::link(m_prefix, walk.next.target))
        + QStringLiteral("' accesskey='3'>") + uiText(QStringLiteral("nächste Seite"), QStringLiteral("next page"))
        + QStringLiteral("</a><br>") + CRLF;
    line(colours(base(paging)));
    line(plain(17));
    // The page's own body attributes (its colours, onload), where the layout sets none; a
    // background picture, which no i-mode picture is made of, stays out.
    if (!PagePaths::isRawPage(page.dateiname)) {
        QList<std::pair<QString, QString>> attributes = pageBodyAttributes(page.htmlText());
        attributes.removeIf([](const auto &attribute) { return attribute.first == QLatin1String("background"); });
        addBodyAttributes(out, attributes);
    }
    return out;
}

QString ImodeExportJob::Run::menu(const ExportPage &page, WalkValues &walk)
{
    walk.previous = m_home;
    QString text = m_snippets.menuezeile(page.id == QLatin1String("00") ? 11 : 25, QStringLiteral("Homepage"),
                                         PagePaths::addressName(m_home.target), m_values);
    menuWalk(m_tree, page.id, m_prefix, walk, [&](int snippet, const QString &heading, const QString &link) {
        text += m_snippets.menuezeile(snippet, heading, link, m_values);
    });
    return text;
}

QString ImodeExportJob::Run::headLine()
{
    if (m_headDone)
        return m_headLine;
    m_headDone = true;
    const SiteSettings &s = m_request.settings;
    switch (s.imodeKopfTyp) {
    case 0: {
        // The logo, written once per run.
        const QString path = m_imode + QStringLiteral("vok/") + kLogoName;
        const QImage logo = m_request.logo.isNull()
            ? ImodeLogo::draw(s.imodeKopfText, s.tabellenfarbe, s.menuetextfarbe)
            : m_request.logo;
        QString error;
        // A GIF87a without a mark: the program knows its logo by the register's content hash, by
        // its bytes as the settings make them, or by the mark of one earlier version.
        const std::optional<QByteArray> bytes = Gif::encode(logo, &error);
        if (!bytes) {
            addProblem(ExportProblem::Failure, kStageWrite, path, error);
        } else if (const QString foreign = foreignFileProblem(
                       path, m_registered,
                       [&](const QString &existing) {
                           return isOwnMarkedPicture(existing, m_identity) || holdsBytes(existing, *bytes);
                       });
                   !foreign.isEmpty()) {
            // Someone else's picture of that name stays.
            addProblem(ExportProblem::Failure, kStageWrite, path, foreign);
        } else if (m_batch.add(path, *bytes, &error)) {
            m_register.add(path, 2);
        } else {
            addProblem(ExportProblem::Failure, kStageWrite, path, error);
        }
        m_headLine = QStringLiteral("<div align=center><img src='vok/") + kLogoName + QStringLiteral("'></div>") + CRLF;
        break;
    }
    case 1:
        m_headLine = QStringLiteral("<div align=center>") + htmlEscape(s.imodeKopfText.trimmed())
            + QStringLiteral("</div><br>");
        break;
    case 2: {
        // The chosen file, copied into imode/vok when missing there or older than its source.
        const QString chosen = s.imodeKopfGif.trimmed();
        if (!QFileInfo(chosen).isAbsolute() || !QFileInfo(chosen).isFile()) {
            addProblem(ExportProblem::Warning, kStageRender, chosen,
                       uiText(QStringLiteral("Die gif-Datei des Kopfbereichs wurde nicht gefunden; die Seiten haben "
                                             "keinen Kopfbereich."),
                              QStringLiteral("The gif file of the header was not found; the pages have no header.")));
            break;
        }
        const QString name = m_pictures->copyUnchanged(chosen);
        takePictureProblems(chosen);
        if (!name.isEmpty())
            m_headLine = QStringLiteral("<div align=center><img src='vok/")
                + htmlEscape(PagePaths::addressName(name)) + QStringLiteral("'></div>") + CRLF;
        break;
    }
    default:
        break;
    }
    return m_headLine;
}

QString ImodeExportJob::Run::content(const ExportPage &page, const QString &fileName)
{
    QString text;
    QStringList dropped; // what still named a file of this computer
    if (PagePaths::isRawPage(page.dateiname)) {
        // Source text (a server page): written as it stands, but without addresses of files
        // of this computer.
        text = page.htmlText();
        if (const std::optional<QString> base = applyPageBase(text, *page.dateiname))
            addProblem(ExportProblem::Warning, kStageRender, fileName, pageBaseDropped(*base));
        QStringList inScripts;
        dropped = dropLocalAddresses(text, &inScripts, *page.dateiname);
        for (const QString &address : std::as_const(inScripts))
            addProblem(ExportProblem::Warning, kStageRender, fileName, localAddressInScript(address));
        // Its server code ends before the i-mode page goes on (a page whose code cannot be
        // ended is refused before).
        closeServerCode(text, *page.dateiname);
        m_result.rawPages << fileName;
    } else {
        // The page's end ends the document: no end tag of ours becomes the text of a plaintext.
        QString html = page.htmlText();
        if (const std::optional<QString> base = applyPageBase(html, page.dateiname.value_or(QString())))
            addProblem(ExportProblem::Warning, kStageRender, fileName, pageBaseDropped(*base));
        HtmlDocument doc(QStringLiteral("<html><head><base href=\"") + m_baseHref + QStringLiteral("\"></head><body>")
                         + html);
        m_pictures->findebilderImode(doc);
        for (const QString &file :
             dropLocalLinks(doc, [this](const QString &path) { return sitePageLink(path); }))
            addProblem(ExportProblem::Warning, kStageRender, fileName,
                       uiText(QStringLiteral("Der Verweis auf die Datei %1 dieses Rechners wurde entfernt."),
                              QStringLiteral("The link to the file %1 on this computer was removed."))
                           .arg(QDir::toNativeSeparators(file)));
        dropped = dropLocalAddresses(doc);
        flattenForImode(doc);
        text = doc.bodyInnerHtml();
        // The parser reads every line break as LF; the page file keeps CR LF throughout.
        text.replace(QLatin1Char('\n'), CRLF);
    }
    for (const QString &address : dropped)
        addProblem(ExportProblem::Warning, kStageRender, fileName, localAddressDropped(address));
    return QStringLiteral("<!-- Beginn Inhalt -->") + CRLF + base(text) + CRLF + QStringLiteral("<!-- Ende Inhalt -->")
        + CRLF;
}

// The link to a page of the i-mode site that a file address names: a page file of this run in
// the export folder or in its imode/ ("" for any other file).
QString ImodeExportJob::Run::sitePageLink(const QString &path) const
{
    const QFileInfo target(path);
    if (!m_siteFiles.contains(target.fileName()))
        return QString();
    const QFileInfo folder(target.absolutePath());
    if (folder != QFileInfo(QDir::cleanPath(m_folder)) && folder != QFileInfo(QDir::cleanPath(m_imode)))
        return QString();
    return PagePaths::link(m_prefix, target.fileName());
}

void ImodeExportJob::Run::removeLeftoverPages()
{
    // What stays: the file of every page (refused ones too) and every file of this run.
    SiteNames made;
    for (const ExportPage &p : m_tree.pages())
        made.insert(PagePaths::fileName(p.id, p.dateiname));
    for (const RegisterList::Entry &e : m_register.entries())
        if (QFileInfo(e.path).absolutePath() == QDir::cleanPath(m_imode))
            made.insert(QFileInfo(e.path).fileName());
    QString folder = m_imode;
    folder.chop(1);
    const QStringList present = LeftoverFiles::namesIn(folder);
    LeftoverFiles leftovers(folder, present, made, m_registered, m_identity);
    const QStringList removed = leftovers.removeThrough(m_batch);
    if (!removed.isEmpty()) {
        QStringList names = removed;
        names.sort();
        addProblem(ExportProblem::Warning, kStageEnd, QString(),
                   uiText(QStringLiteral("Diese Seiten früherer i-mode-Exporte gehören zu keiner Seite mehr und wurden "
                                         "aus dem Ordner imode entfernt: "),
                          QStringLiteral("These pages of earlier i-mode exports belong to no page any more and were "
                                         "removed from the folder imode: "))
                       + names.join(QStringLiteral(", ")));
    }
    for (const ExportProblem &p : keepUnproven(RegisterScope::IMode, folder, leftovers.unproven()))
        addProblem(p.severity, p.stage, p.item, p.message);
    m_runRecord.removed(removed, present);
}

void ImodeExportJob::Run::removeLeftovers()
{
    QString folder = m_imode;
    folder.chop(1);
    removeRunLeftovers(m_batch, folder);
}

bool ImodeExportJob::Run::finishWrites()
{
    // One flush for all files of the run, then each is renamed into place; when one of them
    // could not be written, none is.
    QSet<QString> failed;
    // The register vouches for the run's files before the first is renamed; a page whose
    // rename fails keeps its earlier file, which the register then lists as it is.
    for (const PageFile &file : std::as_const(m_pageFiles))
        m_register.add(file.path, 1);
    m_batch.setBeforeRenames([this](const QList<FileBatch::Placement> &placements) {
        const QString problem = recordBeforeRenames(placements, m_register, m_registered, m_folder);
        return problem.isEmpty() ? recordPlacements(m_runRecord, m_batch, placements) : problem;
    });
    const QList<FileBatch::Failure> failures = m_batch.commit();
    m_batch.setBeforeRenames({});
    if (m_batch.committed())
        m_runRecord.placed();
    for (const FileBatch::Failure &f : failures) {
        addProblem(ExportProblem::Failure, kStageWrite, f.path, f.error);
        failed.insert(f.path);
    }
    if (!m_batch.committed()) {
        addProblem(ExportProblem::Failure, kStageWrite, m_imode, batchNotPlaced());
        m_pageFiles.clear();
        return false;
    }
    for (const PageFile &file : std::as_const(m_pageFiles)) {
        if (failed.contains(file.path))
            continue;
        m_result.writtenFiles << file.path;
        ++m_result.pagesWritten;
        if (file.home)
            m_result.startPageFile = file.path;
    }
    m_pageFiles.clear();
    return true;
}

// ---- ImodeExportJob ----

ImodeExportJob::ImodeExportJob(ImodeRequest request, QObject *parent)
    : QObject(parent), m_request(std::move(request)),
      m_registerWriter([](const RegisterList &entries, const QString &exportFolder, QString *error) {
          return writeScopedFileRegister(RegisterScope::IMode, entries, exportFolder, error);
      })
{
    m_request.settings.normaliseColours();
}

ImodeExportJob::~ImodeExportJob() = default;

ExportResult ImodeExportJob::run()
{
    m_cancel = false;
    Run run(*this, m_request);
    const ExportResult r = run.execute();
    emit finished(r);
    return r;
}
