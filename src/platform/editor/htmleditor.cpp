/*
 * Implements HtmlElement by passing each call through its handle to the editor's protected element
 * operations, guarding every call with isNull so a null element reads empty and writes nothing.
 * Because the editor is held in a QPointer, an element turns null once its editor is destroyed.
 * Also gives the body element, the file address of a picture, and one program-wide source for the
 * folders a paste may take pictures from.
 */
#include "htmleditor.h"

#include <QUrl>

// A null editor forces handle 0, so the element is null and the editor is never given handle 0.
HtmlElement::HtmlElement(HtmlEditor *editor, qint64 handle)
    : m_editor(editor)
    , m_handle(editor ? handle : 0)
{
}

// A QPointer reads null once its editor is destroyed, so a stale element acts as null rather than
// calling a deleted editor.
bool HtmlElement::isNull() const { return m_handle == 0 || m_editor.isNull(); }

QString HtmlElement::tagName() const { return isNull() ? QString() : m_editor->elementTagName(m_handle); }

HtmlElement HtmlElement::parentElement() const
{
    // A parent handle of 0 from the editor yields a null element.
    return isNull() ? HtmlElement() : HtmlElement(m_editor, m_editor->elementParent(m_handle));
}

QList<HtmlElement> HtmlElement::children() const
{
    QList<HtmlElement> result;
    if (!isNull()) {
        for (qint64 h : m_editor->elementChildren(m_handle))
            result << HtmlElement(m_editor, h);
    }
    return result;
}

QList<HtmlElement> HtmlElement::tags(const QString &tagName) const
{
    QList<HtmlElement> result;
    if (!isNull()) {
        for (qint64 h : m_editor->elementTags(m_handle, tagName))
            result << HtmlElement(m_editor, h);
    }
    return result;
}

QVariant HtmlElement::getAttribute(const QString &name) const
{
    return isNull() ? QVariant() : m_editor->elementAttribute(m_handle, name);
}

void HtmlElement::setAttribute(const QString &name, const QString &value) const
{
    if (!isNull())
        m_editor->setElementAttribute(m_handle, name, value);
}

void HtmlElement::removeAttribute(const QString &name) const
{
    if (!isNull())
        m_editor->removeElementAttribute(m_handle, name);
}

QString HtmlElement::outerHTML() const
{
    return isNull() ? QString() : m_editor->elementText(m_handle, HtmlEditor::ElementText::OuterHtml);
}

void HtmlElement::setOuterHTML(const QString &html) const
{
    if (!isNull())
        m_editor->setElementText(m_handle, HtmlEditor::ElementText::OuterHtml, html);
}

QString HtmlElement::innerHTML() const
{
    return isNull() ? QString() : m_editor->elementText(m_handle, HtmlEditor::ElementText::InnerHtml);
}

void HtmlElement::setInnerHTML(const QString &html) const
{
    if (!isNull())
        m_editor->setElementText(m_handle, HtmlEditor::ElementText::InnerHtml, html);
}

QString HtmlElement::innerText() const
{
    return isNull() ? QString() : m_editor->elementText(m_handle, HtmlEditor::ElementText::InnerText);
}

QString HtmlElement::styleProperty(const QString &property) const
{
    return isNull() ? QString() : m_editor->elementStyle(m_handle, property);
}

void HtmlElement::setStyleProperty(const QString &property, const QString &value) const
{
    if (!isNull())
        m_editor->setElementStyle(m_handle, property, value);
}

HtmlElement HtmlEditor::body() { return HtmlElement(this, bodyHandle()); }

QString pictureFileAddress(const QString &path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

namespace {
std::function<QStringList()> &pastePictureFolderSource()
{
    // A function-local static is built on first use, so the one source exists before any caller
    // needs it.
    static std::function<QStringList()> source;
    return source;
}
} // namespace

// Replaces any earlier source; passing an empty function clears it.
void setPastePictureFolders(std::function<QStringList()> folders) { pastePictureFolderSource() = std::move(folders); }

QStringList pastePictureFolders()
{
    const auto &source = pastePictureFolderSource();
    // The source is called on every ask, so folders are current; with no source set the list is
    // empty.
    return source ? source() : QStringList();
}
