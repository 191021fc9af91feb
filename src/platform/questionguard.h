#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

// Keeps the windows a modal question was asked from alive while it is open.
//
// A question blocks its window for mouse and keyboard, but a screen reader can still press
// that window's buttons (an accessibility action bypasses the block). A close that reaches the
// window, or a window that holds it, while the question is open would destroy the question and
// the code that waits for its answer. While a guard lives, such a close is held back: the
// questions open in that window are closed first (as their close box would: the safe answer),
// and the window is closed once the code that asked has gone on.
//
// It also hides the splash window, so that no question lies under it.
class QuestionGuard final : public QObject
{
public:
    // owner: the window the question belongs to; nullptr guards nothing but the splash.
    explicit QuestionGuard(QWidget *owner);
    ~QuestionGuard() override;

    QuestionGuard(const QuestionGuard &) = delete;
    QuestionGuard &operator=(const QuestionGuard &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct HeldClose
    {
        QPointer<QWidget> window;
        int result; // a dialog's result at the close (accept, reject or done)
    };
    QList<QPointer<QWidget>> m_owners; // the owner and the windows that hold it
    QList<HeldClose> m_held;
};

// Holds every further close of a window while its own close handler asks its questions.
//
// While a window's closeEvent runs, Qt takes a further close of that window as done: the close
// reaches neither the window nor a QuestionGuard, the window's platform window is destroyed under
// the open question, and the program ends with its last window, the question unanswered. Such a
// close comes from the window system while the question is open whenever the first close was
// the program's own (a menu item calling close()), and from the program's close() (a screen
// reader's press of a menu item) when the first came from the window system. While a
// ClosingQuestions lives, every close that reaches the window's platform window is refused:
// the question stays open, and its answer decides.
class ClosingQuestions final : public QObject
{
public:
    explicit ClosingQuestions(QWidget *window);
    ~ClosingQuestions() override;

    ClosingQuestions(const ClosingQuestions &) = delete;
    ClosingQuestions &operator=(const ClosingQuestions &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> m_window;
};

// Hides every visible splash window (Qt::SplashScreen).
void hideSplashWindows();
