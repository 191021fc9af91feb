#pragma once

#include <QSet>
#include <QString>

// The names of the files a site's current pages and support files make, as a file system or a
// server may compare them: without letter case, in any Unicode case ("Über-uns.htm" and
// "über-uns.htm", "KONTAKT.HTM" and "Kontakt.htm" are one name), and with composed and
// decomposed umlauts alike. A name such a file system or server would take for one of these is
// never a leftover: the export, the i-mode and the upload's plan of leftovers all ask here.
class SiteNames
{
public:
    void insert(const QString &name) { m_keys.insert(key(name)); }
    void reserve(qsizetype size) { m_keys.reserve(size); }
    bool contains(const QString &name) const { return m_keys.contains(key(name)); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    // The form two names that name one file share.
    static QString key(const QString &name);

private:
    QSet<QString> m_keys;
};
