// The main window's thumbnail and shadow commands, with the fake editor.

#include "frmbildkonvertierer.h"
#include "mainform.h"
#include "pagetree.h"
#include "thumbnailcommands.h"

#include "../projectdb/projectfixture.h"
#include "fakehtmleditor.h"
#include "fakes.h"
#include "globals.h"
#include "testenv.h"
#include "testpictures.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

// Each test starts from a project whose page 01 has two child pages, opened in a shown main window
// on page 01.
class TstThumbnailCommands : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_prompter = std::make_unique<FakePrompter>();
        // Any question not answered from the queue is answered No.
        m_prompter->defaultAnswer = MsgBox::No;
        AktSprache = QStringLiteral("GER");
        QVERIFY(openOwnLanguageDb());

        // A parent with two children: 0101 shows a picture, 0102 has none.
        m_picture = m_env->file(QStringLiteral("export/vok/haus.jpg"));
        QVERIFY(TestPictures::writeFile(m_picture, TestPictures::encode(TestPictures::quadrants({800, 600}), "jpg")));
        const QString project = m_env->file(QStringLiteral("p.db"));
        QVERIFY(copyTemplate(project));
        QVERIFY(openProjectDb(project));
        QSqlDatabase db = dbProjekt();
        // The template's pages are replaced: 01 holds an element with id thumbs and class k, and
        // 02 mentions thumbs only in its text.
        QVERIFY(execOn(db, QStringLiteral("DELETE FROM Seite")));
        const QString insert = QStringLiteral(
            "INSERT INTO Seite (id, \"Überschrift\", html, \"seitentyp-id\", dateiname) VALUES (?, ?, ?, 1, '*.htm')");
        const QString img = QStringLiteral("<p><img src=\"%1\"></p>").arg(QUrl::fromLocalFile(m_picture).toString());
        QVERIFY(execOn(db, insert, {QStringLiteral("00"), QStringLiteral("Start"), QStringLiteral("<p>Start</p>")}));
        QVERIFY(execOn(db, insert, {QStringLiteral("01"), QStringLiteral("Reisen"),
                                    QStringLiteral("<p>Reisen</p><div align=\"center\" id=\"thumbs\" class=\"k\">alt</div>")}));
        QVERIFY(execOn(db, insert, {QStringLiteral("0101"), QStringLiteral("Haus"), img}));
        QVERIFY(execOn(db, insert, {QStringLiteral("0102"), QStringLiteral("Garten"), QStringLiteral("<p>kein Bild</p>")}));
        QVERIFY(execOn(db, insert, {QStringLiteral("02"), QStringLiteral("Notizen"), QStringLiteral("<p>Meine thumbs</p>")}));
        // The export path points into the environment, which is where haus_xs.jpg is expected.
        QVERIFY(execOn(db, QStringLiteral("UPDATE Einstellungen SET Wert = ? WHERE Einstellung = 'Exportpfad'"),
                       {m_env->file(QStringLiteral("export"))}));

        m_editor = new FakeHtmlEditor;
        m_w = std::make_unique<Mainform>(m_editor, new QWidget);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        // Settings, tree and page 01 are loaded, so thumbnail commands build tables for 01's
        // children 0101 and 0102.
        QVERIFY(m_w->einstellungenladen(nullptr));
        m_w->ZeigeStruktur();
        m_w->LoadPage(m_w->pageTree()->ensureNode(QStringLiteral("@01")), QString());
        QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@01"));
    }

    void cleanup()
    {
        m_w.reset();
        closeProjectDb();
        m_prompter.reset();
        m_env.reset();
    }

    // An existing thumbnail element keeps its place and attributes; only its content changes.
    void tableGoesIntoTheExistingElement()
    {
        // An element with id thumbs and class k is added to the editor's body for MakeThumbs to
        // fill.
        const HtmlElement thumbs = m_editor->addElement(
            QStringLiteral("div"), {{QStringLiteral("id"), QStringLiteral("thumbs")}, {QStringLiteral("class"), QStringLiteral("k")}});
        const QString bodyBefore = m_editor->bodyInnerHTML();
        m_w->SeiteGeaendert = false;
        QVERIFY(m_w->thumbnailCommands()->MakeThumbs(QString()));

        const QString table = thumbs.innerHTML();
        // The picture link carries a title with double quotes; the page without a picture gets a
        // plain text link in single quotes.
        QVERIFY2(table.contains(QLatin1String("<a href=\"0101.htm\" title=\"Haus\"><img src=\"")), qPrintable(table));
        QVERIFY(table.contains(QUrl::fromLocalFile(m_env->file(QStringLiteral("export/vok/haus_xs.jpg"))).toString()));
        QVERIFY(table.contains(QLatin1String("<a href='0102.htm'>Garten</a>")));
        QCOMPARE(thumbs.getAttribute(QStringLiteral("class")).toString(), QStringLiteral("k"));
        QCOMPARE(m_editor->bodyInnerHTML(), bodyBefore); // nothing appended
        QVERIFY(QFile::exists(m_env->file(QStringLiteral("export/vok/haus_xs.jpg"))));
        // Filling the table marks the page changed, though it was cleared before.
        QVERIFY(m_w->SeiteGeaendert);
    }

    void withoutElementTheBlockIsAppended()
    {
        // Without an element the block is appended after the body, after a CRLF and with unquoted
        // attributes.
        const QString bodyBefore = m_editor->bodyInnerHTML();
        QVERIFY(m_w->thumbnailCommands()->MakeThumbs(QString()));
        const QString body = m_editor->bodyInnerHTML();
        QVERIFY2(body.startsWith(bodyBefore + QStringLiteral("\r\n<div align=center id=thumbs><table border=\"0\"><tr>")),
                 qPrintable(body));
    }

    void refusedInHeaderMode()
    {
        // Tab 1 is header mode; the refusal comes as a prompter message and the body stays as it
        // was.
        m_w->TabTree->setCurrentIndex(1);
        QVERIFY(m_w->kopfModus());
        const QString bodyBefore = m_editor->bodyInnerHTML();
        QVERIFY(!m_w->thumbnailCommands()->MakeThumbs(QString()));
        QVERIFY(m_prompter->shown(360));
        QCOMPARE(m_editor->bodyInnerHTML(), bodyBefore);
    }

    void badSizeChangesNothing()
    {
        // A width that is not a number is refused before the body is touched, and the page stays
        // unchanged.
        m_w->tbVorschauBreite->setText(QStringLiteral("abc"));
        const QString bodyBefore = m_editor->bodyInnerHTML();
        m_w->SeiteGeaendert = false;
        QVERIFY(!m_w->thumbnailCommands()->MakeThumbs(QString()));
        QVERIFY(m_prompter->shown(361));
        QCOMPARE(m_editor->bodyInnerHTML(), bodyBefore);
        QVERIFY(!m_w->SeiteGeaendert);
    }

    // Only pages with an element named "thumbs" are rebuilt and saved; a page that merely
    // mentions the word keeps its HTML byte for byte.
    void refreshAllTouchesOnlyPagesWithTheElement()
    {
        // Yes answers the confirmation; page 02 keeps its HTML, page 01 gets the table, page 01 is
        // current again and the last box starts with "Fertig!".
        const QString notes = readPage(QStringLiteral("02"))->html.value_or(QString());
        m_prompter->answers.enqueue(MsgBox::Yes);
        m_w->thumbnailCommands()->allevorschaubilderneu();
        QCOMPARE(readPage(QStringLiteral("02"))->html.value_or(QString()), notes);
        const QString refreshed = readPage(QStringLiteral("01"))->html.value_or(QString());
        QVERIFY2(refreshed.contains(QLatin1String("0101.htm")), qPrintable(refreshed));
        QCOMPARE(m_w->AktSeitenKey, QStringLiteral("@01"));
        QVERIFY(m_prompter->boxes.last().text.startsWith(QLatin1String("Fertig!")));
    }

    void refreshAllAnsweredNoChangesNoTable()
    {
        const QString before = readPage(QStringLiteral("01"))->html.value_or(QString());
        // Answering No leaves page 01 in the database as it was.
        m_prompter->answers.enqueue(MsgBox::No);
        m_w->thumbnailCommands()->allevorschaubilderneu();
        QCOMPARE(readPage(QStringLiteral("01"))->html.value_or(QString()), before);
    }

    // The pictures toolbar holds its four buttons in design order, translated like the other
    // toolbars, and its thumbnail button builds the table.
    void toolbarThumbnailButton()
    {
        // Exactly one toolbar named Toolbar3 exists, and its fourth action is the command object's
        // thumbnail button.
        const QList<QToolBar *> bars = m_w->findChildren<QToolBar *>(QStringLiteral("Toolbar3"));
        QCOMPARE(bars.size(), 1);
        QStringList keys;
        for (QAction *a : bars.first()->actions())
            keys << a->objectName();
        QCOMPARE(keys, QStringList({QStringLiteral("vok_eins"), QStringLiteral("vok_eigene"), QStringLiteral("vok_mehrere"),
                                    QStringLiteral("vok_thumbs")}));
        QAction *button = m_w->thumbnailCommands()->vok_thumbs;
        QCOMPARE(bars.first()->actions().at(3), button);

        // Boxes are cleared so the loop below sees only boxes from the two language switches, none
        // of which may mention "Spracheinstellungen".
        m_prompter->boxes.clear();
        m_w->eng_Click();
        QCOMPARE(button->text(), QStringLiteral("Thumbnails"));
        QCOMPARE(button->toolTip(), QStringLiteral("Thumbnails of the sub-pages"));
        QCOMPARE(bars.first()->actions().at(2)->text(), QStringLiteral("Several pictures"));
        m_w->GER_Click();
        QCOMPARE(button->text(), QStringLiteral("Vorschaubilder"));
        QCOMPARE(button->toolTip(), QStringLiteral("Vorschaubilder der Unterseiten"));
        QCOMPARE(bars.first()->actions().at(1)->text(), QStringLiteral("pro Bild eine Seite"));
        for (const MessageBoxRequest &box : std::as_const(m_prompter->boxes))
            QVERIFY2(!box.text.contains(QStringLiteral("Spracheinstellungen")), qPrintable(box.text));

        const QString bodyBefore = m_editor->bodyInnerHTML();
        m_w->SeiteGeaendert = false;
        // The button appends the table just as MakeThumbs does without an element.
        button->trigger();
        const QString body = m_editor->bodyInnerHTML();
        QVERIFY2(body.startsWith(bodyBefore + QStringLiteral("\r\n<div align=center id=thumbs><table")), qPrintable(body));
        QVERIFY(body.contains(QLatin1String("0101.htm")));
        QVERIFY(m_w->SeiteGeaendert);
    }

    void workerWindowWhileTablesAreBuilt_data()
    {
        QTest::addColumn<bool>("all");          // allevorschaubilderneu, else MakeThumbs
        QTest::addColumn<bool>("unreadable");   // the child's picture cannot be reduced
        QTest::newRow("one table") << false << false;
        QTest::newRow("one table, a picture fails") << false << true;
        QTest::newRow("all tables") << true << false;
    }

    // The please-wait window is shown modeless while the table is built and unloaded at the
    // end, also when a picture failed.
    void workerWindowWhileTablesAreBuilt()
    {
        QFETCH(bool, all);
        QFETCH(bool, unreadable);
        // Text bytes replace the JPEG so reducing the picture fails.
        if (unreadable)
            QVERIFY(TestPictures::writeFile(m_picture, QByteArray("kein Bild")));
        ThumbnailCommands *commands = m_w->thumbnailCommands();
        QVERIFY(!commands->worker());
        QPointer<frmBildkonvertierer> seen;
        bool shown = false;
        Qt::WindowModality modality = Qt::ApplicationModal;
        // The window serves the event loop once after it is shown.
        QTimer::singleShot(0, this, [&] {
            seen = commands->worker();
            shown = seen && seen->isVisible();
            if (seen)
                modality = seen->windowModality();
        });
        if (all) {
            m_prompter->answers.enqueue(MsgBox::Yes);
            commands->allevorschaubilderneu();
        } else {
            QVERIFY(commands->MakeThumbs(QString()));
        }
        QVERIFY(shown);
        QCOMPARE(modality, Qt::NonModal);
        // QPointer turns null only when the window is deleted, so a window that is only hidden
        // fails here.
        QVERIFY(seen.isNull()); // unloaded, not merely hidden
        QVERIFY(!commands->worker());
        QVERIFY(m_w->findChildren<frmBildkonvertierer *>().isEmpty());
        // The message is shown exactly in the row whose picture cannot be reduced.
        QCOMPARE(m_prompter->shown(362), unreadable);
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
    // Given to the Mainform in init and kept here to read and change the body.
    FakeHtmlEditor *m_editor = nullptr;
    std::unique_ptr<Mainform> m_w;
    QString m_picture;
};

QTEST_MAIN(TstThumbnailCommands)
#include "tst_thumbnailcommands.moc"
