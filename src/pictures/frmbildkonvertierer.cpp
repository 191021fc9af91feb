/*
 * Builds the stay-on-top please-wait window for picture conversions, with a label, a progress bar
 * and a cancel button. Whoever runs the job feeds setProgress and listens for cancelRequested. The
 * window starts and stops nothing itself.
 */
#include "frmbildkonvertierer.h"

#include "helpkey.h"
#include "setlanguage.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

frmBildkonvertierer::frmBildkonvertierer(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmBildkonvertierer"));
    setWindowTitle(QStringLiteral("Bitte warten. Bilder werden konvertiert."));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Bitte warten. Bilder werden konvertiert."));
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    cbabbrechen = new QPushButton(QStringLiteral("Abbrechen"));
    cbabbrechen->setObjectName(QStringLiteral("cbabbrechen"));
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(cbabbrechen, 0, Qt::AlignRight);
    // The button is disabled at the first click, so one cancel gives one request. Whoever shows
    // the window again must enable it again, as FrmFileScan::progressWindow does.
    connect(cbabbrechen, &QPushButton::clicked, this, [this] {
        cbabbrechen->setEnabled(false);
        emit cancelRequested();
    });
    installHelpKey(this);
    Setlanguage(this);
}

void frmBildkonvertierer::setProgress(int done, int total)
{
    // A total of zero would give the range 0..0, which QProgressBar shows as a busy indicator. A
    // maximum of at least 1 keeps it a plain bar: setProgress(0, 0) shows an empty bar.
    ProgressBar1->setMaximum(std::max(total, 1));
    ProgressBar1->setValue(done);
}
