#include "exportresult.h"

QString ExportProblem::text() const
{
    QString t = stage;
    if (!item.isEmpty())
        t += QStringLiteral(" – ") + item;
    return t + QStringLiteral(": ") + message;
}

void RegisterList::add(const QString &path, int type)
{
    const QString key = path.toLower();
    if (m_index.contains(key))
        return;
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

QString ExportResult::statusText() const
{
    switch (outcome) {
    case Completed:
        return QStringLiteral("Fertig! Es wurden %1 Seiten generiert.").arg(pagesWritten);
    case CompletedWithFailures:
        return QStringLiteral("Nicht vollständig: Es wurden %1 von %2 Seiten generiert, %3 Fehler.")
            .arg(pagesWritten)
            .arg(pagesSelected)
            .arg(failureCount());
    case Cancelled:
        return QStringLiteral("Abgebrochen: Es wurden %1 von %2 Seiten generiert.").arg(pagesWritten).arg(pagesSelected);
    case FolderMissing:
        return QStringLiteral("Das Export-Verzeichnis kann nicht geöffnet werden; es wurde nichts geschrieben.");
    case LayoutUnavailable:
        return QStringLiteral("Das gewählte Grundlayout kann nicht geladen werden; es wurde nichts geschrieben.");
    case NoProject:
        return QStringLiteral("Es ist kein Projekt geöffnet.");
    case WriteFailed:
        return QStringLiteral("Fehlgeschlagen: Nicht alle Dateien konnten geschrieben werden; es wurde nichts ersetzt.");
    case FolderBusy:
        return QStringLiteral("Ein anderer Export schreibt gerade in diesen Ordner; es wurde nichts geschrieben.");
    case ProjectDamaged:
        return QStringLiteral("Die Projektdatei ist beschädigt; es wurde nichts geschrieben.");
    }
    return QString();
}
