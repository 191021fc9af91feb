#include "textlimit.h"

#include "textlength.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

namespace {
const char *const kShown = "limitedText";
// The most characters the user's edits may leave: the limit, or the length of a longer text
// the program set, so that typing over a selection of a longer stored value replaces it.
const char *const kRoom = "limitedRoom";

void programSet(QObject *box, const QString &text, int limit)
{
    box->setProperty(kRoom, std::max<qsizetype>(limit, characterCount(text)));
}

qsizetype room(const QObject *box) { return box->property(kRoom).value<qsizetype>(); }
} // namespace

void limitTyping(QLineEdit *box, int limit)
{
    box->setProperty(kShown, box->text());
    programSet(box, box->text(), limit);
    // textEdited comes from the user only: the property holds the text before the edit, and
    // afterwards the text the edit left.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString &text) {
        const LimitedEdit edit = limitEdit(box->property(kShown).toString(), text, room(box));
        box->setProperty(kShown, edit.apply(text));
        if (edit.drop > 0) {
            box->setText(edit.apply(text));
            box->setCursorPosition(int(edit.position + edit.keep));
        }
    });
    // Any other text is the program's. The signal of a user's edit comes after textEdited with
    // the text before the cut: the box's own text tells.
    QObject::connect(box, &QLineEdit::textChanged, box, [box, limit] {
        const QString text = box->text();
        if (text != box->property(kShown).toString()) {
            programSet(box, text, limit);
            box->setProperty(kShown, text);
        }
    });
}

void limitTyping(QPlainTextEdit *box, int limit)
{
    box->setProperty(kShown, box->toPlainText());
    programSet(box, box->toPlainText(), limit);
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, limit] {
        QTextDocument *doc = box->document();
        const QString text = box->toPlainText();
        // setPlainText turns the undo stack off while it sets the text: the program's text.
        if (doc->isUndoRedoEnabled()) {
            const LimitedEdit edit = limitEdit(box->property(kShown).toString(), text, room(box));
            if (edit.drop > 0) {
                const QSignalBlocker block(box);
                QTextCursor cut(doc);
                cut.setPosition(int(edit.position + edit.keep));
                cut.setPosition(int(edit.position + edit.keep + edit.drop), QTextCursor::KeepAnchor);
                cut.removeSelectedText();
                box->setTextCursor(cut);
            }
        } else {
            programSet(box, text, limit);
        }
        box->setProperty(kShown, box->toPlainText());
    });
}
