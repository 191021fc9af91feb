#pragma once

// The insert-HTML dialog: a piece of HTML pasted over the editor's selection.

#include <QDialog>

class HtmlEditor;
class QLabel;
class QLineEdit;
class QPushButton;

class InsertHTMLDlg : public QDialog
{
    Q_OBJECT
public:
    InsertHTMLDlg(HtmlEditor *editor, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *HTMLText = nullptr;
    QPushButton *CmdOK = nullptr;
    QPushButton *CmdCancel = nullptr;

    void cmdOK_Click();
    void CmdCancel_Click();

private:
    HtmlEditor *m_editor;
};
