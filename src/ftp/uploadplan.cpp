#include "uploadplan.h"

#include "listing.h"

bool needsSending(const LocalFile &file, const QSet<QString> &listed, const QHash<QString, QString> &confirmed)
{
    if (isCornerPicture(file.serverName))
        return true;
    if (!listed.contains(file.serverName))
        return true;
    const auto c = confirmed.constFind(file.serverName);
    return c == confirmed.constEnd() || file.hash.isEmpty() || c.value() != file.hash;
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
            } else if (allFiles || needsSending(f, server.listed, server.confirmed)) {
                plan.send << f;
            } else {
                plan.unchanged << f;
            }
        }
    }
    return plan;
}
