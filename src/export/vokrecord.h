#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// Where each file in a "vok" folder came from: vok/.galvora-kopien, one line per file, its name,
// a tab and its origin (not registered, never uploaded). The origin is the canonical path of the
// source the file is a plain copy of, as the exports and a plain picture import write it; or,
// for a picture the import converted (reduced, re-encoded, shadowed), ">" followed by that
// canonical source path, so that nothing takes the conversion for a copy of its source.
class FileBatch;

class VokRecord
{
public:
    static QString recordFileName() { return QStringLiteral(".galvora-kopien"); }

    // Reads the record of vokFolder (ending with "/"); a missing record is empty. A file of the
    // record's name that is no record (no regular file, or a line that is no name, a tab and an
    // absolute origin) is someone else's: it is neither read nor replaced.
    explicit VokRecord(const QString &vokFolder = QString());

    // The origin as recorded: a canonical source path, ">" + one for a conversion, "" when unknown.
    QString origin(const QString &name) const { return m_entries.value(name); }
    // The source a copy or conversion was made from ("" when the file is not recorded).
    QString source(const QString &name) const;
    bool isConversion(const QString &name) const { return origin(name).startsWith(QLatin1Char('>')); }
    bool isConversionOf(const QString &name, const QString &canonicalSource) const;
    bool isCopyOf(const QString &name, const QString &canonicalSource) const
    {
        return !canonicalSource.isEmpty() && origin(name) == canonicalSource;
    }
    // Every source named by the record, copies and conversions alike.
    QSet<QString> sources() const;

    void setCopy(const QString &name, const QString &canonicalSource);
    void setConversion(const QString &name, const QString &canonicalSource);

    // Writes the record (through a temporary file, or into batch, in place when the batch is
    // committed) when it changed; false with *error, also when someone else's file has the
    // record's name.
    bool save(QString *error = nullptr, FileBatch *batch = nullptr);

private:
    void set(const QString &name, const QString &origin);

    QString m_vok;
    QHash<QString, QString> m_entries;
    bool m_changed = false;
    bool m_foreign = false; // a file of the record's name that is no record
};
