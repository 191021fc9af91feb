#include "uploadplan.h"

#include "listing.h"

namespace {
const QString kTemporarySuffix = QStringLiteral(".galvora-upload");
}

QString temporaryUploadName(const QString &name) { return name + kTemporarySuffix; }

bool isTemporaryUploadName(const QString &name)
{
    return name.size() > kTemporarySuffix.size() && name.endsWith(kTemporarySuffix);
}

bool mayBeUnchanged(const LocalFile &file, const ServerFolder &server)
{
    if (isCornerPicture(file.serverName) || !server.listed.contains(file.serverName))
        return false;
    const auto size = server.sizes.constFind(file.serverName);
    return size != server.sizes.constEnd() && size.value() == file.identity.size
        && server.confirmed.contains(file.serverName);
}

bool needsSending(const LocalFile &file, const ServerFolder &server)
{
    return !mayBeUnchanged(file, server) || file.hash.isEmpty()
        || server.confirmed.value(file.serverName).hash != file.hash;
}

UploadPlan planUpload(const QList<LocalFile> &files, const ServerFolder &html, const ServerFolder &vok, bool allFiles)
{
    UploadPlan plan;
    QHash<QString, int> perName;
    auto key = [](const LocalFile &f) {
        return QString::number(int(f.folder)) + u'/' + f.serverName.toLower();
    };
    for (const LocalFile &f : files)
        ++perName[key(f)];
    for (FtpFolderKind kind : { FtpFolderKind::Html, FtpFolderKind::Vok }) {
        const ServerFolder &server = kind == FtpFolderKind::Html ? html : vok;
        for (const LocalFile &f : files) {
            if (f.folder != kind)
                continue;
            if (!f.problem.isEmpty()) {
                plan.problems << printableName(f.registerName + QStringLiteral(": ") + f.problem);
            } else if (perName.value(key(f)) > 1) {
                plan.problems << f.serverName
                        + QStringLiteral(": mehrere Dateien sollen unter diesem Namen auf den Server");
            } else if (allFiles || needsSending(f, server)) {
                plan.send << f;
            } else {
                plan.unchanged << f;
            }
        }
    }
    return plan;
}
