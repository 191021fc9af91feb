#pragma once

// The page-move dialog "Seite(n) verschieben", shown modally by the page tree's drop after
// it has set the move globals (movestate.h). It shows the logic of MoveDialogLogic.

#include "pagemove.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class frmMove1 : public QDialog {
    Q_OBJECT

public:
    explicit frmMove1(QWidget* parent = nullptr);

    QGroupBox* fraMove = nullptr;
    QLabel* lblMove[2] = { nullptr, nullptr };
    QRadioButton* optMove[3] = { nullptr, nullptr, nullptr };
    QPushButton* btnMove = nullptr;
    QPushButton* btnCancel = nullptr;

    void optMove_Click(int index);
    void btnMove_Click();
    void btnCancel_Click();

    // Esc is the cancel button.
    void reject() override;

private:
    void Form_Load();
    MoveDialogLogic m_logic;
};
