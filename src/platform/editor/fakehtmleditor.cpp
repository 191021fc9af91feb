/*
 * Implements HtmlEditor in memory for tests. The document is a string whose body is found with a
 * regular expression, and elements are nodes in a map keyed by handle, with handle 1 the body.
 * Commands, loads, saves and pastes are recorded in public lists, and public settings such as
 * statuses, queryValues, loadSucceeds, saveSucceeds, unanswered and autoComplete decide what each
 * call answers. Writes through elements mark the page dirty and emit contentChanged. A load
 * completes only when completeLoading is called or, with autoComplete, on a later event-loop turn.
 */
#include "fakehtmleditor.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimer>

namespace {
const QRegularExpression &bodyPattern()
{
    // The pattern is greedy and matches across lines, so the body part reaches the last </body>; a
    // text without body tags gets no match.
    static const QRegularExpression re(QStringLiteral("(<body[^>]*>)(.*)(</body>)"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// "font-size" for "fontSize": the two spellings of one style property.
QString cssName(const QString &property)
{
    QString name;
    // "fontSize" gives "font-size" and "borderTopWidth" gives "border-top-width"; a name already
    // in CSS form passes unchanged.
    for (const QChar c : property) {
        if (c.isUpper())
            name += QLatin1Char('-') + c.toLower();
        else
            name += c;
    }
    return name;
}

bool changesNothing(int command)
{
    // These commands run without marking the page changed; every other available command that is
    // not a query does mark it.
    return isQueryCommand(command) || command == DECMD_COPY || command == DECMD_SELECTALL
        || command == DECMD_FINDTEXT;
}
}

FakeHtmlEditor::FakeHtmlEditor(QObject *parent)
    : HtmlEditor(parent)
{
    // Handle 1 is the body node, with parent 0, and it is what a null parent element stands for in
    // addElement.
    m_nodes.insert(1, Node { QStringLiteral("body"), {}, 0, {}, {}, {}, false });
    m_documentHtml = QStringLiteral("<html><head></head><body></body></html>");
}

bool FakeHtmlEditor::wasRun(int command) const
{
    for (const Command &c : commands) {
        if (c.command == command)
            return true;
    }
    return false;
}

HtmlElement FakeHtmlEditor::addElement(const QString &tagName, const QList<QPair<QString, QString>> &attributes,
                                       const HtmlElement &parent, const QString &innerHtml)
{
    // A null parent attaches the new element to the body.
    const qint64 parentHandle = parent.isNull() ? 1 : parent.handle();
    // Handles come from a running counter and are never reused, even after a node is removed.
    const qint64 h = m_nextHandle++;
    Node n;
    n.tag = tagName.toLower();
    n.attributes = attributes;
    n.parent = parentHandle;
    n.innerHtml = innerHtml;
    m_nodes.insert(h, n);
    m_nodes[parentHandle].children << h;
    return HtmlElement(this, h);
}

// A write through an element changes the page, as in the real editor.
void FakeHtmlEditor::changed()
{
    m_dirty = true;
    emit contentChanged();
}

void FakeHtmlEditor::completeLoading()
{
    m_busy = false;
    emit DocumentComplete();
}

void FakeHtmlEditor::startLoading()
{
    m_busy = true;
    // A fresh load starts clean, and the style sheets recorded for the last display are dropped.
    m_dirty = false;
    displayStyleSheets.clear();
    if (autoComplete) {
        m_busy = false;
        // Even with autoComplete the signal is queued, so it arrives after the loading call has
        // returned.
        QTimer::singleShot(0, this, [this] { emit DocumentComplete(); });
    }
}

QVariant FakeHtmlEditor::ExecCommand(int command, int option, const QVariant &argument)
{
    // Every call is recorded first, unavailable ones too, so wasRun reports attempts and not only
    // their effects.
    commands << Command { command, option, argument };
    // A command that QueryStatus marks unavailable gets an invalid QVariant and changes nothing.
    if (!isAvailable(QueryStatus(command)))
        return QVariant();
    // A preset answer wins over every later branch, even for a command that would otherwise change
    // the page.
    if (queryValues.contains(command))
        return queryValues.value(command);
    if (command == DECMD_GETBLOCKFMTNAMES)
        return blockFormatNames;
    if (isQueryCommand(command))
        return QVariant(QString());
    if (!changesNothing(command)) {
        m_dirty = true;
        emit contentChanged();
    }
    return true;
}

// A command with no entry in statuses gets defaultStatus.
int FakeHtmlEditor::QueryStatus(int command) const { return statuses.value(command, defaultStatus); }

void FakeHtmlEditor::setDocumentHTML(const QString &html)
{
    m_documentLost = false;
    m_path.clear();
    m_documentHtml = html;
    // HTML without body tags is wrapped in a whole document, so bodyInnerHTML gives it back
    // unchanged.
    if (!bodyPattern().match(html).hasMatch())
        m_documentHtml = QStringLiteral("<html><head></head><body>") + html + QStringLiteral("</body></html>");
    // Keeps the body node's inner HTML in step with the document text.
    m_nodes[1].innerHtml = bodyInnerHTML();
    startLoading();
}

QString FakeHtmlEditor::bodyInnerHTML() const
{
    // With unanswered set, the editor acts as a page that gives no reply: the body reads as empty
    // and saves fail.
    if (unanswered)
        return QString();
    const auto m = bodyPattern().match(m_documentHtml);
    return m.hasMatch() ? m.captured(2) : QString();
}

void FakeHtmlEditor::setBodyInnerHTML(const QString &html)
{
    m_documentLost = false;
    const auto m = bodyPattern().match(m_documentHtml);
    // Only the body's content is replaced; without a body match the document text stays as it is,
    // while the body node still takes the new HTML.
    if (m.hasMatch())
        m_documentHtml.replace(m.capturedStart(2), m.capturedLength(2), html);
    m_nodes[1].innerHtml = html;
}

void FakeHtmlEditor::NewDocument()
{
    m_documentLost = false;
    ++newDocumentCount;
    m_path.clear();
    m_documentHtml = QStringLiteral("<html><head></head><body></body></html>");
    m_nodes[1].innerHtml.clear();
    startLoading();
}

bool FakeHtmlEditor::LoadDocument(const QString &path)
{
    loadedFiles << path;
    m_fileError.clear();
    // A failing load leaves the current document, path and dirty state as they are and sets the
    // error text.
    if (!loadSucceeds) {
        m_fileError = fileErrorText;
        return false;
    }
    QFile f(path);
    QString html;
    // An unreadable file loads as an empty document and is still reported as a success.
    if (f.open(QIODevice::ReadOnly))
        html = QString::fromUtf8(f.readAll());
    setDocumentHTML(html);
    // Set after setDocumentHTML, which clears the path.
    m_path = path;
    return true;
}

bool FakeHtmlEditor::SaveDocument(const QString &path)
{
    savedFiles << path;
    m_fileError.clear();
    // A refused save keeps the page dirty and the old path.
    if (!saveSucceeds || unanswered) {
        m_fileError = fileErrorText;
        return false;
    }
    m_path = path;
    m_dirty = false;
    return true;
}

HtmlElement FakeHtmlEditor::elementById(const QString &id)
{
    // Removed nodes are skipped, and the first match found is returned.
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it) {
        if (it->removed)
            continue;
        for (const auto &a : it->attributes) {
            if (a.first.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 && a.second == id)
                return HtmlElement(this, it.key());
        }
    }
    return HtmlElement();
}

QList<HtmlElement> FakeHtmlEditor::elementsByName(const QString &name)
{
    QList<HtmlElement> result;
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it) {
        if (it->removed)
            continue;
        for (const auto &a : it->attributes) {
            if (a.first.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0 && a.second == name)
                result << HtmlElement(this, it.key());
        }
    }
    return result;
}

QList<HtmlElement> FakeHtmlEditor::tags(const QString &tagName)
{
    QList<HtmlElement> result;
    // The search starts below the body, so the body itself is never among the results.
    for (qint64 h : elementTags(1, tagName))
        result << HtmlElement(this, h);
    return result;
}

HtmlElement FakeHtmlEditor::selectedElement() { return HtmlElement(this, m_selected); }

HtmlElement FakeHtmlEditor::caretElement()
{
    // Without a caret, the selected element's parent stands in for it, and without a selection the
    // body does.
    if (m_caret)
        return HtmlElement(this, m_caret);
    if (m_selected)
        return HtmlElement(this, elementParent(m_selected));
    return HtmlElement(this, 1);
}

void FakeHtmlEditor::pasteHTML(const QString &html)
{
    pasted << html;
    // Pasted HTML is appended at the end of the body, wherever the caret or selection is.
    setBodyInnerHTML(bodyInnerHTML() + html);
    m_dirty = true;
    emit contentChanged();
}

void FakeHtmlEditor::collapseSelection(bool)
{
    m_selected = 0;
    selectionTypeValue = QStringLiteral("None");
    selectionTextValue.clear();
}

void FakeHtmlEditor::selectElement(const HtmlElement &element)
{
    m_selected = element.handle();
    // A null element leaves nothing selected.
    selectionTypeValue = m_selected ? QStringLiteral("Control") : QStringLiteral("None");
}

void FakeHtmlEditor::setDisplayColors(const QString &background, const QString &text)
{
    displayBackground = background;
    displayText = text;
}

void FakeHtmlEditor::SetContextMenu(const QStringList &captions, const QList<int> &states)
{
    contextCaptions = captions;
    contextStates = states;
}

FakeHtmlEditor::Node *FakeHtmlEditor::node(qint64 handle)
{
    auto it = m_nodes.find(handle);
    // Removed nodes count as absent for every element accessor built on this one.
    return (it == m_nodes.end() || it->removed) ? nullptr : &*it;
}

QString FakeHtmlEditor::elementTagName(qint64 handle)
{
    const Node *n = node(handle);
    return n ? n->tag : QString();
}

qint64 FakeHtmlEditor::elementParent(qint64 handle)
{
    const Node *n = node(handle);
    return n ? n->parent : 0;
}

QList<qint64> FakeHtmlEditor::elementChildren(qint64 handle)
{
    QList<qint64> result;
    if (const Node *n = node(handle)) {
        // Removed children stay in the list but are left out of the answer.
        for (qint64 c : n->children) {
            if (node(c))
                result << c;
        }
    }
    return result;
}

void FakeHtmlEditor::descendants(qint64 handle, const QString &tag, QList<qint64> &out)
{
    for (qint64 c : elementChildren(handle)) {
        // The walk is depth-first in child order, so each match comes before its own descendants;
        // "*" matches every tag.
        if (tag == QLatin1String("*") || m_nodes[c].tag.compare(tag, Qt::CaseInsensitive) == 0)
            out << c;
        descendants(c, tag, out);
    }
}

QList<qint64> FakeHtmlEditor::elementTags(qint64 handle, const QString &tagName)
{
    QList<qint64> result;
    descendants(handle, tagName, result);
    return result;
}

QVariant FakeHtmlEditor::elementAttribute(qint64 handle, const QString &name)
{
    if (const Node *n = node(handle)) {
        for (const auto &a : n->attributes) {
            if (a.first.compare(name, Qt::CaseInsensitive) == 0)
                return a.second;
        }
    }
    return QVariant();
}

void FakeHtmlEditor::setElementAttribute(qint64 handle, const QString &name, const QString &value)
{
    Node *n = node(handle);
    if (!n)
        return;
    // The page is marked changed even when the new value equals the old.
    changed();
    for (auto &a : n->attributes) {
        if (a.first.compare(name, Qt::CaseInsensitive) == 0) {
            a.second = value;
            return;
        }
    }
    // A new attribute is stored in lower case at the end; an existing one keeps its spelling and
    // its place.
    n->attributes.append({ name.toLower(), value });
}

void FakeHtmlEditor::removeElementAttribute(qint64 handle, const QString &name)
{
    if (Node *n = node(handle)) {
        // Only an actual removal marks the page changed.
        if (n->attributes.removeIf(
                [&](const QPair<QString, QString> &a) { return a.first.compare(name, Qt::CaseInsensitive) == 0; }))
            changed();
    }
}

QString FakeHtmlEditor::serialiseStart(const Node &n)
{
    QString s = QLatin1Char('<') + n.tag;
    // Values are written as stored, without escaping.
    for (const auto &a : n.attributes)
        s += QLatin1Char(' ') + a.first + QStringLiteral("=\"") + a.second + QLatin1Char('"');
    return s + QLatin1Char('>');
}

QString FakeHtmlEditor::elementText(qint64 handle, ElementText which)
{
    const Node *n = node(handle);
    if (!n)
        return QString();
    switch (which) {
    case ElementText::OuterHtml:
        return serialiseStart(*n) + n->innerHtml + QStringLiteral("</") + n->tag + QLatin1Char('>');
    case ElementText::InnerHtml:
        return n->innerHtml;
    case ElementText::InnerText: {
        QString text = n->innerHtml;
        // Tags are stripped with a pattern, and entities stay as written.
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        return text;
    }
    }
    return QString();
}

void FakeHtmlEditor::setElementText(qint64 handle, ElementText which, const QString &html)
{
    Node *n = node(handle);
    if (!n)
        return;
    changed();
    if (which == ElementText::OuterHtml) {
        // Replacing the outer HTML marks the node removed and puts a "#html" node holding the new
        // text in its place among the siblings, so the old handle stops resolving.
        n->removed = true;
        Node replacement;
        replacement.tag = QStringLiteral("#html");
        replacement.parent = n->parent;
        replacement.innerHtml = html;
        const qint64 h = m_nextHandle++;
        const qint64 parent = n->parent;
        m_nodes.insert(h, replacement);
        QList<qint64> &siblings = m_nodes[parent].children;
        siblings[siblings.indexOf(handle)] = h;
    } else {
        n->innerHtml = html;
        // Writing the body's inner HTML also rewrites the document text.
        if (handle == 1)
            setBodyInnerHTML(html);
    }
}

QString FakeHtmlEditor::elementStyle(qint64 handle, const QString &property)
{
    const Node *n = node(handle);
    // Both "fontSize" and "font-size" reach the same stored entry.
    return n ? n->style.value(cssName(property)) : QString();
}

void FakeHtmlEditor::setElementStyle(qint64 handle, const QString &property, const QString &value)
{
    if (Node *n = node(handle)) {
        n->style.insert(cssName(property), value);
        changed();
    }
}
