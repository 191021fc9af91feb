/*
 * Produces texts and counts for export results. A problem reads as "stage – item: message", with
 * stage names translated when the interface is English. RegisterList keeps at most one entry per
 * path, compared without case. statusText gives one line per outcome, with page and error counts
 * in the number form that fits.
 */
#include "exportresult.h"

#include "projectdb.h"
#include "uilanguage.h"

namespace {

// The stage names problems are made with, and how the English interface shows them.
QString shownStage(const QString &stage)
{
    static const QHash<QString, QString> english{
        { QStringLiteral("Projekt lesen"), QStringLiteral("Reading the project") },
        { QStringLiteral("Seitenbaum"), QStringLiteral("Page tree") },
        { QStringLiteral("Rendern"), QStringLiteral("Rendering") },
        { QStringLiteral("Schreiben"), QStringLiteral("Writing") },
        { QStringLiteral("Abschluss"), QStringLiteral("Finishing") },
        { QStringLiteral("Layout"), QStringLiteral("Layout") },
        { QStringLiteral("Exportordner"), QStringLiteral("Export folder") },
        { QStringLiteral("Stylesheet"), QStringLiteral("Stylesheet") },
        { QStringLiteral("Hilfsdateien"), QStringLiteral("Support files") },
        { QStringLiteral("Dateien"), QStringLiteral("Files") },
        { QStringLiteral("Bilder"), QStringLiteral("Pictures") },
    };
    // A stage not in the table is shown unchanged, even in the English interface.
    return interfaceIsEnglish() ? english.value(stage, stage) : stage;
}

} // namespace

QString ExportProblem::text() const
{
    QString t = shownStage(stage);
    // Example in English: stage "Bilder", item "a.gif", message "x" gives "Pictures – a.gif: x".
    // With an empty item, the dash part is left out.
    if (!item.isEmpty())
        t += QStringLiteral(" – ") + item;
    return t + QStringLiteral(": ") + message;
}

void RegisterList::add(const QString &path, int type)
{
    // The key is lowercased, so "Index.htm" after "index.htm" is ignored and the first entry's
    // type stays. Entries keep their own spelling and the order they were added in.
    const QString key = path.toLower();
    if (m_index.contains(key))
        return;
    // The index maps the key to the entry's position in m_entries, taken before the append.
    m_index.insert(key, int(m_entries.size()));
    m_entries.append({ path, type });
}

int ExportResult::failureCount() const
{
    int n = 0;
    for (const ExportProblem &p : problems)
        if (p.severity == ExportProblem::Failure)
            ++n;
    return n;
}

namespace {

// "Es wurden 3 von 5 Seiten generiert", in the number form of the pages written.
QString pagesOf(int written, int selected)
{
    // uiCount receives written along with singular and plural forms in both languages. The
    // selected count then fills %2 through arg. Example: 3 of 5 gives "3 of 5 pages were
    // generated".
    return uiCount(written, QStringLiteral("Es wurde %1 von %2 Seiten generiert"),
                   QStringLiteral("Es wurden %1 von %2 Seiten generiert"), QStringLiteral("%1 of %2 pages was generated"),
                   QStringLiteral("%1 of %2 pages were generated"))
        .arg(selected);
}

} // namespace

QString ExportResult::statusText() const
{
    switch (outcome) {
    case Completed:
        return uiCount(pagesWritten, QStringLiteral("Fertig! Es wurde %1 Seite generiert."),
                       QStringLiteral("Fertig! Es wurden %1 Seiten generiert."), QStringLiteral("Done! %1 page was generated."),
                       QStringLiteral("Done! %1 pages were generated."));
    case CompletedWithFailures:
        // Example: 3 of 5 pages and 2 failures give "Incomplete: 3 of 5 pages were generated, 2
        // errors.". German uses "Fehler" for both number forms.
        return uiText(QStringLiteral("Nicht vollständig: "), QStringLiteral("Incomplete: ")) + pagesOf(pagesWritten, pagesSelected) + QStringLiteral(", ")
               + uiCount(failureCount(), QStringLiteral("%1 Fehler."), QStringLiteral("%1 Fehler."),
                         QStringLiteral("%1 error."), QStringLiteral("%1 errors."));
    case Cancelled:
        // Uses the same pages-of form as an incomplete run, so a cancel states how far the run
        // got.
        return uiText(QStringLiteral("Abgebrochen: "), QStringLiteral("Cancelled: ")) + pagesOf(pagesWritten, pagesSelected) + u'.';
    case FolderMissing:
        return uiText(QStringLiteral("Das Export-Verzeichnis kann nicht geöffnet werden; es wurde nichts geschrieben."),
                      QStringLiteral("The export folder cannot be opened; nothing was written."));
    case LayoutUnavailable:
        return uiText(QStringLiteral("Das gewählte Grundlayout kann nicht geladen werden; es wurde nichts geschrieben."),
                      QStringLiteral("The chosen base layout cannot be loaded; nothing was written."));
    case NoProject:
        return noProjectText();
    case WriteFailed:
        return uiText(QStringLiteral("Fehlgeschlagen: Nicht alle Dateien konnten geschrieben werden; es wurde nichts ersetzt."),
                      QStringLiteral("Failed: not every file could be written; nothing was replaced."));
    case FolderBusy:
        return uiText(QStringLiteral("Ein anderer Export schreibt gerade in diesen Ordner; es wurde nichts geschrieben."),
                      QStringLiteral("Another export is writing into this folder right now; nothing was written."));
    case ProjectDamaged:
        return uiText(QStringLiteral("Die Projektdatei ist beschädigt; es wurde nichts geschrieben."),
                      QStringLiteral("The project file is damaged; nothing was written."));
    case FolderNotLocked:
        return uiText(QStringLiteral("Der Ordner konnte nicht gesperrt werden; ohne Sperre wurde nichts geschrieben."),
                      QStringLiteral("The folder could not be locked; without a lock nothing was written."));
    case ProjectReadOnly:
        return uiText(QStringLiteral("Das Projekt ist in diesem Fenster nur zum Ansehen geöffnet; es wurde nichts geschrieben."),
                      QStringLiteral("The project is open for viewing only in this window; nothing was written."));
    }
    // For an outcome value none of the cases names, the status text is empty.
    return QString();
}
