#pragma once

#include <QHash>
#include <QString>

// Which source each file of a picture folder was copied or made from, kept in the folder's
// ".galvora-kopien" (one "name TAB canonical source" line per file; never registered, never
// uploaded). An export overwrites a file only when it was made from the same source, so two
// sources with one name never share a file.
class SourceRecord
{
public:
    // folder ends with "/".
    explicit SourceRecord(const QString &folder) : m_folder(folder) { }

    // The source the file name was made from; "" when the record does not know it. The record
    // is read on first use.
    QString source(const QString &name);
    void set(const QString &name, const QString &source);
    // Writes the record when it changed; false with *error when it could not.
    bool save(QString *error = nullptr);

private:
    void load();

    QString m_folder;
    QHash<QString, QString> m_sources;
    bool m_loaded = false;
    bool m_changed = false;
};

// True when the two files hold the same bytes.
bool sameFileContent(const QString &a, const QString &b);
