/*
 * Builds and reads a page's heading element and checks a page's file-name pattern. withHeading and
 * headingOf both take any mention of the word ueberschrift as a heading that is present, so
 * withHeading never adds a second heading to HTML that headingOf would search. patternProblem
 * checks the pattern's own form first; with an export folder it then checks the concrete file
 * name, in two spellings, against PageTargets.
 */
#include "pagehtml.h"

#include "exportrules.h"
#include "files.h"
#include "htmldocument.h"
#include "pagepaths.h"
#include "textlength.h"

namespace PageHtml {

QString withHeading(const QString &html, const QString &heading, NewHeading kind)
{
    // Any mention of the word counts, not only the id. HTML that quotes the word elsewhere gets no
    // heading either.
    if (html.contains(QLatin1String("ueberschrift")))
        return html;
    // The text is escaped, so a heading such as "A<B" shows as text and cannot open a tag.
    const QString text = heading.toHtmlEscaped();
    switch (kind) {
    case NewHeading::StoredPage:
        return QStringLiteral("<h3 style=\"font-size:16pt;\" id=\"ueberschrift\">") + text
               + QStringLiteral("</h3>\r\n<div></div>") + html;
    case NewHeading::EmptyPage:
        return QStringLiteral("<h3 align=center style=\"font-size:16pt;\" id=\"ueberschrift\">") + text
               + QStringLiteral("</h3>\r\n<div align=center>&nbsp;</div>") + html;
    case NewHeading::UnsavedPage:
        return QStringLiteral("<base fontsize=2><h3 align=center style=\"font-size:16pt;\" id=\"ueberschrift\">")
               + text + QStringLiteral("</h3>\r\n<div align=center>&nbsp;</div>") + html;
    }
    // This is reached only when kind holds a value outside the three listed; html then comes back
    // unchanged.
    return html;
}

QString headingOf(const QString &bodyHtml)
{
    // This cheap test runs before any parsing: without the word, no element can carry that id.
    if (!bodyHtml.contains(QLatin1String("ueberschrift")))
        return QString();
    HtmlDocument doc;
    doc.setBodyInnerHtml(bodyHtml);
    const HtmlDocument::Element heading = doc.elementById(QStringLiteral("ueberschrift"));
    // When the word appears only outside an element with that id, the result is empty.
    return heading ? heading.textContent().simplified() : QString();
}

QString storedHeading(const QString &headingText)
{
    QString h = headingText.trimmed();
    // Whitespace-only text such as "  " trims to empty and is stored as "- - -".
    if (h.isEmpty())
        h = QStringLiteral("- - -");
    return cutToCharacters(h, 255);
}

bool isServerScriptPage(const QString &fileNamePattern)
{
    return isServerPage(fileNamePattern);
}

QString patternProblem(const QString &fileNamePattern, const QString &id, const QString &exportFolder,
                       const QString &projectFile)
{
    const QString p = fileNamePattern.trimmed();
    if (p.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        return QString();
    // An empty pattern stands for "*.htm".
    if (const QString problem = p.isEmpty() ? QString() : bareFileNameProblem(p); !problem.isEmpty())
        return problem;
    // Without an export folder, or when the id itself is not a bare file name, only the pattern's
    // form is checked.
    if (exportFolder.isEmpty() || !isBareFileName(id))
        return QString();
    // The standard layout writes the name as it is, the template layouts in lower case.
    const PageTargets targets(exportFolder, projectFile);
    const QString name = PagePaths::fileName(id, p);
    // Both spellings are checked, so a name that clashes only once it is lower-cased is caught
    // too. The first problem found is returned.
    for (const QString &candidate : { name, name.toLower() }) {
        if (const QString problem = targets.problem(id, candidate); !problem.isEmpty())
            return problem;
    }
    return QString();
}

}
