#pragma once

// How one window of the program asks another to come to the front: the window that holds a
// project listens on a local socket of its user (QLocalServer, only this user may connect),
// whose address its project lock names (ProjectLock::setContact). A second window that finds
// the project held connects there and sends the one request the listener knows; the listener
// brings its window to the front and answers "ok" only once the window is shown to the user
// (active: on this workspace, not minimised), else "hidden" after kShowMs (a window manager
// that keeps it on another workspace). The asking window leaves only on "ok": a window that is
// not shown, or that does not answer (hung), never leaves the user without a window. Nothing
// else is read from the socket.

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

class WindowCallServer : public QObject
{
    Q_OBJECT
public:
    // How long the listener waits for its window to be shown before it answers "hidden".
    static constexpr int kShowMs = 2000;

    // Listens at once; raise brings the window to the front when a request comes, shown tells
    // whether it is in front of the user now.
    WindowCallServer(std::function<void()> raise, std::function<bool()> shown, QObject *parent = nullptr);
    ~WindowCallServer() override;

    // The address to name in the project lock; "" when no socket could be made.
    QString contact() const;

private:
    void serve();

    QLocalServer *m_server = nullptr;
    std::function<void()> m_raise;
    std::function<bool()> m_shown;
};

// Asks the window at contact to come to the front and waits at most timeoutMs (more than
// WindowCallServer::kShowMs) for its answer. True when it answered that it is shown; false
// (with *why for the user) when it could not be reached, is not shown, or did not answer.
bool askWindowToFront(const QString &contact, int timeoutMs, QString *why = nullptr);
