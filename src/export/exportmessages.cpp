#include "exportmessages.h"

#include "exportresult.h"
#include "globals.h"
#include "messages.h"
#include "prompter.h"

namespace {

// Long lists are cut so that a box stays on the screen; the rest is counted.
QString listText(const QStringList &lines)
{
    constexpr int kShown = 25;
    QStringList shown = lines.mid(0, kShown);
    if (lines.size() > kShown)
        shown << QStringLiteral("… und %1 weitere").arg(lines.size() - kShown);
    return shown.join(QLatin1Char('\n'));
}

} // namespace

void reportExportResult(const ExportResult &r)
{
    const QString lang = AktSprache.trimmed();
    switch (r.outcome) {
    case ExportResult::NoProject:
        GetMsg(24, lang);
        return;
    case ExportResult::FolderMissing:
        GetMsg(37, lang);
        return;
    case ExportResult::LayoutUnavailable: {
        QStringList lines;
        for (const ExportProblem &p : r.problems)
            lines << p.text();
        plainMessageBox(QStringLiteral("Das gewählte Grundlayout kann nicht exportiert werden. Es wurde nichts "
                                       "geschrieben.")
                            + (lines.isEmpty() ? QString() : QStringLiteral("\n") + listText(lines)),
                        MsgBox::Exclamation);
        return;
    }
    case ExportResult::FolderBusy:
    case ExportResult::ProjectDamaged: {
        QStringList lines;
        for (const ExportProblem &p : r.problems)
            lines << p.message;
        plainMessageBox(lines.isEmpty() ? r.statusText() : listText(lines), MsgBox::Exclamation);
        return;
    }
    default:
        break;
    }
    if (r.noPagesSelected)
        plainMessageBox(QStringLiteral("Es wurden keine Seiten zum Generieren gefunden."));
    if (!r.missingFiles.isEmpty())
        plainMessageBox(QStringLiteral("Diese Dateien, auf die Seiten verweisen, wurden nicht gefunden:\n")
                            + listText(r.missingFiles),
                        MsgBox::Exclamation);
    if (!r.problems.isEmpty()) {
        QStringList lines;
        for (const ExportProblem &p : r.problems)
            lines << (p.severity == ExportProblem::Failure ? QStringLiteral("Fehler: ") : QStringLiteral("Hinweis: "))
                    + p.text();
        const QString head = r.outcome == ExportResult::WriteFailed
            ? QStringLiteral("Der Export ist fehlgeschlagen; die Website im Exportordner blieb, wie sie war.\n")
            : r.failureCount() ? QStringLiteral("Der Export ist nicht vollständig gelungen.\n")
                               : QStringLiteral("Der Export ist fertig; bitte beachten Sie:\n");
        plainMessageBox(head + listText(lines), r.failureCount() ? MsgBox::Critical : MsgBox::Information);
    }
    if (!r.rawPages.isEmpty())
        GetMsg(38, lang, r.rawPages.join(QStringLiteral(", ")), QStringLiteral("R"));
}
