#pragma once

#include <QColor>
#include <QString>

#include <optional>

// Colours are kept as six hex digits RRGGBB without "#"; the window colour value is 0xBBGGRR.

// The leading number of a text, as the classic runtime reads it: blanks skipped, an optional
// sign, digits with one decimal point, or "&H" followed by hex digits. 0 when none.
double Val(const QString &text);

// Window colour value (as text) to "RRGGBB" in upper case; std::nullopt when the value does
// not fit 32 bits.
std::optional<QString> WinColorToHtml(const QString &value);
// "RRGGBB" (or "#RRGGBB", or shorter, padded on the right) to "&HBBGGRR".
QString HtmlColorToWin(const QString &htmlColour);
// The same as a number (0xBBGGRR).
int htmlColourToWinValue(const QString &htmlColour);
// The colour of an "RRGGBB" text, for drawing.
QColor htmlColourToQColor(const QString &htmlColour);
// A QColor as "RRGGBB" in upper case.
QString qColorToHtmlColour(const QColor &colour);
// A colour as the user typed it ("#123456" or "123456", blanks around it) as kept: without
// the "#", which the layouts write themselves.
QString bareColour(const QString &typed);
