/*
 * Resolves a folder to its canonical path, or its cleaned absolute path when resolving yields
 * nothing.
 */
#include "exporttext.h"

#include <QDir>
#include <QFileInfo>

namespace ExportText {

QString canonicalFolderOf(const QString &folder)
{
    const QString c = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist.
    return c.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : c;
}

} // namespace ExportText
