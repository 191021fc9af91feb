/*
 * Reads and edits INI files line by line. ReadINI scans for a section header, then the first
 * matching key inside it, comparing both names without case. WriteINI reads the file as raw bytes,
 * replaces or inserts only the one entry, and writes the result through QSaveFile, so a failed
 * write leaves the old file in place. Both report open errors through ReportFormC and signal
 * failure with "Fehler".
 */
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

// A line counts as a header only when, trimmed, it starts with "[" and ends with "]": "[ Language
// ]" yields "Language", and "[]" an empty name.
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
    // A line with no "=", or one that starts with "=", holds no key.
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
            // Repeated headers of the same name are searched in file order, and the first matching
            // key returns at once.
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
    // The file is kept as bytes: every line but the written key stays as it was, whatever its
    // encoding (a path in a Linux file name's own bytes) and its line end.
    QList<QByteArray> lines;
    bool endsWithBreak = true;
    {
        QFile f(file);
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly)) {
                ReportFormC(f.error(), f.errorString(), false);
                return QStringLiteral("Fehler");
            }
            const QByteArray bytes = f.readAll();
            if (!bytes.isEmpty()) {
                lines = bytes.split('\n');
                endsWithBreak = bytes.endsWith('\n');
                if (endsWithBreak)
                    lines.removeLast();
            }
        }
    }
    // The first line's "\r" decides the line end of added lines, so a CRLF file stays CRLF.
    const bool crlf = !lines.isEmpty() && lines.first().endsWith('\r');
    auto text = [](const QByteArray &line) { return QString::fromUtf8(line).trimmed(); };
    // A value is one line: line breaks in it would open new keys.
    QString clean = value;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    const QByteArray lineEnd = crlf ? QByteArray("\r") : QByteArray();
    const QByteArray entry = (key + u'=' + clean).toUtf8() + lineEnd;

    // sectionEnd stays at the line count when the section is the last one; only the first section
    // of that name and its first matching key are used.
    qsizetype sectionStart = -1, sectionEnd = lines.size(), keyLine = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = text(lines.at(i));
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
        if (sectionStart >= 0 && keyLine < 0 && splitKey(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0)
            keyLine = i;
    }
    if (keyLine >= 0) {
        lines[keyLine] = entry;
    } else if (sectionStart >= 0) {
        qsizetype at = sectionEnd;
        while (at > sectionStart + 1 && text(lines.at(at - 1)).isEmpty())
            --at;
        lines.insert(at, entry);
    } else {
        // A missing section is appended after one blank line, unless the file already ends in one.
        if (!lines.isEmpty() && !text(lines.last()).isEmpty())
            lines << lineEnd;
        lines << (u'[' + section + u']').toUtf8() + lineEnd << entry;
    }

    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        ReportFormC(out.error(), out.errorString(), false);
        return QStringLiteral("Fehler");
    }
    QByteArray bytes = lines.join('\n');
    // The final line break is written only when the file had one; a new file gets one.
    if (endsWithBreak)
        bytes += '\n';
    out.write(bytes);
    if (!out.commit()) {
        ReportFormC(out.error(), out.errorString(), false);
        return QStringLiteral("Fehler");
    }
    return QString();
}
