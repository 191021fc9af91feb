#include "layoutxml.h"

#include "template.h"
#include "uilanguage.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

QString LayoutError::message() const
{
    if (missing)
        return uiText(QStringLiteral("Folgende Layoutdatei wurde nicht gefunden:\r\n"),
                      QStringLiteral("This layout file was not found:\r\n"))
            + file;
    QString text = uiText(QStringLiteral("Die Layoutdatei kann nicht verwendet werden:\r\n"),
                          QStringLiteral("The layout file cannot be used:\r\n"))
        + file;
    if (line > 0)
        text += uiText(QStringLiteral("\r\nZeile "), QStringLiteral("\r\nLine ")) + QString::number(line)
            + QStringLiteral(": ") + reason;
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

namespace {

bool isXmlSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

QString tooManyAttributes()
{
    return uiText(QStringLiteral("Ein Element hat mehr als %1 Attribute."),
                  QStringLiteral("An element has more than %1 attributes."))
        .arg(LayoutXmlLimits::maxAttributesPerElement);
}

// Counts the attributes of every start tag in text handed over piece by piece, in one pass
// and without parsing: an attribute is an "=" followed by a quoted value, and a value never
// holds "<" (the XML reader stops there). Whatever looks like a start tag is counted, in
// comments and CDATA sections too, so that no tag the reader will see is missed.
//
// The attribute declarations of a document type (<!ATTLIST>) give elements attributes as
// well, and the reader's cost grows with the square of their number too: the words of all
// of them together are bounded like one element's attributes. A parameter entity could
// bring declarations the counter does not see, so a file that declares one is refused.
class AttributeCounter
{
public:
    // Counts the tags in text; false once a bound is passed. Nothing is counted after that.
    bool add(QStringView text)
    {
        if (!m_problem.isEmpty())
            return false;
        for (const QChar c : text) {
            if (m_afterCR && c != u'\n')
                ++m_line;
            m_afterCR = c == u'\r';
            if (c == u'\n')
                ++m_line;
            step(c);
            if (!m_problem.isEmpty())
                return false;
            ++m_offset;
        }
        return true;
    }

    // Why the text is refused, and where the tag or declaration begins: its line, and its
    // offset in all the text counted.
    QString problem() const { return m_problem; }
    qint64 tagLine() const { return m_tagLine; }
    qsizetype tagOffset() const { return m_tagOffset; }

private:
    void step(QChar c)
    {
        if (c == u'<') {
            m_state = AfterOpen;
            m_tagLine = m_line;
            m_tagOffset = m_offset;
            return;
        }
        switch (m_state) {
        case Outside:
            break;
        case AfterOpen:
            if (c == u'!') {
                m_state = AfterBang;
                m_keyword.clear();
            } else if (c == u'?' || c == u'/' || c == u'>' || c == u'=' || c == u'"' || c == u'\'' || isXmlSpace(c)) {
                m_state = Outside;
            } else {
                m_state = InTag;
                m_quote = QChar();
                m_afterEquals = false;
                m_count = 0;
            }
            break;
        case AfterBang:
            if (c.isLetter() && c.unicode() < 128 && m_keyword.size() < 7) {
                m_keyword += c;
            } else if (isXmlSpace(c) && m_keyword == QLatin1String("ATTLIST")) {
                m_state = InAttlist;
                m_quote = QChar();
                m_inWord = false;
            } else if (isXmlSpace(c) && m_keyword == QLatin1String("ENTITY")) {
                m_state = InEntity;
            } else {
                m_state = Outside;
            }
            break;
        case InEntity:
            if (c == u'%')
                m_problem = uiText(QStringLiteral("Parameter-Entitäten werden nicht unterstützt."),
                                   QStringLiteral("Parameter entities are not supported."));
            else if (!isXmlSpace(c))
                m_state = Outside;
            break;
        case InAttlist:
            if (!m_quote.isNull()) {
                if (c == m_quote)
                    m_quote = QChar();
            } else if (c == u'>') {
                m_state = Outside;
            } else if (isXmlSpace(c)) {
                m_inWord = false;
            } else if (!m_inWord || c == u'"' || c == u'\'') {
                m_inWord = true;
                if (c == u'"' || c == u'\'')
                    m_quote = c;
                if (++m_declaredWords > LayoutXmlLimits::maxAttributesPerElement)
                    m_problem = uiText(QStringLiteral("Die Attributdeklarationen haben mehr als %1 Wörter."),
                                       QStringLiteral("The attribute declarations have more than %1 words."))
                                    .arg(LayoutXmlLimits::maxAttributesPerElement);
            }
            break;
        case InTag:
            if (!m_quote.isNull()) {
                if (c == m_quote)
                    m_quote = QChar();
            } else if (c == u'>') {
                m_state = Outside;
            } else if (c == u'"' || c == u'\'') {
                m_quote = c;
                if (m_afterEquals && ++m_count > LayoutXmlLimits::maxAttributesPerElement)
                    m_problem = tooManyAttributes();
                m_afterEquals = false;
            } else if (c == u'=') {
                m_afterEquals = true;
            } else if (!isXmlSpace(c)) {
                m_afterEquals = false;
            }
            break;
        }
    }

    enum State { Outside, AfterOpen, InTag, AfterBang, InEntity, InAttlist };
    State m_state = Outside;
    QChar m_quote;
    bool m_afterEquals = false;
    int m_count = 0;
    QString m_keyword;
    bool m_inWord = false;
    int m_declaredWords = 0;
    qint64 m_line = 1;
    qint64 m_tagLine = 1;
    qsizetype m_offset = 0;
    qsizetype m_tagOffset = 0;
    bool m_afterCR = false;
    QString m_problem;
};

bool isWideEncoding(QStringConverter::Encoding e)
{
    return e == QStringConverter::Utf16 || e == QStringConverter::Utf16LE || e == QStringConverter::Utf16BE
        || e == QStringConverter::Utf32 || e == QStringConverter::Utf32LE || e == QStringConverter::Utf32BE;
}

// The text of a layout file, decoded once and read on demand: every part is counted before
// the XML reader gets it, and the text ends before the first element with too many
// attributes, so the reader never sees one. The reader is given decoded text, so it reads
// exactly what was counted.
class LayoutText
{
public:
    explicit LayoutText(const QString &path) : m_path(path), m_file(path) {}

    // Checks the file and reads its first block: the encoding is fixed from it.
    std::optional<LayoutError> open()
    {
        const QFileInfo info(m_path);
        if (!info.exists())
            return LayoutError { m_path, 0,
                                 uiText(QStringLiteral("Die Datei wurde nicht gefunden."),
                                        QStringLiteral("The file was not found.")),
                                 true };
        if (!info.isFile())
            return LayoutError { m_path, 0, uiText(QStringLiteral("Das ist keine Datei."), QStringLiteral("That is no file.")) };
        if (info.size() > LayoutXmlLimits::maxFileBytes)
            return LayoutError { m_path, 0,
                                 uiText(QStringLiteral("Die Datei ist größer als %1 Bytes."),
                                        QStringLiteral("The file is larger than %1 bytes."))
                                     .arg(LayoutXmlLimits::maxFileBytes) };
        if (!m_file.open(QIODevice::ReadOnly))
            return LayoutError { m_path, 0,
                                 uiText(QStringLiteral("Die Datei kann nicht gelesen werden: "),
                                        QStringLiteral("The file cannot be read: "))
                                     + m_file.errorString() };

        const QByteArray head = m_file.read(firstBlockBytes);
        const auto detected = QStringConverter::encodingForData(head, u'<');
        const QStringConverter::Encoding encoding = detected.value_or(QStringConverter::Utf8);
        m_decoder = QStringDecoder(encoding, decoderFlags);
        qsizetype declarationEnd = 0;
        if (!isWideEncoding(encoding)) {
            // An encoding named by the XML declaration applies after it; the declaration
            // itself is plain ASCII.
            static const QRegularExpression declaration(
                QStringLiteral("^(<\\?xml\\s[^?<>]*?\\bencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\2[^?<>]*\\?>)"));
            const qsizetype bom = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
            const QString start = QString::fromLatin1(head.mid(bom, 256));
            if (const QRegularExpressionMatch m = declaration.match(start); m.hasMatch()) {
                const QString name = m.captured(3);
                QStringDecoder named(name.toLatin1().constData(), decoderFlags);
                if (!named.isValid())
                    return LayoutError { m_path, 1,
                                         uiText(QStringLiteral("Die Kodierung „%1“ wird nicht unterstützt."),
                                                QStringLiteral("The encoding “%1” is not supported."))
                                             .arg(name) };
                m_decoder = std::move(named);
                m_text = m.captured(1);
                m_counter.add(m_text);
                declarationEnd = bom + m.capturedLength(1);
            }
        }
        return add(QByteArrayView(head).sliced(declarationEnd));
    }

    // Reads and counts about `bytes` more of the file; the rest of it when `bytes` is negative.
    // The refusal once the text has come to an element with too many attributes.
    std::optional<LayoutError> read(qint64 bytes)
    {
        if (m_refusal)
            return m_refusal;
        return add(bytes < 0 ? m_file.readAll() : m_file.read(bytes));
    }

    // Nothing more to read: the whole file is read, or the text ends before a refused element.
    bool atEnd() const { return m_refusal || m_file.atEnd(); }
    bool refusedElement() const { return m_refusal.has_value(); }
    const QString &text() const { return m_text; }

private:
    // Bytes that are no character of the encoding become U+0000, which no XML document may
    // hold: the reader refuses them at their place, with their line.
    static constexpr auto decoderFlags = QStringConverter::Flag::ConvertInvalidToNull;
    static constexpr qint64 firstBlockBytes = 16 * 1024;

    std::optional<LayoutError> add(QByteArrayView bytes)
    {
        const QString part = m_decoder.decode(bytes);
        m_text += part;
        if (m_counter.add(part))
            return std::nullopt;
        m_text.truncate(m_counter.tagOffset());
        m_refusal = LayoutError { m_path, m_counter.tagLine(), m_counter.problem() };
        return m_refusal;
    }

    QString m_path;
    QFile m_file;
    QStringDecoder m_decoder;
    AttributeCounter m_counter;
    QString m_text;
    std::optional<LayoutError> m_refusal;
};

// The checks of every token the reader reports: nesting, unknown entities, the reader's own
// errors, and the attributes of an element (also of one that an entity brings).
class TokenCheck
{
public:
    explicit TokenCheck(const QString &path) : m_path(path) {}

    // The refusal of the token, or nothing when the reader may go on.
    std::optional<LayoutError> refusal(const QXmlStreamReader &xml, QXmlStreamReader::TokenType token, int openElements)
    {
        if (xml.hasError())
            return error(xml, uiText(QStringLiteral("Kein wohlgeformtes XML: "), QStringLiteral("No well-formed XML: "))
                                  + xml.errorString());
        switch (token) {
        case QXmlStreamReader::StartElement: {
            if (openElements >= LayoutXmlLimits::maxElementDepth)
                return error(xml, uiText(QStringLiteral("Die Elemente sind tiefer als %1 Ebenen verschachtelt."),
                                         QStringLiteral("The elements are nested deeper than %1 levels."))
                                      .arg(LayoutXmlLimits::maxElementDepth));
            if (xml.attributes().size() > LayoutXmlLimits::maxAttributesPerElement)
                return error(xml, tooManyAttributes());
            break;
        }
        case QXmlStreamReader::EntityReference:
            return error(xml, uiText(QStringLiteral("Unbekannte Entität &%1;."), QStringLiteral("Unknown entity &%1;."))
                                  .arg(xml.name().toString()));
        default:
            break;
        }
        return std::nullopt;
    }

    // At the document type (token DTD): the refusal of a document whose references to its
    // own entities would together expand to more than a file may hold, so that a small file
    // whose entities expand a thousandfold is refused before it fills the memory. The reader
    // expands them into one text before it reports it, so they are counted in the text that
    // follows the document type, before the reader gets there. A reference in a CDATA
    // section or a comment is counted as well.
    std::optional<LayoutError> expansionRefusal(const QXmlStreamReader &xml, QStringView text)
    {
        m_values.clear();
        m_lengths.clear();
        for (const QXmlStreamEntityDeclaration &d : xml.entityDeclarations())
            if (d.systemId().isEmpty())
                m_values.insert(d.name().toString(), d.value().toString());
        if (m_values.isEmpty())
            return std::nullopt;
        qint64 total = 0;
        for (qsizetype at = text.indexOf(u'&', xml.characterOffset()); at >= 0; at = text.indexOf(u'&', at + 1)) {
            const QStringView name = referenceAt(text, at);
            if (name.isEmpty() || !m_values.contains(name.toString()))
                continue;
            total += expandedLength(name.toString(), 0);
            if (total > LayoutXmlLimits::maxFileBytes)
                return LayoutError { m_path, lineAt(text, at),
                                     uiText(QStringLiteral("Mit seinen Entitäten ist das Dokument größer als %1 Zeichen."),
                                            QStringLiteral("With its entities the document is larger than %1 characters."))
                                         .arg(LayoutXmlLimits::maxFileBytes) };
        }
        return std::nullopt;
    }

private:
    LayoutError error(const QXmlStreamReader &xml, const QString &reason) const
    {
        return LayoutError { m_path, xml.lineNumber(), reason };
    }

    // The name of the entity reference "&name;" at text[at], empty when there is none there.
    static QStringView referenceAt(QStringView text, qsizetype at)
    {
        const qsizetype end = text.indexOf(u';', at + 1);
        if (end < 0 || end - at - 1 > 256)
            return {};
        const QStringView name = text.sliced(at + 1, end - at - 1);
        for (const QChar c : name)
            if (isXmlSpace(c) || c == u'&' || c == u'<')
                return {};
        return name;
    }

    static qint64 lineAt(QStringView text, qsizetype at)
    {
        qint64 line = 1;
        for (qsizetype i = 0; i < at; ++i)
            if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
                ++line;
        return line;
    }

    // The length of an entity's value with the entities it refers to expanded (the reader
    // refuses a value that refers to itself).
    qint64 expandedLength(const QString &name, int depth)
    {
        if (const auto known = m_lengths.constFind(name); known != m_lengths.cend())
            return *known;
        const QString value = m_values.value(name);
        qint64 length = value.size();
        if (depth < LayoutXmlLimits::maxElementDepth) {
            for (qsizetype at = value.indexOf(u'&'); at >= 0 && length <= LayoutXmlLimits::maxFileBytes;
                 at = value.indexOf(u'&', at + 1)) {
                const QStringView inner = referenceAt(value, at);
                if (!inner.isEmpty() && m_values.contains(inner.toString()))
                    length += expandedLength(inner.toString(), depth + 1) - inner.size() - 2;
            }
        }
        length = qMin(length, LayoutXmlLimits::maxFileBytes + 1);
        m_lengths.insert(name, length);
        return length;
    }

    QString m_path;
    QHash<QString, QString> m_values;
    QHash<QString, qint64> m_lengths;
};

// The whole text of a layout file, counted.
std::optional<LayoutError> readLayoutText(const QString &path, QString &text)
{
    LayoutText file(path);
    if (auto error = file.open())
        return error;
    if (auto error = file.read(-1))
        return error;
    text = file.text();
    return std::nullopt;
}

} // namespace

std::optional<LayoutError> parseLayoutFile(const QString &path, QList<XmlNode> &documentChildren)
{
    documentChildren.clear();
    QString text;
    if (auto error = readLayoutText(path, text))
        return error;

    QXmlStreamReader xml(text);
    TokenCheck check(path);
    QList<XmlNode> stack; // open elements; the document's children are collected apart
    auto attach = [&](XmlNode &&node) {
        if (stack.isEmpty())
            documentChildren.append(std::move(node));
        else
            stack.last().children.append(std::move(node));
    };

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        auto error = check.refusal(xml, token, int(stack.size()));
        if (!error && token == QXmlStreamReader::DTD)
            error = check.expansionRefusal(xml, text);
        if (error) {
            documentChildren.clear();
            return error;
        }
        switch (token) {
        case QXmlStreamReader::StartElement: {
            XmlNode node;
            // The name as written, prefix included: "x:code" is no "code".
            node.name = xml.qualifiedName().toString();
            const QXmlStreamAttributes attrs = xml.attributes();
            node.attributes.reserve(attrs.size());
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
        default:
            break;
        }
    }
    return std::nullopt;
}

std::optional<QString> readLayoutName(const QString &path)
{
    LayoutText file(path);
    // A refusal of the first block still leaves the text before the refused element.
    if (const auto error = file.open(); error && !file.refusedElement())
        return std::nullopt;
    // The reader goes over what has been read so far; when that ends before the whole file
    // has been read, twice as much is read and the reader starts again. The name is that of
    // the first "root" start tag; the file is a layout only when it is well-formed to its end
    // (a refused element after the start tag, which the loader reports, does not matter). A
    // file that declares entities is read whole, for their references are counted in all of it.
    for (qint64 more = 16 * 1024;; more *= 2) {
        QXmlStreamReader xml(file.text());
        TokenCheck check(path);
        int openElements = 0;
        bool readWhole = false;
        std::optional<QString> name;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !file.atEnd())
                break;
            if (!name && check.refusal(xml, token, openElements))
                return std::nullopt;
            if (token == QXmlStreamReader::DTD && !xml.entityDeclarations().isEmpty()) {
                if (!file.atEnd()) {
                    readWhole = true;
                    break;
                }
                if (check.expansionRefusal(xml, file.text()))
                    return std::nullopt;
            }
            if (token == QXmlStreamReader::StartElement) {
                if (!name && xml.qualifiedName() == QLatin1String("root")) {
                    const QXmlStreamAttributes attributes = xml.attributes();
                    if (!attributes.hasAttribute(QStringLiteral("name")))
                        return std::nullopt;
                    name = attributes.value(QStringLiteral("name")).toString();
                }
                ++openElements;
            } else if (token == QXmlStreamReader::EndElement) {
                --openElements;
            }
        }
        if (!file.atEnd() && (readWhole || xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)) {
            file.read(readWhole ? -1 : more);
            continue;
        }
        if (!xml.hasError())
            return name;
        // The text ends where a refused element began: what came before it decides.
        if (name && file.refusedElement() && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            return name;
        return std::nullopt;
    }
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
    QString text;
    if (readLayoutText(path, text))
        return 0;
    QXmlStreamReader xml(text);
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
                             uiText(QStringLiteral("Die Vorlagen sind tiefer als %1 Ebenen verschachtelt."),
                                    QStringLiteral("The templates are nested deeper than %1 levels."))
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
