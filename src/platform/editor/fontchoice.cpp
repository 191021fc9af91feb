/*
 * Maps point sizes onto the font element's 1..7 scale and back, turns desktop generic family names
 * into the web's generic families, and builds the commands for a font dialog's result.
 * fontDialogCommands compares sizes on the 1..7 scale through htmlFontSize and writes the family
 * through webFontFamily, so a point change that stays within one step writes no size.
 */
#include "fontchoice.h"

#include "htmleditor.h"

#include <QHash>

int htmlFontSize(int points)
{
    // Each bound is the top of a step: 11 points gives 3, 13 gives 4, and 0 or a negative size
    // gives 1.
    if (points <= 8)
        return 1;
    if (points <= 10)
        return 2;
    if (points <= 12)
        return 3;
    if (points <= 14)
        return 4;
    if (points <= 18)
        return 5;
    if (points <= 24)
        return 6;
    return 7;
}

int pointSizeOfHtmlSize(int htmlSize)
{
    // Each entry is the top bound htmlFontSize uses, so htmlFontSize(pointSizeOfHtmlSize(n)) is n;
    // out-of-range sizes are clamped, 0 giving 8 points and 9 giving 36.
    static const int points[] = { 8, 10, 12, 14, 18, 24, 36 };
    return points[qBound(1, htmlSize, 7) - 1];
}

QString webFontFamily(const QString &family)
{
    static const QHash<QString, QString> generic {
        { QStringLiteral("sans serif"), QStringLiteral("sans-serif") },
        { QStringLiteral("sans-serif"), QStringLiteral("sans-serif") },
        { QStringLiteral("sansserif"), QStringLiteral("sans-serif") },
        { QStringLiteral("sans"), QStringLiteral("sans-serif") },
        { QStringLiteral("serif"), QStringLiteral("serif") },
        { QStringLiteral("monospace"), QStringLiteral("monospace") },
        { QStringLiteral("mono"), QStringLiteral("monospace") },
        { QStringLiteral("monospaced"), QStringLiteral("monospace") },
        { QStringLiteral("fixed"), QStringLiteral("monospace") },
        { QStringLiteral("cursive"), QStringLiteral("cursive") },
        { QStringLiteral("fantasy"), QStringLiteral("fantasy") },
    };
    const QString trimmed = family.trimmed();
    // The lookup uses the trimmed name in lower case, but an unknown family keeps its own case: "
    // Sans Serif " gives "sans-serif", " Arial " gives "Arial".
    return generic.value(trimmed.toLower(), trimmed);
}

QList<QPair<int, QVariant>> fontDialogCommands(const FontChoice &shown, const FontChoice &chosen)
{
    QList<QPair<int, QVariant>> commands;
    // An empty family means none was chosen, and letter case alone does not count as a change.
    if (!chosen.family.isEmpty() && chosen.family.compare(shown.family, Qt::CaseInsensitive) != 0)
        commands.append({ DECMD_SETFONTNAME, webFontFamily(chosen.family) });
    // Zero points means no size was chosen; 11 against 12 points is 3 against 3, so no command.
    if (chosen.points > 0 && htmlFontSize(chosen.points) != htmlFontSize(shown.points))
        commands.append({ DECMD_SETFONTSIZE, htmlFontSize(chosen.points) });
    // These commands toggle and take no argument, so each is sent only when the state differs.
    if (chosen.bold != shown.bold)
        commands.append({ DECMD_BOLD, QVariant() });
    if (chosen.italic != shown.italic)
        commands.append({ DECMD_ITALIC, QVariant() });
    if (chosen.underline != shown.underline)
        commands.append({ DECMD_UNDERLINE, QVariant() });
    return commands;
}
