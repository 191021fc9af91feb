// The Help menu "?" of the main window: help page, start wizard, about box.
#include "mainform.h"

#include "assistent.h"
#include "frmabout.h"
#include "frmassistent.h"
#include "help.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>

// Each index is stored both as the action's "index" property and in its click lambda.
// HelpSub1_Click therefore receives it; index 2 is not used here.
void Mainform::buildHelpMenu()
{
    // HelpSub1 follows the hidden test item that stands first in the menu.
    const QList<QPair<int, QString>> items{{0, QStringLiteral("&Hilfe")},
                                           {1, QStringLiteral("-")},
                                           {3, QStringLiteral("Assistent")},
                                           {4, QStringLiteral("About GVR...")}};
    for (const auto &item : items) {
        // The "-" entry becomes a separator, which is named, numbered and connected like the other
        // entries.
        QAction *a = item.second == QLatin1String("-") ? Help1->addSeparator() : Help1->addAction(item.second);
        a->setObjectName(QStringLiteral("HelpSub1"));
        a->setProperty("index", item.first);
        HelpSub1 << a;
        const int index = item.first;
        connect(a, &QAction::triggered, this, [this, index] { HelpSub1_Click(index); });
    }
    // F1 goes to the first action, the help page at index 0.
    HelpSub1.first()->setShortcut(QKeySequence(Qt::Key_F1));
}

void Mainform::HelpSub1_Click(int index)
{
    // Index 1, the separator, and any other unknown index do nothing.
    switch (index) {
    case 0:
        ShowHelp(QString());
        break;
    case 3:
        FrmAssistent::zeigen(*this, false);
        break;
    case 4: {
        frmAbout box(this);
        box.exec();
        break;
    }
    default:
        break;
    }
}

void Mainform::showStartWizard()
{
    if (!Assistent::shownAtStart())
        return;
    // Pending events are handled first, then the wizard opens with true as its start flag.
    QCoreApplication::processEvents();
    FrmAssistent::zeigen(*this, true);
}
