#pragma once

#include <QString>

// Text the program writes into HTML, made safe for element content and for attribute values
// in either quote: & < > " and ' as references.
QString htmlEscape(const QString &text);

// A value written into an attribute without quotes (bgColor=#ff0000): htmlEscape, and white
// space, "=" and "`" as references too, so that it neither ends the value nor adds attributes.
QString htmlUnquotedEscape(const QString &text);

// A value written into a style sheet, also one inside <style>: "<", ">", "{", "}", ";",
// "\" and control characters as CSS escapes, so that it neither ends its declaration or rule
// nor the style element. Quotes stay: a font list quotes names with blanks.
QString cssEscape(const QString &text);
