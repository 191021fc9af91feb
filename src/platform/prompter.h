#pragma once

#include <QColor>
#include <QString>

#include <optional>

// Message-box styles and results, with the values of the classic message box
// that the language database stores in its button sets.
namespace MsgBox {
enum Style : int {
    OkOnly = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton2 = 256,
    DefaultButton3 = 512,
};
enum Result : int { None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
}

// The program's title: the default title of every box.
inline QString programTitle() { return QStringLiteral("Galvora"); }

struct MessageBoxRequest
{
    QString text;
    QString title;          // empty: the program's title
    int style = MsgBox::OkOnly;
    int msgNo = -1;         // the numbered message shown, -1 for a plain box
    QString helpFile;
    int helpContext = 0;
};

// Everything that asks the user something. Logic never opens a dialog itself;
// it goes through the installed Prompter, which tests replace by a script.
class Prompter
{
public:
    virtual ~Prompter() = default;

    // Modal box; returns the button pressed (MsgBox::Result), MsgBox::None when no box could be shown.
    virtual int messageBox(const MessageBoxRequest &request) = 0;
    // Input box; std::nullopt when cancelled.
    virtual std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                            const QString &defaultValue) = 0;
    // Input box that masks what is typed (a password); std::nullopt when cancelled.
    virtual std::optional<QString> passwordBox(const QString &prompt, const QString &title) = 0;
    // File dialogs; an empty text when cancelled. filter in Qt's form, "Projekte (*.db)".
    virtual QString openFileName(const QString &title, const QString &folder, const QString &filter) = 0;
    virtual QString saveFileName(const QString &title, const QString &suggestedPath,
                                 const QString &filter) = 0;
    // Folder dialog; an empty text when cancelled.
    virtual QString folderName(const QString &title, const QString &startFolder) = 0;
    // Colour dialog; std::nullopt when cancelled.
    virtual std::optional<QColor> colour(const QColor &initial, const QString &title) = 0;
};

Prompter &prompter();
// Installs a replacement (not owned); nullptr restores the real one.
void setPrompter(Prompter *replacement);
// The real prompter lives in the widgets layer and registers itself there.
void setRealPrompterFactory(Prompter *(*factory)());

// Convenience for a plain box.
int plainMessageBox(const QString &text, int style = MsgBox::OkOnly, const QString &title = QString());
