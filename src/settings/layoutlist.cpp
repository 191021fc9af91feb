#include "layoutlist.h"

#include "apppaths.h"
#include "layoutxml.h"

#include <QDir>

namespace {

// The first element named "root" (letter case counts) anywhere in the tree, in document order.
const XmlNode *firstRoot(const QList<XmlNode> &nodes)
{
    for (const XmlNode &n : nodes) {
        if (n.kind != XmlNode::Element)
            continue;
        if (n.name == QLatin1String("root"))
            return &n;
        if (const XmlNode *inner = firstRoot(n.children))
            return inner;
    }
    return nullptr;
}

// The "name" of the file's first "root" element, or nothing when the file is no layout the
// generator could read, has no "root" or its "root" has no "name".
std::optional<QString> layoutName(const QString &path)
{
    QList<XmlNode> document;
    if (parseLayoutFile(path, document))
        return std::nullopt;
    const XmlNode *root = firstRoot(document);
    if (!root)
        return std::nullopt;
    for (const auto &attribute : root->attributes)
        if (attribute.first == QLatin1String("name"))
            return attribute.second;
    return std::nullopt;
}

} // namespace

QString userLayoutSeparator() { return QStringLiteral("-- benutzerdefinierte Layouts --"); }

QStringList userLayoutEntries(const QString &folder)
{
    const QDir dir(folder.isEmpty() ? AppPaths::programFolder() + QStringLiteral("/xml") : folder);
    QStringList entries{userLayoutSeparator()};
    const QStringList files = dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        if (f == QLatin1String("_layouts.xml")) // the index file of the layouts, in exactly this spelling
            continue;
        if (const std::optional<QString> name = layoutName(dir.filePath(f)))
            entries << *name + QStringLiteral(" (") + f + u')';
    }
    return entries;
}
