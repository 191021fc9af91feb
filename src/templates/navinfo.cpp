/*
 * Builds the home, previous, next and parent link targets of one page from the page table and
 * renders them as the paging navigation's HTML. AktuelleSeitenId has to run before
 * getBlaetternNavigation, which reads the base, the current ID and the left-out state it sets.
 * fillFrom copies a page row into a target, or empties a target that has no page. Each LinkInfo
 * computes its link afresh through pageHref from its pattern, ID, prefix and base.
 */
#include "navinfo.h"

#include "htmlescape.h"
#include "pagetable.h"
#include "templatetext.h"
#include "uilanguage.h"

QString LinkInfo::dateiname()
{
    // The default is written back into the field, so every later read and href() see "*.htm" too.
    if (m_dateiname.isEmpty())
        m_dateiname = QStringLiteral("*.htm");
    // An absolute address keeps its letter case; relative patterns are lower-cased like the file
    // names pagelinks.cpp derives.
    if (!hasUrlScheme(m_dateiname))
        m_dateiname = m_dateiname.toLower();
    return m_dateiname;
}

QString LinkInfo::href()
{
    // Recomputed on every call, so a changed pattern, ID or base takes effect; whatever setHref
    // stored is overwritten here.
    m_href = pageHref(dateiname(), m_seitenid, m_namenszusatz, m_kompletterLink);
    return m_href;
}

// The file-name prefix is left as it is; only the page data goes.
void LinkInfo::clear(const QString &base)
{
    m_seitenid.clear();
    m_dateiname.clear();
    m_ueberschrift.clear();
    m_kompletterLink = base;
}

// With no row the target is emptied but still keeps its prefix and base.
static void fillFrom(LinkInfo &target, const PageRow *row, const QString &base, const QString &namenszusatz)
{
    target.setNamenszusatz(namenszusatz);
    if (!row) {
        target.clear(base);
        return;
    }
    target.setDateiname(row->dateiname);
    target.setUeberschrift(row->ueberschrift);
    target.setSeitenid(row->id);
    target.setKompletterLink(base);
}

void NavInfo::AktuelleSeitenId(const QString &id, int pageType, const PageTable &pages, const LinkContext &links)
{
    m_base = baseForPageType(links.basisUrl, pageType);
    m_currentId = id;
    // The home page is looked up by its table ID "00", not by its link name "index".
    const QString q = id == QStringLiteral("index") ? QStringLiteral("00") : id;
    m_homepage.setNamenszusatz(links.namenszusatz);

    fillFrom(m_naechste, pages.nextListed(q), m_base, links.namenszusatz);
    fillFrom(m_vorherige, pages.previousListed(q), m_base, links.namenszusatz);

    m_uebergeordnete.setNamenszusatz(links.namenszusatz);
    // The parent, or the nearest ancestor the run writes: a refused page is never linked.
    QString up = q.left(q.size() - 2);
    while (!up.isEmpty() && pages.isLeftOut(up))
        up.chop(2);
    m_homeLeftOut = pages.isLeftOut(homeId());
    // The home page itself has no parent, and when the home page is left out a first-level page
    // gets none either.
    if (q == QStringLiteral("00") || (up.isEmpty() && m_homeLeftOut)) {
        m_uebergeordnete.clear(m_base);
    } else if (up.isEmpty()) {
        // Copied field by field from the home target, which does not come from the listed pages;
        // reading dateiname() also normalises the home target's own pattern.
        m_uebergeordnete.setDateiname(m_homepage.dateiname());
        m_uebergeordnete.setSeitenid(m_homepage.Seitenid());
        m_uebergeordnete.setUeberschrift(m_homepage.Ueberschrift());
        m_uebergeordnete.setKompletterLink(m_base);
    } else {
        // listedById gives null for a page that is not listed, and the parent is then emptied.
        fillFrom(m_uebergeordnete, pages.listedById(up), m_base, links.namenszusatz);
    }
}

QString NavInfo::homeId() const
{
    // A home target without an ID counts as the page "00".
    return m_homepage.Seitenid().isEmpty() ? QStringLiteral("00") : m_homepage.Seitenid();
}

QString NavInfo::getBlaetternNavigation(int style)
{
    // Styles 0 and 1 give text links in a cell coloured with the table colour, 2 and 3 picture
    // links; the box is absolute for 0 and 2 and relative for 1 and 3 unless in flow.
    if (style < 0 || style > 3)
        return QString();
    const bool pictures = style >= 2;
    QString out;
    const QString box = m_inFlow ? QStringLiteral("static") : (style == 0 || style == 2) ? QStringLiteral("absolute")
                                                                                       : QStringLiteral("relative");
    const QString layer = m_inFlow ? QStringLiteral("static") : QStringLiteral("absolute");
    out += QStringLiteral("<div ID='gvrnav' STYLE='position:%1;'>").arg(box);
    out += QStringLiteral("<table border=0 cellpadding=0 cellspacing=0><tr>");
    out += (style == 0 || style == 1) ? QStringLiteral("<td bgColor='[gvr:Tabellenfarbe]'>") : QStringLiteral("<td>");
    out += QStringLiteral("<layer ID='nsgvrnav' STYLE='position:%1;'> ").arg(layer);

    // The home link carries the same base as every other target of the page.
    LinkInfo home = m_homepage;
    // A copy, so m_homepage keeps its own base.
    home.setKompletterLink(m_base);
    auto isHome = [&](const LinkInfo &l) { return l.Seitenid() == homeId(); };

    // The home page shows only as the home link, never again as previous, parent or next.
    const bool showPrevious = !m_vorherige.isEmpty() && !isHome(m_vorherige);
    // Not shown on the home page itself, nor when the run leaves the home page out.
    const bool showHome = m_currentId != QStringLiteral("index") && !m_homeLeftOut;
    // A parent that is also the previous page is linked only once, as the previous page.
    const bool showUp = !m_uebergeordnete.isEmpty() && !isHome(m_uebergeordnete)
        && m_uebergeordnete.Seitenid() != m_vorherige.Seitenid();
    const bool showNext = !m_naechste.isEmpty() && !isHome(m_naechste);

    // Takes the target by non-const reference because href() stores the link it computes.
    auto ref = [](LinkInfo &l) { return htmlEscape(l.href()); };
    auto text = [](const LinkInfo &l) { return escapePageText(l.Ueberschrift()); };

    if (!pictures) {
        if (showPrevious)
            out += QStringLiteral(" <a style='color:[gvr:Menüaktivfarbe]' href='") + ref(m_vorherige)
                + QStringLiteral("'>") + QStringLiteral("<-- ") + text(m_vorherige) + QStringLiteral("</a> | ");
        if (showHome)
            out += QStringLiteral(" <a  style='color:[gvr:Menüaktivfarbe]' href='") + ref(home) + QStringLiteral("'>")
                + text(home) + QStringLiteral("</a> | ");
        // The link to the top of the page is always written, so every separator has a link on both
        // sides.
        out += QStringLiteral("<a  style='color:[gvr:Menüaktivfarbe]'  href='#oben'>")
            + uiText(QStringLiteral("hoch"), QStringLiteral("top")) + QStringLiteral("</a> | ");
        if (showUp)
            out += QStringLiteral(" <a  style='color:[gvr:Menüaktivfarbe]' href='") + ref(m_uebergeordnete)
                + QStringLiteral("'>") + text(m_uebergeordnete) + QStringLiteral("</a> | ");
        if (showNext)
            out += QStringLiteral(" <a  style='color:[gvr:Menüaktivfarbe]' href='") + ref(m_naechste)
                + QStringLiteral("'>") + text(m_naechste) + QStringLiteral(" --></a> ");
        // The separators stand between links: none after the last one.
        else if (out.endsWith(QLatin1String(" | ")))
            out.chop(2);
    } else {
        if (showPrevious)
            out += QStringLiteral(" <a href='") + ref(m_vorherige) + QStringLiteral("'>")
                + QStringLiteral("<img src='vok/nav_links.gif' align='bottom' alt='") + text(m_vorherige)
                + QStringLiteral("' border=0></a> ");
        if (showHome)
            out += QStringLiteral(" <a href='") + ref(home) + QStringLiteral("'>")
                + QStringLiteral("<img src='vok/nav_home.gif'  align='bottom' alt='") + text(home)
                + QStringLiteral("' border=0></a> ");
        out += QStringLiteral(" <a href='#oben'><img src='vok/nav_top.gif'  align='bottom' alt='")
            + uiText(QStringLiteral("auf dieser Seite nach oben"), QStringLiteral("to the top of this page"))
            + QStringLiteral("' border=0></a> ");
        if (showUp)
            out += QStringLiteral(" <a href='") + ref(m_uebergeordnete) + QStringLiteral("'>")
                + QStringLiteral("<img src='vok/nav_oben.gif'  align='bottom' alt='") + text(m_uebergeordnete)
                + QStringLiteral("' border=0></a> ");
        if (showNext)
            out += QStringLiteral(" <a href='") + ref(m_naechste) + QStringLiteral("'>")
                + QStringLiteral("<img src='vok/nav_rechts.gif' alt='") + text(m_naechste)
                + QStringLiteral("' border=0></a> ");
    }
    // Closes the layer, cell, row, table and box opened above, whatever links were written.
    out += QStringLiteral("</layer></td></tr></table></div>        ");
    return out;
}
