// The tab "Layout" of the main window: colour picking, previews, hover help, the base-layout
// choice, the round corners and the colour refresh.
#include "mainform.h"

#include "apppaths.h"
#include "fakehtmleditor.h"
#include "fakes.h"
#include "globals.h"
#include "layouttab.h"
#include "updown.h"
#include "messages.h"
#include "projectdb.h"
#include "mainformfixture.h"
#include "testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

namespace {

QString storedSetting(const QString &key)
{
    QSqlQuery q(dbProjekt());
    q.prepare(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = ?"));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

// Writes a setting as an upsert: it first tries UPDATE, and only when that did not change exactly
// one row does it fall back to INSERT. It returns false if the update fails or if the insert
// fails.
bool storeSetting(const QString &key, const QString &value)
{
    QSqlQuery q(dbProjekt());
    q.prepare(QStringLiteral("UPDATE Einstellungen SET Wert = ? WHERE Einstellung = ?"));
    q.addBindValue(value);
    q.addBindValue(key);
    if (!q.exec())
        return false;
    // One changed row means the key already existed. Zero means it is absent and must be inserted.
    if (q.numRowsAffected() == 1)
        return true;
    // Preparing again on the same query replaces the UPDATE and its bindings, so the two values
    // are bound anew in INSERT order.
    q.prepare(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES (?, ?)"));
    q.addBindValue(key);
    q.addBindValue(value);
    return q.exec();
}

} // namespace

// Qt Test runs init before each private slot and cleanup after it, so each test starts with a
// fresh environment, template project, fake editor and main window.
class TestLayoutTab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadedColourIsSavedUnchanged();
    void pickColour_data();
    void pickColour();
    void hoverNamesElementAndMarksCaption_data();
    void hoverNamesElementAndMarksCaption();
    void choiceShowsGroups_data();
    void choiceShowsGroups();
    void separatorSelectsFirstUserLayout();
    void checkBoxEnablesRadius();
    void radiusDrawsCornerPreview();
    void hugeRadiusKeepsControlsInPlace();
    void previewsShowEveryColour_data();
    void previewsShowEveryColour();
    void upDownStepsInRange();
    void refreshReplacesEditorSheet();
    void spinnerStepsWhileEditorIsBusy();

private:
    QLabel *previewElement(const QString &name, int index) const;
    QWidget *frame(const QString &name) const;

    // These are reset in cleanup in the reverse of the order init creates them.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
    // Kept after handing the editor to the window, so tests can read what the window passed to it
    // and drive its loading state.
    FakeHtmlEditor *m_editor = nullptr;
    std::unique_ptr<Mainform> m_w;
};

// Prepares a German window on a fresh copy of the template project, with every message box
// answered No.
void TestLayoutTab::init()
{
    m_env = std::make_unique<TestEnvironment>();
    // The fake prompter stands in for message boxes and colour dialogs; tests queue colour answers
    // and read the boxes it collected.
    m_prompter = std::make_unique<FakePrompter>();
    m_prompter->defaultAnswer = MsgBox::No;
    // The language is set before the language database is reopened, so the German texts compared
    // below are the ones loaded.
    AktSprache = QStringLiteral("GER");
    CloseLanguageDb();
    QVERIFY(OpenLanguageDb());
    QVERIFY(openTemplateProject(m_env->file(QStringLiteral("p.db"))));
    m_editor = new FakeHtmlEditor;
    m_w = std::make_unique<Mainform>(m_editor, new QWidget);
    m_w->resize(1000, 700);
    // The window is shown and exposed before settings load, so widget sizes, mouse clicks and
    // hover events behave as on screen.
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    QVERIFY(m_w->einstellungenladen(nullptr));
    // Opens page 3 of tabHtml, where the previews, colour fields and radius controls live.
    m_w->tabHtml->setCurrentIndex(3);
}

// The window goes first while the project database, prompter and environment it may use are still
// there.
void TestLayoutTab::cleanup()
{
    m_w.reset();
    closeProjectDb();
    m_prompter.reset();
    m_env.reset();
}

// Several preview labels share one object name and are told apart by their "index" property.
// Returns null when none matches, which callers check with QVERIFY.
QLabel *TestLayoutTab::previewElement(const QString &name, int index) const
{
    const auto labels = m_w->findChildren<QLabel *>(name);
    for (QLabel *l : labels)
        if (l->property("index").toInt() == index)
            return l;
    return nullptr;
}

// Returns the first child with that object name, or null.
QWidget *TestLayoutTab::frame(const QString &name) const { return m_w->findChild<QWidget *>(name); }

// Stores a colour with a leading '#' and a radius of 99999 straight into the database, reloads,
// and saves again. Both values must come back byte for byte, so neither loading nor saving strips
// the '#' or clamps the radius.
void TestLayoutTab::loadedColourIsSavedUnchanged()
{
    QVERIFY(storeSetting(QStringLiteral("Textfarbe"), QStringLiteral("#0080FF")));
    QVERIFY(storeSetting(QStringLiteral("Eckradius"), QStringLiteral("99999")));
    QVERIFY(m_w->einstellungenladen(nullptr));
    QCOMPARE(m_w->tbText->text(), QStringLiteral("#0080FF"));
    QVERIFY(m_w->cbeinstellungen_Click());
    QCOMPARE(storedSetting(QStringLiteral("Textfarbe")), QStringLiteral("#0080FF"));
    QCOMPARE(storedSetting(QStringLiteral("Eckradius")), QStringLiteral("99999"));
}

// Columns: the clicked element's object name; its index property (the list position for cbfarbe,
// -1 for a frame found by name); the line edit that receives the colour; its text before; whether
// the dialog is cancelled; and the expected text after.
void TestLayoutTab::pickColour_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("after");
    QTest::newRow("table block, chosen") << "Lbltab1" << 3 << "Tbtabelle" << "ffffff" << false << "1234AB";
    // Cancelled rows show how the current text is normalised: "ffffff" becomes "FFFFFF", "#0080FF"
    // loses its '#', "abc" is padded to "ABC000", and both "" and "zz12" become "000000".
    QTest::newRow("table block, cancelled") << "Lbltab1" << 0 << "Tbtabelle" << "ffffff" << true << "FFFFFF";
    QTest::newRow("inactive tab, cancelled #") << "LblTabInaktiv" << 2 << "tbRahmeninaktiv" << "#0080FF" << true
                                               << "0080FF";
    QTest::newRow("link, cancelled short") << "LblHyperlink" << 1 << "tbHyperlink" << "abc" << true << "ABC000";
    QTest::newRow("menu text, cancelled empty") << "Lblmenütext" << 3 << "tbmenütext" << "" << true << "000000";
    QTest::newRow("body text, cancelled no colour") << "lbltext" << 2 << "tbText" << "zz12" << true << "000000";
    // A chosen colour of 0x12, 0x34, 0xab is written as "1234AB". Button 6 of cbfarbe targets
    // tbmenü.
    QTest::newRow("button 6 names tbmenü") << "cbfarbe" << 6 << "tbmenü" << "ffffff" << false << "1234AB";
    QTest::newRow("frame ground") << "frmhintergrund" << -1 << "tbhintergrundaussen" << "ffffff" << false
                                  << "1234AB";
}

// Each click must ask for exactly the one queued colour and write the normalised or chosen value
// into the given field.
void TestLayoutTab::pickColour()
{
    QFETCH(QString, element);
    QFETCH(int, index);
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(bool, cancel);
    QFETCH(QString, after);
    auto *box = m_w->findChild<QLineEdit *>(field);
    QVERIFY(box);
    box->setText(before);
    // An empty optional stands for a cancelled colour dialog.
    m_prompter->colours.enqueue(cancel ? std::nullopt : std::optional<QColor>(QColor(0x12, 0x34, 0xab)));
    QWidget *target = nullptr;
    if (element == QLatin1String("cbfarbe"))
        target = m_w->cbfarbe.at(index);
    else if (index < 0)
        target = frame(element);
    else
        target = previewElement(element, index);
    QVERIFY(target);
    // The layout page is selected again just before the click, so the target is on the shown page.
    m_w->tabHtml->setCurrentIndex(3);
    // The click lands near the bottom-left corner of the target rather than its centre.
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(2, target->height() - 2));
    QCOMPARE(box->text(), after);
    // The queue is empty only if the click actually requested a colour.
    QVERIFY(m_prompter->colours.isEmpty());
}

// shown is the German element name expected in lblelement. caption is the index property of the
// Labelfarbe caption that must turn bold.
void TestLayoutTab::hoverNamesElementAndMarksCaption_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("caption");
    QTest::newRow("body text") << "lbltext" << 0 << "normaler Fließtext" << 1;
    QTest::newRow("frame") << "Lbltab1" << 2 << "Rahmen" << 2;
    QTest::newRow("active menu") << "Lblmenü" << 0 << "Aktiver Menüpunkt" << 5;
    QTest::newRow("outer ground") << "frmhintergrund" << -1 << "Hintergrund außen" << 6;
}

void TestLayoutTab::hoverNamesElementAndMarksCaption()
{
    QFETCH(QString, element);
    QFETCH(int, index);
    QFETCH(QString, shown);
    QFETCH(int, caption);
    // Base layout 0 is chosen because it shows frmhintergrund, which holds these previews (see
    // choiceShowsGroups row "0").
    m_w->ComboGrundlayout->setCurrentIndex(0);
    QWidget *target = index < 0 ? frame(element) : previewElement(element, index);
    QVERIFY(target);
    // A button-less move event is sent straight to the target, so no real cursor or hover tracking
    // is needed.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, target->height() - 2), target->mapToGlobal(QPointF(2, 2)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QCOMPARE(m_w->lblelement->text(), shown);
    // Exactly the caption whose index matches is bold; every other caption must be regular.
    for (QLabel *l : std::as_const(m_w->Labelfarbe))
        QCOMPARE(l->font().bold(), l->property("index").toInt() == caption);
}

// For each base-layout index, lists which one of the four preview frames is shown and whether the
// inactive-tab row, the corner controls and the table row are visible.
void TestLayoutTab::choiceShowsGroups_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("frameShown");
    QTest::addColumn<bool>("inactiveRow");
    QTest::addColumn<bool>("corners");
    QTest::addColumn<bool>("tableRow");
    QTest::newRow("0") << 0 << "frmhintergrund" << false << true << true;
    QTest::newRow("1") << 1 << "frmVorschauTablaschen" << true << false << true;
    QTest::newRow("2") << 2 << "FrmVorschauOhneAlles" << false << false << false;
    QTest::newRow("3") << 3 << "frmhintergrund" << false << true << true;
}

void TestLayoutTab::choiceShowsGroups()
{
    QFETCH(int, index);
    QFETCH(QString, frameShown);
    QFETCH(bool, inactiveRow);
    QFETCH(bool, corners);
    QFETCH(bool, tableRow);
    // Round 0 checks right after the choice; the eng_Click at its end makes round 1 check the same
    // states in English.
    m_w->ComboGrundlayout->setCurrentIndex(index);
    // Also after a language switch: the translation's visible states do not win.
    for (int round = 0; round < 2; ++round) {
        // Exactly one of the four frames may be shown. isHidden reports each widget's own flag,
        // independent of whether its parents are visible.
        for (const char *name : {"frmhintergrund", "frmVorschauTablaschen", "FrmVorschauOhneAlles",
                                 "FrmVorschaubenutzerdefiniert"})
            QCOMPARE(!frame(QString::fromLatin1(name))->isHidden(), frameShown == QLatin1String(name));
        QCOMPARE(!m_w->tbRahmeninaktiv->isHidden(), inactiveRow);
        QCOMPARE(!m_w->cbfarbe.at(2)->isHidden(), inactiveRow);
        QCOMPARE(!m_w->tbradius->isHidden(), corners);
        QCOMPARE(!m_w->LEADEcke->isHidden(), corners);
        QCOMPARE(!m_w->Label1->isHidden(), corners);
        QCOMPARE(!m_w->Tbtabelle->isHidden(), tableRow);
        QCOMPARE(!m_w->ComboInhalt->isHidden(), tableRow);
        QVERIFY(!m_w->tbText->isHidden());
        m_w->eng_Click();
    }
    // German is restored so the caption check below and later tests see German texts.
    m_w->GER_Click();
    // Every row of the window's texts found its control.
    QVERIFY2(m_prompter->boxes.isEmpty(), qPrintable(m_prompter->boxes.value(0).text));
    QCOMPARE(m_w->Labelfarbe.at(0)->text(), QStringLiteral("Fließtextfarbe:"));
}

// Items 0 to 3 are built-in layouts, 4 is a separator and user layouts start at 5; choosing the
// separator moves on to the first user layout.
void TestLayoutTab::separatorSelectsFirstUserLayout()
{
    // The program folder's "xml" holds at least one user layout.
    QVERIFY(m_w->ComboGrundlayout->count() > 5);
    // Index 1 is chosen first so the fallback choice in the second half is known.
    m_w->ComboGrundlayout->setCurrentIndex(1);
    {
        m_w->ComboGrundlayout->setCurrentIndex(4);
        QCOMPARE(m_w->ComboGrundlayout->currentIndex(), 5);
        QVERIFY(!frame(QStringLiteral("FrmVorschaubenutzerdefiniert"))->isHidden());
        // Removing index 5 repeatedly works because each later item shifts down into that slot.
        while (m_w->ComboGrundlayout->count() > 5)
            m_w->ComboGrundlayout->removeItem(5);
    }
    m_w->ComboGrundlayout->setCurrentIndex(1);
    m_w->ComboGrundlayout->setCurrentIndex(4);
    QCOMPARE(m_w->ComboGrundlayout->currentIndex(), 1); // no user layout: the previous choice stays
    QVERIFY(!frame(QStringLiteral("frmVorschauTablaschen"))->isHidden());
}

void TestLayoutTab::checkBoxEnablesRadius()
{
    // Layout 0 is one whose choice shows the corner controls, so only the check box decides their
    // state here.
    m_w->ComboGrundlayout->setCurrentIndex(0);
    m_w->CheckRundeEcke->setChecked(true);
    QVERIFY(m_w->tbradius->isEnabled());
    QVERIFY(m_w->UpDownRadius->isEnabled());
    QVERIFY(!m_w->LEADEcke->isHidden());
    m_w->CheckRundeEcke->setChecked(false);
    QVERIFY(!m_w->tbradius->isEnabled());
    QVERIFY(!m_w->LabelRadius->isEnabled());
    QVERIFY(m_w->LEADEcke->isHidden());
    // The choice shows the corner preview beside the disabled radius, whatever the box says.
    m_w->ComboGrundlayout->setCurrentIndex(3);
    QVERIFY(!m_w->LEADEcke->isHidden());
    QVERIFY(!m_w->tbradius->isEnabled());
    // A language switch keeps the radius disabled.
    m_w->eng_Click();
    QVERIFY(!m_w->tbradius->isEnabled());
    m_w->GER_Click();
}

// Checks the corner preview's size and colours, and that a colour change redraws it.
void TestLayoutTab::radiusDrawsCornerPreview()
{
    m_w->Tbtabelle->setText(QStringLiteral("0000FF"));
    m_w->tbhintergrundaussen->setText(QStringLiteral("FF0000"));
    // "30px" is accepted: the label becomes 31×31 and holds a 30×30 image whose top-left pixel is
    // the table colour and whose bottom-right pixel is the outer ground.
    m_w->tbradius->setText(QStringLiteral("30px"));
    QCOMPARE(m_w->LEADEcke->size(), QSize(31, 31));
    const QImage shown = m_w->LEADEcke->pixmap().toImage();
    QCOMPARE(shown.size(), QSize(30, 30));
    QCOMPARE(shown.pixelColor(0, 0), QColor(0, 0, 255));
    QCOMPARE(shown.pixelColor(29, 29), QColor(255, 0, 0));
    // A colour change redraws it.
    m_w->Tbtabelle->setText(QStringLiteral("00FF00"));
    QCOMPARE(m_w->LEADEcke->pixmap().toImage().pixelColor(0, 0), QColor(0, 255, 0));
    // Text that is no number shrinks the label to 2×2.
    m_w->tbradius->setText(QStringLiteral("abc"));
    QCOMPARE(m_w->LEADEcke->size(), QSize(2, 2));
}

// A radius of 99999, which loading and saving keep unchanged, must not move the radius field or
// the watched button, nor grow the preview's parent. The drawn corner must fit inside that parent.
void TestLayoutTab::hugeRadiusKeepsControlsInPlace()
{
    m_w->ComboGrundlayout->setCurrentIndex(0);
    m_w->CheckRundeEcke->setChecked(true);
    m_w->tbradius->setText(QStringLiteral("25"));
    // Lets pending layout work finish before the reference geometries are taken.
    QTest::qWait(0);
    QWidget *save = m_w->cbeinzwei.at(0);
    const QRect radiusBefore = m_w->tbradius->geometry();
    const QPoint saveBefore = save->mapTo(m_w.get(), QPoint(0, 0));
    const QSize previewPlace = m_w->LEADEcke->parentWidget()->size();

    m_w->Tbtabelle->setText(QStringLiteral("0000FF"));
    m_w->tbhintergrundaussen->setText(QStringLiteral("FF0000"));
    m_w->tbradius->setText(QStringLiteral("99999"));
    // Lets any layout triggered by the new radius run before positions are compared.
    QApplication::processEvents();
    QCOMPARE(m_w->tbradius->geometry(), radiusBefore);
    QCOMPARE(save->mapTo(m_w.get(), QPoint(0, 0)), saveBefore);
    QCOMPARE(m_w->LEADEcke->parentWidget()->size(), previewPlace);
    QVERIFY(m_w->LEADEcke->width() <= previewPlace.width() && m_w->LEADEcke->height() <= previewPlace.height());
    // Still the corner: the table colour at the top left, the outer colour at the bottom right.
    const QImage shown = m_w->LEADEcke->pixmap().toImage();
    QCOMPARE(shown.pixelColor(0, 0), QColor(0, 0, 255));
    QCOMPARE(shown.pixelColor(shown.width() - 1, shown.height() - 1), QColor(255, 0, 0));
}

// role holds a QPalette role as an int: Window is the ground, WindowText the text. Some labels
// take both, such as Lblmenü index 1, whose text comes from tbmenü and whose ground comes from
// Tbtabelle.
void TestLayoutTab::previewsShowEveryColour_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("field");
    const int ground = QPalette::Window;
    const int text = QPalette::WindowText;
    QTest::newRow("active menu item, text") << "Lblmenü" << 0 << text << "tbmenü";
    QTest::newRow("active tab, text") << "Lblmenü" << 1 << text << "tbmenü";
    QTest::newRow("active tab, ground") << "Lblmenü" << 1 << ground << "Tbtabelle";
    QTest::newRow("menu text") << "Lblmenütext" << 0 << text << "tbmenütext";
    QTest::newRow("inactive tab, text") << "Lblmenütext" << 1 << text << "tbmenütext";
    QTest::newRow("inactive tab, ground") << "Lblmenütext" << 1 << ground << "tbRahmeninaktiv";
    QTest::newRow("menu text without all") << "Lblmenütext" << 2 << text << "tbmenütext";
    QTest::newRow("active menu, user layout") << "Lblmenü" << 3 << text << "tbmenü";
    QTest::newRow("link") << "LblHyperlink" << 0 << text << "tbHyperlink";
}

void TestLayoutTab::previewsShowEveryColour()
{
    QFETCH(QString, element);
    QFETCH(int, index);
    QFETCH(int, role);
    QFETCH(QString, field);
    QLabel *label = previewElement(element, index);
    QVERIFY(label);
    auto *box = m_w->findChild<QLineEdit *>(field);
    QVERIFY(box);
    // Writing "12AB34" and refreshing must give the label's chosen palette role exactly 0x12,
    // 0xab, 0x34.
    box->setText(QStringLiteral("12AB34"));
    m_w->farbenaktualisieren();
    QCOMPARE(label->palette().color(QPalette::ColorRole(role)), QColor(0x12, 0xab, 0x34));
}

// One up step takes 25 to 27. From 59 it stops at 60 rather than 61. From unreadable text, one
// down step gives 10.
void TestLayoutTab::upDownStepsInRange()
{
    m_w->tbradius->setText(QStringLiteral("25"));
    m_w->UpDownRadius->step(1);
    QCOMPARE(m_w->tbradius->text(), QStringLiteral("27"));
    m_w->tbradius->setText(QStringLiteral("59"));
    m_w->UpDownRadius->step(1);
    QCOMPARE(m_w->tbradius->text(), QStringLiteral("60"));
    m_w->tbradius->setText(QStringLiteral("abc"));
    m_w->UpDownRadius->step(-1);
    QCOMPARE(m_w->tbradius->text(), QStringLiteral("10"));
}

// Refreshing sends the ground and text colours to the editor with a leading '#', plus one style
// sheet whose first rule's second element sets the font family from tbschriftart.
void TestLayoutTab::refreshReplacesEditorSheet()
{
    m_w->tbhintergrund->setText(QStringLiteral("FFEEDD"));
    m_w->tbText->setText(QStringLiteral("112233"));
    m_w->tbschriftart->setPlainText(QStringLiteral("Verdana"));
    m_w->farbenaktualisieren();
    // "FFEEDD" from the field arrives as "#FFEEDD".
    QCOMPARE(m_editor->displayBackground, QStringLiteral("#FFEEDD"));
    QCOMPARE(m_editor->displayText, QStringLiteral("#112233"));
    QCOMPARE(m_editor->displayStyleSheets.size(), 1);
    QCOMPARE(m_editor->displayStyleSheets.first().first().second, QStringLiteral("FONT-FAMILY: Verdana"));
    // The previews follow the fields.
    QCOMPARE(previewElement(QStringLiteral("lblhinterinnen"), 1)->palette().color(QPalette::Window),
             QColor(0xff, 0xee, 0xdd));
    QCOMPARE(previewElement(QStringLiteral("lbltext"), 3)->palette().color(QPalette::WindowText),
             QColor(0x11, 0x22, 0x33));
    // A text that is no colour leaves the preview as it was and does not fail.
    m_w->tbText->setText(QStringLiteral("zz12"));
    QCOMPARE(previewElement(QStringLiteral("lbltext"), 3)->palette().color(QPalette::WindowText),
             QColor(0x11, 0x22, 0x33));
    QCOMPARE(m_editor->displayStyleSheets.size(), 1);
}

// With autoComplete off, NewDocument leaves the fake editor loading until completeLoading is
// called. farbenaktualisieren must wait for it while running the event loop, or neither timer
// below could fire and the call would not return.
void TestLayoutTab::spinnerStepsWhileEditorIsBusy()
{
    m_editor->autoComplete = false;
    m_editor->NewDocument();
    QStringList seen;
    QTimer watch;
    // Every 20 ms this samples status bar field 2 and records only changes, so the list holds the
    // spinner frames in the order they appeared.
    connect(&watch, &QTimer::timeout, this, [&] {
        const QString t = m_w->StatusBar1.at(2)->text();
        if (seen.isEmpty() || seen.last() != t)
            seen << t;
    });
    watch.start(20);
    // After 900 ms the editor finishes loading, which lets farbenaktualisieren return.
    QTimer::singleShot(900, this, [&] { m_editor->completeLoading(); });
    m_w->farbenaktualisieren();
    watch.stop();
    QVERIFY2(seen.contains(QStringLiteral("HTML wird geladen ·")), qPrintable(seen.join(u'|')));
    QVERIFY2(seen.contains(QStringLiteral("HTML wird geladen --")), qPrintable(seen.join(u'|')));
    // After the wait the spinner text is cleared.
    QCOMPARE(m_w->StatusBar1.at(2)->text(), QString());
}

// Creates the application and runs every private slot with init and cleanup around each. The moc
// include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestLayoutTab)
#include "tst_layouttab.moc"
