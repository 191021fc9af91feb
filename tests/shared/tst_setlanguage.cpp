/*
 * Drives Setlanguage against a small window whose object names match rows written into a temporary
 * language database, and checks which texts, tooltips, enabled and visible states change. Each
 * test builds rows with row(), stores them with open(), builds a Window, calls Setlanguage on its
 * top widget, then reads the controls back along with the message boxes the fake prompter
 * recorded. init gives every test a fresh environment and prompter and sets AktSprache to ENG.
 * cleanup closes the language database and sets AktSprache back to GER.
 */
#include "langdb.h"

#include "fakes.h"
#include "globals.h"
#include "messages.h"
#include "qttranslations.h"
#include "setlanguage.h"
#include "testenv.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Builds one INSERT for tbl_Language with nine columns in this order: form, type, control, index,
// language, caption, tip, enabled and visible. The first seven are quoted text, and a null QString
// becomes SQL NULL. enabled and visible go in exactly as written, so "0" and "1" are numbers and a
// caller can pass "'True'" to get a quoted string.
QString row(const QString &form, const QString &type, const QString &control, const QString &index,
            const QString &lang, const QString &caption, const QString &tip, const QString &enabled = "1",
            const QString &visible = "1")
{
    // Single quotes are doubled, so it's becomes 'it''s'. The copy is needed because replace
    // changes the string in place and s is const.
    auto lit = [](const QString &s) { return s.isNull() ? QStringLiteral("NULL") : "'" + QString(s).replace("'", "''") + "'"; };
    return QStringLiteral("INSERT INTO tbl_Language VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9)")
        .arg(lit(form), lit(type), lit(control), lit(index), lit(lang), lit(caption), lit(tip), enabled, visible);
}

// A window with one control of each kind the translation addresses.
struct Window
{
    // The form itself; its object name is what the form column of each row must match. Every
    // control below is its child and is destroyed with it.
    QWidget w;
    QLabel *label = new QLabel(QStringLiteral("Designed"), &w);
    QPushButton *button = new QPushButton(QStringLiteral("Designed"), &w);
    // arr0 and arr1 share one object name and differ only by their "index" property; they stand
    // for a control array that rows address through the index column.
    QPushButton *arr0 = new QPushButton(QStringLiteral("a0"), &w);
    QPushButton *arr1 = new QPushButton(QStringLiteral("a1"), &w);
    QGroupBox *frame = new QGroupBox(QStringLiteral("Frame"), &w);
    QCheckBox *check = new QCheckBox(QStringLiteral("Check"), &w);
    QTextEdit *html = new QTextEdit(&w);
    QToolBar *bar = new QToolBar(&w);
    QTabWidget *tabsA = new QTabWidget(&w);
    QTabWidget *tabsB = new QTabWidget(&w);
    QMenu *menu = new QMenu(QStringLiteral("Extras"), &w);
    // Set in the constructor to the menu action that the Menu row addresses by the control name
    // "ENG".
    QAction *item = nullptr;

    Window()
    {
        w.setObjectName(QStringLiteral("Mainform"));
        label->setObjectName(QStringLiteral("Label1"));
        button->setObjectName(QStringLiteral("cbOK"));
        for (auto [b, i] : {std::pair{arr0, 0}, std::pair{arr1, 1}}) {
            b->setObjectName(QStringLiteral("cbArr"));
            b->setProperty("index", i);
        }
        frame->setObjectName(QStringLiteral("Frame1"));
        check->setObjectName(QStringLiteral("Check1"));
        html->setObjectName(QStringLiteral("HTMLText"));
        bar->setObjectName(QStringLiteral("Toolbar2"));
        bar->addAction(QStringLiteral("one"));
        bar->addAction(QStringLiteral("two"));
        tabsA->setObjectName(QStringLiteral("tabA"));
        tabsB->setObjectName(QStringLiteral("tabB"));
        // Both tab widgets get tabs t0 to t2. The current tabs are then set to 1 and 2, so a test
        // can check that Setlanguage leaves them there.
        for (QTabWidget *t : {tabsA, tabsB})
            for (int i = 0; i < 3; ++i)
                t->addTab(new QWidget, QStringLiteral("t%1").arg(i));
        tabsA->setCurrentIndex(1);
        tabsB->setCurrentIndex(2);
        menu->setObjectName(QStringLiteral("Extras"));
        item = menu->addAction(QStringLiteral("&English"));
        item->setObjectName(QStringLiteral("ENG"));
    }
};

} // namespace

class TestSetlanguage : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_prompter = std::make_unique<FakePrompter>();
        AktSprache = QStringLiteral("ENG");
    }
    // The database is closed before the environment that holds its lang.db file is dropped.
    void cleanup()
    {
        CloseLanguageDb();
        m_prompter.reset();
        m_env.reset();
        AktSprache = QStringLiteral("GER");
    }
    void appliesEachKind();
    void tabsEndWhereTheyWere();
    void missingControlReportedOnceAndRestApplied();
    void otherLanguageAndWrongCaseTypeChangeNothing();
    void noDatabaseKeepsDesignedTexts();
    void missingArrayElementEndsTranslation();
    void qtTextsFollowTheLanguage();

private:
    // QVERIFY inside this helper returns only from the helper, so a failed open is recorded but
    // the calling test goes on.
    void open(const QStringList &rows)
    {
        makeLanguageDb(m_env->file(QStringLiteral("lang.db")), rows);
        QVERIFY(OpenLanguageDb());
    }
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
};

void TestSetlanguage::appliesEachKind()
{
    // The rows show that form and control names are matched without case (MAINFORM, label1,
    // toolbar2), that caption and tip are trimmed, that an empty caption clears the text, and that
    // enabled 0 disables and visible 0 hides. The Frame row's index 7 still sets the title.
    // Toolbar index 2 names the second action. A TextBox caption is set as plain text. A row with
    // a null control sets the window title.
    open({row("Mainform", "Label", "label1", QString(), "ENG", " Hello ", " tip "),
          row("MAINFORM", "Button", "cbOK", QString(), "ENG", "", "", "0", "1"),
          row("Mainform", "Button", "cbArr", "1", "ENG", "Second", "t1"),
          row("Mainform", "Frame", "Frame1", "7", "ENG", "Box", "ft"),
          row("Mainform", "CheckBox", "Check1", QString(), "ENG", "Tick", "ct", "1", "0"),
          row("Mainform", "TextBox", "HTMLText", QString(), "ENG", "<b>x</b>", "ht"),
          row("Mainform", "Toolbar", "toolbar2", "2", "ENG", "Zwei", "tt"),
          row("Mainform", "Menu", "ENG", QString(), "ENG", "&English!", "no tip"),
          row("Mainform", "Form", QString(), QString(), "ENG", "Galvora EN", "", "'True'")});
    Window win;
    win.label->setToolTip(QStringLiteral("old"));
    Setlanguage(&win.w);
    // No box is expected, because every row names a control that exists.
    QVERIFY(m_prompter->boxes.isEmpty());
    QCOMPARE(win.label->text(), QStringLiteral("Hello"));
    QCOMPARE(win.label->toolTip(), QStringLiteral("tip"));
    QCOMPARE(win.button->text(), QString());
    QVERIFY(!win.button->isEnabled());
    QCOMPARE(win.arr0->text(), QStringLiteral("a0"));
    QCOMPARE(win.arr1->text(), QStringLiteral("Second"));
    QCOMPARE(win.frame->title(), QStringLiteral("Box"));
    QCOMPARE(win.check->text(), QStringLiteral("Tick"));
    QVERIFY(win.check->isHidden());
    QCOMPARE(win.html->toPlainText(), QStringLiteral("<b>x</b>"));
    QCOMPARE(win.bar->actions().at(1)->text(), QStringLiteral("Zwei"));
    QCOMPARE(win.bar->actions().at(0)->text(), QStringLiteral("one"));
    QCOMPARE(win.item->text(), QStringLiteral("&English!"));
    QCOMPARE(win.item->toolTip(), QStringLiteral("English!")); // Qt's default tooltip: the menu row set none
    QCOMPARE(win.w.windowTitle(), QStringLiteral("Galvora EN"));
}

void TestSetlanguage::tabsEndWhereTheyWere()
{
    // The rows come out of index order: tabA gets 0 and then 2, and tabB gets 1 and then 0.
    open({row("Mainform", "Tab", "tabA", "0", "ENG", "A0", "ta"), row("Mainform", "Tab", "tabB", "1", "ENG", "B1", "tb"),
          row("Mainform", "Tab", "tabA", "2", "ENG", "A2", "ta2"), row("Mainform", "Tab", "tabB", "0", "ENG", "B0", "tb0")});
    Window win;
    QStringList changes;
    // Records every current-tab change of tabsA, so the order in which Setlanguage visits its tabs
    // can be checked.
    connect(win.tabsA, &QTabWidget::currentChanged, this, [&](int i) { changes << QStringLiteral("A%1").arg(i); });
    Setlanguage(&win.w);
    QVERIFY(m_prompter->boxes.isEmpty());
    QCOMPARE(win.tabsA->currentIndex(), 1);
    QCOMPARE(win.tabsB->currentIndex(), 2);
    QCOMPARE(win.tabsA->tabText(0), QStringLiteral("A0"));
    QCOMPARE(win.tabsA->tabText(2), QStringLiteral("A2"));
    QCOMPARE(win.tabsB->tabText(1), QStringLiteral("B1"));
    QCOMPARE(win.tabsA->toolTip(), QStringLiteral("ta")); // the lowest index sets it last
    QCOMPARE(changes.first(), QStringLiteral("A2"));      // highest index first
}

void TestSetlanguage::missingControlReportedOnceAndRestApplied()
{
    // The first row names a control the window lacks; it must cause exactly one box, and the row
    // after it must still be applied.
    open({row("Mainform", "Label", "gibtsnicht", QString(), "ENG", "x", "x"),
          row("Mainform", "Label", "Label1", QString(), "ENG", "Applied", "")});
    Window win;
    Setlanguage(&win.w);
    QCOMPARE(m_prompter->boxes.size(), 1);
    QVERIFY(m_prompter->boxes[0].text.startsWith(QStringLiteral("Fehler beim Laden der Spracheinstellungen.")));
    QCOMPARE(win.label->text(), QStringLiteral("Applied"));
}

void TestSetlanguage::otherLanguageAndWrongCaseTypeChangeNothing()
{
    // Nothing may change: one row is in GER while AktSprache is ENG, and one has the type "label",
    // which is not matched without case the way form and control names are.
    open({row("Mainform", "Label", "Label1", QString(), "GER", "Deutsch", ""),
          row("Mainform", "label", "Label1", QString(), "ENG", "lower", ""),
          row("Mainform", "Tab", "tabA", "0", "GER", "X", "")});
    Window win;
    Setlanguage(&win.w);
    QVERIFY(m_prompter->boxes.isEmpty());
    QCOMPARE(win.label->text(), QStringLiteral("Designed"));
    QCOMPARE(win.tabsA->tabText(0), QStringLiteral("t0"));
}

// No open() call here, so there is no database. One box is expected, and the designed texts stay.
void TestSetlanguage::noDatabaseKeepsDesignedTexts()
{
    Window win;
    Setlanguage(&win.w);
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(win.label->text(), QStringLiteral("Designed"));
}

void TestSetlanguage::missingArrayElementEndsTranslation()
{
    // The index-5 row is inserted first and names no element. The expected single box and the
    // untouched arr0 show that translation stops there instead of going on to the index-0 row.
    open({row("Mainform", "Button", "cbArr", "5", "ENG", "x", ""), row("Mainform", "Button", "cbArr", "0", "ENG", "y", "")});
    Window win;
    Setlanguage(&win.w);
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(win.arr0->text(), QStringLiteral("a0"));
}

void TestSetlanguage::qtTextsFollowTheLanguage()
{
    // Switches Qt's own translated texts. GER must give the German text for QPlatformTheme's
    // Cancel, and ENG must give back the source text.
    applyQtTranslations(QStringLiteral("GER"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    applyQtTranslations(QStringLiteral("ENG"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// QTEST_MAIN is used because the tests build widgets.
QTEST_MAIN(TestSetlanguage)
#include "tst_setlanguage.moc"
