// The Qt dialogs behind the Prompter: an input box shows what is typed, a password box masks it;
// a box with a long list still fits the screen and holds every line.

#include "prompter.h"
#include "qtprompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs act once on the dialog of type Dialog as soon as it is open (the call that opens it waits
// meanwhile); the timer polls for it.
template <typename Dialog>
void whenOpen(QTimer *timer, const std::function<void(Dialog *)> &act)
{
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<Dialog *>(w); dialog && dialog->isVisible()) {
                timer->stop();
                act(dialog);
                return;
            }
        }
    });
    timer->start();
}

} // namespace

class TestQtPrompter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installQtPrompter(); }
    void typedTextIsMaskedOnlyForPasswords_data();
    void typedTextIsMaskedOnlyForPasswords();
    void longListGoesIntoTheDetails();
    void windowOutlivesItsQuestion_data();
    void windowOutlivesItsQuestion();
};

void TestQtPrompter::windowOutlivesItsQuestion_data()
{
    QTest::addColumn<QString>("question");
    QTest::newRow("message box") << "box";
    QTest::newRow("input box") << "input";
}

// A window that is deleted when it closes asks a question; while the question is open, the
// window is closed the way a screen reader's press of its close button closes it (the
// question blocks mouse and keys, not that). The question gets its safe answer first, the
// window closes after the asking code went on, and nothing is deleted under either.
void TestQtPrompter::windowOutlivesItsQuestion()
{
    QFETCH(QString, question);
    QPointer<QWidget> window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), window.data());
    bool closedDuringQuestion = false;
    QTimer closing;
    closing.setInterval(20);
    connect(&closing, &QTimer::timeout, this, [&] {
        if (!QApplication::activeModalWidget())
            return;
        closing.stop();
        window->close();
        closedDuringQuestion = true;
    });
    closing.start();
    bool windowAliveAfterAnswer = false;
    if (question == QLatin1String("box")) {
        const int answer = plainMessageBox(QStringLiteral("Soll es angelegt werden?"), MsgBox::YesNoCancel);
        windowAliveAfterAnswer = window && window->isVisible();
        QCOMPARE(answer, int(MsgBox::Cancel));
    } else {
        const std::optional<QString> answer = prompter().inputBox(QStringLiteral("Name:"), QString(), QStringLiteral("x"));
        windowAliveAfterAnswer = window && window->isVisible();
        QVERIFY(!answer);
    }
    QVERIFY(closedDuringQuestion);
    QVERIFY(windowAliveAfterAnswer); // the asking code goes on with its window
    QTRY_VERIFY(!window);            // then the close it was asked for
}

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
    whenOpen<QInputDialog>(&typing, [&](QInputDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>();
        QVERIFY(edit);
        seenEcho = int(edit->echoMode());
        seenTitle = dialog->windowTitle();
        QTest::keyClicks(edit, QStringLiteral("ge:heim"));
        dialog->accept();
    });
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
    whenOpen<QMessageBox>(&closing, [&](QMessageBox *box) {
        shown = box->text();
        details = box->detailedText();
        height = box->sizeHint().height();
        box->button(QMessageBox::Ok)->click();
    });
    QCOMPARE(plainMessageBox(lines.join(QStringLiteral("\r\n"))), int(MsgBox::Ok));
    QVERIFY2(height > 0 && height < 800, qPrintable(QString::number(height)));
    QVERIFY(shown.startsWith(lines.first()));
    QCOMPARE(details.split(u'\n'), lines);
}

QTEST_MAIN(TestQtPrompter)
#include "tst_qtprompter.moc"
