/*
 * Keeps FTP passwords under an account text built from server and user, in a replaceable secret
 * store with a per-process session map as fallback. lookup checks the session map before the
 * store. remember moves a password into the store, or into the session map when the store refuses
 * it. forConnect asks the user when neither knows one.
 */
#include "ftppassword.h"

#include "globals.h"
#include "prompter.h"
#include "service.h"

#include <QHash>

// The real store, in keychainstore.cpp.
SecretStore *makeKeychainSecretStore();

namespace {

ServiceSlot<SecretStore> g_store(&makeKeychainSecretStore);
QHash<QString, QString> g_session;

} // namespace

SecretStore &secretStore() { return g_store.get(); }
void setSecretStore(SecretStore *replacement) { g_store.set(replacement); }

namespace FtpPassword {

QString account(const QString &server, const QString &user)
{
    return QStringLiteral("ftp://") + user.trimmed() + u'@' + server.trimmed().toLower();
}

QString lookup(const QString &server, const QString &user)
{
    const QString key = account(server, user);
    // A session entry wins over the store.
    if (const auto session = g_session.constFind(key); session != g_session.constEnd())
        return session.value();
    return secretStore().read(key).value_or(QString());
}

bool remember(const QString &server, const QString &user, const QString &password)
{
    const QString key = account(server, user);
    if (password.isEmpty()) {
        g_session.remove(key);
        secretStore().remove(key);
        return false;
    }
    // Once the store holds the password, the session copy is dropped, so lookup reads the stored
    // one.
    if (secretStore().write(key, password)) {
        g_session.remove(key);
        return true;
    }
    g_session.insert(key, password);
    return false;
}

std::optional<QString> forConnect(const QString &server, const QString &user)
{
    const QString known = lookup(server, user);
    if (!known.isEmpty())
        return known;
    const auto answer = prompter().passwordBox(
        inLanguage(AktSprache, QStringLiteral("Bitte geben Sie das Passwort für %1 auf %2 ein:"),
                   QStringLiteral("Please enter the password of %1 on %2:"))
            .arg(user.trimmed(), server.trimmed()),
        inLanguage(AktSprache, QStringLiteral("FTP-Passwort"), QStringLiteral("FTP password")));
    if (!answer || answer->isEmpty())
        return std::nullopt;
    // An answer typed here is kept only for the session; only remember puts it in the store.
    g_session.insert(account(server, user), *answer);
    return answer;
}

void forgetSession(const QString &server, const QString &user) { g_session.remove(account(server, user)); }

void clearSession() { g_session.clear(); }

} // namespace FtpPassword
