// The Qt dialogs behind the Prompter: an input box shows what is typed, a password box masks it.

#include "prompter.h"
#include "qtprompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

class TestQtPrompter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installQtPrompter(); }
    void typedTextIsMaskedOnlyForPasswords_data();
    void typedTextIsMaskedOnlyForPasswords();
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

QTEST_MAIN(TestQtPrompter)
#include "tst_qtprompter.moc"
