/*
 * Maps each file name in a folder to the source it was made from, kept as UTF-8 "name TAB source"
 * lines in .galvora-kopien. source() and set() read the file on first use. save() writes only
 * after set() has changed an entry, and writes through QSaveFile, so the old record stays until
 * commit succeeds.
 */
#include "sourcerecord.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {
const QString kRecordName = QStringLiteral(".galvora-kopien");
} // namespace

void SourceRecord::load()
{
    // The record is marked as loaded before reading, so a missing or unreadable file counts as an
    // empty record and is not read again.
    m_loaded = true;
    QFile f(m_folder + kRecordName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // A line without a tab, or with an empty name, is skipped. The source is everything after
        // the first tab. A repeated name keeps its last line.
        if (tab > 0)
            m_sources.insert(line.left(tab), line.mid(tab + 1));
    }
}

QString SourceRecord::source(const QString &name)
{
    if (!m_loaded)
        load();
    return m_sources.value(name);
}

void SourceRecord::set(const QString &name, const QString &source)
{
    if (!m_loaded)
        load();
    // An unchanged source leaves m_changed alone, so save() does not rewrite the file.
    if (m_sources.value(name) == source)
        return;
    m_sources.insert(name, source);
    m_changed = true;
}

bool SourceRecord::save(QString *error)
{
    if (!m_changed)
        return true;
    QStringList names = m_sources.keys();
    // Sorting makes the same entries always give the same bytes.
    names.sort();
    QString text;
    for (const QString &n : names)
        text += n + QLatin1Char('\t') + m_sources.value(n) + QLatin1Char('\n');
    QSaveFile f(m_folder + kRecordName);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    m_changed = false;
    return true;
}

bool sameFileContent(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    // Different sizes, or a file that cannot be opened, count as different content.
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(1 << 16);
        if (x != fb.read(x.size()))
            return false;
    }
    return true;
}
