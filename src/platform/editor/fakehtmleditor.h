#pragma once

// An in-memory HtmlEditor for tests of the windows that drive the editor. It keeps
// the document as text, records every command, answers statuses and query values
// from tables the test fills, holds a small element tree the test builds, and lets
// the test raise the control's events.

#include "htmleditor.h"

#include <QHash>
#include <QMap>

class FakeHtmlEditor final : public HtmlEditor
{
    Q_OBJECT
public:
    struct Command
    {
        int command = 0;
        int option = 0;
        QVariant argument;
    };

    explicit FakeHtmlEditor(QObject *parent = nullptr);

    // --- What the test sets up ---
    // Status per command; a command not listed answers defaultStatus.
    QHash<int, int> statuses;
    int defaultStatus = DECMDF_ENABLED;
    // Values of query commands (DECMD_GETBLOCKFMT, DECMD_GETFONTNAME, ...).
    QHash<int, QVariant> queryValues;
    // Block-format names answered by DECMD_GETBLOCKFMTNAMES unless queryValues has them.
    QStringList blockFormatNames;
    // When false, a load stays Busy() until completeLoading().
    bool autoComplete = true;
    // Answers of LoadDocument/SaveDocument.
    bool loadSucceeds = true;
    bool saveSucceeds = true;
    QString fileErrorText = QStringLiteral("Zugriff verweigert"); // the reason a load or save gives
    // When true, the editor answers no question: bodyInnerHTML and DocumentHTML come back
    // empty and answered() is false.
    bool unanswered = false;
    QString selectionTypeValue = QStringLiteral("None");
    QString selectionTextValue;

    // Adds an element under parent (null: under the body) and returns it.
    HtmlElement addElement(const QString &tagName, const QList<QPair<QString, QString>> &attributes = {},
                           const HtmlElement &parent = HtmlElement(), const QString &innerHtml = QString());
    // Selects the element as a whole ("Control" selection); a null element selects nothing.
    void setSelectedElement(const HtmlElement &element) { selectElement(element); }
    void setCaretElement(const HtmlElement &element) { m_caret = element.handle(); }

    // --- What the test reads ---
    QList<Command> commands;                  // every ExecCommand call, in order
    QStringList pasted;                       // every pasteHTML text, in order
    QStringList loadedFiles, savedFiles;      // LoadDocument / SaveDocument paths
    int newDocumentCount = 0;
    QStringList contextCaptions;              // the last SetContextMenu
    QList<int> contextStates;
    QString displayBackground, displayText;   // the last setDisplayColors
    QList<QList<StyleRule>> displayStyleSheets; // the sheet of the current document (at most one)
    bool hasFocus = false;
    bool wasRun(int command) const;

    // --- Events raised by the test ---
    void completeLoading();
    void pressKey() { emit onkeypress(); }
    void pressMouse() { emit onmousedown(); }
    // Raises ShowContextMenu and answers the index of an entry chosen afterwards
    // with chooseContextEntry.
    void requestContextMenu(int x = 0, int y = 0) { emit ShowContextMenu(x, y); }
    void chooseContextEntry(int index) { emit ContextMenuAction(index); }
    void changeDisplay() { emit DisplayChanged(); }
    // The engine lost its document and started again, empty.
    void loseDocument()
    {
        m_documentHtml = QStringLiteral("<html><head></head><body></body></html>");
        m_documentLost = true;
    }
    void setDirty(bool dirty) { m_dirty = dirty; }

    // HtmlEditor
    QVariant ExecCommand(int command, int option = OLECMDEXECOPT_DODEFAULT,
                         const QVariant &argument = QVariant()) override;
    int QueryStatus(int command) const override;
    QString DocumentHTML() const override { return unanswered ? QString() : m_documentHtml; }
    void setDocumentHTML(const QString &html) override;
    QString bodyInnerHTML() const override;
    void setBodyInnerHTML(const QString &html) override;
    void NewDocument() override;
    bool LoadDocument(const QString &path) override;
    bool SaveDocument(const QString &path) override;
    QString CurrentDocumentPath() const override { return m_path; }
    bool IsDirty() const override { return m_dirty; }
    bool Busy() const override { return m_busy; }
    bool documentLost() const override { return m_documentLost; }
    bool answered() const override { return !unanswered; }
    QString fileError() const override { return m_fileError; }
    HtmlElement elementById(const QString &id) override;
    QList<HtmlElement> elementsByName(const QString &name) override;
    QList<HtmlElement> tags(const QString &tagName) override;
    QString selectionType() const override { return selectionTypeValue; }
    HtmlElement selectedElement() override;
    HtmlElement caretElement() override;
    QString selectionText() const override { return selectionTextValue; }
    void pasteHTML(const QString &html) override;
    void collapseSelection(bool toStart = true) override;
    void selectElement(const HtmlElement &element) override;
    bool ShowBorders() const override { return m_showBorders; }
    void setShowBorders(bool on) override { m_showBorders = on; }
    bool ShowDetails() const override { return m_showDetails; }
    void setShowDetails(bool on) override { m_showDetails = on; }
    bool SnapToGrid() const override { return m_snapToGrid; }
    void setSnapToGrid(bool on) override { m_snapToGrid = on; }
    void setDisplayColors(const QString &background, const QString &text) override;
    void setDisplayStyleSheet(const QList<StyleRule> &rules) override { displayStyleSheets = {rules}; }
    void SetContextMenu(const QStringList &captions, const QList<int> &states) override;
    void setEditorFocus() override { hasFocus = true; }

protected:
    QString elementTagName(qint64 handle) override;
    qint64 elementParent(qint64 handle) override;
    QList<qint64> elementChildren(qint64 handle) override;
    QList<qint64> elementTags(qint64 handle, const QString &tagName) override;
    QVariant elementAttribute(qint64 handle, const QString &name) override;
    void setElementAttribute(qint64 handle, const QString &name, const QString &value) override;
    void removeElementAttribute(qint64 handle, const QString &name) override;
    QString elementText(qint64 handle, ElementText which) override;
    void setElementText(qint64 handle, ElementText which, const QString &html) override;
    QString elementStyle(qint64 handle, const QString &property) override;
    void setElementStyle(qint64 handle, const QString &property, const QString &value) override;
    qint64 bodyHandle() override { return 1; }

private:
    struct Node
    {
        QString tag;
        QList<QPair<QString, QString>> attributes;
        qint64 parent = 0;
        QList<qint64> children;
        QString innerHtml;
        QMap<QString, QString> style;
        bool removed = false;
    };
    Node *node(qint64 handle);
    void startLoading();
    void descendants(qint64 handle, const QString &tag, QList<qint64> &out);
    static QString serialiseStart(const Node &n);
    void changed();

    QMap<qint64, Node> m_nodes;
    qint64 m_nextHandle = 2;
    qint64 m_selected = 0;
    qint64 m_caret = 0;
    QString m_documentHtml;
    QString m_path;
    QString m_fileError;
    bool m_dirty = false;
    bool m_documentLost = false;
    bool m_busy = false;
    bool m_showBorders = false;
    bool m_showDetails = false;
    bool m_snapToGrid = false;
};
