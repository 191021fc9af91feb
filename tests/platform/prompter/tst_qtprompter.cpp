// The Qt dialogs behind the Prompter: an input box shows what is typed, a password box masks it;
// a box with a long list still fits the screen and holds every line.

#include "prompter.h"
#include "qtprompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

class TestQtPrompter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installQtPrompter(); }
    void typedTextIsMaskedOnlyForPasswords_data();
    void typedTextIsMaskedOnlyForPasswords();
    void longListGoesIntoTheDetails();
};

void TestQtPrompter::typedTextIsMaskedOnlyForPasswords_data()
{
    QTest::addColumn<bool>("password");
    QTest::addColumn<int>("echo");
    QTest::newRow("input box: shown") << false << int(QLineEdit::Normal);
    QTest::newRow("password box: masked") << true << int(QLineEdit::Password);
}

void TestQtPrompter::typedTextIsMaskedOnlyForPasswords()
{
    QFETCH(bool, password);
    QFETCH(int, echo);
    int seenEcho = -1;
    QString seenTitle;
    // Types into the dialog once it is open, as a user would, and presses OK.
    QTimer typing;
    typing.setInterval(20);
    connect(&typing, &QTimer::timeout, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QInputDialog *>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            auto *edit = dialog->findChild<QLineEdit *>();
            QVERIFY(edit);
            seenEcho = int(edit->echoMode());
            seenTitle = dialog->windowTitle();
            QTest::keyClicks(edit, QStringLiteral("ge:heim"));
            dialog->accept();
            typing.stop();
            return;
        }
    });
    typing.start();
    const std::optional<QString> answer = password
        ? prompter().passwordBox(QStringLiteral("Passwort:"), QStringLiteral("FTP-Passwort"))
        : prompter().inputBox(QStringLiteral("Benutzer:"), QStringLiteral("FTP-User"), QString());
    QCOMPARE(answer, std::optional<QString>(QStringLiteral("ge:heim")));
    QCOMPARE(seenEcho, echo);
    QCOMPARE(seenTitle, password ? QStringLiteral("FTP-Passwort") : QStringLiteral("FTP-User"));
}

void TestQtPrompter::longListGoesIntoTheDetails()
{
    QStringList lines { QStringLiteral("Hinweis: Probleme bei der FTP Übertragung:") };
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("seite%1.htm: abgebrochen, nicht übertragen").arg(i);
    QString shown, details;
    int height = 0;
    QTimer closing;
    closing.setInterval(20);
    connect(&closing, &QTimer::timeout, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            shown = box->text();
            details = box->detailedText();
            height = box->sizeHint().height();
            box->button(QMessageBox::Ok)->click();
            closing.stop();
            return;
        }
    });
    closing.start();
    QCOMPARE(plainMessageBox(lines.join(QStringLiteral("\r\n"))), int(MsgBox::Ok));
    QVERIFY2(height > 0 && height < 800, qPrintable(QString::number(height)));
    QVERIFY(shown.startsWith(lines.first()));
    QCOMPARE(details.split(u'\n'), lines);
}

QTEST_MAIN(TestQtPrompter)
#include "tst_qtprompter.moc"
