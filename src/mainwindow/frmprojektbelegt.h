#pragma once

// The question "Projekt bereits geöffnet": the project to open is held for changes by another
// window of the program. It names the project and that window (process, computer, user, since
// when, as the project's lock tells) and offers what the user can do: go to that window (where
// it can be reached: on this computer, for this user), open another project, open this one as
// a view from which nothing is saved, or nothing. Modal; the texts of both languages are in
// data/sql/language/53_FrmProjektBelegt.sql.

#include "projecthost.h"
#include "projectlock.h"

#include <QDialog>

class QLabel;
class QPushButton;

class FrmProjektBelegt : public QDialog
{
    Q_OBJECT
public:
    FrmProjektBelegt(const QString &path, const ProjectHolder &holder, QWidget *parent = nullptr);

    // Shows the question and returns the choice (Cancel when the window is closed).
    static ProjectInUseChoice ask(QWidget *parent, const QString &path, const ProjectHolder &holder);

    ProjectInUseChoice choice() const { return m_choice; }

    QLabel *lblMeldung = nullptr;   // the project and its holder
    QLabel *lblWechseln = nullptr;  // why the other window cannot be reached, when it cannot
    QPushButton *cbWechseln = nullptr;
    QPushButton *cbAnderes = nullptr;
    QPushButton *cbAnsehen = nullptr;
    QPushButton *cbAbbrechen = nullptr;

    // The button handlers. cbWechseln asks the other window to the front; when it does not
    // come, the window says why and stays open.
    void cbWechseln_Click();
    void cbAnderes_Click();
    void cbAnsehen_Click();
    void cbAbbrechen_Click();

private:
    void finish(ProjectInUseChoice choice);
    // The names a screen reader gives the window's parts, from their translated texts.
    void nameForScreenReaders();

    ProjectHolder m_holder;
    ProjectInUseChoice m_choice = ProjectInUseChoice::Cancel;
};
