#include "helpkey.h"

#include "help.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void installHelpKey(QWidget *window)
{
    auto *key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setObjectName(QStringLiteral("helpKey"));
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, [window] { ShowHelp(window->objectName()); });
}
