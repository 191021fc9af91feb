#pragma once

#include <QString>

#include <optional>

// The FTP password is never written into the project file. It lives in the desktop's secret
// store; where there is none, it is kept for the running session only and asked for again
// when a connection needs it.

// The desktop's secret store (one secret per account name).
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // std::nullopt when the store holds nothing for account or cannot be reached.
    virtual std::optional<QString> read(const QString &account) = 0;
    // False when the secret could not be kept there (no store on this desktop, access denied).
    virtual bool write(const QString &account, const QString &secret) = 0;
    virtual void remove(const QString &account) = 0;
};

SecretStore &secretStore();
// Installs a replacement (not owned); nullptr restores the real one (QtKeychain).
void setSecretStore(SecretStore *replacement);

namespace FtpPassword {
// The account under which the password of an FTP access is kept.
QString account(const QString &server, const QString &user);
// The known password of the access: the secret store's, else the session's; "" when none.
QString lookup(const QString &server, const QString &user);
// Keeps the password: in the secret store when it takes it, else for this session only.
// An empty password forgets the stored one. Returns whether the secret store holds it.
bool remember(const QString &server, const QString &user, const QString &password);
// The password for a connection: the known one, else asked for (input box) and kept for the
// session. std::nullopt when the user cancelled.
std::optional<QString> forConnect(const QString &server, const QString &user);
// Forgets the password kept for the session for the access (one the server refused).
void forgetSession(const QString &server, const QString &user);
// Forgets the passwords kept for the session (tests).
void clearSession();
}
