/*
 * Connects the main window to the project lock. The constructor starts a WindowCallServer whose
 * callbacks bring this window to the front and report whether it is shown and active, publishes
 * its contact through ProjectLock, and adds a hidden label to the status bar. showAccess reads
 * projectReadOnly and enables or disables the writing commands, the pictures toolbar, the tab
 * pages and the editor, then updates the label, the header tab's text and the title marker. Every
 * title change marks the title again, and in a view tab switches rerun showAccess. The destructor
 * clears the published contact.
 */
#include "projectguard.h"

#include "editorcommands.h"
#include "frmprojektbelegt.h"
#include "mainform.h"
#include "projectdb.h"
#include "uilanguage.h"
#include "windowcall.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

namespace {
const QString kGermanMark = QStringLiteral(" [schreibgeschützt]");
const QString kEnglishMark = QStringLiteral(" [read-only]");

// Strips either language's marker so markers do not pile up and a language switch replaces them,
// e.g. "Site [read-only]" becomes "Site".
QString unmarked(QString title)
{
    for (const QString &mark : {kGermanMark, kEnglishMark})
        if (title.endsWith(mark))
            title.chop(mark.size());
    return title;
}
} // namespace

ProjectGuard::ProjectGuard(Mainform &window) : m_w(window)
{
    m_call = std::make_unique<WindowCallServer>([this] { comeToFront(); },
                                                [this] {
                                                    // True only while the window is visible, not
                                                    // minimized, and the application has an active
                                                    // window.
                                                    return m_w.isVisible() && !m_w.isMinimized()
                                                        && QApplication::activeWindow() != nullptr;
                                                });
    ProjectLock::setContact(m_call->contact());
    m_viewLabel = new QLabel(&m_w);
    m_viewLabel->setObjectName(QStringLiteral("lblNurAnsehen"));
    m_viewLabel->setTextFormat(Qt::PlainText);
    m_viewLabel->hide();
    m_w.statusBar()->addPermanentWidget(m_viewLabel);
    // With the label as context, these connections end when the label is destroyed.
    QObject::connect(&m_w, &QWidget::windowTitleChanged, m_viewLabel, [this] { markTitle(); });
    // A tab switch (the end of the header mode above all) enables tab pages again.
    QObject::connect(m_w.tabHtml, &QTabWidget::currentChanged, m_viewLabel, [this] {
        if (projectReadOnly())
            showAccess();
    });
    QObject::connect(m_w.TabTree, &QTabWidget::currentChanged, m_viewLabel, [this] {
        if (projectReadOnly())
            showAccess();
    });
}

ProjectGuard::~ProjectGuard() { ProjectLock::setContact(QString()); }

ProjectInUseChoice ProjectGuard::projectInUse(const QString &path, const ProjectHolder &holder)
{
    // Set before the dialog runs, so asked() is true whatever the answer.
    m_asked = true;
    return FrmProjektBelegt::ask(&m_w, path, holder);
}

void ProjectGuard::showAccess()
{
    const bool view = projectReadOnly();
    QList<QAction *> commands{m_w.seitespeichern, m_w.seiteneu, m_w.seiteloeschen, m_w.mnuShop};
    // Only the first two entries of SeiteSub are included.
    commands << m_w.SeiteSub.mid(0, 2);
    for (QMenu *menu : {m_w.Edit, m_w.vok, m_w.Insert1, m_w.Format, m_w.Table})
        commands << menu->menuAction() << menu->actions();
    // Null entries and separators are skipped; every other entry gets the same state.
    for (QAction *a : std::as_const(commands))
        if (a && !a->isSeparator())
            a->setEnabled(!view);
    if (auto *pictures = m_w.findChild<QToolBar *>(QStringLiteral("Toolbar3")))
        pictures->setEnabled(!view);
    // Tabs 0 and 1 are left alone. In a view each page from index 2 on is disabled; when open for
    // changes only pages whose tab is enabled get their widget enabled, so pages switched off
    // through their tab stay off.
    for (int tab = 2; tab < m_w.tabHtml->count(); ++tab)
        if (m_w.tabHtml->isTabEnabled(tab) || view)
            m_w.tabHtml->widget(tab)->setEnabled(!view);
    // The editor and tbhtml are only locked here; this method does not unlock them when the
    // project is open for changes.
    if (view) {
        m_w.DHTMLEdit1->setEnabled(false);
        m_w.tbhtml->setReadOnly(true);
    }
    // The editor commands are told the current tab again after the enabled states have changed.
    if (EditorCommands *editor = m_w.editorCommands())
        editor->tabShown(m_w.tabHtml->currentIndex());
    showHeaderAccess(view);

    if (view) {
        // The holder is looked up each time, so the tooltip names whoever holds the project now,
        // or says that nobody does.
        const std::optional<ProjectHolder> holder = ProjectLock::currentHolder(dbProjektPfad());
        m_viewLabel->setText(uiText(QStringLiteral("Nur zum Ansehen geöffnet"), QStringLiteral("Open for viewing only")));
        m_viewLabel->setToolTip(
            holder ? uiText(QStringLiteral("Zum Ändern hält das Projekt %1; hier wird nichts gespeichert."),
                            QStringLiteral("%1 holds the project for changes; nothing is saved here."))
                         .arg(holder->description())
                   : uiText(QStringLiteral("Hier wird nichts gespeichert. Kein anderes Fenster hält das Projekt mehr: "
                                           "öffnen Sie es erneut, um es zu ändern."),
                            QStringLiteral("Nothing is saved here. No other window holds the project any more: open "
                                           "it again to change it.")));
        m_viewLabel->setAccessibleName(m_viewLabel->text());
        m_viewLabel->setAccessibleDescription(m_viewLabel->toolTip());
    }
    m_viewLabel->setVisible(view);
    markTitle();
}

void ProjectGuard::showHeaderAccess(bool view)
{
    // The header tab says the header is edited there; in a view it is only shown.
    QLabel *label = m_w.LabelKopfbereich;
    const QString shown = uiText(QStringLiteral("Hier sehen Sie den Kopfbereich, der auf jeder Seite steht. Das Projekt "
                                                "ist nur zum Ansehen geöffnet: er kann hier nicht geändert werden."),
                                 QStringLiteral("Here you see the header that is shown on every page. The project is "
                                                "open for viewing only: it cannot be changed here."));
    if (view) {
        // Saves only when the label does not already show the view text, so a second call cannot
        // overwrite the saved text with the view text.
        if (label->text() != shown) {
            m_headerText = label->text(); // the translated text, back when the project is open for changes
            label->setText(shown);
        }
    } else if (!m_headerText.isEmpty()) {
        label->setText(m_headerText);
        m_headerText.clear();
    }
    label->setAccessibleName(label->text());
}

void ProjectGuard::markTitle()
{
    const QString title = m_w.windowTitle();
    // Example: "Site" in a view in English becomes "Site [read-only]"; open for changes the marker
    // is removed.
    const QString wanted = unmarked(title) + (projectReadOnly() ? uiText(kGermanMark, kEnglishMark) : QString());
    // Setting the title only when it differs stops windowTitleChanged from calling markTitle again
    // without end.
    if (wanted != title)
        m_w.setWindowTitle(wanted);
}

void ProjectGuard::comeToFront()
{
    // A minimized window is restored before it is raised.
    if (m_w.isMinimized())
        m_w.showNormal();
    m_w.show();
    m_w.raise();
    m_w.activateWindow();
    // A question open in this window stays in front of it.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

// ---- The main window's part of the project host ---------------------------------------------

ProjectInUseChoice Mainform::projectInUse(const QString &path, const ProjectHolder &holder)
{
    // The main window passes the project host's calls on to its guard.
    return m_guard->projectInUse(path, holder);
}

void Mainform::projectAccessChanged() { m_guard->showAccess(); }
