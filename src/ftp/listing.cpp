#include "listing.h"

#include "files.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// One line of a listing as read.
struct Entry
{
    enum Kind { File, NoFile, Unreadable };
    Kind kind = Unreadable;
    QString name;
    qint64 size = -1; // -1: not given
    QString time;     // the time of the last change as the listing gives it; "" when not given
};

qint64 sizeValue(QStringView text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

// "facts; name": the facts are "name=value;" pairs, of which type, size and modify are used
// (the first of each name counts).
Entry readMlsdLine(QStringView line)
{
    const qsizetype space = line.indexOf(u' ');
    if (space <= 0)
        return {};
    const QStringView facts = line.left(space);
    if (!facts.endsWith(u';'))
        return {};
    QStringView type, size, modify;
    bool anyFact = false, typeSeen = false, sizeSeen = false, modifySeen = false;
    for (const QStringView pair : facts.tokenize(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq <= 0)
            return {};
        anyFact = true;
        const QStringView key = pair.left(eq);
        if (!typeSeen && key.compare(u"type", Qt::CaseInsensitive) == 0) {
            typeSeen = true;
            type = pair.mid(eq + 1);
        } else if (!sizeSeen && key.compare(u"size", Qt::CaseInsensitive) == 0) {
            sizeSeen = true;
            size = pair.mid(eq + 1);
        } else if (!modifySeen && key.compare(u"modify", Qt::CaseInsensitive) == 0) {
            modifySeen = true;
            modify = pair.mid(eq + 1);
        }
    }
    if (!anyFact)
        return {};
    const bool file = type.isEmpty() || type.compare(u"file", Qt::CaseInsensitive) == 0;
    return { file ? Entry::File : Entry::NoFile, line.mid(space + 1).toString(), sizeSeen ? sizeValue(size) : -1,
             modify.toString() };
}

bool inRange(const QString &number, int low, int high)
{
    bool ok = false;
    const int n = number.toInt(&ok);
    return ok && n >= low && n <= high;
}

// The abbreviated (and a few whole) month names "ls -l" shows in the common locales: English,
// German, French, Spanish, Italian, Dutch, Portuguese, the Scandinavian ones, Polish; in lower
// case, without the dot some of them end with.
bool isMonthName(const QString &word)
{
    static const QSet<QString> names = [] {
        QSet<QString> n;
        for (const char *m : { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "sept", "oct", "nov", "dec", // en
                               "mär", "mrz", "märz", "mai", "juni", "juli", "okt", "dez",                                   // de
                               "janv", "févr", "fevr", "fév", "fev", "mars", "avr", "avril", "juin", "juil", "août", "aout", "déc", // fr
                               "ene", "abr", "ago", "set", "dic",                                                          // es
                               "gen", "mag", "giu", "lug", "ott",                                                          // it
                               "mrt", "mei",                                                                               // nl
                               "out",                                                                                      // pt
                               "maj", "des",                                                                               // sv, da, no
                               "sty", "lut", "kwi", "cze", "lip", "sie", "wrz", "paź", "lis", "gru" })                       // pl
            n.insert(QString::fromUtf8(m));
        return n;
    }();
    return names.contains(word.toLower());
}

// "-rw-r--r--   1 owner group  1234 Jan 01 12:34 name": the type letter and nine permission
// letters (an ACL mark may follow), links, owner, group (some servers leave it out), size,
// the date, one blank, the name. The date in any of the forms "ls" writes in the common
// locales and time styles:
//   Jan 01 12:34, Jan 01  2024, Dez 15 09:05, 15. Dez 09:05, 15 déc. 2024 (a month name)
//   2024-01-31 12:34, 2024-01-31 12:34:56.123456789 +0100, 2024-01-31, 01-31 12:34 (ISO)
//   31.01.2024 12:34, 31.01.24, 2024/01/31 12:34, 01/31/2024 (numeric)
Entry readUnixLine(const QString &line, const QString &original)
{
#define DAY "(?:0?[1-9]|[12]\\d|3[01])"
#define MONTH "(?:0?[1-9]|1[0-2])"
#define TIME "(?:[01]?\\d|2[0-3]):[0-5]\\d(?::(?:[0-5]\\d|60)(?:\\.\\d+)?)?(?: [+-]\\d{4})?"
    static const QRegularExpression form(
        QStringLiteral("^([-dlbcpsD])[-rwxsStTlL]{9}[+.@]? +\\d+ +\\S+(?: +\\S+)? +(\\d+) +"
                       "(?:(?:(\\p{L}{2,5})\\.? +" DAY "\\.?|" DAY "\\.? +(\\p{L}{2,5})\\.?) +(?:" TIME "|\\d{4})"
                       "|\\d{4}-" MONTH "-" DAY "(?: +" TIME ")?"
                       "|" MONTH "-" DAY " +" TIME
                       "|" DAY "\\." MONTH "\\.(?:\\d{4}|\\d{2})(?: +" TIME ")?"
                       "|\\d{4}/" MONTH "/" DAY "(?: +" TIME ")?"
                       "|" MONTH "/" DAY "/(?:\\d{4}|\\d{2})(?: +" TIME ")?"
                       ") (.+)$"),
        QRegularExpression::CaseInsensitiveOption);
#undef DAY
#undef MONTH
#undef TIME
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch())
        return {};
    const QString month = m.hasCaptured(3) ? m.captured(3) : m.captured(4);
    if (!month.isEmpty() && !isMonthName(month))
        return {};
    // The date as the listing wrote it, between the size and the name.
    return { m.captured(1) == QLatin1String("-") ? Entry::File : Entry::NoFile, original.mid(m.capturedStart(5)),
             sizeValue(m.captured(2)), line.mid(m.capturedEnd(2), m.capturedStart(5) - m.capturedEnd(2)).simplified() };
}

// "01-31-24  09:05PM       <DIR>          name" or "01-31-2024  21:05   1234 name": the date
// (month and day either way round, a year of two or four digits; or year first), a time of
// twelve hours with AM or PM, or of 24 hours, "<DIR>" or the size, one blank, the name.
Entry readDosLine(const QString &line, const QString &original)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:(\\d{1,2})[-./](\\d{1,2})[-./](?:\\d{2}|\\d{4})|\\d{4}[-./](\\d{1,2})[-./](\\d{1,2})) +"
                       "(\\d{1,2}):(\\d{2})(?::\\d{2})? ?([AP]M)? +(?:(<DIR>) +(.+)|(\\d+) (.+))$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch())
        return {};
    const bool yearFirst = m.hasCaptured(3);
    const QString first = m.captured(yearFirst ? 3 : 1), second = m.captured(yearFirst ? 4 : 2);
    const bool monthDay = inRange(first, 1, 12) && inRange(second, 1, 31);
    const bool dayMonth = !yearFirst && inRange(first, 1, 31) && inRange(second, 1, 12);
    const bool twelveHours = m.hasCaptured(7);
    if ((!monthDay && !dayMonth) || !inRange(m.captured(5), twelveHours ? 1 : 0, twelveHours ? 12 : 23)
        || !inRange(m.captured(6), 0, 59))
        return {};
    if (m.hasCaptured(8))
        return { Entry::NoFile, original.mid(m.capturedStart(9)) };
    return { Entry::File, original.mid(m.capturedStart(11)), sizeValue(m.captured(10)),
             line.left(m.capturedStart(10)).simplified() };
}

// The regular expressions read valid UTF-16 only: a byte the server sent that is no UTF-8 (kept
// as a lone surrogate) is matched as U+FFFD in its place, and the name taken from the line as
// read, so that it keeps the server's bytes.
Entry readListLine(const QString &original)
{
    QString line = original;
    for (QChar &c : line)
        if (c.isSurrogate())
            c = QChar::ReplacementCharacter;
    static const QRegularExpression total(QStringLiteral("^total +\\d+$"), QRegularExpression::CaseInsensitiveOption);
    if (total.match(line).hasMatch())
        return { Entry::NoFile, QString() };
    const Entry unixForm = readUnixLine(line, original);
    return unixForm.kind != Entry::Unreadable ? unixForm : readDosLine(line, original);
}

// Whether a LIST line that could not be read begins as an entry of its own does (permission
// letters, or a date as the DOS form has it): then it is no rest of the name before it.
bool beginsLikeListLine(QStringView line)
{
    static const QRegularExpression entry(QStringLiteral("^(?:[-dlbcpsD][-rwxsStTlL]{9}|\\d{1,4}[-./]\\d{1,2}[-./]\\d)"));
    return entry.match(line).hasMatch();
}

} // namespace

QString printableName(QString name)
{
    name = FtpSession::readableName(name);
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return name;
}

Listing parseListing(const QByteArray &data, FtpListingForm form)
{
    Listing out;
    bool lastWasFile = false;
    // Lines end with CR LF, LF or CR; each is read on its own, so that the listing is never
    // held a second time as text.
    const char *bytes = data.constData();
    const qsizetype size = data.size();
    qsizetype from = 0;
    QString text;
    while (from <= size) {
        qsizetype end = from;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        // Bytes that are no UTF-8 (a name stored in Latin-1) stay the server's bytes.
        text = FtpSession::serverName(QByteArray::fromRawData(bytes + from, end - from));
        const QStringView line(text);
        from = end + (end + 1 < size && bytes[end] == '\r' && bytes[end + 1] == '\n' ? 2 : 1);
        if (line.isEmpty())
            continue;
        const Entry entry = form == FtpListingForm::List ? readListLine(line.toString()) : readMlsdLine(line);
        if (entry.kind == Entry::Unreadable) {
            // The rest of a name that held a line break: the entry before it is not the
            // server's real name either. The two are refused as one name with the break.
            // Any other line of no known form is a line the listing could not be read at.
            if (lastWasFile && !(form == FtpListingForm::List && beginsLikeListLine(line))) {
                out.sizes.remove(out.files.last());
                out.times.remove(out.files.last());
                out.refused << out.files.takeLast() + u'\n' + line.toString();
            } else {
                out.unreadable << line.toString();
            }
            lastWasFile = false;
            continue;
        }
        lastWasFile = false;
        if (entry.kind != Entry::File)
            continue;
        if (entry.name == QLatin1String(".") || entry.name == QLatin1String(".."))
            continue;
        if (entry.name.size() > kMaxServerNameBytes || FtpSession::serverBytes(entry.name).size() > kMaxServerNameBytes)
            continue;
        if (!isBareFileName(entry.name)) {
            out.refused << entry.name;
            continue;
        }
        out.files << entry.name;
        if (entry.size >= 0)
            out.sizes.insert(entry.name, entry.size);
        if (!entry.time.isEmpty())
            out.times.insert(entry.name, entry.time);
        lastWasFile = true;
    }
    return out;
}

EntryFacts entryFacts(const QByteArray &entry)
{
    // The name is the path the server chose to give (often the whole path): only the facts count.
    const Entry e = readMlsdLine(FtpSession::serverName(entry));
    if (e.kind != Entry::File)
        return {};
    return { true, e.size, e.time };
}
