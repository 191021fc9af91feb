#pragma once

class QLineEdit;
class QPlainTextEdit;

// Boxes that take at most limit characters from the user (see limitEdit in textlength.h):
// typing and pasting stop at the limit, cut at a grapheme boundary. A text the program sets is
// shown and kept whole, however long, so a stored value is never shortened unasked.
void limitTyping(QLineEdit *box, int limit);
void limitTyping(QPlainTextEdit *box, int limit);
