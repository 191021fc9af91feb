/*
 * Turns a finished run's ExportResult into what the user sees. Outcomes that wrote nothing each
 * end with one message or box and return early. Every other outcome goes through a row of separate
 * checks: no pages, missing files, problems, and raw pages. So one run can show several boxes, one
 * after another, in that order. listText keeps each listed box to a bounded height.
 */
#include "exportmessages.h"

#include "exportresult.h"
#include "globals.h"
#include "messages.h"
#include "prompter.h"
#include "uilanguage.h"

namespace {

// Long lists are cut so that a box stays on the screen; the rest is counted.
QString listText(const QStringList &lines)
{
    // Example: 30 lines show the first 25 plus "… and 5 more", so the box has 26 lines. With 25 or
    // fewer lines, all are shown and nothing is added.
    constexpr int kShown = 25;
    QStringList shown = lines.mid(0, kShown);
    if (lines.size() > kShown)
        shown << uiText(QStringLiteral("… und %1 weitere"), QStringLiteral("… and %1 more")).arg(lines.size() - kShown);
    return shown.join(QLatin1Char('\n'));
}

} // namespace

void reportExportResult(const ExportResult &r)
{
    // Every GetMsg call below gets the interface language trimmed of surrounding spaces.
    const QString lang = AktSprache.trimmed();
    switch (r.outcome) {
    case ExportResult::NoProject:
        GetMsg(24, lang);
        return;
    case ExportResult::FolderMissing:
        GetMsg(37, lang);
        return;
    // Each problem is shown with its full text (stage, item, message) under a fixed head line.
    // With no problems, only the head is shown.
    case ExportResult::LayoutUnavailable: {
        QStringList lines;
        for (const ExportProblem &p : r.problems)
            lines << p.text();
        plainMessageBox(uiText(QStringLiteral("Das gewählte Grundlayout kann nicht exportiert werden. Es wurde nichts "
                                              "geschrieben."),
                               QStringLiteral("The chosen base layout cannot be exported. Nothing was written."))
                            + (lines.isEmpty() ? QString() : QStringLiteral("\n") + listText(lines)),
                        MsgBox::Exclamation);
        return;
    }
    case ExportResult::FolderBusy:
    case ExportResult::FolderNotLocked:
    case ExportResult::ProjectReadOnly:
    // These outcomes list only each problem's bare message, without stage or item. With no
    // problems, the result's own status line is shown instead.
    case ExportResult::ProjectDamaged: {
        QStringList lines;
        for (const ExportProblem &p : r.problems)
            lines << p.message;
        plainMessageBox(lines.isEmpty() ? r.statusText() : listText(lines), MsgBox::Exclamation);
        return;
    }
    // Every other outcome goes on to the checks below, which do not exclude one another.
    default:
        break;
    }
    if (r.noPagesSelected)
        plainMessageBox(uiText(QStringLiteral("Es wurden keine Seiten zum Generieren gefunden."),
                               QStringLiteral("No pages to generate were found.")));
    if (!r.missingFiles.isEmpty())
        plainMessageBox(uiText(QStringLiteral("Diese Dateien, auf die Seiten verweisen, wurden nicht gefunden:\n"),
                               QStringLiteral("These files that pages refer to were not found:\n"))
                            + listText(r.missingFiles),
                        MsgBox::Exclamation);
    // Each problem line is prefixed by its severity. The head checks WriteFailed first, then
    // whether any Failure exists, and otherwise says the run is done with notes. The icon is
    // Critical whenever failureCount is above zero, else Information.
    if (!r.problems.isEmpty()) {
        QStringList lines;
        for (const ExportProblem &p : r.problems)
            lines << (p.severity == ExportProblem::Failure ? uiText(QStringLiteral("Fehler: "), QStringLiteral("Error: "))
                                                               : uiText(QStringLiteral("Hinweis: "), QStringLiteral("Note: ")))
                    + p.text();
        const QString head = r.outcome == ExportResult::WriteFailed
            ? uiText(QStringLiteral("Der Export ist fehlgeschlagen; die Website im Exportordner blieb, wie sie war.\n"),
                     QStringLiteral("The export failed; the site in the export folder stayed as it was.\n"))
            : r.failureCount() ? uiText(QStringLiteral("Der Export ist nicht vollständig gelungen.\n"),
                                               QStringLiteral("The export did not wholly succeed.\n"))
                               : uiText(QStringLiteral("Der Export ist fertig; bitte beachten Sie:\n"),
                                                        QStringLiteral("The export is done; please note:\n"));
        plainMessageBox(head + listText(lines), r.failureCount() ? MsgBox::Critical : MsgBox::Information);
    }
    // The raw pages come last, joined with ", " into one message after all boxes.
    if (!r.rawPages.isEmpty())
        GetMsg(38, lang, r.rawPages.join(QStringLiteral(", ")), QStringLiteral("R"));
}
