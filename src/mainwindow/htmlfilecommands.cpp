/*
 * Creates hidden File-menu items that let the editor work on a free HTML file: new, open, save and
 * save as. m_fileShown records that such a file is in the editor. enterFile sets it after a new or
 * loaded document. leaveFile clears it once QuerySaveDocument lets the file go, then asks the
 * window to bring its page or header back. Before a new or opened file replaces the editor
 * content, clearEditor asks about a shown file, or otherwise leaves the decision to the window.
 * Read and write failures are reported by message and leave the editor as it was.
 */
#include "htmlfilecommands.h"

#include "editorcommands.h"
#include "globals.h"
#include "htmleditor.h"
#include "mainform.h"
#include "messages.h"
#include "prompter.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {

// The file could not be opened; the reason is inserted.
constexpr int kMsgOpenFailed = 332;
// The filter pair is chosen by the current interface language AktSprache.
QString htmlFilter()
{
    return inLanguage(AktSprache, QStringLiteral("HTML-Dateien (*.htm *.html);;Alle Dateien (*)"),
                      QStringLiteral("HTML files (*.htm *.html);;All files (*)"));
}

} // namespace

HtmlFileCommands::HtmlFileCommands(Mainform &window, EditorCommands &commands)
    : QObject(&window), m_w(window), m_commands(commands)
{
    QMenu *file = m_w.File;
    // For an empty menu value(0) yields null, and insertAction with a null position appends. So
    // the new items go either before the first existing entry or at the end.
    QAction *first = file->actions().value(0);
    auto item = [&](const QString &name, const QString &caption) {
        // A "-" caption makes a separator without text; it is still named, hidden and inserted
        // like the others.
        auto *a = caption == QLatin1String("-") ? new QAction(file) : new QAction(caption, file);
        a->setSeparator(caption == QLatin1String("-"));
        a->setObjectName(name);
        a->setVisible(false);
        file->insertAction(first, a);
        return a;
    };
    FileNew = item(QStringLiteral("FileNew"), QStringLiteral("&New HTML File"));
    FileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    FileNewSep1 = item(QStringLiteral("FileNewSep1"), QStringLiteral("-"));
    FileOpen = item(QStringLiteral("FileOpen"), QStringLiteral("&Open HTML File"));
    FileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    FileSave = item(QStringLiteral("FileSave"), QStringLiteral("&Save HTML File"));
    FileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    FileSaveAs = item(QStringLiteral("FileSaveAs"), QStringLiteral("Save HTML File &As..."));
    FileSep2 = item(QStringLiteral("FileSep2"), QStringLiteral("-"));

    // The Save item's enabled state is worked out again each time the File menu opens.
    connect(file, &QMenu::aboutToShow, this, &HtmlFileCommands::File_Click);
    connect(FileNew, &QAction::triggered, this, &HtmlFileCommands::FileNew_Click);
    connect(FileOpen, &QAction::triggered, this, &HtmlFileCommands::FileOpen_Click);
    connect(FileSave, &QAction::triggered, this, &HtmlFileCommands::FileSave_Click);
    connect(FileSaveAs, &QAction::triggered, this, &HtmlFileCommands::FileSaveAs_Click);
}

void HtmlFileCommands::File_Click()
{
    HtmlEditor *editor = m_w.editor();
    // Save needs a shown file that already has a path; a new document without one can only use
    // Save As.
    FileSave->setEnabled(m_fileShown && editor && !editor->CurrentDocumentPath().isEmpty());
}

bool HtmlFileCommands::clearEditor()
{
    // Every answer except cancel (0 no question, 1 saved, 7 not saved) lets the editor content be
    // replaced.
    if (m_fileShown)
        return QuerySaveDocument() != 2;
    return m_w.keepChangesBeforeLeaving(true);
}

void HtmlFileCommands::enterFile()
{
    m_fileShown = true;
    // Typing into a file is no change of the page.
    m_w.SeiteGeaendert = false;
    m_w.SeiteGeladen = false;
    UpdateEditorCaption();
}

void HtmlFileCommands::FileNew_Click()
{
    HtmlEditor *editor = m_w.editor();
    if (!editor || !clearEditor())
        return;
    editor->NewDocument();
    enterFile();
}

void HtmlFileCommands::FileOpen_Click()
{
    HtmlEditor *editor = m_w.editor();
    if (!editor)
        return;
    // The toolbar is reset before the question, so even a cancelled open resets it.
    m_commands.ResetEditorToolbar();
    if (!clearEditor())
        return;
    // The dialog starts in the current document's folder, or in the home folder when the document
    // has no path yet.
    const QString folder = editor->CurrentDocumentPath().isEmpty()
        ? QDir::homePath()
        : QFileInfo(editor->CurrentDocumentPath()).absolutePath();
    const QString path = prompter().openFileName(inLanguage(AktSprache, QStringLiteral("HTML-Datei öffnen"), QStringLiteral("Open HTML file")), folder, htmlFilter());
    if (path.isEmpty())
        return;
    // A file that cannot be read leaves the editor as it was.
    if (!editor->LoadDocument(path)) {
        GetMsg(kMsgOpenFailed, AktSprache.trimmed(), path + QStringLiteral(": ") + editor->fileError(),
               QStringLiteral("R"));
        return;
    }
    enterFile();
}

int HtmlFileCommands::QuerySaveDocument()
{
    HtmlEditor *editor = m_w.editor();
    if (!editor || !editor->IsDirty())
        return 0;
    // Message 10 asks whether to save. Yes saves to the current path, or goes through Save As when
    // the document has none.
    switch (GetMsg(10, AktSprache.trimmed())) {
    case MsgBox::Yes:
        // A failed or cancelled save counts as cancel (2), so the caller keeps the file in the
        // editor.
        return SaveDocumentFile(editor->CurrentDocumentPath().isEmpty()) ? 1 : 2;
    case MsgBox::No:
        return 7;
    default:
        return 2; // Cancel, or no box could be shown: the file stays
    }
}

bool HtmlFileCommands::SaveDocumentFile(bool saveAs)
{
    HtmlEditor *editor = m_w.editor();
    if (!editor)
        return false;
    m_commands.ResetEditorToolbar();
    QString path = editor->CurrentDocumentPath();
    if (saveAs) {
        path = prompter().saveFileName(inLanguage(AktSprache, QStringLiteral("HTML-Datei speichern unter"),
                                                  QStringLiteral("Save HTML file as")),
                                       path.isEmpty() ? QDir::homePath() + QStringLiteral("/neu.htm") : path, htmlFilter());
        if (path.isEmpty())
            return false; // cancelled: nothing saved, nothing to report
    } else if (path.isEmpty()) {
        return false;
    }
    if (!editor->SaveDocument(path)) {
        GetMsg(11, AktSprache.trimmed(), path + QStringLiteral(": ") + editor->fileError(), QStringLiteral("R"));
        return false;
    }
    // The window title follows the file only while a file is shown.
    if (m_fileShown)
        UpdateEditorCaption();
    return true;
}

void HtmlFileCommands::UpdateEditorCaption()
{
    const QString path = m_w.editor() ? m_w.editor()->CurrentDocumentPath() : QString();
    // For example, the path /home/u/a.htm gives the title "Paginedit - /home/u/a.htm"; no path
    // gives "Paginedit".
    m_w.setWindowTitle(path.isEmpty() ? QStringLiteral("Paginedit") : QStringLiteral("Paginedit - ") + path);
}

bool HtmlFileCommands::leaveFile()
{
    if (!m_fileShown)
        return true;
    // Only cancel (2) keeps the file; 0, 1 and 7 all end its use.
    if (QuerySaveDocument() == 2)
        return false;
    m_fileShown = false;
    m_w.reloadEditorContent();
    return true;
}
