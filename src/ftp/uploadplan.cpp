/*
 * Decides, file by file, whether an upload sends a file, leaves it as the server has it, or
 * reports it, and makes the temporary names files are written under before their rename.
 * planUpload walks the files by folder kind, Html before Vok, and asks needsSending, which builds
 * on mayBeUnchanged: a file is left alone only when the listing still shows the size and time a
 * confirmed upload recorded, and the confirmed hash equals the local one.
 */
#include "uploadplan.h"

#include "listing.h"
#include "uilanguage.h"

#include <QCryptographicHash>

namespace {
const QString kTemporarySuffix = QStringLiteral(".galvora-upload");
constexpr qsizetype kMaxNameBytes = kMaxServerNameBytes;
}

QString temporaryUploadName(const QString &name)
{
    const QByteArray bytes = FtpSession::serverBytes(name);
    // The suffix is ASCII, so its QChar count equals its byte count, and a name that fits with it
    // simply gets it appended.
    if (bytes.size() + kTemporarySuffix.size() <= kMaxNameBytes)
        return name + kTemporarySuffix;
    // A long name keeps its beginning (whole characters) and a mark of the whole name, so that
    // the temporary name fits where the name itself does and stays apart from other long names.
    const QString mark = u'~' + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(8));
    // The mark is a tilde and eight hex digits, nine bytes, so the head gets 255 bytes minus the
    // suffix minus nine, filled with whole characters.
    const qsizetype room = kMaxNameBytes - kTemporarySuffix.size() - mark.size();
    QString head;
    qsizetype used = 0;
    for (qsizetype i = 0; i < name.size();) {
        // A surrogate pair is taken as one character, and each piece is measured in server bytes,
        // so the cut never splits a character's encoding.
        const qsizetype length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const qsizetype size = FtpSession::serverBytes(name.mid(i, length)).size();
        if (used + size > room)
            break;
        head += name.mid(i, length);
        used += size;
        i += length;
    }
    return head + mark + kTemporarySuffix;
}

bool isTemporaryUploadName(const QString &name)
{
    // The suffix alone is no temporary name: some name must come before it.
    return name.size() > kTemporarySuffix.size() && name.endsWith(kTemporarySuffix);
}

bool mayBeUnchanged(const LocalFile &file, const ServerFolder &server)
{
    if (!server.listed.contains(file.serverName))
        return false;
    const auto size = server.sizes.constFind(file.serverName);
    if (size == server.sizes.constEnd() || size.value() != file.identity.size)
        return false;
    const auto confirmed = server.confirmed.constFind(file.serverName);
    if (confirmed == server.confirmed.constEnd())
        return false;
    // What the server lists under the name now is what the confirmed upload made of it.
    if (confirmed->serverSize >= 0 && confirmed->serverSize != size.value())
        return false;
    // Where the confirmation recorded no time, or the listing gives none for the name, the time
    // does not count against the file.
    if (!confirmed->serverTime.isEmpty()) {
        const auto time = server.times.constFind(file.serverName);
        if (time != server.times.constEnd() && time.value() != confirmed->serverTime)
            return false;
    }
    return true;
}

bool needsSending(const LocalFile &file, const ServerFolder &server)
{
    // Without a local hash the content cannot be compared, so the file goes.
    if (!mayBeUnchanged(file, server) || file.hash.isEmpty())
        return true;
    const auto confirmed = server.confirmed.constFind(file.serverName);
    return confirmed == server.confirmed.constEnd() || confirmed->hash != file.hash;
}

UploadPlan planUpload(const QList<LocalFile> &files, const ServerFolder &html, const ServerFolder &vok, bool allFiles)
{
    UploadPlan plan;
    // Two files bound for one server name (names differ only in case on a server that may
    // not tell them apart) are both refused.
    QList<QString> keys;
    keys.reserve(files.size());
    QHash<QString, int> perName;
    perName.reserve(files.size());
    for (const LocalFile &f : files) {
        // The folder prefix keeps equal names in the two folders apart; lower case makes "A.htm"
        // and "a.htm" in one folder one key, counted 2, so both are refused.
        keys << (f.folder == FtpFolderKind::Vok ? QStringLiteral("v/") : QStringLiteral("h/")) + f.serverName.toLower();
        ++perName[keys.constLast()];
    }
    for (FtpFolderKind kind : { FtpFolderKind::Html, FtpFolderKind::Vok }) {
        const ServerFolder &server = kind == FtpFolderKind::Html ? html : vok;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const LocalFile &f = files.at(i);
            if (f.folder != kind)
                continue;
            if (!f.problem.isEmpty()) {
                plan.problems << printableName(f.registerName + QStringLiteral(": ") + f.problem);
            } else if (perName.value(keys.at(i)) > 1) {
                plan.problems << f.serverName
                        + uiText(QStringLiteral(": mehrere Dateien sollen unter diesem Namen auf den Server"), QStringLiteral(": several files are to go to the server under this name"));
            } else if (allFiles || needsSending(f, server)) {
                plan.send << f;
            } else {
                plan.unchanged << f;
            }
        }
    }
    return plan;
}
