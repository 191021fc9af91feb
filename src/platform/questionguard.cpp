#include "questionguard.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Whether window lies in holder: holder is window itself or one of the windows it belongs to.
bool liesIn(const QWidget *window, const QWidget *holder)
{
    for (const QWidget *w = window; w; w = w->parentWidget())
        if (w == holder)
            return true;
    return false;
}

// Closes the modal windows open in holder (the questions), as their close box would.
void closeQuestionsIn(QWidget *holder)
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w == holder || !w->isVisible() || w->windowModality() == Qt::NonModal || !liesIn(w, holder))
            continue;
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
    }
}

} // namespace

void hideSplashWindows()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->windowType() == Qt::SplashScreen && w->isVisible())
            w->hide();
}

QuestionGuard::QuestionGuard(QWidget *owner)
{
    hideSplashWindows();
    for (QWidget *w = owner ? owner->window() : nullptr; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        m_owners << w;
    if (!m_owners.isEmpty())
        qApp->installEventFilter(this);
}

QuestionGuard::~QuestionGuard()
{
    // The close that was held back, once the code that asked has gone on.
    for (const HeldClose &held : std::as_const(m_held)) {
        if (!held.window)
            continue;
        QWidget *window = held.window;
        const int result = held.result;
        // The same way again, so that a window's own checks on its way out run as before.
        QTimer::singleShot(0, window, [window, result] {
            auto *dialog = qobject_cast<QDialog *>(window);
            if (!dialog)
                window->close();
            else if (result == QDialog::Rejected)
                dialog->reject();
            else if (result == QDialog::Accepted)
                dialog->accept();
            else
                dialog->done(result);
        });
    }
}

bool QuestionGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Close || !watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!m_owners.contains(window))
        return false;
    event->ignore();
    bool known = false;
    for (const HeldClose &held : std::as_const(m_held))
        known = known || held.window == window;
    if (!known) {
        const auto *dialog = qobject_cast<QDialog *>(window);
        m_held.append({window, dialog ? dialog->result() : 0});
    }
    closeQuestionsIn(window);
    return true;
}

ClosingQuestions::ClosingQuestions(QWidget *window)
    : m_window(window ? window->windowHandle() : nullptr)
{
    if (m_window)
        m_window->installEventFilter(this);
}

ClosingQuestions::~ClosingQuestions()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

bool ClosingQuestions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close)
        return false;
    event->ignore();
    return true;
}
