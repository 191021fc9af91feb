/*
 * FakePrompter records every request in its public lists and answers each dialog from the matching
 * queue in order; once a queue runs dry, message boxes get defaultAnswer and every other dialog
 * reads as cancelled.
 */
#include "fakes.h"

QList<int> FakePrompter::messageNumbers() const
{
    QList<int> out;
    for (const MessageBoxRequest &b : boxes)
        if (b.msgNo >= 0)
            out << b.msgNo;
    return out;
}

int FakePrompter::messageBox(const MessageBoxRequest &request)
{
    boxes << request;
    return answers.isEmpty() ? defaultAnswer : answers.dequeue();
}

std::optional<QString> FakePrompter::inputBox(const QString &prompt, const QString &title, const QString &)
{
    dialogTitles << title;
    prompts << prompt;
    return inputs.isEmpty() ? std::nullopt : inputs.dequeue();
}

std::optional<QString> FakePrompter::passwordBox(const QString &prompt, const QString &title)
{
    maskedTitles << title;
    // Delegating makes a password box also add its title to dialogTitles and its prompt to
    // prompts, and it takes its answer from the same inputs queue.
    return inputBox(prompt, title, QString());
}

QString FakePrompter::openFileName(const QString &title, const QString &, const QString &filter)
{
    dialogTitles << title;
    dialogFilters << filter;
    return files.isEmpty() ? QString() : files.dequeue();
}

QString FakePrompter::saveFileName(const QString &title, const QString &, const QString &filter)
{
    dialogTitles << title;
    dialogFilters << filter;
    return files.isEmpty() ? QString() : files.dequeue();
}

QString FakePrompter::folderName(const QString &title, const QString &)
{
    dialogTitles << title;
    return folders.isEmpty() ? QString() : folders.dequeue();
}

std::optional<QColor> FakePrompter::colour(const QColor &, const QString &title)
{
    dialogTitles << title;
    return colours.isEmpty() ? std::nullopt : colours.dequeue();
}
