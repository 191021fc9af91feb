#pragma once

#include "fileownership.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// What a page may write: the page names and targets of a run, the same rules for both exports
// (the standard layout and the template layouts) and the page store, so that a project made by
// someone else cannot overwrite the project.

namespace PageLimits {
// The longest page text an export renders (characters); a longer page is refused before it is
// parsed.
inline constexpr qsizetype maxPageChars = 32 * 1024 * 1024;
}

// Why id is no page ID ("" when it is one): two to eight digits, in pairs ("00", "0102").
QString pageIdProblem(const QString &id);

// Why a page may not be part of a run by its ID ("" when it may): no proper ID, or the ID of a
// page before it in the run. seen holds the IDs of the run's pages so far; a page that may be
// part of the run is added. Every export reads its pages through this, so a second page with
// an ID already seen is that page's failure and is neither written nor linked.
QString pageIdProblem(const QString &id, QSet<QString> &seen);

// Why a page's text is too long to be rendered ("" when it is not).
QString pageTextProblem(qsizetype length);

// The names of the files and folders an export writes for itself beside the pages (lower case):
// no page may take one of them.
const QStringList &reservedPageNames();

// The failure line of a page refused for reason.
QString pageNotWritten(const QString &reason);

// The failure line of a run whose files were not put into place (FileBatch::committed() is
// false): nothing of the site was replaced.
QString batchNotPlaced();

// The item a page is reported under by its ID ("Seite 0102", "Seite (ohne ID)"): for a page
// whose ID is damaged, which is all the run knows of it.
QString pageItem(const QString &id);

// The item a page is reported under as the user knows it: its heading and the file it writes
// (`Seite „Kontakt“ (kontakt.htm)`, `Page "Contact" (kontakt.htm)`), either alone where the
// other is empty, the ID form where both are or the ID is damaged. Both are plain text for the
// report: blanks in a row, tabs and line breaks become one blank, other control characters and
// the marks that turn the direction of the text after them go, and each is cut after 60
// characters with "…".
QString pageItem(const QString &id, const QString &heading, const QString &fileName);

// The files the pages of one run write, checked before each page is rendered: a bare file name
// that is no reserved name, not the open project file or its journal, and not written by
// another page of the run. One object per run; it caches the run's facts.
class PageTargets
{
public:
    // exportFolder is where the pages go; projectFile the open project ("" for none).
    PageTargets(const QString &exportFolder, const QString &projectFile);

    // Why page id may not write fileName ("" when it may). Without claiming it.
    QString problem(const QString &id, const QString &fileName) const;
    // problem(), and when there is none the file is this page's for the rest of the run; a
    // second page with that file is refused.
    QString claim(const QString &id, const QString &fileName);

    // From now on a page may replace an existing file of the folder only when an export of this
    // project wrote it: a page carrying the mark of the project of identity or of an earlier
    // version (isOwnExportPage), or a file whose content the register recorded
    // (RegisteredFiles::matchesRow). Any other file (another project's page, the user's photo,
    // notes, a folder, a link) is refused, naming it (foreignFileProblem).
    void guardForeignFiles(RegisteredFiles registered, const QString &identity);

private:
    QString m_folder;          // ends with "/"
    QString m_canonicalFolder; // ends with "/", empty when the folder does not exist
    QSet<QString> m_protected; // canonical paths of the project file and its journals
    QHash<QString, QString> m_owners; // lower-cased file name -> page ID
    std::optional<RegisteredFiles> m_replaceable; // the files an export wrote; none: no guard
    QString m_identity; // the project's, whose pages the guard takes as its own
};

// The pages of a run that are not written, with the reason, decided before the first page is
// made: no menu and no paging of the run links to them (ExportPageTree::leaveOut,
// PageTable::leaveOut), and their failures stay in the run's problems.
class RefusedPages
{
public:
    // Records the page; the first reason given for it stays.
    void refuse(const QString &id, const QString &reason);
    bool contains(const QString &id) const { return m_reasons.contains(id); }
    QString reason(const QString &id) const { return m_reasons.value(id); }
    QSet<QString> ids() const;

private:
    QHash<QString, QString> m_reasons;
};

// A page and the file it would write.
struct PageFileName
{
    QString id;
    QString fileName;
};

// Claims the files of the pages of a run with targets, in the order given (ID order, every page
// of the project, also those a run of changed pages does not write, so that every run agrees
// which page owns a file), and returns the pages refused.
RefusedPages claimPageFiles(PageTargets &targets, const QList<PageFileName> &pages);

// Whether a page is a server page, written as source text in every layout: its file-name
// pattern names a ".php" or ".asp" file (".php5", ".aspx" too), or ends in the extension of
// another kind a web server runs (".phtml", ".jsp", ".jspx", ".cfm", ".cfml", ".shtml",
// ".shtm", ".stm", ".ascx", ".ashx", ".asmx", ".cshtml", ".vbhtml"), in any letter case.
bool isServerPage(QStringView dateiname);
