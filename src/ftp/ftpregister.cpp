#include "ftpregister.h"

#include "fileregister.h"
#include "ftpsession.h"
#include "files.h"
#include "projectdb.h"
#include "sha256.h"
#include "sitenames.h"
#include "update01.h"
#include "uploadplan.h"
#include "uilanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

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
    q.setForwardOnly(true); // every result is read once, in order: no copy of the rows is kept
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
            *error = noProjectText();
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

bool ensureUploadTable(QString *error)
{
    return ensureTableFtpUploads(dbProjekt(), error);
}

// A server's name as the listing rows keep it: readable (bytes that are no UTF-8 as Latin-1).
void splitName(const QString &fileName, QString *name, QString *extension)
{
    QString folder;
    SplitPath(FtpSession::readableName(fileName), folder, *name, *extension);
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

QString fileHash(const QString &path) { return Sha256::ofFile(path); }

FileIdentity identityOf(const struct stat &st)
{
    FileIdentity id;
    if (!S_ISREG(st.st_mode))
        return id;
    id.size = qint64(st.st_size);
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.inode = quint64(st.st_ino);
    return id;
}

// A local folder of the site: the names in it that may be files (links and entries of unknown
// type too: the identity of each file is checked when it is looked at), by their lower-case
// form, and the folder kept open so that its files are looked at without walking its path.
// Whether path, resolved ("..", links), is root or lies below it; root is canonical.
bool resolvesInside(const QString &path, const QString &root)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return !root.isEmpty() && !resolved.isEmpty() && (resolved == root || resolved.startsWith(root + u'/'));
}

// The folder every local file of the site must lie in, resolved: the export folder, for the
// i-mode site its "imode/"; "" when it does not exist.
QString siteRoot(const FtpSiteConfig &config)
{
    QString folder = config.exportFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (config.site == FtpSiteKind::IMode)
        folder += kImodeTag;
    return QFileInfo(folder).canonicalFilePath();
}

QString outsideProblem(const QString &path)
{
    return uiText(QStringLiteral("liegt außerhalb des Exportordners: "), QStringLiteral("lies outside the export folder: ")) + path;
}

struct LocalFolder
{
    // A folder outside root is not read: its files are never sent.
    LocalFolder(const QString &folder, const QString &root)
    {
        inside = resolvesInside(folder, root);
        if (!inside)
            return;
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        while (const dirent *e = ::readdir(dir)) {
            if (e->d_type != DT_REG && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
                continue;
            const QString name = QFile::decodeName(e->d_name);
            names.insert(name.toLower(), name);
        }
        // The stream owns the descriptor: the folder is opened again for the look-ups.
        handle = ::dup(::dirfd(dir));
        ::closedir(dir);
    }
    ~LocalFolder()
    {
        if (handle >= 0)
            ::close(handle);
    }
    LocalFolder(const LocalFolder &) = delete;
    LocalFolder &operator=(const LocalFolder &) = delete;

    QMultiHash<QString, QString> names;
    int handle = -1;
    bool inside = false;
};

// The listing facts a confirmation keeps: those it has, where the listing gives none, and the
// listing's where the confirmation has none yet.
struct Facts
{
    qint64 size = -1;
    QString time;
};
Facts factsOf(const ServerFolder &server, const QString &name, const ConfirmedFile &confirmed)
{
    Facts f { confirmed.serverSize, confirmed.serverTime };
    if (f.size < 0)
        f.size = server.sizes.value(name, -1);
    if (f.time.isEmpty())
        f.time = server.times.value(name);
    return f;
}

QVariant identityValue(qint64 value, const FileIdentity &identity)
{
    return identity.size < 0 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(value);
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

size_t qHash(const FileIdentity &identity, size_t seed)
{
    return qHashMulti(seed, identity.size, identity.modifiedNs, identity.inode);
}

FileIdentity fileIdentity(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return identityOf(st);
}

bool isCornerPicture(const QString &name)
{
    return name.startsWith(QLatin1String("ecke-"), Qt::CaseInsensitive)
        && name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
}

bool readLocalFiles(const FtpSiteConfig &config, QList<LocalFile> *files, QString *error,
                    const std::function<void()> &meanwhile)
{
    files->clear();
    QSqlDatabase db = dbProjekt();
    if (!db.isValid()) {
        if (error)
            *error = noProjectText();
        return false;
    }
    // The rows keep the folder they belong to. Where the site's folder keeps a record that names
    // another place (it moved, or was copied with the project), the files this project wrote
    // there get its rows, so that a copy's first upload sends its site.
    if (!ensureRegisterHashColumn(db, error))
        return false;
    {
        const QString area = config.site == FtpSiteKind::IMode ? config.exportFolder + QStringLiteral("imode/")
                                                               : config.exportFolder;
        const FolderRecord record = readFolderRecord(area);
        ProjectKeys keys = projectKeys();
        if (const QString place = record.writers().value(keys.owner.tag).place; !place.isEmpty() && place != keys.place)
            keys = projectKeys(place);
        if (!adoptRecordedRows(config.exportFolder, scopeOf(config), FolderOwnership(record, area, keys.owner), error))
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
    std::unordered_map<QString, std::unique_ptr<LocalFolder>> folders;
    // The files to look at: index in files, folder, name on disk.
    struct Look
    {
        qsizetype index;
        int folder;
        QByteArray name;
        bool link = false;    // the name is a symbolic link: where it leads is checked
        bool regular = false; // it is (or leads to) a regular file
    };
    // A register row may name any folder, and a link any file: only files that resolve into
    // the site's folder are sent.
    const QString root = siteRoot(config);
    std::vector<Look> looks;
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
            f.problem = uiText(QStringLiteral("unzulässiger Dateiname"), QStringLiteral("file name not allowed"));
            files->append(std::move(f));
            continue;
        }
        std::unique_ptr<LocalFolder> &folder = folders[pfad];
        if (!folder)
            folder = std::make_unique<LocalFolder>(pfad, root);
        const QStringList real = folder->names.values(f.registerName.toLower());
        if (!folder->inside) {
            f.problem = outsideProblem(pfad + f.registerName);
        } else if (real.isEmpty()) {
            f.problem = uiText(QStringLiteral("Datei fehlt: "), QStringLiteral("file missing: ")) + pfad + f.registerName;
        } else if (real.size() > 1) {
            f.problem = uiText(QStringLiteral("mehrere Dateien dieses Namens in "), QStringLiteral("several files of this name in ")) + pfad;
        } else {
            f.serverName = real.first();
            f.diskPath = pfad + f.serverName;
            if (!isBareFileName(f.serverName))
                f.problem = uiText(QStringLiteral("unzulässiger Dateiname"), QStringLiteral("file name not allowed"));
            else
                looks.push_back({ files->size(), folder->handle, QFile::encodeName(f.serverName) });
        }
        files->append(std::move(f));
    }
    // The files are looked at by several threads on a large site: most of the time goes into
    // the system calls.
    LocalFile *data = files->data();
    auto lookAt = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            struct stat st;
            Look &look = looks[i];
            if (look.folder < 0 || ::fstatat(look.folder, look.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISLNK(st.st_mode)) {
                look.link = true;
                if (::fstatat(look.folder, look.name.constData(), &st, 0) != 0)
                    continue;
            }
            look.regular = S_ISREG(st.st_mode);
            data[look.index].identity = identityOf(st);
        }
    };
    const size_t count = looks.size();
    const size_t threads = count >= 512 ? 4 : 1;
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t)
        helpers.emplace_back(lookAt, count * t / threads, count * (t + 1) / threads);
    if (meanwhile)
        meanwhile();
    lookAt(0, count / threads);
    for (std::thread &helper : helpers)
        helper.join();
    for (const Look &look : looks) {
        LocalFile &f = data[look.index];
        if (f.identity.size < 0 || !look.regular)
            f.problem = uiText(QStringLiteral("Datei kann nicht gelesen werden: "), QStringLiteral("file cannot be read: ")) + f.diskPath;
        else if (look.link && !resolvesInside(f.diskPath, root))
            f.problem = outsideProblem(f.diskPath);
    }
    return true;
}

QString uploadTarget(const QString &user, const QString &serverText, const QString &folder)
{
    return user + u'@' + serverText + u'|' + folder;
}

void fillHashes(QList<LocalFile> *files, FtpFolderKind kind, const ServerFolder &server, HashCache *cache)
{
    for (LocalFile &f : *files) {
        if (f.folder != kind || !f.problem.isEmpty() || !f.hash.isEmpty() || !mayBeUnchanged(f, server))
            continue;
        const auto known = cache->constFind(f.identity);
        if (known != cache->constEnd()) {
            f.hash = known.value();
            continue;
        }
        f.hash = fileHash(f.diskPath);
        if (f.hash.isEmpty())
            f.problem = uiText(QStringLiteral("Datei kann nicht gelesen werden: "), QStringLiteral("file cannot be read: ")) + f.diskPath;
        else
            cache->insert(f.identity, f.hash);
    }
}

QHash<QString, ConfirmedFile> confirmedUploads(const QString &target)
{
    QHash<QString, ConfirmedFile> out;
    QString ignored;
    if (!ensureUploadTable(&ignored))
        return out;
    QSqlQuery q(dbProjekt());
    if (!run(q,
             QStringLiteral("SELECT datei, hash, groesse, zeitNs, inode, servergroesse, serverzeit FROM FtpUploads "
                            "WHERE ziel = ?"),
             { target }, &ignored))
        return out;
    while (q.next()) {
        ConfirmedFile c;
        c.hash = q.value(1).toString();
        if (!q.value(2).isNull())
            c.identity = { q.value(2).toLongLong(), q.value(3).toLongLong(), q.value(4).toULongLong() };
        if (!q.value(5).isNull())
            c.serverSize = q.value(5).toLongLong();
        c.serverTime = q.value(6).toString();
        out.insert(q.value(0).toString(), c);
    }
    return out;
}

bool refreshConfirmations(const QString &target, const QString &vokTarget, QList<LocalFile> *files,
                          ConfirmedFiles confirmed[2], HashCache *cache, QString *error)
{
    QList<LocalFile *> dropped, moved;
    for (LocalFile &f : *files) {
        if (!f.problem.isEmpty())
            continue;
        const auto c = confirmed[int(f.folder)].constFind(f.serverName);
        if (c == confirmed[int(f.folder)].constEnd() || c->identity == f.identity)
            continue;
        if (f.hash.isEmpty()) {
            const auto known = cache->constFind(f.identity);
            f.hash = known != cache->constEnd() ? known.value() : fileHash(f.diskPath);
            if (f.hash.isEmpty()) {
                f.problem = uiText(QStringLiteral("Datei kann nicht gelesen werden: "), QStringLiteral("file cannot be read: ")) + f.diskPath;
                continue;
            }
            cache->insert(f.identity, f.hash);
        }
        (f.hash == c->hash ? moved : dropped) << &f;
    }
    if (dropped.isEmpty() && moved.isEmpty())
        return true;
    if (!ensureUploadTable(error))
        return false;
    const bool ok = inTransaction(error, [&](QSqlQuery &q) {
        QSqlQuery mark(dbProjekt()), identity(dbProjekt());
        for (const LocalFile *f : std::as_const(dropped)) {
            if (!run(q, QStringLiteral("DELETE FROM FtpUploads WHERE ziel = ? AND datei = ?"),
                     { f->folder == FtpFolderKind::Html ? target : vokTarget, f->serverName }, error))
                return false;
            // Its content changed: it goes with the next upload whatever the server holds.
            if (f->rowId != 0 && !f->marked
                && !run(mark, QStringLiteral("UPDATE Dateien SET \"übertragen\" = 1 WHERE rowid = ?"), { f->rowId },
                        error))
                return false;
        }
        for (const LocalFile *f : std::as_const(moved))
            if (!run(identity,
                     QStringLiteral("UPDATE FtpUploads SET groesse = ?, zeitNs = ?, inode = ? "
                                    "WHERE ziel = ? AND datei = ? AND hash = ?"),
                     { f->identity.size, f->identity.modifiedNs, qint64(f->identity.inode),
                       f->folder == FtpFolderKind::Html ? target : vokTarget, f->serverName, f->hash },
                     error))
                return false;
        return true;
    });
    if (!ok)
        return false;
    for (LocalFile *f : std::as_const(dropped)) {
        confirmed[int(f->folder)].remove(f->serverName);
        f->marked = true;
    }
    for (const LocalFile *f : std::as_const(moved))
        confirmed[int(f->folder)][f->serverName].identity = f->identity;
    return true;
}

bool recordListing(const FtpSiteConfig &config, FtpFolderKind kind, const QString &target, const QStringList &names,
                   const QList<LocalFile> &files, ServerFolder *server, QList<ListItem> *items, QString *error)
{
    items->clear();
    // What the site has is what its folder holds, whichever files the last run registered (a
    // run of changed pages, a run with refused pages): a server file that the local folder
    // holds too, in whatever letters the server compares, is no leftover.
    SiteNames site;
    for (const LocalFile &f : files)
        if (f.folder == kind)
            site.insert(f.serverName);
    // The local folder's files that are no file of the site, by the name the server compares.
    QHash<QString, QString> unregistered;
    if (const QString root = siteRoot(config); !root.isEmpty()) {
        const QString path = kind == FtpFolderKind::Vok ? root + QStringLiteral("/vok") : root;
        for (const QString &name : QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (!site.contains(name))
                unregistered.insert(SiteNames::key(name), path + u'/' + name);
    }
    // A file the user put at the name of a file the site no longer has stays the user's in the
    // local folder; but where the server still holds what an upload of the site put there (the
    // confirmation, borne out by the listing) and the local file is not that content, the
    // server's copy is the site's old file: a leftover, offered to the user for deletion.
    auto leftoverBeside = [&](const QString &name, const QString &localPath) {
        const auto confirmed = server->confirmed.constFind(name);
        if (confirmed == server->confirmed.cend())
            return false;
        const Facts facts = factsOf(*server, name, *confirmed);
        if (facts.size != server->sizes.value(name, facts.size) || facts.time != server->times.value(name, facts.time))
            return false;
        const QString local = Sha256::ofFile(localPath);
        return !local.isEmpty() && local != confirmed->hash;
    };
    // Files the last export left in the folder only for lack of proof that they are its own, and
    // named as looking left over: their server copies are leftovers as well.
    SiteNames unproven;
    if (kind != FtpFolderKind::Vok)
        for (const QString &name : unprovenLeftovers(
                 scopeOf(config),
                 config.exportFolder + (config.site == FtpSiteKind::IMode ? QStringLiteral("/imode") : QString())))
            unproven.insert(name);
    for (const QString &name : names) {
        bool leftover = !site.contains(name);
        if (leftover && !unproven.contains(name))
            if (const auto local = unregistered.constFind(SiteNames::key(name)); local != unregistered.cend())
                leftover = leftoverBeside(name, *local);
        items->append({ name, leftover });
    }
    // The listing as the register keeps it: "name/extension", sorted.
    auto keyOf = [](const QString &name, const QString &extension) { return name + u'/' + extension; };
    QStringList listed;
    for (const QString &fileName : names) {
        QString name, extension;
        splitName(fileName, &name, &extension);
        listed << keyOf(name, extension);
    }
    listed.sort();
    QStringList dropped;
    QHash<QString, Facts> learned;
    const bool ok = inTransaction(error, [&](QSqlQuery &q) {
        QVariantList binds { FtpSiteConfig::remoteType(kind) };
        const QString scope = listingScope(config, &binds);
        // The rows of an unchanged listing are left as they are: no write at all.
        if (!run(q,
                 QStringLiteral("SELECT dateiname, coalesce(erweiterung, '') FROM Dateien WHERE \"dateityp-id\" = ? AND ")
                     + scope,
                 binds, error))
            return false;
        QStringList recorded;
        while (q.next())
            recorded << keyOf(q.value(0).toString(), q.value(1).toString());
        recorded.sort();
        const QSqlDatabase db = dbProjekt();
        QSqlQuery addRow(db), mark(db), identity(db), drop(db), facts(db);
        if (recorded != listed) {
            if (!run(q, QStringLiteral("DELETE FROM Dateien WHERE \"dateityp-id\" = ? AND ") + scope, binds, error))
                return false;
            for (const QString &name : names)
                if (!addListingRow(addRow, config, kind, name, error))
                    return false;
        }
        for (const LocalFile &f : files) {
            // A file that cannot be sent (missing, outside the folder) says nothing about what the
            // server holds: its mark and its confirmation stay as they are.
            if (f.folder != kind || !f.problem.isEmpty())
                continue;
            const bool send = needsSending(f, *server);
            if (send != f.marked
                && !run(mark, QStringLiteral("UPDATE Dateien SET \"übertragen\" = ? WHERE rowid = ?"),
                        { send ? 1 : 0, f.rowId }, error))
                return false;
            const auto confirmed = server->confirmed.constFind(f.serverName);
            if (confirmed == server->confirmed.constEnd())
                continue;
            if (send) {
                // A confirmation that no longer matches the file is of no further use.
                if (!run(drop, QStringLiteral("DELETE FROM FtpUploads WHERE ziel = ? AND datei = ?"),
                         { target, f.serverName }, error))
                    return false;
                dropped << f.serverName;
            } else {
                if (confirmed->identity != f.identity
                    && !run(identity,
                            QStringLiteral("UPDATE FtpUploads SET groesse = ?, zeitNs = ?, inode = ? "
                                           "WHERE ziel = ? AND datei = ? AND hash = ?"),
                            { f.identity.size, f.identity.modifiedNs, qint64(f.identity.inode), target,
                              f.serverName, f.hash },
                            error))
                    return false;
                // A confirmation without the server's facts (made by the last upload, or by an
                // earlier version) takes them from this listing.
                const Facts listed = factsOf(*server, f.serverName, *confirmed);
                if ((listed.size != confirmed->serverSize || listed.time != confirmed->serverTime)) {
                    if (!run(facts,
                             QStringLiteral("UPDATE FtpUploads SET servergroesse = ?, serverzeit = ? "
                                            "WHERE ziel = ? AND datei = ?"),
                             { listed.size, listed.time, target, f.serverName }, error))
                        return false;
                    learned.insert(f.serverName, listed);
                }
            }
        }
        return true;
    });
    if (ok) {
        for (const QString &name : std::as_const(dropped))
            server->confirmed.remove(name);
        for (auto it = learned.cbegin(); it != learned.cend(); ++it) {
            ConfirmedFile &c = server->confirmed[it.key()];
            c.serverSize = it->size;
            c.serverTime = it->time;
        }
    }
    return ok;
}

bool recordUploads(const FtpSiteConfig &config, const QString &target, const QString &vokTarget,
                   const QList<ConfirmedUpload> &uploads, QString *error)
{
    if (!ensureUploadTable(error))
        return false;
    return inTransaction(error, [&](QSqlQuery &q) {
        // One query per statement, each prepared once for all files.
        const QSqlDatabase db = dbProjekt();
        QSqlQuery addRow(db), unmark(db);
        for (const ConfirmedUpload &u : uploads) {
            const QString &t = u.folder == FtpFolderKind::Html ? target : vokTarget;
            const FileIdentity &id = u.identity;
            if (!run(q,
                        QStringLiteral("INSERT OR REPLACE INTO FtpUploads (ziel, datei, hash, groesse, zeitNs, inode, "
                                       "servergroesse, serverzeit) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        { t, u.serverName, u.hash, identityValue(id.size, id), identityValue(id.modifiedNs, id),
                          identityValue(qint64(id.inode), id),
                          u.serverSize < 0 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(u.serverSize),
                          u.serverTime.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(u.serverTime) },
                        error))
                return false;
            if (!u.listed && !addListingRow(addRow, config, u.folder, u.serverName, error))
                return false;
            if (u.rowId != 0
                && !run(unmark, QStringLiteral("UPDATE Dateien SET \"übertragen\" = 0 WHERE rowid = ?"), { u.rowId },
                        error))
                return false;
        }
        return true;
    });
}

bool dropConfirmations(const QString &target, const QString &vokTarget, const QList<LocalFile> &files,
                       QString *error)
{
    if (!ensureUploadTable(error))
        return false;
    return inTransaction(error, [&](QSqlQuery &q) {
        const QSqlDatabase db = dbProjekt();
        QSqlQuery mark(db);
        for (const LocalFile &f : files) {
            if (!run(q, QStringLiteral("DELETE FROM FtpUploads WHERE ziel = ? AND datei = ?"),
                     { f.folder == FtpFolderKind::Html ? target : vokTarget, f.serverName }, error))
                return false;
            if (f.rowId != 0 && !f.marked
                && !run(mark, QStringLiteral("UPDATE Dateien SET \"übertragen\" = 1 WHERE rowid = ?"), { f.rowId },
                        error))
                return false;
        }
        return true;
    });
}

bool recordServerFacts(const QList<FolderFacts> &folders, QString *error)
{
    if (std::all_of(folders.cbegin(), folders.cend(), [](const FolderFacts &f) { return f.names.isEmpty(); }))
        return true;
    if (!ensureUploadTable(error))
        return false;
    return inTransaction(error, [&](QSqlQuery &q) {
        for (const FolderFacts &folder : folders) {
            for (const QString &name : folder.names) {
                const auto size = folder.sizes.constFind(name);
                const auto time = folder.times.constFind(name);
                if (size == folder.sizes.cend() && time == folder.times.cend())
                    continue;
                if (!run(q,
                         QStringLiteral("UPDATE FtpUploads SET servergroesse = coalesce(servergroesse, ?), "
                                        "serverzeit = coalesce(nullif(serverzeit, ''), ?) WHERE ziel = ? AND datei = ?"),
                         { size == folder.sizes.cend() ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(size.value()),
                           time == folder.times.cend() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(time.value()),
                           folder.target, name },
                         error))
                    return false;
            }
        }
        return true;
    });
}

bool recordDeletions(const FtpSiteConfig &config, FtpFolderKind kind, const QString &target,
                     const QStringList &names, QString *error)
{
    if (!ensureUploadTable(error) || !ensureRegisterHashColumn(dbProjekt(), error))
        return false;
    // The names go into a table of their own, and each of the two statements below reads the
    // register once against it: the time grows with the number of names, not with its square
    // (the register holds no index on names, and the listing rows of a full folder are many).
    return inTransaction(error, [&](QSqlQuery &q) {
        if (!run(q, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ftpDeleted (name TEXT, extension TEXT, "
                                   "lowerName TEXT, lowerExtension TEXT, local INTEGER)"),
                 {}, error)
            || !run(q, QStringLiteral("DELETE FROM temp.ftpDeleted"), {}, error))
            return false;
        QSqlQuery forget(dbProjekt()); // beside q, so that neither statement is prepared again per name
        for (const QString &fileName : names) {
            QString name, extension;
            splitName(fileName, &name, &extension);
            // A server name whose bytes are no UTF-8 is no local file's, whatever it reads like.
            const bool local = FtpSession::readableName(fileName) == fileName;
            if (!run(q, QStringLiteral("INSERT INTO temp.ftpDeleted VALUES (?, ?, ?, ?, ?)"),
                     { sqlText(name), sqlText(extension), name.toLower(), extension.toLower(), local ? 1 : 0 }, error)
                || !run(forget, QStringLiteral("DELETE FROM FtpUploads WHERE ziel = ? AND datei = ?"),
                        { target, fileName }, error))
                return false;
        }
        QVariantList localBinds { FtpSiteConfig::localType(kind) };
        const QString localScope = registerScopeCondition(scopeOf(config), config.exportFolder, &localBinds);
        QVariantList listingBinds { FtpSiteConfig::remoteType(kind) };
        const QString scope = listingScope(config, &listingBinds);
        return run(q,
                   QStringLiteral("UPDATE Dateien SET \"übertragen\" = 1 WHERE \"dateityp-id\" = ? AND ") + localScope
                       + QStringLiteral(" AND (lower(dateiname), lower(coalesce(erweiterung, ''))) IN "
                                        "(SELECT lowerName, lowerExtension FROM temp.ftpDeleted WHERE local)"),
                   localBinds, error)
            && run(q,
                   QStringLiteral("DELETE FROM Dateien WHERE \"dateityp-id\" = ? AND ") + scope
                       + QStringLiteral(" AND (dateiname, coalesce(erweiterung, '')) IN "
                                        "(SELECT name, extension FROM temp.ftpDeleted)"),
                   listingBinds, error)
            && run(q, QStringLiteral("DELETE FROM temp.ftpDeleted"), {}, error);
    });
}
