#pragma once

// What the project logic needs of the main window. The main window implements this and
// installs itself with setProjectHost(); without a host (tests, tools) a host that does
// nothing is used. Every member has a harmless default, so a host overrides what it has.

#include <QString>

struct ProjectHolder;

// What the user chose when the project to open is held for changes by another window.
enum class ProjectInUseChoice {
    Cancel, // nothing is opened
    SwitchedToOther, // the other window was asked to the front and said it came: nothing is opened here
    OpenAnother, // the open dialog, for another project
    ReadOnly, // the project as a view, from which nothing is saved
};

class ProjectHost {
public:
    virtual ~ProjectHost() = default;

    // einstellungenladen: loads the site settings of dbProjekt() into the window, sets
    // AktExportpfad and runs the export folder preparation. Returns false when it failed,
    // with a description in *error; the open sequence then goes back to the project that
    // was open before.
    virtual bool einstellungenladen(QString* error)
    {
        Q_UNUSED(error);
        return true;
    }
    // ZeigeStruktur: rebuilds the page tree from dbProjekt() and selects the last active page.
    virtual void ZeigeStruktur() { }
    // LoadPage with the tree node of AktSeitenKey and an empty ID; then
    // GeladenerSeitenKey := AktSeitenKey.
    virtual void loadCurrentPage() { }
    // SeiteGeaendert.
    virtual void setSeiteGeaendert(bool changed) { Q_UNUSED(changed); }
    // AktSeitenKey: "@" + ID of the current page, or "".
    virtual QString aktSeitenKey() const { return QString(); }
    virtual void setAktSeitenKey(const QString& key) { Q_UNUSED(key); }
    // Selects the tree node with this key ("@" + ID). False when the tree has no such node.
    virtual bool selectTreeNode(const QString& key)
    {
        Q_UNUSED(key);
        return false;
    }
    // Lets pending events run once (before the tree selection of SetLastActivePage).
    virtual void serveEventsOnce() { }
    // The start wizard on its settings tab with this folder as export folder (after a new project).
    virtual void showStartWizard(const QString& exportFolder) { Q_UNUSED(exportFolder); }
    // Page tree redraw off/on and the busy cursor, around a page move.
    virtual void setMoveBusy(bool busy) { Q_UNUSED(busy); }
    // Cancelled move: the tree's drop highlight goes back to its selected node.
    virtual void restoreDropHighlight() { }
    // The project path is held for changes by holder (another window of the program): the
    // user chooses what happens. Without a window nothing is opened.
    virtual ProjectInUseChoice projectInUse(const QString& path, const ProjectHolder& holder)
    {
        Q_UNUSED(path);
        Q_UNUSED(holder);
        return ProjectInUseChoice::Cancel;
    }
    // A project was opened, for changes or as a view (projectReadOnly()): the window lets the
    // user change it, or shows it and offers nothing that would write.
    virtual void projectAccessChanged() { }
};

// Installs the host (not owned); nullptr restores the host that does nothing.
void setProjectHost(ProjectHost* host);
ProjectHost& projectHost();
