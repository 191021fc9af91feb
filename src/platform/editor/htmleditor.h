#pragma once

// The WYSIWYG HTML editing control as the program's windows use it: commands by
// their published DECMD numbers, command statuses, the document's HTML, access to
// its elements, and the control's events.
//
// The interface is headless (Qt Core/Gui only). The real control is WebEditor
// (webeditor.h, library platform_editor, a widget on Qt WebEngine); tests of the
// windows use FakeHtmlEditor (fakehtmleditor.h).

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// Command numbers of the editing control (the published DECMD values).
enum DecmdCommand : int {
    DECMD_BOLD = 5000,
    DECMD_COPY = 5002,
    DECMD_CUT = 5003,
    DECMD_DELETE = 5004,
    DECMD_DELETECELLS = 5005,
    DECMD_DELETECOLS = 5006,
    DECMD_DELETEROWS = 5007,
    DECMD_FINDTEXT = 5008,
    DECMD_FONT = 5009,
    DECMD_GETBACKCOLOR = 5010,
    DECMD_GETBLOCKFMT = 5011,
    DECMD_GETBLOCKFMTNAMES = 5012,
    DECMD_GETFONTNAME = 5013,
    DECMD_GETFONTSIZE = 5014,
    DECMD_GETFORECOLOR = 5015,
    DECMD_HYPERLINK = 5016,
    DECMD_IMAGE = 5017,
    DECMD_INDENT = 5018,
    DECMD_INSERTCELL = 5019,
    DECMD_INSERTCOL = 5020,
    DECMD_INSERTROW = 5021,
    DECMD_INSERTTABLE = 5022,
    DECMD_ITALIC = 5023,
    DECMD_JUSTIFYCENTER = 5024,
    DECMD_JUSTIFYLEFT = 5025,
    DECMD_JUSTIFYRIGHT = 5026,
    DECMD_LOCK_ELEMENT = 5027,
    DECMD_MAKE_ABSOLUTE = 5028,
    DECMD_MERGECELLS = 5029,
    DECMD_ORDERLIST = 5030,
    DECMD_OUTDENT = 5031,
    DECMD_PASTE = 5032,
    DECMD_REDO = 5033,
    DECMD_REMOVEFORMAT = 5034,
    DECMD_SELECTALL = 5035,
    DECMD_SEND_BACKWARD = 5036,
    DECMD_BRING_FORWARD = 5037,
    DECMD_SEND_BELOW_TEXT = 5038,
    DECMD_BRING_ABOVE_TEXT = 5039,
    DECMD_SEND_TO_BACK = 5040,
    DECMD_BRING_TO_FRONT = 5041,
    DECMD_SETBACKCOLOR = 5042,
    DECMD_SETBLOCKFMT = 5043,
    DECMD_SETFONTNAME = 5044,
    DECMD_SETFONTSIZE = 5045,
    DECMD_SETFORECOLOR = 5046,
    DECMD_SPLITCELL = 5047,
    DECMD_UNDERLINE = 5048,
    DECMD_UNDO = 5049,
    DECMD_UNLINK = 5050,
    DECMD_UNORDERLIST = 5051,
    DECMD_PROPERTIES = 5052,
};

// The commands that answer a value (block format, its names, font name and size, colours)
// instead of changing the document.
constexpr bool isQueryCommand(int command)
{
    return command == DECMD_GETBLOCKFMT || command == DECMD_GETBLOCKFMTNAMES || command == DECMD_GETFONTNAME
        || command == DECMD_GETFONTSIZE || command == DECMD_GETFORECOLOR || command == DECMD_GETBACKCOLOR;
}

// Values of QueryStatus. A command is available at 3 or more.
enum DecmdStatus : int {
    DECMDF_NOTSUPPORTED = 0,
    DECMDF_DISABLED = 1,
    DECMDF_SUPPORTED = 2,
    DECMDF_ENABLED = 3,
    DECMDF_LATCHED = 7, // enabled and on (bold text)
    DECMDF_NINCHED = 11, // enabled, the selection partly on
};

// Execution options of ExecCommand.
enum OleCmdExecOpt : int {
    OLECMDEXECOPT_DODEFAULT = 0, // the control decides; commands with a dialog show it
    OLECMDEXECOPT_PROMPTUSER = 1,
    OLECMDEXECOPT_DONTPROMPTUSER = 2,
};

// Context menu entry states for SetContextMenu.
enum ContextMenuState : int { CtxMenuNormal = 0, CtxMenuGrayed = 2 };

// The argument of DECMD_INSERTTABLE (the control's table-parameter object).
// A new value holds the control's defaults, which the insert-table dialog shows.
struct InsertTableParam
{
    int NumRows = 2;
    int NumCols = 2;
    QString TableAttrs = QStringLiteral("border=1 cellPadding=1 cellSpacing=1 width=\"75%\"");
    QString CellAttrs;
    QString Caption;
};
Q_DECLARE_METATYPE(InsertTableParam)

// A display style rule of the editor (selector, declarations). Display rules and
// colours change only how the editor shows the page; they are never part of its HTML.
using StyleRule = QPair<QString, QString>;

class HtmlEditor;

// An element of the editor's document. A light handle: copying it copies the
// reference, not the element. A null element (isNull) stands for "none"; every
// operation on it is harmless and answers empty. Attribute names are matched
// without letter case, as in any HTML document.
class HtmlElement
{
public:
    HtmlElement() = default;
    HtmlElement(HtmlEditor *editor, qint64 handle);

    bool isNull() const;
    qint64 handle() const { return m_handle; }
    HtmlEditor *editor() const { return m_editor.data(); }

    // Tag name in lower case ("td", "img"); empty for a null element.
    QString tagName() const;
    QString id() const { return getAttribute(QStringLiteral("id")).toString(); }
    HtmlElement parentElement() const;
    // Child elements in document order (text and comments left out).
    QList<HtmlElement> children() const;
    // Descendant elements with that tag, in document order ("*" for all).
    QList<HtmlElement> tags(const QString &tagName) const;

    // The attribute's value as written; a null QVariant when the element has none.
    QVariant getAttribute(const QString &name) const;
    bool hasAttribute(const QString &name) const { return !getAttribute(name).isNull(); }
    void setAttribute(const QString &name, const QString &value) const;
    void removeAttribute(const QString &name) const;

    QString outerHTML() const;
    // Replaces the element by the given HTML; this handle then refers to nothing.
    void setOuterHTML(const QString &html) const;
    QString innerHTML() const;
    void setInnerHTML(const QString &html) const;
    QString innerText() const;
    // One property of the element's inline style ("font-size" or "fontSize").
    QString styleProperty(const QString &property) const;
    void setStyleProperty(const QString &property, const QString &value) const;

    bool operator==(const HtmlElement &other) const
    {
        return m_editor == other.m_editor && m_handle == other.m_handle;
    }
    bool operator!=(const HtmlElement &other) const { return !(*this == other); }

private:
    QPointer<HtmlEditor> m_editor;
    qint64 m_handle = 0;
};

class HtmlEditor : public QObject
{
    Q_OBJECT
public:
    explicit HtmlEditor(QObject *parent = nullptr) : QObject(parent) {}
    ~HtmlEditor() override = default;

    // --- Commands -------------------------------------------------------------
    // Runs a command (DecmdCommand) with an option (OleCmdExecOpt) and an argument:
    //   DECMD_SETFONTNAME text, DECMD_SETFONTSIZE 1..7, DECMD_SETFORECOLOR / SETBACKCOLOR
    //   "#RRGGBB", DECMD_SETBLOCKFMT a block-format name, DECMD_INSERTTABLE an
    //   InsertTableParam, DECMD_HYPERLINK an address, DECMD_IMAGE a picture address,
    //   DECMD_FINDTEXT a text to find.
    // Queries answer with their value: DECMD_GETBLOCKFMT, DECMD_GETFONTNAME and
    // DECMD_GETFORECOLOR/GETBACKCOLOR text, DECMD_GETFONTSIZE a number (0 when
    // mixed), DECMD_GETBLOCKFMTNAMES a QStringList. Other commands answer true when
    // they ran. A command that is not available answers an invalid QVariant and
    // changes nothing. A change made by a command emits contentChanged().
    virtual QVariant ExecCommand(int command, int option = OLECMDEXECOPT_DODEFAULT,
                                 const QVariant &argument = QVariant())
        = 0;
    // The command's status (DecmdStatus) at this moment. Answers at once.
    virtual int QueryStatus(int command) const = 0;

    // --- Document -------------------------------------------------------------
    // The whole document's HTML, as the user's page: no editor additions.
    virtual QString DocumentHTML() const = 0;
    // Starts loading a document; Busy() until DocumentComplete. HTML that does not
    // begin with a doctype or an html, head or body tag is a page's HTML and becomes
    // the body's content exactly as given.
    virtual void setDocumentHTML(const QString &html) = 0;
    // The body's inner HTML (the page HTML of the page store).
    virtual QString bodyInnerHTML() const = 0;
    virtual void setBodyInnerHTML(const QString &html) = 0;
    // A new empty document; Busy() until DocumentComplete.
    virtual void NewDocument() = 0;
    // Loads an HTML file; false (and nothing loaded) when it cannot be read.
    virtual bool LoadDocument(const QString &path) = 0;
    // Saves the document into a file; false when it could not be written.
    virtual bool SaveDocument(const QString &path) = 0;
    // Why the last LoadDocument or SaveDocument failed, in the user's words (the file's
    // system error, "the editor did not answer"); empty after one that succeeded.
    virtual QString fileError() const = 0;
    // The file of the document, empty when it has none (after NewDocument and
    // setDocumentHTML).
    virtual QString CurrentDocumentPath() const = 0;
    // The document changed since it was loaded or saved.
    virtual bool IsDirty() const = 0;
    // True while a document is still loading.
    virtual bool Busy() const = 0;
    // True after the engine lost the document (its process ended and the editor started
    // again, empty) until the next document or body is put in. What the editor holds then is
    // not the user's page and must not be stored over it.
    virtual bool documentLost() const { return false; }
    // False when the editor's answer to the last question (bodyInnerHTML, DocumentHTML, an
    // element read) did not come: the engine did not answer in time or went away. What that
    // question returned is then empty and is not the document; never store it as a page.
    virtual bool answered() const { return true; }
    // A paste still being read off the page (not yet in the document, which a save would then
    // store without it): how far its reading is, in thousandths; -1 when there is none.
    virtual int pasteBeingRead() const { return -1; }
    // Stops the paste: one being read is dropped, one going in is taken back; the document
    // stays as it was before the paste.
    virtual void stopPaste() {}
    // Waits until a paste being read is read to its end (its progress window stays up, and the
    // person may stop it there); then, as for a paste going in, the page read holds it whole,
    // and its window is down until its next step, so that the caller may leave the page or close. False when it did not come
    // to its end (stopped, or the editor went away); true when it did, or when there was none.
    virtual bool finishPaste() { return true; }
    // How a paste that showed its progress window ended (pasteEnded).
    enum class PasteEnd {
        In,       // it is in the page
        Stopped,  // the person stopped it (or Undo took it back): the page stays without it
        Lost,     // it could not go in: the page was replaced or the engine ended before it was in
    };
    Q_ENUM(PasteEnd)

    // --- Elements -------------------------------------------------------------
    // The element with that id (first in document order), or null.
    virtual HtmlElement elementById(const QString &id) = 0;
    // The elements whose name attribute is that text, in document order.
    virtual QList<HtmlElement> elementsByName(const QString &name) = 0;
    // The document's elements with that tag, in document order ("img", "form", "table").
    virtual QList<HtmlElement> tags(const QString &tagName) = 0;
    QList<HtmlElement> images() { return tags(QStringLiteral("img")); }
    QList<HtmlElement> forms() { return tags(QStringLiteral("form")); }
    HtmlElement body();

    // --- Selection ------------------------------------------------------------
    // "None" (a caret only), "Text" or "Control" (an element such as a picture is
    // selected as a whole).
    virtual QString selectionType() const = 0;
    // The element selected as a whole ("Control" selection), else null.
    virtual HtmlElement selectedElement() = 0;
    // The element that contains the caret or the selected text (the text range's
    // parent element); for a "Control" selection the selected element's parent.
    virtual HtmlElement caretElement() = 0;
    // The selected text as plain text.
    virtual QString selectionText() const = 0;
    // Puts the HTML in place of the selection, or at the caret.
    virtual void pasteHTML(const QString &html) = 0;
    // Collapses the selection to its start (or end).
    virtual void collapseSelection(bool toStart = true) = 0;
    // Selects the element as a whole ("Control" selection).
    virtual void selectElement(const HtmlElement &element) = 0;

    // --- Display --------------------------------------------------------------
    virtual bool ShowBorders() const = 0;
    virtual void setShowBorders(bool on) = 0;
    virtual bool ShowDetails() const = 0;
    virtual void setShowDetails(bool on) = 0;
    virtual bool SnapToGrid() const = 0;
    virtual void setSnapToGrid(bool on) = 0;
    // Background and text colour of the shown document ("#RRGGBB"); empty: the default.
    virtual void setDisplayColors(const QString &background, const QString &text) = 0;
    // Sets the display style sheet; it replaces the sheet set before (it wins over the
    // document's own styles). A new document starts without one.
    virtual void setDisplayStyleSheet(const QList<StyleRule> &rules) = 0;
    // The context menu for the ShowContextMenu now being handled: captions (an empty
    // caption is a separator) and states (ContextMenuState) of equal length.
    virtual void SetContextMenu(const QStringList &captions, const QList<int> &states) = 0;
    // Gives the editor the keyboard focus.
    virtual void setEditorFocus() = 0;

    // --- Undo -----------------------------------------------------------------
    // Every change of the document is one step of the editor's undo history (Undo and
    // Redo are DECMD_UNDO and DECMD_REDO): a command, pasteHTML, an element write. What
    // the program changes between beginEditStep and the matching endEditStep is one step
    // together; steps opened inside an open one join it. Use HtmlEditStep.
    virtual void beginEditStep() {}
    virtual void endEditStep() {}

signals:
    // A document finished loading (after setDocumentHTML, NewDocument, LoadDocument).
    void DocumentComplete();
    // The selection or the display state changed; statuses are current.
    void DisplayChanged();
    // The user asks for the context menu at (x, y) in the editor. A handler calls
    // SetContextMenu; the menu is shown when the handler returns.
    void ShowContextMenu(int x, int y);
    // The entry at that index of the last context menu was chosen.
    void ContextMenuAction(int itemIndex);
    // A key or a mouse button was pressed in the document. Emitted before the
    // editor handles the press, so the owner sees it before anything it causes.
    void onkeypress();
    void onmousedown();
    // The document's content was changed by the user or by a command.
    void contentChanged();
    // A paste or a dropped HTML named count pictures of this computer that it did not bring
    // (pastePictureFolders): their alt text went in instead.
    void localPicturesDropped(int count);
    // A paste that went by steps, with its progress window, came to its end (or did not).
    void pasteEnded(HtmlEditor::PasteEnd how);
    // Dropped files the editor could not take (a name that is not valid UTF-8, say), by name.
    void dropRefused(const QStringList &names);

protected:
    friend class HtmlElement;
    // Element operations behind HtmlElement; handle 0 is never passed.
    enum class ElementText { OuterHtml, InnerHtml, InnerText };
    virtual QString elementTagName(qint64 handle) = 0;
    virtual qint64 elementParent(qint64 handle) = 0;
    virtual QList<qint64> elementChildren(qint64 handle) = 0;
    virtual QList<qint64> elementTags(qint64 handle, const QString &tagName) = 0;
    virtual QVariant elementAttribute(qint64 handle, const QString &name) = 0;
    virtual void setElementAttribute(qint64 handle, const QString &name, const QString &value) = 0;
    virtual void removeElementAttribute(qint64 handle, const QString &name) = 0;
    virtual QString elementText(qint64 handle, ElementText which) = 0;
    virtual void setElementText(qint64 handle, ElementText which, const QString &html) = 0;
    virtual QString elementStyle(qint64 handle, const QString &property) = 0;
    virtual void setElementStyle(qint64 handle, const QString &property, const QString &value) = 0;
    virtual qint64 bodyHandle() = 0;
};

// Makes the editor's changes of its lifetime one step of the undo history.
class HtmlEditStep
{
public:
    explicit HtmlEditStep(HtmlEditor *editor) : m_editor(editor)
    {
        if (m_editor)
            m_editor->beginEditStep();
    }
    ~HtmlEditStep()
    {
        if (m_editor)
            m_editor->endEditStep();
    }
    HtmlEditStep(const HtmlEditStep &) = delete;
    HtmlEditStep &operator=(const HtmlEditStep &) = delete;

private:
    QPointer<HtmlEditor> m_editor;
};

// True when a status means "available" (3, 7 or 11).
inline bool isAvailable(int status) { return status >= DECMDF_ENABLED; }

// The address under which a picture file of this computer goes into a page (the picture
// command's file, a dropped file): a "file:" URL with every character that means something in
// an address encoded ("#", "?", "%", blanks, quotes, letters beyond ASCII), so that the editor
// shows the picture and the exports find its file.
QString pictureFileAddress(const QString &path);

// The folders (absolute, each ending in "/") whose pictures a paste or a dropped HTML may name by
// a "file:" address although the editor did not put them on the clipboard itself: the
// project's picture folders. A picture of this computer from anywhere else goes (its alt text
// stays): someone else's clipboard chose it, not the user, and the export would publish it.
// One source for the whole program, asked whenever a paste or a drop may come.
void setPastePictureFolders(std::function<QStringList()> folders);
QStringList pastePictureFolders();
