#pragma once

#include "exportresult.h"

#include <QString>

struct SiteSettings;

// The folder the page preview writes into: "vorschau" in the user's data folder, ending
// with "/". A preview never writes into the export folder.
QString previewFolder();

// The page preview (Mainform.seitenvorschau): the page whose ID the status bar's panel 2
// shows ("ID:@0102") is exported from its stored record, with the stored site header, into
// the preview folder and opened in the browser. It touches neither the export folder, nor
// the file register, nor lastgendate. Messages are shown as after every run; the result says
// what happened (its basisUrl is the base-URL setting as the run left it).
// namenszusatz is the prefix of page file names of the template layouts.
ExportResult seitenvorschau(const SiteSettings &settings, const QString &statusPanelText,
                            const QString &namenszusatz = QString());
