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
    QSet<QString> listed;                    // the names of its last listing
    QHash<QString, qint64> sizes;            // the sizes the listing gave, by name
    QHash<QString, QString> times;           // the times the listing gave (Listing::times), by name
    QHash<QString, ConfirmedFile> confirmed; // confirmed uploads, by server name
    QSet<QString> temporaries;               // temporary names interrupted uploads left behind
};

// The name a file is written under before it is renamed to name, in the same folder; no
// longer than the 255 bytes a server takes where name itself is not.
QString temporaryUploadName(const QString &name);
bool isTemporaryUploadName(const QString &name);

// Whether a file may stay as the server has it, content aside: listed with the size of the
// local file, and an upload of it confirmed before that the
// listing still bears out (the size and time the confirmation recorded from the server, where
// it recorded them and the listing gives them).
bool mayBeUnchanged(const LocalFile &file, const ServerFolder &server);
// A file goes again unless it may stay and the confirmed upload had its present content.
bool needsSending(const LocalFile &file, const ServerFolder &server);

struct UploadPlan
{
    QList<LocalFile> send;      // the site folder's files first, then the pictures
    QList<LocalFile> unchanged; // on the server with their present content
    QStringList problems;       // files that cannot be sent, each with its reason
};

// allFiles sends every file that can be sent. Two files bound for one server name (compared
// without letter case) are reported and neither is sent.
UploadPlan planUpload(const QList<LocalFile> &files, const ServerFolder &html, const ServerFolder &vok, bool allFiles);
