#include "htmldocument.h"

#include <gumbo.h>

#include <QByteArray>

#include <algorithm>
#include <deque>
#include <vector>

namespace htmldoc {

enum class NodeType { Document, Element, Text, Comment };
enum class Ns { Html, Svg, MathMl };

struct Node
{
    NodeType type = NodeType::Element;
    Ns ns = Ns::Html;
    QString name; // element: tag name
    QList<std::pair<QString, QString>> attrs;
    QString text; // text and comment data
    Node *parent = nullptr;
    std::vector<Node *> children;
};

struct DocumentData
{
    std::deque<Node> pool; // stable addresses; nodes removed from the tree stay here
    Node *root = nullptr;
    bool hasDoctype = false;
    QString doctypeName;
    QString doctypePublic;
    QString doctypeSystem;
    QUrl documentUrl;
    mutable bool baseKnown = false;
    mutable QUrl base;

    Node *newNode(NodeType type)
    {
        pool.emplace_back();
        pool.back().type = type;
        return &pool.back();
    }
    void changed() { baseKnown = false; }
};

} // namespace htmldoc

using htmldoc::DocumentData;
using htmldoc::Node;
using htmldoc::NodeType;
using htmldoc::Ns;

namespace {

QString fromPiece(const GumboStringPiece &p) { return QString::fromUtf8(p.data, qsizetype(p.length)); }

// The tag name of an element gumbo does not know, taken from the start tag as written.
QString unknownTagName(const GumboElement &el)
{
    const GumboStringPiece &p = el.original_tag;
    qsizetype i = 0;
    const qsizetype n = qsizetype(p.length);
    while (i < n && (p.data[i] == '<' || p.data[i] == '/'))
        ++i;
    qsizetype j = i;
    while (j < n) {
        const char c = p.data[j];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>')
            break;
        ++j;
    }
    if (el.tag_namespace == GUMBO_NAMESPACE_SVG) {
        GumboStringPiece name { p.data + i, size_t(j - i) };
        if (const char *fixed = gumbo_normalize_svg_tagname(&name))
            return QString::fromLatin1(fixed);
    }
    return QString::fromUtf8(p.data + i, j - i).toLower();
}

QString elementName(const GumboElement &el)
{
    if (el.tag == GUMBO_TAG_UNKNOWN)
        return unknownTagName(el);
    QString name = QString::fromLatin1(gumbo_normalized_tagname(el.tag));
    if (el.tag_namespace == GUMBO_NAMESPACE_SVG) {
        GumboStringPiece piece { gumbo_normalized_tagname(el.tag), size_t(name.size()) };
        if (const char *fixed = gumbo_normalize_svg_tagname(&piece))
            return QString::fromLatin1(fixed);
    }
    return name;
}

QString attributeName(const GumboAttribute &a)
{
    const QString name = QString::fromUtf8(a.name);
    switch (a.attr_namespace) {
    case GUMBO_ATTR_NAMESPACE_XLINK:
        return QStringLiteral("xlink:") + name;
    case GUMBO_ATTR_NAMESPACE_XML:
        return QStringLiteral("xml:") + name;
    case GUMBO_ATTR_NAMESPACE_XMLNS:
        return name == QLatin1String("xmlns") ? name : QStringLiteral("xmlns:") + name;
    default:
        return name;
    }
}

Ns nsOf(GumboNamespaceEnum ns)
{
    switch (ns) {
    case GUMBO_NAMESPACE_SVG:
        return Ns::Svg;
    case GUMBO_NAMESPACE_MATHML:
        return Ns::MathMl;
    default:
        return Ns::Html;
    }
}

// Copies the gumbo subtree below `from` as children of `to`.
void copyChildren(DocumentData &doc, const GumboVector &fromChildren, Node *to)
{
    struct Item
    {
        const GumboVector *children;
        unsigned index;
        Node *target;
    };
    std::vector<Item> stack;
    stack.push_back({ &fromChildren, 0, to });
    while (!stack.empty()) {
        Item &top = stack.back();
        if (top.index >= top.children->length) {
            stack.pop_back();
            continue;
        }
        const auto *g = static_cast<const GumboNode *>(top.children->data[top.index++]);
        Node *target = top.target;
        Node *n = nullptr;
        switch (g->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboElement &el = g->v.element;
            n = doc.newNode(NodeType::Element);
            n->ns = nsOf(el.tag_namespace);
            n->name = elementName(el);
            n->attrs.reserve(el.attributes.length);
            for (unsigned i = 0; i < el.attributes.length; ++i) {
                const auto *a = static_cast<const GumboAttribute *>(el.attributes.data[i]);
                n->attrs.append({ attributeName(*a), QString::fromUtf8(a->value) });
            }
            n->parent = target;
            target->children.push_back(n);
            if (el.children.length)
                stack.push_back({ &el.children, 0, n });
            continue;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            n = doc.newNode(NodeType::Text);
            n->text = QString::fromUtf8(g->v.text.text);
            break;
        case GUMBO_NODE_COMMENT:
            n = doc.newNode(NodeType::Comment);
            n->text = QString::fromUtf8(g->v.text.text);
            break;
        case GUMBO_NODE_DOCUMENT:
            continue;
        }
        n->parent = target;
        target->children.push_back(n);
    }
}

struct GumboParse
{
    GumboOptions options = kGumboDefaultOptions;
    GumboOutput *output = nullptr;
    QByteArray utf8;
    GumboParse(const QString &html, GumboTag context = GUMBO_TAG_LAST, GumboNamespaceEnum ns = GUMBO_NAMESPACE_HTML)
        : utf8(html.toUtf8())
    {
        options.max_errors = 0; // errors are of no use here and cost time
        options.fragment_context = context;
        options.fragment_namespace = ns;
        output = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    }
    ~GumboParse() { gumbo_destroy_output(&options, output); }
    GumboParse(const GumboParse &) = delete;
    GumboParse &operator=(const GumboParse &) = delete;
};

void parseDocument(DocumentData &doc, const QString &html)
{
    doc.pool.clear();
    doc.changed();
    doc.root = doc.newNode(NodeType::Document);
    GumboParse parse(html);
    const GumboDocument &gd = parse.output->document->v.document;
    doc.hasDoctype = gd.has_doctype;
    doc.doctypeName = QString::fromUtf8(gd.name);
    doc.doctypePublic = QString::fromUtf8(gd.public_identifier);
    doc.doctypeSystem = QString::fromUtf8(gd.system_identifier);
    copyChildren(doc, gd.children, doc.root);
}

bool isVoid(const Node *n)
{
    if (n->ns != Ns::Html)
        return false;
    static const QStringList voids { "area", "base", "basefont", "bgsound", "br", "col", "embed", "frame",
                                     "hr", "img", "input", "keygen", "link", "meta", "param", "source",
                                     "track", "wbr" };
    return voids.contains(n->name);
}

bool isRawTextParent(const Node *n)
{
    if (!n || n->type != NodeType::Element || n->ns != Ns::Html)
        return false;
    static const QStringList raw { "style", "script", "xmp", "iframe", "noembed", "noframes", "plaintext" };
    return raw.contains(n->name);
}

void escapeInto(QString &out, const QString &text, bool attributeMode)
{
    out.reserve(out.size() + text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case 0xA0:
            out += QLatin1String("&nbsp;");
            break;
        case '"':
            if (attributeMode)
                out += QLatin1String("&quot;");
            else
                out += c;
            break;
        case '<':
            if (!attributeMode)
                out += QLatin1String("&lt;");
            else
                out += c;
            break;
        case '>':
            if (!attributeMode)
                out += QLatin1String("&gt;");
            else
                out += c;
            break;
        default:
            out += c;
        }
    }
}

void serializeChildren(const Node *parent, QString &out);

void serializeNode(const Node *n, QString &out)
{
    switch (n->type) {
    case NodeType::Element:
        out += QLatin1Char('<');
        out += n->name;
        for (const auto &[name, value] : n->attrs) {
            out += QLatin1Char(' ');
            out += name;
            out += QLatin1String("=\"");
            escapeInto(out, value, true);
            out += QLatin1Char('"');
        }
        out += QLatin1Char('>');
        if (isVoid(n))
            return;
        serializeChildren(n, out);
        out += QLatin1String("</");
        out += n->name;
        out += QLatin1Char('>');
        return;
    case NodeType::Text:
        if (isRawTextParent(n->parent))
            out += n->text;
        else
            escapeInto(out, n->text, false);
        return;
    case NodeType::Comment:
        out += QLatin1String("<!--");
        out += n->text;
        out += QLatin1String("-->");
        return;
    case NodeType::Document:
        serializeChildren(n, out);
        return;
    }
}

// Iterative over siblings, recursive over depth; the parser bounds the depth it builds.
void serializeChildren(const Node *parent, QString &out)
{
    for (const Node *c : parent->children)
        serializeNode(c, out);
}

void collectText(const Node *n, QString &out)
{
    for (const Node *c : n->children) {
        if (c->type == NodeType::Text)
            out += c->text;
        else if (c->type == NodeType::Element)
            collectText(c, out);
    }
}

template <class Pred>
void collect(Node *root, QList<Node *> &out, Pred pred, bool firstOnly = false)
{
    std::vector<Node *> stack;
    for (auto it = root->children.rbegin(); it != root->children.rend(); ++it)
        stack.push_back(*it);
    while (!stack.empty()) {
        Node *n = stack.back();
        stack.pop_back();
        if (n->type != NodeType::Element)
            continue;
        if (pred(n)) {
            out.append(n);
            if (firstOnly)
                return;
        }
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(*it);
    }
}

Node *childElement(Node *parent, const QString &name)
{
    if (!parent)
        return nullptr;
    for (Node *c : parent->children)
        if (c->type == NodeType::Element && c->ns == Ns::Html && c->name == name)
            return c;
    return nullptr;
}

qsizetype findAttr(const Node *n, const QString &name)
{
    for (qsizetype i = 0; i < n->attrs.size(); ++i)
        if (n->attrs[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool isSpecialScheme(const QString &scheme)
{
    static const QStringList special { "file", "http", "https", "ftp", "ws", "wss" };
    return special.contains(scheme.toLower());
}

// The scheme of an absolute address ("" for a relative one), as the URL parser finds it.
QString schemeOf(const QString &address)
{
    if (address.isEmpty() || !address.at(0).isLetter() || address.at(0).unicode() > 127)
        return QString();
    for (qsizetype i = 1; i < address.size(); ++i) {
        const QChar c = address.at(i);
        if (c == QLatin1Char(':'))
            return address.left(i);
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.')))
            return QString();
    }
    return QString();
}

QString cleanAddress(const QString &address)
{
    qsizetype b = 0, e = address.size();
    while (b < e && address.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && address.at(e - 1).unicode() <= 0x20)
        --e;
    QString a = address.mid(b, e - b);
    a.remove(QLatin1Char('\t'));
    a.remove(QLatin1Char('\n'));
    a.remove(QLatin1Char('\r'));
    return a;
}

QUrl resolveAgainst(const QUrl &base, const QString &address)
{
    QString a = cleanAddress(address);
    const QString scheme = schemeOf(a);
    if (scheme.isEmpty() ? isSpecialScheme(base.scheme()) : isSpecialScheme(scheme))
        a.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QUrl rel(a, QUrl::TolerantMode);
    if (!scheme.isEmpty() || base.isEmpty())
        return rel;
    return base.resolved(rel);
}

// The document's base address: the first <base href> resolved against the document address,
// else the document address. Computed once per change of the tree.
const QUrl &baseOf(DocumentData *d)
{
    if (!d->baseKnown) {
        QList<Node *> bases;
        collect(d->root, bases, [](Node *n) {
            return n->ns == Ns::Html && n->name == QLatin1String("base") && findAttr(n, QStringLiteral("href")) >= 0;
        }, true);
        d->base = d->documentUrl;
        if (!bases.isEmpty()) {
            Node *b = bases.first();
            const QUrl resolved = resolveAgainst(d->documentUrl, b->attrs[findAttr(b, QStringLiteral("href"))].second);
            if (resolved.isValid() && !resolved.isRelative())
                d->base = resolved;
        }
        d->baseKnown = true;
    }
    return d->base;
}

} // namespace

// ---- HtmlDocument::Element ----

QString HtmlDocument::Element::tagName() const { return m_node ? m_node->name : QString(); }

bool HtmlDocument::Element::hasAttribute(const QString &name) const { return m_node && findAttr(m_node, name) >= 0; }

QString HtmlDocument::Element::attribute(const QString &name) const
{
    if (!m_node)
        return QString();
    const qsizetype i = findAttr(m_node, name);
    return i >= 0 ? m_node->attrs[i].second : QString();
}

void HtmlDocument::Element::setAttribute(const QString &name, const QString &value)
{
    if (!m_node)
        return;
    const qsizetype i = findAttr(m_node, name);
    if (i >= 0)
        m_node->attrs[i].second = value;
    else
        m_node->attrs.append({ m_node->ns == Ns::Html ? name.toLower() : name, value });
    m_doc->changed();
}

void HtmlDocument::Element::removeAttribute(const QString &name)
{
    if (!m_node)
        return;
    const qsizetype i = findAttr(m_node, name);
    if (i >= 0) {
        m_node->attrs.removeAt(i);
        m_doc->changed();
    }
}

QList<std::pair<QString, QString>> HtmlDocument::Element::attributes() const
{
    return m_node ? m_node->attrs : QList<std::pair<QString, QString>>();
}

QUrl HtmlDocument::Element::url(const QString &name) const
{
    if (!hasAttribute(name))
        return QUrl();
    return resolveAgainst(baseOf(m_doc), attribute(name));
}

QString HtmlDocument::Element::resolvedAttribute(const QString &name) const
{
    if (!hasAttribute(name))
        return QString();
    const QString raw = cleanAddress(attribute(name));
    const QString scheme = schemeOf(raw);
    // An address with an opaque path ("javascript:…", "mailto:…", "data:…") is reported as written.
    if (!scheme.isEmpty() && !isSpecialScheme(scheme) && !raw.mid(scheme.size() + 1).startsWith(QLatin1Char('/')))
        return raw;
    return url(name).toString(QUrl::FullyEncoded);
}

QString HtmlDocument::Element::innerHtml() const
{
    QString out;
    if (m_node)
        serializeChildren(m_node, out);
    return out;
}

QString HtmlDocument::Element::outerHtml() const
{
    QString out;
    if (m_node)
        serializeNode(m_node, out);
    return out;
}

namespace {

// Parses html as a fragment in the context of the element context and appends its nodes to
// the children of target.
void parseFragmentInto(DocumentData &doc, const Node *context, const QString &html, Node *target)
{
    GumboTag tag = GUMBO_TAG_DIV;
    GumboNamespaceEnum ns = GUMBO_NAMESPACE_HTML;
    if (context->ns == Ns::Html) {
        const QByteArray name = context->name.toUtf8();
        const GumboTag t = gumbo_tag_enum(name.constData());
        if (t != GUMBO_TAG_UNKNOWN && t != GUMBO_TAG_LAST)
            tag = t;
    } else {
        ns = context->ns == Ns::Svg ? GUMBO_NAMESPACE_SVG : GUMBO_NAMESPACE_MATHML;
        tag = ns == GUMBO_NAMESPACE_SVG ? GUMBO_TAG_SVG : GUMBO_TAG_MATH;
    }
    // Whole-document elements take their fragment as body content.
    if (tag == GUMBO_TAG_HTML)
        tag = GUMBO_TAG_BODY;
    GumboParse parse(html, tag, ns);
    const GumboNode *root = parse.output->root;
    if (root && (root->type == GUMBO_NODE_ELEMENT || root->type == GUMBO_NODE_TEMPLATE))
        copyChildren(doc, root->v.element.children, target);
}

} // namespace

void HtmlDocument::Element::setInnerHtml(const QString &html)
{
    if (!m_node)
        return;
    for (Node *c : m_node->children)
        c->parent = nullptr;
    m_node->children.clear();
    parseFragmentInto(*m_doc, m_node, html, m_node);
    m_doc->changed();
}

void HtmlDocument::Element::setOuterHtml(const QString &html)
{
    Node *parent = m_node ? m_node->parent : nullptr;
    if (!parent || parent->type != NodeType::Element)
        return;
    // The fragment is parsed in the parent's context, as a browser does, into a holder that
    // belongs to no tree; its nodes then take the element's place.
    Node *holder = m_doc->newNode(NodeType::Element);
    holder->ns = parent->ns;
    holder->name = parent->name;
    parseFragmentInto(*m_doc, parent, html, holder);
    auto at = std::find(parent->children.begin(), parent->children.end(), m_node);
    if (at == parent->children.end())
        return;
    at = parent->children.erase(at);
    for (Node *c : holder->children)
        c->parent = parent;
    parent->children.insert(at, holder->children.begin(), holder->children.end());
    holder->children.clear();
    m_node->parent = nullptr;
    m_doc->changed();
}

QString HtmlDocument::Element::textContent() const
{
    QString out;
    if (m_node)
        collectText(m_node, out);
    return out;
}

HtmlDocument::Element HtmlDocument::Element::parent() const
{
    if (!m_node || !m_node->parent || m_node->parent->type != NodeType::Element)
        return HtmlDocument::Element();
    return HtmlDocument::Element(m_node->parent, m_doc);
}

QList<HtmlDocument::Element> HtmlDocument::Element::children() const
{
    QList<HtmlDocument::Element> out;
    if (!m_node)
        return out;
    for (Node *c : m_node->children)
        if (c->type == NodeType::Element)
            out.append(HtmlDocument::Element(c, m_doc));
    return out;
}

// ---- HtmlDocument ----

HtmlDocument::HtmlDocument() : d(std::make_unique<DocumentData>()) { parseDocument(*d, QString()); }

HtmlDocument::HtmlDocument(const QString &html, const QUrl &documentUrl) : d(std::make_unique<DocumentData>())
{
    setHtml(html, documentUrl);
}

HtmlDocument::~HtmlDocument() = default;
HtmlDocument::HtmlDocument(HtmlDocument &&other) noexcept = default;
HtmlDocument &HtmlDocument::operator=(HtmlDocument &&other) noexcept = default;

void HtmlDocument::setHtml(const QString &html, const QUrl &documentUrl)
{
    d->documentUrl = documentUrl;
    parseDocument(*d, html);
}

QUrl HtmlDocument::documentUrl() const { return d->documentUrl; }

QUrl HtmlDocument::baseUrl() const { return baseOf(d.get()); }

QUrl HtmlDocument::resolve(const QString &address) const { return resolveAgainst(baseUrl(), address); }

HtmlDocument::Element HtmlDocument::documentElement() const
{
    Node *html = childElement(d->root, QStringLiteral("html"));
    return html ? HtmlDocument::Element(html, d.get()) : HtmlDocument::Element();
}

HtmlDocument::Element HtmlDocument::head() const
{
    Node *n = childElement(childElement(d->root, QStringLiteral("html")), QStringLiteral("head"));
    return n ? HtmlDocument::Element(n, d.get()) : HtmlDocument::Element();
}

HtmlDocument::Element HtmlDocument::body() const
{
    Node *html = childElement(d->root, QStringLiteral("html"));
    Node *n = childElement(html, QStringLiteral("body"));
    if (!n)
        n = childElement(html, QStringLiteral("frameset"));
    return n ? HtmlDocument::Element(n, d.get()) : HtmlDocument::Element();
}

QList<HtmlDocument::Element> HtmlDocument::images() const { return elementsByTagName(QStringLiteral("img")); }

QList<HtmlDocument::Element> HtmlDocument::links() const
{
    QList<Node *> nodes;
    collect(d->root, nodes, [](Node *n) {
        return n->ns == Ns::Html && (n->name == QLatin1String("a") || n->name == QLatin1String("area"))
            && findAttr(n, QStringLiteral("href")) >= 0;
    });
    QList<HtmlDocument::Element> out;
    out.reserve(nodes.size());
    for (Node *n : nodes)
        out.append(HtmlDocument::Element(n, d.get()));
    return out;
}

QList<HtmlDocument::Element> HtmlDocument::elementsByTagName(const QString &tagName) const
{
    const QString wanted = tagName.toLower();
    QList<Node *> nodes;
    collect(d->root, nodes, [&](Node *n) { return wanted == QLatin1String("*") || n->name.toLower() == wanted; });
    QList<HtmlDocument::Element> out;
    out.reserve(nodes.size());
    for (Node *n : nodes)
        out.append(HtmlDocument::Element(n, d.get()));
    return out;
}

HtmlDocument::Element HtmlDocument::elementById(const QString &id) const
{
    if (id.isEmpty())
        return HtmlDocument::Element();
    QList<Node *> nodes;
    collect(d->root, nodes, [&](Node *n) {
        const qsizetype i = findAttr(n, QStringLiteral("id"));
        return i >= 0 && n->attrs[i].second == id;
    }, true);
    return nodes.isEmpty() ? HtmlDocument::Element() : HtmlDocument::Element(nodes.first(), d.get());
}

QList<HtmlDocument::Element> HtmlDocument::elementsByName(const QString &name) const
{
    QList<Node *> nodes;
    collect(d->root, nodes, [&](Node *n) {
        const qsizetype i = findAttr(n, QStringLiteral("name"));
        return i >= 0 && n->attrs[i].second == name;
    });
    QList<HtmlDocument::Element> out;
    for (Node *n : nodes)
        out.append(HtmlDocument::Element(n, d.get()));
    return out;
}

QString HtmlDocument::bodyInnerHtml() const { return body().innerHtml(); }

void HtmlDocument::setBodyInnerHtml(const QString &html)
{
    HtmlDocument::Element b = body();
    if (b.isNull())
        return;
    b.setInnerHtml(html);
}

QString HtmlDocument::html() const
{
    QString out;
    if (d->hasDoctype) {
        out += QLatin1String("<!DOCTYPE ");
        out += d->doctypeName;
        if (!d->doctypePublic.isEmpty() || !d->doctypeSystem.isEmpty()) {
            out += QLatin1String(" PUBLIC \"") + d->doctypePublic + QLatin1Char('"');
            if (!d->doctypeSystem.isEmpty())
                out += QLatin1String(" \"") + d->doctypeSystem + QLatin1Char('"');
        }
        out += QLatin1Char('>');
    }
    serializeChildren(d->root, out);
    return out;
}
