#pragma once

#include "navinfo.h"
#include "pagelinks.h"
#include "templatetext.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PageTable;
class Template;
struct LayoutError;
struct XmlNode;

// One placeholder ("[gvr:Titel]") and the text that replaces it.
class SeitenAttribut
{
public:
    SeitenAttribut() = default;
    SeitenAttribut(const QString &platzhalter, const QString &wert) : m_platzhalter(platzhalter), m_wert(wert) { }
    // Kept for the collection's slot; it replaces nothing.
    QString ersetze(const QString &) const { return QString(); }
    QString Wert() const { return m_wert; }
    void setWert(const QString &value) { m_wert = value; }
    QString Platzhalter() const { return m_platzhalter; }
    void setPlatzhalter(const QString &value) { m_platzhalter = value; }

private:
    QString m_platzhalter;
    QString m_wert;
};

// An ordered collection numbered from 1 whose members may also be known by a text key
// (a key only once; an empty key is no key).
template <class T>
class OrderedCollection
{
public:
    int Count() const { return int(m_items.size()); }
    // The member at a 1-based position; a position outside 1..Count() is a caller's error.
    T &Item(int index)
    {
        Q_ASSERT(index >= 1 && index <= Count());
        return m_items[index - 1];
    }
    const T &Item(int index) const
    {
        Q_ASSERT(index >= 1 && index <= Count());
        return m_items[index - 1];
    }
    // The member with that key, or nullptr.
    T *Item(const QString &key)
    {
        const qsizetype i = key.isEmpty() ? -1 : m_keys.indexOf(key);
        return i < 0 ? nullptr : &m_items[i];
    }
    void Remove(int index)
    {
        if (index < 1 || index > Count())
            return;
        m_items.removeAt(index - 1);
        m_keys.removeAt(index - 1);
    }
    void Remove(const QString &key)
    {
        const qsizetype i = key.isEmpty() ? -1 : m_keys.indexOf(key);
        if (i >= 0) {
            m_items.removeAt(i);
            m_keys.removeAt(i);
        }
    }
    // Iteration in insertion order (the collections' enumerator).
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

protected:
    // Adds item; false (nothing added) when the key is given and taken already.
    bool append(const T &item, const QString &key)
    {
        if (!key.isEmpty() && m_keys.contains(key))
            return false;
        m_items.append(item);
        m_keys.append(key);
        return true;
    }

private:
    QList<T> m_items;
    QList<QString> m_keys;
};

// The placeholders of a page or a site, replaced in the order they were added.
class SeitenAttribute : public OrderedCollection<SeitenAttribut>
{
public:
    // Adds a placeholder and its value; returns the new member, nullptr for a taken key.
    SeitenAttribut *Add(const QString &platzhalter, const QString &wert, const QString &key = QString());
};

// The child nodes of a template, in output order.
class HTMLTemplates : public OrderedCollection<std::shared_ptr<Template>>
{
public:
    std::shared_ptr<Template> Add(std::shared_ptr<Template> node, const QString &key = QString());
    std::shared_ptr<Template> AddNew(bool hasChildren, bool isMenuitem, std::shared_ptr<HTMLTemplates> children,
                                     const QString &code, const QString &codeActive, const QString &templateName,
                                     const QString &key = QString());
};

// What one page's rendering needs besides the tree: the pages for menus and paging, the
// link values, the file localisation of the finished page, and the bounds. The first
// failure stops the page and is kept in error.
// Why a page is not written: it would grow beyond maxChars characters.
QString pageTooLarge(qsizetype maxChars);

struct RenderContext
{
    const PageTable *pages = nullptr;
    LinkContext links;
    // Rewrites the file references of a finished page (given the page's base address);
    // empty: references stay as they are.
    std::function<QString(const QString &text, const QString &baseLink)> localise;
    qsizetype maxChars = TemplateLimits::maxPageChars;
    QString error;
    int depth = 0;
    // The base address of the page being rendered, as its links were filled in.
    QString baseLink;
    // A server page's content is no HTML to parse: the root leaves this mark at its places,
    // for the run to put the content in as it stands once the page is finished.
    QString serverContentMark;
    // Menu items rescan the whole menu output instead of the part a later item can still
    // change; the output is the same, only slower (tests compare the two).
    bool rescanWholeMenu = false;

    bool failed() const { return !error.isEmpty(); }
    void fail(const QString &reason)
    {
        if (error.isEmpty())
            error = reason;
    }
};

// One node of a layout tree. Plain nodes write their Code once; menu nodes write Code (or
// CodeActive for an active item) once per page of a menu level; the node named "root"
// finally fills the page and site placeholders and localises the files of the page.
// Rendering leaves the tree as it is, so that pages can be rendered from one tree at the same
// time; what belongs to one page lives in its RenderContext.
class Template
{
public:
    Template() = default;

    std::shared_ptr<::NavInfo> NavInfo();
    void setNavInfo(std::shared_ptr<::NavInfo> value) { m_navInfo = std::move(value); }
    bool isMenuitem() const { return m_isMenuitem; }
    void setIsMenuitem(bool value) { m_isMenuitem = value; }
    bool isActiveMenuitem() const { return m_isActiveMenuitem; }
    // Setting true makes the node a menu node as well; false leaves that as it is.
    void setIsActiveMenuitem(bool value);
    // A spare node reference, made on first read.
    std::shared_ptr<::Template> spareTemplate();
    void setSpareTemplate(std::shared_ptr<::Template> value) { m_spare = std::move(value); }
    QString TemplateName() const { return m_templateName; }
    void setTemplateName(const QString &value) { m_templateName = value; }
    QString CodeActive() const { return m_codeActive; }
    void setCodeActive(const QString &value) { m_codeActive = value; }
    QString Code() const { return m_code; }
    void setCode(const QString &value) { m_code = value; }
    std::shared_ptr<HTMLTemplates> Children();
    void setChildren(std::shared_ptr<HTMLTemplates> value) { m_children = std::move(value); }
    std::shared_ptr<::SeitenAttribute> SeitenAttribute();
    void setSeitenAttribute(std::shared_ptr<::SeitenAttribute> value) { m_seitenAttribute = std::move(value); }
    bool hasChildren() const { return m_children && m_children->Count() > 0; }
    void setHasChildren(bool) { }
    int Blaetterntyp() const { return m_blaetterntyp; }
    void setBlaetterntyp(int value) { m_blaetterntyp = value; }
    bool isShowChildren() const { return m_isShowChildren; }
    void setIsShowChildren(bool value) { m_isShowChildren = value; }

    // The HTML of this node and everything below it for the page cur. parent is the menu
    // level a menu node lists; heading, body, type, file and script describe the page whose
    // placeholders a "root" node fills. On failure ctx.error is set and the text is partial.
    QString getHtmlZeile(RenderContext &ctx, const QString &cur, const QString &parent, const QString &heading,
                         const QString &body, int type, const QString &file, const QString &script);

    // Replaces the page placeholders in text (from position from on) and returns it:
    // "[gvr:BlätternNavigation]" by this node's paging navigation for the page id,
    // "[gvr:Dateiname]" entries by the link placeholders "[gvr:Kompletterlink]" and
    // "[gvr:ID]", every other entry by its value.
    QString HTMSetzeInhalte(RenderContext &ctx, QString &text, const QString &id, int type,
                            const ::SeitenAttribute &placeholders, qsizetype from = 0);
    // Replaces this node's site placeholders in text and returns it.
    QString HTMSetzeAttribute(RenderContext &ctx, QString &text);

    // Reads a layout file into this node (the file's root content) and new child nodes.
    // A file that cannot be read, is not well-formed or nests too deeply is refused with
    // its file, line and reason; the node is then left as it was.
    std::optional<LayoutError> LadeAusDatei(const QString &path);
    // Applies a list of XML nodes (a document's or an element's children) to this node.
    void Nodeoutput(const QList<XmlNode> &nodes);

    // Depth of the tree below and including this node.
    int treeDepth() const;

private:
    QString HTMSetzeDateiLinks(RenderContext &ctx, const QString &text);
    // Puts the page's content where out holds mark, balanced for each place.
    bool placeContent(RenderContext &ctx, QString &out, const QString &mark, const QString &body);
    bool replace(RenderContext &ctx, QString &text, const QString &placeholder, const QString &value,
                 qsizetype from);

    std::shared_ptr<HTMLTemplates> m_children;
    QString m_code;
    QString m_codeActive;
    QString m_templateName;
    bool m_isMenuitem = false;
    bool m_isActiveMenuitem = false;
    bool m_isShowChildren = false;
    std::shared_ptr<::SeitenAttribute> m_seitenAttribute;
    std::shared_ptr<::NavInfo> m_navInfo;
    std::shared_ptr<::Template> m_spare;
    int m_blaetterntyp = 0;
};

// The placeholders the template layouts know, documented in one place.
//
// Page values (filled per page by the "root" node; in menu items per listed page):
//   [gvr:Überschrift]        heading of the page (menu item: of the listed page), escaped
//   [gvr:SeitenID]           ID of the page
//   [gvr:Dateiname]          only computes the link placeholders below; stays in the text
//   [gvr:Kompletterlink]     the page's base address: the site's base URL for outside and
//                            auction pages (types 2 and 4), else empty
//   [gvr:ID]                 link to the page (menu item: to the listed page)
//   [gvr:Inhalt]             the page body
//   [gvr:script]             the page's own script
//   [gvr:BlätternNavigation] the paging navigation (NavInfo)
// Site values (layoutloader.h, siteValues): [gvr:Schriftart], [gvr:Hintergrundfarbe],
//   [gvr:Hintergrundfarbeaussen], [gvr:Textfarbe], [gvr:Menütextfarbe],
//   [gvr:Tabellenfarbe], [gvr:Menüaktivfarbe], [gvr:Hyperlinkfarbe], [gvr:Inhaltbreite],
//   [gvr:Kopf], [gvr:Tabellenfarbeinaktiv], [gvr:Titel], [gvr:Scripts], [gvr:GenDat].
namespace Placeholder {
inline const QString Ueberschrift = QStringLiteral("[gvr:Überschrift]");
inline const QString SeitenID = QStringLiteral("[gvr:SeitenID]");
inline const QString Dateiname = QStringLiteral("[gvr:Dateiname]");
inline const QString Kompletterlink = QStringLiteral("[gvr:Kompletterlink]");
inline const QString ID = QStringLiteral("[gvr:ID]");
inline const QString Inhalt = QStringLiteral("[gvr:Inhalt]");
inline const QString Script = QStringLiteral("[gvr:script]");
inline const QString BlaetternNavigation = QStringLiteral("[gvr:BlätternNavigation]");
}
