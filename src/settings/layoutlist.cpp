#include "layoutlist.h"

#include "apppaths.h"
#include "layoutxml.h"

#include <QDir>

QString userLayoutSeparator() { return QStringLiteral("-- benutzerdefinierte Layouts --"); }

QStringList userLayoutEntries(const QString &folder)
{
    // An empty folder means the "xml" folder of the program.
    const QDir dir(folder.isEmpty() ? AppPaths::programFolder() + QStringLiteral("/xml") : folder);
    QStringList entries{userLayoutSeparator()};
    const QStringList files = dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        if (f == QLatin1String("_layouts.xml")) // the index file of the layouts, in exactly this spelling
            continue;
        if (const std::optional<QString> name = readLayoutName(dir.filePath(f)))
            entries << *name + QStringLiteral(" (") + f + u')';
    }
    return entries;
}
