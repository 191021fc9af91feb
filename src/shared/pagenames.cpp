/*
 * Checks the pages an export is about to write, namely their IDs, text length and target file
 * names, and builds the texts that name a page in the run's report. PageTargets keeps the export
 * folder as given and in canonical form, the canonical lower-case paths of the open project and
 * its SQLite side files, and a map from lower-case file name to the page ID that claimed it. claim
 * runs problem and records the owner only when there is no problem, so the first page to claim a
 * name keeps it. claimPageFiles runs claim over a list in order and collects the refusals in
 * RefusedPages.
 */
#include "pagenames.h"

#include "files.h"
#include "globals.h"
#include "uilanguage.h"
#include "exporttext.h"
#include "textlength.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace ExportText;

namespace {

// The canonical path a file of folder would have: where a link points when it is one, else
// the canonical folder followed by the name (name is a bare file name).
QString canonicalTarget(const QString &canonicalFolder, const QString &path, const QString &name)
{
    const QFileInfo info(path);
    // A link is resolved to where it points, so a link under another name that leads to the
    // project is still caught; a link whose target cannot be resolved gives an empty path and
    // falls back to folder plus name.
    if (info.isSymLink()) {
        const QString c = info.canonicalFilePath();
        if (!c.isEmpty())
            return c;
    }
    return canonicalFolder + name;
}

// A text of the project as a line of the run's report shows it: well-formed; tabs, line breaks
// and blanks in a row one blank; other control characters and the embeddings, overrides and
// isolates that would turn the direction of the rest of the line dropped; at most 60
// characters, then "…".
QString shownInReport(const QString &text)
{
    constexpr qsizetype limit = 60;
    QString out;
    bool blank = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // U+202A to U+202E are the embeddings and overrides, U+2066 to U+2069 the isolates.
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        if (c.isSpace()) {
            // blank is set only once out has text, so leading blanks vanish, and trailing ones are
            // never written because a blank is added only before the next character.
            blank = !out.isEmpty();
        } else if (c.category() != QChar::Other_Control) {
            if (blank)
                out += u' ';
            blank = false;
            out += c;
            // More units than limit + 1 characters can take: the text is cut.
            if (out.size() > 2 * (limit + 1))
                break;
        }
    }
    out = wellFormed(out);
    // The count is of characters, not UTF-16 units; a 70-character text is cut to 60, trimmed and
    // given "…".
    if (characterCount(out) <= limit)
        return out;
    return cutToCharacters(out, limit).trimmed() + u'…';
}

} // namespace

QString pageIdProblem(const QString &id)
{
    // all_of is true for an empty id; the size checks then reject it.
    const bool digits = std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // "0102" passes, while "1" (too short), "012" (odd), "0102030405" (ten digits) and "01a2"
    // fail.
    if (id.size() < 2 || id.size() > 8 || id.size() % 2 != 0 || !digits)
        return uiText(QStringLiteral("Die Seite hat keine gültige ID (zwei bis acht Ziffern, paarweise)."),
                      QStringLiteral("The page has no valid ID (two to eight digits, in pairs)."));
    return QString();
}

QString pageIdProblem(const QString &id, QSet<QString> &seen)
{
    if (QString p = pageIdProblem(id); !p.isEmpty())
        return p;
    // Only valid IDs reach seen, so the first page with an ID passes and each later one with the
    // same ID is reported.
    if (seen.contains(id))
        return uiText(QStringLiteral("Eine Seite vor ihr hat dieselbe ID %1."),
                      QStringLiteral("A page before it has the same ID %1."))
            .arg(id);
    seen.insert(id);
    return QString();
}

QString pageTextProblem(qsizetype length)
{
    // A page of exactly maxPageChars characters is still accepted.
    if (length <= PageLimits::maxPageChars)
        return QString();
    return uiText(QStringLiteral("Die Seite ist länger als %1 Zeichen."),
                  QStringLiteral("The page is longer than %1 characters."))
        .arg(PageLimits::maxPageChars);
}

const QStringList &reservedPageNames()
{
    // problem compares these with the lower-cased file name, so every entry is lower case.
    static const QStringList names { QStringLiteral("gvrnav.js"),          QStringLiteral("popupbild.htm"),
                                     QStringLiteral("cookiefunctions.js"), QStringLiteral("gvrshop.js"),
                                     QStringLiteral("picturetransfer.js"), QStringLiteral("gvrstyle.css"),
                                     QStringLiteral("vok"),                QStringLiteral(".galvora-kopien") };
    return names;
}

QString pageNotWritten(const QString &reason)
{
    return reason + uiText(QStringLiteral(" Die Seite wurde nicht geschrieben."), QStringLiteral(" The page was not written."));
}

QString batchNotPlaced()
{
    return uiText(QStringLiteral("Nicht alle Dateien konnten geschrieben werden; es wurde keine Datei ersetzt, die "
                                 "bisherige Website blieb, wie sie war."),
                  QStringLiteral("Not every file could be written; no file was replaced, the site stayed as it "
                                 "was."));
}

QString pageItem(const QString &id)
{
    const QString shown = shownInReport(id);
    // An ID that shows as nothing, made only of blanks or control characters, is reported as a
    // page without ID.
    return shown.isEmpty() ? uiText(QStringLiteral("Seite (ohne ID)"), QStringLiteral("Page (without ID)"))
                           : uiText(QStringLiteral("Seite "), QStringLiteral("Page ")) + shown;
}

QString pageItem(const QString &id, const QString &heading, const QString &fileName)
{
    // A page with an invalid ID is named by its ID alone, whatever heading and file it has.
    if (!pageIdProblem(id).isEmpty())
        return pageItem(id);
    const QString shownHeading = shownInReport(heading);
    const QString shownFile = shownInReport(fileName);
    // Heading "Start" with file "index.htm" gives „Start“ (index.htm); without a heading, the file
    // name is shown, and without both, the ID.
    if (shownHeading.isEmpty())
        return shownFile.isEmpty() ? pageItem(id)
                                   : uiText(QStringLiteral("Seite "), QStringLiteral("Page ")) + shownFile;
    QString item = uiText(QStringLiteral("Seite „%1“"), QStringLiteral("Page \"%1\"")).arg(shownHeading);
    if (!shownFile.isEmpty())
        item += QStringLiteral(" (") + shownFile + u')';
    return item;
}

// ---- PageTargets ----

PageTargets::PageTargets(const QString &exportFolder, const QString &projectFile)
{
    m_folder = QDir::fromNativeSeparators(exportFolder);
    if (!m_folder.endsWith(u'/'))
        m_folder += u'/';
    // The canonical folder is set only when the folder exists; without it the project-file check
    // in problem is skipped.
    if (QFileInfo(m_folder).isDir())
        m_canonicalFolder = canonicalFolderOf(m_folder) + u'/';
    if (!projectFile.isEmpty()) {
        const QFileInfo project(projectFile);
        const QString folder = canonicalFolderOf(project.absolutePath()) + u'/';
        const QString name = project.fileName();
        // The project and the files SQLite keeps beside it while it is open.
        for (const QString &suffix : { QString(), QStringLiteral("-journal"), QStringLiteral("-wal"),
                                       QStringLiteral("-shm") })
            m_protected.insert(canonicalTarget(folder, project.absoluteFilePath() + suffix, name + suffix).toLower());
    }
}

// Checks run from the cheapest onwards, and the first problem found is returned: ID, bare name,
// reserved names, a leading dot, the project files, an earlier owner, and foreign files.
QString PageTargets::problem(const QString &id, const QString &fileName) const
{
    if (QString p = pageIdProblem(id); !p.isEmpty())
        return p;
    if (const QString p = bareFileNameProblem(fileName, AktSprache); !p.isEmpty())
        return p + QStringLiteral(" (") + fileName + QStringLiteral(")");
    const QString lower = fileName.toLower();
    if (reservedPageNames().contains(lower))
        return uiText(QStringLiteral("Der Dateiname %1 gehört einer Datei, die der Export selbst schreibt."),
                      QStringLiteral("The file name %1 belongs to a file that the export writes itself."))
            .arg(fileName);
    // A name with a leading dot is a hidden file (.bashrc, .htaccess): never a page.
    if (fileName.startsWith(u'.'))
        return uiText(QStringLiteral("Der Dateiname %1 beginnt mit einem Punkt; solche Dateien sind verborgen und "
                                     "keine Seiten."),
                      QStringLiteral("The file name %1 starts with a dot; such files are hidden and no pages."))
            .arg(fileName);
    if (!m_protected.isEmpty() && !m_canonicalFolder.isEmpty()
        && m_protected.contains(canonicalTarget(m_canonicalFolder, m_folder + fileName, fileName).toLower()))
        return uiText(QStringLiteral("Die Datei %1 ist die geöffnete Projektdatei oder ihr Journal."),
                      QStringLiteral("The file %1 is the open project file or its journal."))
            .arg(fileName);
    // The same ID may claim a file name again without a problem; only a different ID is refused.
    if (const QString owner = m_owners.value(lower); !owner.isEmpty() && owner != id)
        return uiText(QStringLiteral("Die Datei %1 schreibt schon die Seite %2."),
                      QStringLiteral("The file %1 is already written by the page %2."))
            .arg(fileName, owner);
    // Files already in the folder are checked only after guardForeignFiles has been called; a file
    // counts as the export's own when isOwnExportPage accepts it for m_identity.
    if (m_replaceable)
        return foreignFileProblem(m_folder + fileName, *m_replaceable,
                                  [this](const QString &path) { return isOwnExportPage(path, m_identity); });
    return QString();
}

void PageTargets::guardForeignFiles(RegisteredFiles registered, const QString &identity)
{
    // Takes effect for every later call of problem and claim.
    m_replaceable = std::move(registered);
    m_identity = identity;
}


void RefusedPages::refuse(const QString &id, const QString &reason)
{
    // Only the first reason given for an ID is kept; later refusals of the same page are dropped.
    if (!m_reasons.contains(id))
        m_reasons.insert(id, reason);
}

QSet<QString> RefusedPages::ids() const
{
    QSet<QString> out;
    for (auto it = m_reasons.cbegin(); it != m_reasons.cend(); ++it)
        out.insert(it.key());
    return out;
}

RefusedPages claimPageFiles(PageTargets &targets, const QList<PageFileName> &pages)
{
    RefusedPages refused;
    for (const PageFileName &p : pages)
        if (const QString problem = targets.claim(p.id, p.fileName); !problem.isEmpty())
            refused.refuse(p.id, problem);
    return refused;
}

bool isServerPage(QStringView dateiname)
{
    // ".php" and ".asp" count anywhere in the name, so "a.php.htm" and "b.aspx" are server pages;
    // the kinds below count only as the last extension.
    if (dateiname.contains(QLatin1String(".php"), Qt::CaseInsensitive)
        || dateiname.contains(QLatin1String(".asp"), Qt::CaseInsensitive))
        return true;
    // The other kinds a web server runs before it sends them, by their extension.
    static const QLatin1StringView kinds[] = {
        QLatin1StringView("phtml"), QLatin1StringView("jsp"),   QLatin1StringView("jspx"),
        QLatin1StringView("cfm"),   QLatin1StringView("cfml"),  QLatin1StringView("shtml"),
        QLatin1StringView("shtm"),  QLatin1StringView("stm"),   QLatin1StringView("ascx"),
        QLatin1StringView("ashx"),  QLatin1StringView("asmx"),  QLatin1StringView("cshtml"),
        QLatin1StringView("vbhtml"),
    };
    const qsizetype dot = dateiname.lastIndexOf(u'.');
    // A name without a dot has no extension and is not a server page.
    if (dot < 0)
        return false;
    const QStringView extension = dateiname.mid(dot + 1);
    for (const QLatin1StringView kind : kinds)
        if (extension.compare(kind, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString PageTargets::claim(const QString &id, const QString &fileName)
{
    QString p = problem(id, fileName);
    // The key is lower case, so names that differ only in case belong to the same page.
    if (p.isEmpty())
        m_owners.insert(fileName.toLower(), id);
    return p;
}
