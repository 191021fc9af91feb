#include "standardlayout.h"

#include "files.h"
#include "htmlescape.h"
#include "clock.h"
#include "colours.h"
#include "corners.h"
#include "exportjob.h"
#include "htmldocument.h"
#include "pagepaths.h"
#include "voklocaliser.h"

#include <QFileInfo>
#include <QUrl>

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

QString pagingBar(const QString &pageId, WalkValues &values, const MenuEntry &home, const MenuEntry &parent,
                  const QString &basePrefix)
{
    if (values.next.id.isEmpty())
        values.next = values.current.isEmpty() ? values.first : home;
    QString parentLink;
    if (pageId != QLatin1String("00") && !parent.id.isEmpty() && values.previous.target != parent.target)
        parentLink = QStringLiteral("<a href='") + htmlEscape(PagePaths::link(basePrefix, parent.target))
            + QStringLiteral("'><FONT color=[gvr:Menütextfarbe]>") + htmlEscape(parent.heading)
            + QStringLiteral("</font></a> | ");
    return QStringLiteral("<font size=2 face='[gvr:Schriftart]'><a href='")
        + htmlEscape(PagePaths::link(basePrefix, values.previous.target))
        + QStringLiteral("'><FONT color=[gvr:Menütextfarbe]>&lt; ") + htmlEscape(values.previous.heading)
        + QStringLiteral("</font></a> | ") + parentLink
        + QStringLiteral("<a href='#oben'><FONT color=[gvr:Menütextfarbe]>oben</font></a> | <a href='")
        + htmlEscape(PagePaths::link(basePrefix, values.next.target))
        + QStringLiteral("'><FONT color=[gvr:Menütextfarbe]>") + htmlEscape(values.next.heading)
        + QStringLiteral(" &gt;</font></a></font>") + CRLF;
}

StandardLayout::StandardLayout(ExportContext &context) : m_ctx(context)
{
    const SiteSettings &s = m_ctx.request().settings;
    m_values = { s.hintergrundfarbe, s.hintergrundfarbeaussen, s.textfarbe, s.menuetextfarbe,
                 s.tabellenfarbe, s.menueaktivfarbe, s.schriftart };
    m_snippets.htmldefs(QStringLiteral("navigationlinks"), s.rundeEcke, s.hyperlink);
    // The home values come from the home page in every run, a preview of another page too.
    if (const ExportPage *home = m_ctx.homePage()) {
        m_homeFile = PagePaths::fileName(home->id, home->dateiname);
        m_home = { home->id, home->heading, m_homeFile };
    }
    m_generatorTag = generatorMetaTag();
    m_baseHref = htmlEscape(QUrl::fromLocalFile(m_ctx.documentFolder()).toString(QUrl::FullyEncoded));
}

void StandardLayout::run()
{
    if (m_ctx.request().settings.rundeEcke)
        writeCorners();
    writeSupportFiles();

    for (const ExportPage *page : m_ctx.selection()) {
        const QString fileName = PagePaths::fileName(page->id, page->dateiname);
        if (!m_ctx.beginPage(*page, fileName))
            break;
        const QString problem = bareFileNameProblem(fileName);
        if (!problem.isEmpty()) {
            m_ctx.addProblem(ExportProblem::Failure, kStageTree, QStringLiteral("Seite ") + page->id,
                             problem + QStringLiteral(" (") + fileName
                                 + QStringLiteral("); die Seite wurde nicht geschrieben."));
            continue;
        }
        const QString key = fileName.toLower();
        if (const QString owner = m_fileOwners.value(key); !owner.isEmpty()) {
            m_ctx.addProblem(ExportProblem::Failure, kStageTree, QStringLiteral("Seite ") + page->id,
                             QStringLiteral("Die Datei %1 schreibt schon die Seite %2; die Seite wurde nicht "
                                            "geschrieben.")
                                 .arg(fileName, owner));
            continue;
        }
        m_fileOwners.insert(key, page->id);
        const QString text = renderPage(*page, fileName);
        for (const ExportProblem &p : m_ctx.localiser().takeProblems())
            m_ctx.addProblem(p.severity, p.stage, p.item.isEmpty() ? fileName : p.item, p.message);
        m_ctx.writePageFile(*page, fileName, text);
    }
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
        if (saveCornerPicture(cornerPicture(c, r, outer, table), path, &error))
            m_ctx.registerFile(path, 2);
        else
            m_ctx.addProblem(ExportProblem::Failure, QStringLiteral("Schreiben"), path, error);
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

QString StandardLayout::absolute(QString text) const
{
    if (m_prefix.isEmpty())
        return text;
    text.replace(QStringLiteral("src='vok"), QStringLiteral("src='") + m_prefix + QStringLiteral("vok"));
    text.replace(QStringLiteral("src=\"vok"), QStringLiteral("src=\"") + m_prefix + QStringLiteral("vok"));
    return text;
}

void StandardLayout::line(const QString &text)
{
    m_out += text;
    m_out += CRLF;
}

// The texts below depend only on the run's values and their arguments, so each is made once
// per run and taken from the cache afterwards.

void StandardLayout::plainSection(int n)
{
    const QString key = QString::number(n) + QLatin1Char('|') + m_prefix;
    auto it = m_cache.constFind(key);
    if (it == m_cache.cend()) {
        const SiteSettings &s = m_ctx.request().settings;
        QString text = absolute(m_snippets.at(n));
        text.replace(QStringLiteral("[gvr:Inhaltbreite]"), s.inhaltBreite);
        text.replace(QStringLiteral("[gvr:Menübreite]"), s.menueBreite);
        it = m_cache.insert(key, colours(text));
    }
    line(*it);
}

void StandardLayout::menuRow(int snippet, const QString &heading, const QString &link)
{
    const QString key = QString::number(snippet) + QLatin1Char('|') + heading + QLatin1Char('|') + link;
    auto it = m_cache.constFind(key);
    if (it == m_cache.cend()) {
        QString text = m_snippets.at(snippet);
        text.replace(QStringLiteral("[gvr:Überschrift]"), htmlEscape(heading));
        text.replace(QStringLiteral("[gvr:ID]"), htmlEscape(link));
        it = m_cache.insert(key, colours(text));
    }
    line(*it);
}

QString StandardLayout::renderPage(const ExportPage &page, const QString &fileName)
{
    m_out.clear();
    m_out.reserve(16384);
    // Absolute addresses only on external and auction pages of a whole-site run.
    m_prefix.clear();
    if (!m_ctx.request().isPreview() && page.absoluteAddresses()) {
        const QString url = PagePaths::basisUrlWithSlash(m_ctx.basisUrl());
        m_ctx.setBasisUrl(url);
        if (const std::optional<QString> prefix = PagePaths::basePrefixFromUrl(url)) {
            m_prefix = *prefix;
        } else if (!m_baseUrlReported) {
            m_baseUrlReported = true;
            m_ctx.addProblem(ExportProblem::Warning, kStageRender, fileName,
                             QStringLiteral("Seiten vom Typ 2 und 4 brauchen die Basis-URL der Website; sie ist "
                                            "leer, die Adressen dieser Seiten bleiben relativ."));
        }
    }
    m_walk.current.clear();
    m_walk.previous = m_home;
    m_walk.next = MenuEntry();

    section1(page);
    {
        QString text = m_snippets.at(2);
        text.replace(QStringLiteral("[gvr:Überschrift]"), htmlEscape(page.heading));
        text.replace(QStringLiteral("[gvr:Titel]"), htmlEscape(m_ctx.request().settings.titel));
        line(absolute(colours(text)));
    }
    for (int n : { 3, 4, 5, 6, 7 })
        plainSection(n);
    section8();
    plainSection(9);
    plainSection(10);
    menuRow(page.id == QLatin1String("00") ? 11 : 25, QStringLiteral("Homepage"), PagePaths::link(m_prefix, m_homeFile));
    menuWalk(m_ctx.tree(), page.id, m_prefix, m_walk,
             [this](int snippet, const QString &heading, const QString &link) { menuRow(snippet, heading, link); });
    plainSection(13);
    plainSection(14);
    section15(page, fileName);
    section16(page);
    plainSection(17);
    return m_out;
}

void StandardLayout::section1(const ExportPage &page)
{
    const QString today = appClock().now().date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString key = QStringLiteral("head|") + today + QLatin1Char('|') + m_prefix;
    auto it = m_cache.constFind(key);
    if (it == m_cache.cend())
        it = m_cache.insert(key, headText(today));
    line(*it);
    scripts(page);
}

QString StandardLayout::headText(const QString &today)
{
    const SiteSettings &s = m_ctx.request().settings;
    QString text = m_snippets.at(1) + CRLF;
    // The files are Windows-1252; the page says so.
    text += QStringLiteral("<meta http-equiv='Content-Type' content='text/html; charset=windows-1252'>") + CRLF;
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
    text = absolute(text);
    return colours(text);
}

void StandardLayout::scripts(const ExportPage &page)
{
    if (page.script) {
        line(QString());
        line(*page.script);
        line(QString());
    }
    const QString html = page.htmlText();
    if (html.contains(QLatin1String("popup"))) {
        line(QString());
        line(popupScript());
        line(QString());
        if (!m_popupProvided) {
            m_popupProvided = m_ctx.copySupportFile(QStringLiteral("popupbild.htm"), QStringLiteral("popupbild.htm"), 1,
                                                    true);
            if (!m_popupProvided && !m_popupReported) {
                m_popupReported = true;
                m_ctx.addProblem(ExportProblem::Warning, kStageRender, QStringLiteral("popupbild.htm"),
                                 QStringLiteral("Sie benötigen die Datei popupbild.htm. Bitte kontaktieren Sie ")
                                     + kSupportAddress + QStringLiteral(" ."));
            }
        }
    }
    if (html.contains(QLatin1String("picturetransfer"))) {
        line(QString());
        line(QStringLiteral("<script src='") + m_prefix
             + QStringLiteral("picturetransfer.js' TYPE='text/javascript'></script>"));
        line(QString());
        if (!m_transferCopied)
            m_transferCopied = m_ctx.copySupportFile(QStringLiteral("picturetransfer.js"),
                                                     QStringLiteral("picturetransfer.js"), 1, false);
    }
}

void StandardLayout::section8()
{
    // The header is the same on every page of a prefix: rendered once each.
    auto it = m_headerByPrefix.find(m_prefix);
    if (it == m_headerByPrefix.end()) {
        HtmlDocument doc(m_ctx.request().headerHtml, QUrl::fromLocalFile(m_ctx.documentFolder()));
        m_ctx.localiser().findebilder(doc, m_prefix);
        QString header = doc.bodyInnerHtml();
        header.replace(QLatin1Char('\n'), CRLF);
        it = m_headerByPrefix.insert(m_prefix, colours(header));
    }
    QString text = m_snippets.at(8);
    colours(text);
    text.replace(QStringLiteral("[gvr:Kopf]"), *it);
    line(absolute(text));
}

void StandardLayout::section15(const ExportPage &page, const QString &fileName)
{
    QString text;
    if (PagePaths::isRawPage(page.dateiname)) {
        // Source text (a server page): written as it stands, neither rendered nor localised.
        text = page.htmlText();
        m_ctx.addRawPage(fileName);
    } else {
        // Page scripts never run here, so the page's own script is not part of the document.
        HtmlDocument doc(QStringLiteral("<html><head><title>generator</title><base href=\"") + m_baseHref
                         + QStringLiteral("\"></head><body>") + page.htmlText() + QStringLiteral("</body></html>"));
        m_ctx.localiser().findebilder(doc, m_prefix);
        text = doc.bodyInnerHtml();
        // The parser reads every line break as LF; the page file keeps CR LF throughout.
        text.replace(QLatin1Char('\n'), CRLF);
    }
    line(QStringLiteral("<!-- Beginn Inhalt -->") + CRLF + absolute(text) + CRLF + QStringLiteral("<!-- Ende Inhalt -->")
         + CRLF + QStringLiteral("<br>"));
}

void StandardLayout::section16(const ExportPage &page)
{
    MenuEntry parent;
    if (page.id != QLatin1String("00")) {
        if (page.id.size() <= 2) {
            if (!m_home.id.isEmpty())
                parent = { m_home.id, QStringLiteral("Homepage"), m_homeFile };
        } else if (const ExportPage *p = m_ctx.tree().page(page.id.left(page.id.size() - 2))) {
            parent = { p->id, p->heading, PagePaths::linkTarget(p->id, p->dateiname) };
        }
    }
    QString text = m_snippets.at(16) + pagingBar(page.id, m_walk, m_home, parent, m_prefix);
    text = absolute(text);
    line(colours(text));
}
