#include "listing.h"

#include "files.h"

#include <QRegularExpression>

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

// "-rw-r--r--   1 owner group  1234 Jan 01 12:34 name": the type letter and nine permission
// letters (an ACL mark may follow), links, owner, group, size, the date as "Mon DD HH:MM" or
// "Mon DD YYYY", one blank, the name.
Entry readUnixLine(const QString &line, const QString &original)
{
    static const QRegularExpression form(
        QStringLiteral("^([-dlbcpsD])[-rwxsStTlL]{9}[+.@]? +\\d+ +\\S+ +\\S+ +(\\d+) +"
                       "((?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) +(\\d{1,2}) +"
                       "(?:(\\d{1,2}):(\\d{2})|\\d{4})) (.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch() || !inRange(m.captured(4), 1, 31))
        return {};
    if (m.hasCaptured(5) && (!inRange(m.captured(5), 0, 23) || !inRange(m.captured(6), 0, 59)))
        return {};
    return { m.captured(1) == QLatin1String("-") ? Entry::File : Entry::NoFile, original.mid(m.capturedStart(7)),
             sizeValue(m.captured(2)), m.captured(3).simplified() };
}

// "01-31-24  09:05PM       <DIR>          name" or "01-31-24  09:05PM   1234 name": month, day,
// year of two or four digits, a twelve-hour time, "<DIR>" or the size, one blank, the name.
Entry readDosLine(const QString &line, const QString &original)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{2})-(\\d{2})-(?:\\d{2}|\\d{4}) +(\\d{1,2}):(\\d{2})[AP]M +(?:(<DIR>) +(.+)|(\\d+) (.+))$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch() || !inRange(m.captured(1), 1, 12) || !inRange(m.captured(2), 1, 31)
        || !inRange(m.captured(3), 1, 12) || !inRange(m.captured(4), 0, 59))
        return {};
    if (m.hasCaptured(5))
        return { Entry::NoFile, original.mid(m.capturedStart(6)) };
    return { Entry::File, original.mid(m.capturedStart(8)), sizeValue(m.captured(7)),
             line.left(m.capturedEnd(4) + 2).simplified() };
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
            if (lastWasFile) {
                out.sizes.remove(out.files.last());
                out.times.remove(out.files.last());
                out.refused << out.files.takeLast() + u'\n' + line.toString();
            } else {
                out.refused << line.toString();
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
