#pragma once

// The insert-table dialog: size, attributes and caption of a new table, inserted at the
// editor's selection when OK passes the checks.

#include <QDialog>

class HtmlEditor;
class QLabel;
class QLineEdit;
class QPushButton;

class InsertTableDlg : public QDialog
{
    Q_OBJECT
public:
    InsertTableDlg(HtmlEditor *editor, QWidget *parent = nullptr);

    QLabel *RowLabel = nullptr;
    QLineEdit *Rows = nullptr;
    QLabel *ColLabel = nullptr;
    QLineEdit *Cols = nullptr;
    QLabel *TableTagLabel = nullptr;
    QLineEdit *TableAttrs = nullptr;
    QLabel *CellTagLabel = nullptr;
    QLineEdit *CellAttrs = nullptr;
    QLabel *CaptionLabel = nullptr;
    QLineEdit *TableCaption = nullptr;
    QPushButton *OkCmd = nullptr;
    QPushButton *CancelCmd = nullptr;

    void OkCmd_Click();

private:
    HtmlEditor *m_editor;
};
