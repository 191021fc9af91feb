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
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_F1
            || static_cast<QKeyEvent *>(event)->modifiers() != Qt::NoModifier || !watched->isWidgetType())
            return false;
        QWidget *window = static_cast<QWidget *>(watched)->window();
        // Only dialogs: a window with its own F1 key answers itself.
        if (!qobject_cast<QDialog *>(window)
            || window->findChild<QShortcut *>(QStringLiteral("helpKey"), Qt::FindDirectChildrenOnly))
            return false;
        QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (!owner || owner->objectName() == QLatin1String("Mainform"))
            ShowHelp(owner ? QString() : window->objectName());
        else
            ShowHelp(owner->objectName());
        return true;
    }
};

} // namespace

void installHelpKey(QWidget *window)
{
    auto *key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setObjectName(QStringLiteral("helpKey"));
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, [window] { ShowHelp(window->objectName()); });
}

void installDialogHelpKey()
{
    static DialogHelpFilter *filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new DialogHelpFilter(qApp);
    qApp->installEventFilter(filter);
}
