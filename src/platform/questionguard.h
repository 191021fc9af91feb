#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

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

// Hides every visible splash window (Qt::SplashScreen).
void hideSplashWindows();
