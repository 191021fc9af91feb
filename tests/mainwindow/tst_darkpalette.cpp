// Every text the program colours itself stays readable in a dark palette (and in the light
// one): measured on what the windows draw, as a screenshot would show it.

#include "editorcommands.h"
#include "fakehtmleditor.h"
#include "fakes.h"
#include "frmassistent.h"
#include "frmfilescan.h"
#include "frmgvrshop.h"
#include "frmhtmlexport.h"
#include "frmstartbild.h"
#include "globals.h"
#include "mainform.h"
#include "mainformfixture.h"
#include "pagetree.h"
#include "picturemenus.h"
#include "readablecolours.h"
#include "shopbinding.h"
#include "testenv.h"

#include <QAction>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyleOptionGroupBox>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

namespace {

// A fixed dark scheme: grey 53 windows and buttons, darker 35 base, white text, a blue highlight
// with black highlighted text, and blue links.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(35, 35, 35));
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Link, QColor(42, 130, 218));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, Qt::white);
    return p;
}

// The contrast of what w draws in area (its whole inside by default): the colour that fills
// most of the area is the ground, the pixel that stands out most from it the text.
double shownContrast(QWidget *w, QRect area = QRect())
{
    // grab() renders the widget as it would appear on screen. RGB32 makes every pixel an opaque
    // QRgb, so equal colours count under one key.
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The default area stays 4 pixels inside each edge. A 100 × 30 widget has 92 × 22 pixels
    // counted.
    if (area.isNull())
        area = w->rect().adjusted(4, 4, -4, -4);
    // The intersection keeps a passed area, such as a label's rect, within the image's bounds.
    area &= shot.rect();
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[shot.pixel(x, y)];
    // The most frequent colour becomes the ground. Ties keep whichever comes first in QHash order.
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    // Starting at 1, the ratio of a colour with itself, means a one-colour area measures 1 and
    // fails any threshold above it.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrastRatio(QColor(it.key()), QColor(ground)));
    return best;
}

} // namespace

// Measures the contrast of program-coloured texts and icons in a dark and a light palette, each
// row on a freshly built main window.
class TestDarkPalette : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void textsStandOut_data();
    void textsStandOut();
    void colourHelpers();

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
    QPalette m_light;
};

void TestDarkPalette::initTestCase()
{
    // The application palette is captured once, before any row changes it, so cleanup can restore
    // it after each dark row.
    m_light = QApplication::palette();
    // The export dialog's header editor becomes the fake, with no separate view, so the dialog can
    // be shown in tests.
    frmHTMLExport::setHeaderEditorFactory([](QWidget *parent, QWidget **view) {
        *view = nullptr;
        return new FakeHtmlEditor(parent);
    });
}

void TestDarkPalette::init() { startMainformTest(m_env, m_prompter); }

void TestDarkPalette::cleanup()
{
    // The palette is restored first, so the next row starts light unless it sets the dark palette
    // itself.
    QApplication::setPalette(m_light);
    closeProjectDb();
    m_prompter.reset();
    m_env.reset();
}

void TestDarkPalette::textsStandOut_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("what");
    // Ten items in both palettes give twenty rows, named "dark, …" or "light, …".
    for (const bool dark : {true, false})
        for (const char *what : {"wizard's green button", "wizard's mail address", "picture window's green buttons",
                                 "export's green button", "print partner's address", "shop's link",
                                 "layout preview caption", "justify icons", "splash version", "tree's drop target"})
            QTest::addRow("%s, %s", dark ? "dark" : "light", what) << dark << QString::fromLatin1(what);
}

void TestDarkPalette::textsStandOut()
{
    QFETCH(bool, dark);
    QFETCH(QString, what);
    if (dark)
        QApplication::setPalette(darkPalette());
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), {{"00", "Start"}}).isEmpty());
    Mainform w(new FakeHtmlEditor, new QWidget);
    QVERIFY(showMainform(w));
    // Text needs 4.5 : 1; a picture that is no text, 3 : 1.
    double needed = kReadableContrast;
    QList<QPair<QString, double>> measured;
    if (what.startsWith(QLatin1String("wizard"))) {
        FrmAssistent wizard(w);
        // The wizard lives on the stack here, so deletion on close is turned off to avoid a second
        // delete.
        wizard.setAttribute(Qt::WA_DeleteOnClose, false);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        // Rows with "button" measure the green button's inset area. The mail address is measured
        // over the label's whole rect, because a text label fills it edge to edge.
        if (what.contains(QLatin1String("button")))
            measured.append({QStringLiteral("cbweiter1"), shownContrast(wizard.cbweiter1)});
        else
            measured.append({QStringLiteral("Label4"), shownContrast(wizard.Label4, wizard.Label4->rect())});
    } else if (what.startsWith(QLatin1String("picture"))) {
        // The pictures menu's item 2 opens the import window, whose four coloured buttons are
        // measured and which is then closed.
        w.pictureMenus()->voksub_Click(2);
        FrmFileScan *scan = w.pictureMenus()->importWindow();
        QVERIFY(scan);
        QVERIFY(QTest::qWaitForWindowExposed(scan));
        for (QPushButton *b : {scan->cbshare, scan->Command1, scan->cbauswahlrueber, scan->cbeinfuegen})
            measured.append({b->objectName(), shownContrast(b)});
        scan->close();
    } else if (what.startsWith(QLatin1String("export"))) {
        frmHTMLExport dialog(&w);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        measured.append({QStringLiteral("cbHTML"), shownContrast(dialog.cbHTML)});
    } else if (what.startsWith(QLatin1String("print"))) {
        // The print partner's address label is measured over its whole rect.
        measured.append({QStringLiteral("labelPrinzora"), shownContrast(w.labelPrinzora, w.labelPrinzora->rect())});
    } else if (what.startsWith(QLatin1String("shop"))) {
        w.shop()->mnuShop_Click();
        frmgvrshop *shop = w.shop()->shopWindow();
        QVERIFY(shop);
        measured.append({QStringLiteral("LabelMelvar"), shownContrast(shop->LabelMelvar, shop->LabelMelvar->rect())});
        shop->hide();
    } else if (what.startsWith(QLatin1String("layout"))) {
        // The frame's caption lies on the outer background, light or dark.
        for (const QString &outer : {QStringLiteral("FFFFFF"), QStringLiteral("202020")}) {
            // The caption is measured on a white and on a near-black outer background, after
            // farbenaktualisieren applies the colour.
            w.tbhintergrundaussen->setText(outer);
            w.farbenaktualisieren();
            // Only titled group boxes sitting directly in the layout preview area are measured.
            for (QGroupBox *frame : w.findChildren<QGroupBox *>()) {
                if (frame->title().isEmpty() || !frame->parentWidget()
                    || frame->parentWidget()->objectName() != QLatin1String("LayoutPreviewArea"))
                    continue;
                // The style option is filled as the group box paints itself, so subControlRect
                // yields the label's rect. Only the caption is measured, not the frame or its
                // contents.
                QStyleOptionGroupBox option;
                option.initFrom(frame);
                option.text = frame->title();
                option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
                option.lineWidth = 1;
                const QRect label = frame->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                                   QStyle::SC_GroupBoxLabel, frame);
                frame->resize(frame->size()); // laid out while hidden too
                measured.append({frame->objectName() + u' ' + outer, shownContrast(frame, label)});
            }
        }
    } else if (what.startsWith(QLatin1String("justify"))) {
        // The justify buttons show pictures, not text, so 3 : 1 suffices.
        needed = 3.0;
        for (const char *key : {"LeftJustify", "Center", "RightJustify"}) {
            QAction *action = w.editorCommands()->toolbarButton(QString::fromLatin1(key));
            QVERIFY(action);
            QWidget *button = w.editorCommands()->Toolbar1->widgetForAction(action);
            QVERIFY(button);
            measured.append({QString::fromLatin1(key), shownContrast(button)});
        }
    } else if (what.startsWith(QLatin1String("tree"))) {
        PageTreeView *tree = w.pageTree()->view();
        QTreeWidgetItem *node = tree->topLevelItem(0);
        QVERIFY(node);
        // The drop highlight sets the item's colours. The ratio is computed from the item's role
        // data, falling back to the tree palette's Text when no foreground is set.
        tree->setDropHighlight(node);
        const QColor text = node->data(0, Qt::ForegroundRole).isValid() ? node->data(0, Qt::ForegroundRole).value<QColor>()
                                                                         : tree->palette().color(QPalette::Text);
        measured.append({QStringLiteral("drop target"),
                         contrastRatio(text, node->data(0, Qt::BackgroundRole).value<QColor>())});
        tree->setDropHighlight(nullptr);
        // Clearing the highlight must remove the foreground again, so the item goes back to the
        // palette's text colour.
        QVERIFY(!node->data(0, Qt::ForegroundRole).isValid());
    } else {
        FrmStartbild splash;
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        // The version is measured on the whole splash's grab, limited to the label's geometry in
        // its parent's coordinates.
        measured.append({QStringLiteral("labelversion"), shownContrast(&splash, splash.labelversion->geometry())});
    }
    QVERIFY(!measured.isEmpty());
    for (const auto &[name, contrast] : std::as_const(measured))
        QVERIFY2(contrast >= needed, qPrintable(name + QStringLiteral(": ") + QString::number(contrast, 'f', 2)));
    // The page is marked unchanged before w is destroyed at the end of the scope.
    w.SeiteGeaendert = false;
}

void TestDarkPalette::colourHelpers()
{
    // The extremes: black on white gives 21, and any colour on itself gives 1.
    QCOMPARE(contrastRatio(Qt::black, Qt::white), 21.0);
    QCOMPARE(contrastRatio(Qt::red, Qt::red), 1.0);
    // textColourOn picks black on light green and white on dark grey.
    QCOMPARE(textColourOn(QColor(128, 255, 128)), QColor(Qt::black));
    QCOMPARE(textColourOn(QColor(53, 53, 53)), QColor(Qt::white));
    // Blue stays blue on a light ground and turns light on a dark one.
    QCOMPARE(readableColour(QColor(Qt::blue), QColor(240, 240, 240)), QColor(Qt::blue));
    // On the dark grey, blue is changed until it reaches the readable ratio, while its hue stays
    // blue.
    const QColor onDark = readableColour(QColor(Qt::blue), QColor(53, 53, 53));
    QVERIFY(contrastRatio(onDark, QColor(53, 53, 53)) >= kReadableContrast);
    QCOMPARE(onDark.hue(), QColor(Qt::blue).hue());
}

QTEST_MAIN(TestDarkPalette)
#include "tst_darkpalette.moc"
