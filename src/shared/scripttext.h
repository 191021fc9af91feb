#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// A script's text read as a script engine reads it, without building anything: where its
// strings, template strings, comments and regular expression literals stand. Code that must
// change or escape a few characters of a script it did not write uses it to know what a
// character is part of.
namespace ScriptText {

enum class Part {
    String,         // the contents of a '…' or "…" string
    Template,       // a piece of a template string, between its backticks and substitutions
    TaggedTemplate, // the same in a tagged template (String.raw`…`): escapes are not read
    Comment,        // the contents of a // or /* */ comment
    RegExp,         // a regular expression literal with its slashes and flags
};

// Calls visit for each part of script, in order, with its range [begin, end). What lies
// between the parts is code. A "/" begins a regular expression where an expression may begin
// (at the start, after an operator, an opening bracket, "," or ";", or a keyword such as
// "return" or "typeof") and is a division after a name, a number or a closing bracket.
// Substitutions of template strings ("${…}") are code, nested to any depth.
void read(QStringView script, const std::function<void(Part part, qsizetype begin, qsizetype end)> &visit);

// The text of a script string with its escapes undone as the script reads them ("\\" is one
// backslash, \xHH and \uHHHH are characters, a backslash before a line break continues the line).
QString decodeEscapes(QStringView value);

} // namespace ScriptText
