#pragma once

// The real HTML editing control: one QWebEngineView showing an editor shell that is
// loaded once, with the document in design mode. The browser's own editing commands
// do what they can; our script (editor.js, in the application's script world) does
// tables, positioning, z-order and locks, keeps element handles and reports the
// command statuses, which are cached here so that menus read them at once.
//
// The page's own scripts never run: JavaScript is off for the page, and no load of
// another document is allowed. The only place that waits for the engine is call():
// a nested event loop that excludes user input, with a time limit.

#include "htmleditor.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <functional>

class QEventLoop;
class QProgressBar;
class QMimeData;
class QPoint;
class QWebEngineView;
class QWidget;
class EditorView;
class EditorPage;
class QWebChannel;
class EditorHost;
class PasteProgressWindow;

class WebEditor final : public HtmlEditor
{
    Q_OBJECT
public:
    // The editor's view is created as a child of parentWidget (place widget() in a
    // layout). The view goes when the editor goes.
    explicit WebEditor(QWidget *parentWidget = nullptr);
    ~WebEditor() override;

    QWidget *widget() const;
    QWebEngineView *view() const;

    // The sanitizer pasted and dropped HTML goes through: DOMPurify's purify.js, by default the
    // file Debian's node-dompurify installs, read when an editor is made (so its security fixes
    // count without a new build). Without it such HTML comes in as text.
    static void setSanitizerScript(const QString &path);
    static QString sanitizerScript();
    // Where dropped picture data (a PNG without a file) is kept: named by its content, in the
    // data folder's "abgelegte Bilder" under the German interface and "dropped pictures" under
    // the English one. A picture already kept under either name is found and used again.
    static QString droppedPicturePath(const QByteArray &png);

    // How long call() waits for the engine before it gives up (default 20 s).
    void setCallTimeout(int ms) { m_callTimeoutMs = ms; }
    // Waits (serving events, without user input) until no document is loading.
    bool waitUntilReady(int timeoutMs = 20000);

    // Selects from the start of `from` to the end of `to` (cells of a table, say).
    void selectContents(const HtmlElement &from, const HtmlElement &to);
    // Puts the caret at the start (or end) of the element's content.
    void placeCaret(const HtmlElement &element, bool atEnd = false);

    // HtmlEditor
    QVariant ExecCommand(int command, int option = OLECMDEXECOPT_DODEFAULT,
                         const QVariant &argument = QVariant()) override;
    int QueryStatus(int command) const override;
    QString DocumentHTML() const override;
    void setDocumentHTML(const QString &html) override;
    QString bodyInnerHTML() const override;
    void setBodyInnerHTML(const QString &html) override;
    void NewDocument() override;
    bool LoadDocument(const QString &path) override;
    bool SaveDocument(const QString &path) override;
    QString CurrentDocumentPath() const override { return m_path; }
    bool IsDirty() const override { return m_dirty; }
    bool Busy() const override;
    bool documentLost() const override { return m_documentLost; }
    bool answered() const override { return m_answered; }
    int pasteBeingRead() const override;
    void stopPaste() override;
    bool finishPaste() override;
    QString fileError() const override { return m_fileError; }
    HtmlElement elementById(const QString &id) override;
    QList<HtmlElement> elementsByName(const QString &name) override;
    QList<HtmlElement> tags(const QString &tagName) override;
    QString selectionType() const override { return m_selectionType; }
    HtmlElement selectedElement() override;
    HtmlElement caretElement() override;
    QString selectionText() const override;
    void pasteHTML(const QString &html) override;
    void collapseSelection(bool toStart = true) override;
    void selectElement(const HtmlElement &element) override;
    bool ShowBorders() const override { return m_showBorders; }
    void setShowBorders(bool on) override;
    bool ShowDetails() const override { return m_showDetails; }
    void setShowDetails(bool on) override;
    bool SnapToGrid() const override { return m_snapToGrid; }
    void setSnapToGrid(bool on) override;
    void setDisplayColors(const QString &background, const QString &text) override;
    void setDisplayStyleSheet(const QList<StyleRule> &rules) override;
    void SetContextMenu(const QStringList &captions, const QList<int> &states) override;
    void setEditorFocus() override;
    void beginEditStep() override;
    void endEditStep() override;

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
    qint64 bodyHandle() override;

private:
    friend class EditorView;
    friend class EditorHost;

    // The synchronous bridge: runs GV.api.<function>(args...) and waits for its answer.
    QVariant call(const QString &function, const QVariantList &args = {}) const;
    // The same without waiting; answers arrive in order with everything else.
    void post(const QString &function, const QVariantList &args = {},
              const std::function<void(const QVariant &)> &done = {});
    QString script(const QString &function, const QVariantList &args) const;
    void waitIn(QEventLoop &loop) const;
    static void wakeDispatcher();
    bool ensureShell() const;
    bool alive() const;
    void loadShell(const QUrl &base);
    void shellLoaded(bool ok);
    void startDocument(const QString &html);
    void documentArrived(const QVariant &result);
    void announceDocument();
    void announceDisplayChange();
    void later(const std::function<void()> &f);
    void scheduleFlush() const;
    void flushDeferred();
    // Takes statuses and values from a call's answer; with countChange a change it
    // reports marks the document changed.
    void takeResult(const QVariant &result, bool countChange);
    void takeSnapshot(const QVariant &snapshot, bool announce);
    void hostEvent(const QString &kind, const QVariant &data);
    void pushDisplay();
    void showContextMenu(const QPoint &pos, const QPoint &globalPos);
    void inputEvent(bool key);
    // The user's keys, input-method text, presses and drops reach the engine on a way of
    // their own, which a call may overtake. Before the document is read or replaced, the
    // input mark is sent behind them and waited for: then all of them are in the document
    // (the one they were typed into), and none lands in the next one.
    void takePendingInput() const;
    QVariant askArgument(int command);
    bool fontDialog();
    QList<HtmlElement> toElements(const QVariant &handles);

    // The view may go with the window it was placed in; the editor then answers
    // nothing and waits for nothing.
    QPointer<EditorView> m_view;
    QPointer<EditorPage> m_page;
    QWebChannel *m_channel = nullptr;
    EditorHost *m_host = nullptr;

    bool m_shellReady = false;
    bool m_shellFailed = false;
    QUrl m_base;
    int m_loadsPending = 0;
    bool m_documentLost = false;
    mutable bool m_answered = true; // the last call() got its answer
    QString m_fileError;
    // Scripts posted while the shell was loading, run when it is ready.
    QList<QPair<QString, std::function<void(const QVariant &)>>> m_queued;
    QByteArray m_encoding; // of the file loaded, for saving it back
    int m_callTimeoutMs = 20000;

    QHash<int, int> m_statuses;
    QHash<int, QVariant> m_values;
    QString m_selectionType = QStringLiteral("None");
    QString m_path;
    bool m_dirty = false;
    bool m_showBorders = false;
    bool m_showDetails = false;
    bool m_snapToGrid = false;
    QString m_lastFind;

    bool m_displayChangePending = false;
    // Events for the owner wait here while a call waits for the engine.
    QList<std::function<void()>> m_deferred;
    mutable bool m_flushPosted = false;
    mutable int m_waiting = 0;
    mutable bool m_inputPending = false; // user input went to the engine since the last mark
    mutable int m_inputMarksSent = 0;    // marks sent to the shell loaded now
    mutable bool m_sendingMark = false;
    // A large paste is read in steps (editor.js) and goes in whole; meanwhile the editor answers
    // with the page as it stands. Pastes are numbered; m_pasteDone is the last one complete.
    // From its first step to its end its window is up, modal for the whole program: nothing
    // else changes the page meanwhile.
    int m_pasteDone = 0;
    QPointer<PasteProgressWindow> m_pasteWindow;
    void pasteProgress(const QVariantMap &progress);
    void showPasteWindow(int done, int total);
    // The paste's window goes; pasteEnded tells how the paste ended, if it showed the window.
    void endPasteWindow(PasteEnd how);
    // Drops: picture files and picture data go in as the picture command puts a picture in;
    // an address the paste filter would not keep is refused; the engine takes the rest.
    enum class DropKind { Engine, Pictures, Refused };
    static DropKind dropKind(const QMimeData *data);
    // A drop of pictures is taken at once (the files it names, else its picture data) and put
    // in from the event loop, or before the document is read or replaced, whichever comes
    // first: no save misses it. From the drop until the engine shows its pictures (it reads a
    // large file for many seconds), a bar over the view says that a picture is coming.
    struct PendingDrop
    {
        QPoint at;
        QStringList files;
        QImage image; // picture data without a file
    };
    QList<PendingDrop> m_pendingDrops;
    bool m_takingDrops = false;
    QSet<QString> m_picturesComing; // addresses put in that the engine does not show yet
    QPointer<QProgressBar> m_dropProgress;
    void queueDrop(const QPoint &at, const QMimeData *data);
    void takePendingDrops();
    void insertDrop(const PendingDrop &drop);
    void watchPicturesComing();
    void showDropProgress(bool on);
    // The pictures of this computer a paste may bring besides this editor's own copies
    // (editor.js): the project's picture folders (pastePictureFolders) and what the program's
    // editors copied. Sent whenever a paste or a drop may come, when they changed.
    void sendPastePictures();
    QVariantMap m_pastePicturesSent;
    QStringList m_menuCaptions;
    QList<int> m_menuStates;
};
