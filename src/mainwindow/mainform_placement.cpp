// The main window's placement in the per-user settings, and the page that is too deep for the
// editor.

#include "mainform.h"

#include "globals.h"
#include "htmleditor.h"
#include "messages.h"
#include "projectdb.h"
#include "registry.h"
#include "windowlayout.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>

// Each stored value is read as text and turned into a number by placementNumber; a missing key
// yields the fallback's own text, and unreadable text falls back to the WindowPlacement default.
// The rectangle is then fitted to the available areas of all current screens before the window is
// moved and resized.
void Mainform::restorePlacement()
{
    WindowPlacement p;
    auto read = [](const char *key, double fallback) {
        const QString stored = Registry::getSetting(QLatin1String(key), QString::number(fallback)).toString();
        return placementNumber(stored).value_or(fallback);
    };
    p.left = read("MainLeft", p.left);
    p.top = read("MainTop", p.top);
    p.width = read("MainWidth", p.width);
    p.height = read("MainHeight", p.height);
    // The splitter edge is only kept in m_splitterX here; it is not part of the fitted rectangle.
    m_splitterX = read("picSplitterLeft", p.splitterLeft);
    QList<QRect> screens;
    for (QScreen *s : QGuiApplication::screens())
        screens << s->availableGeometry();
    const QRect r = placementOnScreens(p, screens);
    move(r.topLeft());
    resize(r.size());
}

void Mainform::storePlacement()
{
    // A minimized window's geometry is not written, so the previous placement stays stored.
    if (isMinimized())
        return;
    // Pixels are stored as twips, the unit m_splitterX is already kept in.
    Registry::saveSetting(QStringLiteral("MainLeft"), placementText(pixelsToTwips(x())));
    Registry::saveSetting(QStringLiteral("MainTop"), placementText(pixelsToTwips(y())));
    Registry::saveSetting(QStringLiteral("MainWidth"), placementText(pixelsToTwips(width())));
    Registry::saveSetting(QStringLiteral("MainHeight"), placementText(pixelsToTwips(height())));
    Registry::saveSetting(QStringLiteral("picSplitterLeft"), placementText(m_splitterX));
}

void Mainform::showRefusedPage(const QString &key)
{
    // The key is remembered until unlockEditor clears it.
    m_refusedPageKey = key;
    m_editor->NewDocument();
    // The emptied document must be in the editor before the view is disabled and the source box is
    // locked.
    waitForEditor();
    DHTMLEdit1->setEnabled(false);
    tbhtml->setReadOnly(true);
    GetMsg(kMsgPageTooDeep, AktSprache.trimmed());
}

void Mainform::unlockEditor()
{
    // Once the key is cleared, the editor and source box follow the project's read-only state, not
    // the refused page.
    m_refusedPageKey.clear();
    // A project opened as a view stays locked (projectguard.h).
    if (DHTMLEdit1)
        DHTMLEdit1->setEnabled(!projectReadOnly());
    tbhtml->setReadOnly(projectReadOnly());
}
