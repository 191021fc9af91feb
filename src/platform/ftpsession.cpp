#include "ftpsession.h"

#include "sha256.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct CurlGlobal
{
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void ensureCurl()
{
    static CurlGlobal global;
    (void)global;
}

bool isHostChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'
        || c == u'-' || c == u'_';
}

// The folder's segments; absolute when it begins with "/".
QStringList segments(const QString &folder, bool *absolute)
{
    const QString f = folder.trimmed();
    *absolute = f.startsWith(u'/');
    return f.split(u'/', Qt::SkipEmptyParts);
}

QByteArray encodedFolderPath(const QString &folder)
{
    bool absolute = false;
    const QStringList parts = segments(folder, &absolute);
    QByteArray path = absolute ? QByteArrayLiteral("/%2F") : QByteArrayLiteral("/");
    for (const QString &p : parts)
        path += QUrl::toPercentEncoding(p) + '/';
    if (absolute && parts.isEmpty())
        path += '/';
    return path;
}

// The folder above folder and the last segment; false for the login folder or the root.
bool splitLast(const QString &folder, QString *parent, QString *last)
{
    bool absolute = false;
    QStringList parts = segments(folder, &absolute);
    if (parts.isEmpty())
        return false;
    *last = parts.takeLast();
    *parent = (absolute ? QStringLiteral("/") : QString()) + parts.join(u'/');
    return true;
}

// A reply that says the server does not know or does not carry out a command at all (unlike
// 4xx or 550, which refuse it for this folder or this moment).
bool isUnknownCommandReply(int code)
{
    return code == 500 || code == 501 || code == 502 || code == 504;
}

// How a session's uploads reach their name: renamed from the temporary name over the
// target, renamed after the target was deleted, or written under the name directly.
enum RenameMode { RenameOver, DeleteThenRename, NoRename };

// The port of the peer of a socket, -1 when it has none.
int peerPort(curl_socket_t socket)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (getpeername(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return -1;
}

// A reply for a message: a name the server echoes in it cannot bring a line break or another
// control character along.
QString printableReply(const QByteArray &reply)
{
    QString text = QString::fromUtf8(reply);
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return text;
}

// The last final reply line ("ddd text") among the complete lines of data; "" when none.
QByteArray lastFinalReply(const QByteArray &data)
{
    QByteArray last;
    QList<QByteArray> lines = data.split('\n');
    lines.removeLast(); // not ended by a line break (or empty)
    for (const QByteArray &line : lines) {
        const QByteArray l = line.trimmed();
        if (l.size() >= 4 && std::isdigit(uchar(l[0])) && std::isdigit(uchar(l[1])) && std::isdigit(uchar(l[2]))
            && l[3] == ' ')
            last = l;
    }
    return last;
}

// The server's last reply on a control connection that is about to be closed, waiting up to
// waitMs for it; "" when none came (the server is gone or silent).
QByteArray lastReplyBeforeClose(curl_socket_t socket, int waitMs)
{
    QByteArray received;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (lastFinalReply(received).isEmpty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p { socket, POLLIN, 0 };
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
            break;
        char buffer[1024];
        const ssize_t got = recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0)
            break;
        received.append(buffer, got);
    }
    return lastFinalReply(received);
}

FtpReply::Outcome outcomeOf(CURLcode code, int replyCode)
{
    if (replyCode == 421)
        return FtpReply::ConnectionLost;
    switch (code) {
    case CURLE_OK:
        return FtpReply::Done;
    case CURLE_ABORTED_BY_CALLBACK:
        return FtpReply::Cancelled;
    case CURLE_READ_ERROR:
    case CURLE_FILE_COULDNT_READ_FILE:
        return FtpReply::LocalError;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return FtpReply::ConnectionLost;
    default:
        return FtpReply::Refused;
    }
}

} // namespace

bool FtpAccess::setServer(const QString &server)
{
    QString s = server.trimmed();
    if (s.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        s = s.mid(6);
    while (s.endsWith(u'/'))
        s.chop(1);
    QString h = s;
    int p = 21;
    if (s.startsWith(u'[')) {
        const int close = s.indexOf(u']');
        if (close < 0)
            return false;
        h = s.mid(1, close - 1);
        const QString rest = s.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return false;
            bool ok = false;
            p = rest.mid(1).toInt(&ok);
            if (!ok)
                return false;
        }
        for (QChar c : h)
            if (!(c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f') || c == u':' || c == u'.'))
                return false;
    } else {
        const int colon = s.lastIndexOf(u':');
        if (colon >= 0) {
            bool ok = false;
            p = s.mid(colon + 1).toInt(&ok);
            if (!ok)
                return false;
            h = s.left(colon);
        }
        h = QString::fromLatin1(QUrl::toAce(h));
        for (QChar c : h)
            if (!isHostChar(c))
                return false;
    }
    if (h.isEmpty() || p <= 0 || p > 65535)
        return false;
    host = h;
    port = p;
    return true;
}

QString FtpAccess::serverText() const
{
    return (host.contains(u':') ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

QByteArray FtpSession::url(const FtpAccess &access, const QString &folder, const QString &name)
{
    QByteArray u = "ftp://" + access.serverText().toUtf8() + encodedFolderPath(folder);
    if (!name.isEmpty())
        u += QUrl::toPercentEncoding(name);
    return u;
}

bool FtpSession::fitsCommandLine(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'\r') && !name.contains(u'\n') && !name.contains(QChar(0));
}

struct FtpSession::Shared
{
    FtpAccess access;
    std::mutex m;
    std::condition_variable work;
    std::condition_variable done;
    QList<FtpCommand> commands;
    QList<FtpReply> replies;
    QList<std::pair<int, FtpReply>> finished;
    QList<int> runningIndex; // per connection
    std::unique_ptr<std::atomic<qint64>[]> sentBytes; // per connection: of the running upload
    int next = 0;
    int active = 0; // connections still working on the batch
    int generation = 0;
    bool running = false;
    bool quit = false;
    std::atomic<bool> cancelled { false };
    std::atomic<int> cancelIndex { -1 };
    std::atomic<bool> mlsdRefused { false }; // asked once per session, then LIST only
    std::atomic<int> renameMode { RenameOver }; // lowered once per session when refused
    QString entryPath;
};

struct FtpSession::Worker
{
    Worker(std::shared_ptr<Shared> shared, int number) : s(std::move(shared)), n(number)
    {
        thread = std::thread([this] { loop(); });
    }
    ~Worker()
    {
        if (thread.joinable())
            thread.join();
    }

    std::shared_ptr<Shared> s;
    int n;
    std::thread thread;
    CURL *curl = nullptr;
    CURLM *multi = nullptr; // holds the connection between the commands

    // Per command.
    int index = -1;
    QByteArray lastReply;
    QList<int> replyCodes; // the codes of the command's final reply lines, in order
    QByteArray body;
    int file = -1; // the local file of the running upload
    int readError = 0;
    Sha256 *hash = nullptr;
    bool readFailed = false;
    bool uploading = false;
    const char *errorText = nullptr; // libcurl's error buffer of the command
    QByteArray replyAtClose;         // the server's last reply read from a closing control connection

    static size_t onHeader(char *data, size_t size, size_t count, void *self)
    {
        auto *w = static_cast<Worker *>(self);
        QByteArray line(data, qsizetype(size * count));
        line = line.trimmed();
        if (line.size() >= 3 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1]))
            && std::isdigit(uchar(line[2]))) {
            w->lastReply = line;
            if (line.size() == 3 || line[3] == ' ')
                w->replyCodes << line.left(3).toInt();
        }
        return size * count;
    }
    static size_t onWrite(char *data, size_t size, size_t count, void *self)
    {
        static_cast<Worker *>(self)->body.append(data, qsizetype(size * count));
        return size * count;
    }
    static size_t onRead(char *buffer, size_t size, size_t count, void *self)
    {
        auto *w = static_cast<Worker *>(self);
        ssize_t got;
        do
            got = ::read(w->file, buffer, size * count);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            w->readFailed = true;
            w->readError = errno;
            return CURL_READFUNC_ABORT;
        }
        w->hash->addData(buffer, got);
        w->s->sentBytes[w->n] += got;
        return size_t(got);
    }
    // An upload whose data connection broke ends with libcurl closing the control connection
    // without reading the server's reply (a full disk answers 426 there): it is read first.
    static int onCloseSocket(void *self, curl_socket_t socket)
    {
        auto *w = static_cast<Worker *>(self);
        if (w->uploading && w->errorText && w->errorText[0] && peerPort(socket) == w->s->access.port)
            w->replyAtClose = lastReplyBeforeClose(socket, 1000);
        return ::close(socket);
    }
    static int onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto *w = static_cast<Worker *>(self);
        return (w->s->cancelled.load() || w->s->cancelIndex.load() == w->index) ? 1 : 0;
    }

    void loop()
    {
        ensureCurl();
        curl = curl_easy_init();
        multi = curl_multi_init();
        int seen = 0;
        for (;;) {
            {
                std::unique_lock lock(s->m);
                s->work.wait(lock, [&] { return s->quit || (s->running && s->generation != seen); });
                if (s->quit)
                    break;
                seen = s->generation;
            }
            runBatch();
        }
        if (curl)
            curl_easy_cleanup(curl);
        if (multi)
            curl_multi_cleanup(multi);
    }

    // Runs the transfer on the worker's own multi handle. After the server's passive-mode reply
    // the library sets up the data connection only when it is driven again, and would sleep on
    // its one-second timer first; so after every event it is driven again at once, and the wait
    // grows from 1 to 50 ms only while nothing happens.
    CURLcode transfer()
    {
        if (curl_multi_add_handle(multi, curl) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode result = CURLE_OK;
        int running = 1;
        int wait = 0;
        while (running) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (!running)
                break;
            int events = 0;
            curl_multi_poll(multi, nullptr, 0, wait, &events);
            wait = events > 0 ? 0 : qBound(1, wait * 2, 50);
        }
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &queued))
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                result = message->data.result;
        curl_multi_remove_handle(multi, curl);
        return result;
    }

    void runBatch()
    {
        for (;;) {
            FtpCommand command;
            {
                std::lock_guard lock(s->m);
                if (s->cancelled.load() || s->next >= s->commands.size())
                    break;
                index = s->next++;
                s->runningIndex[n] = index;
                s->sentBytes[n] = 0;
                command = s->commands.at(index);
            }
            const FtpReply reply = perform(command);
            {
                std::lock_guard lock(s->m);
                s->replies[index] = reply;
                s->finished.append({ index, reply });
                s->runningIndex[n] = -1;
            }
            index = -1;
            if (reply.outcome == FtpReply::ConnectionLost)
                break;
        }
        {
            std::lock_guard lock(s->m);
            if (--s->active == 0)
                s->running = false;
        }
        s->done.notify_all();
    }

    // RNFR and RNTO of the temporary name (the target deleted first where the server does not
    // rename over a file; "*": a target that is not there is no failure).
    static QByteArrayList renameLines(const FtpCommand &command, int mode)
    {
        QByteArrayList lines;
        if (mode == DeleteThenRename)
            lines << "*DELE " + command.name.toUtf8();
        lines << "RNFR " + command.temporaryName.toUtf8() << "RNTO " + command.name.toUtf8();
        return lines;
    }

    // After a refused rename: where only renaming over the existing target was refused, the
    // target is deleted and the rename tried again; where renaming is refused at all, the
    // temporary file is removed and the file sent under its name directly, and so are all
    // later uploads of the session.
    FtpReply renameRefused(const FtpCommand &command, bool overExisting, const FtpReply &refused)
    {
        if (overExisting) {
            s->renameMode = DeleteThenRename;
            FtpCommand rename = command;
            rename.kind = FtpCommand::Rename;
            FtpReply renamed = perform(rename);
            if (renamed.ok())
                renamed.sentHash = refused.sentHash;
            if (renamed.outcome != FtpReply::Refused)
                return renamed;
        }
        s->renameMode = NoRename;
        if (command.kind == FtpCommand::Rename)
            return refused; // the file itself is sent again by its caller's next try
        FtpCommand remove { FtpCommand::Delete, command.folder, command.temporaryName, {}, {} };
        perform(remove);
        return perform(command);
    }

    FtpReply perform(const FtpCommand &command)
    {
        FtpReply reply;
        if (!curl || !multi) {
            reply.outcome = FtpReply::LocalError;
            reply.text = QStringLiteral("libcurl ist nicht verfügbar.");
            return reply;
        }
        if ((command.kind == FtpCommand::Upload || command.kind == FtpCommand::Delete
             || command.kind == FtpCommand::Rename)
            && (!fitsCommandLine(command.name)
                || (!command.temporaryName.isEmpty() && !fitsCommandLine(command.temporaryName)))) {
            reply.outcome = FtpReply::LocalError;
            reply.text = QStringLiteral("unzulässiger Dateiname");
            return reply;
        }
        const FtpAccess &a = s->access;
        curl_easy_reset(curl);
        char errorBuffer[CURL_ERROR_SIZE] = { 0 };
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        const QByteArray user = a.user.toUtf8();
        const QByteArray password = a.password.toUtf8();
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(a.connectTimeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(a.replyTimeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(a.replyTimeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Worker::onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Worker::onWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Worker::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &Worker::onCloseSocket);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
        lastReply.clear();
        replyCodes.clear();
        body.clear();
        readFailed = false;
        errorText = errorBuffer;
        uploading = command.kind == FtpCommand::Upload;
        replyAtClose.clear();

        QByteArray address;
        QByteArrayList quoteLines;
        FtpListingForm listingForm = FtpListingForm::None;
        const int renameMode = s->renameMode.load();
        const bool viaTemporary = command.kind == FtpCommand::Upload && !command.temporaryName.isEmpty()
            && renameMode != NoRename;
        curl_slist *quote = nullptr;
        int source = -1;
        Sha256 sentHash;
        switch (command.kind) {
        case FtpCommand::ChangeFolder:
            address = FtpSession::url(a, command.folder);
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
            break;
        case FtpCommand::MakeFolder: {
            QString parent, last;
            if (!splitLast(command.folder, &parent, &last)) {
                reply.outcome = FtpReply::Done;
                return reply;
            }
            if (!fitsCommandLine(last)) {
                reply.outcome = FtpReply::LocalError;
                reply.text = QStringLiteral("unzulässiger Ordnername");
                return reply;
            }
            address = FtpSession::url(a, parent);
            quoteLines << "MKD " + last.toUtf8();
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
            break;
        }
        case FtpCommand::List:
            address = FtpSession::url(a, command.folder);
            // Without a custom request libcurl reads a folder address with LIST.
            listingForm = s->mlsdRefused.load() ? FtpListingForm::List : FtpListingForm::Mlsd;
            if (listingForm == FtpListingForm::Mlsd)
                curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "MLSD");
            break;
        case FtpCommand::Delete:
            address = FtpSession::url(a, command.folder);
            quoteLines << "DELE " + command.name.toUtf8();
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
            break;
        case FtpCommand::Rename:
            address = FtpSession::url(a, command.folder);
            quoteLines = renameLines(command, renameMode);
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
            break;
        case FtpCommand::Upload:
            struct stat info;
            source = ::open(QFile::encodeName(command.localPath).constData(), O_RDONLY | O_CLOEXEC);
            if (source < 0 || ::fstat(source, &info) != 0 || S_ISDIR(info.st_mode)) {
                const int error = source < 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : errno;
                if (source >= 0)
                    ::close(source);
                reply.outcome = FtpReply::LocalError;
                reply.text = QStringLiteral("Die Datei kann nicht gelesen werden: ") + qt_error_string(error);
                return reply;
            }
            file = source;
            readError = 0;
            hash = &sentHash;
            address = FtpSession::url(a, command.folder, viaTemporary ? command.temporaryName : command.name);
            if (viaTemporary)
                quoteLines = renameLines(command, renameMode);
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Worker::onRead);
            curl_easy_setopt(curl, CURLOPT_READDATA, this);
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(info.st_size));
            break;
        }
        for (const QByteArray &line : std::as_const(quoteLines))
            quote = curl_slist_append(quote, line.constData());
        if (quote)
            curl_easy_setopt(curl, CURLOPT_POSTQUOTE, quote);
        curl_easy_setopt(curl, CURLOPT_URL, address.constData());

        const CURLcode result = transfer();
        const char *entry = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry) {
            std::lock_guard lock(s->m);
            s->entryPath = QString::fromUtf8(entry);
        }
        curl_slist_free_all(quote);
        if (source >= 0)
            ::close(source);
        file = -1;
        hash = nullptr;
        uploading = false;
        errorText = nullptr;
        if (!replyAtClose.isEmpty())
            lastReply = replyAtClose;
        // No pointer into this frame stays behind in the handle.
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
        curl_easy_setopt(curl, CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(curl, CURLOPT_PASSWORD, nullptr);

        reply.code = lastReply.left(3).toInt();
        reply.outcome = outcomeOf(result, reply.code);
        if (readFailed) {
            reply.outcome = FtpReply::LocalError;
            reply.text = QStringLiteral("Die Datei kann nicht gelesen werden: ") + qt_error_string(readError);
        } else if (reply.outcome == FtpReply::Cancelled) {
            reply.text = QStringLiteral("abgebrochen");
        } else if (reply.outcome != FtpReply::Done) {
            // The server's own words where it answered with a failure, else libcurl's.
            if (reply.code >= 400)
                reply.text = printableReply(lastReply);
            else
                reply.text = printableReply(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
        } else {
            reply.text = printableReply(lastReply);
        }
        if (listingForm == FtpListingForm::Mlsd && reply.outcome == FtpReply::Refused
            && isUnknownCommandReply(reply.code)) {
            // A server without MLSD: this and every later listing of the session with LIST.
            s->mlsdRefused = true;
            return perform(command);
        }
        if (command.kind == FtpCommand::Upload && (reply.ok() || result == CURLE_QUOTE_ERROR))
            reply.sentHash = sentHash.hexResult();
        if (result == CURLE_QUOTE_ERROR && (viaTemporary || command.kind == FtpCommand::Rename)) {
            // The file arrived under its temporary name, but the server refused the rename.
            const bool renameToRefused = replyCodes.size() >= 2 && replyCodes.at(replyCodes.size() - 2) == 350;
            return renameRefused(command, renameToRefused && renameMode == RenameOver, reply);
        }
        if (command.kind == FtpCommand::List && reply.ok()) {
            reply.listing = body;
            reply.listingForm = listingForm;
        }
        return reply;
    }
};

FtpSession::FtpSession(const FtpAccess &access, int connections) : m_shared(std::make_shared<Shared>())
{
    m_shared->access = access;
    const int k = qBound(1, connections, 16);
    m_shared->runningIndex.fill(-1, k);
    m_shared->sentBytes = std::make_unique<std::atomic<qint64>[]>(k);
    for (int i = 0; i < k; ++i)
        m_workers << new Worker(m_shared, i);
}

FtpSession::~FtpSession()
{
    m_shared->cancelled = true;
    {
        std::lock_guard lock(m_shared->m);
        m_shared->quit = true;
    }
    m_shared->work.notify_all();
    qDeleteAll(m_workers);
}

int FtpSession::connectionCount() const { return int(m_workers.size()); }

bool FtpSession::start(const QList<FtpCommand> &commands)
{
    {
        std::lock_guard lock(m_shared->m);
        if (m_shared->running)
            return false;
        m_shared->commands = commands;
        m_shared->replies = QList<FtpReply>(commands.size());
        m_shared->finished.clear();
        m_shared->next = 0;
        m_shared->active = int(m_workers.size());
        m_shared->running = true;
        m_shared->cancelled = false;
        m_shared->cancelIndex = -1;
        ++m_shared->generation;
    }
    m_shared->work.notify_all();
    return true;
}

bool FtpSession::waitFinished(int ms)
{
    std::unique_lock lock(m_shared->m);
    return m_shared->done.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !m_shared->running; });
}

bool FtpSession::isRunning() const
{
    std::lock_guard lock(m_shared->m);
    return m_shared->running;
}

QList<std::pair<int, FtpReply>> FtpSession::takeFinished()
{
    std::lock_guard lock(m_shared->m);
    QList<std::pair<int, FtpReply>> out;
    out.swap(m_shared->finished);
    return out;
}

QList<int> FtpSession::runningCommands() const
{
    std::lock_guard lock(m_shared->m);
    return m_shared->runningIndex;
}

QList<qint64> FtpSession::sentBytes() const
{
    std::lock_guard lock(m_shared->m);
    QList<qint64> out;
    for (int c = 0; c < m_shared->runningIndex.size(); ++c)
        out << (m_shared->runningIndex.at(c) >= 0 ? m_shared->sentBytes[c].load() : 0);
    return out;
}

QList<FtpReply> FtpSession::replies() const
{
    std::lock_guard lock(m_shared->m);
    return m_shared->replies;
}

bool FtpSession::renameRefused() const { return m_shared->renameMode.load() == NoRename; }

QString FtpSession::entryPath() const
{
    std::lock_guard lock(m_shared->m);
    return m_shared->entryPath;
}

void FtpSession::cancel() { m_shared->cancelled = true; }

void FtpSession::cancelCommand(int index) { m_shared->cancelIndex = index; }

FtpReply FtpSession::execute(const FtpCommand &command)
{
    if (!start({ command }))
        return {};
    while (!waitFinished(1000)) { }
    takeFinished();
    return replies().value(0);
}
