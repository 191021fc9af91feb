/*
 * Implements the Prompter with Qt's standard dialogs, each parented to the active window and
 * wrapped in a QuestionGuard while it is open. messageBox turns the classic style bits into a
 * QMessageBox, then maps the button pressed back to a MsgBox::Result. The input and password boxes
 * share askText. installQtPrompter only registers the factory, so a QtPrompter is made when
 * prompter() is first called.
 */
#include "qtprompter.h"

#include "prompter.h"
#include "questionguard.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

constexpr int kShownLines = 20; // lines of a box's text shown before the rest goes to its details

class QtPrompter final : public Prompter
{
public:
    int messageBox(const MessageBoxRequest &r) override
    {
        QuestionGuard guard(QApplication::activeWindow());
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(r.title.isEmpty() ? programTitle() : r.title);
        // A long list (every file an upload did not send) goes into the scrollable details,
        // so that the box still fits the screen.
        const QStringList lines = r.text.split(QRegularExpression(QStringLiteral("\r\n|\n")));
        if (lines.size() > kShownLines) {
            box.setText(lines.mid(0, kShownLines).join(u'\n') + QStringLiteral("\n…"));
            box.setDetailedText(lines.join(u'\n'));
        } else {
            box.setText(r.text);
        }
        // The low four bits pick the buttons and the next four the icon. For style 52 (YesNo |
        // Exclamation), 52 & 0xF0 = 48 gives a warning icon and 52 & 0x0F = 4 gives Yes and No.
        switch (r.style & 0xF0) {
        case MsgBox::Critical: box.setIcon(QMessageBox::Critical); break;
        case MsgBox::Question: box.setIcon(QMessageBox::Question); break;
        case MsgBox::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MsgBox::Information: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }
        // Pairs each Qt button with the result it returns, in the order that the default-button
        // bits index.
        struct B { QMessageBox::StandardButton button; int result; };
        QList<B> buttons;
        switch (r.style & 0x0F) {
        case MsgBox::OkCancel: buttons = {{QMessageBox::Ok, MsgBox::Ok}, {QMessageBox::Cancel, MsgBox::Cancel}}; break;
        case MsgBox::AbortRetryIgnore:
            buttons = {{QMessageBox::Abort, MsgBox::Abort}, {QMessageBox::Retry, MsgBox::Retry},
                       {QMessageBox::Ignore, MsgBox::Ignore}};
            break;
        case MsgBox::YesNoCancel:
            buttons = {{QMessageBox::Yes, MsgBox::Yes}, {QMessageBox::No, MsgBox::No},
                       {QMessageBox::Cancel, MsgBox::Cancel}};
            break;
        case MsgBox::YesNo: buttons = {{QMessageBox::Yes, MsgBox::Yes}, {QMessageBox::No, MsgBox::No}}; break;
        case MsgBox::RetryCancel:
            buttons = {{QMessageBox::Retry, MsgBox::Retry}, {QMessageBox::Cancel, MsgBox::Cancel}};
            break;
        // OkOnly and any unlisted low value give a lone Ok button.
        default: buttons = {{QMessageBox::Ok, MsgBox::Ok}}; break;
        }
        QMessageBox::StandardButtons all;
        for (const B &b : buttons)
            all |= b.button;
        box.setStandardButtons(all);
        // DefaultButton3 wins over DefaultButton2. An index past the set, such as 2 on a
        // two-button box, leaves Qt's own default.
        const int defIndex = (r.style & MsgBox::DefaultButton3) ? 2 : (r.style & MsgBox::DefaultButton2) ? 1 : 0;
        if (defIndex < buttons.size())
            box.setDefaultButton(buttons.at(defIndex).button);
        // exec returns the standard button pressed, which is looked up among the pairs to give its
        // result code.
        const int pressed = box.exec();
        for (const B &b : buttons)
            if (b.button == pressed)
                return b.result;
        // Closed with the window's close box: the safe answer.
        if (all & QMessageBox::Cancel)
            return MsgBox::Cancel;
        if (all & QMessageBox::No)
            return MsgBox::No;
        // A lone Ok counts as pressed when the box is closed. AbortRetryIgnore, which has neither
        // Cancel nor No, gives None.
        return buttons.size() == 1 ? MsgBox::Ok : MsgBox::None;
    }

    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultValue) override
    {
        return askText(prompt, title, defaultValue, QLineEdit::Normal);
    }

    std::optional<QString> passwordBox(const QString &prompt, const QString &title) override
    {
        // A password box always starts empty and never shows a default.
        return askText(prompt, title, QString(), QLineEdit::Password);
    }

    QString openFileName(const QString &title, const QString &folder, const QString &filter) override
    {
        QuestionGuard guard(QApplication::activeWindow());
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder, filter);
    }

    QString saveFileName(const QString &title, const QString &suggestedPath, const QString &filter) override
    {
        QuestionGuard guard(QApplication::activeWindow());
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, suggestedPath, filter);
    }

    QString folderName(const QString &title, const QString &startFolder) override
    {
        QuestionGuard guard(QApplication::activeWindow());
        return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, startFolder);
    }

    std::optional<QColor> colour(const QColor &initial, const QString &title) override
    {
        QuestionGuard guard(QApplication::activeWindow());
        const QColor c = QColorDialog::getColor(initial, QApplication::activeWindow(), title);
        // getColor returns an invalid colour when the dialog is cancelled, which is turned into
        // std::nullopt.
        if (!c.isValid())
            return std::nullopt;
        return c;
    }

private:
    static std::optional<QString> askText(const QString &prompt, const QString &title, const QString &defaultValue,
                                          QLineEdit::EchoMode echo)
    {
        QuestionGuard guard(QApplication::activeWindow());
        bool ok = false;
        // ok is false only when the dialog is cancelled, so an accepted empty text comes back as
        // an empty string, not as std::nullopt.
        const QString text = QInputDialog::getText(QApplication::activeWindow(),
                                                   title.isEmpty() ? programTitle() : title, prompt, echo,
                                                   defaultValue, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    }
};

} // namespace

void installQtPrompter()
{
    setRealPrompterFactory([]() -> Prompter * { return new QtPrompter; });
}
