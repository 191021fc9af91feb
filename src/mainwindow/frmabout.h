#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The about box: the program's title and version on the splash picture, and a button that
// starts a system-information program.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget *owner);

    QLabel *lblVersion = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;

    void cmdSysInfo_Click();
    // Starts the system-information program; message 28 when none is found or it cannot start.
    static void StartSysInfo();

private:
    void Form_Load();
};
