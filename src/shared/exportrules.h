#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

// What a page may write and which files a run may copy: the one set of rules both exports (the
// standard layout and the template layouts) and the page store apply, so that a project made
// by someone else can neither overwrite the project nor publish files that are no pictures.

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

// Every exported page is written in UTF-8 (encodePage) and declares it with this element near
// the top of its head.
QString charsetMetaTag();
QByteArray encodePage(const QString &text);
// Takes the meta elements out of html that declare a character set (charset, or http-equiv
// Content-Type): pasted pages bring their own, which would contradict the page's.
void dropCharsetDeclarations(QString &html);
// The text of an exported page file: the character set its head declares, or else (pages of
// earlier versions without a declaration) Windows-1252.
QString decodePage(const QByteArray &bytes);

// The failure line of a page refused for reason.
QString pageNotWritten(const QString &reason);

// The failure line of a run whose files were not put into place (FileBatch::committed() is
// false): nothing of the site was replaced.
QString batchNotPlaced();

// The item a page is reported under ("Seite 0102", "Seite (ohne ID)").
QString pageItem(const QString &id);

// The files the last register lists (kinds 1 and 2), by path, each with what its row recorded:
// the content's SHA-256 (one or, while a run puts its files into place, two: the old and the
// new content), and the modification time, which decides only for a row without a hash (rows
// of earlier versions). What an export may take to be its own.
class RegisteredFiles
{
public:
    // hashes: the row's SHA-256 values (lower-case hex), none for a row without.
    void add(const QString &path, const QDateTime &modified, const QStringList &hashes = {});
    bool contains(const QString &path) const { return m_files.contains(key(path)); }
    // Whether the register lists the file at path and the file is as its row recorded it: its
    // content has a hash of the row, or, for a row without a hash, the file still has the
    // row's modification time (to the second, as the register keeps it).
    bool matchesRow(const QString &path) const;
    // The hash the row of path recorded, when it recorded one and the file still has the row's
    // time (the time as a hint that the content is what was hashed); "" otherwise.
    QString unchangedHash(const QString &path) const;
    bool isEmpty() const { return m_files.isEmpty(); }

private:
    struct Row
    {
        QDateTime modified;
        QStringList hashes;
    };
    static QString key(const QString &path);
    QHash<QString, Row> m_files; // cleaned path, lower case -> its row
};

// Why a run may not put a file of its own in place of what is at path ("" when it may): it
// may when nothing is there, or a regular file (no link) that carries the program's mark or
// otherwise recognisably is the program's (ours, when given), or whose content the register
// recorded for that path (RegisteredFiles::matchesRow). Any other file, link or folder of
// that name is the user's: it is left as it is and named, with the reason.
QString foreignFileProblem(const QString &path, const RegisteredFiles &registered,
                           const std::function<bool(const QString &)> &ours = {});

// The mark every exported page carries as its last line, in every layout and the i-mode.
QString exportPageMark();
// Appends the mark as a line of its own to a page text that does not end with it already.
void markPage(QString &text);

// A generated picture (JPEG, GIF) with the program's mark in a comment of the file, bytes as
// they are when they are neither; whether the file at path is such a picture.
QByteArray markPicture(const QByteArray &bytes);
bool isMarkedPicture(const QString &path);

// Whether the file at path holds exactly these bytes (false when it cannot be read); for two
// files, sameFileContent in files.h.
bool holdsBytes(const QString &path, const QByteArray &bytes);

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

    // From now on a page may replace an existing file of the folder only when an export wrote
    // it: a page file of this program (isExportPage), or a file whose content the register
    // recorded (RegisteredFiles::matchesRow). Any other file (the user's photo, notes, a folder, a link) is
    // refused, naming it (foreignFileProblem).
    void guardForeignFiles(RegisteredFiles registered);

private:
    QString m_folder;          // ends with "/"
    QString m_canonicalFolder; // ends with "/", empty when the folder does not exist
    QSet<QString> m_protected; // canonical paths of the project file and its journals
    QHash<QString, QString> m_owners; // lower-cased file name -> page ID
    std::optional<RegisteredFiles> m_replaceable; // the files an export wrote; none: no guard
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
// pattern names a ".php" or ".asp" file (any letter case).
bool isServerPage(QStringView dateiname);

// Whether an attribute value names a file of this computer: it holds a "file:" address (any
// letter case, not inside a longer word), read as a browser reads an address: ASCII tabs and
// line breaks removed. value is the value as the document holds it (references decoded).
// Such an address would be dead on the web and would publish the user's folders.
bool holdsLocalAddress(QStringView value);

// Empties every address of an exported page text that names a file of this computer, and
// returns the addresses taken out, in order: what the localisation of the text could not turn
// into a file in vok. The text is read as a browser reads it (HtmlTokens): attribute values in
// any quoting with their character references decoded, and the url() and strings of <style>
// elements. A comment that holds such an address goes as a whole (the picture data a pasted
// office document keeps in conditional comments); in a script a string or a comment that holds
// one is emptied, and the addresses the rest of a script still holds are added to *inScripts
// (the caller names them in its report). Text stays as written.
QStringList dropLocalAddresses(QString &html, QStringList *inScripts = nullptr);

// The same for the text of a script: strings and comments that hold a local address are
// emptied (returned); the local addresses the script still holds elsewhere (in its code) are
// added to *kept.
QStringList dropLocalScriptAddresses(QString &script, QStringList *kept);

// The local addresses ("file:…" up to a blank, a quote, "<", ">", "(" or ")") text holds, in
// order; the whole text trimmed when it holds one only in another form ("fi\tle:").
QStringList localAddressesIn(QStringView text);

// A page's own <base> would move the whole exported page, the layout's menus, style sheet,
// scripts and pictures too, to the address it names. It is taken out of the page's text html
// (every base element, as HtmlTokens reads it), and the first one's href is applied to the
// page's relative addresses (href, src, action, formaction, background, poster, data, cite
// of its elements), so that they keep naming what they named on the page as written. Returns
// that href as written ("" for a base without one); std::nullopt, html unchanged, when html has
// no base.
std::optional<QString> applyPageBase(QString &html);

// The attributes of the body start tags a page's text holds (onload, say), as a browser puts
// them on its body: the first of each name, values decoded, names in lower case.
QList<std::pair<QString, QString>> pageBodyAttributes(QStringView html);

// Adds attributes to the first body start tag of a layout's page text, each whose name it lacks;
// nothing when the page has no body start tag.
void addBodyAttributes(QString &page, const QList<std::pair<QString, QString>> &attributes);

// The problem line for a page whose base element was taken out.
QString pageBaseDropped(const QString &href);

// The problem line for a script that still holds a local address after its strings and comments
// lost theirs: it is published as it stands.
QString localAddressInScript(const QString &value);

// Empties every url() and string of a style sheet text that names a file of this computer and
// returns them, in order.
QStringList dropLocalStyleAddresses(QString &css);

// The problem line for an element that lost the local address value.
QString localAddressDropped(const QString &value);

// Whether the file at path is a page an export of this program wrote: it ends with the mark
// (exportPageMark), or it holds the generator element the pages of earlier versions carried
// (read whole, however long the head before it).
bool isExportPage(const QString &path);

// The files a run copies into "vok": a source is copied only when it is a regular file whose
// content reads as a picture, and a relative address only when it leads to a file inside the
// folder it is relative to. Each source is checked once per run, and every refused source is
// listed once.
class CopySources
{
public:
    // folder: the folder relative addresses are resolved against (the site's export folder).
    explicit CopySources(const QString &folder);

    // The path inside the folder that a relative path names (leading "/" dropped, ".."
    // resolved), or "" when it leads outside the folder, also through a symbolic link.
    QString insideFolder(const QString &relative) const;
    // Whether an absolute path lies inside the folder (after resolving links).
    bool isInside(const QString &path) const;

    // Why sourcePath may not be copied ("" when it may, or when it does not exist, which the
    // caller reports as missing). A refusal is recorded for refused().
    QString refusal(const QString &sourcePath);
    // Records a source refused by its caller (an address outside the folder).
    void refuse(const QString &sourcePath, const QString &reason);

    struct Refused
    {
        QString source;
        QString reason;
    };
    // The sources refused since the last call, each once per run.
    QList<Refused> takeRefused();

private:
    QString m_folder;          // without trailing "/"
    QString m_canonicalFolder; // without trailing "/"
    QHash<QString, QString> m_checked; // canonical source -> reason ("" when allowed)
    QSet<QString> m_reported;
    QList<Refused> m_refused;
    qsizetype m_taken = 0;
};
