#pragma once

#include <QWidget>

class QLineEdit;

// The spin button beside a text box: up and down arrows that step the number in the box
// within a range (the box itself can still be typed into freely).
class UpDown : public QWidget
{
    Q_OBJECT
public:
    UpDown(QLineEdit *buddy, int min, int max, int increment, QWidget *parent = nullptr);
    // Steps the buddy's number by one increment up (+1) or down (-1), kept in the range.
    void step(int direction);

private:
    QLineEdit *m_buddy;
    int m_min, m_max, m_increment;
};
