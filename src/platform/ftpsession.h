#pragma once

// An FTP session: one or more connections to one server, each kept open and reused for every
// command of the session (no new login, no repeated folder change per file), each working on
// a thread of its own over plain sockets. Commands are handed over as a batch; the caller
// watches the batch (finished commands, the command each connection works on) and may cancel
// it or a single command. The password goes into the login's PASS line only: it never appears
// in an address, a reply text or a log.
//
// Remote folders: a folder that begins with "/" is taken from the server's root, any other
// one relative to the folder the login lands in; "" is the login folder itself.
//
// Replies to lines sent together (the renames after an upload) that do not come within a short
// wait make the session go on one command, one reply, as it does for a server that refuses
// EPSV or MLSD. A refused login is tried once per session: every later command of the session
// ends with that refusal, and no other connection logs in meanwhile. A refusal for now (4xx)
// of the login or of a connection's set-up (TYPE, PASV) ends the command ConnectionLost, to be
// tried again.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

struct FtpAccess
{
    QString host;  // a host name or address, no scheme, no user, no path
    int port = 21;
    QString user;
    QString password;
    int connectTimeoutSeconds = 20;
    int replyTimeoutSeconds = 120; // a server that stays silent this long counts as gone

    // Splits a server setting "host", "host:port" or "ftp://host:port/" into host and port.
    // False (nothing changed) when it holds anything else (a user, a path, blanks, ...).
    bool setServer(const QString &server);
    // "host:port", for messages and as part of an upload's target.
    QString serverText() const;
};

struct FtpCommand
{
    // List reads the folder with MLSD, or with LIST once the server refused MLSD. Rename
    // renames temporaryName to name in folder.
    enum Kind { ChangeFolder, MakeFolder, List, Upload, Delete, Rename };
    Kind kind = ChangeFolder;
    QString folder;    // the remote folder the command works in (MakeFolder: the one made)
    QString name;      // Upload, Delete, Rename: the file's name on the server
    QString localPath; // Upload: the local file sent
    // Upload: when set, the file is sent under this name in the same folder and then renamed
    // over name, so the name never holds a half-written file. A rename refused for now (4xx)
    // ends the upload Refused with that reply, to be sent again. Where the server refuses for
    // good (5xx) to rename the complete copy over the existing file, that target is deleted
    // right before the rename; where it refuses the rename itself, that file is sent under name
    // directly (FtpReply::writtenDirectly). Each file is decided on its own: the next one is
    // renamed over its target again.
    QString temporaryName;
    // Upload with a temporaryName: the file's listing facts are asked for with its rename, in
    // the same send (MLST), where the session's listings are MLSD and the server knows MLST;
    // they come back in FtpReply::facts.
    bool askFacts = false;
};

// The form a folder listing came in: MLSD lines ("facts; name"), or the plain LIST output of
// a server that does not know MLSD (the "ls -l" form of Unix servers, or the DOS form).
enum class FtpListingForm { None, Mlsd, List };

struct FtpReply
{
    enum Outcome {
        Done,           // the server confirmed the command
        Refused,        // the server answered with a failure (reply code and text)
        ConnectionLost, // no connection, lost, or the server went silent
        Cancelled,      // cancelled, or never started because the batch was stopped
        LocalError,     // the local file could not be read, a name the protocol cannot carry, a
                        // listing far too long to be a site's
    };
    Outcome outcome = Cancelled;
    int code = 0;        // the server's last reply code, 0 when none
    QString text;        // the server's last reply line, else a description of the failure
    QByteArray listing;  // List: the listing received
    FtpListingForm listingForm = FtpListingForm::None; // List: the form of listing
    QByteArray sentHash; // Upload: SHA-256 (hex) of exactly the bytes the server confirmed
    // The server turned the login away because it has too many connections (a 530 after the
    // session's password was accepted on another connection, or one in the narrow words busy
    // servers use), not because of the user name or the password; code and text are its
    // reply. ConnectionLost: to be tried again; Refused: it said so a second time before any
    // login of the session succeeded, and the session tries no more.
    bool serverBusy = false;
    // Upload: the server refused to rename the complete copy, and the file was written under its
    // name directly.
    bool writtenDirectly = false;
    // Upload with askFacts: the server's MLST entry of the file under its name right after the
    // rename ("facts; name", the facts in the form of its MLSD lines); empty when the server
    // gave none.
    QByteArray facts;

    bool ok() const { return outcome == Done; }
};

class FtpSession
{
public:
    explicit FtpSession(const FtpAccess &access, int connections = 1);
    ~FtpSession();
    FtpSession(const FtpSession &) = delete;
    FtpSession &operator=(const FtpSession &) = delete;

    int connectionCount() const;

    // Hands a batch of commands to the connections: each free connection takes the next
    // command in order. Returns false (nothing started) while another batch runs. A
    // connection whose command ends ConnectionLost takes no further command of the batch; the
    // next batch connects it anew.
    bool start(const QList<FtpCommand> &commands);
    // Waits up to ms milliseconds of real time for the batch to end; true when it has ended.
    bool waitFinished(int ms);
    bool isRunning() const;
    // The replies of the commands that ended since the last call, with their indexes (a
    // listing comes only here).
    QList<std::pair<int, FtpReply>> takeFinished();
    // The index of the command each connection works on now, -1 for an idle connection.
    QList<int> runningCommands() const;
    // The bytes each connection has sent of the file of its running upload, 0 when idle.
    QList<qint64> sentBytes() const;
    // The replies of the last batch in command order (commands never run: Cancelled), without
    // their listings.
    QList<FtpReply> replies() const;

    // Stops the batch: running commands end Cancelled, the rest are not started.
    void cancel();
    // Ends one running command as Cancelled; the batch goes on with the next.
    void cancelCommand(int index);

    // The folder the login landed in, as the server named it ("" before the first login).
    QString entryPath() const;
    // The server's reply when it turned away a connection of the session because it has too
    // many while others of the session were logged in ("" when none): those connections take
    // no command of the session, the others carry on.
    QString busyReply() const;

    // Runs one command and waits for its end (not while a batch runs: Cancelled).
    FtpReply execute(const FtpCommand &command);

    // The ftp:// address of a remote folder or file (never holds credentials).
    static QByteArray url(const FtpAccess &access, const QString &folder, const QString &name = QString());
    // Whether name can go into a command line without changing the command: no CR, LF or NUL.
    static bool fitsCommandLine(const QString &name);

    // Names as the server stores them. A server's bytes that are no UTF-8 (a name stored in
    // Latin-1) are kept in the name as the characters U+DC80..U+DCFF, one per byte, so that
    // every command about that name sends the server's own bytes again.
    static QString serverName(const QByteArray &bytes);
    static QByteArray serverBytes(const QString &name);
    // The name for the user: such bytes shown as the Latin-1 characters they most likely are.
    static QString readableName(const QString &name);

private:
    struct Shared;
    struct Worker;
    std::shared_ptr<Shared> m_shared;
    QList<Worker *> m_workers;
};
