#pragma once

#include "exportrules.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// Text operations of the template generator: bounded placeholder replacement, HTML
// escaping of inserted values, the umlaut entities and the page file encoding.

namespace TemplateLimits {
// A rendered page never grows beyond this many characters; a layout or a page whose
// placeholders would make it larger is refused for that page (the bound of both exports).
inline constexpr qsizetype maxPageChars = PageLimits::maxPageChars;
// Deepest nesting of template nodes that is loaded or rendered.
inline constexpr int maxTreeDepth = 32;
}

// Replaces every occurrence of placeholder in text, scanning once from position from;
// inserted text is not searched again. Returns false, leaving text unchanged, when the
// result would be longer than limit characters. An empty placeholder replaces nothing.
// replaced (may be null) receives the number of occurrences replaced.
bool replaceAllBounded(QString &text, const QString &placeholder, const QString &value,
                       qsizetype limit = TemplateLimits::maxPageChars, qsizetype from = 0,
                       qsizetype *replaced = nullptr);

// The same as replaceAllBounded for each (placeholder, value) pair in turn, done in one pass
// over text where that gives the same result: every placeholder is one bracket token
// ("[name]", no bracket inside), every value's brackets pair up the same way and name no
// later pair's placeholder, and no bracket of text opens inside another. Returns false,
// leaving text unchanged, where that does not hold or where the result would be longer than
// limit: the caller then replaces pair by pair.
bool replaceTokensInOnePass(QString &text, const QList<std::pair<QString, QString>> &pairs,
                            qsizetype limit = TemplateLimits::maxPageChars);

// The text of an attribute value as a browser reads it: character references ("&amp;",
// "&#39;", "&#x27;", "&lt;", "&gt;", "&quot;") decoded; anything else stays.
QString htmlUnescapeAttribute(const QString &value);

// ä Ä ö Ö ü Ü ß to their HTML entities, in that order; changes text and returns it.
QString wandelUmlaute(QString &text);

// wandelUmlaute where an entity means the letter: in the text and attribute values of an HTML
// page (also in textarea and title), never inside scripts, styles, comments or the other
// elements whose contents are no markup (HtmlTokens). Changes html and returns it.
QString wandelUmlauteInHtml(QString &html);

// Puts metaTag (the page's character set) near the top of a page: after a leading document
// type and the start tags of html and head, before anything else.
void declareCharset(QString &page, const QString &metaTag);

