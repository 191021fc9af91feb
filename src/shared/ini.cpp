#include "ini.h"

#include "apppaths.h"
#include "messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

struct Line
{
    QString text;
};

bool isSectionHeader(const QString &trimmed, QString *name)
{
    if (trimmed.size() >= 2 && trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
        if (name)
            *name = trimmed.mid(1, trimmed.size() - 2).trimmed();
        return true;
    }
    return false;
}

bool splitKey(const QString &line, QString *key, QString *value)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0)
        return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return !key->isEmpty();
}

} // namespace

QString iniFilePath() { return AppPaths::iniFile(); }

QString ReadINI(const QString &section, const QString &key, const QString &file)
{
    QFile f(file);
    if (!f.exists())
        return QStringLiteral("nio");
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ReportFormC(f.error(), f.errorString(), false);
        return QStringLiteral("Fehler");
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    bool inSection = false;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        QString name;
        if (isSectionHeader(line, &name)) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString k, v;
        if (inSection && splitKey(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return v.isEmpty() ? QStringLiteral("nio") : v;
    }
    return QStringLiteral("nio");
}

QString WriteINI(const QString &section, const QString &key, const QString &value, const QString &file)
{
    QStringList lines;
    {
        QFile f(file);
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
                ReportFormC(f.error(), f.errorString(), false);
                return QStringLiteral("Fehler");
            }
            lines = QString::fromUtf8(f.readAll()).split(u'\n');
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
                lines.removeLast();
        }
    }
    // A value is one line: line breaks in it would open new keys.
    QString clean = value;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString entry = key + u'=' + clean;

    qsizetype sectionStart = -1, sectionEnd = lines.size(), keyLine = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        QString name;
        if (isSectionHeader(line, &name)) {
            if (sectionStart >= 0) {
                sectionEnd = i;
                break;
            }
            if (name.compare(section, Qt::CaseInsensitive) == 0)
                sectionStart = i;
            continue;
        }
        QString k, v;
        if (sectionStart >= 0 && keyLine < 0 && splitKey(line, &k, &v)
            && k.compare(key, Qt::CaseInsensitive) == 0)
            keyLine = i;
    }
    if (keyLine >= 0) {
        lines[keyLine] = entry;
    } else if (sectionStart >= 0) {
        qsizetype at = sectionEnd;
        while (at > sectionStart + 1 && lines.at(at - 1).trimmed().isEmpty())
            --at;
        lines.insert(at, entry);
    } else {
        if (!lines.isEmpty())
            lines << QString();
        lines << u'[' + section + u']' << entry;
    }

    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        ReportFormC(out.error(), out.errorString(), false);
        return QStringLiteral("Fehler");
    }
    out.write((lines.join(u'\n') + u'\n').toUtf8());
    if (!out.commit()) {
        ReportFormC(out.error(), out.errorString(), false);
        return QStringLiteral("Fehler");
    }
    return QString();
}
