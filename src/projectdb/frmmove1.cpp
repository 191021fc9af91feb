/*
 * Builds the modal dialog for moving pages. A frame holds a bold source label, three radio options
 * (before, after, or below the target page) and a bold target label, and below it sit the Move and
 * Cancel buttons. The decisions live in m_logic: the form forwards each option change and each
 * button press to it, then copies its target id into the target label's "Tag" property. Form_Load,
 * run from the constructor once all widgets exist, fills the labels from the move globals and
 * checks the second option, and closing the window goes through the Cancel path.
 */
#include "frmmove1.h"

#include "globals.h"
#include "messages.h"
#include "movestate.h"
#include "helpkey.h"
#include "setlanguage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmMove1::frmMove1(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMove1"));
    setWindowTitle(QStringLiteral("Seite(n) verschieben"));
    setModal(true);

    fraMove = new QGroupBox(QStringLiteral("Seite"), this);
    fraMove->setObjectName(QStringLiteral("fraMove"));
    auto* inner = new QVBoxLayout(fraMove);
    auto makeLabel = [&](int index) {
        auto* l = new QLabel(fraMove);
        l->setObjectName(QStringLiteral("lblMove"));
        l->setProperty("index", index);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    static const char* const options[3] = {
        "verschieben vor die Seite (gleiche Ebene)",
        "verschieben hinter die Seite (gleiche Ebene)",
        "unterordnen unter die Seite (neue Ebene auf- machen, bei Knoten, neu an letzter Position)",
    };
    lblMove[0] = makeLabel(0);
    inner->addWidget(lblMove[0]);
    for (int i = 0; i < 3; ++i) {
        optMove[i] = new QRadioButton(QString::fromUtf8(options[i]), fraMove);
        optMove[i]->setObjectName(QStringLiteral("optMove"));
        optMove[i]->setProperty("index", i);
        inner->addWidget(optMove[i]);
        // toggled also fires for the option being unchecked; forwarding only when on is true gives
        // one optMove_Click per choice, with the option's index captured.
        connect(optMove[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optMove_Click(i);
        });
    }
    lblMove[1] = makeLabel(1);
    inner->addWidget(lblMove[1]);

    btnMove = new QPushButton(QStringLiteral("&Verschieben"), this);
    btnMove->setObjectName(QStringLiteral("btnMove"));
    btnMove->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnMove, &QPushButton::clicked, this, &frmMove1::btnMove_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmMove1::btnCancel_Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnMove);
    buttons->addWidget(btnCancel);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(fraMove);
    outer->addLayout(buttons);

    // Form_Load needs the widgets and the toggled connections above, since checking an option
    // there reaches optMove_Click.
    Form_Load();
}

void frmMove1::Form_Load()
{
    Setlanguage(this);
    installHelpKey(this);
    lblMove[0]->setText(MoveQuelleText);
    lblMove[0]->setProperty("Tag", DragQuelleId);
    lblMove[1]->setText(MoveZielText);
    lblMove[1]->setProperty("Tag", MoveZielId);
    // The logic is loaded before the option is checked, because setChecked(true) emits toggled and
    // so calls m_logic.optMove_Click(1) at once.
    m_logic.Form_Load();
    optMove[1]->setChecked(true);
    lblMove[1]->setProperty("Tag", m_logic.targetId());
}

void frmMove1::optMove_Click(int index)
{
    m_logic.optMove_Click(index);
    lblMove[1]->setProperty("Tag", m_logic.targetId());
}

void frmMove1::btnMove_Click()
{
    const MoveDialogLogic::Result r = m_logic.btnMove_Click();
    lblMove[1]->setProperty("Tag", m_logic.targetId());
    // StayOpen leaves the dialog up. Refused closes it through QDialog::reject rather than the
    // override, so the cancel logic does not run for it.
    if (r == MoveDialogLogic::Result::StayOpen)
        return;
    if (r == MoveDialogLogic::Result::Refused)
        QDialog::reject();
    else
        accept();
}

void frmMove1::btnCancel_Click()
{
    m_logic.btnCancel_Click();
    // The base class is called directly; calling reject() here would re-enter the override and
    // loop.
    QDialog::reject();
}

// Escape and the window's close button arrive here, so they run the same cancel logic as the
// button.
void frmMove1::reject()
{
    btnCancel_Click();
}
