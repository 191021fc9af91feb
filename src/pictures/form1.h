#pragma once

#include <QImage>
#include <QMainWindow>
#include <QPointF>

#include <functional>

class QAction;
class QMenu;
class QPushButton;

// A picture view of the imaging test window: shows its bitmap at natural size from the top
// left on its background colour, and, while the mouse drags, an outline drawn on screen only.
class PictureView : public QWidget
{
    Q_OBJECT
public:
    enum Shape { Ellipse = 0, Line = 1, Rectangle = 2 };

    explicit PictureView(QWidget *parent = nullptr);

    QImage bitmap;
    QColor background = Qt::lightGray;

    // The outline shown on screen while dragging; none when outlineShown is false.
    bool outlineShown = false;
    Shape outlineShape = Line;
    QPointF outlineFrom, outlineTo;

    // Draws shape between two points: for the ellipse and the rectangle the points span it,
    // the line runs from one to the other.
    static void drawShape(QPainter &painter, Shape shape, const QPointF &from, const QPointF &to);

signals:
    void pressed(const QPointF &position);
    void moved(const QPointF &position, Qt::MouseButtons buttons);
    void released(const QPointF &position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The imaging test window: buttons and menu items that load the sample pictures of the
// program folder's testbilder/, draw into and combine them, shapes drawn with the mouse, and a
// list of the program's layout files.
class Form1 : public QMainWindow
{
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

    PictureView *LEAD1 = nullptr;
    PictureView *LEAD2 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;
    QPushButton *Command5 = nullptr;
    QMenu *mnuTest = nullptr;
    QAction *mnu1 = nullptr;
    QAction *mnu2 = nullptr;

    // The folder of the sample pictures and the fixed test picture in it.
    QString sampleFolder() const { return m_sampleFolder; }
    void setSampleFolder(const QString &folder) { m_sampleFolder = folder; }
    QString testPicture() const;

    // The shape the next release draws (advanced on every press: line, rectangle, ellipse).
    PictureView::Shape shapeSelector() const { return m_shape; }

    // How a picture that cannot be loaded is reported (message 363 by default) and how the
    // layout list is shown (an OK box by default); tests put their own in.
    std::function<void(const QString &path, const QString &reason)> reportUnreadable;
    std::function<void(const QString &listing)> showListing;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void mnu1_Click();
    void mnu2_Click();

private:
    void LEAD1_MouseDown(const QPointF &position);
    void LEAD1_MouseMove(const QPointF &position, Qt::MouseButtons buttons);
    void LEAD1_MouseUp(const QPointF &position);
    // Loads a picture into view; false after reporting it when it cannot be read.
    bool loadInto(PictureView *view, const QString &path);
    void fitToBitmap(PictureView *view, int margin = 0);

    QString m_sampleFolder;
    QPointF m_start, m_current;
    PictureView::Shape m_shape = PictureView::Ellipse;
};
