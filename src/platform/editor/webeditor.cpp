#include "webeditor.h"

#include "apppaths.h"
#include "fontchoice.h"
#include "prompter.h"
#include "uilanguage.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDropEvent>
#include <QImage>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QInputMethod>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QMouseEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

static void initEditorResources() { Q_INIT_RESOURCE(editor); }

namespace {

constexpr quint32 EditorWorld = QWebEngineScript::ApplicationWorld;

QString &sanitizerScriptPath()
{
    static QString path = QStringLiteral(GALVORA_DOMPURIFY_SCRIPT);
    return path;
}

QString resourceText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("HTML editor: %s is missing", qPrintable(path));
        return QString();
    }
    return QString::fromUtf8(f.readAll());
}

// The style of an installed family that is just bold or italic as asked: neither condensed nor
// light nor any other variant; empty when the family has none.
QString plainStyle(const QString &family, bool bold, bool italic)
{
    static const QRegularExpression variant(QStringLiteral("condensed|expanded|narrow|wide|light|thin|medium|semi|demi|"
                                                           "extra|ultra|black|heavy|book oblique"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString fallback;
    for (const QString &style : QFontDatabase::styles(family)) {
        if (QFontDatabase::italic(family, style) != italic || (QFontDatabase::weight(family, style) >= QFont::Bold) != bold)
            continue;
        if (!variant.match(style).hasMatch())
            return style;
        if (fallback.isEmpty())
            fallback = style;
    }
    return fallback;
}

// Text of an HTML file: a byte-order mark or a declared charset decides; else UTF-8
// when the bytes are valid UTF-8, else Windows-1252.
QString decodeHtml(const QByteArray &data, QByteArray *encodingName)
{
    if (auto e = QStringConverter::encodingForData(data)) {
        *encodingName = QStringConverter::nameForEncoding(*e);
        return QStringDecoder(*e).decode(data);
    }
    static const QRegularExpression charset(QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = charset.match(QString::fromLatin1(data.left(4096)));
    if (m.hasMatch()) {
        QByteArray name = m.captured(1).toLatin1();
        // The web reads ISO-8859-1 as Windows-1252.
        if (name.compare("iso-8859-1", Qt::CaseInsensitive) == 0 || name.compare("us-ascii", Qt::CaseInsensitive) == 0)
            name = "windows-1252";
        QStringDecoder declared(name.constData());
        if (declared.isValid()) {
            *encodingName = name;
            return declared.decode(data);
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(data);
    if (!utf8.hasError()) {
        *encodingName = "UTF-8";
        return text;
    }
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid()) {
        *encodingName = "windows-1252";
        return cp1252.decode(data);
    }
    *encodingName = "ISO-8859-1";
    return QString::fromLatin1(data);
}

// The pictures of this computer that the program's editors put on the clipboard in this run
// (editor.js tells of each copy): a paste of them keeps them, in any of its editors.
QSet<QString> &copiedPictures()
{
    static QSet<QString> paths;
    return paths;
}

} // namespace

// The view: passes context menu requests, key and mouse presses to the editor
// before the engine sees them.
class EditorView final : public QWebEngineView
{
public:
    EditorView(WebEditor *editor, QWidget *parent)
        : QWebEngineView(parent)
        , m_editor(editor)
    {
    }

    void watchParent()
    {
        if (m_parent)
            m_parent->removeEventFilter(this);
        m_parent = parentWidget();
        if (m_parent)
            m_parent->installEventFilter(this);
    }

    void watchChildren()
    {
        for (QWidget *w : findChildren<QWidget *>())
            w->installEventFilter(this);
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ChildAdded) {
            if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(e)->child()))
                w->installEventFilter(this);
        } else if (e->type() == QEvent::ParentChange) {
            watchParent();
        }
        return QWebEngineView::event(e);
    }

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // A key the document did not use goes on to the view's parent (Ctrl+Tab to the tab
        // control, say) from inside the engine's own work, where the engine answers nothing:
        // a handler that asked the editor then would wait in vain. Such a key is passed on
        // again from the event loop, once the engine is done with it.
        if (watched == m_parent && m_parent && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
            if (m_reposted.removeOne(e))
                return false;
            QWidget *focus = QApplication::focusWidget();
            if (focus && (focus == this || isAncestorOf(focus))) {
                QEvent *copy = e->clone();
                m_reposted.append(copy);
                QCoreApplication::postEvent(m_parent, copy);
                return true;
            }
            return false;
        }
        // Menus and dialogs made with the view as parent are windows of their own:
        // their presses are not the document's.
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != window())
            return QWebEngineView::eventFilter(watched, e);
        if (m_editor->m_sendingMark)
            return QWebEngineView::eventFilter(watched, e);
        switch (e->type()) {
        case QEvent::FocusIn:
            m_editor->sendPastePictures(); // a paste may follow
            break;
        case QEvent::KeyPress: {
            m_editor->m_inputPending = true;
            if (static_cast<QKeyEvent *>(e)->matches(QKeySequence::Paste))
                m_editor->sendPastePictures();
            const int key = static_cast<QKeyEvent *>(e)->key();
            const bool modifierOnly = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
                || key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
            if (!modifierOnly)
                m_editor->inputEvent(true);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(e)->button() == Qt::MiddleButton)
                m_editor->sendPastePictures(); // the selection's paste
            m_editor->m_inputPending = true;
            m_editor->inputEvent(false);
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            if (e->type() == QEvent::DragEnter)
                m_editor->sendPastePictures();
            auto *drop = static_cast<QDropEvent *>(e);
            const WebEditor::DropKind kind = WebEditor::dropKind(drop->mimeData());
            if (kind == WebEditor::DropKind::Engine)
                break;
            if (kind == WebEditor::DropKind::Refused) {
                // Taken here, so that it goes on to no other widget (the view would hand it to
                // the engine), and refused.
                if (e->type() == QEvent::DragEnter)
                    drop->accept();
                else
                    drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            if (e->type() == QEvent::Drop)
                m_editor->queueDrop(widget->mapTo(this, drop->position().toPoint()), drop->mimeData());
            return true;
        }
        case QEvent::InputMethod:
        case QEvent::MouseButtonRelease:
            m_editor->m_inputPending = true;
            break;
        default:
            break;
        }
        return QWebEngineView::eventFilter(watched, e);
    }

    void contextMenuEvent(QContextMenuEvent *e) override
    {
        e->accept();
        // The engine asks from inside its own work; the menu and its handlers, which
        // talk to the engine, run after that has returned.
        const QPoint pos = e->pos(), globalPos = e->globalPos();
        QPointer<WebEditor> editor(m_editor);
        QMetaObject::invokeMethod(
            m_editor, [editor, pos, globalPos] {
                if (editor)
                    editor->showContextMenu(pos, globalPos);
            },
            Qt::QueuedConnection);
    }

private:
    WebEditor *m_editor;
    QPointer<QWidget> m_parent;
    QList<QEvent *> m_reposted; // keys passed on again, not yet delivered
};

// The page: loads nothing but the editor shell and opens no windows.
class EditorPage final : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    bool allowNextLoad = false;

protected:
    bool acceptNavigationRequest(const QUrl &, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true;
        const bool allow = allowNextLoad;
        allowNextLoad = false;
        return allow;
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        if (level == ErrorMessageLevel && source.isEmpty())
            qWarning("HTML editor script: %s (line %d)", qPrintable(message), line);
    }
};

// What the editor's script tells the program: statuses, changes.
class EditorHost final : public QObject
{
    Q_OBJECT
public:
    explicit EditorHost(WebEditor *editor)
        : QObject(editor)
        , m_editor(editor)
    {
    }

public slots:
    void event(const QString &kind, const QVariant &data) { m_editor->hostEvent(kind, data); }

private:
    WebEditor *m_editor;
};

// The paste's window: modal for the whole program from the paste's first step to its end, so
// that nothing else changes the page meanwhile (presses, drags and closes of the other windows
// are held back by it). Its button stops the paste; it takes no focus and is no default button,
// so that no blank or Return typed into the window presses it (Escape and the close box stop the
// paste as the button does). A key typed meanwhile goes nowhere, and the window says so.
class PasteProgressWindow final : public QDialog
{
public:
    explicit PasteProgressWindow(QWidget *parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("pasteProgress"));
        setWindowModality(Qt::ApplicationModal);
        setWindowTitle(uiText(QStringLiteral("Einfügen"), QStringLiteral("Paste")));
        auto *text = new QLabel(uiText(QStringLiteral("Der eingefügte Inhalt wird in die Seite übernommen …"),
                                       QStringLiteral("The pasted content is being put into the page …")));
        m_refused = new QLabel(uiText(QStringLiteral("Bis er in der Seite ist, nimmt die Seite keine Eingabe an."),
                                      QStringLiteral("Until it is in the page, the page takes no input.")));
        m_refused->setWordWrap(true);
        m_bar = new QProgressBar;
        m_bar->setRange(0, 1000);
        stopButton = new QPushButton(uiText(QStringLiteral("Einfügen abbrechen"), QStringLiteral("Stop the paste")));
        stopButton->setObjectName(QStringLiteral("pasteStop"));
        stopButton->setAutoDefault(false);
        stopButton->setDefault(false);
        stopButton->setFocusPolicy(Qt::NoFocus);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(text);
        layout->addWidget(m_bar);
        layout->addWidget(m_refused);
        layout->addWidget(stopButton, 0, Qt::AlignRight);
        setFocusPolicy(Qt::StrongFocus); // keys come to the window itself, never to its button
    }

    void setProgress(int done, int total)
    {
        m_bar->setRange(0, total);
        m_bar->setValue(done);
    }

    QPushButton *stopButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Escape) {
            stopButton->click();
            return;
        }
        e->accept();
        const int key = e->key();
        if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
            || key == Qt::Key_AltGr)
            return;
        // Refused, where the person looks.
        QApplication::beep();
        QFont bold = m_refused->font();
        bold.setBold(true);
        m_refused->setFont(bold);
    }
    void closeEvent(QCloseEvent *e) override
    {
        if (!e->spontaneous()) {
            // The program's close (the main window closes the other windows): the paste goes on.
            e->accept();
            return;
        }
        e->ignore(); // the close box stops the paste; the window goes when it has ended
        stopButton->click();
    }
    void reject() override { stopButton->click(); }

private:
    QLabel *m_refused = nullptr;
    QProgressBar *m_bar = nullptr;
};

WebEditor::WebEditor(QWidget *parentWidget)
    : HtmlEditor(parentWidget)
{
    initEditorResources();
    qRegisterMetaType<InsertTableParam>();

    m_view = new EditorView(this, parentWidget);
    m_view->watchParent();
    m_page = new EditorPage(m_view);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_view->setAcceptDrops(true);

    QWebEngineSettings *s = m_page->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);

    m_host = new EditorHost(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("host"), m_host);
    m_page->setWebChannel(m_channel, EditorWorld);

    // The sanitizer goes in as a script of its own before the editor's: should it fail, the
    // editor still runs and takes pastes as text.
    QFile sanitizer(sanitizerScript());
    if (sanitizer.open(QIODevice::ReadOnly)) {
        QWebEngineScript purify;
        purify.setName(QStringLiteral("galvora-purify"));
        purify.setWorldId(EditorWorld);
        purify.setInjectionPoint(QWebEngineScript::DocumentCreation);
        purify.setRunsOnSubFrames(false);
        purify.setSourceCode(QString::fromUtf8(sanitizer.readAll()));
        m_page->scripts().insert(purify);
    } else {
        qWarning("HTML editor: the sanitizer %s is missing; pasted HTML comes in as text",
                 qPrintable(sanitizer.fileName()));
    }

    QWebEngineScript editorScript;
    editorScript.setName(QStringLiteral("galvora-editor"));
    editorScript.setWorldId(EditorWorld);
    editorScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    editorScript.setRunsOnSubFrames(false);
    editorScript.setSourceCode(resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QLatin1Char('\n')
                               + resourceText(QStringLiteral(":/galvora/editor/editor.js")));
    m_page->scripts().insert(editorScript);

    connect(m_page, &QWebEnginePage::loadFinished, this, &WebEditor::shellLoaded);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        qWarning("HTML editor: the rendering process ended; the editor starts again");
        m_loadsPending = 0;
        m_documentLost = true;
        endPasteWindow(PasteEnd::Lost);
        loadShell(m_base);
    });

    m_statuses.clear();
    loadShell(QUrl(QStringLiteral("file:///")));
    m_view->watchChildren();
}

WebEditor::~WebEditor()
{
    // Events still waiting for the owner are dropped: the owner is going too.
    blockSignals(true);
    m_deferred.clear();
    delete m_pasteWindow.data();
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    delete m_view.data();
    delete m_page.data(); // when the view left it behind
}

void WebEditor::setSanitizerScript(const QString &path) { sanitizerScriptPath() = path; }
QString WebEditor::sanitizerScript() { return sanitizerScriptPath(); }

bool WebEditor::alive() const { return m_view && m_page; }

QWidget *WebEditor::widget() const { return m_view.data(); }
QWebEngineView *WebEditor::view() const { return m_view.data(); }

// --- Shell and bridge ---------------------------------------------------------

void WebEditor::loadShell(const QUrl &base)
{
    if (!alive())
        return;
    m_shellReady = false;
    m_shellFailed = false;
    m_inputPending = false; // what was typed went with the shell
    m_inputMarksSent = 0;
    m_pastePicturesSent.clear(); // the new shell knows none
    m_base = base;
    m_page->allowNextLoad = true;
    m_page->setHtml(resourceText(QStringLiteral(":/galvora/editor/shell.html")), base);
}

void WebEditor::shellLoaded(bool ok)
{
    if (m_shellReady)
        return;
    if (!ok) {
        qWarning("HTML editor: the editor shell did not load");
        m_shellFailed = true;
        return;
    }
    m_shellReady = true;
    m_view->watchChildren();
    const QVariantMap settings { { QStringLiteral("showBorders"), m_showBorders },
                                 { QStringLiteral("showDetails"), m_showDetails },
                                 { QStringLiteral("snapToGrid"), m_snapToGrid } };
    post(QStringLiteral("init"), { settings }, [this](const QVariant &r) {
        takeResult(r, false);
        if (m_loadsPending == 0)
            announceDocument();
    });
    sendPastePictures();
    // Work that arrived while the shell was loading, in its order.
    const auto queued = std::exchange(m_queued, {});
    for (const auto &q : queued)
        m_page->runJavaScript(q.first, EditorWorld, q.second ? q.second : [](const QVariant &) {});
}

bool WebEditor::ensureShell() const
{
    if (!alive())
        return false;
    if (m_shellReady)
        return true;
    if (m_shellFailed)
        return false;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    auto connection = connect(m_page, &QWebEnginePage::loadFinished, &loop, [&loop] {
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
    });
    QTimer::singleShot(m_callTimeoutMs, &loop, &QEventLoop::quit);
    while (!m_shellReady && !m_shellFailed && clock.elapsed() < m_callTimeoutMs)
        waitIn(loop);
    disconnect(connection);
    return m_shellReady;
}

QString WebEditor::script(const QString &function, const QVariantList &args) const
{
    const QByteArray json = QJsonDocument(QJsonArray::fromVariantList(args)).toJson(QJsonDocument::Compact);
    return QStringLiteral("GV.api.") + function + QStringLiteral(".apply(null, ") + QString::fromUtf8(json)
        + QLatin1Char(')');
}

void WebEditor::post(const QString &function, const QVariantList &args,
                     const std::function<void(const QVariant &)> &done)
{
    if (!alive())
        return;
    const QString js = script(function, args);
    if (!m_shellReady) {
        m_queued.append({ js, done });
        return;
    }
    m_page->runJavaScript(js, EditorWorld, done ? done : [](const QVariant &) {});
}

QVariant WebEditor::call(const QString &function, const QVariantList &args) const
{
    m_answered = false;
    if (!ensureShell())
        return QVariant();
    struct Wait
    {
        QEventLoop loop;
        QVariant result;
        bool done = false;
    };
    auto wait = std::make_shared<Wait>();
    m_page->runJavaScript(script(function, args), EditorWorld, [wait](const QVariant &v) {
        wait->result = v;
        wait->done = true;
        wait->loop.quit();
    });
    if (!wait->done) {
        auto abort = connect(m_page, &QWebEnginePage::renderProcessTerminated, &wait->loop, &QEventLoop::quit);
        QTimer::singleShot(m_callTimeoutMs, &wait->loop, &QEventLoop::quit);
        waitIn(wait->loop);
        disconnect(abort);
    }
    if (!wait->done)
        qWarning("HTML editor: no answer to %s", qPrintable(function));
    m_answered = wait->done;
    return wait->result;
}

void WebEditor::takePendingInput() const
{
    // A drop not in yet is the user's too.
    if (!m_pendingDrops.isEmpty())
        const_cast<WebEditor *>(this)->takePendingDrops();
    if (!m_inputPending)
        return;
    m_inputPending = false;
    QWidget *target = m_view ? m_view->focusProxy() : nullptr;
    if (!target || !m_shellReady)
        return;
    // Text the input method still composes is the user's too.
    if (target->hasFocus())
        QGuiApplication::inputMethod()->commit();
    const int mark = ++m_inputMarksSent;
    {
        const QScopedValueRollback sending(m_sendingMark, true);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F24, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F24, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < m_callTimeoutMs) {
        const QVariant seen = call(QStringLiteral("inputMarks"));
        if (!m_answered || seen.toInt() >= mark)
            return;
        QEventLoop pause;
        QTimer::singleShot(1, &pause, &QEventLoop::quit);
        waitIn(pause);
    }
    qWarning("HTML editor: the last input did not arrive in time");
}

bool WebEditor::waitUntilReady(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (Busy() && clock.elapsed() < timeoutMs) {
        QEventLoop loop;
        connect(this, &HtmlEditor::DocumentComplete, &loop, &QEventLoop::quit);
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        wakeDispatcher();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return !Busy();
}

// A wait may begin inside the delivery of posted events: in a queued slot of the
// owner, in one of this editor's own events, in the context menu. The events posted
// before it that still wait behind the one being delivered, the engine's scheduled
// work among them, come through the nested loop only once the dispatcher is woken,
// and the engine asks for no second wake while its first is pending. Unwoken, such
// a wait starves the engine until its time limit.
void WebEditor::wakeDispatcher()
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

// The nested loop of the bridge: engine work and timers run, user input waits, and
// the editor's own events for the owner are held until the outermost wait ends.
void WebEditor::waitIn(QEventLoop &loop) const
{
    ++m_waiting;
    wakeDispatcher();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (--m_waiting == 0 && !m_deferred.isEmpty())
        scheduleFlush();
}

bool WebEditor::Busy() const { return !m_shellReady || m_loadsPending > 0 || !m_queued.isEmpty(); }

// --- Results and events -------------------------------------------------------

void WebEditor::takeResult(const QVariant &result, bool countChange)
{
    const QVariantMap map = result.toMap();
    if (map.contains(QStringLiteral("snapshot")))
        takeSnapshot(map.value(QStringLiteral("snapshot")), true);
    if (countChange && map.value(QStringLiteral("changed")).toBool()) {
        m_dirty = true;
        emit contentChanged();
    }
}

void WebEditor::takeSnapshot(const QVariant &snapshot, bool announce)
{
    const QVariantMap map = snapshot.toMap();
    if (map.isEmpty())
        return;
    QHash<int, int> statuses;
    const QVariantMap s = map.value(QStringLiteral("statuses")).toMap();
    for (auto it = s.cbegin(); it != s.cend(); ++it)
        statuses.insert(it.key().toInt(), it.value().toInt());
    QHash<int, QVariant> values;
    const QVariantMap v = map.value(QStringLiteral("values")).toMap();
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        values.insert(it.key().toInt(), it.value());
    const QString type = map.value(QStringLiteral("selectionType")).toString();
    const bool differs = statuses != m_statuses || values != m_values || type != m_selectionType;
    m_statuses = statuses;
    m_values = values;
    m_selectionType = type;
    if (announce && differs)
        announceDisplayChange();
}

void WebEditor::announceDisplayChange()
{
    if (m_displayChangePending)
        return;
    m_displayChangePending = true;
    later([this] {
        m_displayChangePending = false;
        emit DisplayChanged();
    });
}

void WebEditor::hostEvent(const QString &kind, const QVariant &data)
{
    if (kind == QLatin1String("status")) {
        takeSnapshot(data, false);
        announceDisplayChange();
    } else if (kind == QLatin1String("changed")) {
        m_dirty = true;
        later([this] { emit contentChanged(); });
    } else if (kind == QLatin1String("paste")) {
        pasteProgress(data.toMap());
    } else if (kind == QLatin1String("copiedPictures")) {
        for (const QString &path : data.toStringList())
            copiedPictures().insert(path);
    } else if (kind == QLatin1String("localPicturesDropped")) {
        const int count = data.toMap().value(QStringLiteral("count")).toInt();
        later([this, count] { emit localPicturesDropped(count); });
    }
}

int WebEditor::pasteBeingRead() const
{
    const QVariant read = call(QStringLiteral("pasteBeingRead"));
    return m_answered ? read.toInt() : -1;
}

void WebEditor::stopPaste() { call(QStringLiteral("stopPaste")); }

bool WebEditor::finishPaste()
{
    int read = pasteBeingRead();
    if (read < 0) {
        // A paste going in: the page read holds it whole already.
        if (m_answered && m_pasteWindow)
            m_pasteWindow->hide();
        return m_answered;
    }
    while (alive()) {
        // The paste's window is up (its first step put it there): the person may stop the paste
        // there, and nothing else reaches the page meanwhile.
        if (!m_pasteWindow || !m_pasteWindow->isVisible())
            showPasteWindow(read / 2, 1000);
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        wakeDispatcher();
        pause.exec();
        read = call(QStringLiteral("pasteBeingRead")).toInt();
        if (!m_answered)
            return false;
        if (read == -1) {
            // Read: the page holds it whole for whoever reads it now, and the caller goes on
            // (saves, leaves, closes: the window would hold a close back). Should the caller stay,
            // the paste's next step shows the window again.
            if (m_pasteWindow)
                m_pasteWindow->hide();
            return true;
        }
        if (read < 0)
            return false; // -2: it was dropped before its end
    }
    return false;
}

void WebEditor::showPasteWindow(int done, int total)
{
    if (!m_view)
        return;
    if (!m_pasteWindow) {
        m_pasteWindow = new PasteProgressWindow(m_view);
        connect(m_pasteWindow->stopButton, &QPushButton::clicked, this, [this] {
            if (m_pasteWindow)
                m_pasteWindow->stopButton->setEnabled(false); // once
            // The window goes with the engine's report of the stop.
            QTimer::singleShot(0, this, [this] { stopPaste(); });
        });
    }
    m_pasteWindow->setProgress(done, total);
    if (!m_pasteWindow->isVisible()) {
        m_pasteWindow->stopButton->setEnabled(true);
        m_pasteWindow->show();
        m_pasteWindow->raise();
        m_pasteWindow->activateWindow();
        m_pasteWindow->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void WebEditor::endPasteWindow(PasteEnd how)
{
    if (!m_pasteWindow || !m_pasteWindow->isVisible())
        return;
    m_pasteWindow->hide();
    later([this, how] { emit pasteEnded(how); });
}

void WebEditor::sendPastePictures()
{
    if (!alive())
        return;
    QStringList folders;
    for (const QString &folder : pastePictureFolders()) {
        folders << folder;
        // The same folder as a path through a link names may name it too.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty() && canonical + u'/' != folder)
            folders << canonical + u'/';
    }
    const QSet<QString> &copied = copiedPictures();
    const QVariantMap pictures { { QStringLiteral("folders"), folders },
                                 { QStringLiteral("copied"), QStringList(copied.cbegin(), copied.cend()) } };
    if (pictures == m_pastePicturesSent)
        return;
    m_pastePicturesSent = pictures;
    post(QStringLiteral("setPastePictures"), { pictures });
}

void WebEditor::pasteProgress(const QVariantMap &progress)
{
    const int id = progress.value(QStringLiteral("id")).toInt();
    const int done = progress.value(QStringLiteral("done")).toInt();
    const int total = progress.value(QStringLiteral("total")).toInt();
    if (id < m_pasteDone)
        return;
    if (done >= total) {
        m_pasteDone = id;
        const QString how = progress.value(QStringLiteral("how")).toString();
        if (how == QLatin1String("read")) {
            // The page was read with the paste whole (a save stored it) before it was replaced.
            if (m_pasteWindow)
                m_pasteWindow->hide();
            return;
        }
        endPasteWindow(how == QLatin1String("in")                                          ? PasteEnd::In
                       : how == QLatin1String("stopped") || how == QLatin1String("undone") ? PasteEnd::Stopped
                                                                                          : PasteEnd::Lost);
        return;
    }
    showPasteWindow(done, total);
}

namespace {

// A local address whose name is that of a picture file (whether or not the name can be read as
// a file of this computer: one that is not valid UTF-8 cannot).
bool hasPictureName(const QUrl &url)
{
    static const QRegularExpression picture(QStringLiteral("\\.(jpe?g|gif|png|bmp)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return url.isLocalFile() && picture.match(url.path()).hasMatch();
}

// A dropped picture file that can be read: a picture's name, and a file of this computer.
bool isPictureFile(const QUrl &url) { return hasPictureName(url) && QFileInfo(url.toLocalFile()).isFile(); }

// An address the paste filter keeps: web, mail, relative.
bool isKeptAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto");
}

} // namespace

WebEditor::DropKind WebEditor::dropKind(const QMimeData *data)
{
    if (!data)
        return DropKind::Engine;
    if (data->hasUrls()) {
        bool pictures = false;
        for (const QUrl &url : data->urls()) {
            if (hasPictureName(url))
                pictures = true;
            else if (!url.isLocalFile() && !isKeptAddress(url) && !data->hasHtml())
                return DropKind::Refused;
        }
        if (pictures)
            return DropKind::Pictures; // what else comes with them stays out
    }
    if (data->hasImage() && !data->hasHtml() && !data->hasText())
        return DropKind::Pictures;
    return DropKind::Engine;
}

QString WebEditor::droppedPicturePath(const QByteArray &png)
{
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex().left(16));
    const QString german = AppPaths::dataFolder() + QStringLiteral("/abgelegte Bilder/bild-") + hash
                           + QStringLiteral(".png");
    const QString english = AppPaths::dataFolder() + QStringLiteral("/dropped pictures/picture-") + hash
                            + QStringLiteral(".png");
    // Pages refer to a kept picture by its path: one kept under the other language's name
    // stays where it is, and the same picture dropped again goes in from there.
    const QString own = interfaceIsEnglish() ? english : german;
    const QString other = interfaceIsEnglish() ? german : english;
    if (!QFileInfo::exists(own) && QFileInfo(other).isFile())
        return other;
    return own;
}

void WebEditor::queueDrop(const QPoint &at, const QMimeData *data)
{
    // Only what goes in is taken from the drag's source (it may offer the picture in every
    // format it can write, each made on request).
    PendingDrop drop { at, {}, {} };
    QStringList refused;
    for (const QUrl &url : data->urls()) {
        if (isPictureFile(url))
            drop.files.append(url.toLocalFile());
        else if (hasPictureName(url))
            refused.append(url.fileName()); // never left out without a word
    }
    if (!refused.isEmpty())
        later([this, refused] { emit dropRefused(refused); });
    if (drop.files.isEmpty() && data->hasImage())
        drop.image = qvariant_cast<QImage>(data->imageData());
    if (drop.files.isEmpty() && drop.image.isNull())
        return;
    m_pendingDrops.append(drop);
    showDropProgress(true);
    // The pictures go in from the event loop, where the editor may ask the engine.
    const QPointer<WebEditor> self(this);
    QMetaObject::invokeMethod(
        this, [self] {
            if (self)
                self->takePendingDrops();
        },
        Qt::QueuedConnection);
}

void WebEditor::takePendingDrops()
{
    if (m_takingDrops)
        return;
    const QScopedValueRollback taking(m_takingDrops, true);
    while (!m_pendingDrops.isEmpty())
        insertDrop(m_pendingDrops.takeFirst());
    watchPicturesComing();
}

void WebEditor::insertDrop(const PendingDrop &drop)
{
    QStringList files = drop.files;
    if (files.isEmpty() && !drop.image.isNull()) {
        // Picture data becomes a PNG file of its own, named by its content, in the program's
        // data folder, and goes in as a picture file does.
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !drop.image.save(&buffer, "PNG"))
            return;
        const QString path = droppedPicturePath(png);
        if (!QFileInfo::exists(path)) {
            QSaveFile file(path);
            if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly)
                || file.write(png) != png.size() || !file.commit()) {
                qWarning("HTML editor: the dropped picture could not be written to %s", qPrintable(path));
                return;
            }
        }
        files.append(path);
    }
    if (files.isEmpty() || !ensureShell())
        return;
    call(QStringLiteral("caretAtPoint"), { drop.at.x(), drop.at.y() });
    HtmlEditStep step(this);
    for (const QString &file : std::as_const(files)) {
        const QString address = pictureFileAddress(file);
        if (ExecCommand(DECMD_IMAGE, OLECMDEXECOPT_DONTPROMPTUSER, address).isValid())
            m_picturesComing.insert(address);
    }
}

// Asks the engine, without waiting for it, which of the pictures put in it shows by now; the
// bar goes once it shows them all (or they are gone from the page).
void WebEditor::watchPicturesComing()
{
    if (m_picturesComing.isEmpty() || !alive()) {
        m_picturesComing.clear();
        showDropProgress(!m_pendingDrops.isEmpty());
        return;
    }
    const QStringList coming(m_picturesComing.cbegin(), m_picturesComing.cend());
    const QPointer<WebEditor> self(this);
    post(QStringLiteral("picturesShown"), { coming }, [self](const QVariant &shown) {
        if (!self)
            return;
        for (const QString &address : shown.toStringList())
            self->m_picturesComing.remove(address);
        if (self->m_picturesComing.isEmpty())
            self->watchPicturesComing();
        else
            QTimer::singleShot(250, self, [self] {
                if (self)
                    self->watchPicturesComing();
            });
    });
}

void WebEditor::showDropProgress(bool on)
{
    if (!on) {
        if (m_dropProgress)
            m_dropProgress->hide();
        return;
    }
    if (!m_view)
        return;
    if (!m_dropProgress) {
        m_dropProgress = new QProgressBar(m_view);
        m_dropProgress->setObjectName(QStringLiteral("dropProgress"));
        m_dropProgress->setRange(0, 0); // as long as it takes
        m_dropProgress->setTextVisible(true);
        m_dropProgress->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_dropProgress->setFormat(uiText(QStringLiteral("Bild wird eingefügt …"), QStringLiteral("Inserting picture …")));
    m_dropProgress->setGeometry(8, m_view->height() - 32, qMin(300, m_view->width() - 16), 24);
    m_dropProgress->show();
    m_dropProgress->raise();
    m_dropProgress->repaint();
}

void WebEditor::inputEvent(bool key)
{
    if (key)
        emit onkeypress();
    else
        emit onmousedown();
}

// --- Commands -----------------------------------------------------------------

int WebEditor::QueryStatus(int command) const
{
    if (m_statuses.isEmpty())
        return (command >= DECMD_BOLD && command <= DECMD_PROPERTIES) ? DECMDF_DISABLED : DECMDF_NOTSUPPORTED;
    int status = m_statuses.value(command, DECMDF_NOTSUPPORTED);
    if (command == DECMD_PASTE && isAvailable(status)) {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        if (!data || (!data->hasText() && !data->hasHtml() && !data->hasImage()))
            status = DECMDF_DISABLED;
    }
    return status;
}

QVariant WebEditor::askArgument(int command)
{
    switch (command) {
    case DECMD_FINDTEXT: {
        const auto text = prompter().inputBox(uiText(QStringLiteral("Suchen nach:"), QStringLiteral("Find what:")),
                                                uiText(QStringLiteral("Suchen"), QStringLiteral("Find")), m_lastFind);
        if (!text || text->isEmpty())
            return QVariant();
        m_lastFind = *text;
        return *text;
    }
    case DECMD_HYPERLINK: {
        QString current;
        for (HtmlElement e = caretElement(); !e.isNull(); e = e.parentElement()) {
            if (e.tagName() == QLatin1String("a")) {
                current = e.getAttribute(QStringLiteral("href")).toString();
                break;
            }
        }
        const auto url = prompter().inputBox(uiText(QStringLiteral("Adresse:"), QStringLiteral("Address:")), QStringLiteral("Hyperlink"),
                                             current.isEmpty() ? QStringLiteral("http://") : current);
        return url ? QVariant(*url) : QVariant();
    }
    case DECMD_IMAGE: {
        const HtmlElement picture = selectedElement();
        if (picture.tagName() == QLatin1String("img")) {
            const auto src = prompter().inputBox(uiText(QStringLiteral("Adresse des Bildes:"), QStringLiteral("Address of the picture:")),
                                                 uiText(QStringLiteral("Bild"), QStringLiteral("Picture")),
                                                 picture.getAttribute(QStringLiteral("src")).toString());
            return src && !src->isEmpty() ? QVariant(*src) : QVariant();
        }
        const QString file = prompter().openFileName(
            uiText(QStringLiteral("Bild einfügen"), QStringLiteral("Insert picture")), QDir::homePath(),
            uiText(QStringLiteral("Bilder (*.jpg *.jpeg *.gif *.png *.bmp);;Alle Dateien (*)"),
                   QStringLiteral("Pictures (*.jpg *.jpeg *.gif *.png *.bmp);;All files (*)")));
        return file.isEmpty() ? QVariant() : QVariant(pictureFileAddress(file));
    }
    default:
        return QVariant();
    }
}

QVariant WebEditor::ExecCommand(int command, int option, const QVariant &argument)
{
    if (!ensureShell())
        return QVariant();
    QVariant arg = argument;
    const bool mayAsk = option != OLECMDEXECOPT_DONTPROMPTUSER;

    if (command == DECMD_FONT)
        return isAvailable(QueryStatus(command)) ? QVariant(fontDialog()) : QVariant();

    if (!arg.isValid() && mayAsk
        && (command == DECMD_FINDTEXT || command == DECMD_HYPERLINK || command == DECMD_IMAGE)) {
        arg = askArgument(command);
        if (!arg.isValid())
            return false;
    }

    if (command == DECMD_INSERTTABLE) {
        const InsertTableParam p = arg.canConvert<InsertTableParam>() ? arg.value<InsertTableParam>() : InsertTableParam();
        arg = QVariantMap { { QStringLiteral("rows"), p.NumRows },
                            { QStringLiteral("cols"), p.NumCols },
                            { QStringLiteral("tableAttrs"), p.TableAttrs },
                            { QStringLiteral("cellAttrs"), p.CellAttrs },
                            { QStringLiteral("caption"), p.Caption } };
    } else if (command == DECMD_FINDTEXT && !arg.isValid()) {
        arg = m_lastFind;
    } else if (arg.typeId() != QMetaType::QString && arg.isValid() && command != DECMD_SETFONTSIZE) {
        arg = arg.toString();
    }

    if (command == DECMD_PASTE)
        sendPastePictures();
    const QVariantMap r = call(QStringLiteral("exec"), { command, arg }).toMap();
    takeResult(r, true);
    if (!r.value(QStringLiteral("ok")).toBool())
        return QVariant();

    if (command == DECMD_FINDTEXT && mayAsk && !r.value(QStringLiteral("value")).toBool())
        plainMessageBox(uiText(QStringLiteral("Der Suchtext wurde nicht gefunden."),
                               QStringLiteral("The text searched for was not found.")));

    if (command == DECMD_GETFONTSIZE)
        return r.value(QStringLiteral("value")).toInt();
    if (command == DECMD_GETBLOCKFMTNAMES)
        return r.value(QStringLiteral("value")).toStringList();
    if (isQueryCommand(command))
        return r.value(QStringLiteral("value")).toString();
    if (r.contains(QStringLiteral("value")))
        return r.value(QStringLiteral("value"));
    return true;
}

// The font dialog starts at the selection's font; what the user leaves as it was shown is not
// written, so OK without a change changes nothing.
bool WebEditor::fontDialog()
{
    FontChoice shown;
    shown.family = ExecCommand(DECMD_GETFONTNAME, OLECMDEXECOPT_DONTPROMPTUSER).toString();
    const int size = ExecCommand(DECMD_GETFONTSIZE, OLECMDEXECOPT_DONTPROMPTUSER).toInt();
    shown.points = pointSizeOfHtmlSize(size > 0 ? size : 3);
    shown.bold = QueryStatus(DECMD_BOLD) == DECMDF_LATCHED;
    shown.italic = QueryStatus(DECMD_ITALIC) == DECMDF_LATCHED;
    shown.underline = QueryStatus(DECMD_UNDERLINE) == DECMDF_LATCHED;

    QFont initial;
    if (!shown.family.isEmpty()) {
        initial.setFamilies({ shown.family });
        // Without a style the dialog takes the family's first one (a condensed italic, say).
        const QString style = plainStyle(shown.family, shown.bold, shown.italic);
        if (!style.isEmpty())
            initial.setStyleName(style);
    }
    initial.setPointSize(shown.points);
    initial.setBold(shown.bold);
    initial.setItalic(shown.italic);
    initial.setUnderline(shown.underline);
    QFontDialog dialog(m_view);
    dialog.setWindowTitle(uiText(QStringLiteral("Schriftart"), QStringLiteral("Font")));
    dialog.setCurrentFont(initial);
    // The dialog shows only families of this computer: what it shows is what counts as unchanged.
    const QFont preset = dialog.currentFont();
    shown.family = preset.family();
    shown.bold = preset.bold();
    shown.italic = preset.italic();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QFont font = dialog.selectedFont();
    FontChoice chosen;
    chosen.family = font.family();
    chosen.points = font.pointSize();
    chosen.bold = font.bold();
    chosen.italic = font.italic();
    chosen.underline = font.underline();
    HtmlEditStep step(this);
    for (const auto &[command, argument] : fontDialogCommands(shown, chosen))
        ExecCommand(command, OLECMDEXECOPT_DONTPROMPTUSER, argument);
    return true;
}

// --- Document -----------------------------------------------------------------

void WebEditor::startDocument(const QString &html)
{
    takePendingInput(); // into the document it was meant for, not into the new one
    m_picturesComing.clear(); // they went with the document
    m_dirty = false;
    m_documentLost = false;
    ++m_loadsPending;
    post(QStringLiteral("setDocument"), { html }, [this](const QVariant &r) { documentArrived(r); });
}

void WebEditor::documentArrived(const QVariant &result)
{
    m_loadsPending = qMax(0, m_loadsPending - 1);
    takeResult(result, false);
    m_dirty = false;
    if (m_loadsPending == 0)
        announceDocument();
}

void WebEditor::announceDocument()
{
    later([this] {
        if (Busy())
            return; // another document is on its way; it will be announced
        emit DocumentComplete();
        announceDisplayChange();
    });
}

// Answers of the engine arrive inside the engine's own work, where nothing may
// wait for it again. What the owner hears of them, it hears from the event loop.
// and never while a call waits for the engine: a handler does not run inside
// another handler's question to the editor.
void WebEditor::later(const std::function<void()> &f)
{
    m_deferred.append(f);
    scheduleFlush();
}

void WebEditor::scheduleFlush() const
{
    if (m_flushPosted)
        return;
    m_flushPosted = true;
    auto *self = const_cast<WebEditor *>(this);
    QMetaObject::invokeMethod(
        self, [self] {
            self->m_flushPosted = false;
            self->flushDeferred();
        },
        Qt::QueuedConnection);
}

void WebEditor::flushDeferred()
{
    if (m_waiting > 0)
        return; // the wait ends with another flush
    const auto pending = std::exchange(m_deferred, {});
    for (const auto &f : pending)
        f();
}

QString WebEditor::DocumentHTML() const
{
    takePendingInput();
    return call(QStringLiteral("getDocument")).toString();
}

void WebEditor::setDocumentHTML(const QString &html)
{
    // HTML put in is no file's document.
    m_path.clear();
    m_encoding.clear();
    startDocument(html);
}

QString WebEditor::bodyInnerHTML() const
{
    takePendingInput();
    return call(QStringLiteral("getBody")).toString();
}

void WebEditor::setBodyInnerHTML(const QString &html)
{
    takePendingInput();
    m_documentLost = false;
    takeResult(call(QStringLiteral("setBody"), { html }), false);
}

void WebEditor::NewDocument()
{
    m_path.clear();
    m_encoding.clear();
    startDocument(QStringLiteral("<html><head></head><body></body></html>"));
}

bool WebEditor::LoadDocument(const QString &path)
{
    m_fileError.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_fileError = f.errorString();
        return false;
    }
    QByteArray encoding;
    const QString html = decodeHtml(f.readAll(), &encoding);
    const QUrl base = QUrl::fromLocalFile(QFileInfo(path).absolutePath() + QLatin1Char('/'));
    m_path = QFileInfo(path).absoluteFilePath();
    m_encoding = encoding;
    if (base != m_base) {
        // Relative addresses of the file resolve against its folder.
        m_loadsPending = 0;
        m_queued.clear();
        loadShell(base);
    }
    startDocument(html);
    return true;
}

bool WebEditor::SaveDocument(const QString &path)
{
    m_fileError.clear();
    if (path.isEmpty()) {
        m_fileError = QStringLiteral("Kein Dateiname");
        return false;
    }
    const QString html = DocumentHTML();
    if (!m_answered) {
        // An empty answer is not the document: nothing is written over the file.
        m_fileError = QStringLiteral("Der HTML-Editor hat nicht geantwortet.");
        return false;
    }
    QByteArray bytes;
    if (m_encoding.isEmpty() || m_encoding == "UTF-8") {
        bytes = html.toUtf8();
    } else {
        // Characters the file's encoding lacks become character references.
        QStringEncoder encoder(m_encoding.constData());
        if (!encoder.isValid()) {
            bytes = html.toUtf8();
        } else {
            bytes = encoder.encode(html);
            if (encoder.hasError()) {
                bytes.clear();
                QHash<char32_t, QByteArray> known;
                for (qsizetype i = 0; i < html.size();) {
                    const bool pair = html.at(i).isHighSurrogate() && i + 1 < html.size();
                    const char32_t cp = pair ? QChar::surrogateToUcs4(html.at(i), html.at(i + 1)) : html.at(i).unicode();
                    const qsizetype len = pair ? 2 : 1;
                    auto it = known.find(cp);
                    if (it == known.end()) {
                        QStringEncoder one(m_encoding.constData());
                        QByteArray encoded = one.encode(QStringView(html).mid(i, len));
                        if (one.hasError() || encoded.isEmpty())
                            encoded = "&#" + QByteArray::number(quint32(cp)) + ';';
                        it = known.insert(cp, encoded);
                    }
                    bytes += *it;
                    i += len;
                }
            }
        }
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        m_fileError = out.errorString();
        return false;
    }
    m_path = QFileInfo(path).absoluteFilePath();
    m_dirty = false;
    return true;
}

// --- Elements and selection ---------------------------------------------------

QList<HtmlElement> WebEditor::toElements(const QVariant &handles)
{
    QList<HtmlElement> result;
    for (const QVariant &h : handles.toList())
        result << HtmlElement(this, h.toLongLong());
    return result;
}

HtmlElement WebEditor::elementById(const QString &id)
{
    return HtmlElement(this, call(QStringLiteral("byId"), { id }).toLongLong());
}

QList<HtmlElement> WebEditor::elementsByName(const QString &name)
{
    return toElements(call(QStringLiteral("byName"), { name }));
}

QList<HtmlElement> WebEditor::tags(const QString &tagName)
{
    return toElements(call(QStringLiteral("tags"), { 0, tagName }));
}

HtmlElement WebEditor::selectedElement()
{
    return HtmlElement(this, call(QStringLiteral("selectedElement")).toLongLong());
}

HtmlElement WebEditor::caretElement()
{
    return HtmlElement(this, call(QStringLiteral("caretElement")).toLongLong());
}

QString WebEditor::selectionText() const { return call(QStringLiteral("selectionText")).toString(); }

void WebEditor::pasteHTML(const QString &html) { takeResult(call(QStringLiteral("pasteHtml"), { html }), true); }

void WebEditor::collapseSelection(bool toStart)
{
    takeResult(call(QStringLiteral("collapse"), { toStart }), false);
}

void WebEditor::selectElement(const HtmlElement &element)
{
    takeResult(call(QStringLiteral("selectElement"), { element.handle() }), false);
}

void WebEditor::selectContents(const HtmlElement &from, const HtmlElement &to)
{
    takeResult(call(QStringLiteral("selectContents"), { from.handle(), to.handle() }), false);
}

void WebEditor::placeCaret(const HtmlElement &element, bool atEnd)
{
    takeResult(call(QStringLiteral("placeCaret"), { element.handle(), atEnd }), false);
}

QString WebEditor::elementTagName(qint64 handle) { return call(QStringLiteral("tagName"), { handle }).toString(); }

qint64 WebEditor::elementParent(qint64 handle) { return call(QStringLiteral("parent"), { handle }).toLongLong(); }

QList<qint64> WebEditor::elementChildren(qint64 handle)
{
    QList<qint64> result;
    for (const QVariant &h : call(QStringLiteral("children"), { handle }).toList())
        result << h.toLongLong();
    return result;
}

QList<qint64> WebEditor::elementTags(qint64 handle, const QString &tagName)
{
    QList<qint64> result;
    for (const QVariant &h : call(QStringLiteral("tags"), { handle, tagName }).toList())
        result << h.toLongLong();
    return result;
}

QVariant WebEditor::elementAttribute(qint64 handle, const QString &name)
{
    const QVariant v = call(QStringLiteral("getAttr"), { handle, name });
    if (!v.isValid() || v.isNull())
        return QVariant();
    return v.toString();
}

void WebEditor::setElementAttribute(qint64 handle, const QString &name, const QString &value)
{
    takeResult(call(QStringLiteral("setAttr"), { handle, name, value }), true);
}

void WebEditor::removeElementAttribute(qint64 handle, const QString &name)
{
    takeResult(call(QStringLiteral("removeAttr"), { handle, name }), true);
}

QString WebEditor::elementText(qint64 handle, ElementText which)
{
    return call(QStringLiteral("getText"), { handle, int(which) }).toString();
}

void WebEditor::setElementText(qint64 handle, ElementText which, const QString &html)
{
    takeResult(call(QStringLiteral("setText"), { handle, int(which), html }), true);
}

QString WebEditor::elementStyle(qint64 handle, const QString &property)
{
    return call(QStringLiteral("getStyle"), { handle, property }).toString();
}

void WebEditor::setElementStyle(qint64 handle, const QString &property, const QString &value)
{
    takeResult(call(QStringLiteral("setStyle"), { handle, property, value }), true);
}

qint64 WebEditor::bodyHandle() { return call(QStringLiteral("body")).toLongLong(); }

// --- Display ------------------------------------------------------------------

void WebEditor::pushDisplay()
{
    post(QStringLiteral("display"), { QVariantMap { { QStringLiteral("showBorders"), m_showBorders },
                                                    { QStringLiteral("showDetails"), m_showDetails },
                                                    { QStringLiteral("snapToGrid"), m_snapToGrid } } });
}

void WebEditor::setShowBorders(bool on)
{
    m_showBorders = on;
    pushDisplay();
}

void WebEditor::setShowDetails(bool on)
{
    m_showDetails = on;
    pushDisplay();
}

void WebEditor::setSnapToGrid(bool on)
{
    m_snapToGrid = on;
    pushDisplay();
}

void WebEditor::setDisplayColors(const QString &background, const QString &text)
{
    post(QStringLiteral("setColours"), { background, text });
}

void WebEditor::setDisplayStyleSheet(const QList<StyleRule> &rules)
{
    QVariantList list;
    for (const StyleRule &r : rules)
        list << QVariant(QVariantList { r.first, r.second });
    post(QStringLiteral("setSheet"), QVariantList { QVariant(list) });
}

void WebEditor::setEditorFocus()
{
    if (!m_view)
        return;
    // The widget's focus alone leaves the document without one until it is clicked.
    m_view->setFocus(Qt::OtherFocusReason);
    call(QStringLiteral("focus"));
}

// --- Undo ---------------------------------------------------------------------

void WebEditor::beginEditStep() { call(QStringLiteral("beginStep")); }

void WebEditor::endEditStep() { takeResult(call(QStringLiteral("endStep")), false); }

// --- Context menu -------------------------------------------------------------

void WebEditor::SetContextMenu(const QStringList &captions, const QList<int> &states)
{
    m_menuCaptions = captions;
    m_menuStates = states;
}

void WebEditor::showContextMenu(const QPoint &pos, const QPoint &globalPos)
{
    // The statuses the handler reads must be those of the place pressed.
    takeSnapshot(call(QStringLiteral("snapshot")), false);
    m_menuCaptions.clear();
    m_menuStates.clear();
    emit ShowContextMenu(pos.x(), pos.y());
    if (m_menuCaptions.isEmpty() || !m_view)
        return;
    QMenu menu(m_view);
    for (int i = 0; i < m_menuCaptions.size(); ++i) {
        if (m_menuCaptions.at(i).isEmpty()) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(m_menuCaptions.at(i));
        action->setData(i);
        action->setEnabled(m_menuStates.value(i, CtxMenuNormal) != CtxMenuGrayed);
    }
    if (QAction *chosen = menu.exec(globalPos))
        emit ContextMenuAction(chosen->data().toInt());
}

#include "webeditor.moc"
