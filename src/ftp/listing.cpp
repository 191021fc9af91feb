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
};

qint64 sizeValue(const QString &text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

// The facts part of an MLSD line: "name=value;" pairs.
bool looksLikeFacts(const QString &facts)
{
    if (!facts.endsWith(u';'))
        return false;
    const QStringList pairs = facts.split(u';', Qt::SkipEmptyParts);
    for (const QString &p : pairs)
        if (p.indexOf(u'=') <= 0)
            return false;
    return !pairs.isEmpty();
}

QString factValue(const QString &facts, const QString &name)
{
    for (const QString &p : facts.split(u';', Qt::SkipEmptyParts)) {
        const int eq = p.indexOf(u'=');
        if (p.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return p.mid(eq + 1);
    }
    return QString();
}

Entry readMlsdLine(const QString &line)
{
    const int space = line.indexOf(u' ');
    const QString facts = space > 0 ? line.left(space) : QString();
    if (space <= 0 || !looksLikeFacts(facts))
        return {};
    const QString type = factValue(facts, QStringLiteral("type")).toLower();
    const bool file = type.isEmpty() || type == QLatin1String("file");
    return { file ? Entry::File : Entry::NoFile, line.mid(space + 1), sizeValue(factValue(facts, QStringLiteral("size"))) };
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
Entry readUnixLine(const QString &line)
{
    static const QRegularExpression form(
        QStringLiteral("^([-dlbcpsD])[-rwxsStTlL]{9}[+.@]? +\\d+ +\\S+ +\\S+ +(\\d+) +"
                       "(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) +(\\d{1,2}) +"
                       "(?:(\\d{1,2}):(\\d{2})|\\d{4}) (.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch() || !inRange(m.captured(3), 1, 31))
        return {};
    if (m.hasCaptured(4) && (!inRange(m.captured(4), 0, 23) || !inRange(m.captured(5), 0, 59)))
        return {};
    return { m.captured(1) == QLatin1String("-") ? Entry::File : Entry::NoFile, m.captured(6), sizeValue(m.captured(2)) };
}

// "01-31-24  09:05PM       <DIR>          name" or "01-31-24  09:05PM   1234 name": month, day,
// year of two or four digits, a twelve-hour time, "<DIR>" or the size, one blank, the name.
Entry readDosLine(const QString &line)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{2})-(\\d{2})-(?:\\d{2}|\\d{4}) +(\\d{1,2}):(\\d{2})[AP]M +(?:(<DIR>) +(.+)|(\\d+) (.+))$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch() || !inRange(m.captured(1), 1, 12) || !inRange(m.captured(2), 1, 31)
        || !inRange(m.captured(3), 1, 12) || !inRange(m.captured(4), 0, 59))
        return {};
    if (m.hasCaptured(5))
        return { Entry::NoFile, m.captured(6) };
    return { Entry::File, m.captured(8), sizeValue(m.captured(7)) };
}

Entry readListLine(const QString &line)
{
    static const QRegularExpression total(QStringLiteral("^total +\\d+$"), QRegularExpression::CaseInsensitiveOption);
    if (total.match(line).hasMatch())
        return { Entry::NoFile, QString() };
    const Entry unixForm = readUnixLine(line);
    return unixForm.kind != Entry::Unreadable ? unixForm : readDosLine(line);
}

} // namespace

QString printableName(QString name)
{
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return name;
}

Listing parseListing(const QByteArray &data, FtpListingForm form)
{
    Listing out;
    const QString text = QString::fromUtf8(data);
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = text.split(lineEnd);
    bool lastWasFile = false;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const Entry entry = form == FtpListingForm::List ? readListLine(line) : readMlsdLine(line);
        if (entry.kind == Entry::Unreadable) {
            // The rest of a name that held a line break: the entry before it is not the
            // server's real name either. The two are refused as one name with the break.
            if (lastWasFile) {
                out.sizes.remove(out.files.last());
                out.refused << out.files.takeLast() + u'\n' + line;
            } else {
                out.refused << line;
            }
            lastWasFile = false;
            continue;
        }
        lastWasFile = false;
        if (entry.kind != Entry::File)
            continue;
        if (entry.name == QLatin1String(".") || entry.name == QLatin1String(".."))
            continue;
        if (!isBareFileName(entry.name)) {
            out.refused << entry.name;
            continue;
        }
        out.files << entry.name;
        if (entry.size >= 0)
            out.sizes.insert(entry.name, entry.size);
        lastWasFile = true;
    }
    return out;
}
