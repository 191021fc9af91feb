#include "layoutxml.h"

#include "template.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

QString LayoutError::message() const
{
    if (missing)
        return QStringLiteral("Folgende Layoutdatei wurde nicht gefunden:\r\n") + file;
    QString text = QStringLiteral("Die Layoutdatei kann nicht verwendet werden:\r\n") + file;
    if (line > 0)
        text += QStringLiteral("\r\nZeile ") + QString::number(line) + QStringLiteral(": ") + reason;
    else
        text += QStringLiteral("\r\n") + reason;
    return text;
}

QString XmlNode::textContent() const
{
    if (kind == Text)
        return text;
    QString out;
    for (const XmlNode &child : children)
        out += child.textContent();
    return out;
}

std::optional<LayoutError> parseLayoutFile(const QString &path, QList<XmlNode> &documentChildren)
{
    documentChildren.clear();
    const QFileInfo info(path);
    if (!info.exists())
        return LayoutError { path, 0, QStringLiteral("Die Datei wurde nicht gefunden."), true };
    if (!info.isFile())
        return LayoutError { path, 0, QStringLiteral("Das ist keine Datei.") };
    if (info.size() > LayoutXmlLimits::maxFileBytes)
        return LayoutError { path, 0,
                             QStringLiteral("Die Datei ist größer als %1 Bytes.").arg(LayoutXmlLimits::maxFileBytes) };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LayoutError { path, 0, QStringLiteral("Die Datei kann nicht gelesen werden: ") + file.errorString() };

    QXmlStreamReader xml(&file);
    QList<XmlNode> stack; // open elements; the document's children are collected apart
    auto attach = [&](XmlNode &&node) {
        if (stack.isEmpty())
            documentChildren.append(std::move(node));
        else
            stack.last().children.append(std::move(node));
    };

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (stack.size() >= LayoutXmlLimits::maxElementDepth)
                return LayoutError { path, xml.lineNumber(),
                                     QStringLiteral("Die Elemente sind tiefer als %1 Ebenen verschachtelt.")
                                         .arg(LayoutXmlLimits::maxElementDepth) };
            XmlNode node;
            // The name as written, prefix included: "x:code" is no "code".
            node.name = xml.qualifiedName().toString();
            const QXmlStreamAttributes attrs = xml.attributes();
            for (const QXmlStreamAttribute &a : attrs)
                node.attributes.append({ a.qualifiedName().toString(), a.value().toString() });
            stack.append(std::move(node));
            break;
        }
        case QXmlStreamReader::EndElement: {
            XmlNode node = stack.takeLast();
            attach(std::move(node));
            break;
        }
        case QXmlStreamReader::Characters:
            if (xml.isCDATA() || !xml.isWhitespace()) {
                XmlNode node;
                node.kind = XmlNode::Text;
                node.text = xml.text().toString();
                attach(std::move(node));
            }
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction: {
            XmlNode node;
            node.kind = XmlNode::Other;
            attach(std::move(node));
            break;
        }
        case QXmlStreamReader::EntityReference:
            return LayoutError { path, xml.lineNumber(),
                                 QStringLiteral("Unbekannte Entität &%1;.").arg(xml.name().toString()) };
        default:
            break;
        }
    }
    if (xml.hasError()) {
        documentChildren.clear();
        return LayoutError { path, xml.lineNumber(),
                             QStringLiteral("Kein wohlgeformtes XML: ") + xml.errorString() };
    }
    return std::nullopt;
}

namespace {
bool flagValue(const QString &value) { return value.toLower() == QLatin1String("true"); }

// Code texts keep their line breaks as the page files write them.
QString codeText(const XmlNode &node)
{
    QString text = node.textContent();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}
}

void Template::Nodeoutput(const QList<XmlNode> &nodes)
{
    for (const XmlNode &x : nodes) {
        if (x.kind != XmlNode::Element)
            continue;
        if (x.name == QLatin1String("code"))
            setCode(codeText(x));
        else if (x.name == QLatin1String("codeactive"))
            setCodeActive(codeText(x));
        if (x.children.isEmpty())
            continue;
        if (x.name == QLatin1String("root")) {
            Nodeoutput(x.children);
        } else if (x.name == QLatin1String("template")) {
            auto node = std::make_shared<Template>();
            for (const auto &[name, value] : x.attributes) {
                if (name == QLatin1String("name"))
                    node->setTemplateName(value);
                else if (name == QLatin1String("ismenuitem"))
                    node->setIsMenuitem(flagValue(value));
                else if (name == QLatin1String("isactivemenuitem"))
                    node->setIsActiveMenuitem(flagValue(value));
                else if (name == QLatin1String("showchildren"))
                    node->setIsShowChildren(flagValue(value));
            }
            node->Nodeoutput(x.children);
            Children()->Add(node);
        }
    }
}

namespace {
// The deepest chain of `template` elements (a `root` inside adds no level).
int templateDepth(const QList<XmlNode> &nodes)
{
    int deepest = 0;
    for (const XmlNode &x : nodes) {
        if (x.kind != XmlNode::Element || x.children.isEmpty())
            continue;
        if (x.name == QLatin1String("template"))
            deepest = qMax(deepest, 1 + templateDepth(x.children));
        else if (x.name == QLatin1String("root"))
            deepest = qMax(deepest, templateDepth(x.children));
    }
    return deepest;
}

// The line of the first `template` element nested deeper than the limit.
qint64 lineOfDeepTemplate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QXmlStreamReader xml(&file);
    int depth = 0;
    QList<bool> isTemplate;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const bool t = xml.qualifiedName() == QLatin1String("template");
            isTemplate.append(t);
            if (t && ++depth >= TemplateLimits::maxTreeDepth)
                return xml.lineNumber();
        } else if (token == QXmlStreamReader::EndElement && !isTemplate.isEmpty()) {
            if (isTemplate.takeLast())
                --depth;
        }
    }
    return 0;
}
}

std::optional<LayoutError> loadLayoutDocument(const QString &path, QList<XmlNode> &document)
{
    if (auto error = parseLayoutFile(path, document))
        return error;
    // The node the file is read into is one level; rendering allows maxTreeDepth in all.
    if (templateDepth(document) + 1 > TemplateLimits::maxTreeDepth) {
        document.clear();
        return LayoutError { path, lineOfDeepTemplate(path),
                             QStringLiteral("Die Vorlagen sind tiefer als %1 Ebenen verschachtelt.")
                                 .arg(TemplateLimits::maxTreeDepth - 1) };
    }
    return std::nullopt;
}

std::optional<LayoutError> Template::LadeAusDatei(const QString &path)
{
    QList<XmlNode> document;
    if (auto error = loadLayoutDocument(path, document))
        return error;
    Nodeoutput(document);
    return std::nullopt;
}
