#pragma once

#include <QImage>
#include <QString>

// The head logo of the i-mode pages: a picture of 120 × 20 pixels filled with the table colour,
// the head text drawn over it in the menu text colour, centred in the rectangle one pixel in
// from each edge (a text too long for it is cut at the rectangle). Colours are "RRGGBB" texts
// of the settings. Needs a QGuiApplication (fonts).
namespace ImodeLogo {
inline constexpr int Width = 120;
inline constexpr int Height = 20;

QImage draw(const QString &headText, const QString &tableColour, const QString &menuTextColour);
} // namespace ImodeLogo
