#pragma once

// How one window of the program asks another to come to the front: the window that holds a
// project listens on a local socket of its user (QLocalServer, only this user may connect),
// whose address its project lock names (ProjectLock::setContact). A second window that finds
// the project held connects there and sends the one request the listener knows; the listener
// brings its window to the front and says so. Nothing else is read from the socket.

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

class WindowCallServer : public QObject
{
    Q_OBJECT
public:
    // Listens at once; raise brings the window to the front when a request comes.
    explicit WindowCallServer(std::function<void()> raise, QObject *parent = nullptr);
    ~WindowCallServer() override;

    // The address to name in the project lock; "" when no socket could be made.
    QString contact() const;

private:
    void serve();

    QLocalServer *m_server = nullptr;
    std::function<void()> m_raise;
};

// Asks the window at contact to come to the front and waits at most timeoutMs for its answer.
// True when it answered that it came; false (with *why for the user) when it could not be
// reached or did not answer.
bool askWindowToFront(const QString &contact, int timeoutMs, QString *why = nullptr);
