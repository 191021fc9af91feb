#pragma once

#include <QWidget>

class QLabel;

// The splash window: a fixed picture with the program's version, on top of every window
// while the program starts. A click closes it.
class FrmStartbild : public QWidget
{
    Q_OBJECT
public:
    explicit FrmStartbild(QWidget *parent = nullptr);

    QLabel *labelversion = nullptr;

    // "Version <major>.<minor>.<revision>".
    static QString versionText();
    // The splash picture (the about box shows it too).
    static QPixmap picture();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
};
