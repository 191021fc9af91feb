/*
 * Implements both ends of the window call. WindowCallServer listens on a local socket that only
 * this user may reach, under a name no other window shares. askWindowToFront connects to it as a
 * client. The server consumes exactly the request bytes, calls m_raise, then polls m_shown every
 * 20 ms, answering kAnswer once the window is shown or kHidden after kShowMs. The client blocks at
 * each step for at most timeoutMs and accepts only an exact kAnswer, so a peer that is hidden,
 * silent or unknown makes it return false with a reason.
 */
#include "windowcall.h"

#include "uilanguage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace {
const QByteArray kRequest = QByteArrayLiteral("raise\n");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
const QByteArray kHidden = QByteArrayLiteral("hidden\n");
// Every listener name begins with this, and askWindowToFront refuses any contact whose file name
// lacks it.
const QString kPrefix = QStringLiteral("galvora-window-");
} // namespace

WindowCallServer::WindowCallServer(std::function<void()> raise, std::function<bool()> shown, QObject *parent)
    : QObject(parent), m_server(new QLocalServer(this)), m_raise(std::move(raise)), m_shown(std::move(shown))
{
    // The socket options take effect only when set before listen(), so this comes first.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The pid plus 12 hex digits of a fresh UUID keep names apart, even when a later process is
    // given the same pid, e.g. "galvora-window-4711-" followed by 12 hex digits.
    const QString name = kPrefix + QString::number(QCoreApplication::applicationPid()) + u'-'
        + QUuid::createUuid().toString(QUuid::Id128).left(12);
    // On failure no newConnection slot is connected, and contact() returns an empty string, so the
    // lock names no address.
    if (!m_server->listen(name))
        return;
    connect(m_server, &QLocalServer::newConnection, this, &WindowCallServer::serve);
}

WindowCallServer::~WindowCallServer() = default;

// An address is given only while listening; the full name is what the lock stores and what
// askWindowToFront connects to.
QString WindowCallServer::contact() const { return m_server->isListening() ? m_server->fullServerName() : QString(); }

void WindowCallServer::serve()
{
    // Every pending connection is drained in this one call, and each socket deletes itself once
    // its peer disconnects.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One short request; anything else ends the connection unanswered.
            const QByteArray got = socket->peek(kRequest.size());
            // peek leaves the bytes buffered, so a request split over several readyRead signals is
            // matched as a prefix: "rai" passes and waits for more, while "rx" aborts at once.
            if (!kRequest.startsWith(got)) {
                socket->abort();
                return;
            }
            // Only part of the request has arrived; the next readyRead peeks again.
            if (got.size() < kRequest.size())
                return;
            // The request is consumed here so the same bytes are not served twice.
            socket->read(kRequest.size());
            if (m_raise)
                m_raise();
            // The answer waits until the window is in front of the user, or says it is not.
            const auto waited = std::make_shared<QElapsedTimer>();
            waited->start();
            // The timer is parented to the socket, so it is deleted with the socket after the
            // disconnect.
            auto *poll = new QTimer(socket);
            poll->setInterval(20);
            connect(poll, &QTimer::timeout, socket, [this, socket, poll, waited] {
                // Without a shown callback the window counts as shown on the first tick.
                const bool shown = !m_shown || m_shown();
                // With kShowMs at 2000 and a 20 ms interval, a window that never shows is polled
                // about 100 times before "hidden" is sent.
                if (!shown && waited->elapsed() < kShowMs)
                    return;
                poll->stop();
                socket->write(shown ? kAnswer : kHidden);
                socket->flush();
                // Closing after the single answer ends the client's read loop, and the
                // disconnected signal then deletes this socket.
                socket->disconnectFromServer();
            });
            poll->start();
        });
    }
}

// Each blocking step (connect, write, read) gets the full timeoutMs, and every failure goes
// through fail, which fills *why only when it is given.
bool askWindowToFront(const QString &contact, int timeoutMs, QString *why)
{
    auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    const QString unreachable = uiText(QStringLiteral("Das andere Fenster ist von hier aus nicht erreichbar."),
                                       QStringLiteral("The other window cannot be reached from here."));
    // Only an address of the kind this program makes, whatever a lock file says.
    if (contact.isEmpty() || !QFileInfo(contact).isAbsolute() || !QFileInfo(contact).fileName().startsWith(kPrefix))
        return fail(unreachable);
    QLocalSocket socket;
    socket.connectToServer(contact);
    if (!socket.waitForConnected(timeoutMs))
        return fail(unreachable);
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return fail(unreachable);
    QByteArray answer;
    // At most kHidden.size() bytes are read, stopping at the first newline, so "ok\n" ends after 3
    // bytes and a talkative peer cannot keep the loop reading.
    while (!answer.endsWith('\n') && answer.size() < kHidden.size() && socket.waitForReadyRead(timeoutMs))
        answer += socket.read(kHidden.size() - answer.size());
    if (answer == kHidden)
        return fail(uiText(QStringLiteral("Das andere Fenster hat sich nicht gezeigt, vielleicht liegt es auf einer anderen "
                                          "Arbeitsfläche. Wechseln Sie bitte selbst dorthin, oder wählen Sie hier."),
                           QStringLiteral("The other window did not show itself; it may be on another workspace. Please "
                                          "go there yourself, or choose here.")));
    // Anything but the exact answer counts as no answer, including a partial answer or silence
    // until the timeout.
    if (answer != kAnswer)
        return fail(uiText(QStringLiteral("Das andere Fenster antwortet nicht."), QStringLiteral("The other window does not answer.")));
    return true;
}
