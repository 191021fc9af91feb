#include "htmldocument.h"

#include "htmltokens.h"

#include <gumbo.h>

#include <QByteArray>

#include <cstdlib>

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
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
    bool refused = false; // the last whole-document text nested too deeply
    bool quirks = true;   // the document is in quirks mode (no doctype, or an old one)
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

// Characters gumbo turns into U+FFFD although a browser keeps them: the control characters
// but tab, line feed, form feed and carriage return, and the noncharacters (those of the basic
// plane here, the last two of every other plane by supplementaryStandInIndex).
// Before a parse each is put as a character of a private plane (U+F0000 + index), and taken
// back in the nodes.
constexpr char32_t kStandInBase = 0xF0000;

int standInIndex(char16_t c)
{
    if ((c >= 0x01 && c <= 0x08) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || (c >= 0x7F && c <= 0x9F))
        return c;
    if (c >= 0xFDD0 && c <= 0xFDEF)
        return 0xA0 + (c - 0xFDD0);
    if (c == 0xFFFE || c == 0xFFFF)
        return 0xC0 + (c - 0xFFFE);
    return -1;
}

// The index of a noncharacter of the planes 1 to 16 (U+1FFFE, U+1FFFF, …, U+10FFFF): from 0xC2.
int supplementaryStandInIndex(char32_t c)
{
    if (c < 0x10000 || c > 0x10FFFF || (c & 0xFFFE) != 0xFFFE)
        return -1;
    return 0xC2 + int((c >> 16) - 1) * 2 + int(c & 1);
}

constexpr int kLastStandInIndex = 0xC2 + 16 * 2 - 1;

QString fromStandInIndex(int index)
{
    if (index < 0xA0)
        return QString(QChar(char16_t(index)));
    if (index < 0xC0)
        return QString(QChar(char16_t(0xFDD0 + index - 0xA0)));
    if (index < 0xC2)
        return QString(QChar(char16_t(0xFFFE + index - 0xC0)));
    const char32_t c = (char32_t((index - 0xC2) / 2 + 1) << 16) | 0xFFFE | char32_t((index - 0xC2) % 2);
    return QString::fromUcs4(&c, 1);
}

// html with its characters of standInIndex put as stand-ins; html itself when it holds none,
// or when it already holds a character of the stand-in range (then gumbo's own reading holds).
QString withStandIns(const QString &html, bool *used)
{
    *used = false;
    const QChar high = QChar::highSurrogate(kStandInBase);
    bool any = false;
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (standInIndex(c.unicode()) >= 0)
            any = true;
        else if (c == high)
            return html;
        else if (c.isHighSurrogate() && i + 1 < html.size() && html.at(i + 1).isLowSurrogate()
                 && supplementaryStandInIndex(QChar::surrogateToUcs4(c, html.at(i + 1))) >= 0)
            any = true;
    }
    if (!any)
        return html;
    QString out;
    out.reserve(html.size() + 16);
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html.at(i);
        int index = standInIndex(c.unicode());
        if (index < 0 && c.isHighSurrogate() && i + 1 < html.size() && html.at(i + 1).isLowSurrogate()) {
            index = supplementaryStandInIndex(QChar::surrogateToUcs4(c, html.at(i + 1)));
            if (index >= 0)
                ++i;
        }
        if (index < 0) {
            out += c;
            continue;
        }
        const char32_t standIn = kStandInBase + char32_t(index);
        out += QChar(QChar::highSurrogate(standIn));
        out += QChar(QChar::lowSurrogate(standIn));
    }
    *used = true;
    return out;
}

// Text from gumbo with the stand-ins taken back.
QString takeBack(const char *utf8, bool standIns)
{
    QString text = QString::fromUtf8(utf8);
    if (!standIns)
        return text;
    const QChar high = QChar::highSurrogate(kStandInBase);
    if (!text.contains(high))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == high && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            if (c - kStandInBase <= char32_t(kLastStandInIndex)) {
                out += fromStandInIndex(int(c - kStandInBase));
                ++i;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// The contents of a text's noscript elements, taken out before a parse (GumboParse): each is
// put as a comment that holds marker and its index, so that the parser reads none of it.
struct NoscriptContents
{
    QString marker;
    QStringList contents;
};

// Appends the contents of a noscript as nodes to target (a noscript, defined below).
void graftNoscript(DocumentData &doc, Node *target, const QString &contents);

// Copies the gumbo subtree below `from` as children of `to`; a comment that stands for the
// contents of a noscript (noscripts) is replaced by them.
void copyChildren(DocumentData &doc, const GumboVector &fromChildren, Node *to, bool standIns,
                  const NoscriptContents *noscripts = nullptr)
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
                n->attrs.append({ attributeName(*a), takeBack(a->value, standIns) });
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
            n->text = takeBack(g->v.text.text, standIns);
            break;
        case GUMBO_NODE_COMMENT:
            if (noscripts && !noscripts->marker.isEmpty()) {
                const QString text = QString::fromUtf8(g->v.text.text);
                if (text.startsWith(noscripts->marker)) {
                    bool ok = false;
                    const int index = text.mid(noscripts->marker.size()).toInt(&ok);
                    if (ok && index >= 0 && index < noscripts->contents.size()) {
                        graftNoscript(doc, target, noscripts->contents.at(index));
                        continue;
                    }
                }
            }
            n = doc.newNode(NodeType::Comment);
            n->text = takeBack(g->v.text.text, standIns);
            break;
        case GUMBO_NODE_DOCUMENT:
            continue;
        }
        n->parent = target;
        target->children.push_back(n);
    }
}

// html with the contents of its noscript elements (as a browser with scripting reads them:
// text up to the first "</noscript") taken out into *noscripts, each replaced by its comment.
// A browser runs scripts and never shows them; this parser (like a browser without scripting)
// would read them as markup, where a block in a noscript inside an open paragraph, link or
// button would end those and leave the noscript. Parsed on their own (graftNoscript), they
// stay inside it.
QString takeOutNoscripts(const QString &html, NoscriptContents *noscripts);

// A fragment is parsed in the mode of the document it goes into, and a page without a doctype
// is in quirks mode (where a table does not end an open paragraph). This parser takes no mode
// for a fragment: its document node is made in no-quirks mode as the first thing of a parse,
// before the first character is read. The allocator it is given sets the mode there, at the
// first allocation after that node exists (the parse's first allocation is its output record).
struct QuirksAllocator
{
    GumboOutput *output = nullptr;
    bool done = false;

    static void *allocate(void *userdata, size_t size)
    {
        auto *q = static_cast<QuirksAllocator *>(userdata);
        if (!q->output) {
            void *p = calloc(1, size);
            if (size == sizeof(GumboOutput))
                q->output = static_cast<GumboOutput *>(p);
            else
                q->done = true; // not the parse this is written for: its own mode holds
            return p;
        }
        if (!q->done && q->output->document) {
            q->output->document->v.document.doc_type_quirks_mode = GUMBO_DOCTYPE_QUIRKS;
            q->done = true;
        }
        return malloc(size);
    }
    static void deallocate(void *, void *p) { free(p); }
};

struct GumboParse
{
    GumboOptions options = kGumboDefaultOptions;
    GumboOutput *output = nullptr;
    QByteArray utf8;
    bool standIns = false; // the text holds stand-ins (withStandIns)
    NoscriptContents noscriptContents;
    QuirksAllocator quirksAllocator;
    // noscripts: the text's noscript contents are taken out first (takeOutNoscripts); quirks:
    // a fragment is parsed in quirks mode.
    GumboParse(const QString &html, GumboTag context = GUMBO_TAG_LAST, GumboNamespaceEnum ns = GUMBO_NAMESPACE_HTML,
               bool noscripts = true, bool quirks = false)
    {
        utf8 = withStandIns(noscripts ? takeOutNoscripts(html, &noscriptContents) : html, &standIns).toUtf8();
        options.max_errors = 0; // errors are of no use here and cost time
        options.fragment_context = context;
        options.fragment_namespace = ns;
        if (quirks && context != GUMBO_TAG_LAST) {
            options.allocator = &QuirksAllocator::allocate;
            options.deallocator = &QuirksAllocator::deallocate;
            options.userdata = &quirksAllocator;
        }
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
    doc.quirks = gd.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS;
    doc.doctypeName = QString::fromUtf8(gd.name);
    doc.doctypePublic = QString::fromUtf8(gd.public_identifier);
    doc.doctypeSystem = QString::fromUtf8(gd.system_identifier);
    copyChildren(doc, gd.children, doc.root, parse.standIns, &parse.noscriptContents);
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
    static const QStringList raw { "style", "script", "xmp", "iframe", "noembed", "noframes" };
    return raw.contains(n->name);
}

// The name an element is written with. No end tag ends a plaintext element in a parser, so what
// followed it would become its text: it is written as the pre it is shown as, its text escaped.
QStringView writtenName(const Node *n)
{
    if (n->ns == Ns::Html && n->name == QLatin1String("plaintext"))
        return u"pre";
    return n->name;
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

void writeStartTag(const Node *n, QString &out)
{
    out += QLatin1Char('<');
    out += writtenName(n);
    for (const auto &[name, value] : n->attrs) {
        out += QLatin1Char(' ');
        out += name;
        out += QLatin1String("=\"");
        escapeInto(out, value, true);
        out += QLatin1Char('"');
    }
    out += QLatin1Char('>');
    // A parser drops one line break right after these start tags: a text that begins with one
    // keeps it only when another is written before it.
    if (n->ns == Ns::Html && !n->children.empty() && n->children.front()->type == NodeType::Text
        && n->children.front()->text.startsWith(QLatin1Char('\n'))
        && (n->name == QLatin1String("pre") || n->name == QLatin1String("textarea")
            || n->name == QLatin1String("listing") || n->name == QLatin1String("plaintext")))
        out += QLatin1Char('\n');
}

// Writes what a node opens; true when its children follow (and then its end tag).
bool openNode(const Node *n, QString &out)
{
    switch (n->type) {
    case NodeType::Element:
        writeStartTag(n, out);
        return !isVoid(n);
    case NodeType::Text:
        if (isRawTextParent(n->parent))
            out += n->text;
        else
            escapeInto(out, n->text, false);
        return false;
    case NodeType::Comment:
        out += QLatin1String("<!--");
        out += n->text;
        out += QLatin1String("-->");
        return false;
    case NodeType::Document:
        return true;
    }
    return false;
}

void closeNode(const Node *n, QString &out)
{
    if (n->type != NodeType::Element)
        return;
    out += QLatin1String("</");
    out += writtenName(n);
    out += QLatin1Char('>');
}

// Serialises root (or only its children) with a stack of its own, so that no nesting depth can
// exhaust the thread's stack.
void serialize(const Node *root, QString &out, bool childrenOnly)
{
    struct Frame
    {
        const Node *node;
        std::size_t next;
    };
    std::vector<Frame> stack;
    if (childrenOnly || openNode(root, out))
        stack.push_back({ root, 0 });
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.next < top.node->children.size()) {
            const Node *child = top.node->children[top.next++];
            if (openNode(child, out))
                stack.push_back({ child, 0 });
            continue;
        }
        const Node *done = top.node;
        stack.pop_back();
        if (!childrenOnly || !stack.empty())
            closeNode(done, out);
    }
}

void serializeNode(const Node *n, QString &out) { serialize(n, out, false); }
void serializeChildren(const Node *parent, QString &out) { serialize(parent, out, true); }

QString takeOutNoscripts(const QString &html, NoscriptContents *noscripts)
{
    const QList<std::pair<qsizetype, qsizetype>> ranges = HtmlTokens::noscriptContents(html);
    if (ranges.isEmpty())
        return html;
    // A marker the text does not hold.
    QString marker = QStringLiteral("\uF8FFnoscript");
    while (html.contains(marker))
        marker += u'-';
    noscripts->marker = marker;
    QString out;
    out.reserve(html.size() + 64);
    qsizetype copied = 0;
    for (const auto &[begin, end] : ranges) {
        out.append(QStringView(html).mid(copied, begin - copied));
        out += QStringLiteral("<!--") + marker + QString::number(noscripts->contents.size()) + QStringLiteral("-->");
        noscripts->contents.append(html.mid(begin, end - begin));
        copied = end;
    }
    out.append(QStringView(html).mid(copied));
    return out;
}

void graftNoscript(DocumentData &doc, Node *target, const QString &contents)
{
    GumboParse parse(contents, GUMBO_TAG_BODY, GUMBO_NAMESPACE_HTML, true);
    const GumboNode *root = parse.output->root;
    if (root && (root->type == GUMBO_NODE_ELEMENT || root->type == GUMBO_NODE_TEMPLATE))
        copyChildren(doc, root->v.element.children, target, parse.standIns, &parse.noscriptContents);
}

void collectText(const Node *root, QString &out)
{
    std::vector<const Node *> stack;
    for (auto it = root->children.rbegin(); it != root->children.rend(); ++it)
        stack.push_back(*it);
    while (!stack.empty()) {
        const Node *n = stack.back();
        stack.pop_back();
        if (n->type == NodeType::Text)
            out += n->text;
        else if (n->type == NodeType::Element)
            for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
                stack.push_back(*it);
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

// ---- Nesting estimate ----
//
// A single pass over the tags as the tokenizer sees them, keeping a stack of the elements a
// parser would hold open. Where the tree builder's rules are involved the estimate keeps an
// element open rather than closing it early, so it never comes out below the parser's depth:
// an end tag closes the current element of that name, or one below elements that every end tag
// of its kind closes implicitly (an open "p" before "</div>"); start tags close only what their
// start surely closes (a "p" before a block, an "li" before the next "li"). Formatting
// elements closed implicitly still count, because the parser may reopen them later. Also
// refused, as if too deep: table, select and template elements standing directly in svg or
// MathML (not inside an integration point such as a foreignObject or an mtext, where the content
// is HTML again), which make this version of the parser abort.

enum class Ctx : unsigned char { Html, Foreign, Unsure };

struct OpenTag
{
    std::string name;
    Ctx children;
    bool foreign; // the element itself is an svg or MathML element
};

bool inList(const std::string &name, std::initializer_list<std::string_view> list)
{
    for (std::string_view s : list)
        if (name == s)
            return true;
    return false;
}

bool isVoidName(const std::string &n)
{
    return inList(n, { "area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "input",
                       "keygen", "link", "meta", "param", "source", "track", "wbr" });
}

bool isHeading(const std::string &n)
{
    return n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6';
}

// Start tags that close an open "p" (a table does not, in quirks mode).
bool closesParagraph(const std::string &n)
{
    return isHeading(n)
        || inList(n, { "address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div",
                       "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main", "menu",
                       "nav", "ol", "p", "section", "summary", "ul", "pre", "listing", "form", "hr", "xmp", "li",
                       "dd", "dt", "plaintext" });
}

// End tags that close their element together with the elements of impliedlyClosed() above it.
bool isBlockCloser(const std::string &n)
{
    return isHeading(n)
        || inList(n, { "address", "article", "aside", "blockquote", "button", "center", "details", "dialog", "dir",
                       "div", "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "listing",
                       "main", "menu", "nav", "ol", "pre", "section", "summary", "ul", "p", "li", "dd", "dt" });
}

bool impliedlyClosed(const std::string &n)
{
    return inList(n, { "p", "li", "dd", "dt", "option", "optgroup", "rb", "rp", "rt", "rtc" });
}

// Start tags that leave foreign content (svg, math) for HTML ("font" with or without attributes).
bool breaksOutOfForeign(const std::string &n)
{
    return isHeading(n)
        || inList(n, { "b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt", "em",
                       "embed", "head", "hr", "i", "img", "li", "listing", "menu", "meta", "nobr", "ol", "p", "pre",
                       "ruby", "s", "small", "span", "strong", "strike", "sub", "sup", "table", "tt", "u", "ul", "var",
                       "font" });
}

// Elements whose content may be HTML again inside foreign content.
bool isIntegrationPoint(const std::string &n)
{
    return inList(n, { "foreignobject", "desc", "title", "mi", "mo", "mn", "ms", "mtext", "annotation-xml" });
}

bool isFormatting(const std::string &n)
{
    return inList(n, { "a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt",
                       "u" });
}

// Elements whose end clears the list of formatting elements back to their marker: the
// formatting elements inside are not reopened.
bool isMarker(const std::string &n) { return inList(n, { "td", "th", "caption", "template" }); }

bool isTableContainer(const std::string &n) { return inList(n, { "tr", "tbody", "thead", "tfoot", "table" }); }
bool isRowGroup(const std::string &n) { return inList(n, { "tbody", "thead", "tfoot" }); }

bool isTableScopeEnd(const std::string &n) { return n == "table" || n == "html" || n == "template"; }

bool isRawText(const std::string &n)
{
    return inList(n, { "script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title" });
}

bool isSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAsciiLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct Tag
{
    std::string name;          // lower case
    bool selfClosing = false;  // "/>"
    bool fontAttributes = false; // color, face or size: a "font" that leaves foreign content
};

class NestingScan
{
public:
    NestingScan(QStringView text, int limit, Ctx start) : m_s(text), m_limit(limit), m_start(start) { }

    bool exceeds()
    {
        const qsizetype n = m_s.size();
        qsizetype i = 0;
        while (i < n) {
            const qsizetype lt = m_s.indexOf(u'<', i);
            if (lt < 0 || lt + 1 >= n)
                return false;
            const char16_t c = m_s.at(lt + 1).unicode();
            if (c == '!' && m_s.mid(lt, 4) == u"<!--") {
                i = commentEnd(lt + 4);
            } else if (c == '!' || c == '?' || (c == '/' && (lt + 2 >= n || !isAsciiLetter(m_s.at(lt + 2).unicode())))) {
                const qsizetype gt = m_s.indexOf(u'>', lt + 1);
                i = gt < 0 ? n : gt + 1;
            } else if (c == '/') {
                Tag tag;
                i = readTag(lt + 2, tag);
                if (endTag(tag.name))
                    return true;
            } else if (isAsciiLetter(c)) {
                Tag tag;
                i = readTag(lt + 1, tag);
                if (i > n)
                    return false; // the tag runs to the end: the tokenizer drops it
                bool rawText = false;
                if (startTag(tag, rawText))
                    return true;
                if (rawText) {
                    if (tag.name == "plaintext")
                        return false;
                    i = rawTextEnd(i, tag.name);
                }
            } else {
                i = lt + 1;
            }
        }
        return false;
    }

private:
    Ctx context() const { return m_stack.empty() ? m_start : m_stack.back().children; }
    const std::string &top() const { return m_stack.back().name; }
    int depth() const { return int(m_stack.size()) + m_reopenable; }

    // Returns true when the depth goes beyond the limit.
    bool push(const std::string &name, Ctx ctx, Ctx children)
    {
        m_stack.push_back({ name, children, ctx == Ctx::Foreign || name == "svg" || name == "math" });
        m_templates += name == "template" ? 1 : 0;
        return depth() > m_limit;
    }
    void popTo(std::size_t k)
    {
        while (m_stack.size() > k) {
            m_templates -= top() == "template" ? 1 : 0;
            m_stack.pop_back();
        }
    }
    // In template content (whose parsing mode depends on its first tag) and where content may or
    // may not be foreign, only the plainest rules hold: an end tag closes the current element of
    // its name, and nothing is read as raw text.
    bool cautious() const { return m_templates > 0 || context() == Ctx::Unsure; }
    // Pops the elements from index k up. A formatting element among them without a marker below
    // it may be reopened by the parser later: it still counts as a level.
    void popCounting(std::size_t k)
    {
        bool marker = false;
        for (auto j = k; j < m_stack.size(); ++j) {
            if (isMarker(m_stack[j].name))
                marker = true;
            else if (!marker && isFormatting(m_stack[j].name))
                ++m_reopenable;
        }
        popTo(k);
    }
    // The index of the nearest open element for which pred holds, scanning down to (and not
    // past) a table, template or html element; none when it is not found there.
    template <class Pred>
    std::optional<std::size_t> nearest(Pred pred) const
    {
        for (auto k = m_stack.size(); k-- > 0;) {
            const std::string &n = m_stack[k].name;
            if (pred(n))
                return k;
            if (isTableScopeEnd(n))
                return std::nullopt;
        }
        return std::nullopt;
    }
    // A table holds the element at k.
    bool tableBelow(std::size_t k) const
    {
        for (auto t = k; t-- > 0;) {
            if (m_stack[t].name == "table")
                return true;
        }
        return false;
    }
    // Whether the parser is in a select: a select is open above every table and template.
    bool inSelect() const
    {
        for (auto k = m_stack.size(); k-- > 0;) {
            if (m_stack[k].name == "template" || m_stack[k].name == "table")
                return false;
            if (m_stack[k].name == "select")
                return true;
        }
        return false;
    }
    // The index of a select with only options above it.
    std::optional<std::size_t> selectInScope() const
    {
        for (auto k = m_stack.size(); k-- > 0;) {
            if (m_stack[k].name == "select")
                return k;
            if (m_stack[k].name != "option" && m_stack[k].name != "optgroup")
                return std::nullopt;
        }
        return std::nullopt;
    }

    // Closes the open cell or caption of a table (the start of a row or a cell, the end of the
    // row or table), or the cell named by its end tag.
    void closeCell(const std::string &cell = std::string())
    {
        const auto k = nearest([&](const std::string &n) {
            return cell.empty() ? n == "td" || n == "th" || n == "caption" : n == cell;
        });
        if (k && tableBelow(*k))
            popCounting(*k);
    }

    // A start tag of the table's own structure inside a table: the cell closed, what was put
    // in front of the table removed, the row groups and rows the table lacks added.
    bool tableStructure(const std::string &name, Ctx ctx)
    {
        closeCell();
        auto container = nearest(isTableContainer);
        if (container)
            popCounting(*container + 1);
        if (!container)
            return push(name, ctx, ctx);
        const bool cell = name == "td" || name == "th";
        if (!cell && top() == "tr") {
            popTo(m_stack.size() - 1);
            container = nearest(isTableContainer);
        }
        if (!cell && name != "tr" && container && isRowGroup(top()))
            popTo(m_stack.size() - 1);
        if (cell && isRowGroup(top()) && push("tr", ctx, ctx))
            return true;
        if (cell && top() == "table" && (push("tbody", ctx, ctx) || push("tr", ctx, ctx)))
            return true;
        if (name == "tr" && top() == "table" && push("tbody", ctx, ctx))
            return true;
        if (name == "col") {
            if (top() != "colgroup" && push("colgroup", ctx, ctx))
                return true;
            return depth() + 1 > m_limit;
        }
        return push(name, ctx, ctx);
    }

    // Returns true when the depth goes beyond the limit. An element that opens nothing still
    // is one level below the open ones.
    bool startTag(const Tag &tag, bool &rawText)
    {
        const std::string &name = tag.name;
        const bool breaksOut = name == "font" ? tag.fontAttributes : breaksOutOfForeign(name);
        if (context() == Ctx::Foreign && breaksOut) {
            while (!m_stack.empty() && m_stack.back().children == Ctx::Foreign)
                popTo(m_stack.size() - 1);
        }
        const Ctx ctx = context();
        // Tables, selects and templates inside svg or MathML trip the parser's own assertions.
        // Inside an integration point (a foreignObject, an mtext) the content is HTML again and
        // the parser builds them as a browser does.
        if (ctx == Ctx::Foreign
            && inList(name, { "select", "template", "table", "tbody", "thead", "tfoot", "tr", "td", "th", "caption",
                              "col", "colgroup" }))
            return true;
        const bool leaf = depth() + 1 > m_limit;
        if ((name == "svg" || name == "math") && tag.selfClosing)
            return leaf;
        if (cautious()) {
            if ((name == "td" || name == "th") && (push("tbody", ctx, ctx) || push("tr", ctx, ctx)))
                return true;
            if ((name == "tr" || name == "col") && push(name == "tr" ? "tbody" : "colgroup", ctx, ctx))
                return true;
            if ((ctx == Ctx::Html && isVoidName(name)) || (ctx == Ctx::Foreign && tag.selfClosing))
                return leaf;
            return push(name, ctx, childContext(name, ctx));
        }
        const bool selecting = ctx == Ctx::Html && inSelect();
        if (selecting) {
            const std::optional<std::size_t> select = selectInScope();
            const bool endsSelect = inList(name, { "select", "input", "keygen", "textarea" })
                || (inList(name, { "caption", "table", "tbody", "tfoot", "thead", "tr", "td", "th" }) && select
                    && tableBelow(*select));
            if (endsSelect) {
                if (select)
                    popTo(*select);
                if (name == "select")
                    return leaf;
            } else if (!inList(name, { "option", "optgroup", "script", "template", "hr" })) {
                return false; // dropped by the parser
            }
        }
        if (ctx == Ctx::Html) {
            if (inList(name, { "tr", "td", "th", "tbody", "thead", "tfoot", "caption", "col", "colgroup" })
                && tableBelow(m_stack.size()))
                return tableStructure(name, ctx);
            if (name == "table") {
                // A table started in a table (not in a cell) ends that table first.
                for (auto k = m_stack.size(); k-- > 0;) {
                    const std::string &open = m_stack[k].name;
                    if (open == "table") {
                        popCounting(k);
                        break;
                    }
                    if (inList(open, { "td", "th", "caption", "template", "html" }))
                        break;
                }
            }
            for (bool closed = true; closed && !m_stack.empty();) {
                const std::string &open = top();
                closed = (open == "p" && closesParagraph(name)) || (open == "li" && name == "li")
                    || ((open == "dd" || open == "dt") && (name == "dd" || name == "dt"))
                    || (open == "option" && (name == "option" || name == "optgroup"))
                    || (isHeading(open) && isHeading(name));
                if (closed)
                    popTo(m_stack.size() - 1);
            }
            if (isVoidName(name))
                return leaf;
            // Inside a select the parser drops most start tags; a script still holds text, and a
            // text area has ended the select.
            rawText = selecting ? name == "script" || name == "textarea" : isRawText(name) || name == "plaintext";
        } else if (tag.selfClosing) {
            return leaf;
        }
        return push(name, ctx, childContext(name, ctx));
    }

    static Ctx childContext(const std::string &name, Ctx ctx)
    {
        if (name == "svg" || name == "math")
            return Ctx::Foreign;
        if (ctx == Ctx::Foreign && isIntegrationPoint(name))
            return Ctx::Unsure;
        return ctx;
    }

    // Returns true when the depth goes beyond the limit.
    bool endTag(const std::string &name)
    {
        // "</br>" is read as "<br>", and "</p>" without an open "p" as "<p></p>".
        const bool leaf = depth() + 1 > m_limit;
        if (name == "br")
            return leaf;
        const std::size_t before = m_stack.size();
        closeElement(name);
        return name == "p" && m_stack.size() == before && leaf;
    }

    void closeElement(const std::string &name)
    {
        if (m_stack.empty())
            return;
        if (top() == name) {
            popTo(m_stack.size() - 1);
            return;
        }
        // In foreign content an end tag closes the nearest foreign element of its name.
        if (m_stack.back().foreign) {
            for (auto k = m_stack.size(); k-- > 0 && m_stack[k].foreign;) {
                if (m_stack[k].name == name) {
                    popTo(k);
                    return;
                }
            }
        }
        if (name == "template") {
            // Everything opened inside a template ends with it (a marker: nothing is reopened),
            // unless the end tag may stand in the text of an element above.
            for (auto k = m_stack.size(); k-- > 0;) {
                if (m_stack[k].name == name) {
                    popTo(k);
                    return;
                }
                if (isRawText(m_stack[k].name) || m_stack[k].name == "plaintext")
                    return;
            }
            return;
        }
        if (cautious())
            return;
        if (isBlockCloser(name)) {
            for (auto k = m_stack.size(); k-- > 0;) {
                const std::string &open = m_stack[k].name;
                if (open == name || (isHeading(name) && isHeading(open))) {
                    popCounting(k);
                    return;
                }
                // Foreign and formatting elements close with it, unless they bound the scope.
                if (!impliedlyClosed(open) && !isFormatting(open)
                    && !(m_stack[k].foreign && !isIntegrationPoint(open)))
                    return;
            }
            return;
        }
        if (name == "td" || name == "th") {
            closeCell(name);
        } else if (name == "select") {
            if (const std::optional<std::size_t> k = selectInScope())
                popTo(*k);
        } else if (inList(name, { "tr", "tbody", "thead", "tfoot", "table", "caption" })) {
            const auto k = nearest([&](const std::string &n) { return n == name; });
            if (k && (name == "table" || tableBelow(*k)))
                popCounting(*k);
        }
    }

    // Reads a tag from its name on; the position after its ">" (beyond the text's end when the
    // text ends inside the tag). name comes back in lower case.
    qsizetype readTag(qsizetype i, Tag &tag)
    {
        std::string &name = tag.name;
        const qsizetype n = m_s.size();
        while (i < n) {
            const char16_t c = m_s.at(i).unicode();
            if (isSpace(c) || c == '/' || c == '>')
                break;
            if (name.size() < 64)
                name += c < 128 ? char(c >= 'A' && c <= 'Z' ? c + 32 : c) : '?';
            ++i;
        }
        while (i < n) {
            const char16_t c = m_s.at(i).unicode();
            if (isSpace(c)) {
                ++i;
            } else if (c == '>') {
                return i + 1;
            } else if (c == '/') {
                ++i;
                if (i < n && m_s.at(i) == u'>') {
                    tag.selfClosing = true;
                    return i + 1;
                }
            } else {
                // An attribute: its name, then "=" and a value.
                const qsizetype nameStart = i++;
                while (i < n && !isSpace(m_s.at(i).unicode()) && m_s.at(i) != u'/' && m_s.at(i) != u'>'
                       && m_s.at(i) != u'=')
                    ++i;
                const QStringView attribute = m_s.mid(nameStart, i - nameStart);
                if (attribute.compare(u"color", Qt::CaseInsensitive) == 0
                    || attribute.compare(u"face", Qt::CaseInsensitive) == 0
                    || attribute.compare(u"size", Qt::CaseInsensitive) == 0)
                    tag.fontAttributes = true;
                qsizetype j = i;
                while (j < n && isSpace(m_s.at(j).unicode()))
                    ++j;
                if (j >= n || m_s.at(j) != u'=')
                    continue;
                i = j + 1;
                while (i < n && isSpace(m_s.at(i).unicode()))
                    ++i;
                if (i < n && (m_s.at(i) == u'"' || m_s.at(i) == u'\'')) {
                    const qsizetype close = m_s.indexOf(m_s.at(i), i + 1);
                    if (close < 0)
                        return n + 1;
                    i = close + 1;
                } else {
                    while (i < n && !isSpace(m_s.at(i).unicode()) && m_s.at(i) != u'>')
                        ++i;
                }
            }
        }
        return n + 1;
    }

    qsizetype commentEnd(qsizetype i) const
    {
        const qsizetype n = m_s.size();
        if (m_s.mid(i).startsWith(u">"))
            return i + 1;
        if (m_s.mid(i).startsWith(u"->"))
            return i + 2;
        const qsizetype a = m_s.indexOf(u"-->", i);
        const qsizetype b = m_s.indexOf(u"--!>", i);
        if (a < 0 && b < 0)
            return n;
        if (b < 0 || (a >= 0 && a < b))
            return a + 3;
        return b + 4;
    }

    // The position of the end tag that closes the raw text of element name (the text's end when
    // there is none).
    qsizetype rawTextEnd(qsizetype i, const std::string &name) const
    {
        const qsizetype n = m_s.size();
        const auto len = qsizetype(name.size());
        for (qsizetype at = m_s.indexOf(u"</", i); at >= 0; at = m_s.indexOf(u"</", at + 2)) {
            if (at + 2 + len > n)
                return n;
            bool same = true;
            for (qsizetype k = 0; k < len && same; ++k) {
                char16_t c = m_s.at(at + 2 + k).unicode();
                if (c >= 'A' && c <= 'Z')
                    c += 32;
                same = c == char16_t(name[std::size_t(k)]);
            }
            if (!same)
                continue;
            if (at + 2 + len == n)
                return n;
            const char16_t after = m_s.at(at + 2 + len).unicode();
            if (isSpace(after) || after == '/' || after == '>')
                return at;
        }
        return n;
    }

    QStringView m_s;
    int m_limit;
    Ctx m_start;
    std::vector<OpenTag> m_stack;
    int m_reopenable = 0; // formatting elements closed with nothing to keep them closed
    int m_templates = 0;  // open template elements
};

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
    GumboParse parse(html, tag, ns, true, doc.quirks);
    const GumboNode *root = parse.output->root;
    if (root && (root->type == GUMBO_NODE_ELEMENT || root->type == GUMBO_NODE_TEMPLATE))
        copyChildren(doc, root->v.element.children, target, parse.standIns, &parse.noscriptContents);
}

} // namespace

bool HtmlDocument::isQuirksPage(QStringView html)
{
    // Only a doctype before the first element, text or other tag sets the mode.
    std::optional<QString> doctype;
    HtmlTokens::scanWhile(html, [&](const HtmlTokens::Token &t) {
        if (t.kind == HtmlTokens::Kind::Comment)
            return true;
        if (t.kind == HtmlTokens::Kind::Text)
            return html.mid(t.begin, t.end - t.begin).trimmed().isEmpty();
        if (t.kind == HtmlTokens::Kind::Doctype)
            doctype = html.mid(t.begin, t.end - t.begin).toString();
        return false;
    });
    if (!doctype)
        return true;
    GumboParse parse(*doctype);
    return parse.output->document->v.document.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS;
}

QString HtmlDocument::balancedFragment(const QString &html, const QString &contextTag, bool *refused, bool quirks)
{
    if (refused)
        *refused = false;
    // Most pages need no parse: their tokens show the tree they make.
    if (std::optional<QString> plain = HtmlTokens::plainFragment(html, contextTag))
        return *std::move(plain);
    if (NestingScan(html, HtmlLimits::maxNesting, Ctx::Html).exceeds()) {
        if (refused)
            *refused = true;
        return html;
    }
    DocumentData doc;
    doc.quirks = quirks;
    Node *context = doc.newNode(NodeType::Element);
    context->name = contextTag;
    Node *holder = doc.newNode(NodeType::Element);
    holder->name = contextTag;
    parseFragmentInto(doc, context, html, holder);
    QString out;
    out.reserve(html.size() + 64);
    serializeChildren(holder, out);
    return out;
}

bool HtmlDocument::Element::setInnerHtml(const QString &html)
{
    if (!m_node)
        return false;
    if (NestingScan(html, HtmlLimits::maxNesting, m_node->ns == Ns::Html ? Ctx::Html : Ctx::Foreign).exceeds())
        return false;
    for (Node *c : m_node->children)
        c->parent = nullptr;
    m_node->children.clear();
    parseFragmentInto(*m_doc, m_node, html, m_node);
    m_doc->changed();
    return true;
}

bool HtmlDocument::Element::setOuterHtml(const QString &html)
{
    Node *parent = m_node ? m_node->parent : nullptr;
    if (!parent || parent->type != NodeType::Element)
        return false;
    if (NestingScan(html, HtmlLimits::maxNesting, parent->ns == Ns::Html ? Ctx::Html : Ctx::Foreign).exceeds())
        return false;
    // The fragment is parsed in the parent's context, as a browser does, into a holder that
    // belongs to no tree; its nodes then take the element's place.
    Node *holder = m_doc->newNode(NodeType::Element);
    holder->ns = parent->ns;
    holder->name = parent->name;
    parseFragmentInto(*m_doc, parent, html, holder);
    auto at = std::find(parent->children.begin(), parent->children.end(), m_node);
    if (at == parent->children.end())
        return false;
    at = parent->children.erase(at);
    for (Node *c : holder->children)
        c->parent = parent;
    parent->children.insert(at, holder->children.begin(), holder->children.end());
    holder->children.clear();
    m_node->parent = nullptr;
    m_doc->changed();
    return true;
}

QString HtmlDocument::Element::textContent() const
{
    QString out;
    if (m_node)
        collectText(m_node, out);
    return out;
}

void HtmlDocument::Element::setTextContent(const QString &text)
{
    if (!m_node)
        return;
    for (Node *c : m_node->children)
        c->parent = nullptr;
    m_node->children.clear();
    if (!text.isEmpty()) {
        Node *t = m_doc->newNode(NodeType::Text);
        t->text = text;
        t->parent = m_node;
        m_node->children.push_back(t);
    }
    m_doc->changed();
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

bool HtmlDocument::setHtml(const QString &html, const QUrl &documentUrl)
{
    d->documentUrl = documentUrl;
    d->refused = nestsDeeperThan(html);
    parseDocument(*d, d->refused ? QString() : html);
    return !d->refused;
}

bool HtmlDocument::isRefused() const { return d->refused; }

bool HtmlDocument::nestsDeeperThan(QStringView html, int limit)
{
    return NestingScan(html, limit, Ctx::Html).exceeds();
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

QStringList HtmlDocument::dropComments(const std::function<bool(const QString &text)> &drop)
{
    QStringList dropped;
    // In document order: each node's children are looked at before the nodes after it.
    std::vector<Node *> stack { d->root };
    while (!stack.empty()) {
        Node *n = stack.back();
        stack.pop_back();
        auto &children = n->children;
        std::vector<Node *> elements;
        for (auto it = children.begin(); it != children.end();) {
            Node *c = *it;
            if (c->type == NodeType::Comment && drop(c->text)) {
                dropped << c->text;
                c->parent = nullptr;
                it = children.erase(it);
                continue;
            }
            if (c->type == NodeType::Element)
                elements.push_back(c);
            ++it;
        }
        stack.insert(stack.end(), elements.rbegin(), elements.rend());
    }
    d->changed();
    return dropped;
}

QString HtmlDocument::bodyInnerHtml() const { return body().innerHtml(); }

bool HtmlDocument::setBodyInnerHtml(const QString &html)
{
    HtmlDocument::Element b = body();
    return !b.isNull() && b.setInnerHtml(html);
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
