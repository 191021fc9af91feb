#include "standardlayout.h"

#include "exportrules.h"
#include "files.h"
#include "htmlescape.h"
#include "clock.h"
#include "colours.h"
#include "corners.h"
#include "exportjob.h"
#include "htmldocument.h"
#include "pagepaths.h"
#include "orderedpipeline.h"
#include "voklocaliser.h"
#include "uilanguage.h"

#include <QFileInfo>
#include <QReadLocker>
#include <QWriteLocker>
#include <QUrl>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>

#ifndef GALVORA_VERSION
#define GALVORA_VERSION "0.0.0"
#endif

namespace {

const QLatin1String CRLF("\r\n");
const QString kStageRender = QStringLiteral("Rendern");
const QString kStageTree = QStringLiteral("Seitenbaum");
const QString kProductAddress = QStringLiteral("https://www.galvora.example");
const QString kSupportAddress = QStringLiteral("support@galvora.example");

QString popupScript()
{
    return QStringLiteral("<script language=JavaScript>") + CRLF + QStringLiteral("function popupfenster(src, bu)") + CRLF
        + QStringLiteral("     {") + CRLF
        + QStringLiteral("    if (bu == null) { bu = \"\";};        bu = bu.replace(/ /g,\"%20\");") + CRLF
        + QStringLiteral("        srcu = src.replace(/ /g,\"%20\");") + CRLF
        + QStringLiteral("        f1 = open('popupbild.htm?src=' + src + '&bu=' + bu,'fenster1','width=320,height=350,"
                         "screenx=-0,screeny=-100,scrollbars=Yes,resizable=Yes,left=10,top=10');")
        + CRLF + QStringLiteral("        f1.focus();") + CRLF + QStringLiteral("     }") + CRLF
        + QStringLiteral("</script>") + CRLF;
}

QString tooDeepText()
{
    return uiText(QStringLiteral("Die Elemente sind tiefer als %1 Ebenen verschachtelt, oder Tabellen stehen in SVG- "
                                 "oder MathML-Grafiken."),
                  QStringLiteral("The elements are nested deeper than %1 levels, or tables stand in SVG or MathML "
                                 "graphics."))
        .arg(HtmlLimits::maxNesting);
}

// Four version numbers: major, minor, revision and a fourth.
QString versionText()
{
    QStringList parts = QString::fromLatin1(GALVORA_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.mid(0, 4).join(QLatin1Char('.'));
}

} // namespace

QString generatorMetaTag()
{
    return QStringLiteral("<meta name='generator' content='") + kProductAddress + QStringLiteral(" Version ")
        + versionText() + QStringLiteral("'>");
}

QString pageRenderProblem(const ExportPage &page)
{
    const QString html = page.htmlText();
    if (QString problem = pageTextProblem(html.size()); !problem.isEmpty())
        return problem;
    // Source text ends its server code before the layout goes on, unless that changes the code.
    if (PagePaths::isRawPage(page.dateiname))
        return serverCodeEnd(html, *page.dateiname).problem;
    // The parse adds the levels of the document around the page.
    if (HtmlDocument::nestsDeeperThan(html, HtmlLimits::maxNesting - 4))
        return tooDeepText();
    return QString();
}

RefusedPages refuseRunPages(const ExportPageTree &tree, PageTargets &targets, const QList<const ExportPage *> &written)
{
    QList<PageFileName> files;
    for (const ExportPage &p : tree.pages())
        files.append({ p.id, PagePaths::fileName(p.id, p.dateiname) });
    RefusedPages refused = claimPageFiles(targets, files);
    for (const ExportPage *page : written) {
        if (refused.contains(page->id))
            continue;
        if (const QString problem = pageRenderProblem(*page); !problem.isEmpty())
            refused.refuse(page->id, problem);
    }
    return refused;
}

QString pagingBar(const QString &pageId, WalkValues &values, const MenuEntry &home, const MenuEntry &parent,
                  const QString &basePrefix)
{
    if (values.next.id.isEmpty())
        values.next = values.current.isEmpty() ? values.first : home;
    // The links that have a target, separated by " | ": a page the run does not write (a
    // refused home page) is linked from nowhere.
    QStringList links;
    if (!values.previous.target.isEmpty())
        links << QStringLiteral("<a href='") + htmlEscape(PagePaths::link(basePrefix, values.previous.target))
                + QStringLiteral("'><FONT color=[gvr:Menütextfarbe]>&lt; ") + escapePageText(values.previous.heading)
                + QStringLiteral("</font></a>");
    if (pageId != QLatin1String("00") && !parent.id.isEmpty() && values.previous.target != parent.target)
        links << QStringLiteral("<a href='") + htmlEscape(PagePaths::link(basePrefix, parent.target))
                + QStringLiteral("'><FONT color=[gvr:Menütextfarbe]>") + escapePageText(parent.heading)
                + QStringLiteral("</font></a>");
    // The link to the page's top is a word of the site's generated texts: the interface
    // language's, as the default header and a new project's pages are.
    links << QStringLiteral("<a href='#oben'><FONT color=[gvr:Menütextfarbe]>") + uiText(QStringLiteral("oben"), QStringLiteral("top"))
            + QStringLiteral("</font></a>");
    if (!values.next.target.isEmpty())
        links << QStringLiteral("<a href='") + htmlEscape(PagePaths::link(basePrefix, values.next.target))
                + QStringLiteral("'><FONT color=[gvr:Menütextfarbe]>") + escapePageText(values.next.heading)
                + QStringLiteral(" &gt;</font></a>");
    return QStringLiteral("<font size=2 face='[gvr:Schriftart]'>") + links.join(QStringLiteral(" | "))
        + QStringLiteral("</font>") + CRLF;
}

// One selected page on its way through the stages.
struct StandardLayout::PageJob
{
    const ExportPage *page = nullptr;
    QString fileName;
    std::shared_ptr<ExportContext::PageFile> file;
    std::optional<HtmlDocument> doc; // the parsed content (not for a raw page)
    // Settled:
    QString prefix;
    QString today;
    QString header;
    QString content; // section 15's text
    QString script;  // the page's own script, without local addresses
    std::optional<QString> baseDropped; // the href of the page's base, taken out
    QList<ExportProblem> problems;
    std::atomic<bool> settled { false };
};

StandardLayout::StandardLayout(ExportContext &context)
    : m_ctx(context), m_targets(context.exportFolder(), context.projectFile())
{
    const SiteSettings &s = m_ctx.request().settings;
    m_values = placeholderValues(s, PlaceholderContext::Html);
    m_styleValues = placeholderValues(s, PlaceholderContext::StyleSheet);
    m_snippets.htmldefs(QStringLiteral("navigationlinks"), s.rundeEcke, s.hyperlink);
    // The home values come from the home page in every run, a preview of another page too.
    if (const ExportPage *home = m_ctx.homePage()) {
        m_homeFile = PagePaths::fileName(home->id, home->dateiname);
        m_home = { home->id, home->heading, m_homeFile };
    }
    m_generatorTag = generatorMetaTag();
    if (const std::optional<RegisteredFiles> &replaceable = m_ctx.replaceableFiles())
        m_targets.guardForeignFiles(*replaceable, m_ctx.projectIdentity());
    m_baseHref = htmlEscape(QUrl::fromLocalFile(m_ctx.documentFolder()).toString(QUrl::FullyEncoded));
}

StandardLayout::~StandardLayout() = default;

void StandardLayout::run()
{
    if (m_ctx.request().settings.rundeEcke)
        writeCorners();
    writeSupportFiles();

    OrderedPipeline pipeline;
    // Pages whose problems are not reported yet, in page order; reported (on this thread) as
    // soon as a page is settled and every page before it is reported.
    std::deque<std::shared_ptr<PageJob>> unreported;
    auto report = [&](bool all) {
        while (!unreported.empty() && (all || unreported.front()->settled.load())) {
            for (const ExportProblem &p : std::as_const(unreported.front()->problems))
                m_ctx.addProblem(p.severity, p.stage, p.item, p.message);
            unreported.pop_front();
        }
    };

    const RefusedPages refused = refusePages();
    for (const ExportPage *page : m_ctx.selection()) {
        const QString fileName = PagePaths::fileName(page->id, page->dateiname);
        if (!m_ctx.beginPage(*page, fileName))
            break;
        auto job = std::make_shared<PageJob>();
        job->page = page;
        job->fileName = fileName;
        unreported.push_back(job);
        if (const QString problem = refused.reason(page->id); !problem.isEmpty()) {
            job->problems.append({ ExportProblem::Failure, kStageTree,
                                   pageItem(page->id, page->heading, fileName), pageNotWritten(problem) });
        } else {
            job->file = m_ctx.reservePageFile(fileName, page->id == QLatin1String("00"));
            pipeline.submit([this, job](OrderedPipeline::Turn &turn) {
                parse(*job);
                turn.enter();
                settle(*job);
                job->settled = true;
                turn.leave();
                m_ctx.writePageFile(*job->file, compose(*job));
                job->doc.reset();
            });
        }
        if (job->problems.size())
            job->settled = true;
        report(false);
    }
    pipeline.waitForDone();
    report(true);
}

RefusedPages StandardLayout::refusePages()
{
    // No menu or paging bar of the run links to a refused page.
    const RefusedPages refused = refuseRunPages(m_ctx.tree(), m_targets, m_ctx.selection());
    m_ctx.leaveOutOfMenus(refused.ids());
    // Without its home page the site has no home link: no menu row, no paging link.
    if (refused.contains(m_home.id)) {
        m_home = {};
        m_homeFile.clear();
    }
    return refused;
}

void StandardLayout::writeCorners()
{
    const SiteSettings &s = m_ctx.request().settings;
    const int r = cornerRadius(s.eckradius);
    const QColor outer = htmlColourToQColor(s.hintergrundfarbeaussen);
    const QColor table = htmlColourToQColor(s.tabellenfarbe);
    for (const Corner c : { Corner::UntenRechts, Corner::ObenLinks, Corner::ObenRechts, Corner::UntenLinks }) {
        const QString path = m_ctx.exportFolder() + cornerFileName(c);
        QString error;
        const QByteArray jpeg = cornerPictureJpeg(cornerPicture(c, r, outer, table), &error, m_ctx.projectIdentity());
        // Earlier versions wrote the same picture without a mark, or with a mark without a project.
        if (jpeg.isEmpty())
            m_ctx.addProblem(ExportProblem::Failure, QStringLiteral("Schreiben"), path, error);
        else if (m_ctx.mayReplace(path, [&](const QString &existing) {
                     return isOwnMarkedPicture(existing, m_ctx.projectIdentity())
                         || holdsBytes(existing, unmarkedPicture(jpeg));
                 }))
            m_ctx.writeFile(path, jpeg, 2);
    }
}

void StandardLayout::writeSupportFiles()
{
    if (!m_ctx.copySupportFile(QStringLiteral("gvrbanner.gif"), QStringLiteral("vok/gvrbanner.gif"), 2, true))
        m_ctx.copySupportFile(QStringLiteral("hilfe/vok/gvrbanner.gif"), QStringLiteral("vok/gvrbanner.gif"), 2, true);
    for (const QString &script : { QStringLiteral("gvrnav.js"), QStringLiteral("gvrshop.js"),
                                   QStringLiteral("cookiefunctions.js") })
        m_ctx.copySupportFile(script, script, 1, true);
}

void StandardLayout::parse(PageJob &job) const
{
    const ExportPage &page = *job.page;
    QString html = page.htmlText();
    // A server page's base would move the layout around it too: it goes, its code stays.
    job.baseDropped = applyPageBase(html, page.dateiname.value_or(QString()));
    if (PagePaths::isRawPage(page.dateiname)) {
        job.content = html;
        return;
    }
    // Page scripts never run here, so the page's own script is not part of the document. The
    // page's end ends the document: an element that runs to the end (plaintext, an open comment,
    // script or textarea) takes no end tags of ours as its text.
    job.doc.emplace(QStringLiteral("<html><head><title>generator</title><base href=\"") + m_baseHref
                    + QStringLiteral("\"></head><body>") + html);
}

void StandardLayout::settle(PageJob &job)
{
    const ExportPage &page = *job.page;
    // Problems reported here wait in the page's list until the pages before it are reported.
    ExportContext::DeferredProblems deferred(&job.problems);
    // Absolute addresses only on external and auction pages of a whole-site run.
    if (!m_ctx.request().isPreview() && page.absoluteAddresses()) {
        const QString url = PagePaths::basisUrlWithSlash(m_ctx.basisUrl());
        m_ctx.setBasisUrl(url);
        if (const std::optional<QString> prefix = PagePaths::basePrefixFromUrl(url)) {
            job.prefix = *prefix;
        } else if (!m_baseUrlReported) {
            m_baseUrlReported = true;
            m_ctx.addProblem(ExportProblem::Warning, kStageRender, job.fileName,
                             uiText(QStringLiteral("Seiten vom Typ „externe Seite“ und „Ebay“ brauchen die "
                                                   "Basis-URL der Website; sie ist leer, die Adressen dieser Seiten "
                                                   "bleiben relativ."),
                                    QStringLiteral("Pages of the type “external page” and “Ebay” need the site's "
                                                   "base URL; it is empty, the addresses of these pages stay "
                                                   "relative.")));
        }
    }
    job.today = appClock().now().date().toString(QStringLiteral("yyyy-MM-dd"));

    // The support files the page's scripts need.
    const QString html = page.htmlText();
    if (html.contains(QLatin1String("popup")) && !m_popupProvided) {
        m_popupProvided = m_ctx.copySupportFile(QStringLiteral("popupbild.htm"), QStringLiteral("popupbild.htm"), 1,
                                                true);
        if (!m_popupProvided && !m_popupReported) {
            m_popupReported = true;
            m_ctx.addProblem(ExportProblem::Warning, kStageRender, QStringLiteral("popupbild.htm"),
                             uiText(QStringLiteral("Sie benötigen die Datei popupbild.htm. Bitte kontaktieren Sie "),
                                    QStringLiteral("You need the file popupbild.htm. Please contact "))
                                 + kSupportAddress + QStringLiteral(" ."));
        }
    }
    if (html.contains(QLatin1String("picturetransfer")) && !m_transferCopied)
        m_transferCopied = m_ctx.copySupportFile(QStringLiteral("picturetransfer.js"),
                                                 QStringLiteral("picturetransfer.js"), 1, false);

    job.header = header(job.prefix);
    const QString dateiname = page.dateiname.value_or(QString());
    if (page.script) {
        job.script = *page.script;
        // What the script field leaves open (a script without its end tag, a style, a comment)
        // would take the layout after it, the page's text and menu, as its own.
        if (const QString closing = closeOpenMarkup(job.script, dateiname); !closing.isEmpty())
            m_ctx.addProblem(ExportProblem::Warning, kStageRender, job.fileName, scriptFieldClosed(closing));
        QStringList inScripts;
        for (const QString &address : dropLocalAddresses(job.script, &inScripts, dateiname))
            m_ctx.addProblem(ExportProblem::Warning, kStageRender, job.fileName, localAddressDropped(address));
        for (const QString &address : std::as_const(inScripts))
            m_ctx.addProblem(ExportProblem::Warning, kStageRender, job.fileName, localAddressInScript(address));
    }
    if (job.baseDropped)
        m_ctx.addProblem(ExportProblem::Warning, kStageRender, job.fileName, pageBaseDropped(*job.baseDropped));
    if (!job.doc) {
        // Source text (a server page): written as it stands, neither rendered nor localised,
        // but without addresses of files of this computer, and with its server code ended
        // before the layout goes on (a page whose code cannot be ended is refused before).
        QStringList inScripts;
        for (const QString &address : dropLocalAddresses(job.content, &inScripts, dateiname))
            m_ctx.addProblem(ExportProblem::Warning, kStageRender, job.fileName, localAddressDropped(address));
        for (const QString &address : std::as_const(inScripts))
            m_ctx.addProblem(ExportProblem::Warning, kStageRender, job.fileName, localAddressInScript(address));
        closeServerCode(job.content, *page.dateiname);
        m_ctx.addRawPage(job.fileName);
    } else {
        m_ctx.localiser().findebilder(*job.doc, job.prefix);
    }
    for (const ExportProblem &p : m_ctx.localiser().takeProblems())
        m_ctx.addProblem(p.severity, p.stage, p.item.isEmpty() ? job.fileName : p.item, p.message);
}

QString StandardLayout::header(const QString &prefix)
{
    // The header is the same on every page of a prefix: rendered once each.
    auto it = m_headerByPrefix.find(prefix);
    if (it == m_headerByPrefix.end()) {
        HtmlDocument doc(m_ctx.request().headerHtml, QUrl::fromLocalFile(m_ctx.documentFolder()));
        if (doc.isRefused() && m_headerByPrefix.isEmpty())
            m_ctx.addProblem(ExportProblem::Failure, kStageRender,
                             uiText(QStringLiteral("Kopf"), QStringLiteral("Header")), tooDeepText());
        m_ctx.localiser().findebilder(doc, prefix);
        QString text = doc.bodyInnerHtml();
        dropCharsetDeclarations(text);
        text.replace(QLatin1Char('\n'), CRLF);
        it = m_headerByPrefix.insert(prefix, colours(text));
    }
    return *it;
}

QString StandardLayout::absolute(QString text, const QString &prefix) const
{
    if (prefix.isEmpty())
        return text;
    // The base URL is a setting: escaped, so that it stays within the attribute's quotes.
    const QString base = htmlEscape(prefix);
    text.replace(QStringLiteral("src='vok"), QStringLiteral("src='") + base + QStringLiteral("vok"));
    text.replace(QStringLiteral("src=\"vok"), QStringLiteral("src=\"") + base + QStringLiteral("vok"));
    return text;
}

void StandardLayout::line(Text &t, const QString &text)
{
    t.out += text;
    t.out += CRLF;
}

QString StandardLayout::cached(const QString &key, const std::function<QString()> &make) const
{
    {
        QReadLocker lock(&m_cacheLock);
        if (const auto it = m_cache.constFind(key); it != m_cache.cend())
            return *it;
    }
    const QString text = make();
    QWriteLocker lock(&m_cacheLock);
    return *m_cache.insert(key, text);
}

void StandardLayout::plainSection(Text &t, int n) const
{
    line(t, cached(QString::number(n) + QLatin1Char('|') + t.prefix, [&] {
        const SiteSettings &s = m_ctx.request().settings;
        QString text = absolute(m_snippets.at(n), t.prefix);
        // The content width stands in an attribute without quotes.
        text.replace(QStringLiteral("[gvr:Inhaltbreite]"), htmlUnquotedEscape(s.inhaltBreite));
        text.replace(QStringLiteral("[gvr:Menübreite]"), htmlEscape(s.menueBreite));
        // Snippet 3 is the style sheet.
        return n == 3 ? farbzuweisung(text, m_styleValues) : colours(text);
    }));
}

void StandardLayout::menuRow(Text &t, int snippet, const QString &heading, const QString &link) const
{
    line(t, cached(QString::number(snippet) + QLatin1Char('|') + heading + QLatin1Char('|') + link, [&] {
        QString text = m_snippets.at(snippet);
        text.replace(QStringLiteral("[gvr:Überschrift]"), escapePageText(heading));
        text.replace(QStringLiteral("[gvr:ID]"), htmlEscape(link));
        return colours(text);
    }));
}

QString StandardLayout::compose(PageJob &job) const
{
    const ExportPage &page = *job.page;
    Text t;
    t.prefix = job.prefix;
    t.out.reserve(16384);
    t.walk.previous = m_home;

    // Section 1: the head and the page's scripts.
    line(t, cached(QStringLiteral("head|") + job.today + QLatin1Char('|') + t.prefix,
                   [&] { return headText(job.today, t.prefix); }));
    scripts(t, job);
    {
        QString text = m_snippets.at(2);
        text.replace(QStringLiteral("[gvr:Überschrift]"), escapePageText(page.heading));
        text.replace(QStringLiteral("[gvr:Titel]"), htmlEscape(m_ctx.request().settings.titel));
        line(t, absolute(colours(text), t.prefix));
    }
    for (int n : { 3, 4, 5, 6, 7 })
        plainSection(t, n);
    {
        QString text = m_snippets.at(8);
        colours(text);
        text.replace(QStringLiteral("[gvr:Kopf]"), job.header);
        line(t, absolute(text, t.prefix));
    }
    plainSection(t, 9);
    plainSection(t, 10);
    if (!m_homeFile.isEmpty())
        menuRow(t, page.id == QLatin1String("00") ? 11 : 25, QStringLiteral("Homepage"),
                PagePaths::link(t.prefix, m_homeFile));
    menuWalk(m_ctx.tree(), page.id, t.prefix, t.walk,
             [this, &t](int snippet, const QString &heading, const QString &link) { menuRow(t, snippet, heading, link); });
    plainSection(t, 13);
    plainSection(t, 14);
    // Section 15: the content.
    QString text = job.content;
    if (job.doc) {
        text = job.doc->bodyInnerHtml();
        dropCharsetDeclarations(text);
        // The parser reads every line break as LF; the page file keeps CR LF throughout.
        text.replace(QLatin1Char('\n'), CRLF);
    }
    line(t, QStringLiteral("<!-- Beginn Inhalt -->") + CRLF + absolute(text, t.prefix) + CRLF
             + QStringLiteral("<!-- Ende Inhalt -->") + CRLF + QStringLiteral("<br>"));
    section16(t, page);
    plainSection(t, 17);
    // The page's own body attributes (onload) go on the layout's body.
    if (job.doc)
        addBodyAttributes(t.out, job.doc->body().attributes());
    return t.out;
}

QString StandardLayout::headText(const QString &today, const QString &prefix) const
{
    const SiteSettings &s = m_ctx.request().settings;
    QString text = m_snippets.at(1) + CRLF;
    text += charsetMetaTag() + CRLF;
    const std::pair<const char *, const QString *> metas[] = { { "description", &s.metaDescription },
                                                               { "author", &s.metaAuthor },
                                                               { "keywords", &s.metaKeywords } };
    for (const auto &[name, value] : metas)
        if (!value->isEmpty())
            text += QStringLiteral("<meta name='") + QLatin1String(name) + QStringLiteral("' content='")
                + htmlEscape(*value) + QStringLiteral("'>") + CRLF;
    text += QStringLiteral("<meta name='date' content='") + today + QStringLiteral("'>") + CRLF;
    text += QStringLiteral("<meta name='revisit' content='After 20 days'>") + CRLF
        + QStringLiteral("<meta name='expires' content='NEVER'>") + CRLF
        + QStringLiteral("<meta http-equiv='imagetoolbar' content='no'>") + CRLF
        + QStringLiteral("<meta name='robots' content='INDEX,FOLLOW'>") + CRLF + CRLF;
    text += CRLF + m_generatorTag + CRLF;
    text = absolute(text, prefix);
    return colours(text);
}

void StandardLayout::scripts(Text &t, const PageJob &job) const
{
    const ExportPage &page = *job.page;
    if (page.script) {
        line(t, QString());
        line(t, job.script);
        line(t, QString());
    }
    const QString html = page.htmlText();
    if (html.contains(QLatin1String("popup"))) {
        line(t, QString());
        line(t, popupScript());
        line(t, QString());
    }
    if (html.contains(QLatin1String("picturetransfer"))) {
        line(t, QString());
        line(t, QStringLiteral("<script src='") + htmlEscape(t.prefix)
                    + QStringLiteral("picturetransfer.js' TYPE='text/javascript'></script>"));
        line(t, QString());
    }
}

void StandardLayout::section16(Text &t, const ExportPage &page) const
{
    MenuEntry parent;
    if (page.id != QLatin1String("00")) {
        if (page.id.size() <= 2) {
            if (!m_home.id.isEmpty())
                parent = { m_home.id, QStringLiteral("Homepage"), m_homeFile };
        } else if (const ExportPage *p = m_ctx.tree().page(page.id.left(page.id.size() - 2));
                   p && !m_ctx.tree().isLeftOut(p->id)) {
            parent = { p->id, p->heading, PagePaths::linkTarget(p->id, p->dateiname) };
        }
    }
    QString text = m_snippets.at(16) + pagingBar(page.id, t.walk, m_home, parent, t.prefix);
    text = absolute(text, t.prefix);
    line(t, colours(text));
}
