/*
 * Builds the insert-HTML dialog with a preset sample text, translated by Setlanguage and given the
 * help key. OK pastes the text over the editor's selection and accepts. Cancel rejects and gives
 * focus back to the editor.
 */
#include "inserthtmldlg.h"

#include "htmleditor.h"
#include "helpkey.h"
#include "setlanguage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

InsertHTMLDlg::InsertHTMLDlg(HtmlEditor *editor, QWidget *parent) : QDialog(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("InsertHTMLDlg"));
    setWindowTitle(QStringLiteral("Insert HTML"));
    Label1 = new QLabel(QStringLiteral("HTML source:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    HTMLText = new QLineEdit(QStringLiteral("<B> here's some <I>HTML</I></B>"), this);
    HTMLText->setObjectName(QStringLiteral("HTMLText"));
    HTMLText->setMinimumWidth(360);
    CmdOK = new QPushButton(QStringLiteral("OK"), this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdOK->setDefault(true);
    CmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CmdOK);
    buttons->addWidget(CmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(HTMLText);
    layout->addLayout(buttons);
    // Translation and the help key are set up after every child widget has been created and named.
    Setlanguage(this);
    installHelpKey(this);
    connect(CmdOK, &QPushButton::clicked, this, &InsertHTMLDlg::cmdOK_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &InsertHTMLDlg::CmdCancel_Click);
}

void InsertHTMLDlg::cmdOK_Click()
{
    // The HTML goes in as typed: markup is what this dialog is for.
    if (m_editor)
        m_editor->pasteHTML(HTMLText->text());
    accept();
}

void InsertHTMLDlg::CmdCancel_Click()
{
    // Focus goes back to the editor only on Cancel.
    reject();
    if (m_editor)
        m_editor->setEditorFocus();
}
