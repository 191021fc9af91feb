/*
 * A test window with two picture views, LEAD1 at 320×240 and LEAD2 at 160×120. PictureView paints
 * its background, its bitmap at the top-left and, while outlineShown is set, an inverted outline;
 * it only reports mouse events as signals. Form1's buttons and menu items load sample pictures
 * from the program's testbilder folder into the views' bitmaps and draw on them. Drags on LEAD1
 * preview a line, rectangle or ellipse and then paint it. Load failures go through
 * reportUnreadable and the layout-file listing through showListing, both set in the constructor.
 */
#include "form1.h"

#include "accessiblenames.h"
#include "apppaths.h"
#include "globals.h"
#include "imaging.h"
#include "layoutlisting.h"
#include "messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kMessageUnreadable = 363;

// The normalised rectangle between two corners given in any order: (10,40) and (30,20) give x 10,
// y 20, 20 wide and 20 high.
QRectF spanned(const QPointF &a, const QPointF &b)
{
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

QImage resized(const QImage &image, const QSize &size)
{
    // A null image or an empty target size returns the image unchanged rather than scaling it to
    // nothing.
    if (image.isNull() || size.isEmpty())
        return image;
    // The image is stretched to the target size, so its proportions can change.
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

PictureView::PictureView(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(false);
    // paintEvent fills the whole rectangle itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureView::drawShape(QPainter &painter, Shape shape, const QPointF &from, const QPointF &to)
{
    switch (shape) {
    case Line:
        painter.drawLine(from, to);
        break;
    case Rectangle:
        painter.drawRect(spanned(from, to));
        break;
    case Ellipse:
        painter.drawEllipse(spanned(from, to));
        break;
    }
}

void PictureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The background goes down first, so any room beyond the bitmap (for example after Command2
    // enlarges the view) shows that colour.
    painter.fillRect(rect(), background);
    if (!bitmap.isNull())
        painter.drawImage(QPoint(0, 0), bitmap);
    if (outlineShown) {
        // Inverted like a rubber band, so the outline shows on any picture.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        drawShape(painter, outlineShape, outlineFrom, outlineTo);
    }
}

void PictureView::mousePressEvent(QMouseEvent *event)
{
    emit pressed(event->position());
}

void PictureView::mouseMoveEvent(QMouseEvent *event)
{
    emit moved(event->position(), event->buttons());
}

void PictureView::mouseReleaseEvent(QMouseEvent *event)
{
    emit released(event->position());
}

Form1::Form1(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    m_sampleFolder = AppPaths::programFolder() + QStringLiteral("/testbilder");

    mnuTest = menuBar()->addMenu(QStringLiteral("Test"));
    mnuTest->setObjectName(QStringLiteral("mnuTest"));
    mnu1 = mnuTest->addAction(QStringLiteral("1"));
    mnu1->setObjectName(QStringLiteral("mnu1"));
    mnu2 = mnuTest->addAction(QStringLiteral("2"));
    mnu2->setObjectName(QStringLiteral("mnu2"));
    connect(mnu1, &QAction::triggered, this, &Form1::mnu1_Click);
    connect(mnu2, &QAction::triggered, this, &Form1::mnu2_Click);

    auto *central = new QWidget;
    auto *column = new QVBoxLayout(central);
    auto *buttons = new QHBoxLayout;
    // Each button goes into the top row and is connected to its slot by member pointer.
    const auto button = [&](const QString &name, const QString &caption, void (Form1::*slot)()) {
        auto *b = new QPushButton(caption);
        b->setObjectName(name);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("laden"), &Form1::Command1_Click);
    Command2 = button(QStringLiteral("Command2"), QStringLiteral("x"), &Form1::Command2_Click);
    Command3 = button(QStringLiteral("Command3"), QStringLiteral("x"), &Form1::Command3_Click);
    Command4 = button(QStringLiteral("Command4"), QStringLiteral("x"), &Form1::Command4_Click);
    Command5 = button(QStringLiteral("Command5"), QStringLiteral("finde xml"), &Form1::Command5_Click);
    // Accessible names are given to the buttons whose caption is only "x".
    setControlName(Command2, QStringLiteral("Bildfläche vergrößern"), QStringLiteral("Enlarge the picture area"));
    setControlName(Command3, QStringLiteral("Schrift mit Bildfüllung zeichnen"),
                   QStringLiteral("Draw lettering filled with a picture"));
    setControlName(Command4, QStringLiteral("Rechteck zeichnen"), QStringLiteral("Draw a rectangle"));
    buttons->addStretch();
    column->addLayout(buttons);

    auto *views = new QWidget;
    auto *row = new QHBoxLayout(views);
    LEAD1 = new PictureView;
    LEAD1->setObjectName(QStringLiteral("LEAD1"));
    LEAD1->setFixedSize(320, 240);
    LEAD2 = new PictureView;
    LEAD2->setObjectName(QStringLiteral("LEAD2"));
    LEAD2->setFixedSize(160, 120);
    row->addWidget(LEAD1, 0, Qt::AlignTop);
    row->addWidget(LEAD2, 0, Qt::AlignTop);
    row->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidget(views);
    scroll->setWidgetResizable(true);
    column->addWidget(scroll, 1);
    setCentralWidget(central);
    resize(720, 480);

    connect(LEAD1, &PictureView::pressed, this, &Form1::LEAD1_MouseDown);
    connect(LEAD1, &PictureView::moved, this, &Form1::LEAD1_MouseMove);
    connect(LEAD1, &PictureView::released, this, &Form1::LEAD1_MouseUp);

    // Both hooks are checked before each call, so either may be cleared without breaking loadInto
    // or Command5_Click.
    reportUnreadable = [](const QString &path, const QString &reason) {
        // The path is reported with the loader's reason in parentheses, in the language held in
        // AktSprache.
        GetMsg(kMessageUnreadable, AktSprache, path + QStringLiteral(" (") + reason + QLatin1Char(')'),
               QStringLiteral("R"));
    };
    showListing = [this](const QString &listing) {
        QMessageBox::information(this, windowTitle(), listing, QMessageBox::Ok);
    };
}

QString Form1::testPicture() const
{
    return m_sampleFolder + QStringLiteral("/schaukeln.jpg");
}

bool Form1::loadInto(PictureView *view, const QString &path)
{
    Imaging::Loaded loaded = Imaging::load(path);
    // On failure the view's bitmap is left as it was.
    if (!loaded.ok()) {
        if (reportUnreadable)
            reportUnreadable(path, loaded.error);
        return false;
    }
    view->bitmap = loaded.image.convertToFormat(QImage::Format_RGB32);
    return true;
}

void Form1::fitToBitmap(PictureView *view, int margin)
{
    // A null bitmap leaves the size alone; otherwise the view is the bitmap plus the margin each
    // way, so 640×480 with margin 20 becomes 660×500.
    if (!view->bitmap.isNull())
        view->setFixedSize(view->bitmap.size() + QSize(margin, margin));
}

void Form1::Command1_Click()
{
    const QString path = testPicture();
    LEAD1->setVisible(true);
    if (loadInto(LEAD1, path))
        fitToBitmap(LEAD1);
    // The tooltip shows the path even when loading failed.
    LEAD1->setToolTip(path);
    LEAD1->update();
}

void Form1::Command2_Click()
{
    // The view grows by 100 pixels each way per click while the bitmap keeps its size, so the new
    // room shows the white background.
    LEAD1->setFixedSize(LEAD1->size() + QSize(100, 100));
    LEAD1->background = Qt::white;
    LEAD1->update();
}

void Form1::Command3_Click()
{
    const bool first = loadInto(LEAD1, m_sampleFolder + QStringLiteral("/image1.jpg"));
    const bool second = loadInto(LEAD2, m_sampleFolder + QStringLiteral("/ulay1.bmp"));
    // Drawing needs both pictures; otherwise the views are only repainted, resized and given
    // Command4's rectangle.
    if (first && second) {
        // The text box runs from (50,50) to the view's bottom right, so a 320×240 view gives
        // 270×190 and a font of 47 pixels.
        const QRect textRect(50, 50, std::max(1, LEAD1->width() - 50), std::max(1, LEAD1->height() - 50));
        // LEAD2's picture is stretched to the box, so the fill brush, anchored at the box's
        // corner, covers the text area once.
        LEAD2->bitmap = resized(LEAD2->bitmap, textRect.size());
        // White text with a black shadow 5 pixels down and right, filled with LEAD2's picture.
        QPainter painter(&LEAD1->bitmap);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(std::max(8, textRect.height() / 4));
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The black shadow is drawn first, 5 pixels down and right, so the filled text lies over
        // it.
        painter.drawText(textRect.translated(5, 5), Qt::AlignCenter, QStringLiteral("LEADTOOLS"));
        QPainterPath text;
        const QFontMetrics metrics(font);
        const QString caption = QStringLiteral("LEADTOOLS");
        const QRect bounds = metrics.boundingRect(textRect, Qt::AlignCenter, caption);
        // addText places text by its baseline, so the top of the centred bounds plus the ascent
        // lines the filled text up with the unshifted centred position.
        text.addText(bounds.left(), bounds.top() + metrics.ascent(), font, caption);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(QBrush(LEAD2->bitmap));
        painter.setBrushOrigin(textRect.topLeft());
        painter.drawPath(text);
    }
    LEAD1->update();
    LEAD2->update();
    // The bitmap is scaled to the view after painting, and Command4 then draws its rectangle on
    // top.
    LEAD1->bitmap = resized(LEAD1->bitmap, LEAD1->size());
    Command4_Click();
}

void Form1::Command4_Click()
{
    if (!LEAD1->bitmap.isNull()) {
        QPainter painter(&LEAD1->bitmap);
        painter.setPen(QPen(Qt::red, 2, Qt::SolidLine));
        painter.setBrush(QBrush(Qt::green, Qt::SolidPattern));
        // The rectangle starts 200 pixels left of LEAD1's right edge; its height comes from
        // LEAD2's height, so 120 gives 20.
        painter.drawRect(QRect(LEAD1->width() - 200, 100, 200, LEAD2->height() - 100));
    }
    LEAD1->update();
}

void Form1::Command5_Click()
{
    // An empty listing shows nothing.
    const QString listing = layoutFileListing(AppPaths::programFolder() + QStringLiteral("/xml"));
    if (listing.isEmpty())
        return;
    if (showListing)
        showListing(listing);
}

void Form1::mnu1_Click()
{
    // LEAD2 becomes a black square as wide as LEAD1, which is passed to Imaging::combine with the
    // matching top-left square of LEAD1's picture.
    const int side = LEAD1->width();
    QImage square(side, side, QImage::Format_RGB888);
    square.fill(Qt::black);
    LEAD2->bitmap = square;
    if (loadInto(LEAD1, testPicture()))
        Imaging::combine(LEAD1->bitmap, QRect(0, 0, side, side), LEAD2->bitmap);
    LEAD1->update();
    LEAD2->update();
}

void Form1::mnu2_Click()
{
    // The wait cursor is restored on both the success and the failure path.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (loadInto(LEAD1, testPicture())) {
        fitToBitmap(LEAD1, 20);
        // copy() keeps LEAD2's bitmap apart from the painting that follows on LEAD1's.
        LEAD2->bitmap = LEAD1->bitmap.copy();
        LEAD2->update();
        LEAD1->bitmap = resized(LEAD1->bitmap, LEAD1->size());
        {
            QPainter painter(&LEAD1->bitmap);
            // Eleven 60×40 rectangles, each 12 pixels right, 8 down and 10 darker than the last,
            // from (255,192,192) to (155,92,92).
            int red = 255, green = 192, blue = 192;
            for (int i = 0; i < 11; ++i) {
                const QColor colour(red, green, blue);
                painter.setPen(colour);
                painter.setBrush(colour);
                painter.drawRect(10 + i * 12, 10 + i * 8, 60, 40);
                red = std::max(0, red - 10);
                green = std::max(0, green - 10);
                blue = std::max(0, blue - 10);
            }
            painter.setPen(Qt::blue);
            painter.setBrush(Qt::blue);
            // Both boxes sit 70 pixels from the right edge of the resized bitmap.
            painter.drawRect(LEAD1->bitmap.width() - 70, 10, 60, 40);
            painter.setPen(Qt::yellow);
            painter.setBrush(Qt::yellow);
            painter.drawRect(LEAD1->bitmap.width() - 70, 60, 60, 40);
            // The untouched copy laid back over half transparent.
            painter.setOpacity(0.5);
            painter.drawImage(QPoint(0, 0), LEAD2->bitmap);
        }
    }
    LEAD1->update();
    QApplication::restoreOverrideCursor();
}

void Form1::LEAD1_MouseDown(const QPointF &position)
{
    m_start = position;
    m_current = position;
    // Each press moves to the next shape in the cycle Line, Rectangle, Ellipse, so consecutive
    // drags draw different shapes.
    m_shape = m_shape == PictureView::Ellipse ? PictureView::Line
              : m_shape == PictureView::Line  ? PictureView::Rectangle
                                              : PictureView::Ellipse;
}

void Form1::LEAD1_MouseMove(const QPointF &position, Qt::MouseButtons buttons)
{
    // Moves without the left button held show no outline.
    if (!(buttons & Qt::LeftButton))
        return;
    m_current = position;
    // The outline lives on the view, and paintEvent draws it inverted until the release.
    LEAD1->outlineShown = true;
    LEAD1->outlineShape = m_shape;
    LEAD1->outlineFrom = m_start;
    LEAD1->outlineTo = m_current;
    LEAD1->update();
}

void Form1::LEAD1_MouseUp(const QPointF &position)
{
    // The outline is dropped and the shape is painted into the bitmap for good with a horizontal
    // hatch fill; without a bitmap the release only clears the outline.
    LEAD1->outlineShown = false;
    if (!LEAD1->bitmap.isNull()) {
        QPainter painter(&LEAD1->bitmap);
        painter.setPen(QPen(Qt::red, 2, Qt::SolidLine));
        painter.setBrush(QBrush(Qt::green, Qt::HorPattern));
        PictureView::drawShape(painter, m_shape, m_start, position);
    }
    LEAD1->update();
}
