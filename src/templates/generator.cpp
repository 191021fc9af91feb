#include "generator.h"
#include "htmlescape.h"
#include "htmltokens.h"

#include "exportrules.h"
#include "filebatch.h"
#include "folderlock.h"
#include "files.h"
#include "filelocaliser.h"
#include "supportfiles.h"
#include "orderedpipeline.h"
#include "pagelinks.h"
#include "template.h"
#include "templatetext.h"
#include "windows1252.h"

#include "clock.h"
#include "uilanguage.h"

#include <QDir>
#include <QSaveFile>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>

namespace {
const QString crlf = QStringLiteral("\r\n");

namespace Stage {
const QString Layout = QStringLiteral("Layout");
const QString Folder = QStringLiteral("Exportordner");
const QString Stylesheet = QStringLiteral("Stylesheet");
const QString Support = QStringLiteral("Hilfsdateien");
const QString Render = QStringLiteral("Rendern");
const QString Write = QStringLiteral("Schreiben");
const QString Pictures = QStringLiteral("Dateien");
}

bool isEnterableFolder(const QString &folder)
{
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isExecutable() && info.isWritable();
}

// The address of a picture (value as a browser reads it) as the page's localisation writes it
// for an img: copied to vok, or left for the local addresses to be taken out.
QString localisedPicture(RenderContext &page, const QString &value)
{
    const QString img = QStringLiteral("<img src=\"") + htmlEscape(value) + QStringLiteral("\">");
    const QString localised = page.localise(img, page.baseLink);
    const AddressAttributes found = findAddressAttributes(localised);
    if (found.srcs.isEmpty())
        return value;
    const AddressAttributes::Value &src = found.srcs.first();
    return HtmlTokens::decodeReferences(QStringView(localised).mid(src.begin, src.end - src.begin));
}
}

QString TemplateRunProblem::text() const
{
    QString t = stage;
    if (!item.isEmpty())
        t += QStringLiteral(" – ") + item;
    return t + QStringLiteral(": ") + message;
}

int TemplateRunReport::failureCount() const
{
    int failures = 0;
    for (const TemplateRunProblem &p : problems)
        failures += p.severity == TemplateRunProblem::Failure ? 1 : 0;
    return failures;
}

QString TemplateRunReport::statusText() const
{
    switch (outcome) {
    case Completed:
    case CompletedWithFailures:
        break;
    case Cancelled:
        return uiCount(pagesWritten, QStringLiteral("Abgebrochen! Es wurde %1 Seite generiert."),
                       QStringLiteral("Abgebrochen! Es wurden %1 Seiten generiert."),
                       QStringLiteral("Cancelled! %1 page was generated."), QStringLiteral("Cancelled! %1 pages were generated."));
    case LayoutUnavailable:
    case FolderMissing:
        return uiText(QStringLiteral("Es wurden keine Seiten generiert."), QStringLiteral("No pages were generated."));
    case WriteFailed:
        return uiText(QStringLiteral("Fehlgeschlagen: Nicht alle Dateien konnten geschrieben werden; es wurde nichts "
                                     "ersetzt."),
                      QStringLiteral("Failed: not every file could be written; nothing was replaced."));
    }
    QString text = uiCount(pagesWritten, QStringLiteral("Fertig! Es wurde %1 Seite generiert!"),
                           QStringLiteral("Fertig! Es wurden %1 Seiten generiert!"),
                           QStringLiteral("Done! %1 page was generated!"), QStringLiteral("Done! %1 pages were generated!"));
    if (const int failures = failureCount())
        text += uiCount(failures, QStringLiteral(" %1 Fehler."), QStringLiteral(" %1 Fehler."), QStringLiteral(" %1 error."),
                        QStringLiteral(" %1 errors."));
    return text;
}

QStringList navigationPictures()
{
    return { QStringLiteral("gvrbanner.gif"), QStringLiteral("pixel.gif"),     QStringLiteral("nav_home.gif"),
             QStringLiteral("nav_links.gif"), QStringLiteral("nav_rechts.gif"), QStringLiteral("nav_oben.gif"),
             QStringLiteral("nav_top.gif") };
}

QStringList supportScripts()
{
    return { QStringLiteral("gvrnav.js"), QStringLiteral("gvrshop.js"), QStringLiteral("cookiefunctions.js") };
}

void removeRunLeftovers(FileBatch &batch, const QString &folder)
{
    batch.removeLeftoversIn(folder);
    batch.removeLeftoversIn(folder + QStringLiteral("/vok"));
}

QByteArray stylesheetBytes(const SeitenAttribute &attrs, const QString &programFolder, QString *error)
{
    QFile in(programFolder + QStringLiteral("/gvrdefault.css"));
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.fileName() + QStringLiteral(": ") + in.errorString();
        return QByteArray();
    }
    // The template is Windows-1252 text; one saved as UTF-8 is read as UTF-8.
    const QByteArray bytes = in.readAll();
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString source = decoder(bytes);
    if (decoder.hasError())
        source = fromWindows1252(bytes);
    // A line ends at CR LF, at a lone CR or at a lone LF.
    QString normalised = source;
    normalised.replace(crlf, QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    QStringList lines = normalised.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty() && normalised.endsWith(u'\n'))
        lines.removeLast();
    QString out;
    for (QString line : lines) {
        for (const SeitenAttribut &a : attrs) {
            if (!replaceAllBounded(line, a.Platzhalter(), a.Wert())) {
                *error = uiText(QStringLiteral("Eine Zeile des Stylesheets würde zu lang."),
                                QStringLiteral("A line of the stylesheet would become too long."));
                return QByteArray();
            }
        }
        out += line + crlf;
    }
    return encodePage(out);
}

QString erzeugeStylesheet(const SeitenAttribute &attrs, const QString &programFolder, const QString &exportFolder,
                          FileBatch *batch)
{
    QString error;
    const QByteArray bytes = stylesheetBytes(attrs, programFolder, &error);
    if (!error.isEmpty())
        return error;
    const QString target = exportFolder + QStringLiteral("/gvrstyle.css");
    if (batch)
        batch->add(target, bytes, &error);
    else {
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit())
            error = file.errorString();
    }
    return error.isEmpty() ? QString() : target + QStringLiteral(": ") + error;
}

TemplateRun::TemplateRun(const TemplateLayoutRequest &request, QList<PageRow> pages, QStringList selected,
                         TemplateOutput &output)
    : m_request(request), m_pages(std::move(pages)), m_selected(std::move(selected)), m_out(output)
{
    // The template layouts write their pages in ID order.
    std::sort(m_selected.begin(), m_selected.end());
}

QString TemplateRun::outputFileName(const PageRow &page, const QString &namenszusatz)
{
    return pageFileName(page.dateiname, page.id, namenszusatz);
}

void TemplateRun::copySupportFiles()
{
    for (const QString &name : navigationPictures()) {
        const QString target = QStringLiteral("vok/") + name;
        if (!m_out.copySupportFile(name, target, 2, true)
            && !m_out.copySupportFile(QStringLiteral("hilfe/vok/") + name, target, 2, true)
            && !QFileInfo(m_out.exportFolder() + u'/' + target).isFile())
            m_out.addProblem(TemplateOutput::Failure, Stage::Support, name,
                             uiText(QStringLiteral("Datei %1 nicht gefunden."), QStringLiteral("File %1 not found."))
                                 .arg(name));
    }
    for (const QString &name : supportScripts()) {
        if (!m_out.copySupportFile(name, name, 1, true))
            m_out.copySupportFile(QStringLiteral("hilfe/") + name, name, 1, true);
    }
    // The popup window of the head block's popupfenster() opens this page; without it every
    // popup link of a page would fail.
    const QString popup = QStringLiteral("popupbild.htm");
    if (!m_out.copySupportFile(popup, popup, 1, true))
        m_out.copySupportFile(QStringLiteral("hilfe/") + popup, popup, 1, true);
    const QString transfer = QStringLiteral("picturetransfer.js");
    const auto ownTransfer = [this, &transfer](const QString &path) {
        for (const QString &source : { transfer, QStringLiteral("hilfe/") + transfer })
            if (sameFileContent(path, m_request.programFolder + u'/' + source))
                return true;
        return false;
    };
    if (!mayReplace(m_out.exportFolder() + u'/' + transfer, ownTransfer))
        return;
    if (!m_out.copySupportFile(transfer, transfer, 1, false))
        m_out.copySupportFile(QStringLiteral("hilfe/") + transfer, transfer, 1, false);
}

bool TemplateRun::mayReplace(const QString &path, const std::function<bool(const QString &)> &ours)
{
    if (!m_request.replaceableFiles || (m_request.batch && m_request.batch->isPending(path)))
        return true;
    const QString problem = foreignFileProblem(path, *m_request.replaceableFiles, ours);
    if (problem.isEmpty())
        return true;
    m_out.addProblem(TemplateOutput::Failure, Stage::Support, QFileInfo(path).fileName(), problem);
    return false;
}

namespace {
// True when a layout writes the page's own script: its nodes name the head block
// ("[gvr:Scripts]", which holds it) or the script itself.
bool placesPageScript(Template &node)
{
    for (const QString &code : { node.Code(), node.CodeActive() })
        if (code.contains(QLatin1String("[gvr:Scripts]")) || code.contains(Placeholder::Script))
            return true;
    if (node.hasChildren())
        for (const auto &child : *node.Children())
            if (placesPageScript(*child))
                return true;
    return false;
}
} // namespace

bool TemplateRun::generiereSeiten()
{
    // Layout: chosen and read completely before anything is written.
    const LayoutChoice choice = layoutNameForChoice(m_request.layoutIndex, m_request.layoutEntry,
                                                    m_request.programFolder + QStringLiteral("/xml"));
    LoadedLayout layout;
    if (choice.error) {
        m_layoutError = choice.error;
    } else {
        m_layoutName = choice.name;
        const PageRow *home = m_pages.byId(QStringLiteral("00"));
        layout = LadeTemplate(choice.name, m_request.site, m_request.programFolder, home ? home->dateiname : QString());
        m_layoutError = layout.error;
    }
    if (m_layoutError) {
        const LayoutError &e = *m_layoutError;
        m_out.addProblem(TemplateOutput::Failure, Stage::Layout, e.file,
                         e.missing ? e.message()
                                   : (e.line > 0 ? uiText(QStringLiteral("Zeile %1: %2"), QStringLiteral("Line %1: %2"))
                                                       .arg(e.line)
                                                       .arg(e.reason)
                                                 : e.reason));
        return false;
    }
    const QString cssTemplate = m_request.programFolder + QStringLiteral("/gvrdefault.css");
    if (!QFileInfo(cssTemplate).isReadable()) {
        m_out.addProblem(TemplateOutput::Failure, Stage::Stylesheet, cssTemplate,
                         uiText(QStringLiteral("Die Stylesheet-Vorlage kann nicht gelesen werden."),
                                QStringLiteral("The stylesheet template cannot be read.")));
        return false;
    }

    const QString exportFolder = m_out.exportFolder();
    const QString vok = exportFolder + QStringLiteral("/vok");
    if (QString error; !m_request.batch->makeFolder(vok, &error))
        m_out.addProblem(TemplateOutput::Failure, Stage::Folder, vok,
                         uiText(QStringLiteral("Der Bilderordner kann nicht angelegt werden: %1"),
                                QStringLiteral("The picture folder cannot be made: %1"))
                             .arg(error));

    // Stylesheet, navigation pictures and support scripts.
    // The stylesheet replaces a file of its name only where that holds what the program wrote
    // there (the folder's record, the register) or what this run writes; a user's edit stays.
    const QString stylesheet = exportFolder + QStringLiteral("/gvrstyle.css");
    const auto stylesheetValues = siteValues(m_request.site, appClock().now().date(), SiteValuesFor::Stylesheet);
    QString cssError;
    const QByteArray css = stylesheetBytes(*stylesheetValues, m_request.programFolder, &cssError);
    if (!cssError.isEmpty()) {
        m_out.addProblem(TemplateOutput::Failure, Stage::Stylesheet, QStringLiteral("gvrstyle.css"), cssError);
    } else if (mayReplace(stylesheet, [&css](const QString &path) { return holdsBytes(path, css); })) {
        if (m_request.batch->add(stylesheet, css, &cssError))
            m_out.registerFile(stylesheet, 1);
        else
            m_out.addProblem(TemplateOutput::Failure, Stage::Stylesheet, QStringLiteral("gvrstyle.css"),
                             stylesheet + QStringLiteral(": ") + cssError);
    }
    copySupportFiles();

    // Pages.
    const QString basisUrl = m_out.basisUrl();
    FileLocaliser localiser({ exportFolder, m_request.programFolder, basisUrl, m_request.ownFolders, m_request.batch });
    localiser.registerFile = [this](const QString &path) { m_out.registerFile(path, 2); };
    RenderContext ctx;
    ctx.pages = &m_pages;
    ctx.links = { basisUrl, m_request.namenszusatz };

    // Pages render on every core; the localisation of each (copies into vok, its names and
    // registrations) runs one page at a time in page order, and the results are taken here in
    // page order: everything comes out as if the pages were rendered one after the other.
    struct PageJob
    {
        const PageRow *row = nullptr;
        QString fileName;
        QString text;
        QString error;
        QString refusal; // why the page may not be written at all
        QStringList dropped; // local addresses the localisation took out
        QStringList inScripts; // local addresses scripts still hold
        bool serverPage = false; // written as source text
        std::optional<QString> baseDropped; // the href of the page's base, taken out
        QString scriptClosed; // what ended the markup the page's script left open
        std::atomic<bool> done { false };
    };
    PageTargets targets(exportFolder, m_request.projectFile);
    if (m_request.replaceableFiles)
        targets.guardForeignFiles(*m_request.replaceableFiles, m_request.projectIdentity);
    // Every page claims its file in ID order, and a selected page too long to render is
    // refused, before the first page renders: no menu or paging links to a refused page.
    QList<PageFileName> files;
    for (const PageRow &row : m_pages.rows())
        files.append({ row.id, outputFileName(row, m_request.namenszusatz) });
    RefusedPages refused = claimPageFiles(targets, files);
    // A server page whose code cannot be ended before the layout goes on is refused too.
    auto pageProblem = [](const PageRow &row) {
        QString problem = pageTextProblem(row.html.size());
        if (problem.isEmpty() && isServerPage(row.dateiname))
            problem = serverCodeEnd(row.html, row.dateiname).problem;
        return problem;
    };
    for (const QString &id : std::as_const(m_selected))
        if (const PageRow *row = m_pages.byId(id); row && !refused.contains(id))
            if (const QString problem = pageProblem(*row); !problem.isEmpty())
                refused.refuse(id, problem);
    m_pages.leaveOut(refused.ids());
    const bool scriptInContent = !placesPageScript(*layout.root);
    std::deque<std::shared_ptr<PageJob>> rendered;
    // The pages whose rendering failed (nested too deep, too large): no page may link them.
    QStringList renderRefused;
    QStringList written; // the selected pages put into the batch, in page order
    bool rerun = false;  // pages written again without those: their problems are reported once
    auto takeRendered = [&](bool all) {
        while (!rendered.empty() && (all || rendered.front()->done.load())) {
            const PageJob &job = *rendered.front();
            const PageRow *row = job.row;
            auto item = [&] { return pageItem(row->id, row->ueberschrift, job.fileName); };
            if (!rerun) {
                for (const QString &address : job.dropped)
                    m_out.addProblem(TemplateOutput::Warning, Stage::Pictures, item(),
                                     localAddressDropped(address));
                if (job.baseDropped)
                    m_out.addProblem(TemplateOutput::Warning, Stage::Render, item(),
                                     pageBaseDropped(*job.baseDropped));
                if (!job.scriptClosed.isEmpty())
                    m_out.addProblem(TemplateOutput::Warning, Stage::Render, item(),
                                     scriptFieldClosed(job.scriptClosed));
                for (const QString &address : job.inScripts)
                    m_out.addProblem(TemplateOutput::Warning, Stage::Pictures, item(),
                                     localAddressInScript(address));
            }
            if (!job.refusal.isEmpty())
                m_out.addProblem(TemplateOutput::Failure, Stage::Write, item(), pageNotWritten(job.refusal));
            else if (!job.error.isEmpty()) {
                m_out.addProblem(TemplateOutput::Failure, Stage::Render, item(), job.error);
                renderRefused << row->id;
            } else if (m_out.writePageFile(*row, job.fileName, job.text)) {
                written << row->id;
                if (job.serverPage && !rerun)
                    m_serverPages << job.fileName;
            }
            rendered.pop_front();
        }
    };
    OrderedPipeline pipeline;
    auto submitPage = [&](const PageRow *row, const QString &fileName) {
        auto job = std::make_shared<PageJob>();
        job->row = row;
        job->fileName = fileName;
        rendered.push_back(job);
        job->refusal = refused.reason(row->id);
        if (!job->refusal.isEmpty()) {
            job->done = true;
            takeRendered(false);
            return;
        }
        pipeline.submit([&ctx, &localiser, &layout, job, scriptInContent, identity = m_request.projectIdentity](OrderedPipeline::Turn &turn) {
            const PageRow *row = job->row;
            RenderContext page = ctx;
            // From the first localisation to the end of the rendering the page has the turn.
            // The addresses are found before the turn; only their rewriting takes it.
            page.localise = [&localiser, &turn](const QString &text, const QString &baseLink) {
                const AddressAttributes found = findAddressAttributes(text);
                turn.enter();
                return localiser.localiseAddresses(text, found, baseLink);
            };
            // A layout without a place for the page's script gets it at the start of the
            // content, so that the page's buttons and redirects work there too.
            // What the page's script leaves open (a script without its end tag, a style, a
            // comment) would take the layout after it, or the page's text, as its own.
            QString script = row->script;
            job->scriptClosed = closeOpenMarkup(script, row->dateiname);
            QString body = scriptInContent && !script.trimmed().isEmpty() ? script + row->html : row->html;
            // A server page's base would move the layout around it too: it goes as well (its
            // code stays as written).
            job->baseDropped = applyPageBase(body, row->dateiname);
            // The page's own body attributes (onload) go on the layout's body; its background
            // picture goes to vok like the page's other pictures, in the page's turn.
            QList<std::pair<QString, QString>> bodyAttributes;
            if (!isServerPage(row->dateiname))
                bodyAttributes = pageBodyAttributes(row->html);
            QString text = layout.root->getHtmlZeile(page, row->id, QStringLiteral("00"), row->ueberschrift, body,
                                                     row->typeNumber(), row->dateiname, script);
            if (!page.failed() && page.localise)
                for (auto &[name, value] : bodyAttributes)
                    if (name == QLatin1String("background"))
                        value = localisedPicture(page, value);
            turn.leave();
            if (page.failed()) {
                job->error = page.error;
            } else {
                if (page.serverContentMark.isEmpty())
                    addBodyAttributes(text, bodyAttributes);
                job->dropped = dropLocalAddresses(text, &job->inScripts, row->dateiname);
                wandelUmlauteInHtml(text);
                dropCharsetDeclarations(text);
                declareCharset(text, charsetMetaTag());
                text += crlf;
                if (!page.serverContentMark.isEmpty()) {
                    // A server page's source goes in as it stands, only without local addresses,
                    // and with its server code ended before the layout goes on.
                    QString source = body;
                    job->dropped += dropLocalAddresses(source, &job->inScripts, row->dateiname);
                    closeServerCode(source, row->dateiname);
                    text.replace(page.serverContentMark, source);
                    job->serverPage = true;
                }
                markPage(text, identity);
                if (text.size() > page.maxChars)
                    job->error = pageTooLarge(page.maxChars);
                else
                    job->text = std::move(text);
            }
            job->done = true;
        });
        takeRendered(false);
    };
    for (const QString &id : std::as_const(m_selected)) {
        const PageRow *row = m_pages.byId(id);
        if (!row)
            continue;
        const QString fileName = outputFileName(*row, m_request.namenszusatz);
        if (!m_out.beginPage(*row, fileName)) {
            m_cancelled = true;
            break;
        }
        submitPage(row, fileName);
    }
    pipeline.waitForDone();
    takeRendered(true);
    // Pages whose rendering failed leave the menus and paging bars, and the pages written
    // before that was known are written again without them (rare: only after such a failure).
    for (int round = 0; round < 3 && !renderRefused.isEmpty() && !m_cancelled; ++round) {
        m_pages.leaveOut(QSet<QString>(renderRefused.cbegin(), renderRefused.cend()));
        renderRefused.clear();
        const QStringList again = written;
        written.clear();
        rerun = true;
        for (const QString &id : again)
            if (const PageRow *row = m_pages.byId(id))
                submitPage(row, outputFileName(*row, m_request.namenszusatz));
        pipeline.waitForDone();
        takeRendered(true);
    }

    for (const FileLocaliser::Copy &c : localiser.outsideCopies()) {
        m_outsideCopies.append({ c.source, c.target });
        m_out.addProblem(TemplateOutput::Warning, Stage::Pictures, c.source,
                         uiText(QStringLiteral("von außerhalb des Exportordners kopiert nach %1"),
                                QStringLiteral("copied from outside the export folder to %1"))
                             .arg(c.target));
    }
    for (const CopySources::Refused &r : localiser.refused())
        m_out.addProblem(TemplateOutput::Warning, Stage::Pictures, r.source,
                         uiText(QStringLiteral("nicht nach vok kopiert: "), QStringLiteral("not copied to vok: "))
                             + r.reason);
    m_missing = localiser.missingFiles();
    for (const QString &f : localiser.failures())
        m_out.addProblem(TemplateOutput::Failure, Stage::Pictures, QString(), f);
    if (localiser.basisUrlNeedsSlash())
        m_out.setBasisUrl(basisUrl + u'/');
    return true;
}

namespace {
// The output of runTemplateSite: a folder, with the report as its record.
class FolderOutput final : public TemplateOutput
{
public:
    FolderOutput(const QString &folder, const QString &programFolder, FileBatch &batch, TemplateRunReport &report,
                 const std::function<bool(int, int, const QString &)> &progress)
        : m_folder(folder), m_program(programFolder), m_batch(batch), m_report(report), m_progress(progress)
    {
        m_pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount(), 4));
    }
    ~FolderOutput() override { m_pool.waitForDone(); }

    QString exportFolder() const override { return m_folder; }

    bool beginPage(const PageRow &page, const QString &fileName) override
    {
        const QString status = QStringLiteral("ID:") + page.id + QStringLiteral(" - ") + fileName
            + QStringLiteral(": ") + page.ueberschrift;
        return !m_progress || m_progress(m_done++, m_report.pagesSelected, status);
    }

    // Pages are encoded and written on worker threads while the next page renders; finish()
    // waits for them and records them in page order.
    bool writePageFile(const PageRow &page, const QString &fileName, const QString &text) override
    {
        if (!isBareFileName(fileName)) {
            addProblem(Failure, Stage::Write, pageItem(page.id, page.ueberschrift, fileName),
                       uiText(QStringLiteral("Der Dateiname \"%1\" ist kein einfacher Dateiname."),
                              QStringLiteral("The file name \"%1\" is no plain file name."))
                           .arg(fileName));
            return false;
        }
        const QString path = m_folder + u'/' + fileName;
        // Slots are put into place in the order they were reserved: of two pages with the same
        // file, the later wins.
        const int slot = m_batch.reserve(path);
        auto error = std::make_shared<QString>();
        m_inFlight.acquire();
        m_pool.start([this, slot, text, error] {
            m_batch.write(slot, encodePage(text), error.get());
            m_inFlight.release();
        });
        m_pending.append({ path, error });
        return true;
    }

    void finish()
    {
        m_pool.waitForDone();
        // A page written again (without a page refused later) counts once, as its last write;
        // the batch puts that one into place.
        QHash<QString, qsizetype> last;
        for (qsizetype i = 0; i < m_pending.size(); ++i)
            last.insert(m_pending.at(i).path, i);
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            const Pending &p = m_pending.at(i);
            if (last.value(p.path) != i)
                continue;
            if (!p.error->isEmpty()) {
                addProblem(Failure, Stage::Write, p.path, *p.error);
                continue;
            }
            registerFile(p.path, 1);
            m_report.writtenPages << p.path;
            if (m_report.startPageFile.isEmpty())
                m_report.startPageFile = p.path;
            ++m_report.pagesWritten;
        }
        m_pending.clear();
    }

    bool copySupportFile(const QString &programRelative, const QString &targetRelative, int registerType,
                         bool onlyWhenMissing) override
    {
        const QString target = m_folder + u'/' + targetRelative;
        if (onlyWhenMissing && m_batch.isPending(target)) {
            registerFile(target, registerType);
            return true;
        }
        const QString source = m_program + u'/' + programRelative;
        if (!QFileInfo(source).isFile())
            return false;
        if (onlyWhenMissing) {
            // Only a release's own bytes are the program's: an earlier release's are replaced,
            // the user's stay and are named.
            const SupportFileStep step = supportFileStep(target, source);
            if (step == SupportFileStep::Register) {
                registerFile(target, registerType);
            } else if (step == SupportFileStep::KeepUsers) {
                addProblem(Warning, Stage::Support, target, usersSupportFileText(target));
                m_report.usersFiles << target;
            }
            if (step != SupportFileStep::Copy)
                return true;
        }
        QString error;
        if (!m_batch.makeFolder(QFileInfo(target).path(), &error) || !m_batch.addCopy(source, target, &error)) {
            addProblem(Failure, Stage::Support, target, error);
            return false;
        }
        registerFile(target, registerType);
        return true;
    }

    void registerFile(const QString &path, int type) override
    {
        const QString key = path.toLower();
        if (m_registered.contains(key))
            return;
        m_registered.insert(key, true);
        m_report.registerEntries.append({ path, type });
    }

    void addProblem(Severity severity, const QString &stage, const QString &item, const QString &message) override
    {
        m_report.problems.append({ severity == Failure ? TemplateRunProblem::Failure : TemplateRunProblem::Warning,
                                   stage, item, message });
    }

    QString basisUrl() const override { return m_report.basisUrl; }
    void setBasisUrl(const QString &basisUrl) override
    {
        m_report.basisUrlChanged = m_report.basisUrlChanged || basisUrl != m_report.basisUrl;
        m_report.basisUrl = basisUrl;
    }

private:
    QString m_folder;
    QString m_program;
    FileBatch &m_batch;
    TemplateRunReport &m_report;
    const std::function<bool(int, int, const QString &)> &m_progress;
    QHash<QString, bool> m_registered;
    int m_done = 0;

    struct Pending
    {
        QString path;
        std::shared_ptr<QString> error;
    };
    QThreadPool m_pool;
    QSemaphore m_inFlight { 32 }; // rendered pages waiting to be written, at most
    QList<Pending> m_pending;
};
}

TemplateRunReport runTemplateSite(const TemplateRunRequest &request, QList<PageRow> pages,
                                  const std::function<bool(int, int, const QString &)> &progress)
{
    TemplateRunReport report;
    report.basisUrl = request.basisUrl;
    const QString folder = QDir::cleanPath(QDir(request.exportFolder).absolutePath());
    if (!isEnterableFolder(request.exportFolder.isEmpty() ? QString() : folder)) {
        report.outcome = TemplateRunReport::FolderMissing;
        report.problems.append({ TemplateRunProblem::Failure, Stage::Folder, folder,
                                 uiText(QStringLiteral("Der Exportordner kann nicht geöffnet werden."),
                                        QStringLiteral("The export folder cannot be opened.")) });
        return report;
    }

    // A second page with an ID already seen is no part of the run (a page without a proper ID
    // is refused with its file, below).
    QSet<QString> ids;
    for (qsizetype i = 0; i < pages.size();) {
        const QString id = pages.at(i).id;
        const QString problem = pageIdProblem(id).isEmpty() ? pageIdProblem(id, ids) : QString();
        if (problem.isEmpty()) {
            ++i;
            continue;
        }
        const PageRow &row = pages.at(i);
        const QString file = TemplateRun::outputFileName(row, request.namenszusatz);
        report.problems.append({ TemplateRunProblem::Failure, Stage::Write, pageItem(id, row.ueberschrift, file),
                                 pageNotWritten(problem) });
        pages.removeAt(i);
    }

    QStringList selected;
    switch (request.mode) {
    case TemplateRunRequest::WholeSite:
        for (const PageRow &row : pages)
            selected << row.id;
        break;
    case TemplateRunRequest::ChangedPages: {
        QDateTime since = request.lastgendate;
        if (!since.isValid())
            since = QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        // Compared to the second.
        const qint64 sinceSecs = since.toSecsSinceEpoch();
        for (const PageRow &row : pages) {
            if (row.id == QLatin1String("00")
                || (row.changingdate.isValid() && row.changingdate.toSecsSinceEpoch() > sinceSecs))
                selected << row.id;
        }
        break;
    }
    case TemplateRunRequest::SinglePage:
        for (const PageRow &row : pages) {
            if (row.id == request.pageId) {
                selected << row.id;
                break;
            }
        }
        break;
    }
    report.pagesSelected = int(selected.size());

    // A run of its own removes what killed runs left and puts its files into place itself.
    std::unique_ptr<FileBatch> ownBatch;
    FileBatch *batch = request.batch;
    if (!batch) {
        ownBatch = std::make_unique<FileBatch>();
        batch = ownBatch.get();
        if (QString error; !batch->setRoot(folder, &error)) {
            report.outcome = TemplateRunReport::FolderMissing;
            report.problems.append({ TemplateRunProblem::Failure, Stage::Folder, folder, error });
            return report;
        }
        // Temporary files are a dead run's only where no other run holds the folder.
        if (const FolderLock lock(batch->folderHandle(folder), folder); lock.held())
            removeRunLeftovers(*batch, folder);
    }
    FolderOutput output(folder, request.programFolder, *batch, report, progress);
    TemplateRun run({ request.layoutIndex, request.layoutEntry, request.site, request.namenszusatz,
                      request.programFolder, request.ownFolders, request.projectFile, request.replaceableFiles,
                      batch, request.projectIdentity },
                    std::move(pages), selected, output);
    const bool written = run.generiereSeiten();
    output.finish();
    bool placed = true;
    if (ownBatch) {
        const QList<FileBatch::Failure> failures = ownBatch->commit();
        placed = ownBatch->committed();
        if (!placed) {
            // One file could not be written: none was put into place.
            for (const FileBatch::Failure &f : failures)
                report.problems.append({ TemplateRunProblem::Failure, Stage::Write, f.path, f.error });
            report.problems.append({ TemplateRunProblem::Failure, Stage::Write, folder, batchNotPlaced() });
            report.writtenPages.clear();
            report.pagesWritten = 0;
            report.startPageFile.clear();
            report.registerEntries.clear();
        }
        for (const FileBatch::Failure &f : placed ? failures : QList<FileBatch::Failure>()) {
            if (report.writtenPages.removeOne(f.path)) {
                --report.pagesWritten;
                if (report.startPageFile == f.path)
                    report.startPageFile.clear();
            }
            report.problems.append({ TemplateRunProblem::Failure, Stage::Write, f.path, f.error });
        }
    }
    report.layoutError = run.layoutError();
    report.layoutName = run.layoutName();
    report.missingFiles = run.missingFiles();
    report.serverPages = run.serverPages();
    report.outsideCopies = run.outsideCopies();
    if (!written)
        report.outcome = TemplateRunReport::LayoutUnavailable;
    else if (!placed)
        report.outcome = TemplateRunReport::WriteFailed;
    else if (run.cancelled())
        report.outcome = TemplateRunReport::Cancelled;
    else
        report.outcome = report.failureCount() ? TemplateRunReport::CompletedWithFailures : TemplateRunReport::Completed;
    return report;
}
