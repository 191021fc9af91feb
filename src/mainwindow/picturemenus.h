#pragma once

#include <QPointer>

class FrmFileScan;
class Mainform;
class QAction;

// The picture import in the main window: the Pictures menu items voksub 1 ("for some pictures
// an own page") and 2 ("some pictures on this page"), the pictures toolbar buttons "vok_eigene"
// and "vok_mehrere", and the one import window they open.
class PictureMenus
{
public:
    explicit PictureMenus(Mainform &window);
    ~PictureMenus();

    // Index 1: one new sub-page per picture; 2: the pictures onto the current page. The page is
    // saved first; the window opens for the current page (a window that is not busy is
    // replaced, a busy one is brought to the front).
    void voksub_Click(int index);
    FrmFileScan *importWindow() const;

    QAction *voksub1 = nullptr;
    QAction *voksub2 = nullptr;
    QAction *vok_eigene = nullptr;
    QAction *vok_mehrere = nullptr;

private:
    Mainform &m_window;
    QPointer<FrmFileScan> m_import;
};
