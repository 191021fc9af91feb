#pragma once

// The search-and-replace window over the main window's HTML source box: finds the search
// text one occurrence at a time (letter case ignored, wrapping to the top) and replaces the
// selected occurrence. Modeless and above the other windows; "Schließen" only hides it.

#include <QWidget>

class Mainform;
class QLineEdit;
class QPushButton;

class FormSuchenErsetzen : public QWidget
{
    Q_OBJECT
public:
    explicit FormSuchenErsetzen(Mainform &window);

    QLineEdit *tbsuchen = nullptr;
    QLineEdit *tbersetzen = nullptr;
    QPushButton *cbsuchen = nullptr;
    QPushButton *cbersetzen = nullptr;
    QPushButton *cbschliessen = nullptr; // objectName "cbschließen"

    void cbsuchen_Click();
    void cbersetzen_Click();
    void cbschliessen_Click() { hide(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // QEvent::LanguageChange: the texts in the interface language now chosen.
    void changeEvent(QEvent *event) override;

private:
    Mainform &m_w;
};
