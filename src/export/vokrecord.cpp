/*
 * Reads and writes the record of where each file in a vok folder came from. The constructor parses
 * the record file once. If that file is a link, is not a regular file, cannot be opened, or has
 * any malformed line, the record is marked foreign and keeps no entries. set changes an entry only
 * when its origin differs, and that marks the record changed. save then writes sorted lines into a
 * batch or through a save file, and refuses when the record is foreign.
 */
#include "vokrecord.h"

#include "filebatch.h"
#include "files.h"
#include "uilanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

VokRecord::VokRecord(const QString &vokFolder) : m_vok(vokFolder)
{
    if (m_vok.isEmpty())
        return;
    const QString path = m_vok + recordFileName();
    const QFileInfo info(path);
    // A dangling link still counts as present: exists() follows the link and reports false, so
    // isSymLink() is checked too.
    if (!info.exists() && !info.isSymLink())
        return;
    QFile f(path);
    if (info.isSymLink() || !info.isFile() || !f.open(QIODevice::ReadOnly)) {
        m_foreign = true;
        return;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // With no tab, indexOf gives -1 and left(-1) returns the whole line; the check tab <= 0
        // then rejects it, and it also rejects a line that starts with a tab (empty name).
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        const QString name = line.left(tab);
        QString origin = line.mid(tab + 1);
        // The ">" is stripped only for the absolute-path test; the entry stored below keeps it.
        if (origin.startsWith(QLatin1Char('>')))
            origin.remove(0, 1);
        if (tab <= 0 || !isBareFileName(name) || !QFileInfo(origin).isAbsolute()) {
            // One bad line discards every entry read before it.
            m_entries.clear();
            m_foreign = true;
            return;
        }
        m_entries.insert(name, line.mid(tab + 1));
    }
}

QString VokRecord::source(const QString &name) const
{
    const QString o = origin(name);
    return o.startsWith(QLatin1Char('>')) ? o.mid(1) : o;
}

bool VokRecord::isConversionOf(const QString &name, const QString &canonicalSource) const
{
    return !canonicalSource.isEmpty() && origin(name) == QLatin1Char('>') + canonicalSource;
}

QSet<QString> VokRecord::sources() const
{
    QSet<QString> out;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        out.insert(it.value().startsWith(QLatin1Char('>')) ? it.value().mid(1) : it.value());
    return out;
}

void VokRecord::set(const QString &name, const QString &origin)
{
    // An unchanged origin leaves m_changed as it is, so save() can return at once without writing.
    if (m_entries.value(name) == origin)
        return;
    m_entries.insert(name, origin);
    m_changed = true;
}

void VokRecord::setCopy(const QString &name, const QString &canonicalSource) { set(name, canonicalSource); }

void VokRecord::setConversion(const QString &name, const QString &canonicalSource)
{
    set(name, QLatin1Char('>') + canonicalSource);
}

bool VokRecord::save(QString *error, FileBatch *batch)
{
    if (!m_changed)
        return true;
    if (m_foreign) {
        if (error)
            *error = uiText(QStringLiteral("Die Datei %1 ist nicht die Liste der Kopien, die dieses Programm führt; sie "
                                           "wird nicht ersetzt."),
                            QStringLiteral("The file %1 is not the list of copies this program keeps; it is not "
                                           "replaced."))
                         .arg(QDir::toNativeSeparators(m_vok + recordFileName()));
        return false;
    }
    QString text;
    QStringList names = m_entries.keys();
    // Sorting by name makes equal entries give byte-identical text.
    names.sort();
    for (const QString &n : names)
        text += n + QLatin1Char('\t') + m_entries.value(n) + QLatin1Char('\n');
    if (batch) {
        if (!batch->add(m_vok + recordFileName(), text.toUtf8(), error))
            return false;
        // In batch mode the record counts as saved once the batch accepts it, before the batch is
        // committed.
        m_changed = false;
        return true;
    }
    QSaveFile f(m_vok + recordFileName());
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    m_changed = false;
    return true;
}
