/*
 * Tests the page-move dialog frmMove1 against a real project copied from the built template. Each
 * test fills the drag globals through drop, builds the dialog and checks its labels, options,
 * buttons, the globals it leaves and the page table afterwards. init creates the test environment,
 * fake prompter, language database and recording host in that order and fills six pages; cleanup
 * closes the project and deletes the three objects in reverse order. The globals are set before
 * the dialog is constructed because the tests read its labels and options right after
 * construction.
 */
#include "frmmove1.h"

#include "fakes.h"
#include "globals.h"
#include "messages.h"
#include "movestate.h"
#include "projectfixture.h"
#include "testenv.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

class TestFrmMove1 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void textsInBothLanguages_data();
    void textsInBothLanguages();
    void opensBehindTheDropTarget();
    void optionsSetTheTarget();
    void cancelAndEscape_data();
    void cancelAndEscape();
    void moveClosesTheDialog();
    void beforeTheHomePageStaysOpen();
    void refusalClosesWithoutSuccess();

private:
    // Sets the globals a drag of source onto target leaves behind. Headings follow the "S" + id
    // rule of pagesOf, so labels compare directly with the pages setPages wrote. MoveErfolgt
    // starts true, so a test expecting false sees the dialog clear it rather than a stale value.
    void drop(const QString& source, const QString& target)
    {
        DragQuelleId = MoveQuelleId = source;
        MoveQuelleText = QStringLiteral("S") + source;
        MoveZielId = target;
        MoveZielText = QStringLiteral("S") + target;
        DropZielKey = QStringLiteral("@") + target;
        MoveErfolgt = true;
    }
    TestEnvironment* m_env = nullptr;
    FakePrompter* m_prompter = nullptr;
    RecordingHost* m_host = nullptr;
};

void TestFrmMove1::init()
{
    // The environment comes first: openOwnLanguageDb relies on its fresh INI file.
    m_env = new TestEnvironment;
    m_prompter = new FakePrompter;
    QVERIFY(openOwnLanguageDb());
    // The host registers itself in its constructor, so the dialog's calls to restoreDropHighlight
    // land in calls.
    m_host = new RecordingHost;
    AktSprache = QStringLiteral("GER");
    const QString path = m_env->file(QStringLiteral("m.db"));
    QVERIFY(copyTemplate(path));
    QVERIFY(openProjectDb(path));
    // Home page 00, top-level pages 01 to 04, and 0201 as the only sub-page, under 02.
    QVERIFY(setPages(pagesOf({ "00", "01", "02", "0201", "03", "04" })));
}

void TestFrmMove1::cleanup()
{
    // The project is closed while the host is still registered, then everything goes in reverse
    // order of init.
    closeProjectDb();
    delete m_host;
    delete m_prompter;
    delete m_env;
}

void TestFrmMove1::textsInBothLanguages_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("option2");
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("GER")
        << "GER"
        << "Seite(n) verschieben"
        << "Seite"
        << "unterordnen unter die Seite (neue Ebene auf- machen, bei Knoten, neu an letzter Position)"
        << "&Verschieben"
        << "&Abbrechen";
    QTest::newRow("ENG")
        << "ENG"
        << "Move page(s)"
        << "Page"
        << "put under the page (opens a new level; with existing sub-pages, at the last position)"
        << "&Move"
        << "&Cancel";
}

void TestFrmMove1::textsInBothLanguages()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, frame);
    QFETCH(QString, option2);
    QFETCH(QString, move);
    QFETCH(QString, cancel);
    AktSprache = language;
    drop(QStringLiteral("02"), QStringLiteral("04"));
    frmMove1 dlg;
    QCOMPARE(dlg.windowTitle(), title);
    QCOMPARE(dlg.fraMove->title(), frame);
    // Index 2 is the "put under" option; its long text checks that the whole row was translated.
    QCOMPARE(dlg.optMove[2]->text(), option2);
    QCOMPARE(dlg.btnMove->text(), move);
    QCOMPARE(dlg.btnCancel->text(), cancel);
    QVERIFY(m_prompter->boxes.isEmpty()); // every row found its control
}

void TestFrmMove1::opensBehindTheDropTarget()
{
    drop(QStringLiteral("02"), QStringLiteral("04"));
    frmMove1 dlg;
    // Label 0 shows the source's heading with its ID in the "Tag" property; label 1 does the same
    // for the target.
    QCOMPARE(dlg.lblMove[0]->text(), QStringLiteral("S02"));
    QCOMPARE(dlg.lblMove[0]->property("Tag").toString(), QStringLiteral("02"));
    QCOMPARE(dlg.lblMove[1]->text(), QStringLiteral("S04"));
    QCOMPARE(dlg.lblMove[1]->property("Tag").toString(), QStringLiteral("04"));
    // The dialog opens with option 1 ("behind") checked and MoveModus 1.
    QVERIFY(dlg.optMove[1]->isChecked());
    QCOMPARE(MoveModus, 1);
    QVERIFY(dlg.btnMove->isDefault());
}

void TestFrmMove1::optionsSetTheTarget()
{
    drop(QStringLiteral("01"), QStringLiteral("04"));
    frmMove1 dlg;
    dlg.show();
    // Option 0 moves the target Tag to the place before 04, which is 03; option 2 puts it back on
    // 04 with MoveModus 2. The label text stays S04 throughout, as the last check shows.
    dlg.optMove[0]->click();
    QCOMPARE(dlg.lblMove[1]->property("Tag").toString(), QStringLiteral("03"));
    QCOMPARE(MoveModus, 0);
    dlg.optMove[2]->click();
    QCOMPARE(dlg.lblMove[1]->property("Tag").toString(), QStringLiteral("04"));
    QCOMPARE(MoveModus, 2);
    dlg.optMove[0]->click();
    QCOMPARE(dlg.lblMove[1]->property("Tag").toString(), QStringLiteral("03"));
    QCOMPARE(dlg.lblMove[1]->text(), QStringLiteral("S04"));
}

void TestFrmMove1::cancelAndEscape_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("cancel button") << false;
    QTest::newRow("Esc") << true;
}

void TestFrmMove1::cancelAndEscape()
{
    QFETCH(bool, escape);
    drop(QStringLiteral("02"), QStringLiteral("04"));
    frmMove1 dlg;
    dlg.show();
    // Esc and the cancel button must end the same way: rejected, hidden, MoveErfolgt cleared, the
    // drop highlight restored and the pages untouched.
    if (escape)
        QTest::keyClick(&dlg, Qt::Key_Escape);
    else
        dlg.btnCancel->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.isVisible());
    QVERIFY(!MoveErfolgt);
    QVERIFY(m_host->calls.contains(QStringLiteral("restoreDropHighlight")));
    QCOMPARE(pageMap(), pagesOf({ "00", "01", "02", "0201", "03", "04" }));
}

void TestFrmMove1::moveClosesTheDialog()
{
    drop(QStringLiteral("02"), QStringLiteral("04"));
    frmMove1 dlg;
    dlg.show();
    dlg.btnMove->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());
    QVERIFY(MoveErfolgt);
    QCOMPARE(MoveGeschobenId, QStringLiteral("04"));
    // 02 goes behind 04: 03 and 04 close the gap and become 02 and 03, and 02 lands on 04 with
    // 0201 becoming 0401. MoveGeschobenId is the moved page's new ID.
    QCOMPARE(pageMap(), pagesOf({ "00", "01", "02=S03", "03=S04", "04=S02", "0401=S0201" }));
}

void TestFrmMove1::beforeTheHomePageStaysOpen()
{
    // Option 0 on target 00 gives the place before the home page, position 0 - 1, so Tag becomes
    // "-01". Move then shows message 41, keeps the dialog open, resets Tag to 00 and leaves option
    // 0 checked. The second click moves 03 behind 00: it becomes 01, and 01 and 02 shift down to
    // 02 and 03 with 0201 becoming 0301.
    drop(QStringLiteral("03"), QStringLiteral("00"));
    frmMove1 dlg;
    dlg.show();
    dlg.optMove[0]->click();
    QCOMPARE(dlg.lblMove[1]->property("Tag").toString(), QStringLiteral("-01"));
    dlg.btnMove->click();
    QVERIFY(dlg.isVisible());
    QCOMPARE(m_prompter->messageNumbers(), QList<int> { 41 });
    QCOMPARE(dlg.lblMove[1]->property("Tag").toString(), QStringLiteral("00"));
    QVERIFY(dlg.optMove[0]->isChecked());
    dlg.btnMove->click();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(pageMap(), pagesOf({ "00", "01=S03", "02=S01", "03=S02", "0301=S0201", "04" }));
}

void TestFrmMove1::refusalClosesWithoutSuccess()
{
    // The target 0201 lies inside the source's own subtree. The dialog shows message 40 and closes
    // as rejected, without restoring the drop highlight.
    drop(QStringLiteral("02"), QStringLiteral("0201"));
    frmMove1 dlg;
    dlg.show();
    dlg.btnMove->click();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!MoveErfolgt);
    QCOMPARE(m_prompter->messageNumbers(), QList<int> { 40 });
    QVERIFY(!m_host->calls.contains(QStringLiteral("restoreDropHighlight")));
}

QTEST_MAIN(TestFrmMove1)
#include "tst_frmmove1.moc"
