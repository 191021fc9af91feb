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
    // The block goes in as an edit of the body, so that it and what was typed before it can
    // be undone.
    if (targets.isEmpty()) {
        const HtmlElement body = editor.body();
        body.setInnerHTML(body.innerHTML() + thumbBlock(table));
    }
    return int(targets.size());
}
