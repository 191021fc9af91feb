#pragma once

#include <QRect>

#include <QList>
#include <QObject>
#include <QWidget>

class Mainform;
class QFrame;
class QLabel;
class QLineEdit;

// The tab "Layout" of the main window beyond its plain settings boxes: the four layout
// previews with their click and hover reactions, colour picking, the base-layout choice with
// the groups each layout shows, the round-corner option and its preview, and the colour
// refresh farbenaktualisieren. The controls named by the program's texts are members of
// Mainform (or, for the preview elements, found by their objectNames).
class LayoutTab : public QObject
{
    Q_OBJECT
public:
    explicit LayoutTab(Mainform &window);

    // The widget that holds the four preview frames at one place.
    QWidget *buildPreviews();
    // Connects the tab's controls; called once the window's controls exist.
    void connectControls();

    // The colour refresh: previews, editor display, corner preview (in this order).
    void farbenaktualisieren();
    // Marks the caption Labelfarbe(index) (1 to 8) and unmarks the others.
    void farblabel(int index);
    // Colour picking for the colour field named field (compared without letter case).
    void pickColour(const QString &field);
    // The reactions of the base-layout list, the round-corner check box and the radius box.
    void ComboGrundlayout_Click();
    void CheckRundeEcke_Click();
    void tbradius_Change();
    // Applies the shown groups again (after the window translation changed visible states and
    // captions).
    void reapply();
    // Fits the preview captions to their text and to the block each lies on.
    void fitCaptions();

    // The preview frames: frmhintergrund, frmVorschauTablaschen, FrmVorschauOhneAlles,
    // FrmVorschaubenutzerdefiniert.
    QList<QWidget *> frames() const { return m_frames; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *element(QWidget *frame, const QString &name, int index, const QString &text, int left, int top, int width,
                    int height);
    void applyGroups(int index);
    void paintPreviews();
    QLineEdit *field(const QString &name) const;
    // The place of the block a caption lies on (the frame where it lies on none).
    QRect groundOf(const QLabel *caption) const;

    Mainform &m_w;
    QList<QWidget *> m_frames;
    QList<QLabel *> m_elements;
    int m_lastChoice = -1;
};
