#pragma once

// What the FTP windows tell the user about a step, through the numbered messages and the
// Prompter, and how they get the access of a connect.

#include "ftppublisher.h"

#include <optional>

struct SiteSettings;

// The access of a connect from the site settings: a missing user is asked for, the password
// is the known one or asked for (never stored in the project). std::nullopt when the server
// setting is no server name or the user cancelled; *problem then says why.
std::optional<FtpAccess> ftpAccessFromSettings(const SiteSettings &settings, QString *problem);

// After a step whose login the server refused: a password that was not in the settings (typed
// at the connect's prompt) is forgotten, so that the next connect asks for it again.
void forgetRefusedPassword(const SiteSettings &settings, const FtpAccess &access, const FtpPublisher::Result &result);

// Message 35, 36, 380 (login refused) or 382 (too many connections) for a connect that failed;
// message 381 naming the server's names that a connect refused, and its notes (a server that
// turned some connections away).
void reportConnect(const FtpPublisher::Result &result);
// The problem list of an upload, or message 31 when everything was sent; true when the user
// wants to connect again.
bool reportUpload(const FtpPublisher::Result &result);
// Message 34 with every failed file and its reply (delete, single upload); nothing when all
// went well.
void reportStep(const FtpPublisher::Result &result);
// Message 32 when nothing is chosen; message 33 naming every server path. True only for "Yes".
bool confirmDeletion(const QStringList &serverPaths);
