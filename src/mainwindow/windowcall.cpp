#include "windowcall.h"

#include "uilanguage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUuid>

namespace {
const QByteArray kRequest = QByteArrayLiteral("raise\n");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
const QString kPrefix = QStringLiteral("galvora-window-");
} // namespace

WindowCallServer::WindowCallServer(std::function<void()> raise, QObject *parent)
    : QObject(parent), m_server(new QLocalServer(this)), m_raise(std::move(raise))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = kPrefix + QString::number(QCoreApplication::applicationPid()) + u'-'
        + QUuid::createUuid().toString(QUuid::Id128).left(12);
    if (!m_server->listen(name))
        return;
    connect(m_server, &QLocalServer::newConnection, this, &WindowCallServer::serve);
}

WindowCallServer::~WindowCallServer() = default;

QString WindowCallServer::contact() const { return m_server->isListening() ? m_server->fullServerName() : QString(); }

void WindowCallServer::serve()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One short request; anything else ends the connection unanswered.
            const QByteArray got = socket->peek(kRequest.size());
            if (!kRequest.startsWith(got)) {
                socket->abort();
                return;
            }
            if (got.size() < kRequest.size())
                return;
            socket->read(kRequest.size());
            if (m_raise)
                m_raise();
            socket->write(kAnswer);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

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
    while (answer.size() < kAnswer.size() && socket.waitForReadyRead(timeoutMs))
        answer += socket.read(kAnswer.size() - answer.size());
    if (answer != kAnswer)
        return fail(uiText(QStringLiteral("Das andere Fenster antwortet nicht."), QStringLiteral("The other window does not answer.")));
    return true;
}
