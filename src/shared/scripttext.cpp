/*
 * Walks a script's text once, left to right, and reports each string, template piece, comment and
 * regular expression literal through visit; decodeEscapes undoes string escapes separately. Two
 * flags carry context from one token to the next: regexMayBegin decides whether a "/" opens a
 * regular expression or divides, and afterOperand decides whether a backtick starts a tagged
 * template. A stack of open "${" substitutions, each counting its own braces, lets a "}" either
 * close a block inside a substitution or resume the template string around it. Nothing is built
 * and no error is raised: an unclosed string, comment, template or literal simply runs to the end
 * of its line or of the text.
 */
#include "scripttext.h"

#include <QLatin1StringView>
#include <QVarLengthArray>

namespace ScriptText {

void read(QStringView s, const std::function<void(Part, qsizetype, qsizetype)> &visit)
{
    const qsizetype n = s.size();
    struct Substitution
    {
        int braces = 0;      // the depth of braces inside it
        bool tagged = false; // of a tagged template
    };
    QVarLengthArray<Substitution, 8> substitutions; // the open "${"
    // True at the start, so a "/" that is the first token opens a regular expression.
    bool regexMayBegin = true;
    bool afterOperand = false; // the last token was a name, a closing bracket or a template
    // The piece of a template string from `from` to its end or its next "${"; the place after it.
    auto templatePiece = [&](qsizetype from, bool tagged) {
        const Part part = tagged ? Part::TaggedTemplate : Part::Template;
        qsizetype j = from;
        while (j < n) {
            const QChar c = s.at(j);
            // An escape takes the next character with it, so \` and \${ stay inside the piece.
            if (c == u'\\') {
                j += 2;
                continue;
            }
            if (c == u'`') {
                visit(part, from, j);
                regexMayBegin = false;
                afterOperand = true;
                // Returns the place after the closing backtick. A finished template is an operand,
                // so a "/" after it divides.
                return j + 1;
            }
            if (c == u'$' && j + 1 < n && s.at(j + 1) == u'{') {
                visit(part, from, j);
                // The substitution opens at brace depth 0 and remembers whether its template is
                // tagged. The piece that follows its closing "}" needs that flag.
                substitutions.append({ 0, tagged });
                regexMayBegin = true;
                afterOperand = false;
                return j + 2;
            }
            ++j;
        }
        // Without a closing backtick, the piece runs to the end of the text.
        visit(part, from, n);
        return n;
    };
    static const QLatin1StringView keywords[] = {
        QLatin1StringView("return"), QLatin1StringView("typeof"), QLatin1StringView("instanceof"),
        QLatin1StringView("in"),     QLatin1StringView("of"),     QLatin1StringView("new"),
        QLatin1StringView("delete"), QLatin1StringView("void"),   QLatin1StringView("throw"),
        QLatin1StringView("case"),   QLatin1StringView("do"),     QLatin1StringView("else"),
        QLatin1StringView("yield"),  QLatin1StringView("await"),
    };
    auto isNamePart = [](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'\\' || c.isSurrogate()
            || (c.unicode() >= 0x80 && !c.isSpace());
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        const QChar next = i + 1 < n ? s.at(i + 1) : QChar();
        if (c.isSpace()) {
            ++i;
            continue;
        }
        bool operand = false;
        if (c == u'/' && next == u'/') {
            qsizetype j = i + 2;
            while (j < n && s.at(j) != u'\n' && s.at(j) != u'\r' && s.at(j) != QChar(0x2028) && s.at(j) != QChar(0x2029))
                ++j;
            visit(Part::Comment, i + 2, j);
            i = j;
            continue; // a comment changes nothing of what comes next
        } else if (c == u'/' && next == u'*') {
            const qsizetype close = s.indexOf(u"*/", i + 2);
            visit(Part::Comment, i + 2, close < 0 ? n : close);
            i = close < 0 ? n : close + 2;
            continue;
        } else if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            // A string ends at its own quote or at a line break. An escaped character is stepped
            // over, so 'it\'s' reads as one string.
            while (j < n && s.at(j) != c && s.at(j) != u'\n' && s.at(j) != u'\r') {
                if (s.at(j) == u'\\')
                    ++j;
                ++j;
            }
            j = qMin(j, n);
            visit(Part::String, i + 1, j);
            // Steps past the closing quote, or past the line break that ended an unclosed string.
            i = j + 1;
            regexMayBegin = false;
            operand = true;
        } else if (c == u'`') {
            // After a name, a closing bracket or a template the template is tagged.
            i = templatePiece(i + 1, afterOperand);
            continue;
        } else if (c == u'/') {
            if (!regexMayBegin) {
                ++i; // a division
                regexMayBegin = true;
            } else {
                // Scans to the closing "/" that is neither escaped nor inside a [...] class, so
                // /[/]/ is one literal. A line break ends the literal unclosed.
                qsizetype j = i + 1;
                bool inClass = false;
                while (j < n && s.at(j) != u'\n' && s.at(j) != u'\r') {
                    const QChar d = s.at(j);
                    if (d == u'\\') {
                        j += 2;
                        continue;
                    }
                    if (d == u'[')
                        inClass = true;
                    else if (d == u']')
                        inClass = false;
                    else if (d == u'/' && !inClass)
                        break;
                    ++j;
                }
                // The closing slash and then the flags are included, so /a+/gi is reported whole.
                j = qMin(j + 1, n);
                while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == u'_' || s.at(j) == u'$'))
                    ++j;
                visit(Part::RegExp, i, j);
                i = j;
                regexMayBegin = false;
                operand = true;
            }
        } else if (c.isDigit() || (c == u'.' && next.isDigit())) {
            qsizetype j = i;
            // Letters, digits, dots and underscores are taken together, which covers 1.5, 0x1F and
            // 1_000.
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == u'.' || s.at(j) == u'_'))
                ++j;
            i = j;
            regexMayBegin = false;
            operand = true;
        } else if (isNamePart(c)) {
            qsizetype j = i;
            while (j < n && isNamePart(s.at(j)))
                ++j;
            const QStringView word = s.mid(i, j - i);
            regexMayBegin = false;
            operand = true;
            // An expression may follow a keyword: in "return /x/.test(s)" the slash opens a
            // literal and is not a division.
            for (const QLatin1StringView k : keywords)
                if (word == k) {
                    regexMayBegin = true;
                    operand = false;
                }
            i = j;
        } else if (c == u'{') {
            // A "{" inside a substitution deepens that substitution's count, so the "}" of an
            // object literal or block there does not end it.
            if (!substitutions.isEmpty())
                ++substitutions.last().braces;
            regexMayBegin = true;
            ++i;
        } else if (c == u'}') {
            // A "}" at depth 0 closes the innermost substitution and resumes its template with the
            // same tagging. In `a${ {b:1}.b }c` the first "}" only lowers the depth back to 0; the
            // second resumes the template at "c".
            if (!substitutions.isEmpty() && substitutions.last().braces == 0) {
                const bool tagged = substitutions.last().tagged;
                substitutions.removeLast();
                i = templatePiece(i + 1, tagged);
                continue;
            }
            if (!substitutions.isEmpty())
                --substitutions.last().braces;
            regexMayBegin = true;
            ++i;
        } else if (c == u')' || c == u']') {
            // A closing bracket ends an operand, so in (a) / 2 the slash divides.
            regexMayBegin = false;
            operand = true;
            ++i;
        } else if ((c == u'+' || c == u'-') && next == c) {
            i += 2; // "a++ / 2" divides; before a name it changes nothing
            // regexMayBegin is left as it was, and operand copies the previous afterOperand, so
            // both flags pass through ++ and -- unchanged.
            operand = afterOperand;
        } else {
            // Any other character is an operator or punctuation, and an expression may begin after
            // it.
            regexMayBegin = true;
            ++i;
        }
        afterOperand = operand;
    }
}

QString decodeEscapes(QStringView value)
{
    // Text without a backslash is returned as it stands.
    if (!value.contains(u'\\'))
        return value.toString();
    QString plain;
    plain.reserve(value.size());
    for (qsizetype k = 0; k < value.size(); ++k) {
        const QChar c = value.at(k);
        // A backslash that is the last character is kept as it is.
        if (c != u'\\' || k + 1 >= value.size()) {
            plain += c;
            continue;
        }
        const QChar e = value.at(++k);
        auto hexAt = [&](qsizetype from, int digits) -> int {
            // Returns -1 when fewer than digits characters are left or when they do not form a hex
            // number.
            if (from + digits > value.size())
                return -1;
            bool ok = false;
            const int v = value.mid(from, digits).toString().toInt(&ok, 16);
            return ok ? v : -1;
        };
        if (e == u'x' && hexAt(k + 1, 2) >= 0) {
            plain += QChar(char16_t(hexAt(k + 1, 2)));
            k += 2;
        } else if (e == u'u' && hexAt(k + 1, 4) >= 0) {
            plain += QChar(char16_t(hexAt(k + 1, 4)));
            k += 4;
        } else if (e == u'n' || e == u'r' || e == u't') {
            plain += e == u'n' ? u'\n' : e == u'r' ? u'\r' : u'\t';
        } else if (e != u'\n') {
            plain += e;
        }
    }
    return plain;
}

} // namespace ScriptText
