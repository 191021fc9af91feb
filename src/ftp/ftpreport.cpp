/*
 * Turns the results of FtpPublisher steps into messages for the user, and builds the access of a
 * connect from the site settings. ftpAccessFromSettings asks through the Prompter for a missing
 * user and gets a missing password from FtpPassword. forgetRefusedPassword drops that session
 * password again after a refused login. The report functions choose a numbered GetMsg message or a
 * plain box from a Result's ok, cancelled, message, reason, problems, refused and notes. Two of
 * them return whether the user answered Yes.
 */
#include "ftpreport.h"

#include "ftppassword.h"
#include "globals.h"
#include "messages.h"
#include "prompter.h"
#include "sitesettings.h"
#include "uilanguage.h"

namespace {
// Every line of a message is joined with CR LF.
const QString kCrLf = QStringLiteral("\r\n");
}

std::optional<FtpAccess> ftpAccessFromSettings(const SiteSettings &settings, QString *problem)
{
    FtpAccess access;
    // A server setting that setServer rejects ends the connect before the user is asked for
    // anything.
    if (!access.setServer(settings.ftpServer)) {
        *problem = uiText(QStringLiteral("Der FTP-Server \"%1\" ist kein Servername."),
                          QStringLiteral("The FTP server \"%1\" is no server name."))
                       .arg(settings.ftpServer.trimmed());
        return std::nullopt;
    }
    QString user = settings.ftpUser.trimmed();
    // Only an empty user setting is asked for. The answer is trimmed, so an answer of spaces
    // counts as no user.
    if (user.isEmpty()) {
        const auto asked = prompter().inputBox(
            inLanguage(AktSprache, QStringLiteral("Bitte geben Sie den Benutzer für die FTP-Verbindung an:"),
                       QStringLiteral("Please enter the user of the FTP connection:")),
            inLanguage(AktSprache, QStringLiteral("Galvora: FTP-User"), QStringLiteral("Galvora: FTP user")), QString());
        if (!asked || asked->trimmed().isEmpty()) {
            *problem = uiText(QStringLiteral("Kein FTP-Benutzer angegeben."), QStringLiteral("No FTP user given."));
            return std::nullopt;
        }
        user = asked->trimmed();
    }
    QString password = settings.ftpPasswort;
    // A password in the settings is used as it stands, untrimmed. Only when it is empty is
    // FtpPassword::forConnect consulted, and std::nullopt from it ends the connect.
    if (password.isEmpty()) {
        const auto known = FtpPassword::forConnect(settings.ftpServer, user);
        if (!known) {
            *problem = uiText(QStringLiteral("Kein FTP-Passwort angegeben."), QStringLiteral("No FTP password given."));
            return std::nullopt;
        }
        password = *known;
    }
    access.user = user;
    access.password = password;
    return access;
}

void forgetRefusedPassword(const SiteSettings &settings, const FtpAccess &access, const FtpPublisher::Result &result)
{
    // Only a password that did not come from the settings is forgotten; a password stored in the
    // settings stays after a refused login.
    if (result.message == FtpPublisher::loginRefusedMessage && settings.ftpPasswort.isEmpty())
        FtpPassword::forgetSession(settings.ftpServer, access.user);
}

void reportConnect(const FtpPublisher::Result &result)
{
    if (result.ok && !result.refused.isEmpty())
        GetMsg(381, AktSprache.trimmed(), kCrLf + result.refused.join(kCrLf), QStringLiteral("R"));
    if (result.ok && !result.notes.isEmpty())
        plainMessageBox(uiText(QStringLiteral("Hinweis:"), QStringLiteral("Note:")) + kCrLf + result.notes.join(kCrLf));
    // Below this point only failures are reported, and a cancelled step reports nothing.
    if (result.ok || result.cancelled)
        return;
    // The login-refused and server-busy messages, and 36, are shown under their own numbers. Any
    // other failure falls back to message 35 with the reason, and a failure with no reason shows
    // nothing.
    if (result.message == FtpPublisher::projectViewMessage)
        plainMessageBox(result.reason, MsgBox::Exclamation);
    else if (result.message == 36)
        GetMsg(36, AktSprache.trimmed(), result.reason, QStringLiteral("Z"));
    else if (result.message == FtpPublisher::loginRefusedMessage || result.message == FtpPublisher::serverBusyMessage)
        GetMsg(result.message, AktSprache.trimmed(), result.reason, QStringLiteral("R"));
    else if (!result.reason.isEmpty())
        GetMsg(35, AktSprache.trimmed(), result.reason, QStringLiteral("R"));
}

bool reportUpload(const FtpPublisher::Result &result)
{
    if (!result.ok) {
        // The box lists the reason first, then the problems, then the notes.
        QStringList lines = result.problems + result.notes;
        if (!result.reason.isEmpty())
            lines.prepend(result.reason);
        plainMessageBox(uiText(QStringLiteral("Hinweis: Probleme bei der FTP-Übertragung:"),
                               QStringLiteral("Note: problems with the FTP upload:"))
                        + kCrLf + lines.join(kCrLf));
        return false;
    }
    if (!result.notes.isEmpty())
        plainMessageBox(uiText(QStringLiteral("Hinweis:"), QStringLiteral("Note:")) + kCrLf + result.notes.join(kCrLf));
    // Only Yes to message 31 returns true; cbftp_Click then connects again.
    return GetMsg(31, AktSprache.trimmed()) == MsgBox::Yes;
}

void reportStep(const FtpPublisher::Result &result)
{
    if (result.ok)
        return;
    QStringList lines = result.problems;
    if (!result.reason.isEmpty())
        lines.prepend(result.reason);
    // A failure with neither a reason nor problems stays silent.
    if (lines.isEmpty())
        return;
    GetMsg(34, AktSprache.trimmed(), kCrLf + lines.join(kCrLf), QStringLiteral("R"));
}

bool confirmDeletion(const QStringList &serverPaths)
{
    // When nothing is chosen, message 32 is shown and the user is never asked.
    if (serverPaths.isEmpty()) {
        GetMsg(32, AktSprache.trimmed());
        return false;
    }
    return GetMsg(33, AktSprache.trimmed(), serverPaths.join(kCrLf), QStringLiteral("R")) == MsgBox::Yes;
}
