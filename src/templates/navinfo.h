#pragma once

#include "pagelinks.h"

#include <QString>

class PageTable;

// One link target of the paging navigation: a page's ID, file-name pattern, heading and
// the base address written in front of its link.
class LinkInfo
{
public:
    QString KompletterLink() const { return m_kompletterLink; }
    void setKompletterLink(const QString &value) { m_kompletterLink = value; }
    // The link to the target (pageHref): computed afresh and kept by every read.
    QString href();
    void setHref(const QString &value) { m_href = value; }
    QString Ueberschrift() const { return m_ueberschrift; }
    void setUeberschrift(const QString &value) { m_ueberschrift = value; }
    // The pattern: "*.htm" when empty, lower-cased unless it is an absolute address; the
    // field keeps these changes.
    QString dateiname();
    void setDateiname(const QString &value) { m_dateiname = value; }
    QString Seitenid() const { return m_seitenid; }
    void setSeitenid(const QString &value) { m_seitenid = value; }
    // The prefix of generated file names, which relative links carry like the files.
    QString Namenszusatz() const { return m_namenszusatz; }
    void setNamenszusatz(const QString &value) { m_namenszusatz = value; }

    // A target with no page (no previous page before the home page, say).
    bool isEmpty() const { return m_seitenid.isEmpty(); }
    // Empties ID, pattern and heading and sets the base.
    void clear(const QString &base);

private:
    QString m_seitenid;
    QString m_kompletterLink;
    QString m_dateiname;
    QString m_ueberschrift;
    QString m_href;
    QString m_namenszusatz;
};

// The paging navigation of one page: home, previous, next and parent targets, filled for
// the current page by AktuelleSeitenId and rendered by getBlaetternNavigation.
class NavInfo
{
public:
    // Navigation HTML for style 0 to 4 (4 and anything else: empty). A target shows when it
    // has a page and, except for the home link, is not the home page; the parent also not
    // when it is the previous page. Targets are told apart by page ID, not by link text.
    QString getBlaetternNavigation(int style);

    LinkInfo &uebergeordnete() { return m_uebergeordnete; }
    void setUebergeordnete(const LinkInfo &value) { m_uebergeordnete = value; }
    LinkInfo &naechste() { return m_naechste; }
    void setNaechste(const LinkInfo &value) { m_naechste = value; }
    LinkInfo &vorherige() { return m_vorherige; }
    void setVorherige(const LinkInfo &value) { m_vorherige = value; }
    LinkInfo &Homepage() { return m_homepage; }
    void setHomepage(const LinkInfo &value) { m_homepage = value; }

    // Fills previous, next and parent for the page id ("index" for the home page) of the
    // given type from the listed pages: next and previous in ID order, parent the page one
    // level up (the home page for the first level); a parent the run left out gives way to
    // the nearest ancestor it writes, and a home page left out is no target at all. Pages of
    // type 2 and 4 get absolute links.
    void AktuelleSeitenId(const QString &id, int pageType, const PageTable &pages, const LinkContext &links);

    QString currentId() const { return m_currentId; }

    // The navigation stands in the flow of the page (box and layer positioned statically),
    // for layouts without a bottom cell of their own, where a floating box would be drawn
    // over the text around it.
    void setInFlow(bool inFlow) { m_inFlow = inFlow; }
    bool inFlow() const { return m_inFlow; }

private:
    QString homeId() const;

    LinkInfo m_homepage;
    LinkInfo m_vorherige;
    LinkInfo m_naechste;
    LinkInfo m_uebergeordnete;
    QString m_currentId = QStringLiteral("00");
    QString m_base;
    bool m_inFlow = false;
    bool m_homeLeftOut = false; // the run does not write the home page: nothing links to it
};
