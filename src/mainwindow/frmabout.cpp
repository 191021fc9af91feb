/*
 * Builds the about dialog: the splash picture, a version label and the OK and system-information
 * buttons. Form_Load then sets the title, translates the dialog, installs the help key and only
 * after that fills in the version text. StartSysInfo is static, so it can start the
 * system-information program without a dialog.
 */
#include "frmabout.h"

#include "frmstartbild.h"
#include "globals.h"
#include "messages.h"
#include "prompter.h"
#include "helpkey.h"
#include "setlanguage.h"
#include "sysinfo.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

frmAbout::frmAbout(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAbout"));
    auto *v = new QVBoxLayout(this);
    auto *picture = new QLabel;
    picture->setObjectName(QStringLiteral("picIcon"));
    picture->setPixmap(FrmStartbild::picture());
    v->addWidget(picture);
    lblVersion = new QLabel(QStringLiteral("Version:"));
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    v->addWidget(lblVersion);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOK = new QPushButton(QStringLiteral("OK"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."));
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    v->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
    Form_Load();
}

void frmAbout::Form_Load()
{
    // User input is excluded, so no click reaches the dialog while it is still being filled.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    setWindowTitle(QStringLiteral("Info zu ") + programTitle());
    // The box takes the language the program runs in.
    Setlanguage(this);
    installHelpKey(this);
    // After the translation, which knows only the design text of the label.
    lblVersion->setText(FrmStartbild::versionText());
}

void frmAbout::cmdSysInfo_Click() { StartSysInfo(); }

void frmAbout::StartSysInfo()
{
    const QString program = SysInfo::findProgram();
    // An empty program path and a failed start both lead to message 28. startDetached lets the
    // program run on when the dialog closes.
    if (program.isEmpty() || !QProcess::startDetached(program, {}))
        GetMsg(28, AktSprache.trimmed());
}
