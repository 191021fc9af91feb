#pragma once

#include "sitesettings.h"

#include <QString>

// Everything one export run needs, taken when the run starts; the run reads nothing of the
// windows. The project database is the open one (dbProjekt()).
struct ExportRequest
{
    enum class Mode {
        WholeSite,    // every page ("alle Seiten erstellen")
        ChangedPages, // the home page and the pages changed since the last run ("nur neue Seiten erstellen")
        SinglePage,   // one page, for the preview: no register rows, no lastgendate
    };

    SiteSettings settings;   // snapshot of the site settings
    QString headerHtml;      // the site header ("[gvr:Kopf]"): body HTML of the header editor
    Mode mode = Mode::WholeSite;
    QString pageId;          // the page of a SinglePage run
    QString exportFolder;    // the folder the site is written to ("/" appended when missing)
    int layoutIndex = 0;     // entry of the base-layout list: 0 the standard layout
    QString layoutEntry;     // that entry's text (a user layout: "<name> (<file>)")
    QString namenszusatz;    // prefix of the page file names of the template layouts (no setting)

    bool isPreview() const { return mode == Mode::SinglePage; }

    // A whole-site request from the settings as they stand: their export folder and base layout.
    static ExportRequest fromSettings(const SiteSettings &settings, const QString &headerHtml,
                                      Mode mode = Mode::WholeSite);
};

// The position of a base-layout entry in the base-layout list: the four built-in layouts
// 0 to 3, the separator 4, the user layouts of the program folder's "xml" from 5 on. An empty
// entry (none chosen) counts as the standard layout 0; an entry the list does not hold gives -1.
int baseLayoutIndex(const QString &entry);

// The header a project without a stored header shows: a centred credit line in the site font.
QString defaultHeaderHtml();
