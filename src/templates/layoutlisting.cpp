/*
 * Builds the text the imaging test window shows for a folder of layout files, one entry for each
 * XML file.
 */
#include "layoutlisting.h"

#include "layoutxml.h"

#include <QDir>
#include <QFileInfo>

QString layoutFileListing(const QString &xmlFolder)
{
    QDir dir(xmlFolder);
    if (xmlFolder.isEmpty() || !dir.exists())
        return QString();
    dir.setNameFilters({QStringLiteral("*.xml")});
    // Without QDir::CaseSensitive the pattern matches "*.XML" too.
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    const QFileInfoList files = dir.entryInfoList();

    QString text;
    for (const QFileInfo &file : files) {
        // Each entry, the first included, starts with a line break, so "a.xml" named "Blau" and
        // "b.xml" without a name give "\na.xml=Blau\nb.xml".
        text += QLatin1Char('\n') + file.fileName();
        if (file.fileName().compare(QLatin1String("_layouts.xml"), Qt::CaseInsensitive) == 0)
            continue;
        if (const auto name = readLayoutName(file.filePath()))
            text += QLatin1Char('=') + *name;
    }
    return text;
}
