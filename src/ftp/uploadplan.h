#pragma once

// Which registered files an upload sends: a pure decision on the register, the server's
// listing and the uploads the server confirmed before.

#include "ftpregister.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

// What is known of one folder on the server.
struct ServerFolder
{
    QSet<QString> listed;               // the names of its last listing
    QHash<QString, QString> confirmed;  // confirmed uploads: server name -> hash of the content
};

// A file goes again unless the server lists it and confirmed an upload of its present content;
// the round-corner pictures go every time.
bool needsSending(const LocalFile &file, const QSet<QString> &listed, const QHash<QString, QString> &confirmed);

struct UploadPlan
{
    QList<LocalFile> send;      // the site folder's files first, then the pictures
    QList<LocalFile> unchanged; // on the server with their present content
    QStringList problems;       // files that cannot be sent, each with its reason
};

// allFiles sends every file that can be sent. Two files bound for one server name (compared
// without letter case) are reported and neither is sent.
UploadPlan planUpload(const QList<LocalFile> &files, const ServerFolder &html, const ServerFolder &vok, bool allFiles);
