#pragma once

// Scripted stand-ins for the platform interfaces, for tests. Each records what
// it was asked and answers from a queue; an empty queue gives the default answer.

#include "clock.h"
#include "prompter.h"
#include "shell.h"

#include <QList>
#include <QQueue>
#include <QStringList>

class FakePrompter final : public Prompter
{
public:
    FakePrompter() { setPrompter(this); }
    ~FakePrompter() override { setPrompter(nullptr); }

    QList<MessageBoxRequest> boxes;       // every box shown, in order
    QQueue<int> answers;                  // answers to message boxes
    int defaultAnswer = MsgBox::Ok;
    QQueue<std::optional<QString>> inputs; // answers to input boxes (empty: cancelled)
    QQueue<QString> files;                // answers to file dialogs (empty: cancelled)
    QQueue<QString> folders;              // answers to folder dialogs
    QQueue<std::optional<QColor>> colours;
    QStringList dialogTitles;             // titles of every non-box dialog, in order
    QStringList dialogFilters;            // the file-type lists of the file dialogs, in order
    QStringList prompts;                  // the prompts of the input boxes, in order
    QStringList maskedTitles;             // titles of the input boxes that masked what was typed

    // Numbers of the numbered messages shown, in order.
    QList<int> messageNumbers() const;
    bool shown(int msgNo) const { return messageNumbers().contains(msgNo); }

    int messageBox(const MessageBoxRequest &request) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultValue) override;
    // Answers from inputs, like inputBox.
    std::optional<QString> passwordBox(const QString &prompt, const QString &title) override;
    QString openFileName(const QString &title, const QString &folder, const QString &filter) override;
    QString saveFileName(const QString &title, const QString &suggestedPath,
                         const QString &filter) override;
    QString folderName(const QString &title, const QString &startFolder) override;
    std::optional<QColor> colour(const QColor &initial, const QString &title) override;
};

class FakeShell final : public Shell
{
public:
    FakeShell() { setShell(this); }
    ~FakeShell() override { setShell(nullptr); }
    QStringList opened;
    bool open(const QString &pathOrUrl) override
    {
        opened << pathOrUrl;
        return true;
    }
};

// Time stands still until a test or a wait moves it.
class FakeClock final : public Clock
{
public:
    FakeClock() : m_now(QDateTime(QDate(2024, 5, 1), QTime(12, 0))) { setClock(this); }
    ~FakeClock() override { setClock(nullptr); }
    QDateTime now() const override { return m_now.addMSecs(m_ms); }
    qint64 monotonicMs() const override { return m_ms; }
    void waitServingEvents(qint64 ms) override
    {
        waited << ms;
        m_ms += ms;
    }
    void advance(qint64 ms) { m_ms += ms; }
    void setNow(const QDateTime &now)
    {
        m_now = now;
        m_ms = 0;
    }
    QList<qint64> waited;

private:
    QDateTime m_now;
    qint64 m_ms = 0;
};
