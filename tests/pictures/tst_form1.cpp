/*
 * Drives the imaging test window through its public handlers and mouse events. Sample pictures
 * load from the folder given to setSampleFolder, and unreadable ones go to the reportUnreadable
 * callback, which every test points at m_reports. init empties m_reports before each test, so
 * reports never carry over from one test to the next. Drags on LEAD1 draw the shape the selector
 * names, and the drag helper checks the outline while the mouse moves and after release. The tests
 * then read pixels of LEAD1's bitmap to tell which shape was drawn, or that nothing was drawn at
 * all.
 */
#include "form1.h"
#include "imaging.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The imaging test window: the shapes the mouse draws and the sample pictures, present or not.
class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void shippedSamplesLoad();
    void threeDragsDrawLineRectangleEllipse();
    void command1LoadsTheTestPicture();
    void missingPictureIsReported_data();
    void missingPictureIsReported();

private:
    // Presses at from, moves to the midpoint and then to to with the left button held, checks that
    // the outline follows with the selector's shape and end point, then releases at to and checks
    // that the outline is gone. A failing check returns from this helper only, and the calling
    // test goes on.
    void drag(Form1 &form, QPoint from, QPoint to);
    // One temporary folder for the whole test object, made when the object is made;
    // threeDragsDrawLineRectangleEllipse writes its sample picture into it.
    QTemporaryDir m_dir;
    // Paths the form under test passed to reportUnreadable; the tests expect it empty after a good
    // load.
    QStringList m_reports;
};

namespace {
// A loose match, so edge pixels that are blended or antialiased still count as red: red above 200,
// green and blue below 60.
bool isRed(const QImage &image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
// An exact match, since the background is filled with pure white and never blended.
bool isWhite(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y) == QColor(Qt::white);
}
} // namespace

void TestForm1::init()
{
    m_reports.clear();
}

void TestForm1::shippedSamplesLoad()
{
    // The three sample names the form's handlers read; each must decode from the source data
    // folder.
    const QString folder = QStringLiteral(GALVORA_SOURCE_DATA "/testbilder/");
    for (const char *name : {"schaukeln.jpg", "image1.jpg", "ulay1.bmp"})
        QVERIFY2(Imaging::load(folder + QLatin1String(name)).ok(), name);
}

void TestForm1::drag(Form1 &form, QPoint from, QPoint to)
{
    QTest::mousePress(form.LEAD1, Qt::LeftButton, {}, from);
    const QPoint middle = (from + to) / 2;
    for (const QPoint &p : {middle, to}) {
        // The move is built by hand so that it carries LeftButton as the held button, with the
        // global position mapped from the view's own point.
        QMouseEvent move(QEvent::MouseMove, p, form.LEAD1->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(form.LEAD1, &move);
    }
    QVERIFY(form.LEAD1->outlineShown);
    // While the mouse is moving, the outline already shows the shape the selector names, ending at
    // the last point moved to.
    QCOMPARE(form.LEAD1->outlineShape, form.shapeSelector());
    QCOMPARE(form.LEAD1->outlineTo, QPointF(to));
    QTest::mouseRelease(form.LEAD1, Qt::LeftButton, {}, to);
    QVERIFY(!form.LEAD1->outlineShown);
}

void TestForm1::threeDragsDrawLineRectangleEllipse()
{
    QVERIFY(m_dir.isValid());
    // A plain 200 × 200 white picture, so every pixel that is not drawn on reads white in the
    // checks below.
    QImage white(200, 200, QImage::Format_RGB32);
    white.fill(Qt::white);
    QVERIFY(Imaging::savePng(white, m_dir.filePath("schaukeln.jpg"))); // PNG content, read by content
    Form1 form;
    form.setSampleFolder(m_dir.path());
    form.reportUnreadable = [this](const QString &path, const QString &) { m_reports << path; };
    form.show();
    // Command1_Click loads schaukeln.jpg from the sample folder; a good load reports nothing.
    form.Command1_Click();
    QVERIFY(m_reports.isEmpty());
    QCOMPARE(form.LEAD1->bitmap.size(), QSize(200, 200));

    drag(form, {10, 10}, {60, 60});
    // After each drag the selector names the shape just drawn; over the four drags it goes Line,
    // Rectangle, Ellipse, and then Line again.
    QCOMPARE(form.shapeSelector(), PictureView::Line);
    const QImage &b = form.LEAD1->bitmap;
    // (35,35) lies halfway along the diagonal from (10,10) to (60,60); (35,11) and (59,35) would
    // lie on a rectangle's edges.
    QVERIFY(isRed(b, 35, 35));    // on the diagonal
    QVERIFY(isWhite(b, 35, 11));  // no top edge
    QVERIFY(isWhite(b, 59, 35));  // no right edge

    drag(form, {100, 10}, {150, 60});
    QCOMPARE(form.shapeSelector(), PictureView::Rectangle);
    // The left edge is at x = 100 and the top edge is at y = 10, so (100,10) is where the two
    // meet.
    QVERIFY(isRed(form.LEAD1->bitmap, 100, 35));
    QVERIFY(isRed(form.LEAD1->bitmap, 125, 10));
    QVERIFY(isRed(form.LEAD1->bitmap, 100, 10)); // the corner
    // Filled with green horizontal lines, white between them.
    bool green = false, whiteInside = false;
    // Column x = 125 runs down the middle of the rectangle's inside, which spans y 10 to 60, so
    // rows 20 to 49 must show both green and white.
    for (int y = 20; y < 50; ++y) {
        const QColor c = form.LEAD1->bitmap.pixelColor(125, y);
        green = green || c == QColor(Qt::green);
        whiteInside = whiteInside || c == QColor(Qt::white);
    }
    QVERIFY(green && whiteInside);

    drag(form, {60, 150}, {10, 100}); // dragged up and left: the points still span the shape
    QCOMPARE(form.shapeSelector(), PictureView::Ellipse);
    // The box spans x 10–60 and y 100–150, so the ellipse's top is at (35,100) and its left at
    // (10,125); the neighbouring pixel is also accepted for rounding.
    QVERIFY(isRed(form.LEAD1->bitmap, 35, 100) || isRed(form.LEAD1->bitmap, 35, 101));
    QVERIFY(isRed(form.LEAD1->bitmap, 10, 125) || isRed(form.LEAD1->bitmap, 11, 125));
    // (12,102) lies inside the box but outside the ellipse, and (35,125) is the centre, where a
    // line would pass.
    QVERIFY(isWhite(form.LEAD1->bitmap, 12, 102)); // corners stay
    QVERIFY(!isRed(form.LEAD1->bitmap, 35, 125));   // no diagonal

    drag(form, {150, 150}, {190, 190}); // and round again
    QCOMPARE(form.shapeSelector(), PictureView::Line);
}

// Uses the shipped sample folder: the view takes the picture's size and shows testPicture() as its
// tooltip.
void TestForm1::command1LoadsTheTestPicture()
{
    Form1 form;
    form.setSampleFolder(QStringLiteral(GALVORA_SOURCE_DATA "/testbilder"));
    form.reportUnreadable = [this](const QString &path, const QString &) { m_reports << path; };
    form.Command1_Click();
    QVERIFY(m_reports.isEmpty());
    QVERIFY(!form.LEAD1->bitmap.isNull());
    QCOMPARE(form.LEAD1->size(), form.LEAD1->bitmap.size());
    QCOMPARE(form.LEAD1->toolTip(), form.testPicture());
    // The further buttons work on what is loaded.
    form.Command2_Click();
    // Command2 leaves the view 100 pixels larger than the bitmap each way; for example, a 200 ×
    // 200 bitmap gives a 300 × 300 view.
    QCOMPARE(form.LEAD1->size(), form.LEAD1->bitmap.size() + QSize(100, 100));
    form.Command3_Click();
    form.mnu1_Click();
    form.mnu2_Click();
    QVERIFY(m_reports.isEmpty());
    // After Command3 and the two menu handlers the view matches the bitmap's size again, with
    // still nothing reported.
    QCOMPARE(form.LEAD1->bitmap.size(), form.LEAD1->size());
}

void TestForm1::missingPictureIsReported_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("expected");
    // Each row names a handler and the file names it reports, in order, when the folder is empty;
    // Command3 reports two pictures, and the others report one.
    QTest::newRow("Command1") << "Command1" << QStringList{"schaukeln.jpg"};
    QTest::newRow("Command3") << "Command3" << QStringList{"image1.jpg", "ulay1.bmp"};
    QTest::newRow("mnu1") << "mnu1" << QStringList{"schaukeln.jpg"};
    QTest::newRow("mnu2") << "mnu2" << QStringList{"schaukeln.jpg"};
}

void TestForm1::missingPictureIsReported()
{
    QFETCH(QString, button);
    QFETCH(QStringList, expected);
    // An empty folder, so every picture the handlers look for is missing.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    Form1 form;
    form.setSampleFolder(empty.path());
    form.reportUnreadable = [this](const QString &path, const QString &reason) {
        // A failing check here returns from the lambda only; it still marks the test as failed.
        QVERIFY(!reason.isEmpty());
        m_reports << path;
    };
    form.show();
    // The handler is reached through the form's own button or menu action, looked up by object
    // name, so the form's wiring is exercised too.
    if (button.startsWith(QLatin1String("Command")))
        form.findChild<QPushButton *>(button)->click();
    else
        form.findChild<QAction *>(button)->trigger();
    // Compared by file name only, since the temporary folder's path differs on each run.
    QStringList names;
    for (const QString &path : m_reports)
        names << QFileInfo(path).fileName();
    QCOMPARE(names, expected);
    QVERIFY(form.LEAD1->bitmap.isNull());
    // No override cursor may be left behind by the failed load.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // Drawing on a view without a picture does nothing.
    QTest::mousePress(form.LEAD1, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(form.LEAD1, Qt::LeftButton, {}, QPoint(40, 40));
    QVERIFY(form.LEAD1->bitmap.isNull());
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
