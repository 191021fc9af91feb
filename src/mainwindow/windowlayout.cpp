/*
 * Pure geometry helpers for the main window: pane sizes for a splitter position, the drag limit,
 * the text form of stored numbers, and the check that a stored placement still lands on a screen.
 * Sizes are in twips, and placementOnScreens is where they become pixels.
 */
#include "windowlayout.h"

#include <QLocale>

#include <algorithm>

PaneLayout sizeControls(double x, double windowWidth, double scaleHeight, double toolbarTop, double toolbarHeight,
                        double statusBarHeight)
{
    PaneLayout l;
    // The lower bound is applied first, so the upper one wins in narrow windows: windowWidth 3000
    // gives x = 1500.
    if (x < 2400)
        x = 2400;
    if (x > windowWidth - 1500)
        x = windowWidth - 1500;
    l.x = x;
    l.tabTreeWidth = x;
    l.treeViewWidth = l.tabTreeWidth - 200;
    l.labelKopfWidth = l.treeViewWidth - 100;
    l.tabHtmlLeft = x + 40;
    // With windowWidth 12000 and x 3000, the tree tab is 3000 wide, the tree view 2800, the label
    // 2700, and the HTML tab starts at 3040 and is 8840 wide, leaving the editor 8640.
    l.tabHtmlWidth = windowWidth - (l.tabTreeWidth + 160);
    l.editorWidth = l.tabHtmlWidth - 200;
    l.top = toolbarTop + toolbarHeight + 20;
    // The tree tab gets the inner height less the toolbar band, its 20-twip gap and the status
    // bar; the tree view and the editor each leave 500 twips of that height unused.
    l.tabTreeHeight = scaleHeight - (statusBarHeight + toolbarTop + toolbarHeight + 20);
    l.treeViewHeight = l.tabTreeHeight - 500;
    l.editorHeight = l.tabTreeHeight - 500;
    return l;
}

double splitterDragPosition(double wanted, double windowWidth)
{
    // Here too the upper limit wins: windowWidth 800 gives 300 whatever was wanted.
    if (wanted < 500)
        wanted = 500;
    if (wanted > windowWidth - 500)
        wanted = windowWidth - 500;
    return wanted;
}

std::optional<double> placementNumber(const QString &text)
{
    bool ok = false;
    // The C form is tried only when the user's locale rejects the text; a blank text fails both
    // and gives nullopt.
    double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString placementText(double value)
{
    // Without group separators: another locale would read "18.000" or "18,000" as 18.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // Seven significant digits in 'g' form, so 18000 is written "18000" and 6500.25 is written
    // "6500.25".
    return locale.toString(float(value), 'g', 7);
}

QRect placementOnScreens(const WindowPlacement &stored, const QList<QRect> &screens)
{
    // Twips become pixels rounded half away from zero, so a left of 1000 gives 67.
    const QRect wanted(twipsToPixels(stored.left), twipsToPixels(stored.top), twipsToPixels(stored.width),
                       twipsToPixels(stored.height));
    // Enough of the window must show on one screen to grab it: its top strip, 100 pixels wide.
    const int needWidth = std::min(100, wanted.width());
    const int needHeight = std::min(30, wanted.height());
    const QRect topStrip(wanted.left(), wanted.top(), wanted.width(), needHeight);
    const bool reachable = wanted.width() > 0 && wanted.height() > 0
                           && std::any_of(screens.begin(), screens.end(), [&](const QRect &s) {
                                  const QRect seen = s.intersected(topStrip);
                                  return seen.width() >= needWidth && seen.height() >= needHeight;
                              });
    if (reachable)
        return wanted;
    const WindowPlacement d;
    QRect fallback(twipsToPixels(d.left), twipsToPixels(d.top), twipsToPixels(d.width), twipsToPixels(d.height));
    // The default is shifted by the first screen's origin when that screen does not contain its
    // top-left corner, e.g. a first screen that begins at x 1920.
    if (!screens.isEmpty() && !screens.first().contains(fallback.topLeft()))
        fallback.moveTopLeft(screens.first().topLeft() + fallback.topLeft());
    return fallback;
}
