/*
 * Measures the contrast between colours as WCAG 2 does and picks text colours from it. luminance
 * linearises each sRGB channel and weights red, green and blue; contrastRatio compares two
 * luminances. readableColour, makeImportantButton and setReadableText all build on textColourOn's
 * choice of black or white.
 */
#include "readablecolours.h"

#include <QPalette>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Black against white gives (1 + 0.05) / (0 + 0.05) = 21, the upper end; two equal colours
    // give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textColourOn(const QColor &background)
{
    // When both ratios are equal, black is chosen.
    return contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background) ? QColor(Qt::black)
                                                                                         : QColor(Qt::white);
}

QColor readableColour(const QColor &wanted, const QColor &background)
{
    if (contrastRatio(wanted, background) >= kReadableContrast)
        return wanted;
    // Away from the ground: lighter on a dark ground, darker on a light one, keeping the hue.
    const bool lighter = textColourOn(background) == QColor(Qt::white);
    QColor c = wanted.toHsl();
    // Lightness moves by 13 per step, and 20 steps cover more than the whole range from 0 to 255.
    // If no step reaches the target, the function falls back to black or white.
    for (int step = 0; step < 20; ++step) {
        const int l = std::clamp(c.lightness() + (lighter ? 13 : -13), 0, 255);
        c.setHsl(c.hslHue(), c.hslSaturation(), l);
        if (contrastRatio(c, background) >= kReadableContrast)
            return c.toRgb();
    }
    return textColourOn(background);
}

void makeImportantButton(QPushButton *button)
{
    // This face has a luminance of about 0.78. Black reaches about 16.5 : 1 against it and white
    // only about 1.3 : 1, so the text is black.
    const QColor face(128, 255, 128);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                              .arg(face.name(), textColourOn(face).name()));
}

void setReadableText(QWidget *w, const QColor &wanted)
{
    QPalette p = w->palette();
    // Only the Active and Inactive groups are set; disabled text keeps the palette's own colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::WindowText, readableColour(wanted, p.color(group, QPalette::Window)));
    w->setPalette(p);
}
