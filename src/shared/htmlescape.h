#pragma once

#include <QString>

// Text the program writes into HTML, made safe for element content and for attribute values
// in either quote: & < > " and ' as references.
QString htmlEscape(const QString &text);
