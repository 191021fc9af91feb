#include "ftpregister.h"

#include "fileregister.h"
#include "files.h"
#include "projectdb.h"
#include "uploadplan.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kImodeTag = QStringLiteral("imode");

RegisterScope scopeOf(const FtpSiteConfig &config)
{
    return config.site == FtpSiteKind::IMode ? RegisterScope::IMode : RegisterScope::Site;
}

// The listing rows of the site: no pfad for the site, "imode" for the i-mode site.
QString listingScope(const FtpSiteConfig &config, QVariantList *binds)
{
    if (config.site == FtpSiteKind::Site)
        return QStringLiteral("pfad IS NULL");
    *binds << kImodeTag;
    return QStringLiteral("pfad = ?");
}

// Runs sql with binds on q; a query that ran the same statement before is not prepared again.
bool run(QSqlQuery &q, const QString &sql, const QVariantList &binds, QString *error)
{
    if (q.lastQuery() != sql && !q.prepare(sql)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// Runs work inside one transaction of the project; everything is undone when it fails.
template <class Work>
bool inTransaction(QString *error, Work work)
{
    QSqlDatabase db = dbProjekt();
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("Es ist kein Projekt geöffnet.");
        return false;
    }
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    if (!work(q) || !db.commit()) {
        if (error && error->isEmpty())
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

bool ensureUploadTable(QSqlQuery &q, QString *error)
{
    return run(q,
               QStringLiteral("CREATE TABLE IF NOT EXISTS FtpUploads (ziel TEXT NOT NULL, datei TEXT NOT NULL, "
                              "hash TEXT NOT NULL, PRIMARY KEY (ziel, datei))"),
               {}, error);
}

void splitName(const QString &fileName, QString *name, QString *extension)
{
    QString folder;
    SplitPath(fileName, folder, *name, *extension);
}

QVariant extensionValue(const QString &extension)
{
    return extension.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(extension);
}

bool addListingRow(QSqlQuery &q, const FtpSiteConfig &config, FtpFolderKind kind, const QString &fileName,
                   QString *error)
{
    QString name, extension;
    splitName(fileName, &name, &extension);
    return run(q,
               QStringLiteral("INSERT INTO Dateien (pfad, dateiname, erweiterung, \"dateityp-id\") VALUES (?, ?, ?, ?)"),
               { config.site == FtpSiteKind::IMode ? QVariant(kImodeTag) : QVariant(QMetaType(QMetaType::QString)),
                 sqlText(name), extensionValue(extension), FtpSiteConfig::remoteType(kind) },
               error);
}

bool removeListingRow(QSqlQuery &q, const FtpSiteConfig &config, FtpFolderKind kind, const QString &fileName,
                      QString *error)
{
    QString name, extension;
    splitName(fileName, &name, &extension);
    QVariantList binds { FtpSiteConfig::remoteType(kind), sqlText(name), sqlText(extension) };
    const QString scope = listingScope(config, &binds);
    return run(q,
               QStringLiteral("DELETE FROM Dateien WHERE \"dateityp-id\" = ? AND dateiname = ? AND "
                              "coalesce(erweiterung, '') = ? AND ")
                   + scope,
               binds, error);
}

QString fileHash(const QString &path, HashCache *cache)
{
    const QFileInfo info(path);
    HashedFile stamp { info.size(), info.lastModified().toMSecsSinceEpoch(), QString() };
    if (cache) {
        const auto known = cache->constFind(path);
        if (known != cache->constEnd() && known->size == stamp.size && known->modified == stamp.modified)
            return known->hash;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    stamp.hash = QString::fromLatin1(h.result().toHex());
    if (cache)
        cache->insert(path, stamp);
    return stamp.hash;
}

} // namespace

QString FtpSiteConfig::folder(FtpFolderKind kind) const
{
    QString f = remoteFolder.trimmed();
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    if (kind == FtpFolderKind::Html)
        return f;
    if (f.isEmpty())
        return QStringLiteral("vok");
    return f.endsWith(u'/') ? f + QStringLiteral("vok") : f + QStringLiteral("/vok");
}

bool isCornerPicture(const QString &name)
{
    return name.startsWith(QLatin1String("ecke-"), Qt::CaseInsensitive)
        && name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
}

bool readLocalFiles(const FtpSiteConfig &config, QList<LocalFile> *files, QString *error, HashCache *cache)
{
    files->clear();
    QSqlDatabase db = dbProjekt();
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("Es ist kein Projekt geöffnet.");
        return false;
    }
    QVariantList binds;
    const QString scope = registerScopeCondition(scopeOf(config), config.exportFolder, &binds);
    QSqlQuery q(db);
    if (!run(q,
             QStringLiteral("SELECT rowid, pfad, dateiname, erweiterung, \"dateityp-id\", \"übertragen\" FROM Dateien "
                            "WHERE (\"dateityp-id\" = 1 OR \"dateityp-id\" = 2) AND ")
                 + scope + QStringLiteral(" ORDER BY \"dateityp-id\", rowid"),
             binds, error))
        return false;
    // The real names of every folder, found by their lower-case form.
    QHash<QString, QMultiHash<QString, QString>> folders;
    while (q.next()) {
        LocalFile f;
        f.rowId = q.value(0).toLongLong();
        const QString pfad = q.value(1).toString();
        const QString ext = q.value(3).toString();
        f.registerName = q.value(2).toString() + (ext.isEmpty() ? QString() : u'.' + ext);
        f.folder = q.value(4).toInt() == 2 ? FtpFolderKind::Vok : FtpFolderKind::Html;
        f.marked = q.value(5).toBool();
        f.serverName = f.registerName;
        if (!isBareFileName(f.registerName)) {
            f.problem = QStringLiteral("unzulässiger Dateiname");
            files->append(f);
            continue;
        }
        auto known = folders.find(pfad);
        if (known == folders.end()) {
            QMultiHash<QString, QString> names;
            const QStringList entries = QDir(pfad).entryList(QDir::Files | QDir::Hidden | QDir::System);
            for (const QString &e : entries)
                names.insert(e.toLower(), e);
            known = folders.insert(pfad, names);
        }
        const QStringList real = known->values(f.registerName.toLower());
        if (real.isEmpty()) {
            f.problem = QStringLiteral("Datei fehlt: ") + pfad + f.registerName;
        } else if (real.size() > 1) {
            f.problem = QStringLiteral("mehrere Dateien dieses Namens in ") + pfad;
        } else {
            f.serverName = real.first();
            f.diskPath = pfad + f.serverName;
            f.hash = fileHash(f.diskPath, cache);
            if (f.hash.isEmpty())
                f.problem = QStringLiteral("Datei kann nicht gelesen werden: ") + f.diskPath;
        }
        if (f.problem.isEmpty() && !isBareFileName(f.serverName))
            f.problem = QStringLiteral("unzulässiger Dateiname");
        files->append(f);
    }
    return true;
}

QString uploadTarget(const QString &user, const QString &serverText, const QString &folder)
{
    return user + u'@' + serverText + u'|' + folder;
}

QHash<QString, QString> confirmedUploads(const QString &target)
{
    QHash<QString, QString> out;
    QSqlQuery q(dbProjekt());
    QString ignored;
    if (!ensureUploadTable(q, &ignored))
        return out;
    if (!run(q, QStringLiteral("SELECT datei, hash FROM FtpUploads WHERE ziel = ?"), { target }, &ignored))
        return out;
    while (q.next())
        out.insert(q.value(0).toString(), q.value(1).toString());
    return out;
}

bool recordListing(const FtpSiteConfig &config, FtpFolderKind kind, const QStringList &names,
                   const QList<LocalFile> &files, const QHash<QString, QString> &confirmed,
                   QList<ListItem> *items, QString *error)
{
    items->clear();
    QSet<QString> known;
    for (const LocalFile &f : files)
        if (f.folder == kind)
            known << f.serverName;
    const QSet<QString> listed(names.cbegin(), names.cend());
    return inTransaction(error, [&](QSqlQuery &q) {
        QVariantList binds { FtpSiteConfig::remoteType(kind) };
        const QString scope = listingScope(config, &binds);
        if (!run(q, QStringLiteral("DELETE FROM Dateien WHERE \"dateityp-id\" = ? AND ") + scope, binds, error))
            return false;
        const QSqlDatabase db = dbProjekt();
        QSqlQuery addRow(db), mark(db);
        for (const QString &name : names) {
            items->append({ name, !known.contains(name) });
            if (!addListingRow(addRow, config, kind, name, error))
                return false;
        }
        for (const LocalFile &f : files) {
            if (f.folder != kind)
                continue;
            const bool send = needsSending(f, listed, confirmed);
            if (send != f.marked
                && !run(mark, QStringLiteral("UPDATE Dateien SET \"übertragen\" = ? WHERE rowid = ?"),
                        { send ? 1 : 0, f.rowId }, error))
                return false;
        }
        return true;
    });
}

bool recordUploads(const FtpSiteConfig &config, const QString &target, const QString &vokTarget,
                   const QList<ConfirmedUpload> &uploads, QString *error)
{
    return inTransaction(error, [&](QSqlQuery &q) {
        if (!ensureUploadTable(q, error))
            return false;
        // One query per statement, each prepared once for all files.
        const QSqlDatabase db = dbProjekt();
        QSqlQuery removeRow(db), addRow(db), unmark(db);
        for (const ConfirmedUpload &u : uploads) {
            const QString &t = u.folder == FtpFolderKind::Html ? target : vokTarget;
            if (!run(q, QStringLiteral("INSERT OR REPLACE INTO FtpUploads (ziel, datei, hash) VALUES (?, ?, ?)"),
                     { t, u.serverName, u.hash }, error)
                || !removeListingRow(removeRow, config, u.folder, u.serverName, error)
                || !addListingRow(addRow, config, u.folder, u.serverName, error))
                return false;
            if (u.rowId != 0 && !isCornerPicture(u.serverName)
                && !run(unmark, QStringLiteral("UPDATE Dateien SET \"übertragen\" = 0 WHERE rowid = ?"), { u.rowId },
                        error))
                return false;
        }
        return true;
    });
}

bool recordDeletions(const FtpSiteConfig &config, FtpFolderKind kind, const QString &target,
                     const QStringList &names, QString *error)
{
    return inTransaction(error, [&](QSqlQuery &q) {
        if (!ensureUploadTable(q, error))
            return false;
        for (const QString &fileName : names) {
            QString name, extension;
            splitName(fileName, &name, &extension);
            QVariantList binds { FtpSiteConfig::localType(kind), name.toLower(), extension.toLower() };
            const QString scope = registerScopeCondition(scopeOf(config), config.exportFolder, &binds);
            if (!run(q,
                     QStringLiteral("UPDATE Dateien SET \"übertragen\" = 1 WHERE \"dateityp-id\" = ? AND "
                                    "lower(dateiname) = ? AND lower(coalesce(erweiterung, '')) = ? AND ")
                         + scope,
                     binds, error)
                || !run(q, QStringLiteral("DELETE FROM FtpUploads WHERE ziel = ? AND datei = ?"), { target, fileName },
                        error)
                || !removeListingRow(q, config, kind, fileName, error))
                return false;
        }
        return true;
    });
}
