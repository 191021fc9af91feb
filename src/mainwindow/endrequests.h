#pragma once

// The ways the program is ended from outside, brought into the event loop at one place:
// SIGTERM (kill, the end of a login session) and SIGHUP (the terminal closed) through a pipe
// into which the signal handler writes (the one thing a handler may safely do), and the quit
// the platform sends for the session manager's end (a Quit event of the application; the
// program itself never quits that way). ending() comes from the event loop, once; the owner
// stores what is open without a question and ends.

#include "prompter.h"

#include <QObject>

class QSocketNotifier;

class EndRequests final : public QObject
{
    Q_OBJECT
public:
    explicit EndRequests(QObject *parent = nullptr);
    // The signals get their earlier handling back.
    ~EndRequests() override;

    EndRequests(const EndRequests &) = delete;
    EndRequests &operator=(const EndRequests &) = delete;

signals:
    void ending();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void signalled();
    QSocketNotifier *m_notifier = nullptr;
    bool m_ending = false;
};

// Asks nothing and shows nothing: every box counts as one that could not be shown (No, Cancel,
// nothing chosen), and its text goes to the error output. An end from outside must not wait
// for an answer nobody gives.
class SilentPrompter final : public Prompter
{
public:
    int messageBox(const MessageBoxRequest &request) override;
    std::optional<QString> inputBox(const QString &, const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> passwordBox(const QString &, const QString &) override { return std::nullopt; }
    QString openFileName(const QString &, const QString &, const QString &) override { return QString(); }
    QString saveFileName(const QString &, const QString &, const QString &) override { return QString(); }
    QString folderName(const QString &, const QString &) override { return QString(); }
    std::optional<QColor> colour(const QColor &, const QString &) override { return std::nullopt; }
};

// Installs a SilentPrompter for its lifetime; the prompter before it comes back after.
class SilentPrompts
{
public:
    SilentPrompts();
    ~SilentPrompts();
    SilentPrompts(const SilentPrompts &) = delete;
    SilentPrompts &operator=(const SilentPrompts &) = delete;

private:
    SilentPrompter m_silent;
    Prompter *m_before;
};
