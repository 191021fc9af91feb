#include "layoutlist.h"

#include "apppaths.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

namespace {

// The "name" of the root element "root", or "" when the file is no such layout.
QString layoutName(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (xml.name() != QLatin1String("root"))
                return QString();
            return xml.attributes().value(QLatin1String("name")).toString();
        }
    }
    return QString();
}

} // namespace

QString userLayoutSeparator() { return QStringLiteral("-- benutzerdefinierte Layouts --"); }

QStringList userLayoutEntries(const QString &folder)
{
    const QDir dir(folder.isEmpty() ? AppPaths::programFolder() + QStringLiteral("/xml") : folder);
    QStringList entries{userLayoutSeparator()};
    const QStringList files = dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        if (f.compare(QLatin1String("_layouts.xml"), Qt::CaseInsensitive) == 0)
            continue;
        const QString name = layoutName(dir.filePath(f));
        if (!name.isEmpty())
            entries << name + QStringLiteral(" (") + f + u')';
    }
    return entries;
}
