#pragma once

#include <QImage>

class Mainform;
class QLabel;
class QPushButton;

// The i-mode part of the main window: the head logo preview LEADimode (redrawn from the head
// text, the table colour and the menu text colour whenever one of them changes), the chooser
// of the head GIF (cbimodegifladen) and the button cbimode that opens the i-mode export
// window. Its controls are placed on the window's i-mode settings tab.
class ImodeHead
{
public:
    explicit ImodeHead(Mainform &window);

    // Draws the logo from the controls as they stand and shows it.
    void imodelogo();
    // The logo as last drawn (the picture the i-mode run writes for head type 0).
    QImage logo() const { return m_logo; }

    // "...": the open dialog for the head GIF; its path goes into Lblimodegif, the picture
    // into picImodeKopf ("Bitte Datei auswählen." and no picture when cancelled, no picture
    // and no message for a file that is no picture; a picture that cannot be read, as one too
    // large for the decode budget, is named in a box and in picImodeKopf).
    void cbimodegifladen_Click();
    // Shows the head picture at path in label reduced to the size it is shown at
    // (ImodeHeadPicture), or why it cannot be shown; nothing for no picture. The refusal, if any.
    static QString showHeadPicture(QLabel *label, const QString &path);
    // "i-mode": saves a changed page, then shows the i-mode export window.
    void cbimode_Click();

    QLabel *LEADimode = nullptr;
    QPushButton *cbimodegifladen = nullptr;
    QPushButton *cbimode = nullptr;

private:
    Mainform &m_w;
    QImage m_logo;
};
