#include "textlimit.h"

#include "textlength.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

namespace {
const char *const kShown = "limitedText";
} // namespace

void limitTyping(QLineEdit *box, int limit)
{
    box->setProperty(kShown, box->text());
    // textEdited comes from the user only, before the textChanged of the same edit: the
    // property still holds the text before the edit.
    QObject::connect(box, &QLineEdit::textEdited, box, [box, limit](const QString &text) {
        const LimitedEdit edit = limitEdit(box->property(kShown).toString(), text, limit);
        if (edit.drop > 0) {
            box->setText(edit.apply(text));
            box->setCursorPosition(int(edit.position + edit.keep));
        }
    });
    QObject::connect(box, &QLineEdit::textChanged, box, [box] { box->setProperty(kShown, box->text()); });
}

void limitTyping(QPlainTextEdit *box, int limit)
{
    box->setProperty(kShown, box->toPlainText());
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, limit] {
        QTextDocument *doc = box->document();
        const QString text = box->toPlainText();
        // setPlainText turns the undo stack off while it sets the text: the program's text.
        if (doc->isUndoRedoEnabled()) {
            const LimitedEdit edit = limitEdit(box->property(kShown).toString(), text, limit);
            if (edit.drop > 0) {
                const QSignalBlocker block(box);
                QTextCursor cut(doc);
                cut.setPosition(int(edit.position + edit.keep));
                cut.setPosition(int(edit.position + edit.keep + edit.drop), QTextCursor::KeepAnchor);
                cut.removeSelectedText();
                box->setTextCursor(cut);
            }
        }
        box->setProperty(kShown, box->toPlainText());
    });
}
