/*
 * Adds the two picture-import entries to the main window's vok menu and the two matching
 * pictures-toolbar buttons, and routes all four to voksub_Click with index 1 or 2. voksub_Click
 * saves the current page and then opens a single FrmFileScan for it, held in a QPointer so that a
 * window closed elsewhere reads as null. The destructor closes an import window that is still
 * open.
 */
#include "picturemenus.h"

#include "frmfilescan.h"
#include "mainform.h"
#include "picturetoolbar.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QVariant>

namespace {

// Inserts action into the menu before the first item that comes after it.
void insertAt(QWidget *owner, QAction *action, const std::function<bool(QAction *)> &comesAfter)
{
    // Works on a copy of the action list taken before inserting; when no action qualifies, the new
    // one is appended at the end.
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
    // Item 1 goes before item 2 if that already exists, and both go before mnuvokSchatten,
    // whichever of these comes first in the menu.
    for (int index : { 1, 2 }) {
        auto *a = new QAction(captions.at(index - 1), m_window.vok);
        a->setObjectName(QStringLiteral("voksub"));
        a->setProperty("index", index);
        insertAt(m_window.vok, a, [index](QAction *other) {
            return (other->objectName() == QLatin1String("voksub") && other->property("index").toInt() > index)
                || other->objectName() == QLatin1String("mnuvokSchatten");
        });
        // With the window as context object, the connection ends when the window is destroyed.
        QObject::connect(a, &QAction::triggered, &m_window, [this, index] { voksub_Click(index); });
        (index == 1 ? voksub1 : voksub2) = a;
    }
    // The toolbar buttons go through addPictureButton, which puts them at their design place
    // whatever else is already on the bar.
    vok_eigene = addPictureButton(m_window, QStringLiteral("vok_eigene"), QStringLiteral("pro Bild eine Seite"),
                                  QStringLiteral("für mehrere Bilder je eine Seite erzeugen"),
                                  QStyle::SP_FileDialogNewFolder);
    vok_mehrere = addPictureButton(m_window, QStringLiteral("vok_mehrere"), QStringLiteral("mehrere Bilder"),
                                   QStringLiteral("mehrere Bilder auf dieser Seite einfügen"),
                                   QStyle::SP_FileDialogContentsView);
    QObject::connect(vok_eigene, &QAction::triggered, &m_window, [this] { voksub_Click(1); });
    QObject::connect(vok_mehrere, &QAction::triggered, &m_window, [this] { voksub_Click(2); });
}

PictureMenus::~PictureMenus()
{
    if (m_import)
        m_import->close();
}

FrmFileScan *PictureMenus::importWindow() const { return m_import; }

void PictureMenus::voksub_Click(int index)
{
    // Any other index does nothing.
    if (index != 1 && index != 2)
        return;
    // A busy import is neither replaced nor preceded by a save; it is only brought to the front.
    if (m_import && m_import->isBusy()) {
        m_import->raise();
        m_import->activateWindow();
        return;
    }
    // The page is flagged as changed and saved before the import opens on it.
    m_window.SeiteGeaendert = true;
    m_window.SavePage(m_window.AktSeitenKey);
    // An idle window from an earlier call is closed before m_import points to the new one.
    if (m_import)
        m_import->close();
    PictureImportContext context;
    context.editor = m_window.editor();
    context.host = &m_window;
    context.nodeKey = m_window.AktSeitenKey;
    Mainform *w = &m_window;
    // Passed as callbacks so the import reads the boxes when it needs them; a missing box gives
    // "FFFFFF" or an empty ID.
    context.background = [w] { return w->tbhintergrund ? w->tbhintergrund->text() : QStringLiteral("FFFFFF"); };
    context.printPartnerId = [w] { return w->tbPrinzoraID ? w->tbPrinzoraID->text() : QString(); };
    m_import = new FrmFileScan(context);
    m_import->chooseMode(index == 1 ? ImportRequest::SubPages : ImportRequest::ThisPage);
    m_import->show();
}
