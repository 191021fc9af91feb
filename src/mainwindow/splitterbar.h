#pragma once

#include <QFrame>

// The splitter bar between the tree pane and the editor pane. It reports the drag; the
// window moves the drag marker and lays the panes out when the button is released.
class SplitterBar : public QFrame
{
    Q_OBJECT
public:
    explicit SplitterBar(QWidget *parent = nullptr);

signals:
    void dragStarted();
    // x: the mouse position relative to the bar, in pixels.
    void dragMoved(int x);
    void dragEnded();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_dragging = false;
};
