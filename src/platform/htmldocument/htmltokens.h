#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QList>
#include <QVarLengthArray>

#include <functional>
#include <optional>
#include <utility>

// HTML read as a browser's tokenizer reads it, without building a tree: the text is cut into
// tokens that cover it without gaps (text, tags with their attributes, comments, the contents
// of script, style, textarea and the other elements whose contents are no markup). Code that
// must change a few attribute values of a text it did not write (a rendered layout page) uses
// it to touch exactly those and leave every other character as written.
//
// A noscript element ends at its first end tag, as a browser with scripting on reads it; its
// contents are read as markup (as a browser without scripting reads them), none of their tokens
// running past that end tag. Script contents follow the script data states of the standard
// ("<!--", "-->", "<script" and "</script" inside comments of the script).
//
// Known limits, none of which a page written by people meets in practice: SVG and MathML
// contents are read with the rules of HTML (their <style> as text, CDATA sections as
// comments).
namespace HtmlTokens {

enum class Kind {
    Text,     // character data: character references work
    RcData,   // contents of textarea and title: references work, tags do not
    RawText,  // contents of script, style, xmp, iframe, noembed, noframes, plaintext
    Comment,  // <!-- … -->, and the bogus comments <!…>, <?…>, </…> with no tag name
    Doctype,  // <!DOCTYPE …>
    StartTag,
    EndTag,
};

struct Attribute
{
    qsizetype nameBegin = 0;
    qsizetype nameEnd = 0;
    // The value as written, without its quotes; empty range (at nameEnd) for an attribute
    // without value.
    qsizetype valueBegin = 0;
    qsizetype valueEnd = 0;
    char16_t quote = 0; // '"', '\'' or 0 for an unquoted value or none
    bool hasValue = false;
};

struct Token
{
    Kind kind = Kind::Text;
    qsizetype begin = 0;
    qsizetype end = 0;
    // Tags: the name as written; RcData and RawText: the element they belong to.
    qsizetype nameBegin = 0;
    qsizetype nameEnd = 0;
    QVarLengthArray<Attribute, 8> attributes;
};

// Calls visit for every token of html, in order.
void scan(QStringView html, const std::function<void(const Token &)> &visit);
// The same while visit returns true: the first false ends the scan.
void scanWhile(QStringView html, const std::function<bool(const Token &)> &visit);

// Whether html holds "<" and name (lower case ASCII) in any letter case: a quick look whether
// a tag of that name may be there at all.
bool holdsTagText(QStringView html, QLatin1StringView name);

// The contents of every noscript element of html (outside other noscript contents) as a
// browser with scripting on reads them: from the end of the start tag to the first end tag
// (or the text's end), as [begin, end) ranges in order. None when html holds no "<noscript".
QList<std::pair<qsizetype, qsizetype>> noscriptContents(QStringView html);

// Whether the name range of a token or attribute equals name (lower case ASCII), without regard
// to ASCII letter case.
bool nameIs(QStringView html, qsizetype begin, qsizetype end, QLatin1StringView name);

// The text of an attribute value as a browser reads it: character references decoded.
QString decodeReferences(QStringView value);

// The element a fragment placed at position pos of html would be parsed in: the innermost
// open table part ("td", "th", "tr", "tbody", "thead", "tfoot", "caption", "colgroup",
// "table") or "select", otherwise "body". Only those change how a fragment is parsed.
QString fragmentContextAt(QStringView html, qsizetype pos);
// The same for each of positions (in ascending order) in one pass over html.
QStringList fragmentContextsAt(QStringView html, const QList<qsizetype> &positions);

// html written as HtmlDocument::balancedFragment writes it for context ("body", "td" or "th"),
// found from its tokens alone, when they show that a parser builds the elements exactly as they
// are written: elements of a known everyday set, each closed by its own end tag in the order
// opened, none that a parser would close or reopen by itself (a block in an open p, a link in a
// link, a list item in a list item), comments, script and style, and only the references
// &amp; &lt; &gt; &quot; &apos; &nbsp;. std::nullopt for every other text: it must be parsed.
std::optional<QString> plainFragment(QStringView html, QStringView context);

} // namespace HtmlTokens
