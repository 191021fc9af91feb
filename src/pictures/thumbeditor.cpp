#include "thumbeditor.h"

#include "htmleditor.h"
#include "thumbtable.h"

int putThumbTable(HtmlEditor &editor, const QString &table)
{
    const QString thumbs = QStringLiteral("thumbs");
    QList<HtmlElement> targets;
    const HtmlElement byId = editor.elementById(thumbs);
    if (!byId.isNull())
        targets << byId;
    for (const HtmlElement &e : editor.elementsByName(thumbs))
        if (!targets.contains(e))
            targets << e;
    HtmlEditStep step(&editor); // every target together is one step of the undo history
    for (const HtmlElement &e : targets)
        e.setInnerHTML(table);
    if (targets.isEmpty())
        editor.setBodyInnerHTML(editor.bodyInnerHTML() + thumbBlock(table));
    return int(targets.size());
}
