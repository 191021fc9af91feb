#pragma once

// What the FTP publishing reads from and writes into the project: the files of the last
// export of a site (register kinds 1 and 2), the server listings (kinds 4 and 5), and the
// uploads the server confirmed (table FtpUploads: target, server name, hash of the content
// sent, identity of the local file), which survive exports and connects.
//
// Each site keeps to its own rows: the site's local rows are those outside the export
// folder's "imode/" subtree, the i-mode site's those inside it; the site's listing rows have
// no pfad, the i-mode site's the pfad "imode".

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

enum class FtpSiteKind { Site, IMode };
// The two folders of a site on the server: its folder (pages, stylesheets, scripts) and the
// picture folder "vok" inside it.
enum class FtpFolderKind { Html, Vok };

struct FtpSiteConfig
{
    FtpSiteKind site = FtpSiteKind::Site;
    QString exportFolder; // the export folder, ending in "/"
    QString remoteFolder; // "/" first: from the server's root; else from the login folder

    // The remote folder of the kind: the site folder, or "vok" inside it.
    QString folder(FtpFolderKind kind) const;
    // The local register kind (1, 2) and the listing kind (4, 5) of a folder kind.
    static int localType(FtpFolderKind kind) { return kind == FtpFolderKind::Html ? 1 : 2; }
    static int remoteType(FtpFolderKind kind) { return kind == FtpFolderKind::Html ? 4 : 5; }
};

// What tells a local file's content apart without reading it: a file whose size, modification
// time and inode are what they were when its content was hashed is taken to hold that content.
struct FileIdentity
{
    qint64 size = -1; // -1: the file could not be looked at
    qint64 modifiedNs = 0; // ns since the epoch
    quint64 inode = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};
size_t qHash(const FileIdentity &identity, size_t seed = 0);
FileIdentity fileIdentity(const QString &path);

// One registered file of a site's last export.
struct LocalFile
{
    qint64 rowId = 0;
    FtpFolderKind folder = FtpFolderKind::Html;
    QString registerName; // name.extension as registered (lower case)
    QString diskPath;     // the file on disk under its real name; "" when it is missing
    QString serverName;   // the name it is sent under: its real name on disk
    FileIdentity identity; // as found when the register was read
    QString hash;         // SHA-256 (hex) of its content, taken only where a skip depends on it
    bool marked = false;  // "übertragen": still to be sent
    QString problem;      // why it cannot be sent ("" when it can)
};

// The round-corner pictures of the standard layout ("ecke-*.jpg"), which an upload that connects
// first sends while the listings are taken, where no confirmation holds their content.
bool isCornerPicture(const QString &name);

// The content hashes known by file identity, so that an unchanged file is not read again.
using HashCache = QHash<FileIdentity, QString>;

// The registered files of the site, with their real names and identities (nothing is read).
// False with *error when the register cannot be read.
// meanwhile, when given, runs on this thread while the files are being looked at.
bool readLocalFiles(const FtpSiteConfig &config, QList<LocalFile> *files, QString *error,
                    const std::function<void()> &meanwhile = {});

struct ServerFolder;
// Hashes the files of a folder whose skipping depends on their content (listed with their
// size and confirmed before); a known identity is not read again. A file
// that cannot be read gets its problem.
void fillHashes(QList<LocalFile> *files, FtpFolderKind kind, const ServerFolder &server, HashCache *cache);

// The target under which confirmed uploads into a folder are kept: user, server and folder.
QString uploadTarget(const QString &user, const QString &serverText, const QString &folder);
// An upload the server confirmed: the hash of the content sent and the identity of the local
// file it was read from (size -1 when not known), and the server's listing facts of the file it
// made (size -1 and time "" until a listing gave them): the confirmation holds only while the
// server lists the file so, since a file another upload (a restored older project's, another
// program's) put there since has other facts.
struct ConfirmedFile
{
    QString hash;
    FileIdentity identity;
    qint64 serverSize = -1;
    QString serverTime;
};
// The uploads the server confirmed in target, by server name.
QHash<QString, ConfirmedFile> confirmedUploads(const QString &target);
using ConfirmedFiles = QHash<QString, ConfirmedFile>;

// Brings the confirmations of the site's two folders (confirmed[0]: pages in target, [1]:
// pictures in vokTarget) up to date with the local files, before the server's listings are
// known: a file whose identity differs from its confirmation's is read; when its content
// differs the confirmation is of no further use and is dropped (so it is gone before the file
// is sent again) and the file is marked to be sent, when it is the same the confirmation gets
// the new identity. The hashes read
// go into the files and the cache. One transaction, none when nothing changed; false with
// *error when it failed (confirmed is then left as it was).
bool refreshConfirmations(const QString &target, const QString &vokTarget, QList<LocalFile> *files,
                          ConfirmedFiles confirmed[2], HashCache *cache, QString *error);

// An item of a server listing as the window shows it.
struct ListItem
{
    QString name;
    bool leftover = false; // no file of the site: preselected for deletion
};

// Records a listing of one folder of the site (names in listing order; the listing rows of
// the kind are replaced when they differ) and sets the mark of every registered file of that
// folder: still to be sent unless the server lists it with its size and confirmed an upload of
// its present content. The confirmation of a file to be sent is dropped (from server too); a
// file found unchanged under a new identity gets that identity recorded, so it is not read
// again. One transaction, which writes nothing when nothing changed.
bool recordListing(const FtpSiteConfig &config, FtpFolderKind kind, const QString &target, const QStringList &names,
                   const QList<LocalFile> &files, ServerFolder *server, QList<ListItem> *items, QString *error);

struct ConfirmedUpload
{
    FtpFolderKind folder;
    QString serverName;
    QString hash;
    qint64 rowId = 0; // the register row sent, 0 for a file picked by the user
    FileIdentity identity; // of the local file, taken before it was read for sending
    bool listed = false;   // the recorded listing of its folder names it already
    // The server's listing facts of the file the upload made, where it gave them with the
    // rename (size -1 and time "" when not: a listing gives them later).
    qint64 serverSize = -1;
    QString serverTime;
};
// Records the uploads the server confirmed: their hashes, identities and the server's facts
// (not for the corner pictures, which go every time), the listing rows of those not listed
// yet, the marks. One transaction.
bool recordUploads(const FtpSiteConfig &config, const QString &target, const QString &vokTarget,
                   const QList<ConfirmedUpload> &uploads, QString *error);
// Forgets the confirmations of files about to be sent (and marks them), so that a transfer
// that does not end confirmed never leaves an old confirmation behind. One transaction.
bool dropConfirmations(const QString &target, const QString &vokTarget, const QList<LocalFile> &files,
                       QString *error);
// A folder's listing facts for files whose uploads were confirmed in target without them.
struct FolderFacts
{
    QString target;
    QHash<QString, qint64> sizes; // by server name, as the listing gave them
    QHash<QString, QString> times;
    QStringList names; // the files whose confirmations take them
};
// Each confirmation of the folders' names that has no facts yet takes the listing's size and
// time. One transaction for all folders; the names a listing gives no facts for are left alone.
bool recordServerFacts(const QList<FolderFacts> &folders, QString *error);
// Records files deleted on the server: the registered file of the same name is marked to be
// sent again, its confirmed upload and listing row are removed. One transaction.
bool recordDeletions(const FtpSiteConfig &config, FtpFolderKind kind, const QString &target,
                     const QStringList &names, QString *error);
