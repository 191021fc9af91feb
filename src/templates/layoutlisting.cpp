#include "layoutlisting.h"

#include "layoutxml.h"

#include <QDir>
#include <QFileInfo>

namespace {

const XmlNode *findElement(const QList<XmlNode> &nodes, const QString &name)
{
    for (const XmlNode &node : nodes) {
        if (node.kind != XmlNode::Element)
            continue;
        if (node.name == name)
            return &node;
        if (const XmlNode *found = findElement(node.children, name))
            return found;
    }
    return nullptr;
}

// The root's layout name, or nothing when the file cannot give one.
std::optional<QString> layoutName(const QString &path)
{
    QList<XmlNode> document;
    if (parseLayoutFile(path, document))
        return std::nullopt;
    const XmlNode *root = findElement(document, QStringLiteral("root"));
    if (!root)
        return std::nullopt;
    for (const auto &attribute : root->attributes) {
        if (attribute.first == QLatin1String("name"))
            return attribute.second;
    }
    return std::nullopt;
}

} // namespace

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
        text += QLatin1Char('\n') + file.fileName();
        if (file.fileName().compare(QLatin1String("_layouts.xml"), Qt::CaseInsensitive) == 0)
            continue;
        if (const auto name = layoutName(file.filePath()))
            text += QLatin1Char('=') + *name;
    }
    return text;
}
