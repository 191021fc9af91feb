// The main window with the real editing control: pages go from the project into the editor
// and back, and loading a page never counts as a change.

#include "mainform.h"

#include "apppaths.h"
#include "engineinput.h"
#include "fakes.h"
#include "frmhtmlexport.h"
#include "globals.h"
#include "messages.h"
#include "pagetree.h"
#include "projectdb.h"
#include "mainformfixture.h"
#include "testenv.h"
#include "webeditor.h"

#include <QClipboard>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QLineEdit>
#include <QWebEngineView>
#include <QPlainTextEdit>
#include <QDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

class TestMainformWebEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pagesLoadAndSaveThroughTheEditor();
    void headerThroughTheEditor();
    void newPageTakesTypingAtOnce();
    void ctrlTabFromTheEditorKeepsThePage();
    void pageNestedTooDeeplyIsRefused();
    void lettersTypedBeforeAPressStayWithTheirPage_data();
    void lettersTypedBeforeAPressStayWithTheirPage();
    void treeKeysShowThePage();
    void pastedOfficeDocumentLeavesOnlyItsText();
    void pastedPicturesOfThisComputer_data();
    void pastedPicturesOfThisComputer();
    void saveDuringALargePasteStoresThePageThenThePaste_data();
    void saveDuringALargePasteStoresThePageThenThePaste();
    void leavingThePageDuringALargePasteKeepsIt_data();
    void leavingThePageDuringALargePasteKeepsIt();
    void exportWindowClosesOnEscape_data();
    void exportWindowClosesOnEscape();

private:
    void press(const QString &key);
    QString pasteAtTheEndAndSave(QMimeData *data);

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<SlowEngineInput> m_engineInput;
    WebEditor *m_editor = nullptr;
    std::unique_ptr<Mainform> m_w;
};

void TestMainformWebEditor::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_prompter = std::make_unique<FakePrompter>();
    m_prompter->defaultAnswer = MsgBox::No;
    AktSprache = QStringLiteral("GER");
    CloseLanguageDb();
    QVERIFY(OpenLanguageDb());

    QVERIFY(openTemplateProject(m_env->file(QStringLiteral("p.db"))));
    QVERIFY(exec(QStringLiteral("DELETE FROM Seite")));
    const QList<QStringList> pages{{"00", "Start", "<h3 id=\"ueberschrift\">Start</h3><p>Willkommen</p>"},
                                   {"01", "Rom & Umgebung", "<p>Kolosseum</p>"},
                                   {"02", "Paris", "<h3 id=\"ueberschrift\">Paris</h3><p>Eiffelturm</p>"}};
    for (const QStringList &p : pages)
        QVERIFY(exec(QStringLiteral("INSERT INTO Seite (id, \"Überschrift\", html, \"seitentyp-id\", dateiname) "
                                    "VALUES (?, ?, ?, 1, '*.htm')"),
                     {p.at(0), p.at(1), p.at(2)}));
    QVERIFY(exec(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES ('LastActivePage', '00')")));

    m_engineInput = std::make_unique<SlowEngineInput>();
    m_editor = new WebEditor;
    m_w = std::make_unique<Mainform>(m_editor, m_editor->widget());
    m_w->resize(1000, 700);
    m_w->show();
    QVERIFY(m_editor->waitUntilReady());
    QVERIFY(m_w->einstellungenladen(nullptr));
    m_w->ZeigeStruktur();
    m_w->loadCurrentPage();
}

void TestMainformWebEditor::cleanup()
{
    m_w.reset();
    m_engineInput.reset();
    closeProjectDb();
    m_prompter.reset();
    m_env.reset();
}

void TestMainformWebEditor::press(const QString &key)
{
    QTreeWidgetItem *node = m_w->pageTree()->ensureNode(key);
    QVERIFY2(node, qPrintable(key));
    QTest::mouseClick(m_w->TreeView1->viewport(), Qt::LeftButton, {},
                      m_w->TreeView1->visualItemRect(node).center());
}

void TestMainformWebEditor::pagesLoadAndSaveThroughTheEditor()
{
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Willkommen")));
    press(QStringLiteral("@01"));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Kolosseum")));
    // The page lacked its heading element: it got one, with the heading escaped.
    QCOMPARE(m_editor->elementById(QStringLiteral("ueberschrift")).innerText().trimmed(),
             QStringLiteral("Rom & Umgebung"));
    // Loading is no change, also once the engine has settled.
    QTest::qWait(300);
    QVERIFY(!m_w->SeiteGeaendert);

    m_editor->placeCaret(m_editor->elementById(QStringLiteral("ueberschrift")), true);
    m_editor->pasteHTML(QStringLiteral(" am Tiber"));
    QTRY_VERIFY(m_w->SeiteGeaendert);
    press(QStringLiteral("@02"));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Eiffelturm")));
    QCOMPARE(value(QStringLiteral("SELECT \"Überschrift\" FROM Seite WHERE id = '01'")).toString(),
             QStringLiteral("Rom & Umgebung am Tiber"));
    const QString stored = value(QStringLiteral("SELECT html FROM Seite WHERE id = '01'")).toString();
    QVERIFY(stored.contains(QStringLiteral("Kolosseum")));
    QVERIFY(stored.contains(QStringLiteral("Rom &amp; Umgebung am Tiber")));
    QCOMPARE(m_w->pageTree()->node(QStringLiteral("@01"))->text(0), QStringLiteral("Rom & Umgebung am Tiber"));

    // Edited in the source box, saved with the page toolbar.
    m_w->tabHtml->setCurrentIndex(1);
    m_w->tbhtml->setPlainText(QStringLiteral("<h3 id=\"ueberschrift\">Paris</h3><p>Louvre</p>"));
    QVERIFY(m_w->SeiteGeaendert);
    QVERIFY(m_w->SavePage(m_w->AktSeitenKey));
    QCOMPARE(value(QStringLiteral("SELECT html FROM Seite WHERE id = '02'")).toString(),
             QStringLiteral("<h3 id=\"ueberschrift\">Paris</h3><p>Louvre</p>"));
    m_w->tabHtml->setCurrentIndex(0);
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Louvre")));
}

void TestMainformWebEditor::headerThroughTheEditor()
{
    m_w->TabTree->setCurrentIndex(1);
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Meine Website")));
    m_editor->pasteHTML(QStringLiteral("<b>Kopf</b>"));
    QTRY_VERIFY(m_w->SeiteGeaendert);
    m_w->TabTree->setCurrentIndex(0);
    QVERIFY(readSetting(QStringLiteral("KopfHTML")).value_or(QString()).contains(QStringLiteral("<b>Kopf</b>")));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Willkommen")));
    QVERIFY(!value(QStringLiteral("SELECT html FROM Seite WHERE id = '00'")).toString().contains(QStringLiteral("Kopf")));
}

void TestMainformWebEditor::newPageTakesTypingAtOnce()
{
    // A new page gives the editor the focus: what is typed next goes into the page, without
    // a click into the editor first.
    press(QStringLiteral("@02"));
    m_w->seiteneu->trigger();
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@0201"));
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QCOMPARE(focus, m_editor->view()->focusProxy());
    QTest::keyClicks(focus, QStringLiteral("Getippt"));
    QTRY_VERIFY_WITH_TIMEOUT(m_editor->bodyInnerHTML().contains(QStringLiteral("Getippt")), 5000);
    QVERIFY(m_w->SeiteGeaendert);
}

void TestMainformWebEditor::ctrlTabFromTheEditorKeepsThePage()
{
    // Ctrl+Tab typed in the editor reaches the tab control only after the engine let it go;
    // the switch to the source box must not ask the engine from inside that (such a question
    // would be answered empty at the limit, sized for a busy machine).
    m_editor->setCallTimeout(60000);
    m_editor->setEditorFocus();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && m_editor->view()->isAncestorOf(QApplication::focusWidget()), 60000);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(m_w->tabHtml->currentIndex(), 1, 120000);
    QVERIFY2(m_w->tbhtml->toPlainText().contains(QStringLiteral("Willkommen")), qPrintable(m_w->tbhtml->toPlainText()));
    m_w->SeiteGeaendert = true;
    QVERIFY(m_w->SavePage(m_w->AktSeitenKey));
    QVERIFY(value(QStringLiteral("SELECT html FROM Seite WHERE id = '00'")).toString().contains(QStringLiteral("Willkommen")));
}

void TestMainformWebEditor::pageNestedTooDeeplyIsRefused()
{
    // 200,000 levels: far beyond what the exports take (and what the editor digests in time).
    const QString deep = QStringLiteral("<h3 id=\"ueberschrift\">Tief</h3>") + QStringLiteral("<div>").repeated(200000)
        + QStringLiteral("unten") + QStringLiteral("</div>").repeated(200000);
    QVERIFY(exec(QStringLiteral("INSERT INTO Seite (id, \"Überschrift\", html, \"seitentyp-id\", dateiname) "
                                "VALUES ('03', 'Tief', ?, 1, 'tief.htm')"),
                 {deep}));
    m_w->ZeigeStruktur();
    m_prompter->boxes.clear();
    press(QStringLiteral("@03"));
    QCOMPARE(m_prompter->messageNumbers(), QList<int>{kMsgPageTooDeep});
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@03"));
    QVERIFY(!m_editor->bodyInnerHTML().contains(QStringLiteral("unten")));
    // Nothing can be typed over it, and a save stores nothing of it.
    QVERIFY(!m_w->DHTMLEdit1->isEnabled());
    QVERIFY(m_w->tbhtml->isReadOnly());
    m_w->tbdateiname->setText(QStringLiteral("neu.htm"));
    QVERIFY(m_w->SavePage(m_w->AktSeitenKey));
    press(QStringLiteral("@01"));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Kolosseum")));
    QVERIFY(m_w->DHTMLEdit1->isEnabled());
    QVERIFY(!m_w->tbhtml->isReadOnly());
    QCOMPARE(pageHtml(QStringLiteral("03")), deep);
    QCOMPARE(value(QStringLiteral("SELECT dateiname FROM Seite WHERE id = '03'")).toString(), QStringLiteral("tief.htm"));
}

void TestMainformWebEditor::lettersTypedBeforeAPressStayWithTheirPage_data()
{
    QTest::addColumn<bool>("byKey"); // the other page is chosen by the tree's keys, not a press
    QTest::addColumn<int>("wayMs");  // how long the keys take on the engine's way
    QTest::newRow("press") << false << 0;
    QTest::newRow("tree key") << true << 0;
    // The page is read while the last keys are still on their way into its document.
    QTest::newRow("press, keys on their way") << false << 150;
    QTest::newRow("tree key, keys on their way") << true << 150;
}

// Words typed into a page and at once another page chosen in the tree: every letter is stored
// with the page it was typed into, and none comes into the next page.
void TestMainformWebEditor::lettersTypedBeforeAPressStayWithTheirPage()
{
    QFETCH(bool, byKey);
    QFETCH(int, wayMs);
    const auto atOnce = qScopeGuard([this] { m_engineInput->setDelay(0); });
    QStringList typed[2];
    for (int round = 0; round < 8; ++round) {
        const int from = round % 2;
        const QString key = from == 0 ? QStringLiteral("@01") : QStringLiteral("@02");
        QCOMPARE(m_w->AktSeitenKey, round == 0 ? QStringLiteral("@00") : key);
        if (round == 0)
            press(key);
        m_editor->setEditorFocus();
        m_editor->placeCaret(m_editor->body(), true);
        const QString word = QStringLiteral("Wort%1abcdefghijklmnopqrstuvwxyz").arg(round);
        m_engineInput->setDelay(wayMs);
        const int heldBefore = m_engineInput->held();
        QTest::keyClicks(m_editor->view()->focusProxy(), QStringLiteral(" ") + word);
        QVERIFY(wayMs == 0 || m_engineInput->held() > heldBefore);
        typed[from] << word;
        const QString next = from == 0 ? QStringLiteral("@02") : QStringLiteral("@01");
        if (byKey) {
            m_w->TreeView1->setFocus();
            QTest::keyClick(m_w->TreeView1, from == 0 ? Qt::Key_Down : Qt::Key_Up);
        } else {
            press(next);
        }
        m_engineInput->setDelay(0);
        QCOMPARE(m_w->AktSeitenKey, next);
        QVERIFY2(pageHtml(key.mid(1)).contains(word), qPrintable(pageHtml(key.mid(1))));
    }
    // Nothing of the last page's letters arrives late in the page shown now.
    QTest::qWait(300);
    const QString shown = m_editor->bodyInnerHTML();
    for (int page = 0; page < 2; ++page) {
        const QString stored = pageHtml(page == 0 ? QStringLiteral("01") : QStringLiteral("02"));
        for (const QString &word : typed[page])
            QVERIFY2(stored.contains(word), qPrintable(stored));
        for (const QString &word : typed[1 - page])
            QVERIFY2(!stored.contains(word), qPrintable(stored));
    }
    QVERIFY2(shown.contains(typed[0].last()), qPrintable(shown));
    QVERIFY2(!shown.contains(typed[1].last()), qPrintable(shown));
    QVERIFY(!m_w->SeiteGeaendert);
}

void TestMainformWebEditor::treeKeysShowThePage()
{
    m_w->TreeView1->setFocus();
    QTest::keyClick(m_w->TreeView1, Qt::Key_End);
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@02"));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Eiffelturm")));
    QTest::keyClicks(m_w->TreeView1, QStringLiteral("R"));
    QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@01"));
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Kolosseum")));
    QCOMPARE(m_w->windowTitle(), QStringLiteral("Galvora: Rom & Umgebung"));
    QTest::qWait(200);
    QVERIFY(!m_w->SeiteGeaendert);
}

// An office program's copy pasted into a page: the page stores the text with its own
// formatting, nothing of the copied document's head; the other pages stay as they were.
// Puts data on the clipboard, pastes it at the end of the shown page (page 01), saves the page
// at once and answers what was stored; empty when a step failed.
QString TestMainformWebEditor::pasteAtTheEndAndSave(QMimeData *data)
{
    QGuiApplication::clipboard()->setMimeData(data);
    m_editor->setEditorFocus();
    m_editor->placeCaret(m_editor->body(), true);
    m_w->tabHtml->setCurrentIndex(0);
    if (!m_editor->ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid())
        return QString();
    if (!QTest::qWaitFor([this] { return m_w->SeiteGeaendert; }, 5000) || !m_w->SavePage(m_w->AktSeitenKey))
        return QString();
    return pageHtml(QStringLiteral("01"));
}

void TestMainformWebEditor::pastedOfficeDocumentLeavesOnlyItsText()
{
    const QString other = pageHtml(QStringLiteral("02"));
    press(QStringLiteral("@01"));
    auto *data = new QMimeData;
    data->setHtml(QStringLiteral(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<html><head>"
        "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/><title>Brief</title>"
        "<meta name=\"generator\" content=\"LibreOffice 7.4.7.2 (Linux)\"/><style type=\"text/css\">"
        "@page { size: 21cm 29.7cm; margin: 2cm } p { line-height: 115%; margin-bottom: 0.25cm }</style>"
        "<script>alert(1)</script></head><body lang=\"de-DE\"><p><b>Forum Romanum</b></p></body></html>"));
    data->setText(QStringLiteral("Forum Romanum"));
    const QString stored = pasteAtTheEndAndSave(data);
    QVERIFY2(stored.contains(QStringLiteral("<p><b>Forum Romanum</b></p>")), qPrintable(stored));
    for (const QString &outside : {QStringLiteral("<title"), QStringLiteral("<meta"), QStringLiteral("<style"),
                                   QStringLiteral("line-height"), QStringLiteral("@page"), QStringLiteral("<script"),
                                   QStringLiteral("lang=")})
        QVERIFY2(!stored.contains(outside), qPrintable(stored));
    QCOMPARE(pageHtml(QStringLiteral("02")), other);
}

void TestMainformWebEditor::pastedPicturesOfThisComputer_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("inVok"); // the picture lies in the project's vok
    QTest::addColumn<QString>("status");
    QTest::newRow("GER, a picture of the home folder")
        << "GER" << false << "Ein Bild einer Datei dieses Computers wurde nicht eingefügt";
    QTest::newRow("ENG, a picture of the home folder")
        << "ENG" << false << "A picture of a file on this computer was not pasted";
    QTest::newRow("GER, a picture of the project's vok") << "GER" << true << "";
}

// A clipboard of another program naming a picture of this computer brings it only where it is
// one of the project's pictures (in the export folder's vok); otherwise its alt text comes, and
// the status line says why, in the interface language.
void TestMainformWebEditor::pastedPicturesOfThisComputer()
{
    QFETCH(QString, language);
    QFETCH(bool, inVok);
    QFETCH(QString, status);
    chooseLanguage(*m_w, language);
    const QString site = m_env->file(QStringLiteral("site/"));
    QVERIFY(QDir().mkpath(site + QStringLiteral("vok")));
    m_w->tbpfadexport->setText(site);
    press(QStringLiteral("@01"));
    const QString picture = inVok ? site + QStringLiteral("vok/bild.jpg") : m_env->file(QStringLiteral("ausweis.jpg"));
    const QString address = QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded);
    auto *data = new QMimeData;
    data->setHtml(QStringLiteral("<p>Bild: <img alt=\"Ausweis\" src=\"%1\"></p>").arg(address));
    data->setText(QStringLiteral("Bild:"));
    const QString stored = pasteAtTheEndAndSave(data);
    QCOMPARE(stored.contains(address), inVok);
    QVERIFY2(stored.contains(QStringLiteral("Ausweis")), qPrintable(stored));
    if (status.isEmpty()) {
        QTest::qWait(200);
        QCOMPARE(m_w->StatusBar1.at(2)->text(), QString());
    } else {
        QTRY_VERIFY2(m_w->StatusBar1.at(2)->text().startsWith(status), qPrintable(m_w->StatusBar1.at(2)->text()));
    }
}

// A save asked for while a very large paste is still read stores the page as it stands at once,
// never nothing; the paste then goes in whole, as a change of the page, and the next save has it.
void TestMainformWebEditor::saveDuringALargePasteStoresThePageThenThePaste_data()
{
    QTest::addColumn<bool>("asHtml");
    QTest::newRow("5 MB of HTML") << true;
    QTest::newRow("5 MB of plain text") << false;
}

void TestMainformWebEditor::saveDuringALargePasteStoresThePageThenThePaste()
{
    QFETCH(bool, asHtml);
    press(QStringLiteral("@01"));
    QString html, text;
    int n = 0;
    for (; html.size() < 5 * 1024 * 1024; ++n) {
        html += QStringLiteral("<p>Absatz %1 aus einem langen Bericht, eingef\u00fcgt</p>").arg(n);
        text += QStringLiteral("Absatz %1 aus einem langen Bericht, eingef\u00fcgt\n").arg(n);
    }
    auto *data = new QMimeData;
    if (asHtml)
        data->setHtml(html);
    else
        data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
    m_editor->setEditorFocus();
    m_editor->placeCaret(m_editor->body(), true);
    m_w->tabHtml->setCurrentIndex(0);
    QVERIFY(m_editor->ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid());
    // Saved at once, while the paste is still read: the page as it stands, never nothing.
    QVERIFY(m_w->SavePage(m_w->AktSeitenKey));
    QString stored = pageHtml(QStringLiteral("01"));
    QVERIFY2(stored.contains(QStringLiteral("Kolosseum")) && !stored.contains(QStringLiteral("Absatz 0 aus")),
             qPrintable(stored.left(300)));
    // The paste then goes in whole, a change of the page, and the next save stores it.
    QTRY_VERIFY_WITH_TIMEOUT(m_w->SeiteGeaendert, 600000);
    QVERIFY(m_w->SavePage(m_w->AktSeitenKey));
    stored = pageHtml(QStringLiteral("01"));
    QVERIFY2(stored.contains(QStringLiteral("<p>Absatz %1 aus einem langen Bericht, eingef\u00fcgt</p>").arg(n - 1)),
             qPrintable(stored.right(300)));
    QVERIFY(stored.contains(QStringLiteral("Kolosseum</p><p>Absatz 0 aus")));
}

void TestMainformWebEditor::leavingThePageDuringALargePasteKeepsIt_data()
{
    QTest::addColumn<bool>("stop"); // the person stops the paste while it is finished
    QTest::newRow("another page: the paste is finished and saved") << false;
    QTest::newRow("another page, the paste stopped: the page is saved as it stood") << true;
}

// A press on another page while a large paste is still read: the paste is read to its end, with
// its progress shown, and saved with its page; stopped there, the page is left as it stood. The
// status line says which. Either way the other page is shown.
void TestMainformWebEditor::leavingThePageDuringALargePasteKeepsIt()
{
    QFETCH(bool, stop);
    press(QStringLiteral("@01"));
    QString html;
    int n = 0;
    for (; html.size() < 1024 * 1024; ++n)
        html += QStringLiteral("<p>Absatz %1 aus einem langen Bericht, <b>eingef\u00fcgt</b></p>").arg(n);
    auto *data = new QMimeData;
    data->setHtml(html);
    data->setText(QStringLiteral("Absatz"));
    QGuiApplication::clipboard()->setMimeData(data);
    m_editor->setEditorFocus();
    m_editor->placeCaret(m_editor->body(), true);
    QVERIFY(m_editor->ExecCommand(DECMD_PASTE, OLECMDEXECOPT_DODEFAULT).isValid());
    QVERIFY(m_editor->pasteBeingRead() >= 0);
    bool progressShown = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        auto *progress = m_editor->view()->findChild<QDialog *>(QStringLiteral("pasteProgress"));
        if (!progress || !progress->isVisible())
            return;
        progressShown = true;
        auto *button = progress->findChild<QPushButton *>(QStringLiteral("pasteStop"));
        if (stop && button && button->isEnabled())
            button->click();
    });
    watch.start(20);
    press(QStringLiteral("@02"));
    watch.stop();
    QVERIFY(progressShown);
    QVERIFY(m_editor->bodyInnerHTML().contains(QStringLiteral("Eiffelturm")));
    const QString stored = pageHtml(QStringLiteral("01"));
    const QString first = QStringLiteral("Kolosseum</p><p>Absatz 0 aus einem langen Bericht, <b>eingef\u00fcgt</b></p>");
    const QString last = QStringLiteral("<p>Absatz %1 aus einem langen Bericht, <b>eingef\u00fcgt</b></p>").arg(n - 1);
    if (stop) {
        QVERIFY2(stored.contains(QStringLiteral("Kolosseum")) && !stored.contains(QStringLiteral("Absatz 0 aus")),
                 qPrintable(stored.left(300)));
        QTRY_VERIFY2(m_w->statusBar()->currentMessage().contains(QStringLiteral("abgebrochen")),
                     qPrintable(m_w->statusBar()->currentMessage()));
    } else {
        QVERIFY2(stored.contains(first), qPrintable(stored.left(300)));
        QVERIFY2(stored.endsWith(last), qPrintable(stored.right(300)));
        const QString status = m_w->statusBar()->currentMessage();
        QVERIFY2(status.contains(QStringLiteral("übernommen")), qPrintable(status));
    }
    // Nothing of the paste follows into the page shown now.
    QTest::qWait(500);
    QVERIFY(!m_editor->bodyInnerHTML().contains(QStringLiteral("Absatz")));
}

void TestMainformWebEditor::exportWindowClosesOnEscape_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("inHeader"); // the focus in the window's header editor
    for (const QString &language : {QStringLiteral("GER"), QStringLiteral("ENG")}) {
        QTest::addRow("%s", qPrintable(language)) << language << false;
        QTest::addRow("%s, in the header", qPrintable(language)) << language << true;
    }
}

// Escape closes the export window after a language switch too, also from its header editor.
void TestMainformWebEditor::exportWindowClosesOnEscape()
{
    QFETCH(QString, language);
    QFETCH(bool, inHeader);
    if (language == QLatin1String("ENG"))
        m_w->eng_Click();
    else
        m_w->GER_Click();
    frmHTMLExport::SettingsSource source;
    Mainform *main = m_w.get();
    source.settings = [main] { return main->siteSettings(); };
    frmHTMLExport dialog(m_w.get(), source);
    dialog.show();
    dialog.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    if (inHeader) {
        dialog.DHTMLKopf->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() && dialog.DHTMLKopf->isAncestorOf(QApplication::focusWidget()));
    }
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Escape);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestMainformWebEditor)
#include "tst_mainform_webeditor.moc"
