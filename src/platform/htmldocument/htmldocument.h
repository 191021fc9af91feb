#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

// HTML outside the visible editor: a document parsed the way a browser parses it (gumbo, the
// HTML5 tree construction), with the few DOM operations the program needs, and a serialiser of
// our own. Nothing here loads a browser engine or runs a script.
//
// Serialisation follows the HTML fragment serialisation algorithm: element and attribute names
// as parsed (lower case for HTML), attribute values in double quotes, void elements without end
// tag, text of script/style/xmp/iframe/noembed/noframes/plaintext written as it stands, other
// text with &, <, >, U+00A0 escaped. The contents of a noscript element end where a browser
// (scripting on) ends them, at the first "</noscript"; they are parsed as markup on their own
// (as the body of a page of their own), with whatever they leave open closed before that end
// tag, so that a browser without scripting reads them to the same end, and none of them leaves
// the noscript: a block in a noscript inside an open paragraph, link or button does not end
// those, as a browser that runs scripts (and reads the contents as text) never ends them. A fragment's parse takes the mode of the page it is parsed for: in quirks mode
// (no doctype) a table does not end an open paragraph.
// Unknown tags, comments and every attribute are kept.

// How deeply a text may nest its elements. The parser's work grows with the square of the
// nesting depth (and its clean-up recurses per level), so a text nested deeper is refused
// before it is parsed; no page of a site comes near it. The depth is estimated from the tags
// as written, never below what the parser would build. A text with table, select or template
// elements standing directly in svg or MathML (not inside a foreignObject, an mtext or another
// integration point) is refused the same way: they make the parser abort.
namespace HtmlLimits {
inline constexpr int maxNesting = 4096;
}

namespace htmldoc {
struct Node;
struct DocumentData;
}

class HtmlDocument
{
public:
    // A handle on one element of an HtmlDocument. It stays valid while its document lives and is
    // not reparsed (setHtml); an element removed by setInnerHtml of an ancestor keeps working but
    // belongs to no tree any more.
    class Element
    {
    public:
        Element() = default;

        bool isNull() const { return m_node == nullptr; }
        explicit operator bool() const { return m_node != nullptr; }
        bool operator==(const Element &other) const { return m_node == other.m_node; }
        bool operator!=(const Element &other) const { return m_node != other.m_node; }

        // Lower-case tag name for HTML elements ("img", "layer" for an unknown tag).
        QString tagName() const;

        // Attributes as written in the source, entities decoded. Names compare without letter case.
        bool hasAttribute(const QString &name) const;
        QString attribute(const QString &name) const;
        void setAttribute(const QString &name, const QString &value);
        void removeAttribute(const QString &name);
        QList<std::pair<QString, QString>> attributes() const;

        // The attribute read as a browser reads an address property: resolved against the
        // document's base address. An absolute address ("http:", "file:", "javascript:", …) comes
        // back whole; an empty QUrl when the attribute is missing.
        QUrl url(const QString &name) const;
        // The same as text (fully encoded, as a browser reports it); "" when the attribute is missing.
        QString resolvedAttribute(const QString &name) const;

        QString innerHtml() const;
        QString outerHtml() const;
        // Replaces the children with the fragment parsed in the context of this element; false,
        // with the children left as they were, when the fragment nests deeper than
        // HtmlLimits::maxNesting.
        bool setInnerHtml(const QString &html);
        // Replaces the element itself with the fragment parsed in the context of its parent
        // (a browser's outerHTML assignment). Nothing happens to an element without a parent
        // element, nor when the fragment nests deeper than HtmlLimits::maxNesting (false); the
        // handle afterwards belongs to no tree.
        bool setOuterHtml(const QString &html);
        // The concatenated text of all descendant text nodes.
        QString textContent() const;
        // Replaces the children with one text node (a script's or style sheet's text as it stands).
        void setTextContent(const QString &text);

        Element parent() const;
        QList<Element> children() const;

    private:
        friend class HtmlDocument;
        Element(htmldoc::Node *node, htmldoc::DocumentData *doc) : m_node(node), m_doc(doc) { }
        htmldoc::Node *m_node = nullptr;
        htmldoc::DocumentData *m_doc = nullptr;
    };

    // An empty document: <html><head></head><body></body></html>.
    HtmlDocument();
    // html parsed as a whole document; documentUrl is the address the document came from,
    // against which a <base href> is resolved (empty: no address, as about:blank).
    explicit HtmlDocument(const QString &html, const QUrl &documentUrl = QUrl());
    ~HtmlDocument();
    HtmlDocument(HtmlDocument &&other) noexcept;
    HtmlDocument &operator=(HtmlDocument &&other) noexcept;
    HtmlDocument(const HtmlDocument &) = delete;
    HtmlDocument &operator=(const HtmlDocument &) = delete;

    // Replaces the whole document; earlier element handles become invalid. false when html
    // nests deeper than HtmlLimits::maxNesting: it is not parsed, and the document is the
    // empty one (isRefused()).
    bool setHtml(const QString &html, const QUrl &documentUrl = QUrl());
    // The text of the last setHtml (or of the constructor) was refused as nested too deeply.
    bool isRefused() const;
    // True when html nests its elements deeper than limit, by the estimate the parse uses.
    static bool nestsDeeperThan(QStringView html, int limit = HtmlLimits::maxNesting);

    QUrl documentUrl() const;
    // The first <base href> resolved against the document address, else the document address.
    QUrl baseUrl() const;
    // address resolved against baseUrl() as a browser resolves it (blanks at both ends
    // dropped, tabs and line breaks removed, "\" read as "/" in file: and web addresses).
    QUrl resolve(const QString &address) const;

    Element documentElement() const;
    Element head() const;
    Element body() const;

    // The picture collection: every img element, in document order.
    QList<Element> images() const;
    // The link collection: every a and area element with an href attribute, in document order.
    QList<Element> links() const;
    QList<Element> elementsByTagName(const QString &tagName) const;
    // The first element whose id is id (exact comparison), a null handle when there is none.
    Element elementById(const QString &id) const;
    // Every element whose name attribute is name, in document order.
    QList<Element> elementsByName(const QString &name) const;

    // Removes every comment of the document whose text drop accepts; returns their texts.
    QStringList dropComments(const std::function<bool(const QString &text)> &drop);

    QString bodyInnerHtml() const;
    // false when refused (see Element::setInnerHtml) or when there is no body.
    bool setBodyInnerHtml(const QString &html);
    // The whole document: the doctype when there was one, then the html element.
    QString html() const;

    // html parsed as a fragment in the context of an element named contextTag ("td", "body"),
    // as a browser parses an innerHTML assignment, and written back: balanced for that place
    // (stray end tags and cell tags dropped, open elements and comments closed). html itself,
    // with *refused set, when it nests deeper than HtmlLimits::maxNesting. quirks: the page it
    // goes into is in quirks mode (isQuirksPage), where a table does not end an open paragraph.
    static QString balancedFragment(const QString &html, const QString &contextTag, bool *refused = nullptr,
                                    bool quirks = false);
    // Whether a browser reads the page html in quirks mode: it begins with no doctype, or with
    // one of the old ones.
    static bool isQuirksPage(QStringView html);

private:
    std::unique_ptr<htmldoc::DocumentData> d;
};
