#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class Mainform;
class frmBildkonvertierer;
class QAction;

// The Pictures menu's commands for pages already made: the thumbnail table of the current
// page's sub-pages (voksub 3 and the pictures toolbar's "vok_thumbs"), the refresh of every
// page's table (voksub 4) and shadows for the pictures of the page in the editor
// (mnuvokSchatten). The tables and shadows are made by the headless code of src/pictures; this class reads the main window's settings boxes, applies the
// result to the editor and reports.
class ThumbnailCommands : public QObject
{
    Q_OBJECT
public:
    explicit ThumbnailCommands(Mainform &window);

    // Builds the thumbnail table of the page in the editor (an empty ID) or of the page with
    // that ID, which must be the page in the editor. False when no table was written.
    bool MakeThumbs(const QString &pageId);
    // The menu item and the toolbar button: the table of the page in the editor.
    void voksub3_Click() { MakeThumbs(QString()); }
    void allevorschaubilderneu();
    void MakeShadows();
    // The please-wait window while a table is built; none at other times.
    frmBildkonvertierer *worker() const;

    QAction *voksub3 = nullptr;        // "Thumbnails"
    QAction *voksub4 = nullptr;        // "alle Vorschaubilder aktualisieren"
    QAction *mnuvokSchatten = nullptr; // "erzeuge Schatten für Bilder der Seite"
    QAction *vok_thumbs = nullptr;     // Toolbar3's button "Vorschaubilder"

private:
    // The editor tab is shown (a change made while the source is shown would be lost).
    void showEditorTab();
    void setStatus(const QString &text);
    Mainform &m_w;
    QPointer<frmBildkonvertierer> m_worker; // shown while tables are built, else none
};
