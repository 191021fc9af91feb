/*
 * Asks the user what to do when the project to be opened is held by another window of the program,
 * and hands back that choice. The constructor builds the message, a reason line and four buttons,
 * and enables switching only when the holder is known, runs on this host and has a contact. Every
 * button ends in finish, which stores the choice and closes the dialog. ask runs the dialog
 * modally and reads choice() afterwards. A failed switch leaves the dialog open with the reason
 * shown, so the user can still pick another button.
 */
#include "frmprojektbelegt.h"

#include "helpkey.h"
#include "projectdb.h"
#include "questionguard.h"
#include "setlanguage.h"
#include "uilanguage.h"
#include "windowcall.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// The wait passed to askWindowToFront for the other window's answer: three seconds longer than
// WindowCallServer::kShowMs.
constexpr int kAnswerMs = WindowCallServer::kShowMs + 3000;

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // An auto-default button becomes the default when it gets focus, so Enter would press
    // whichever button has focus. Turning it off keeps Enter on the button chosen with setDefault.
    b->setAutoDefault(false);
    return b;
}

// Drops each ampersand that marks a mnemonic. The lookahead spares the first of a doubled pair, so
// "Nur an&sehen (schreibgeschützt)" becomes "Nur ansehen (schreibgeschützt)" and "A && B" becomes
// "A & B".
QString withoutMnemonic(QString text) { return text.remove(QRegularExpression(QStringLiteral("&(?!&)"))); }
} // namespace

FrmProjektBelegt::FrmProjektBelegt(const QString &path, const ProjectHolder &holder, QWidget *parent)
    : QDialog(parent), m_holder(holder)
{
    setObjectName(QStringLiteral("FrmProjektBelegt"));
    setWindowTitle(QStringLiteral("Projekt bereits geöffnet"));
    setModal(true);

    lblMeldung = new QLabel(this);
    lblMeldung->setObjectName(QStringLiteral("lblMeldung"));
    // Plain text, so a path or user name containing "<" is shown as written and not read as
    // markup.
    lblMeldung->setTextFormat(Qt::PlainText);
    lblMeldung->setWordWrap(true);
    // Selectable and reachable with Tab, so the message can be read from the keyboard and its text
    // copied.
    lblMeldung->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lblMeldung->setFocusPolicy(Qt::StrongFocus);
    lblWechseln = new QLabel(this);
    lblWechseln->setObjectName(QStringLiteral("lblWechseln"));
    lblWechseln->setTextFormat(Qt::PlainText);
    lblWechseln->setWordWrap(true);

    cbWechseln = button(QStringLiteral("cbWechseln"), QStringLiteral("Zum anderen Fenster &wechseln"), this);
    cbAnderes = button(QStringLiteral("cbAnderes"), QStringLiteral("&Anderes Projekt öffnen …"), this);
    cbAnsehen = button(QStringLiteral("cbAnsehen"), QStringLiteral("Nur an&sehen (schreibgeschützt)"), this);
    cbAbbrechen = button(QStringLiteral("cbAbbrechen"), QStringLiteral("Abbrechen"), this);
    connect(cbWechseln, &QPushButton::clicked, this, &FrmProjektBelegt::cbWechseln_Click);
    connect(cbAnderes, &QPushButton::clicked, this, &FrmProjektBelegt::cbAnderes_Click);
    connect(cbAnsehen, &QPushButton::clicked, this, &FrmProjektBelegt::cbAnsehen_Click);
    connect(cbAbbrechen, &QPushButton::clicked, this, &FrmProjektBelegt::cbAbbrechen_Click);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {cbWechseln, cbAnderes, cbAnsehen, cbAbbrechen})
        buttons->addWidget(b);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(lblMeldung);
    outer->addWidget(lblWechseln);
    outer->addLayout(buttons);
    setMinimumWidth(480);

    Setlanguage(this);
    installHelpKey(this);
    lblMeldung->setText(projectInUseText(path, holder));
    // The other window can be asked to the front only where it listens for this user here.
    const bool reachable = holder.known() && holder.onThisHost() && !holder.contact.isEmpty();
    cbWechseln->setEnabled(reachable);
    if (!reachable)
        lblWechseln->setText(uiText(QStringLiteral("Zu diesem Fenster kann von hier aus nicht gewechselt werden."),
                                    QStringLiteral("That window cannot be switched to from here.")));
    lblWechseln->setVisible(!reachable);
    (reachable ? cbWechseln : cbAnsehen)->setDefault(true);
    (reachable ? cbWechseln : cbAnsehen)->setFocus();
    // This runs last, so the accessible names are built from the translated captions and from the
    // final message text.
    nameForScreenReaders();
}

void FrmProjektBelegt::nameForScreenReaders()
{
    setAccessibleName(windowTitle());
    lblMeldung->setAccessibleName(windowTitle());
    lblMeldung->setAccessibleDescription(lblMeldung->text());
    lblWechseln->setAccessibleName(lblWechseln->text());
    for (QPushButton *b : {cbWechseln, cbAnderes, cbAnsehen, cbAbbrechen}) {
        b->setAccessibleName(withoutMnemonic(b->text()));
        b->setAccessibleDescription(b->toolTip());
    }
}

ProjectInUseChoice FrmProjektBelegt::ask(QWidget *parent, const QString &path, const ProjectHolder &holder)
{
    QuestionGuard guard(parent);
    FrmProjektBelegt window(path, holder, parent);
    // Closing with Esc or the close box rejects without calling finish, so m_choice keeps its
    // initial Cancel.
    window.exec();
    return window.choice();
}

void FrmProjektBelegt::cbWechseln_Click()
{
    QString why;
    // On failure askWindowToFront leaves the reason in why. The switch button is then disabled,
    // the reason is shown and given to screen readers, and Enter moves to cbAnsehen.
    if (askWindowToFront(m_holder.contact, kAnswerMs, &why)) {
        finish(ProjectInUseChoice::SwitchedToOther);
        return;
    }
    cbWechseln->setEnabled(false);
    lblWechseln->setText(why);
    lblWechseln->setAccessibleName(why);
    lblWechseln->setVisible(true);
    cbAnsehen->setDefault(true);
    cbAnsehen->setFocus();
}

void FrmProjektBelegt::cbAnderes_Click() { finish(ProjectInUseChoice::OpenAnother); }

void FrmProjektBelegt::cbAnsehen_Click() { finish(ProjectInUseChoice::ReadOnly); }

void FrmProjektBelegt::cbAbbrechen_Click() { finish(ProjectInUseChoice::Cancel); }

void FrmProjektBelegt::finish(ProjectInUseChoice choice)
{
    m_choice = choice;
    // Only Cancel rejects; ask reads m_choice, not the result of exec.
    if (choice == ProjectInUseChoice::Cancel)
        reject();
    else
        accept();
}
