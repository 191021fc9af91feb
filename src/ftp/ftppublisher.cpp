#include "ftppublisher.h"

#include "globals.h"

#include "clock.h"
#include "files.h"
#include "listing.h"
#include "projectdb.h"
#include "prompter.h"
#include "uploadprogress.h"
#include "uilanguage.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

namespace {

constexpr qint64 kStallMs = 60000;
constexpr int kReconnects = 5;
constexpr int kPollMs = 10;
// Confirmations that arrive close together are written in one transaction, the first of them
// at most this long after it arrived.
constexpr qint64 kConfirmEveryMs = 200;

// A file's listing facts told by the server with its rename (MLST in the same send) cost the
// server about as much as a dozen entries of its folder's listing, and listing the folder once
// at the end costs about a hundred entries more (a data connection, a transaction of the
// project that records the facts): measured on pyftpdlib and SQLite at rest, 0.25 ms an MLST
// against 0.02 ms an entry, 0.7 ms a listing and 1 to 2 ms a transaction. Round trips to a
// distant server only widen the gap in favour of the renames.
constexpr int kEntriesPerFact = 12;
constexpr int kEntriesPerListing = 96;

// Whether the files sent into a folder whose listing held entries ask for their facts with
// their renames, rather than the folder being listed once after them.
bool factsWithRenames(qsizetype files, qsizetype entries)
{
    return files * kEntriesPerFact <= entries + kEntriesPerListing;
}

// A login the server refused for the user name or the password (not one it turned away for
// having too many connections).
bool isLoginRefusal(const FtpReply &r) { return (r.code == 530 || r.code == 332) && !r.serverBusy; }

// A login the session tries no more: refused, or turned away by a busy server a second time.
bool isLoginEnd(const FtpReply &r) { return isLoginRefusal(r) || (r.serverBusy && r.outcome == FtpReply::Refused); }

// What the user learns of a server that turned some of the connections away.
QString busyNote(const QString &reply)
{
    return uiText(QStringLiteral("Der Server nimmt nicht alle Verbindungen an; es ging mit den übrigen weiter. Antwort des Servers: "),
                  QStringLiteral("The server does not take every connection; the others went on. Server reply: "))
        + reply;
}

// What the user learns of listing lines that could not be read: each once, at the connect
// that read them (at most 50 of them, then how many more).
QString unreadableNote(const QStringList &lines)
{
    constexpr int kShown = 50;
    QString note = uiText(QStringLiteral("Diese Zeilen der Liste des Servers konnten nicht gelesen werden; was sie nennen, wird "
                                         "weder verglichen noch gelöscht:"),
                          QStringLiteral("These lines of the server's listing could not be read; what they name is neither "
                                         "compared nor deleted:"));
    for (const QString &line : lines.mid(0, kShown))
        note += QStringLiteral("\r\n") + line;
    if (lines.size() > kShown)
        note += QStringLiteral("\r\n") + uiText(QStringLiteral("… und %1 weitere"), QStringLiteral("… and %1 more")).arg(lines.size() - kShown);
    return note;
}

// What the user learns of files the server did not let be renamed over their targets.
QString directNote(const QStringList &names)
{
    return uiText(QStringLiteral("Der Server ließ diese Dateien nicht umbenennen; sie wurden direkt unter ihrem Namen "
                                 "geschrieben: "),
                  QStringLiteral("The server did not let these files be renamed; they were written directly under "
                                 "their names: "))
        + names.join(QStringLiteral(", "));
}

// A transfer the server refused for now (4xx: the data connection cut, no room at the moment,
// the file busy) is sent again like one whose connection was lost.
bool isTransient(const FtpCommand &command, const FtpReply &r)
{
    return command.kind == FtpCommand::Upload && r.outcome == FtpReply::Refused && r.code >= 400 && r.code < 500;
}

QString fileStatus(const QString &name, const FtpReply &r)
{
    return r.ok() ? QStringLiteral("FTP: ") + name + uiText(QStringLiteral("  erfolgreich übertragen."), QStringLiteral("  uploaded successfully."))
                  : QStringLiteral("Problem: ") + r.text;
}

QString sendingStatus(const QString &name) { return QStringLiteral("FTP: ") + name + uiText(QStringLiteral(" wird übertragen"), QStringLiteral(" is being uploaded")); }

// The last status line of an upload or a deletion: "Fertig!" only when nothing failed, else
// what the server took and how many problems the report lists ("Nichts übertragen: 14 Fehler",
// "5 Dateien übertragen, 9 Fehler"), so a glance at it never takes a refused upload for done.
QString outcomeStatus(const FtpPublisher::Result &r, FtpPublisher::Step step)
{
    if (r.problems.isEmpty())
        return uiText(QStringLiteral("Fertig!"), QStringLiteral("Done!"));
    const QString errors = uiCount(r.problems.size(), QStringLiteral("%1 Fehler"), QStringLiteral("%1 Fehler"),
                                   QStringLiteral("%1 error"), QStringLiteral("%1 errors"));
    const bool upload = step == FtpPublisher::Step::Upload;
    if (r.done == 0)
        return (upload ? uiText(QStringLiteral("Nichts übertragen: "), QStringLiteral("Nothing uploaded: "))
                       : uiText(QStringLiteral("Nichts gelöscht: "), QStringLiteral("Nothing deleted: ")))
            + errors;
    const QString files = upload ? uiCount(r.done, QStringLiteral("%1 Datei übertragen"), QStringLiteral("%1 Dateien übertragen"),
                                           QStringLiteral("%1 file uploaded"), QStringLiteral("%1 files uploaded"))
                                 : uiCount(r.done, QStringLiteral("%1 Datei gelöscht"), QStringLiteral("%1 Dateien gelöscht"),
                                           QStringLiteral("%1 file deleted"), QStringLiteral("%1 files deleted"));
    return files + QStringLiteral(", ") + errors;
}

// The report line of a file the user's cancel kept from the server.
QString notSent(const QString &name) { return name + uiText(QStringLiteral(": abgebrochen, nicht übertragen"), QStringLiteral(": cancelled, not uploaded")); }

} // namespace

FtpPublisher::FtpPublisher(const FtpSiteConfig &config, QObject *parent) : QObject(parent), m_config(config) { }

FtpPublisher::~FtpPublisher() = default;

void FtpPublisher::setConfig(const FtpSiteConfig &config)
{
    m_config = config;
    m_folderOk[0] = m_folderOk[1] = false;
}

void FtpPublisher::setAccess(const FtpAccess &access)
{
    m_access = access;
    m_session.reset();
    m_folderOk[0] = m_folderOk[1] = false;
}

FtpSession &FtpPublisher::session()
{
    if (!m_session)
        m_session = std::make_unique<FtpSession>(m_access, m_connections);
    return *m_session;
}

QString FtpPublisher::target(FtpFolderKind kind) const
{
    return uploadTarget(m_access.user, m_access.serverText(), m_config.folder(kind));
}

QString FtpPublisher::serverPath(FtpFolderKind kind, const QString &name) const
{
    QString folder = m_config.folder(kind);
    if (!folder.startsWith(u'/')) {
        QString entry = m_session ? m_session->entryPath() : QString();
        if (!entry.endsWith(u'/'))
            entry += u'/';
        folder = entry + folder;
    }
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // A login folder a server names in a form of its own ("KUNDEN:[WEB]") still stands apart
    // from the server's name.
    if (!folder.startsWith(u'/'))
        folder.prepend(u'/');
    // Shown to the user: a login folder with a line break, a name in Latin-1, readably.
    return printableName(m_access.serverText() + folder + name);
}

void FtpPublisher::askStall(int connection, int command, qint64 *since)
{
    MessageBoxRequest box;
    box.title = uiText(QStringLiteral("FTP-Übertragung stockt"), QStringLiteral("FTP upload stalls"));
    box.style = MsgBox::YesNo | MsgBox::Question;
    const bool imode = m_config.site == FtpSiteKind::IMode;
    box.text = imode ? uiText(QStringLiteral("Das Übertragen dieser Datei dauert schon länger als 60 Sekunden. Soll "
                                             "jetzt mit der nächsten fortgefahren werden?"),
                              QStringLiteral("Uploading this file has taken longer than 60 seconds. Go on with the "
                                             "next one now?"))
                     : uiText(QStringLiteral("Der aktuelle FTP-Vorgang dauert schon länger als 60 Sekunden. Soll "
                                             "jetzt er abgebrochen werden?"),
                              QStringLiteral("The current FTP operation has taken longer than 60 seconds. Cancel it "
                                             "now?"));
    const int answer = prompter().messageBox(box);
    Q_UNUSED(connection);
    if (answer == MsgBox::Yes) {
        if (imode)
            m_session->cancelCommand(command);
        else
            m_cancel = true;
    }
    // No (or no answer): another 60 seconds before the question comes again.
    *since = appClock().monotonicMs();
}

void FtpPublisher::runBatch(const QList<FtpCommand> &commands, const OnReply &onReply, const OnRunning &onRunning,
                            const std::function<void()> &meanwhile)
{
    FtpSession &s = session();
    // After a cancel nothing more starts: the commands end Cancelled without having run.
    if (m_cancel || !s.start(commands)) {
        if (meanwhile)
            meanwhile();
        return;
    }
    emit commandRunning(true);
    if (meanwhile) {
        meanwhile();
        // What ended meanwhile is taken at once.
        for (const auto &[index, reply] : s.takeFinished())
            onReply(index, reply);
    }
    const int k = s.connectionCount();
    QList<int> last(k, -1);
    QList<qint64> since(k, appClock().monotonicMs());
    QString shown;
    bool cancelSent = false;
    for (;;) {
        const bool ended = s.waitFinished(kPollMs);
        for (const auto &[index, reply] : s.takeFinished())
            onReply(index, reply);
        if (ended)
            break;
        if (onRunning)
            onRunning(s.runningCommands(), s.sentBytes());
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, kPollMs);
        if (m_cancel) {
            if (!cancelSent)
                s.cancel();
            cancelSent = true;
            continue;
        }
        const qint64 now = appClock().monotonicMs();
        const QList<int> running = s.runningCommands();
        qint64 longest = 0;
        for (int c = 0; c < k; ++c) {
            if (running.at(c) != last.at(c)) {
                last[c] = running.at(c);
                since[c] = now;
            } else if (running.at(c) >= 0) {
                if (now - since.at(c) > kStallMs)
                    askStall(c, running.at(c), &since[c]);
                longest = qMax(longest, now - since.at(c));
            }
        }
        const QString text = QLocale().toString(double(longest) / 1000.0, 'f', 1) + uiText(QStringLiteral(" Sek./Dat."), QStringLiteral(" sec./file"));
        if (text != shown) {
            shown = text;
            emit secondsChanged(text);
        }
    }
    emit commandRunning(false);
}

bool FtpPublisher::pause(int attempt, bool wait)
{
    emit statusChanged(uiText(QStringLiteral("FTP: Versuch Nr."), QStringLiteral("FTP: attempt no. ")) + QString::number(attempt));
    if (wait)
        appClock().waitServingEvents(1000);
    return !m_cancel;
}

FtpReply FtpPublisher::runOne(const FtpCommand &command)
{
    FtpReply reply;
    for (int attempt = 0;; ++attempt) {
        runBatch({ command }, [&](int, const FtpReply &r) { reply = r; });
        if ((reply.outcome != FtpReply::ConnectionLost && !isTransient(command, reply)) || attempt >= kReconnects
            || m_cancel)
            break;
        if (!pause(attempt + 1))
            break;
    }
    if (m_cancel && reply.outcome == FtpReply::Cancelled && reply.text.isEmpty())
        reply.text = uiText(QStringLiteral("abgebrochen"), QStringLiteral("cancelled"));
    return reply;
}

FtpReply FtpPublisher::enterFolder(const QString &folder)
{
    FtpReply r = runOne({ FtpCommand::ChangeFolder, folder, {}, {} });
    if (r.outcome != FtpReply::Refused || isLoginEnd(r))
        return r;
    // A missing folder is made, level by level, and entered again.
    const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    QString made = folder.trimmed().startsWith(u'/') ? QStringLiteral("/") : QString();
    FtpReply lastMade;
    for (const QString &p : parts) {
        made += (made.isEmpty() || made.endsWith(u'/') ? QString() : QStringLiteral("/")) + p;
        lastMade = runOne({ FtpCommand::MakeFolder, made, {}, {} });
        if (lastMade.outcome == FtpReply::ConnectionLost || lastMade.outcome == FtpReply::Cancelled)
            return lastMade;
    }
    const FtpReply again = runOne({ FtpCommand::ChangeFolder, folder, {}, {} });
    // The folder could not be made: the server's reason is the refusal of the deepest MKD
    // (the levels above it may exist already), not what the change into it said afterwards.
    if (!again.ok() && again.outcome == FtpReply::Refused && lastMade.outcome == FtpReply::Refused)
        return lastMade;
    return again;
}

FtpPublisher::Result FtpPublisher::finish(Result r, const QString &cancelledStatus, Step step)
{
    r.cancelled = m_cancel;
    r.ok = r.problems.isEmpty() && !r.cancelled;
    r.status = r.cancelled ? cancelledStatus : outcomeStatus(r, step);
    emit statusChanged(r.status);
    m_running = false;
    return r;
}

void FtpPublisher::addItem(FtpFolderKind kind, const QString &name)
{
    for (const ListItem &item : m_items[int(kind)])
        if (item.name == name)
            return;
    m_items[int(kind)].append({ name, false });
}

void FtpPublisher::addItems(FtpFolderKind kind, const QSet<QString> &names)
{
    QList<ListItem> &items = m_items[int(kind)];
    QSet<QString> shown;
    shown.reserve(items.size());
    for (const ListItem &item : std::as_const(items))
        shown << item.name;
    for (const QString &name : names)
        if (!shown.contains(name))
            items.append({ name, false });
}

FtpPublisher::Result FtpPublisher::fail(Result r, const QString &reason, int message)
{
    r.ok = false;
    r.reason = printableName(reason);
    r.message = message;
    r.cancelled = r.cancelled || m_cancel;
    r.status = QStringLiteral("Problem: ")
        + (message == loginRefusedMessage ? uiText(QStringLiteral("Anmeldung abgelehnt: "), QStringLiteral("Login refused: ")) : QString()) + r.reason;
    emit statusChanged(r.status);
    return r;
}

bool FtpPublisher::listingFailed(FtpFolderKind kind, FtpReply reply, Result *result)
{
    if (reply.outcome == FtpReply::Cancelled && reply.text.isEmpty())
        reply.text = uiText(QStringLiteral("abgebrochen"), QStringLiteral("cancelled"));
    // A server that cannot be reached is named with the reason (message 36); a refused login
    // is said to be one, with the server's reply (message 380); a server that refused
    // names the folder and its reply (message 35); a server with too many connections says so
    // with its reply (message 382).
    if (reply.serverBusy)
        *result = fail(*result, reply.text, serverBusyMessage);
    else if (reply.outcome == FtpReply::ConnectionLost)
        *result = fail(*result, m_access.serverText() + QStringLiteral(" (") + reply.text + u')', 36);
    else if (isLoginRefusal(reply))
        *result = fail(*result, reply.text, loginRefusedMessage);
    else
        *result = fail(*result, m_config.folder(kind) + QStringLiteral(": ") + reply.text, 35);
    return false;
}

bool FtpPublisher::listFolder(FtpFolderKind kind, QList<LocalFile> *files, Result *result)
{
    const QString folder = m_config.folder(kind);
    m_folderOk[int(kind)] = false;
    const FtpReply entered = enterFolder(folder);
    if (!entered.ok())
        return listingFailed(kind, entered, result);
    const FtpReply listed = runOne({ FtpCommand::List, folder, {}, {} });
    if (!listed.ok())
        return listingFailed(kind, listed, result);
    return takeListing(kind, listed, files, result);
}

bool FtpPublisher::takeListing(FtpFolderKind kind, const FtpReply &listed, QList<LocalFile> *files, Result *result)
{
    const int i = int(kind);
    m_folderOk[i] = false;
    const Listing listing = parseListing(listed.listing, listed.listingForm);
    for (const QString &bad : listing.refused)
        result->refused << serverPath(kind, printableName(bad));
    for (const QString &line : listing.unreadable)
        result->unreadable << serverPath(kind, QString()) + QStringLiteral(": ") + printableName(line);
    ServerFolder &server = m_server[i];
    server = {};
    // What interrupted uploads left under their temporary names is no file of the site.
    QStringList names;
    names.reserve(listing.files.size());
    for (const QString &name : listing.files)
        (isTemporaryUploadName(name) ? server.temporaries : server.listed) << name;
    for (const QString &name : listing.files)
        if (!isTemporaryUploadName(name))
            names << name;
    server.sizes = listing.sizes;
    server.times = listing.times;
    server.confirmed = m_confirmedAtConnect[i];
    fillHashes(files, kind, server, &m_hashes);
    QString error;
    if (!recordListing(m_config, kind, target(kind), names, *files, &server, &m_items[i], &error)) {
        *result = fail(*result, error, 0);
        return false;
    }
    m_folderOk[i] = true;
    emit itemsChanged(kind);
    return true;
}

FtpPublisher::Result FtpPublisher::connectServer() { return connectAndList(false); }

QList<LocalFile> FtpPublisher::cornersToSend(const QList<LocalFile> &files) const
{
    QHash<QString, int> perName;
    for (const LocalFile &f : files)
        if (f.folder == FtpFolderKind::Vok)
            ++perName[f.serverName.toLower()];
    QList<LocalFile> corners;
    for (const LocalFile &f : files)
        if (f.folder == FtpFolderKind::Vok && f.problem.isEmpty() && isCornerPicture(f.serverName)
            && perName.value(f.serverName.toLower()) == 1
            && !m_confirmedAtConnect[int(FtpFolderKind::Vok)].contains(f.serverName))
            corners << f;
    return corners;
}

FtpPublisher::Result FtpPublisher::connectAndList(bool sendCorners)
{
    Result r;
    // A view of a project publishes nothing: every step records what the server holds.
    // Every other step connects first, so this keeps them all from the server.
    if (projectReadOnly()) {
        m_session.reset();
        m_folderOk[0] = m_folderOk[1] = false;
        return fail(r, readOnlyRefusalText(), projectViewMessage);
    }
    m_sentAtConnect.clear();
    m_cancel = false;
    m_running = true;
    m_session.reset();
    m_folderOk[0] = m_folderOk[1] = false;
    for (auto &items : m_items)
        items.clear();
    emit itemsChanged(FtpFolderKind::Html);
    emit itemsChanged(FtpFolderKind::Vok);
    emit progressChanged(1, 6);
    emit statusChanged(uiText(QStringLiteral("FTP: Verbindung wird hergestellt"), QStringLiteral("FTP: connecting")));
    // Both folders are listed in one go (a listing enters its folder first) while the local
    // files are read; the picture folder last, where an upload's corner pictures go next. A
    // folder that could not be listed so, because it is missing or the connection was lost,
    // is then entered, made where needed and listed on its own.
    FtpReply listed[2];
    QList<LocalFile> files;
    QString error;
    bool localRead = false;
    runBatch({ { FtpCommand::List, m_config.folder(FtpFolderKind::Html), {}, {} },
               { FtpCommand::List, m_config.folder(FtpFolderKind::Vok), {}, {} } },
             [&](int index, const FtpReply &reply) {
                 listed[int(index == 0 ? FtpFolderKind::Html : FtpFolderKind::Vok)] = reply;
                 if (index == 0) {
                     emit statusChanged(uiText(QStringLiteral("FTP: Bildverzeichnis wird eingelesen"), QStringLiteral("FTP: reading the picture folder")));
                     emit progressChanged(4, 6);
                 }
             },
             {},
             [&] {
                 emit statusChanged(uiText(QStringLiteral("FTP: HTML-Verzeichnis wird eingelesen"), QStringLiteral("FTP: reading the HTML folder")));
                 emit progressChanged(2, 6);
                 // The confirmations are read while the files are looked at.
                 localRead = readLocalFiles(m_config, &files, &error, [&] {
                     for (FtpFolderKind kind : { FtpFolderKind::Html, FtpFolderKind::Vok })
                         m_confirmedAtConnect[int(kind)] = confirmedUploads(target(kind));
                 });
                 if (!localRead)
                     return;
                 // What changed locally since the last upload needs no listing to be known;
                 // confirmations it made useless are dropped while the server answers.
                 for (const ConfirmedFiles &confirmed : m_confirmedAtConnect)
                     for (const ConfirmedFile &c : confirmed)
                         if (c.identity.size >= 0)
                             m_hashes.insert(c.identity, c.hash);
                 localRead = refreshConfirmations(target(FtpFolderKind::Html), target(FtpFolderKind::Vok), &files,
                                                  m_confirmedAtConnect, &m_hashes, &error);
             });
    if (!localRead) {
        m_running = false;
        return fail(r, error, 0);
    }
    bool pausedForBusy = false; // a busy server is tried once more after a pause
    auto takeListings = [&] {
        for (FtpFolderKind kind : { FtpFolderKind::Html, FtpFolderKind::Vok }) {
            const FtpReply &reply = listed[int(kind)];
            bool ok = false;
            if (reply.ok())
                ok = takeListing(kind, reply, &files, &r);
            else if (isLoginEnd(reply) || reply.outcome == FtpReply::LocalError || m_cancel)
                ok = listingFailed(kind, reply, &r); // entering the folder again would not change that
            else if (reply.serverBusy && !std::exchange(pausedForBusy, true) && !pause(1))
                ok = listingFailed(kind, reply, &r); // cancelled during the pause before the one more try
            else
                ok = listFolder(kind, &files, &r);
            if (!ok) {
                if (kind == FtpFolderKind::Html) {
                    // Without the site folder nothing is done in the picture folder either.
                    m_folderOk[int(FtpFolderKind::Vok)] = false;
                    m_items[int(FtpFolderKind::Vok)].clear();
                    emit itemsChanged(FtpFolderKind::Vok);
                }
                return false;
            }
        }
        return true;
    };
    bool taken = false;
    // An upload sends the corner pictures whose present content the server never confirmed (a
    // run drew them anew), which go whatever the listings say, while the listings are taken;
    // only into folders that were both listed.
    const QList<LocalFile> corners = sendCorners && listed[0].ok() && listed[1].ok() && !m_cancel
        ? cornersToSend(files)
        : QList<LocalFile>();
    if (corners.isEmpty()) {
        taken = takeListings();
    } else {
        QList<FtpCommand> commands;
        for (const LocalFile &f : corners)
            commands << FtpCommand { FtpCommand::Upload, m_config.folder(f.folder), f.serverName, f.diskPath,
                                     temporaryUploadName(f.serverName) };
        QList<FtpReply> replies(corners.size());
        runBatch(commands, [&](int i, const FtpReply &reply) { replies[i] = reply; }, {},
                 [&] { taken = takeListings(); });
        for (int i = 0; i < corners.size(); ++i) {
            m_sentAtConnect << std::make_pair(corners.at(i), replies.at(i));
            if (replies.at(i).ok())
                m_server[int(FtpFolderKind::Vok)].temporaries.remove(temporaryUploadName(corners.at(i).serverName));
        }
    }
    if (!taken) {
        m_running = false;
        return r;
    }
    emit progressChanged(6, 6);
    m_connectFiles = std::move(files);
    r.ok = true;
    r.status = uiText(QStringLiteral("FTP: Verbindung hergestellt!"), QStringLiteral("FTP: connected!"));
    if (!r.refused.isEmpty())
        r.status += uiText(QStringLiteral(" Abgelehnte Namen auf dem Server: "), QStringLiteral(" Names refused on the server: ")) + QString::number(r.refused.size());
    if (!r.unreadable.isEmpty())
        r.notes << unreadableNote(r.unreadable);
    if (!session().busyReply().isEmpty())
        r.notes << busyNote(session().busyReply());
    emit statusChanged(r.status);
    m_running = false;
    return r;
}

UploadPlan FtpPublisher::plan(bool allFiles, Result *connectResult) { return plan(allFiles, connectResult, false); }

UploadPlan FtpPublisher::plan(bool allFiles, Result *connectResult, bool sendCorners)
{
    QList<LocalFile> files;
    if (!isConnected()) {
        const Result c = connectAndList(sendCorners);
        if (connectResult)
            *connectResult = c;
        if (!isConnected())
            return {};
        files = std::move(m_connectFiles); // read a moment ago
    } else {
        QString error;
        if (!readLocalFiles(m_config, &files, &error)) {
            UploadPlan p;
            p.problems << error;
            return p;
        }
        for (FtpFolderKind kind : { FtpFolderKind::Html, FtpFolderKind::Vok })
            fillHashes(&files, kind, m_server[int(kind)], &m_hashes);
    }
    m_connectFiles.clear();
    UploadPlan p = planUpload(files, m_server[0], m_server[1], allFiles);
    if (!m_folderOk[1]) {
        // The picture folder could not be entered: nothing is sent anywhere else instead.
        QList<LocalFile> pages;
        for (const LocalFile &f : p.send) {
            if (f.folder == FtpFolderKind::Vok)
                p.problems << f.serverName + uiText(QStringLiteral(": das Bildverzeichnis ist nicht erreichbar"), QStringLiteral(": the picture folder cannot be reached"));
            else
                pages << f;
        }
        p.send = pages;
    }
    return p;
}

void FtpPublisher::removeTemporaries(Result *result)
{
    QList<FtpCommand> commands;
    QList<FtpFolderKind> kinds;
    for (FtpFolderKind kind : { FtpFolderKind::Html, FtpFolderKind::Vok }) {
        if (!m_folderOk[int(kind)])
            continue;
        for (const QString &name : std::as_const(m_server[int(kind)].temporaries)) {
            commands << FtpCommand { FtpCommand::Delete, m_config.folder(kind), name, {}, {} };
            kinds << kind;
        }
    }
    if (commands.isEmpty())
        return;
    runBatch(commands, [&](int i, const FtpReply &reply) {
        if (reply.ok())
            m_server[int(kinds.at(i))].temporaries.remove(commands.at(i).name);
        else if (reply.outcome == FtpReply::Refused)
            result->problems << commands.at(i).name + QStringLiteral(": ") + reply.text;
    });
}

FtpPublisher::Result FtpPublisher::upload(bool allFiles)
{
    Result r;
    Result connected;
    connected.ok = true;
    const bool wasConnected = isConnected();
    const UploadPlan p = plan(allFiles, &connected, true);
    // A cancel given while this upload connected stops it; one left from before does not.
    if (wasConnected)
        m_cancel = false;
    if (!isConnected())
        return connected;
    m_running = true;
    r.problems = connected.problems + p.problems;
    for (const QString &name : connected.refused)
        r.problems << uiText(QStringLiteral("Name auf dem Server nicht verwendbar: "), QStringLiteral("Name on the server cannot be used: ")) + name;
    if (!connected.ok)
        r.problems.prepend(connected.reason);
    if (!connected.unreadable.isEmpty())
        r.notes << unreadableNote(connected.unreadable);
    r.planned = int(p.send.size());
    emit statusChanged(uiText(QStringLiteral("FTP: HTML-Dateien werden übertragen!"), QStringLiteral("FTP: uploading HTML files!")));
    // The bar goes by bytes; the status names the file being sent.
    UploadProgress progress(p.send);
    int shown = -1;
    auto showProgress = [&](qint64 inFlight) {
        const int value = progress.value(inFlight);
        if (value != shown)
            emit progressChanged(shown = value, progress.maximum());
    };
    showProgress(0);
    removeTemporaries(&r);
    const QString htmlTarget = target(FtpFolderKind::Html);
    const QString vokTarget = target(FtpFolderKind::Vok);
    // Files whose confirmation still holds ("Alle Dateien") lose it before they go.
    QList<LocalFile> confirmed;
    for (const LocalFile &f : p.send)
        if (m_server[int(f.folder)].confirmed.contains(f.serverName))
            confirmed << f;
    QString error;
    if (!confirmed.isEmpty() && !dropConfirmations(htmlTarget, vokTarget, confirmed, &error)) {
        // An old confirmation could outlive an interrupted transfer: nothing is sent.
        r.problems << uiText(QStringLiteral("Projekt: "), QStringLiteral("Project: ")) + error;
        return finish(r, uiText(QStringLiteral("FTP: Die Übertragung wurde abgebrochen!"), QStringLiteral("FTP: the upload was cancelled!")), Step::Upload);
    }
    for (const LocalFile &f : std::as_const(confirmed))
        m_server[int(f.folder)].confirmed.remove(f.serverName);
    // Each confirmation is written soon after its file completed, a few in one transaction,
    // so that an upload that is killed loses none of the files the server took.
    QList<ConfirmedUpload> pending;
    QElapsedTimer pendingSince;
    auto writePending = [&] {
        QString e;
        if (pending.isEmpty())
            return;
        if (!recordUploads(m_config, htmlTarget, vokTarget, pending, &e))
            r.problems << uiText(QStringLiteral("Projekt: "), QStringLiteral("Project: ")) + e;
        pending.clear();
    };
    // The files the server confirmed without their listing facts, which their folder's listing
    // gives at the end, by folder.
    QStringList unlisted[2];
    // The corner pictures go last: the confirmations of what came before them are written while
    // they go.
    QList<LocalFile> remaining = p.send;
    std::stable_partition(remaining.begin(), remaining.end(),
                          [](const LocalFile &f) { return !isCornerPicture(f.serverName); });
    bool askFacts[2];
    for (FtpFolderKind kind : { FtpFolderKind::Html, FtpFolderKind::Vok })
        askFacts[int(kind)] = factsWithRenames(std::count_if(remaining.begin(), remaining.end(), [&](const LocalFile &f) {
                                                   return f.folder == kind;
                                               }),
                                               m_server[int(kind)].listed.size());
    QStringList direct; // the files the server did not let be renamed, written under their names
    // What the server confirmed of a file: true when it arrived.
    auto arrived = [&](const LocalFile &f, const FtpReply &reply) {
        if (reply.writtenDirectly)
            direct << printableName(f.serverName);
        if (reply.ok()) {
            if (pending.isEmpty())
                pendingSince.start();
            const QString hash = QString::fromLatin1(reply.sentHash);
            ServerFolder &server = m_server[int(f.folder)];
            // What the server told of the file with its rename, as its listing gives it.
            const EntryFacts facts = entryFacts(reply.facts);
            pending << ConfirmedUpload { f.folder, f.serverName, hash, f.rowId, f.identity,
                                         server.listed.contains(f.serverName), facts.size, facts.time };
            server.listed << f.serverName;
            server.sizes.insert(f.serverName, facts.size >= 0 ? facts.size : f.identity.size);
            if (facts.time.isEmpty())
                server.times.remove(f.serverName);
            else
                server.times.insert(f.serverName, facts.time);
            server.confirmed.insert(f.serverName, { hash, f.identity, facts.size, facts.time });
            if (!facts.known)
                unlisted[int(f.folder)] << f.serverName;
            ++r.done;
            progress.confirm(f);
            showProgress(0);
        }
        emit statusChanged(fileStatus(f.serverName, reply));
        return reply.ok();
    };
    // The corner pictures that went while the connect took the listings; the others go again.
    for (const auto &[f, reply] : std::as_const(m_sentAtConnect)) {
        const auto at = std::find_if(remaining.begin(), remaining.end(), [&](const LocalFile &planned) {
            return planned.folder == f.folder && planned.serverName == f.serverName;
        });
        if (reply.ok() && at != remaining.end()) {
            remaining.erase(at);
            arrived(f, reply);
        }
    }
    m_sentAtConnect.clear();
    QHash<QString, int> losses; // connection losses while a file was sent, by folder and name
    QString lostReason;
    int idleRounds = 0; // rounds in a row in which no file arrived
    while (!remaining.isEmpty()) {
        QList<FtpCommand> commands;
        for (const LocalFile &f : remaining)
            commands << FtpCommand { FtpCommand::Upload, m_config.folder(f.folder), f.serverName, f.diskPath,
                                     temporaryUploadName(f.serverName),
                                     askFacts[int(f.folder)] };
        QList<FtpReply> replies(remaining.size());
        bool progressed = false;
        runBatch(commands, [&](int i, const FtpReply &reply) {
            replies[i] = reply;
            progressed = arrived(remaining.at(i), reply) || progressed;
        }, [&, announced = QList<int>()](const QList<int> &running, const QList<qint64> &sent) mutable {
            bool cornersRunning = false, onlyCorners = true;
            for (int index : running) {
                if (index < 0)
                    continue;
                cornersRunning = true;
                onlyCorners = onlyCorners && isCornerPicture(remaining.at(index).serverName);
            }
            // Written while the corner pictures go, so that nothing is left to write at the end.
            if (!pending.isEmpty() && (pendingSince.elapsed() >= kConfirmEveryMs || (cornersRunning && onlyCorners)))
                writePending();
            qint64 inFlight = 0;
            announced.resize(running.size(), -1);
            for (int c = 0; c < running.size(); ++c) {
                if (running.at(c) < 0)
                    continue;
                const LocalFile &f = remaining.at(running.at(c));
                inFlight += qMin(sent.value(c), progress.size(f));
                if (announced.at(c) != running.at(c)) {
                    announced[c] = running.at(c);
                    emit statusChanged(sendingStatus(f.serverName));
                }
            }
            showProgress(inFlight);
        });
        writePending();
        QList<LocalFile> again;
        for (int i = 0; i < remaining.size(); ++i) {
            const FtpReply &reply = replies.at(i);
            const LocalFile &f = remaining.at(i);
            if (reply.ok())
                continue;
            // Commands a lost connection kept from running come back Cancelled without a text.
            const bool notRun = reply.outcome == FtpReply::Cancelled && reply.text.isEmpty();
            if (reply.outcome == FtpReply::ConnectionLost || isTransient(commands.at(i), reply)) {
                if (!reply.text.isEmpty())
                    lostReason = reply.text;
                // A file that loses the connection (or is refused for now) every time is given
                // up after its retries, with its own reply; the files after it go on.
                if (++losses[QString::number(int(f.folder)) + u'/' + f.serverName] > kReconnects)
                    r.problems << f.serverName + QStringLiteral(": ") + reply.text;
                else
                    again << f;
            } else if (notRun && !m_cancel) {
                again << f;
            } else if (notRun) {
                r.problems << notSent(f.serverName);
            } else if (reply.outcome == FtpReply::Cancelled) {
                r.problems << (m_cancel ? notSent(f.serverName)
                                        : f.serverName + uiText(QStringLiteral(": übersprungen, nicht übertragen"), QStringLiteral(": skipped, not uploaded")));
            } else {
                r.problems << f.serverName + QStringLiteral(": ") + reply.text;
            }
        }
        remaining = again;
        if (m_cancel) {
            for (const LocalFile &f : remaining)
                r.problems << notSent(f.serverName);
            break;
        }
        if (remaining.isEmpty())
            break;
        // Files arrived in this round: the connection simply closed, and the rest goes again at
        // once; a round in which none arrived waits a second before the next.
        idleRounds = progressed ? 0 : idleRounds + 1;
        if (idleRounds > kReconnects || !pause(qMax(1, idleRounds), idleRounds > 0)) {
            for (const LocalFile &f : remaining)
                r.problems << f.serverName + QStringLiteral(": ") + lostReason;
            break;
        }
    }
    recordFactsOfSent(unlisted, &r);
    if (m_session && !m_session->busyReply().isEmpty())
        r.notes << busyNote(m_session->busyReply());
    if (!direct.isEmpty())
        r.notes << directNote(direct);
    for (FtpFolderKind kind : { FtpFolderKind::Html, FtpFolderKind::Vok }) {
        addItems(kind, m_server[int(kind)].listed);
        emit itemsChanged(kind);
    }
    if (m_cancel)
        r.problems << uiText(QStringLiteral("Die Übertragung wurde abgebrochen: %1 von %2 Dateien übertragen."),
                             QStringLiteral("The upload was cancelled: %1 of %2 files uploaded."))
                          .arg(r.done)
                          .arg(r.planned);
    return finish(r, uiText(QStringLiteral("FTP: Die Übertragung wurde abgebrochen!"), QStringLiteral("FTP: the upload was cancelled!")), Step::Upload);
}

void FtpPublisher::recordFactsOfSent(const QStringList sent[2], Result *result)
{
    QList<FtpCommand> commands;
    QList<FtpFolderKind> kinds;
    for (FtpFolderKind kind : { FtpFolderKind::Html, FtpFolderKind::Vok })
        if (!sent[int(kind)].isEmpty() && m_folderOk[int(kind)]) {
            commands << FtpCommand { FtpCommand::List, m_config.folder(kind), {}, {} };
            kinds << kind;
        }
    if (commands.isEmpty() || m_cancel)
        return;
    QList<std::pair<FtpFolderKind, Listing>> listed;
    runBatch(commands, [&](int i, const FtpReply &reply) {
        // Without the listing the facts stay unknown until the next connect lists the folder.
        if (reply.ok())
            listed.append({ kinds.at(i), parseListing(reply.listing, reply.listingForm) });
    });
    QList<FolderFacts> facts;
    for (const auto &[kind, listing] : std::as_const(listed))
        facts.append({ target(kind), listing.sizes, listing.times, sent[int(kind)] });
    QString error;
    if (!recordServerFacts(facts, &error)) {
        result->problems << uiText(QStringLiteral("Projekt: "), QStringLiteral("Project: ")) + error;
        return;
    }
    for (const auto &[kind, listing] : std::as_const(listed)) {
        ServerFolder &server = m_server[int(kind)];
        for (const QString &name : sent[int(kind)]) {
            const auto confirmed = server.confirmed.find(name);
            if (confirmed == server.confirmed.end())
                continue;
            if (const auto size = listing.sizes.constFind(name); size != listing.sizes.cend()) {
                server.sizes.insert(name, size.value());
                if (confirmed->serverSize < 0)
                    confirmed->serverSize = size.value();
            }
            if (const auto time = listing.times.constFind(name); time != listing.times.cend()) {
                server.times.insert(name, time.value());
                if (confirmed->serverTime.isEmpty())
                    confirmed->serverTime = time.value();
            }
        }
    }
}

FtpPublisher::Result FtpPublisher::deleteFiles(FtpFolderKind kind, const QStringList &names)
{
    Result r;
    m_cancel = false;
    const int i = int(kind);
    if (!m_folderOk[i])
        return fail(r, m_config.folder(kind) + uiText(QStringLiteral(": keine Verbindung zu diesem Verzeichnis"), QStringLiteral(": no connection to this folder")), 35);
    m_running = true;
    r.planned = int(names.size());
    emit progressChanged(0, qMax(1, r.planned));
    emit statusChanged(uiText(QStringLiteral("FTP: Dateien werden gelöscht!"), QStringLiteral("FTP: deleting files!")));
    QList<FtpCommand> commands;
    QStringList sendable;
    for (const QString &name : names) {
        if (!isBareFileName(name)) {
            r.problems << printableName(name + QStringLiteral(": ") + bareFileNameProblem(name, AktSprache));
            continue;
        }
        sendable << name;
        commands << FtpCommand { FtpCommand::Delete, m_config.folder(kind), name, {} };
    }
    QStringList deleted;
    QList<FtpReply> replies(commands.size());
    runBatch(commands, [&](int index, const FtpReply &reply) {
        replies[index] = reply;
        if (reply.ok())
            deleted << sendable.at(index);
        emit progressChanged(int(deleted.size()), qMax(1, r.planned));
    });
    for (int k = 0; k < replies.size(); ++k)
        if (!replies.at(k).ok())
            r.problems << printableName(sendable.at(k)) + QStringLiteral(": ")
                    + (replies.at(k).text.isEmpty() ? uiText(QStringLiteral("nicht ausgeführt"), QStringLiteral("not carried out")) : replies.at(k).text);
    QString error;
    if (!deleted.isEmpty() && !recordDeletions(m_config, kind, target(kind), deleted, &error))
        r.problems << uiText(QStringLiteral("Projekt: "), QStringLiteral("Project: ")) + error;
    // One pass over the list, whatever the number of names deleted.
    const QSet<QString> gone(deleted.cbegin(), deleted.cend());
    QList<ListItem> &items = m_items[i];
    items.removeIf([&](const ListItem &item) { return gone.contains(item.name); });
    for (const QString &name : deleted) {
        m_server[i].listed.remove(name);
        m_server[i].confirmed.remove(name);
    }
    emit itemsChanged(kind);
    r.done = int(deleted.size());
    return finish(r, uiText(QStringLiteral("FTP: Das Löschen wurde abgebrochen!"), QStringLiteral("FTP: the deletion was cancelled!")), Step::Delete);
}

FtpPublisher::Result FtpPublisher::uploadSingle(FtpFolderKind kind, const QString &localPath)
{
    Result r;
    QString folder, name, extension;
    SplitPath(localPath, folder, name, extension);
    const QString serverName = name.toLower() + (extension.isEmpty() ? QString() : u'.' + extension.toLower());
    if (!isBareFileName(serverName)) {
        r.problems << printableName(serverName + QStringLiteral(": ") + bareFileNameProblem(serverName, AktSprache));
        return r;
    }
    if (!isConnected()) {
        const Result c = connectServer();
        if (!isConnected())
            return c;
    }
    m_cancel = false;
    const int i = int(kind);
    if (!m_folderOk[i])
        return fail(r, m_config.folder(kind) + uiText(QStringLiteral(": keine Verbindung zu diesem Verzeichnis"), QStringLiteral(": no connection to this folder")), 35);
    m_running = true;
    r.planned = 1;
    emit progressChanged(1, 3);
    const FtpReply reply =
        runOne({ FtpCommand::Upload, m_config.folder(kind), serverName, localPath, temporaryUploadName(serverName) });
    emit progressChanged(3, 3);
    if (reply.writtenDirectly)
        r.notes << directNote({ printableName(serverName) });
    if (reply.ok()) {
        r.done = 1;
        addItem(kind, serverName);
        m_server[i].listed << serverName;
        emit itemsChanged(kind);
    } else {
        r.problems << serverName + QStringLiteral(": ") + reply.text;
    }
    r.cancelled = m_cancel;
    r.ok = reply.ok();
    r.status = reply.ok() ? uiText(QStringLiteral("Fertig!"), QStringLiteral("Done!")) : QStringLiteral("Problem: ") + reply.text;
    emit statusChanged(r.status);
    m_running = false;
    return r;
}
