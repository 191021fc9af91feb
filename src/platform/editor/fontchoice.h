#pragma once

// What the editor's font dialog writes: only what the user changed in it, with a family
// that every visitor's browser understands. Headless, so the rules are tested without a
// dialog.

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// A font as the dialog shows it at its start and as the user leaves it.
struct FontChoice
{
    QString family;
    int points = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// Size 1..7 of the font element for a point size, and the point size shown for one.
int htmlFontSize(int points);
int pointSizeOfHtmlSize(int htmlSize);

// The family as a page names it: the desktop's generic names ("Sans Serif", "Monospace", …)
// mean nothing on another computer and become the generic families of the web
// ("sans-serif", "monospace", …); any other family stays as it is.
QString webFontFamily(const QString &family);

// The editing commands, with their arguments, that turn the font shown into the one chosen:
// a family, size or style the user did not change is not written.
QList<QPair<int, QVariant>> fontDialogCommands(const FontChoice &shown, const FontChoice &chosen);
