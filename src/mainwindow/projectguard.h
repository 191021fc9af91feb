#pragma once

// What the main window does about the lock of its project (src/projectdb/projectlock.h):
// - it answers another window of the program that finds the project held and asks this one to
//   the front (WindowCallServer; its address goes into the locks this process takes);
// - it asks the user what to do when the project to open is held by another window
//   (FrmProjektBelegt);
// - it shows a project opened as a view (projectReadOnly): the editor and the page's and the
//   site's settings can be looked at but not changed, every command that would write (save,
//   new page, delete, moves in the tree, settings, pictures, shop, the editor's commands) is
//   disabled, and the status bar and the title say that the project is open for viewing only
//   and which window holds it. The exports and the upload refuse themselves, naming that window.
// At the start, a question that ends with nothing opened (the other window, Cancel, another
// project not chosen) ends the program; with a project open before, that project stays.

#include "projecthost.h"

#include <memory>

class Mainform;
class QLabel;
class WindowCallServer;

class ProjectGuard
{
public:
    explicit ProjectGuard(Mainform &window);
    ~ProjectGuard();

    // The question FrmProjektBelegt; that it was asked is remembered (asked).
    ProjectInUseChoice projectInUse(const QString &path, const ProjectHolder &holder);
    // Shows the open project as a view or for changes, as it is open; again after anything that
    // sets the window's enabled states anew (the translation, a tab switch).
    void showAccess();
    // The question was asked in this window (at the start: the program ends when it opened
    // nothing).
    bool asked() const { return m_asked; }

private:
    void comeToFront();
    void markTitle();
    void showHeaderAccess(bool view);

    Mainform &m_w;
    std::unique_ptr<WindowCallServer> m_call;
    QLabel *m_viewLabel = nullptr;
    QString m_headerText; // the header tab's own text while a view shows another
    bool m_asked = false;
};
