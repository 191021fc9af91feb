/*
 * The thumbnail and shadow commands of the vok menu and the picture toolbar. MakeThumbs builds a
 * table of thumbnails for a page's children and puts it into the editor. allevorschaubilderneu
 * reruns it for each page whose stored HTML has a thumbnail element, saving each one, and
 * MakeShadows runs the page shadow maker on the editor. Long runs show the busy cursor and a
 * frmBildkonvertierer window held in m_worker. WorkerWindow lets only the outermost command own
 * that window, so MakeThumbs called from allevorschaubilderneu reuses the one already open.
 * Failures are collected as lines and shown together at the end.
 */
#include "thumbnailcommands.h"

#include "exportfolder.h"
#include "frmbildkonvertierer.h"
#include "globals.h"
#include "htmleditor.h"
#include "mainform.h"
#include "messages.h"
#include "pageshadows.h"
#include "picturetoolbar.h"
#include "projectdb.h"
#include "prompter.h"
#include "thumbeditor.h"
#include "thumbnail.h"
#include "thumbtable.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>

namespace {

constexpr int kMsgNotInHeader = 360;
constexpr int kMsgBadThumbSize = 361;
constexpr int kMsgItemsFailed = 362;

// The hourglass while a command runs.
struct BusyCursor {
    // The cursor is restored on any exit from the enclosing block, early returns included.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The please-wait window frmBildkonvertierer while thumbnail tables are built: shown modeless by
// the outermost command and unloaded when that command ends, whichever way it ends, before its
// messages. Building a table cannot be cancelled half-way, so the window offers no cancel.
class WorkerWindow
{
public:
    // m_owner is true only when the slot is empty, that is, when no outer command holds a window.
    // A nested instance leaves both the slot and the window alone.
    WorkerWindow(QPointer<frmBildkonvertierer> &slot, QWidget *owner) : m_slot(slot), m_owner(!slot)
    {
        if (!m_owner)
            return;
        slot = new frmBildkonvertierer(owner);
        slot->cbabbrechen->hide();
        // A range of 0 to 0 turns the bar into a busy indicator without a count.
        slot->ProgressBar1->setRange(0, 0);
        slot->show();
        slot->raise();
        // Lets the window paint before the work blocks the event loop. User input is not processed
        // here, so no other command can start in between.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~WorkerWindow()
    {
        // The QPointer is null if the window was already deleted, and the owner then deletes
        // nothing. Deleting the window also clears the slot, so the next command creates a fresh
        // one.
        if (m_owner && m_slot)
            delete m_slot.data();
    }
    WorkerWindow(const WorkerWindow &) = delete;
    WorkerWindow &operator=(const WorkerWindow &) = delete;

private:
    // A reference to the command's m_worker, so the nested check and the clearing work on the
    // shared slot.
    QPointer<frmBildkonvertierer> &m_slot;
    bool m_owner;
};

void plainBox(const QString &text, const QString &title, int style = MsgBox::OkOnly)
{
    MessageBoxRequest request;
    request.text = text;
    request.title = title;
    request.style = style;
    prompter().messageBox(request);
}

void listFailures(const QStringList &lines)
{
    // Nothing is shown when there are no failures. Otherwise the lines go into one message, each
    // on its own line after a leading line break.
    if (!lines.isEmpty())
        GetMsg(kMsgItemsFailed, AktSprache.trimmed(), QStringLiteral("\n") + lines.join(QLatin1Char('\n')), QStringLiteral("R"));
}

QAction *menuItem(QMenu *menu, const QString &caption, const QString &name, int index = -1)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    // The index is stored as a dynamic property "index"; -1 leaves the property unset.
    if (index >= 0)
        a->setProperty("index", index);
    return a;
}

} // namespace

ThumbnailCommands::ThumbnailCommands(Mainform &window)
    : QObject(&window), m_w(window)
{
    // voksub3 and voksub4 share the object name "voksub" and differ in their "index" property. The
    // menu item voksub3 and the toolbar button vok_thumbs both run voksub3_Click.
    voksub3 = menuItem(m_w.vok, QStringLiteral("Thumbnails"), QStringLiteral("voksub"), 3);
    voksub4 = menuItem(m_w.vok, QStringLiteral("alle Vorschaubilder aktualisieren"), QStringLiteral("voksub"), 4);
    mnuvokSchatten = menuItem(m_w.vok, QStringLiteral("erzeuge Schatten für Bilder der Seite"), QStringLiteral("mnuvokSchatten"));
    vok_thumbs = addPictureButton(m_w, QStringLiteral("vok_thumbs"), QStringLiteral("Vorschaubilder"),
                                  QStringLiteral("Vorschaubilder der Unterseiten"), QStyle::SP_FileDialogDetailedView);
    connect(voksub3, &QAction::triggered, this, &ThumbnailCommands::voksub3_Click);
    connect(vok_thumbs, &QAction::triggered, this, &ThumbnailCommands::voksub3_Click);
    connect(voksub4, &QAction::triggered, this, &ThumbnailCommands::allevorschaubilderneu);
    connect(mnuvokSchatten, &QAction::triggered, this, &ThumbnailCommands::MakeShadows);
}

frmBildkonvertierer *ThumbnailCommands::worker() const { return m_worker; }

void ThumbnailCommands::showEditorTab()
{
    if (m_w.tabHtml->currentIndex() != 0)
        m_w.tabHtml->setCurrentIndex(0);
}

void ThumbnailCommands::setStatus(const QString &text)
{
    // Writes only when the status bar has a third panel. repaint draws the panel at once, because
    // the event loop does not run while a table is being built.
    if (m_w.StatusBar1.size() >= 3) {
        m_w.StatusBar1.at(2)->setText(text);
        m_w.StatusBar1.at(2)->repaint();
    }
}

bool ThumbnailCommands::MakeThumbs(const QString &pageId)
{
    // An empty pageId means a menu call: the page in the editor is used, and the failure list and
    // the note are shown. allevorschaubilderneu passes ids and shows its own summary.
    const bool interactive = pageId.isEmpty();
    if (m_w.kopfModus()) {
        GetMsg(kMsgNotInHeader, AktSprache.trimmed());
        return false;
    }
    const QString id = interactive ? m_w.AktSeitenKey.mid(1) : pageId;
    // Without a page id or an open project database, the command returns false without a message.
    if (id.isEmpty() || !dbProjekt().isValid())
        return false;
    const std::optional<int> size = thumbnailSize(m_w.tbVorschauBreite->text());
    // Width text that is not a valid size is shown in the message, and nothing in the editor
    // changes.
    if (!size) {
        GetMsg(kMsgBadThumbSize, AktSprache.trimmed(), m_w.tbVorschauBreite->text(), QStringLiteral("R"));
        return false;
    }
    showEditorTab();

    ThumbTableResult result;
    {
        BusyCursor busy;
        const QString working = inLanguage(AktSprache, QStringLiteral("Vorschaubilder werden generiert ... "),
                                           QStringLiteral("Making thumbnails ... "));
        setStatus(working);
        WorkerWindow worker(m_worker, &m_w);
        ThumbTableOptions options;
        options.cellsPerRow = m_w.tbVorschauAnzahl->text();
        options.withTitle = m_w.OptionVorschauMitTitel->isChecked();
        // The last checked page type option wins, and button t gives type t+1. When no option is
        // checked, parentType keeps its default.
        for (int t = 0; t < m_w.opseitentyp.size(); ++t)
            if (m_w.opseitentyp.at(t)->isChecked())
                options.parentType = t + 1;
        options.basisUrl = m_w.tbbasisurl->toPlainText();
        makeDefaultExportFolder(AktExportpfad); // the new project's folder, made when first needed
        options.exportFolder = AktExportpfad;
        const bool renew = m_w.CheckVorschauBilderNeu->isChecked();
        const int thumbSize = *size;
        // The id "00" is passed to thumbChildren as an empty id; any other id is passed as it is.
        result = buildThumbTable(thumbChildren(id == QLatin1String("00") ? QString() : id), options,
                                 [&](const QString &source) {
                                     // The status shows the working text followed by the picture's
                                     // file name: for "/x/a.jpg" it reads "Making thumbnails ...
                                     // a.jpg".
                                     setStatus(working + source.section(QLatin1Char('/'), -1));
                                     return MakeThumbnail(source, thumbSize, renew);
                                 });
        // The table replaces the editor content at the insertion point that putThumbTable uses,
        // and the page is only marked as changed; saving is left to the caller.
        putThumbTable(*m_w.editor(), result.table);
        m_w.SeiteGeaendert = true;
        setStatus(QString());
    }
    if (interactive) {
        listFailures(result.problems);
        if (m_w.CheckVorschauMeldung->isChecked())
            plainBox(inLanguage(AktSprache,
                                QStringLiteral("Hinweis: Änderungen an den untergeordneten Seiten werden NICHT in die "
                                               "Thumbnails übernommen. Erstellen Sie bitte ggf. die Thumbnails neu."),
                                QStringLiteral("Note: changes to the sub-pages do NOT reach the thumbnails. Please make "
                                               "the thumbnails again when needed.")),
                     QString());
    }
    return true;
}

void ThumbnailCommands::allevorschaubilderneu()
{
    MessageBoxRequest ask;
    ask.text = inLanguage(AktSprache, QStringLiteral("Sollen jetzt alle Vorschaubilder aktualisiert werden?"),
                          QStringLiteral("Refresh all thumbnails now?"));
    ask.title = inLanguage(AktSprache, QStringLiteral("Vorschaubilder"), QStringLiteral("Thumbnails"));
    ask.style = MsgBox::YesNo | MsgBox::Question;
    // The question is asked first, but a changed page is saved before a No answer is honoured. If
    // saving fails, the command stops whatever the answer was.
    const int answer = prompter().messageBox(ask);
    if (m_w.SeiteGeaendert && !m_w.SavePage(m_w.AktSeitenKey))
        return; // the page stays in the editor, changed; SavePage said why
    if (answer != MsgBox::Yes)
        return;
    if (m_w.kopfModus()) {
        GetMsg(kMsgNotInHeader, AktSprache.trimmed());
        return;
    }

    QStringList failed;
    const QString shownId = m_w.AktSeitenKey.mid(1);
    {
        BusyCursor busy;
        WorkerWindow worker(m_worker, &m_w);
        for (const PageRecord &page : allPages()) {
            // Pages whose stored HTML has no thumbnail element are skipped, and a page without
            // HTML counts as empty.
            if (!hasThumbElement(page.html.value_or(QString())))
                continue;
            // Each page is loaded into the editor, because MakeThumbs works on the editor's
            // document. A page for which MakeThumbs fails is listed and not saved.
            m_w.LoadPage(nullptr, page.id);
            if (!MakeThumbs(page.id)) {
                failed << inLanguage(AktSprache, QStringLiteral("%1 (%2): keine Tabelle"), QStringLiteral("%1 (%2): no table"))
                              .arg(page.ueberschrift, page.id);
                continue;
            }
            // SavePage takes the key form with an "@" before the id, while LoadPage takes the bare
            // id.
            if (!m_w.SavePage(QStringLiteral("@") + page.id))
                failed << inLanguage(AktSprache, QStringLiteral("%1 (%2): nicht gespeichert"), QStringLiteral("%1 (%2): not saved"))
                              .arg(page.ueberschrift, page.id);
        }
        // Afterwards the page shown before is loaded again, or "00" when there was none. This
        // happens inside the block, while the worker window is still open.
        m_w.LoadPage(nullptr, shownId.isEmpty() ? QStringLiteral("00") : shownId);
    }
    if (failed.isEmpty())
        plainBox(inLanguage(AktSprache, QStringLiteral("Fertig! Es wurden alle Vorschaubilder aktualisiert."),
                            QStringLiteral("Done! All thumbnails were refreshed.")),
                 QString());
    else
        listFailures(failed);
}

void ThumbnailCommands::MakeShadows()
{
    showEditorTab();
    PageShadowsResult result;
    {
        BusyCursor busy;
        makeDefaultExportFolder(AktExportpfad);
        // The trimmed background text and the export folder go to the shadow maker, and its
        // progress texts go to the status panel.
        result = ::MakeShadows(*m_w.editor(), m_w.tbhintergrund->text().trimmed(), AktExportpfad,
                               [this](const QString &s) { setStatus(s); });
    }
    // A refusal is shown on its own, and no problems are listed after it.
    if (!result.refused.isEmpty()) {
        listFailures({result.refused});
        return;
    }
    // The page is marked as changed only when at least one picture was changed.
    if (result.changed > 0)
        m_w.SeiteGeaendert = true;
    listFailures(result.problems);
}
