/*
 * Turns SIGTERM, SIGHUP and the application's Quit event into one ending() signal sent from the
 * event loop. The signal handler only writes a byte into a non-blocking pipe. A socket notifier on
 * the pipe's read end wakes signalled(), which empties the pipe. An application-wide event filter
 * swallows Quit. m_ending makes whichever comes first emit ending() and the rest emit nothing. The
 * pipe and the earlier handlers are file-wide, so one instance at a time holds the signals.
 * SilentPrompts swaps in a prompter that answers nothing and restores the earlier one when it
 * goes.
 */
#include "endrequests.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = { SIGTERM, SIGHUP };
// -1 while no instance holds the pipe; a second constructor sees a value of 0 or more and leaves
// the signals alone.
int g_pipe[2] = { -1, -1 };
struct sigaction g_before[2];

// Runs in signal context, so it only calls write and keeps errno for the interrupted code. The
// pipe is non-blocking, so when it is full the byte is dropped rather than blocking; a byte
// already waiting wakes the notifier anyway.
extern "C" void onEndSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

EndRequests::EndRequests(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    // O_CLOEXEC keeps started programs from inheriting the pipe; O_NONBLOCK lets the drain loop in
    // signalled() stop when the pipe is empty. The event filter above is installed even when this
    // fails.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "Galvora: ending signals are not taken: %s\n", g_pipe[0] >= 0 ? "taken twice" : std::strerror(errno));
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndRequests::signalled);
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        ::sigaction(kSignals[i], &action, &g_before[i]);
}

EndRequests::~EndRequests()
{
    // Without a notifier nothing was installed, and another instance's pipe must stay open.
    if (!m_notifier)
        return;
    // The handlers go back before the pipe closes, so no signal writes into a closed descriptor.
    for (int i = 0; i < 2; ++i)
        ::sigaction(kSignals[i], &g_before[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void EndRequests::signalled()
{
    unsigned char bytes[16];
    // Every waiting byte is read, so several signals make one wake-up.
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (m_ending)
        return;
    m_ending = true;
    emit ending();
}

bool EndRequests::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the Quit, so the loop keeps running until the owner ends it. Quit
    // events after the first pass on as usual.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && !m_ending) {
        m_ending = true;
        emit ending();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

int SilentPrompter::messageBox(const MessageBoxRequest &request)
{
    std::fprintf(stderr, "Galvora: %s\n", qPrintable(request.text));
    return MsgBox::None;
}

SilentPrompts::SilentPrompts()
    : m_before(&prompter())
{
    setPrompter(&m_silent);
}

SilentPrompts::~SilentPrompts() { setPrompter(m_before); }
