#pragma once

#include <QColor>

class QPushButton;
class QWidget;

// Text that stays readable in any palette: the program never sets a text colour without the
// ground it lies on, and never a ground without its text. Contrast as the web's accessibility
// guidelines measure it (WCAG 2); 4.5 : 1 is what they ask of text.

inline constexpr double kReadableContrast = 4.5;

// The contrast ratio of two colours, 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

// Black or white, whichever stands out more on background.
QColor textColourOn(const QColor &background);

// wanted where it reaches kReadableContrast on background; else wanted made lighter or darker
// (away from the background) until it does.
QColor readableColour(const QColor &wanted, const QColor &background);

// The light-green face of the program's important buttons (red 128, green 255, blue 128),
// with dark text on it in every palette.
void makeImportantButton(QPushButton *button);

// w's text (WindowText) in wanted, made readable on w's own ground (Window).
void setReadableText(QWidget *w, const QColor &wanted);
