#pragma once

#include <QStyle>

class Mainform;
class QAction;
class QString;
class QToolBar;

// The pictures toolbar Toolbar3. Its buttons belong to different helpers of the main window
// (the editor commands, the picture import, the thumbnail commands), which are made in no
// particular order; the bar is made once by whichever needs it first, and every button takes
// its design place ("vok_eins", "vok_eigene", "vok_mehrere", "vok_thumbs") whoever adds it.
// The window translation numbers the buttons from 1 in that order.
QToolBar *pictureToolbar(Mainform &window);

// Adds the button of this key at its design place, with the German design caption and tooltip.
QAction *addPictureButton(Mainform &window, const QString &key, const QString &caption, const QString &toolTip,
                          QStyle::StandardPixmap icon);
