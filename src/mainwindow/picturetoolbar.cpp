/*
 * Creates the pictures toolbar on first use and finds it again afterwards by the object name
 * "Toolbar3" among the window's direct children. Each button is inserted before the first existing
 * one whose key comes later in designOrder, so the order on the bar does not depend on the order
 * of the calls.
 */
#include "picturetoolbar.h"

#include "mainform.h"

#include <QAction>
#include <QStringList>
#include <QToolBar>

namespace {

const QStringList &designOrder()
{
    static const QStringList keys{QStringLiteral("vok_eins"), QStringLiteral("vok_eigene"),
                                  QStringLiteral("vok_mehrere"), QStringLiteral("vok_thumbs")};
    return keys;
}

} // namespace

QToolBar *pictureToolbar(Mainform &window)
{
    if (auto *bar = window.findChild<QToolBar *>(QStringLiteral("Toolbar3"), Qt::FindDirectChildrenOnly))
        return bar;
    auto *bar = new QToolBar(QStringLiteral("Bilder"), &window);
    bar->setObjectName(QStringLiteral("Toolbar3"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    window.addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

QAction *addPictureButton(Mainform &window, const QString &key, const QString &caption, const QString &toolTip,
                          QStyle::StandardPixmap icon)
{
    QToolBar *bar = pictureToolbar(window);
    auto *button = new QAction(window.style()->standardIcon(icon), caption, bar);
    button->setObjectName(key);
    button->setToolTip(toolTip);
    // Example: adding vok_mehrere (2) to a bar holding vok_eins (0) and vok_thumbs (3) inserts it
    // before vok_thumbs. An unknown key gives -1 and lands before the first listed button, and
    // unlisted buttons are never chosen; a null before appends.
    const qsizetype order = designOrder().indexOf(key);
    const QList<QAction *> present = bar->actions();
    QAction *before = nullptr;
    for (QAction *a : present)
        if (designOrder().indexOf(a->objectName()) > order) {
            before = a;
            break;
        }
    bar->insertAction(before, button);
    return button;
}
