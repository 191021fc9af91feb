/*
 * Builds the request a run works from, as a snapshot of the site settings. Maps a base-layout
 * entry to its position in the layout list, and supplies the header text used when none is stored.
 */
#include "exportrequest.h"

#include "layoutlist.h"
#include "uilanguage.h"

ExportRequest ExportRequest::fromSettings(const SiteSettings &settings, const QString &headerHtml, Mode mode)
{
    ExportRequest r;
    r.settings = settings;
    // The colours are normalised on the request's own copy, so the settings passed in stay as they
    // were.
    r.settings.normaliseColours();
    r.headerHtml = headerHtml;
    r.mode = mode;
    r.exportFolder = settings.exportpfad;
    r.layoutEntry = settings.grundlayout;
    r.layoutIndex = baseLayoutIndex(settings.grundlayout);
    return r;
}

int baseLayoutIndex(const QString &entry)
{
    if (entry.isEmpty())
        return 0;
    const QStringList builtIn = builtInLayouts();
    // Example: with four built-in layouts, the first user layout gets 4 + 1 + 0 = 5. The + 1 skips
    // the separator's place, and the separator itself gives -1.
    if (const qsizetype i = builtIn.indexOf(entry); i >= 0)
        return int(i);
    if (entry == userLayoutSeparator())
        return -1;
    if (const qsizetype i = userLayoutEntries().indexOf(entry); i >= 0)
        return int(builtIn.size() + 1 + i);
    return -1;
}

QString defaultHeaderHtml()
{
    return QStringLiteral("<font face='[gvr:Schriftart]'><div align=center>")
        + uiText(QStringLiteral("Diese Website wurde mit Galvora erstellt."),
                 QStringLiteral("This website was made with Galvora."))
        + QStringLiteral("</div></font>");
}
