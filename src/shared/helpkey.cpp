/*
 * Installs keyboard behaviour on windows: a window-scoped F1 shortcut named "helpKey" that opens
 * the window's help, and an Escape shortcut that closes the window. An application-wide filter
 * gives F1 to dialogs that lack their own helpKey, and another filter makes Tab leave a view. The
 * dialog filter recognises a window's own F1 key by that object name, so the name set in
 * installHelpKey and the filter's lookup must stay the same.
 */
#include "helpkey.h"

#include "help.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace {

class DialogHelpFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only plain F1 with no modifier, sent to a widget, passes; returning false lets every
        // other event go on unchanged.
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_F1
            || static_cast<QKeyEvent *>(event)->modifiers() != Qt::NoModifier || !watched->isWidgetType())
            return false;
        QWidget *window = static_cast<QWidget *>(watched)->window();
        // Only dialogs: a window with its own F1 key answers itself.
        if (!qobject_cast<QDialog *>(window)
            || window->findChild<QShortcut *>(QStringLiteral("helpKey"), Qt::FindDirectChildrenOnly))
            return false;
        // The owner is the top-level window under the dialog: a dialog without a parent uses its
        // own objectName, and one over Mainform uses the area page (empty name).
        QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (!owner || owner->objectName() == QLatin1String("Mainform"))
            ShowHelp(owner ? QString() : window->objectName());
        else
            ShowHelp(owner->objectName());
        // Consuming the key keeps it from reaching the dialog's own widgets.
        return true;
    }
};

class TabLeavesFilter : public QObject
{
public:
    // Parenting to view deletes the filter with the view, and a deleted filter is removed from the
    // application.
    explicit TabLeavesFilter(QWidget *view) : QObject(view), m_view(view) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            || (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier)
            return false;
        auto *w = static_cast<QWidget *>(watched);
        // Keys outside the view and its descendants pass on untouched, since this filter sees
        // every widget's key presses.
        if (w != m_view && !m_view->isAncestorOf(w))
            return false;
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        // The window moves the focus on from the view, as from any other control.
        QKeyEvent move(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                       forward ? Qt::NoModifier : Qt::ShiftModifier);
        QCoreApplication::sendEvent(m_view->window(), &move);
        return true;
    }

private:
    QWidget *m_view;
};

} // namespace

void installTabLeavesView(QWidget *view) { new TabLeavesFilter(view); }

void installHelpKey(QWidget *window)
{
    auto *key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setObjectName(QStringLiteral("helpKey"));
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, [window] { ShowHelp(window->objectName()); });
}

void installCloseKey(QWidget *window)
{
    auto *key = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    key->setObjectName(QStringLiteral("closeKey"));
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, &QWidget::close);
}

void installDialogHelpKey()
{
    static DialogHelpFilter *filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new DialogHelpFilter(qApp);
    qApp->installEventFilter(filter);
}
