#include "listing.h"

#include "files.h"

#include <QRegularExpression>

namespace {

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

} // namespace

Listing parseListing(const QByteArray &data)
{
    Listing out;
    const QString text = QString::fromUtf8(data);
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = text.split(lineEnd);
    bool lastWasFile = false;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const int space = line.indexOf(u' ');
        const QString facts = space > 0 ? line.left(space) : QString();
        if (space <= 0 || !looksLikeFacts(facts)) {
            // The rest of a name that held a line break: the entry before it is not the
            // server's real name either.
            if (lastWasFile) {
                out.refused << out.files.takeLast() + line;
            } else {
                out.refused << line;
            }
            lastWasFile = false;
            continue;
        }
        lastWasFile = false;
        const QString name = line.mid(space + 1);
        const QString type = factValue(facts, QStringLiteral("type")).toLower();
        if (!type.isEmpty() && type != QLatin1String("file"))
            continue;
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (!isBareFileName(name)) {
            out.refused << name;
            continue;
        }
        out.files << name;
        lastWasFile = true;
    }
    return out;
}
