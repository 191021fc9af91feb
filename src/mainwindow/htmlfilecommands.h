#pragma once

// The File menu's HTML-file commands: the page editor edits a free HTML file on disk
// instead of a page (new, open, save, save as). Hidden in the window design; the window
// translation can show them.
//
// While a file is shown, nothing of the editor is stored into a page or the header: before a
// page or the header is shown again, the file's changes are saved or dropped as the user
// answers (message 10), and the page or header comes back into the editor.

#include <QObject>

class Mainform;
class EditorCommands;
class QAction;

class HtmlFileCommands : public QObject
{
    Q_OBJECT
public:
    HtmlFileCommands(Mainform &window, EditorCommands &commands);

    QAction *FileNew = nullptr;
    QAction *FileNewSep1 = nullptr;
    QAction *FileOpen = nullptr;
    QAction *FileSave = nullptr;
    QAction *FileSaveAs = nullptr;
    QAction *FileSep2 = nullptr;

    void File_Click();
    void FileNew_Click();
    void FileOpen_Click();
    void FileSave_Click() { SaveDocumentFile(false); }
    void FileSaveAs_Click() { SaveDocumentFile(true); }

    // The answer codes: 0 no question, 1 saved, 2 cancel (or the save failed), 7 do not save.
    int QuerySaveDocument();
    bool SaveDocumentFile(bool saveAs);
    void UpdateEditorCaption();

    bool fileShown() const { return m_fileShown; }
    // Ends the file's use before a page or the header is shown again. False (the file stays)
    // when the user cancels or the file's save fails.
    bool leaveFile();

private:
    // Saves or asks about the page (or header) or the file in the editor before another file.
    bool clearEditor();
    void enterFile();

    Mainform &m_w;
    EditorCommands &m_commands;
    bool m_fileShown = false;
};
