/*
 * Keeps the rules an export follows when it writes pages and copies pictures. PageTargets decides
 * which page IDs and file names a page may claim. RegisteredFiles, foreignFileProblem and the page
 * and picture marks decide whether a file already in the export folder may be replaced, and
 * CopySources which picture files may be copied. The HTML passes drop local addresses and charset
 * declarations, apply a base tag and carry body attributes over. Each pass gathers Cut ranges in
 * the order HtmlTokens::scan meets them, then rebuilds the text once with applyCuts. Messages come
 * in both interface languages through uiText.
 */
#include "exportrules.h"

#include "files.h"
#include "globals.h"
#include "htmlescape.h"
#include "htmltokens.h"
#include "sha256.h"
#include "windows1252.h"
#include "uilanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// canonicalFilePath is empty for a path that does not exist, so a folder not yet made still gets a
// comparable cleaned absolute path.
QString canonicalFolderOf(const QString &folder)
{
    const QString c = QFileInfo(folder).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : c;
}

// The canonical path a file of folder would have: where a link points when it is one, else
// the canonical folder followed by the name (name is a bare file name).
QString canonicalTarget(const QString &canonicalFolder, const QString &path, const QString &name)
{
    // A link is followed so that two names of one file compare equal; any other path keeps its own
    // name under the canonical folder.
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString c = info.canonicalFilePath();
        if (!c.isEmpty())
            return c;
    }
    return canonicalFolder + name;
}

} // namespace

QString pageIdProblem(const QString &id)
{
    const bool digits = std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // "0102" passes; "012" fails on its odd length, "1a" on the letter, and an empty ID on its
    // size.
    if (id.size() < 2 || id.size() > 8 || id.size() % 2 != 0 || !digits)
        return uiText(QStringLiteral("Die Seite hat keine gültige ID (zwei bis acht Ziffern, paarweise)."),
                      QStringLiteral("The page has no valid ID (two to eight digits, in pairs)."));
    return QString();
}

QString pageIdProblem(const QString &id, QSet<QString> &seen)
{
    // seen gathers the IDs that passed, in call order. The first page with an ID is accepted and
    // only later ones are refused; an invalid ID is never added.
    if (QString p = pageIdProblem(id); !p.isEmpty())
        return p;
    if (seen.contains(id))
        return uiText(QStringLiteral("Eine Seite vor ihr hat dieselbe ID %1."),
                      QStringLiteral("A page before it has the same ID %1."))
            .arg(id);
    seen.insert(id);
    return QString();
}

QString pageTextProblem(qsizetype length)
{
    // A page of exactly maxPageChars characters passes.
    if (length <= PageLimits::maxPageChars)
        return QString();
    return uiText(QStringLiteral("Die Seite ist länger als %1 Zeichen."),
                  QStringLiteral("The page is longer than %1 characters."))
        .arg(PageLimits::maxPageChars);
}

const QStringList &reservedPageNames()
{
    // problem compares these with the lowered file name, so "GVRNAV.JS" is refused like
    // "gvrnav.js".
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
    return id.isEmpty() ? uiText(QStringLiteral("Seite (ohne ID)"), QStringLiteral("Page (without ID)"))
                        : uiText(QStringLiteral("Seite "), QStringLiteral("Page ")) + id;
}

// ---- PageTargets ----

PageTargets::PageTargets(const QString &exportFolder, const QString &projectFile)
{
    // The folder is kept with "/" separators and a trailing "/", so m_folder + fileName is the
    // page's path.
    m_folder = QDir::fromNativeSeparators(exportFolder);
    if (!m_folder.endsWith(u'/'))
        m_folder += u'/';
    // Only an existing folder gets a canonical form. Without one, problem skips the project-file
    // check.
    if (QFileInfo(m_folder).isDir())
        m_canonicalFolder = canonicalFolderOf(m_folder) + u'/';
    // Lowered canonical paths of the project file and of its journal, WAL and shared-memory files
    // are kept, so that no page name can land on the open database, whatever its letter case.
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

// The checks run in this order, and the first that fails gives the message: ID, bare name,
// reserved name, leading dot, project file, a file another page claimed, then a foreign file
// already in the folder.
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
    // canonicalTarget follows a link, so a page name that is a link to the project file is refused
    // as well.
    if (!m_protected.isEmpty() && !m_canonicalFolder.isEmpty()
        && m_protected.contains(canonicalTarget(m_canonicalFolder, m_folder + fileName, fileName).toLower()))
        return uiText(QStringLiteral("Die Datei %1 ist die geöffnete Projektdatei oder ihr Journal."),
                      QStringLiteral("The file %1 is the open project file or its journal."))
            .arg(fileName);
    // The same ID may claim its own file again; only another ID is refused.
    if (const QString owner = m_owners.value(lower); !owner.isEmpty() && owner != id)
        return uiText(QStringLiteral("Die Datei %1 schreibt schon die Seite %2."),
                      QStringLiteral("The file %1 is already written by the page %2."))
            .arg(fileName, owner);
    // This check applies only after guardForeignFiles. isExportPage is passed as the test for
    // files the program wrote, so a page carrying the mark may be replaced.
    if (m_replaceable)
        return foreignFileProblem(m_folder + fileName, *m_replaceable, isExportPage);
    return QString();
}

void PageTargets::guardForeignFiles(RegisteredFiles registered) { m_replaceable = std::move(registered); }

// ---- RegisteredFiles ----

QString RegisteredFiles::key(const QString &path) { return QDir::cleanPath(path).toLower(); }

// A second add for the same cleaned, lowered path replaces the earlier row.
void RegisteredFiles::add(const QString &path, const QDateTime &modified, const QStringList &hashes)
{
    m_files.insert(key(path), Row { modified, hashes });
}

bool RegisteredFiles::matchesRow(const QString &path) const
{
    const auto it = m_files.constFind(key(path));
    if (it == m_files.cend())
        return false;
    // The content decides where the row recorded it; the time of a file changes with a copy,
    // a restore, the clock's time zone.
    if (!it->hashes.isEmpty()) {
        const QString hash = Sha256::ofFile(path);
        return !hash.isEmpty() && it->hashes.contains(hash);
    }
    if (!it->modified.isValid())
        return false;
    const QDateTime modified = QFileInfo(path).lastModified();
    // Times are compared in whole seconds, so a file system that keeps finer times still matches a
    // row that holds seconds.
    return modified.isValid() && modified.toSecsSinceEpoch() == it->modified.toSecsSinceEpoch();
}

// Gives the row's single hash while the file still has the recorded time, so that a caller can do
// without hashing. It is empty when the row is missing, holds zero or several hashes, or has no
// valid time.
QString RegisteredFiles::unchangedHash(const QString &path) const
{
    const auto it = m_files.constFind(key(path));
    if (it == m_files.cend() || it->hashes.size() != 1 || !it->modified.isValid())
        return QString();
    const QDateTime modified = QFileInfo(path).lastModified();
    return modified.isValid() && modified.toSecsSinceEpoch() == it->modified.toSecsSinceEpoch() ? it->hashes.first()
                                                                                               : QString();
}

QString foreignFileProblem(const QString &path, const RegisteredFiles &registered,
                           const std::function<bool(const QString &)> &ours)
{
    const QFileInfo info(path);
    // A broken link does not exist but is still a link, and it goes on to be refused. An empty
    // place gives no problem.
    if (!info.exists() && !info.isSymLink())
        return QString();
    const QString name = QDir::toNativeSeparators(path);
    // Links and anything that is not an ordinary file are refused even when the register knows the
    // path.
    if (info.isSymLink() || !info.isFile())
        return uiText(QStringLiteral("Im Exportordner steht an der Stelle der Datei %1 ein Ordner, eine Verknüpfung "
                                     "oder sonst keine gewöhnliche Datei; sie wird nicht ersetzt."),
                      QStringLiteral("In the export folder, a folder, a link or something else that is no ordinary "
                                     "file stands at the place of the file %1; it is not replaced."))
            .arg(name);
    // A file the caller calls its own, or one that matches its row, may be replaced.
    if ((ours && ours(path)) || registered.matchesRow(path))
        return QString();
    // When a row exists but the content or time differs, the message says the file was changed.
    // Otherwise the file is unknown.
    if (registered.contains(path))
        return uiText(QStringLiteral("Die Datei %1 im Exportordner wurde geändert, seit ein Export sie geschrieben hat, "
                                     "und trägt nicht das Zeichen dieses Programms; sie wird nicht ersetzt."),
                      QStringLiteral("The file %1 in the export folder was changed since an export wrote it, and it "
                                     "does not carry this program's mark; it is not replaced."))
            .arg(name);
    return uiText(QStringLiteral("Im Exportordner gibt es schon die Datei %1; sie trägt nicht das Zeichen dieses "
                                 "Programms, und das Dateiregister kennt sie nicht mit diesem Inhalt; sie wird nicht "
                                 "ersetzt."),
                  QStringLiteral("The export folder already holds the file %1; it does not carry this program's "
                                 "mark, and the file register does not know it with this content; it is not "
                                 "replaced."))
        .arg(name);
}

QString exportPageMark() { return QStringLiteral("<!-- erstellt mit Galvora -->"); }

void markPage(QString &text)
{
    // The search ignores trailing whitespace, so a page that already ends with the mark and some
    // blank lines is left as it is.
    const QString mark = exportPageMark();
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    if (QStringView(text).left(end).endsWith(mark))
        return;
    // The mark stands on a line of its own. Empty text receives only the mark and CRLF.
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += QStringLiteral("\r\n");
    text += mark + QStringLiteral("\r\n");
}

namespace {
// The text of the comment a generated picture carries.
const QByteArray kPictureMark = QByteArrayLiteral("erstellt mit Galvora");
}

QByteArray markPicture(const QByteArray &bytes)
{
    QByteArray out = bytes;
    // The JPEG start bytes are followed by a comment segment. Its two-byte big-endian length
    // counts the length bytes too: the mark has 20 characters, so the length is 22, written as
    // bytes 0 and 22.
    if (bytes.startsWith("\xff\xd8")) {
        // A comment segment right after the start of the JPEG.
        QByteArray segment("\xff\xfe");
        const int length = int(kPictureMark.size()) + 2;
        segment += char(length >> 8);
        segment += char(length & 0xff);
        segment += kPictureMark;
        out.insert(2, segment);
    } else if ((bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) && bytes.endsWith(';')) {
        // A comment extension before the trailer; comments are a GIF89a feature.
        QByteArray extension("\x21\xfe");
        extension += char(kPictureMark.size());
        extension += kPictureMark;
        extension += char(0);
        out.insert(out.size() - 1, extension);
        out.replace(0, 6, "GIF89a");
    }
    return out;
}

bool isMarkedPicture(const QString &path)
{
    // Recognises exactly the layouts markPicture writes: for JPEG, the comment at offset 2; for
    // GIF, the comment and trailer as the last bytes of the file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(6);
    QByteArray comment;
    if (start.startsWith("\xff\xd8")) {
        // The high length byte is 0, matching markPicture because 22 < 256.
        comment = QByteArray("\xff\xfe") + char(0) + char(kPictureMark.size() + 2) + kPictureMark;
        return start.size() >= 6 && file.seek(2) && file.read(comment.size()) == comment;
    }
    if (start == "GIF89a") {
        comment = QByteArray("\x21\xfe") + char(kPictureMark.size()) + kPictureMark + char(0) + ';';
        const qint64 size = file.size();
        // The file must be longer than the comment, so that there is a header before it and the
        // seek stays in the file.
        return size > comment.size() && file.seek(size - comment.size()) && file.read(comment.size()) == comment;
    }
    return false;
}

bool holdsBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A file of another size is rejected without reading it.
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
        return false;
    return file.readAll() == bytes;
}

void RefusedPages::refuse(const QString &id, const QString &reason)
{
    // The first reason given for an ID is kept; later ones are dropped.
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
    // Pages claim in list order, so of two pages naming one file, the earlier gets it and the
    // later is refused.
    for (const PageFileName &p : pages)
        if (const QString problem = targets.claim(p.id, p.fileName); !problem.isEmpty())
            refused.refuse(p.id, problem);
    return refused;
}

bool isServerPage(QStringView dateiname)
{
    // The test matches anywhere in the name and in any case: "x.aspx", "a.PHP3" and "a.php.htm"
    // all count.
    return dateiname.contains(QLatin1String(".php"), Qt::CaseInsensitive)
        || dateiname.contains(QLatin1String(".asp"), Qt::CaseInsensitive);
}

bool holdsLocalAddress(QStringView value)
{
    static const QString scheme = QStringLiteral("file:");
    QString stripped;
    // The text is copied only when one of these characters is present.
    if (value.contains(u'\t') || value.contains(u'\n') || value.contains(u'\r')) {
        // A browser removes these from an address before it reads the scheme ("fi\tle:").
        stripped.reserve(value.size());
        for (const QChar c : value)
            if (c != u'\t' && c != u'\n' && c != u'\r')
                stripped += c;
        value = stripped;
    }
    for (qsizetype at = value.indexOf(scheme, 0, Qt::CaseInsensitive); at >= 0;
         at = value.indexOf(scheme, at + 1, Qt::CaseInsensitive)) {
        // "file:" as a scheme, not the end of a word ("Profile:").
        if (at == 0)
            return true;
        const QChar before = value.at(at - 1);
        // "+", "-" and "." are scheme characters, so "x-file:" belongs to another scheme.
        if (!before.isLetterOrNumber() && before != u'+' && before != u'-' && before != u'.')
            return true;
    }
    return false;
}

namespace {
// From i on, past the runs of sixteen places at none of which mayBeginAt (which reads the
// place and the character after it, and returns 0 or 1) says a match may begin: a loop the
// compiler turns into vector instructions. The place to look at by hand next.
template <class MayBegin>
qsizetype skipSixteens(const char16_t *s, qsizetype i, qsizetype n, MayBegin mayBeginAt)
{
    // i + 17 <= n because mayBeginAt reads one place ahead: the last place tested, i + 15, reads i
    // + 16.
    while (i + 17 <= n) {
        unsigned any = 0;
        for (int k = 0; k < 16; ++k)
            any |= mayBeginAt(s + i + k);
        if (any)
            break;
        i += 16;
    }
    return i;
}
} // namespace

namespace {
// A text that may hold a local address in some written form ("file:", "&#102;ile:",
// "file&colon;", "fi\tle:", "fi\6c e:"): it holds a reference, a backslash (an escape of the
// style language), or the letters of "file" in any case, with tabs and line breaks between
// them. One pass over the text; false for most pages.
bool mayHoldLocalAddress(QStringView text)
{
    static constexpr char16_t word[] = u"file";
    const qsizetype n = text.size();
    const char16_t *s = text.utf16();
    auto beginsOneAt = [&](qsizetype i) {
        // "&" counts only before "#", "c", "T" or "N", where a reference may spell a letter or the
        // colon.
        if (s[i] == u'&')
            return i + 1 < n && (s[i + 1] == u'#' || s[i + 1] == u'c' || s[i + 1] == u'T' || s[i + 1] == u'N');
        if (s[i] == u'\\')
            return true;
        // Matches "f" followed by "ile" in any case, with tabs and line breaks passed over:
        // "fI\tLe" counts.
        qsizetype j = i + 1;
        int matched = 1;
        while (j < n && matched < 4) {
            const char16_t d = s[j];
            if (d == u'\t' || d == u'\n' || d == u'\r') {
                ++j;
                continue;
            }
            if ((d | 0x20) != word[matched])
                break;
            ++matched;
            ++j;
        }
        return matched == 4;
    };
    // Where one may begin: "&", a backslash, or "f" in any case before "i" in any case or a tab or
    // line break.
    auto mayBeginAt = [](const char16_t *at) {
        const char16_t next = at[1];
        // The test is written with bitwise operators and no branches, so that the loop in
        // skipSixteens can be vectorised.
        return unsigned(at[0] == u'&') | unsigned(at[0] == u'\\')
            | (unsigned((at[0] | 0x20) == u'f')
               & (unsigned((next | 0x20) == u'i') | unsigned(next == u'\t') | unsigned(next == u'\n')
                  | unsigned(next == u'\r')));
    };
    for (qsizetype i = 0; i < n; ++i) {
        i = skipSixteens(s, i, n, mayBeginAt);
        // After a skip, place i gets the full test. A false candidate moves the loop on by one
        // place.
        if (i < n && (s[i] == u'&' || s[i] == u'\\' || (s[i] | 0x20) == u'f') && beginsOneAt(i))
            return true;
    }
    return false;
}

// Appends text[from, to) to out, with the ranges of cuts (begin, end, replacement) applied.
struct Cut
{
    qsizetype begin;
    qsizetype end;
    QString replacement;
};

// The cuts must be sorted by begin and must not overlap; an empty replacement deletes the range.
QString applyCuts(QStringView text, const QList<Cut> &cuts)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (const Cut &c : cuts) {
        out += text.mid(from, c.begin - from);
        out += c.replacement;
        from = c.end;
    }
    out += text.mid(from);
    return out;
}
}

QStringList dropLocalStyleAddresses(QString &css)
{
    QStringList dropped;
    // Without "file:" and without an escape, nothing can be found.
    if (!holdsLocalAddress(css) && !css.contains(u'\\'))
        return dropped;
    QList<Cut> cuts;
    const qsizetype n = css.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = css.at(i);
        if (c == u'/' && i + 1 < n && css.at(i + 1) == u'*') {
            const qsizetype end = css.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            continue;
        }
        qsizetype begin = -1;
        qsizetype end = -1;
        if (c == u'"' || c == u'\'') {
            // The range is the string's content without its quotes. It ends at the matching quote
            // or at a line break, and a backslash takes the next character with it.
            begin = i + 1;
            end = begin;
            while (end < n && css.at(end) != c && css.at(end) != u'\n') {
                if (css.at(end) == u'\\')
                    ++end;
                ++end;
            }
            i = qMin(end, n);
        } else if ((c == u'u' || c == u'U') && css.mid(i, 4).compare(QLatin1String("url("), Qt::CaseInsensitive) == 0
                   && (i == 0 || !(css.at(i - 1).isLetterOrNumber() || css.at(i - 1) == u'-'))) {
            // Unquoted url(): the range runs from the first non-blank character to ")", or to the
            // end. A letter, digit or "-" before "url(" makes it part of another name.
            qsizetype j = i + 4;
            while (j < n && css.at(j).isSpace())
                ++j;
            if (j < n && (css.at(j) == u'"' || css.at(j) == u'\''))
                continue; // a string, read as one next
            begin = j;
            end = css.indexOf(u')', j);
            if (end < 0)
                end = n;
            i = end;
        }
        if (begin < 0)
            continue;
        end = qMin(end, n);
        QString value = css.mid(begin, end - begin);
        // Escapes of the style language: "\66 ile:" is "file:".
        if (value.contains(u'\\')) {
            QString plain;
            for (qsizetype k = 0; k < value.size(); ++k) {
                if (value.at(k) != u'\\' || k + 1 >= value.size()) {
                    plain += value.at(k);
                    continue;
                }
                qsizetype h = k + 1;
                uint code = 0;
                while (h < value.size() && h < k + 7) {
                    // Characters outside Latin-1 become 0 through toLatin1 and then count as no
                    // digit.
                    const int digit = QChar::fromLatin1(value.at(h).toLatin1()).digitValue();
                    const char16_t u = value.at(h).unicode();
                    const int hex = digit >= 0 ? digit
                        : (u >= u'a' && u <= u'f') ? u - u'a' + 10
                        : (u >= u'A' && u <= u'F') ? u - u'A' + 10
                                                   : -1;
                    if (hex < 0)
                        break;
                    code = code * 16 + uint(hex);
                    ++h;
                }
                // A backslash without hex digits takes the next character literally: "\:" gives
                // ":".
                if (h == k + 1) {
                    plain += value.at(h);
                    k = h;
                    continue;
                }
                if (h < value.size() && value.at(h).isSpace())
                    ++h;
                // Code 0 and codes beyond U+10FFFF become U+FFFD.
                const char32_t c32 = code > 0 && code <= 0x10FFFF ? char32_t(code) : 0xFFFD;
                plain += QString::fromUcs4(&c32, 1);
                k = h - 1;
            }
            value = plain;
        }
        if (holdsLocalAddress(value.trimmed())) {
            dropped << value.trimmed();
            // The cut empties only the value. The quotes or the "url(" and ")" stay, so the rule
            // keeps its shape.
            cuts.append({ begin, end, QString() });
        }
    }
    if (!cuts.isEmpty())
        css = applyCuts(css, cuts);
    return dropped;
}

QStringList localAddressesIn(QStringView text)
{
    QStringList found;
    static const QString scheme = QStringLiteral("file:");
    for (qsizetype at = text.indexOf(scheme, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(scheme, at + 1, Qt::CaseInsensitive)) {
        qsizetype end = at;
        // An address runs until whitespace, a quote, a backtick, an angle bracket or a
        // parenthesis.
        while (end < text.size() && !text.at(end).isSpace() && !QStringView(u"\"'`<>()").contains(text.at(end)))
            ++end;
        const QStringView address = text.mid(at, end - at);
        // One character before the match is included so that holdsLocalAddress can reject the end
        // of a word: in "Profile:x", "ofile:x" is tested and refused.
        if (holdsLocalAddress(text.mid(qMax<qsizetype>(0, at - 1), end - qMax<qsizetype>(0, at - 1))))
            found << address.toString();
    }
    // An address written otherwise ("fi\tle:") is named by the whole text.
    if (found.isEmpty() && holdsLocalAddress(text))
        found << text.trimmed().toString();
    return found;
}

namespace {
// Cuts [begin, end) of text (for cuts) when it holds a local address, and adds the addresses to
// dropped.
void cutWhenLocal(QStringView text, qsizetype begin, qsizetype end, QList<Cut> &cuts, QStringList &dropped)
{
    // dropped receives the addresses localAddressesIn names, or the whole part when they are
    // written in another form.
    const QStringView part = text.mid(begin, end - begin);
    if (!holdsLocalAddress(part))
        return;
    dropped += localAddressesIn(part);
    cuts.append({ begin, end, QString() });
}
}

// Only strings (single, double or backtick quoted; backtick strings may span lines), line comments
// and block comments are examined, and each range that holds a local address is emptied. Addresses
// left in the code outside them remain and go to kept.
QStringList dropLocalScriptAddresses(QString &script, QStringList *kept)
{
    QStringList dropped;
    if (!holdsLocalAddress(script))
        return dropped;
    QList<Cut> cuts;
    const qsizetype n = script.size();
    // Empties the range [begin, end) when it holds a local address.
    auto check = [&](qsizetype begin, qsizetype end) { cutWhenLocal(script, begin, end, cuts, dropped); };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        if (c == u'"' || c == u'\'' || c == u'`') {
            qsizetype j = i + 1;
            while (j < n && script.at(j) != c && (c == u'`' || script.at(j) != u'\n')) {
                if (script.at(j) == u'\\')
                    ++j;
                ++j;
            }
            // The range is the content between the quotes; an unclosed string runs to the end.
            check(i + 1, qMin(j, n));
            i = j;
        } else if (c == u'/' && i + 1 < n && script.at(i + 1) == u'/') {
            qsizetype j = script.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            check(i + 2, j);
            i = j;
        } else if (c == u'/' && i + 1 < n && script.at(i + 1) == u'*') {
            qsizetype j = script.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j;
            check(i + 2, j);
            i = j + 1;
        }
    }
    if (!cuts.isEmpty())
        script = applyCuts(script, cuts);
    if (kept)
        *kept += localAddressesIn(script);
    return dropped;
}

QStringList dropLocalAddresses(QString &html, QStringList *inScripts)
{
    QStringList dropped;
    // mayHoldLocalAddress rejects most pages in one pass before any tokenising.
    if (!mayHoldLocalAddress(html))
        return dropped;
    QList<Cut> cuts;
    HtmlTokens::scan(html, [&](const HtmlTokens::Token &t) {
        if (t.kind == HtmlTokens::Kind::Comment) {
            // A comment with a local address (the picture data of a pasted office document)
            // shows nothing in any browser: it goes as a whole.
            cutWhenLocal(html, t.begin, t.end, cuts, dropped);
            return;
        }
        if (t.kind == HtmlTokens::Kind::RawText
            && HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("script"))) {
            // The script is cleaned on its own; one cut then replaces its whole raw text with the
            // cleaned text.
            QString script = html.mid(t.begin, t.end - t.begin);
            const QStringList fromScript = dropLocalScriptAddresses(script, inScripts);
            if (!fromScript.isEmpty()) {
                dropped += fromScript;
                cuts.append({ t.begin, t.end, script });
            }
            return;
        }
        if (t.kind == HtmlTokens::Kind::RawText
            && HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("style"))) {
            QString css = html.mid(t.begin, t.end - t.begin);
            const QStringList fromCss = dropLocalStyleAddresses(css);
            if (!fromCss.isEmpty()) {
                dropped += fromCss;
                cuts.append({ t.begin, t.end, css });
            }
            return;
        }
        if (t.kind != HtmlTokens::Kind::StartTag)
            return;
        for (const HtmlTokens::Attribute &a : t.attributes) {
            // Attributes without a value, or with an empty one, cannot hold an address.
            if (!a.hasValue || a.valueEnd == a.valueBegin)
                continue;
            const QStringView raw = QStringView(html).mid(a.valueBegin, a.valueEnd - a.valueBegin);
            if (!mayHoldLocalAddress(raw))
                continue;
            // References are decoded before the test, so "&#102;ile:" counts as "file:".
            const QString value = HtmlTokens::decodeReferences(raw);
            QStringList found;
            if (holdsLocalAddress(value)) {
                found << value;
            } else if (HtmlTokens::nameIs(html, a.nameBegin, a.nameEnd, QLatin1StringView("style"))) {
                QString css = value; // the address may be written in escapes of the style language
                found = dropLocalStyleAddresses(css);
            }
            if (found.isEmpty())
                continue;
            dropped += found;
            // An unquoted value leaves two quotes, so that the attribute stays an empty one.
            cuts.append({ a.valueBegin, a.valueEnd, a.quote ? QString() : QStringLiteral("\"\"") });
        }
    });
    if (!cuts.isEmpty())
        html = applyCuts(html, cuts);
    return dropped;
}

QString charsetMetaTag()
{
    return QStringLiteral("<meta http-equiv='Content-Type' content='text/html; charset=utf-8'>");
}

QByteArray encodePage(const QString &text) { return text.toUtf8(); }

namespace {
// Whether text holds "charset" in any letter case, as QString::contains(…, Qt::CaseInsensitive)
// finds it, without folding the case of every character: places whose first two characters
// are no "ch" in any case are passed sixteen at a time. The one other character that folds
// to one of its letters (ſ, to s) sends the text to the folding search.
bool holdsCharsetWord(QStringView text)
{
    const QLatin1StringView word("charset");
    if (text.contains(u'ſ'))
        return text.contains(word, Qt::CaseInsensitive);
    const qsizetype length = word.size();
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    auto mayBeginAt = [](const char16_t *at) {
        return unsigned((at[0] | 0x20) == u'c') & unsigned((at[1] | 0x20) == u'h');
    };
    for (qsizetype i = 0; i + length <= n; ++i) {
        i = skipSixteens(s, i, n, mayBeginAt);
        qsizetype k = 0;
        while (k < length && i + k < n && (s[i + k] | 0x20) == word.at(k).unicode())
            ++k;
        if (k == length)
            return true;
    }
    return false;
}
}

// Removes whole meta tags that declare a charset, through a charset attribute or through
// http-equiv Content-Type. encodePage writes UTF-8, and charsetMetaTag gives the matching
// declaration.
void dropCharsetDeclarations(QString &html)
{
    if (!holdsCharsetWord(html))
        return;
    QList<Cut> cuts;
    HtmlTokens::scan(html, [&](const HtmlTokens::Token &t) {
        if (t.kind != HtmlTokens::Kind::StartTag || !HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("meta")))
            return;
        for (const HtmlTokens::Attribute &a : t.attributes) {
            const QString value = HtmlTokens::decodeReferences(QStringView(html).mid(a.valueBegin, a.valueEnd - a.valueBegin));
            const bool declares = HtmlTokens::nameIs(html, a.nameBegin, a.nameEnd, QLatin1StringView("charset"))
                || (HtmlTokens::nameIs(html, a.nameBegin, a.nameEnd, QLatin1StringView("http-equiv"))
                    && value.trimmed().compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0);
            if (declares) {
                cuts.append({ t.begin, t.end, QString() });
                // One cut per tag: the return after the first declaring attribute keeps a tag from
                // being cut twice.
                return;
            }
        }
    });
    if (!cuts.isEmpty())
        html = applyCuts(html, cuts);
}

QString decodePage(const QByteArray &bytes)
{
    // Only the first 4096 bytes are searched, read as Latin-1. <meta charset="utf-8"> and
    // content='text/html; charset=UTF8' both select UTF-8; anything else is read as Windows-1252.
    static const QRegularExpression declared(QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*utf-?8"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(bytes.left(4096));
    if (head.contains(declared))
        return QString::fromUtf8(bytes);
    return fromWindows1252(bytes);
}

QString localAddressDropped(const QString &value)
{
    return uiText(QStringLiteral("%1 ist eine Datei dieses Rechners, die nicht als Bild nach vok kopiert werden kann; "
                                 "das Element hat diese Adresse nicht mehr."),
                  QStringLiteral("%1 is a file on this computer that cannot be copied to vok as a picture; the "
                                 "element no longer has this address."))
        .arg(value);
}

std::optional<QString> applyPageBase(QString &html)
{
    // Pages without the text of a base tag are passed over before tokenising.
    if (!HtmlTokens::holdsTagText(html, QLatin1StringView("base")))
        return std::nullopt;
    QList<Cut> cuts;
    std::optional<QString> href;
    struct Address
    {
        qsizetype begin;
        qsizetype end;
        QChar quote;
        QString value;
    };
    QList<Address> addresses;
    HtmlTokens::scan(html, [&](const HtmlTokens::Token &t) {
        if (t.kind != HtmlTokens::Kind::StartTag)
            return;
        const bool base = HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("base"));
        // Every base tag is cut; only the first href among them is recorded.
        if (base)
            cuts.append({ t.begin, t.end, QString() });
        for (const HtmlTokens::Attribute &a : t.attributes) {
            auto named = [&](const char *name) { return HtmlTokens::nameIs(html, a.nameBegin, a.nameEnd, QLatin1StringView(name)); };
            const QString value = HtmlTokens::decodeReferences(QStringView(html).mid(a.valueBegin, a.valueEnd - a.valueBegin));
            if (base) {
                if (named("href") && !href)
                    href = value;
                continue;
            }
            // The values of these attributes are resolved against the base.
            if (named("href") || named("src") || named("action") || named("formaction") || named("background")
                || named("poster") || named("data") || named("cite"))
                addresses.append({ a.valueBegin, a.valueEnd, QChar(a.quote), value });
        }
    });
    if (cuts.isEmpty())
        return std::nullopt;
    QList<Cut> all;
    const QString baseHref = href.value_or(QString()).trimmed();
    const QUrl baseUrl(baseHref);
    // Only the first base with an href counts, and only an address that is one.
    const bool apply = !baseHref.isEmpty() && baseUrl.isValid();
    qsizetype k = 0;
    for (const Address &a : std::as_const(addresses)) {
        // Base cuts and addresses both come in text order. The cuts before each address go in
        // first, so all stays ascending as applyCuts needs. An address never lies inside a base
        // tag, because base attributes are skipped.
        while (k < cuts.size() && cuts.at(k).end <= a.begin)
            all.append(cuts.at(k++));
        // Without a usable href, the base tags still go but the addresses stay as written.
        if (!apply)
            continue;
        QString value = a.value.trimmed();
        value.remove(u'\t');
        value.remove(u'\n');
        value.remove(u'\r');
        const QUrl relative(value);
        // Absolute addresses and "//host" forms stay. With a base ending in the folder "a/",
        // "b.htm" becomes that base's "a/b.htm".
        if (!relative.isValid() || !relative.isRelative() || value.startsWith(QLatin1String("//")))
            continue;
        const QString resolved
            = baseUrl.resolved(relative).toString(QUrl::FullyEncoded).replace(u'\'', QLatin1String("%27"));
        all.append({ a.begin, a.end, a.quote.isNull() ? QLatin1Char('"') + htmlEscape(resolved) + QLatin1Char('"') : htmlEscape(resolved) });
    }
    while (k < cuts.size())
        all.append(cuts.at(k++));
    html = applyCuts(html, all);
    // Empty when base tags had no href; std::nullopt only when no base tag was found.
    return href.value_or(QString());
}

QList<std::pair<QString, QString>> pageBodyAttributes(QStringView html)
{
    QList<std::pair<QString, QString>> attributes;
    if (!HtmlTokens::holdsTagText(html, QLatin1StringView("body")))
        return attributes;
    // Across all body tags, the first value of each lowered name wins, with its references
    // decoded.
    HtmlTokens::scan(html, [&](const HtmlTokens::Token &t) {
        if (t.kind != HtmlTokens::Kind::StartTag || !HtmlTokens::nameIs(html, t.nameBegin, t.nameEnd, QLatin1StringView("body")))
            return;
        for (const HtmlTokens::Attribute &a : t.attributes) {
            const QString name = html.mid(a.nameBegin, a.nameEnd - a.nameBegin).toString().toLower();
            if (std::none_of(attributes.cbegin(), attributes.cend(), [&](const auto &e) { return e.first == name; }))
                attributes.append({ name, HtmlTokens::decodeReferences(html.mid(a.valueBegin, a.valueEnd - a.valueBegin)) });
        }
    });
    return attributes;
}

void addBodyAttributes(QString &page, const QList<std::pair<QString, QString>> &attributes)
{
    if (attributes.isEmpty())
        return;
    std::optional<HtmlTokens::Token> body;
    // Only the page's first body tag receives the attributes; the scan stops there.
    HtmlTokens::scanWhile(page, [&](const HtmlTokens::Token &t) {
        if (t.kind == HtmlTokens::Kind::StartTag && HtmlTokens::nameIs(page, t.nameBegin, t.nameEnd, QLatin1StringView("body")))
            body = t;
        return !body;
    });
    if (!body)
        return;
    QString added;
    for (const auto &[name, value] : attributes) {
        const bool present = std::any_of(body->attributes.cbegin(), body->attributes.cend(), [&](const HtmlTokens::Attribute &a) {
            return QStringView(page).mid(a.nameBegin, a.nameEnd - a.nameBegin).compare(name, Qt::CaseInsensitive) == 0;
        });
        // Only names a browser reads as one attribute go in.
        const bool plainName = std::all_of(name.cbegin(), name.cend(), [](QChar c) {
            // A name holding a blank, a control character, a quote, ">", "/", "=" or "<" would end
            // or split the attribute, so it is left out.
            return c.unicode() > 0x20 && c != u'"' && c != u'\'' && c != u'>' && c != u'/' && c != u'=' && c != u'<';
        });
        if (!present && plainName)
            added += u' ' + name + QStringLiteral("=\"") + htmlEscape(value) + u'"';
    }
    // Before ">": a "/" before them is no part of a name or value.
    page.insert(body->end - 1, added);
}

QString pageBaseDropped(const QString &href)
{
    return uiText(QStringLiteral("Die Basisadresse „%1“ der Seite (<base>) wurde entfernt; die relativen Adressen der "
                                 "Seite gehen weiter von ihr aus."),
                  QStringLiteral("The page's base address “%1” (<base>) was removed; the page's relative addresses "
                                 "still start from it."))
        .arg(href);
}

QString localAddressInScript(const QString &value)
{
    return uiText(QStringLiteral("Ein Skript der Seite enthält die Adresse %1 einer Datei dieses Rechners."),
                  QStringLiteral("A script of the page holds the address %1 of a file on this computer."))
        .arg(value);
}

bool isExportPage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The mark at the end of every page this version writes.
    const QByteArray mark = exportPageMark().toLatin1();
    const qint64 size = file.size();
    constexpr qint64 kTail = 4096;
    if (size > 0 && file.seek(qMax<qint64>(0, size - kTail))) {
        const QByteArray tail = file.read(kTail).trimmed();
        if (tail.endsWith(mark))
            return true;
    }
    // Pages of earlier versions name the program as their generator, in the head or where a
    // layout places its scripts: the whole page is read, however long the header before it.
    static const QByteArray marker = "<meta name='generator' content='https://www.galvora.example";
    if (!file.seek(0))
        return false;
    constexpr qint64 kChunk = 1 << 16;
    QByteArray carry;
    while (!file.atEnd()) {
        // carry holds the previous chunk's last marker-length bytes, so a marker split between two
        // reads is still found.
        const QByteArray chunk = carry + file.read(kChunk);
        // A read that adds nothing ends the loop.
        if (chunk.size() == carry.size())
            break;
        if (chunk.contains(marker))
            return true;
        carry = chunk.right(marker.size());
    }
    return false;
}

QString PageTargets::claim(const QString &id, const QString &fileName)
{
    // The lowered name is recorded as owned by id only when no problem was found, so a refused
    // page claims nothing.
    QString p = problem(id, fileName);
    if (p.isEmpty())
        m_owners.insert(fileName.toLower(), id);
    return p;
}

// ---- CopySources ----

CopySources::CopySources(const QString &folder)
    : m_folder(QDir::cleanPath(QDir(QDir::fromNativeSeparators(folder)).absolutePath())),
      m_canonicalFolder(canonicalFolderOf(m_folder))
{
}

QString CopySources::insideFolder(const QString &relative) const
{
    // Leading slashes are removed so the path stays relative to the folder.
    QString rel = relative;
    while (rel.startsWith(u'/'))
        rel.remove(0, 1);
    const QString path = QDir::cleanPath(m_folder + u'/' + rel);
    // cleanPath resolves "..": with the folder /p, "a/../../x" gives /x and is refused.
    if (!path.startsWith(m_folder + u'/'))
        return QString();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // A link that leads out of the canonical folder is refused. A path that does not exist yet has
    // no canonical form and passes on its text alone.
    if (!canonical.isEmpty() && !canonical.startsWith(m_canonicalFolder + u'/'))
        return QString();
    return path;
}

bool CopySources::isInside(const QString &path) const
{
    const QString clean = QDir::cleanPath(path);
    // The path is accepted under either spelling of the folder. A file that does not exist passes
    // when its text lies inside.
    if (!clean.startsWith(m_folder + u'/') && !clean.startsWith(m_canonicalFolder + u'/'))
        return false;
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    return canonical.isEmpty() || canonical.startsWith(m_canonicalFolder + u'/');
}

QString CopySources::refusal(const QString &sourcePath)
{
    const QFileInfo info(sourcePath);
    // A missing file gives no reason and is not cached.
    if (!info.exists())
        return QString();
    const QString canonical = info.canonicalFilePath();
    // The result is cached by canonical path, so each file is checked once, under whatever name it
    // is asked for.
    if (const auto it = m_checked.constFind(canonical); it != m_checked.cend())
        return *it;
    QString reason;
    if (!info.isFile()) {
        reason = uiText(QStringLiteral("keine gewöhnliche Datei"), QStringLiteral("no ordinary file"));
    } else {
        // The content decides, never the name: a text file called "x.jpg" is no picture.
        QImageReader reader(canonical);
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead())
            reason = uiText(QStringLiteral("kein Bild"), QStringLiteral("no picture"));
    }
    m_checked.insert(canonical, reason);
    if (!reason.isEmpty())
        refuse(sourcePath, reason);
    return reason;
}

void CopySources::refuse(const QString &sourcePath, const QString &reason)
{
    const QString canonical = QFileInfo(sourcePath).canonicalFilePath();
    const QString key = canonical.isEmpty() ? QDir::cleanPath(sourcePath) : canonical;
    // Each file is reported once, keyed by its canonical path, or its cleaned path when it does
    // not exist.
    if (m_reported.contains(key))
        return;
    m_reported.insert(key);
    m_refused.append({ sourcePath, reason });
}

QList<CopySources::Refused> CopySources::takeRefused()
{
    // Only the refusals added since the last call are returned.
    const QList<Refused> out = m_refused.mid(m_taken);
    m_taken = m_refused.size();
    return out;
}
