#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

// Geometry of the main window, in twips (15 twips are one pixel), as pure functions.

inline constexpr double kTwipsPerPixel = 15.0;
inline int twipsToPixels(double twips) { return int(twips / kTwipsPerPixel + (twips >= 0 ? 0.5 : -0.5)); }
inline double pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

// The panes laid out for a splitter position.
struct PaneLayout
{
    double x = 0;              // the splitter position after limiting
    double top = 0;            // top of both panes and of the splitter
    double tabTreeWidth = 0;
    double treeViewWidth = 0;
    double labelKopfWidth = 0;
    double tabHtmlLeft = 0;
    double tabHtmlWidth = 0;
    double editorWidth = 0;    // the editor and the source box
    double tabTreeHeight = 0;  // also the source/editor tab control's and the splitter's height
    double treeViewHeight = 0;
    double editorHeight = 0;
};

// Lays both panes out for splitter position x in a window of outer width windowWidth and inner
// height scaleHeight; the page toolbar's top and height and the status bar's height give the
// room above and below. x is limited to [2400, windowWidth - 1500] (the upper limit wins).
PaneLayout sizeControls(double x, double windowWidth, double scaleHeight, double toolbarTop, double toolbarHeight,
                        double statusBarHeight);

// Where the drag bar lands when dragged to wanted: between 500 and windowWidth - 500.
double splitterDragPosition(double wanted, double windowWidth);

// The smallest window width.
inline constexpr double kMinWindowWidth = 3000;

// The window placement as stored per user (twips as text).
struct WindowPlacement
{
    double left = 1000;
    double top = 1000;
    double width = 6500;
    double height = 6500;
    double splitterLeft = 2000;
};

// Reads a stored number in the user's locale (or the C form); std::nullopt when it is none.
std::optional<double> placementNumber(const QString &text);
// The text a number is stored as: the user's locale, without group separators.
QString placementText(double value);

// The window's rectangle in pixels for a stored placement, or for the default placement when
// the stored one would show too little of the window on every screen (screens in pixels).
QRect placementOnScreens(const WindowPlacement &stored, const QList<QRect> &screens);
