#pragma once

// Publishing one site over FTP, headless: connect (enter or make the site folder and its
// picture folder, read both listings and record them), upload what the plan says, delete
// files on the server, send one file the user picked. One FtpPublisher per window; its
// session keeps its connections for all steps until the next connect.
//
// A step runs on the session's threads while this object, on the calling thread, serves
// events, passes on progress, asks the stall question after 60 seconds of one command
// (through the Clock and the Prompter) and honours cancel(). A lost connection is made again
// up to five times with a one-second pause; an upload then goes on with the files the server
// has not confirmed yet.

#include "ftpregister.h"
#include "ftpsession.h"
#include "uploadplan.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class FtpPublisher : public QObject
{
    Q_OBJECT

public:
    // The numbered message of a login that the server refused (user name or password wrong).
    static constexpr int loginRefusedMessage = 380;
    // The numbered message of a server that turned the login away for having too many
    // connections (the password was not refused).
    static constexpr int serverBusyMessage = 382;
    // Not a numbered message: the project is a view in this window (readOnlyRefusalText), and
    // the reason says so and who holds it.
    static constexpr int projectViewMessage = -1;

    // The step a status line tells the end of.
    enum class Step { Upload, Delete };

    struct Result
    {
        bool ok = false;         // everything the step set out to do was confirmed
        bool cancelled = false;  // stopped by the user
        QString status;          // the final status line
        QString reason;          // why the step stopped early ("" when it did not)
        int message = 0;         // the numbered message that reports reason (35, 36, 380, 382, projectViewMessage), 0: none
        QStringList problems;    // each file that failed, with the server's reply
        QStringList notes;       // what the user should know of a step that went well
        QStringList refused;     // connect: the names the listings refused, as server paths
        QStringList unreadable;  // connect: the listings' lines of no known form, each after its folder
        int planned = 0;         // files the step was to send or delete
        int done = 0;            // files the server confirmed
    };

    explicit FtpPublisher(const FtpSiteConfig &config, QObject *parent = nullptr);
    ~FtpPublisher() override;

    void setConfig(const FtpSiteConfig &config);
    const FtpSiteConfig &config() const { return m_config; }
    // The server and credentials of the following steps; a connect uses them anew.
    void setAccess(const FtpAccess &access);
    const FtpAccess &access() const { return m_access; }
    // Parallel connections for uploads (1 to 16).
    void setConnections(int connections) { m_connections = connections; }

    Result connectServer();
    // Whether a connect of this publisher entered and listed the site folder.
    bool isConnected() const { return m_folderOk[0]; }
    QList<ListItem> items(FtpFolderKind kind) const { return m_items[int(kind)]; }
    // The plan of an upload now (connects first when not connected).
    UploadPlan plan(bool allFiles, Result *connectResult = nullptr);
    Result upload(bool allFiles);
    Result deleteFiles(FtpFolderKind kind, const QStringList &names);
    // Sends one local file into the folder under its name in lower case.
    Result uploadSingle(FtpFolderKind kind, const QString &localPath);
    // The full path on the server of a file in the folder, for the user to check.
    QString serverPath(FtpFolderKind kind, const QString &name) const;

    // Stops the running step (the abort button): its running commands end, no other starts.
    void cancel() { m_cancel = true; }
    bool isRunning() const { return m_running; }

signals:
    void statusChanged(const QString &text);
    void progressChanged(int value, int maximum);
    // A command runs (true) or the step waits for none (false): the abort button's visibility.
    void commandRunning(bool running);
    // The seconds the running command takes, as shown on the abort button.
    void secondsChanged(const QString &text);
    void itemsChanged(FtpFolderKind kind);

private:
    using OnReply = std::function<void(int index, const FtpReply &reply)>;
    // Called while the batch runs: the command each connection works on (-1: none) and the
    // bytes it has sent of its file.
    using OnRunning = std::function<void(const QList<int> &running, const QList<qint64> &sent)>;
    // meanwhile runs once on this thread right after the batch started.
    void runBatch(const QList<FtpCommand> &commands, const OnReply &onReply, const OnRunning &onRunning = {},
                  const std::function<void()> &meanwhile = {});
    // Lists the folders of files whose upload the server confirmed without telling their facts
    // (sent: by folder kind; too many to ask each, a server without MLST, one read in
    // lock-step) and records each one's size and time as listed, in one transaction; its
    // confirmation holds them from then on.
    void recordFactsOfSent(const QStringList sent[2], Result *result);
    // Deletes the temporary files that interrupted uploads left in the site's folders.
    void removeTemporaries(Result *result);
    FtpReply runOne(const FtpCommand &command);
    FtpReply enterFolder(const QString &folder);
    // The connect; an upload's connect also sends the corner pictures (sendCorners) whose content
    // no confirmation holds, while it takes the listings (their replies: m_sentAtConnect).
    Result connectAndList(bool sendCorners);
    UploadPlan plan(bool allFiles, Result *connectResult, bool sendCorners);
    // The corner pictures of the local files that can go (no problem, no second file for the name)
    // and go anyway (no confirmation of their present content).
    QList<LocalFile> cornersToSend(const QList<LocalFile> &files) const;
    // Enters (or makes) the folder and lists it, then takes the listing.
    bool listFolder(FtpFolderKind kind, QList<LocalFile> *files, Result *result);
    // Records a folder's listing against the local files; false (with *result) when it failed.
    bool takeListing(FtpFolderKind kind, const FtpReply &listed, QList<LocalFile> *files, Result *result);
    bool listingFailed(FtpFolderKind kind, FtpReply reply, Result *result);
    // The status of a retry, with a one-second pause when wait; false after a cancel.
    bool pause(int attempt, bool wait = true);
    void askStall(int connection, int command, qint64 *since);
    FtpSession &session();
    QString target(FtpFolderKind kind) const;
    Result fail(Result r, const QString &reason, int message);
    // The end of a step: cancelled as the user left it, ok when nothing failed; the status is
    // "Fertig!" when nothing failed, else how many files went and how many problems there
    // were, or cancelledStatus after a cancel.
    Result finish(Result r, const QString &cancelledStatus, Step step);
    // Adds a server file to the list of its folder unless it is there.
    void addItem(FtpFolderKind kind, const QString &name);
    // Adds the server files of names that are not in the list of the folder yet.
    void addItems(FtpFolderKind kind, const QSet<QString> &names);

    FtpSiteConfig m_config;
    FtpAccess m_access;
    int m_connections = 1;
    std::unique_ptr<FtpSession> m_session;
    QList<ListItem> m_items[2];
    ServerFolder m_server[2];
    bool m_folderOk[2] = { false, false };
    HashCache m_hashes;
    QList<LocalFile> m_connectFiles; // the files the last connect read, for the upload that made it
    ConfirmedFiles m_confirmedAtConnect[2]; // the confirmations as the connect found them
    QList<std::pair<LocalFile, FtpReply>> m_sentAtConnect; // the corner pictures an upload's connect sent
    bool m_cancel = false;
    bool m_running = false;
};
