#include "picturemenus.h"

#include "frmfilescan.h"
#include "mainform.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QVariant>

namespace {

// Inserts action into the array of widgets (menu or toolbar) before the first element whose
// "index" property (or, for toolbars, key order) comes after it.
void insertAt(QWidget *owner, QAction *action, const std::function<bool(QAction *)> &comesAfter)
{
    const QList<QAction *> actions = owner->actions();
    for (QAction *a : actions)
        if (comesAfter(a)) {
            owner->insertAction(a, action);
            return;
        }
    owner->addAction(action);
}

} // namespace

PictureMenus::PictureMenus(Mainform &window) : m_window(window)
{
    const QStringList captions = { QStringLiteral("for some pictures an own page"),
                                   QStringLiteral("some pictures on this page") };
    for (int index : { 1, 2 }) {
        auto *a = new QAction(captions.at(index - 1), m_window.vok);
        a->setObjectName(QStringLiteral("voksub"));
        a->setProperty("index", index);
        insertAt(m_window.vok, a, [index](QAction *other) {
            return (other->objectName() == QLatin1String("voksub") && other->property("index").toInt() > index)
                || other->objectName() == QLatin1String("mnuvokSchatten");
        });
        QObject::connect(a, &QAction::triggered, &m_window, [this, index] { voksub_Click(index); });
        (index == 1 ? voksub1 : voksub2) = a;
    }
    QToolBar *bar = toolbar3();
    const QStringList keys = { QStringLiteral("vok_eins"), QStringLiteral("vok_eigene"), QStringLiteral("vok_mehrere"),
                               QStringLiteral("vok_thumbs") };
    auto button = [&](const QString &key, const QString &caption, const QString &tip, QStyle::StandardPixmap icon,
                      int index) {
        auto *a = new QAction(m_window.style()->standardIcon(icon), caption, bar);
        a->setObjectName(key);
        a->setToolTip(tip);
        const int order = int(keys.indexOf(key));
        insertAt(bar, a, [&keys, order](QAction *other) { return keys.indexOf(other->objectName()) > order; });
        QObject::connect(a, &QAction::triggered, &m_window, [this, index] { voksub_Click(index); });
        return a;
    };
    vok_eigene = button(QStringLiteral("vok_eigene"), QStringLiteral("pro Bild eine Seite"),
                        QStringLiteral("für mehrere Bilder je eine Seite erzeugen"), QStyle::SP_FileDialogNewFolder, 1);
    vok_mehrere = button(QStringLiteral("vok_mehrere"), QStringLiteral("mehrere Bilder"),
                         QStringLiteral("mehrere Bilder auf dieser Seite einfügen"), QStyle::SP_FileDialogContentsView, 2);
}

PictureMenus::~PictureMenus()
{
    if (m_import)
        m_import->close();
}

FrmFileScan *PictureMenus::importWindow() const { return m_import; }

QToolBar *PictureMenus::toolbar3()
{
    // The pictures toolbar may already exist (other items of it are built elsewhere).
    if (auto *bar = m_window.findChild<QToolBar *>(QStringLiteral("Toolbar3")))
        return bar;
    auto *bar = new QToolBar(QStringLiteral("vok"), &m_window);
    bar->setObjectName(QStringLiteral("Toolbar3"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_window.addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

void PictureMenus::voksub_Click(int index)
{
    if (index != 1 && index != 2)
        return;
    if (m_import && m_import->isBusy()) {
        m_import->raise();
        m_import->activateWindow();
        return;
    }
    m_window.SeiteGeaendert = true;
    m_window.SavePage(m_window.AktSeitenKey);
    if (m_import)
        m_import->close();
    PictureImportContext context;
    context.editor = m_window.editor();
    context.host = &m_window;
    context.nodeKey = m_window.AktSeitenKey;
    Mainform *w = &m_window;
    context.background = [w] { return w->tbhintergrund ? w->tbhintergrund->text() : QStringLiteral("FFFFFF"); };
    context.printPartnerId = [w] { return w->tbPrinzoraID ? w->tbPrinzoraID->text() : QString(); };
    m_import = new FrmFileScan(context);
    m_import->chooseMode(index == 1 ? ImportRequest::SubPages : ImportRequest::ThisPage);
    m_import->show();
}
