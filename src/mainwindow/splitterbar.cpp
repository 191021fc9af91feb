/*
 * Turns a press, the moves that follow it and the release into drag signals. m_dragging keeps a
 * release without a matching press on the bar from being reported.
 */
#include "splitterbar.h"

#include <QMouseEvent>

SplitterBar::SplitterBar(QWidget *parent) : QFrame(parent)
{
    setCursor(Qt::SplitHCursor);
}

void SplitterBar::mousePressEvent(QMouseEvent *)
{
    m_dragging = true;
    emit dragStarted();
}

void SplitterBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        emit dragMoved(int(event->position().x()));
}

void SplitterBar::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    emit dragEnded();
}
