#include "ftpsession.h"

#include "sha256.h"
#include "uilanguage.h"

#include <QFile>
#include <QUrl>
#include <QUtf8StringView>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSliceMs = 100;                          // the longest wait between two looks at a cancel
constexpr qsizetype kBlock = 64 * 1024;                // file and listing data per read
constexpr qsizetype kMaxReplyLine = 64 * 1024;         // a longer reply line ends the connection
constexpr qsizetype kMaxListing = qsizetype(64) << 20; // a larger listing is refused ...
constexpr qsizetype kMaxListingLines = 100000;         // ... and so is one of more lines
constexpr int kPendingReplyMs = 1000;                   // the wait for the reply after a broken upload
// How long the replies to lines sent together may keep the session waiting after the first of
// them came; a server that lets that pass takes one command at a time.
constexpr int kPipelineWaitMs = 1000;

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
        path += FtpSession::serverBytes(p).toPercentEncoding() + '/';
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

// Whether a 530 to the login is how a busy server turns it away ("530 Too many connections",
// "maximum number of clients", "Trop de connexions", ...): the narrow forms busy servers use,
// in the common languages. A mere mention of a connection is no such form ("530 Login
// incorrect, closing connection."), and a reply that speaks of the user name or the password
// is a refusal whatever else it says.
bool isBusyLoginReply(const QByteArray &line)
{
    const QString text = QString::fromUtf8(line.mid(3)).toLower();
    for (const char *refusal : { "incorrect", "invalid", "wrong", "bad password", "authentication failed",
                                 "login failed", "falsch", "ungültig", "incorrecto", "errat", "onjuist" })
        if (text.contains(QString::fromUtf8(refusal)))
            return false;
    for (const char *busy : { "too many", "try again later", "try later", "login limit", "maximum number",
                              "connection limit", "overloaded", "is restricted to", "number of connect",
                              "more connection", "zu viele", "später erneut", "später noch einmal",
                              "trop de connexions", "trop d'utilisateurs", "trop de clients", "réessayez plus tard",
                              "demasiadas conexiones", "demasiados usuarios", "más tarde", "troppe connessioni",
                              "troppi utenti", "riprova più tardi", "te veel verbindingen", "te veel gebruikers",
                              "probeer het later", "muitas conexões", "demasiadas ligações" })
        if (text.contains(QString::fromUtf8(busy)))
            return true;
    return false;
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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether line begins with a reply code.
bool isReplyLine(const QByteArray &line)
{
    return line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]);
}

// The path quoted in a 257 reply ("" inside it stands for one quote); "" when there is none.
QString quotedPath(const QByteArray &line)
{
    const qsizetype open = line.indexOf('"');
    if (open < 0)
        return {};
    QByteArray path;
    for (qsizetype i = open + 1; i < line.size(); ++i) {
        if (line[i] != '"') {
            path += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
            path += '"';
            ++i;
        } else {
            return FtpSession::serverName(path);
        }
    }
    return {};
}

// The port of an extended passive reply "229 ... (|||port|)"; 0 when it names none.
int extendedPassivePort(const QByteArray &line)
{
    const qsizetype open = line.indexOf('(');
    if (open < 0 || open + 4 >= line.size())
        return 0;
    const char d = line[open + 1];
    if (line[open + 2] != d || line[open + 3] != d)
        return 0;
    const qsizetype end = line.indexOf(d, open + 4);
    bool ok = false;
    const int port = end < 0 ? 0 : line.mid(open + 4, end - open - 4).toInt(&ok);
    return ok && port > 0 && port <= 65535 ? port : 0;
}

// The port of a passive reply "227 ... (h1,h2,h3,h4,p1,p2)"; 0 when it names none. The
// address is not used: the data connection goes to the server of the control connection.
int passivePort(const QByteArray &line)
{
    const qsizetype open = line.indexOf('(');
    qsizetype begin = open < 0 ? 4 : open + 1;
    while (begin < line.size() && !isDigit(line[begin]))
        ++begin;
    qsizetype end = begin;
    while (end < line.size() && (isDigit(line[end]) || line[end] == ','))
        ++end;
    const QList<QByteArray> numbers = line.mid(begin, end - begin).split(',');
    if (numbers.size() != 6)
        return 0;
    bool highOk = false, lowOk = false;
    const int high = numbers[4].toInt(&highOk);
    const int low = numbers[5].toInt(&lowOk);
    if (!highOk || !lowOk || high > 255 || low > 255)
        return 0;
    return high * 256 + low;
}

void setPort(sockaddr_storage *address, int port)
{
    if (address->ss_family == AF_INET)
        reinterpret_cast<sockaddr_in *>(address)->sin_port = htons(quint16(port));
    else if (address->ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6 *>(address)->sin6_port = htons(quint16(port));
}

// Acknowledges what arrives on fd at once rather than after the delayed acknowledgement's wait
// (the kernel leaves this mode again by itself, so it is set anew after every read): a server
// that leaves Nagle's algorithm on holds its next reply until the last one is acknowledged.
void acknowledgeAtOnce(int fd)
{
#ifdef TCP_QUICKACK
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#else
    Q_UNUSED(fd);
#endif
}

void closeDescriptor(int *fd)
{
    if (*fd >= 0)
        ::close(*fd);
    *fd = -1;
}

// The CWD lines that lead from any folder into folder, and the key the folder is remembered
// by. An absolute entry path makes every folder one absolute path; below a login folder the
// server names otherwise, the way leads through it.
QByteArrayList folderLines(const QString &folder, const QString &entry, QString *key)
{
    bool absolute = false;
    const QStringList parts = segments(folder, &absolute);
    if (absolute || entry.startsWith(u'/')) {
        QString path = absolute ? QString() : entry;
        while (path.endsWith(u'/'))
            path.chop(1);
        for (const QString &p : parts)
            path += u'/' + p;
        if (path.isEmpty())
            path = QStringLiteral("/");
        *key = path;
        return { "CWD " + FtpSession::serverBytes(path) };
    }
    const QString relative = parts.join(u'/');
    *key = entry + u'\n' + relative;
    QByteArrayList lines;
    if (!entry.isEmpty())
        lines << "CWD " + FtpSession::serverBytes(entry);
    if (!relative.isEmpty())
        lines << "CWD " + FtpSession::serverBytes(relative);
    return lines;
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
        u += serverBytes(name).toPercentEncoding();
    return u;
}

bool FtpSession::fitsCommandLine(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'\r') && !name.contains(u'\n') && !name.contains(QChar(0));
}

namespace {
constexpr char16_t kByteMark = 0xDC00; // + a server's byte that is no part of UTF-8

bool isByteMark(QChar c) { return c.unicode() >= kByteMark + 0x80 && c.unicode() <= kByteMark + 0xFF; }

// The length of the UTF-8 sequence at p (at most n bytes), 0 when it is none.
int utf8Length(const uchar *p, qsizetype n)
{
    const uchar c = p[0];
    int length = 0;
    uchar low = 0x80, high = 0xBF; // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (n < length || p[1] < low || p[1] > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF)
            return 0;
    return length;
}
} // namespace

QString FtpSession::serverName(const QByteArray &bytes)
{
    if (QUtf8StringView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    QString name;
    name.reserve(bytes.size());
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            name += QChar(p[i++]);
        } else if (const int length = utf8Length(p + i, n - i)) {
            name += QString::fromUtf8(reinterpret_cast<const char *>(p + i), length);
            i += length;
        } else {
            name += QChar(char16_t(kByteMark + p[i++]));
        }
    }
    return name;
}

QByteArray FtpSession::serverBytes(const QString &name)
{
    if (std::none_of(name.begin(), name.end(), isByteMark))
        return name.toUtf8();
    QByteArray bytes;
    qsizetype from = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isByteMark(name.at(i)))
            continue;
        bytes += QStringView(name).mid(from, i - from).toUtf8();
        bytes += char(name.at(i).unicode() - kByteMark);
        from = i + 1;
    }
    return bytes + QStringView(name).mid(from).toUtf8();
}

QString FtpSession::readableName(const QString &name)
{
    QString shown = name;
    for (QChar &c : shown)
        if (isByteMark(c))
            c = QChar(char16_t(c.unicode() - kByteMark));
    return shown;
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
    std::atomic<bool> mlsdListed { false };  // an MLSD listing came: MLST facts compare with listings
    std::atomic<bool> mlstRefused { false }; // asked until the server says it does not know it
    std::atomic<bool> epsvRefused { false }; // asked once per session, then PASV only
    std::atomic<bool> lockStep { false }; // set once per session: one command, one reply
    // The login: tried by one connection at a time until one succeeded; once refused, never
    // tried again in the session (loginRefusal is then every command's reply). A server that
    // turned the first login away as busy (BusyOnce) is tried once more, in a later batch; a
    // second such reply ends the session's logins too (a Refused loginRefusal with serverBusy).
    enum Login { NotTried, Trying, LoggedIn, Refused, BusyOnce };
    Login login = NotTried;
    FtpReply loginRefusal;
    FtpReply busyRefusal; // BusyOnce: the server's reply
    int busyGeneration = 0; // BusyOnce: the batch it came in
    std::condition_variable loginChanged;
    QString entryPath;
    std::atomic<int> liveLogins { 0 }; // connections logged in now
    int connecting = 0;                // connections making their connection for a command
    QString busyReply;                 // the server's reply that turned a connection away
};

// One control connection, kept open across the commands and batches of its worker thread.
// Every wait polls in short slices and looks at the cancel flags in between; the sockets are
// non-blocking. A step returns false with the command's reply in failure; a step that ends
// ConnectionLost or Cancelled has closed the connection.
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

    // A final reply: its code and its line, and of a reply of several lines the first that
    // begins with a blank (the entry of an MLST).
    struct Answer
    {
        int code = 0;
        QByteArray line;
        QByteArray entry;
    };
    enum Wait { Ready, Cancelled, TimedOut, Failed };

    std::shared_ptr<Shared> s;
    int n;
    std::thread thread;
    int index = -1; // the running command

    int control = -1;
    int data = -1;
    sockaddr_storage peer {}; // the server of the control connection
    socklen_t peerLength = 0;
    QByteArray received; // read from the control connection, not yet taken as a line
    QString entry;       // the login folder as the server named it
    QString folderKey;   // the folder the connection is in ("" when not known)
    // The port of an extended passive reply asked for together with the last rename lines,
    // for the next upload; any other command sent before it gives it up.
    int preparedPort = 0;
    bool lagging = false; // the server answered lines sent together too late: connection given up
    bool hasLogin = false; // the connection is logged in (counted in liveLogins)
    bool benched = false;  // the server turned this connection away as one too many: it rests
    Shared::Login tryingAfter = Shared::NotTried; // the session's login state to go back to when this try decides nothing
    char type = 0;       // the transfer type set, 0 when none
    int error = 0;       // errno of the last Failed wait or call
    FtpReply failure;
    QByteArray block; // the upload's read buffer
    const QByteArray password = s->access.password.toUtf8();

    int connectMs() const { return qMax(1, s->access.connectTimeoutSeconds) * 1000; }
    int replyMs() const { return qMax(1, s->access.replyTimeoutSeconds) * 1000; }
    bool isCancelled() const { return s->cancelled.load() || (index >= 0 && s->cancelIndex.load() == index); }

    static FtpReply makeReply(FtpReply::Outcome outcome, int code, const QString &text)
    {
        FtpReply r;
        r.outcome = outcome;
        r.code = code;
        r.text = text;
        return r;
    }
    static FtpReply answered(FtpReply::Outcome outcome, const Answer &a)
    {
        return makeReply(outcome, a.code, printableReply(a.line));
    }

    static bool fitsOneLine(const QByteArray &line)
    {
        return !line.contains('\r') && !line.contains('\n') && !line.contains('\0');
    }
    bool unsendable()
    {
        failure = makeReply(FtpReply::LocalError, 0, uiText(QStringLiteral("unzulässiger Name in einer Befehlszeile"), QStringLiteral("name not allowed in a command line")));
        return false;
    }

    void closeConnection()
    {
        if (hasLogin) {
            hasLogin = false;
            --s->liveLogins;
        }
        closeDescriptor(&data);
        closeDescriptor(&control);
        received.clear();
        folderKey.clear();
        preparedPort = 0;
        type = 0;
    }
    bool lost(const QString &text, int code = 0)
    {
        closeConnection();
        failure = makeReply(FtpReply::ConnectionLost, code, text);
        return false;
    }
    bool refused(const Answer &a)
    {
        closeDescriptor(&data);
        failure = answered(FtpReply::Refused, a);
        return false;
    }
    bool waitFailed(Wait w)
    {
        if (w == Cancelled) {
            closeConnection();
            failure = makeReply(FtpReply::Cancelled, 0, uiText(QStringLiteral("abgebrochen"), QStringLiteral("cancelled")));
            return false;
        }
        return lost(w == TimedOut ? uiText(QStringLiteral("Zeitüberschreitung"), QStringLiteral("Timed out")) : qt_error_string(error));
    }

    using Deadline = std::chrono::steady_clock::time_point;
    static Deadline after(int ms) { return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); }

    // Waits until fd is ready for events (or failed: the next call says how), at most until.
    Wait waitFor(int fd, short events, Deadline until)
    {
        for (;;) {
            if (isCancelled())
                return Cancelled;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return TimedOut;
            pollfd p { fd, events, 0 };
            const int got = ::poll(&p, 1, int(qMin<qint64>(left, kSliceMs)));
            if (got > 0)
                return Ready;
            if (got < 0 && errno != EINTR) {
                error = errno;
                return Failed;
            }
        }
    }

    // Sends all of size bytes; each wait for room is bounded by ms.
    Wait sendAll(int fd, const char *bytes, qsizetype size, int ms)
    {
        while (size > 0) {
            const ssize_t sent = ::send(fd, bytes, size_t(size), MSG_NOSIGNAL);
            if (sent >= 0) {
                bytes += sent;
                size -= sent;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                const Wait w = waitFor(fd, POLLOUT, after(ms));
                if (w != Ready)
                    return w;
            } else if (errno != EINTR) {
                error = errno;
                return Failed;
            }
        }
        return Ready;
    }

    // A TCP connection to address in *fd, with TCP_NODELAY, bounded by connectMs().
    Wait connectTo(const sockaddr *address, socklen_t length, int *fd)
    {
        const int socket = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket < 0) {
            error = errno;
            return Failed;
        }
        const int one = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Wait w = Ready;
        if (::connect(socket, address, length) != 0) {
            if (errno != EINPROGRESS && errno != EINTR) {
                error = errno;
                w = Failed;
            } else if ((w = waitFor(socket, POLLOUT, after(connectMs()))) == Ready) {
                int soError = 0;
                socklen_t size = sizeof soError;
                if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &soError, &size) != 0 || soError != 0) {
                    error = soError ? soError : errno;
                    w = Failed;
                }
            }
        }
        if (w == Ready)
            *fd = socket;
        else
            ::close(socket);
        return w;
    }

    // The next line of the control connection without its line break.
    bool readLine(QByteArray *line, Deadline until)
    {
        qsizetype scanned = 0;
        for (;;) {
            const qsizetype end = received.indexOf('\n', scanned);
            if (end >= 0) {
                *line = received.left(end > 0 && received[end - 1] == '\r' ? end - 1 : end);
                received.remove(0, end + 1);
                // A server that echoes a line it refused does not bring the password into a text.
                if (!password.isEmpty())
                    line->replace(password, "***");
                return true;
            }
            if (received.size() > kMaxReplyLine)
                return lost(uiText(QStringLiteral("Die Antwort des Servers ist zu lang."), QStringLiteral("The server's reply is too long.")));
            scanned = received.size();
            const Wait w = waitFor(control, POLLIN, until);
            if (w != Ready)
                return waitFailed(w);
            char buffer[4096];
            const ssize_t got = ::recv(control, buffer, sizeof buffer, 0);
            acknowledgeAtOnce(control);
            if (got > 0)
                received.append(buffer, got);
            else if (got == 0)
                return lost(uiText(QStringLiteral("Der Server hat die Verbindung geschlossen."), QStringLiteral("The server closed the connection.")));
            else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
                return lost(qt_error_string(errno));
        }
    }

    // The next reply (the last line of a multi-line one), whole within ms; 421 ends the
    // connection.
    bool readReply(Answer *answer, int ms)
    {
        const Deadline until = after(ms);
        QByteArray line;
        if (!readLine(&line, until))
            return false;
        if (!isReplyLine(line))
            return lost(uiText(QStringLiteral("Unverständliche Antwort des Servers: "), QStringLiteral("Reply of the server not understood: ")) + printableReply(line));
        answer->entry.clear();
        if (line.size() > 3 && line[3] == '-') {
            const QByteArray code = line.left(3);
            for (;;) {
                if (!readLine(&line, until))
                    return false;
                if (line.startsWith(code) && (line.size() == 3 || line[3] == ' '))
                    break;
                if (answer->entry.isEmpty() && line.startsWith(' '))
                    answer->entry = line.mid(1);
            }
        }
        answer->code = line.left(3).toInt();
        answer->line = line;
        if (answer->code == 421)
            return lost(printableReply(line), 421);
        return true;
    }

    // Sends one command line and reads its reply. A line break or NUL inside the line (from a
    // name, a user, a folder the server named) would make it two commands: it is not sent.
    bool command(const QByteArray &line, Answer *answer)
    {
        preparedPort = 0;
        if (!fitsOneLine(line))
            return unsendable();
        const QByteArray out = line + "\r\n";
        const Wait w = sendAll(control, out.constData(), out.size(), replyMs());
        if (w != Ready)
            return waitFailed(w);
        return readReply(answer, replyMs());
    }

    // A new control connection: the first address of the host that takes it, the greeting,
    // the login and the login folder.
    bool openConnection()
    {
        {
            // After a refused login the server is not even connected to again.
            std::lock_guard lock(s->m);
            if (s->login == Shared::Refused) {
                failure = s->loginRefusal;
                return false;
            }
        }
        const FtpAccess &a = s->access;
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        const int resolved = ::getaddrinfo(a.host.toUtf8().constData(), QByteArray::number(a.port).constData(), &hints, &found);
        if (resolved != 0)
            return lost(resolved == EAI_SYSTEM ? qt_error_string(errno) : QString::fromLocal8Bit(::gai_strerror(resolved)));
        Wait w = Failed;
        error = 0;
        for (const addrinfo *i = found; i && w != Cancelled; i = i->ai_next) {
            w = connectTo(i->ai_addr, i->ai_addrlen, &control);
            if (w == Ready) {
                std::memcpy(&peer, i->ai_addr, i->ai_addrlen);
                peerLength = i->ai_addrlen;
                break;
            }
        }
        ::freeaddrinfo(found);
        if (w != Ready)
            return waitFailed(w);
        const int one = 1;
        ::setsockopt(control, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
        Answer answer;
        do {
            if (!readReply(&answer, replyMs()))
                return false;
        } while (answer.code == 120);
        if (answer.code != 220)
            return lost(printableReply(answer.line), answer.code);
        if (!login())
            return false;
        if (!command("PWD", &answer))
            return false;
        // A folder that cannot go into a command line is never sent (the CWD into it is
        // refused); folders from the server's root do not need it.
        entry = answer.code == 257 ? quotedPath(answer.line) : QString();
        folderKey = loginFolderKey();
        std::lock_guard lock(s->m);
        s->entryPath = entry;
        return true;
    }

    // Whether the server closed the idle control connection (or said something nobody asked
    // for, such as a 421 before it closes): the next command then goes on a new one at once.
    bool closedMeanwhile()
    {
        if (!received.isEmpty())
            return true;
        pollfd p { control, POLLIN | POLLRDHUP, 0 };
        return ::poll(&p, 1, 0) != 0;
    }

    // USER and PASS, once the session's login is known to be possible: while another connection
    // logs in this one waits for its outcome, and after a refusal none logs in again.
    bool login()
    {
        {
            std::unique_lock lock(s->m);
            while (s->login == Shared::Trying) {
                if (isCancelled()) {
                    lock.unlock();
                    return waitFailed(Cancelled);
                }
                s->loginChanged.wait_for(lock, std::chrono::milliseconds(kSliceMs));
            }
            if (s->login == Shared::Refused) {
                failure = s->loginRefusal;
                lock.unlock();
                closeConnection();
                return false;
            }
            // The one more try of a busy server comes in a later batch, not from the other
            // connections of the batch it turned away.
            if (s->login == Shared::BusyOnce && s->busyGeneration == s->generation) {
                failure = s->busyRefusal;
                lock.unlock();
                closeConnection();
                return false;
            }
            tryingAfter = s->login == Shared::BusyOnce ? Shared::BusyOnce : Shared::NotTried;
            if (s->login == Shared::NotTried || s->login == Shared::BusyOnce)
                s->login = Shared::Trying;
        }
        Answer answer;
        // What this try decides: nothing (lost meanwhile, or refused for now), a login, a
        // refusal, a busy server.
        Shared::Login outcome = Shared::NotTried;
        bool busy = false;
        const bool sent = command("USER " + s->access.user.toUtf8(), &answer)
            && (answer.code != 331 || command("PASS " + password, &answer));
        const bool forNow = sent && answer.code >= 400 && answer.code < 500; // 451: tried again like a lost connection
        {
            std::lock_guard lock(s->m);
            const Shared::Login before = s->login == Shared::Trying ? tryingAfter : s->login;
            if (sent && (answer.code == 230 || answer.code == 202)) {
                outcome = Shared::LoggedIn;
            } else if (sent && !forNow) {
                // Decided by what the server did where it can be: the password was accepted on
                // another connection of this session, so the server is busy. Else only the
                // narrow forms of a busy server's reply say so, and it is tried once more.
                busy = before == Shared::LoggedIn || isBusyLoginReply(answer.line);
                if (!busy)
                    outcome = Shared::Refused;
                else if (before != Shared::LoggedIn)
                    outcome = before == Shared::BusyOnce ? Shared::Refused : Shared::BusyOnce;
            }
            if (outcome != Shared::NotTried)
                s->login = outcome;
            else if (s->login == Shared::Trying) // it was this connection's try
                s->login = tryingAfter;
            if (outcome == Shared::Refused) {
                s->loginRefusal = answered(FtpReply::Refused, answer);
                s->loginRefusal.serverBusy = busy;
            } else if (outcome == Shared::BusyOnce) {
                s->busyRefusal = answered(FtpReply::ConnectionLost, answer);
                s->busyRefusal.serverBusy = true;
                s->busyGeneration = s->generation;
            }
        }
        s->loginChanged.notify_all();
        if (forNow)
            return lost(printableReply(answer.line), answer.code);
        if (outcome == Shared::Refused || busy) {
            closeConnection();
            failure = answered(outcome == Shared::Refused ? FtpReply::Refused : FtpReply::ConnectionLost, answer);
            failure.serverBusy = busy;
        } else if (outcome == Shared::LoggedIn) {
            hasLogin = true;
            ++s->liveLogins;
        }
        return outcome == Shared::LoggedIn;
    }

    // The key of the login folder, where a new connection is.
    QString loginFolderKey() const
    {
        QString key;
        folderLines(QString(), entry, &key);
        return key;
    }

    // Into folder: nothing when the connection is there already, unless always.
    bool enterFolder(const QString &folder, bool always, Answer *last)
    {
        QString key;
        const QByteArrayList lines = folderLines(folder, entry, &key);
        if (key == folderKey && !always)
            return true;
        // A server that did not name its login folder (PWD refused) is only ever asked for
        // folders relative to it from there: a connection that left it, or whose folder is not
        // known after a refused CWD, starts anew in it. A path relative to another folder
        // would lead to, and make, folders nobody asked for.
        if (entry.isEmpty() && !folder.trimmed().startsWith(u'/') && folderKey != loginFolderKey()) {
            closeConnection();
            return openConnection() && enterFolder(folder, always, last);
        }
        folderKey.clear();
        if (!std::all_of(lines.begin(), lines.end(), fitsOneLine)) {
            // The way below the login folder leads through the name the server gave it.
            failure = makeReply(FtpReply::LocalError, 0,
                                uiText(QStringLiteral("Der Anmeldeordner des Servers ist kein zulässiger Ordnername: "), QStringLiteral("The server's login folder is no allowed folder name: "))
                                    + printableReply(serverBytes(entry)));
            return false;
        }
        for (const QByteArray &line : lines) {
            if (!command(line, last))
                return false;
            if (last->code / 100 != 2)
                return refused(*last);
        }
        folderKey = key;
        return true;
    }
    bool enterFolder(const QString &folder)
    {
        Answer a;
        return enterFolder(folder, false, &a);
    }

    bool setType(char wanted)
    {
        if (type == wanted)
            return true;
        Answer a;
        if (!command(QByteArray("TYPE ") + wanted, &a))
            return false;
        if (a.code / 100 != 2)
            return refusedSetUp(a);
        type = wanted;
        return true;
    }

    // A refusal of a command the session sends to set a connection up (TYPE, PASV): one for
    // now (4xx) is tried again on a new connection like a lost one; any other refuses the
    // command the set-up was for.
    bool refusedSetUp(const Answer &a)
    {
        if (a.code >= 400 && a.code < 500)
            return lost(printableReply(a.line), a.code);
        return refused(a);
    }

    // A data connection in data: extended passive mode, or passive mode from the first
    // server that refuses it in any way (the session asks no more); always to the server of
    // the control connection.
    bool openData()
    {
        Answer a;
        int port = preparedPort;
        preparedPort = 0;
        if (!port && !s->epsvRefused.load()) {
            if (!command("EPSV", &a)) {
                // A server that closes the connection on EPSV gets PASV on the next one.
                if (failure.outcome == FtpReply::ConnectionLost && failure.code == 421)
                    s->epsvRefused = true;
                return false;
            }
            if (a.code == 229 && !(port = extendedPassivePort(a.line)))
                return lost(uiText(QStringLiteral("Unverständliche Antwort des Servers: "), QStringLiteral("Reply of the server not understood: ")) + printableReply(a.line));
            if (a.code != 229)
                s->epsvRefused = true;
        }
        if (!port) {
            if (!command("PASV", &a))
                return false;
            if (a.code != 227)
                return refusedSetUp(a);
            if (!(port = passivePort(a.line)))
                return lost(uiText(QStringLiteral("Unverständliche Antwort des Servers: "), QStringLiteral("Reply of the server not understood: ")) + printableReply(a.line));
        }
        sockaddr_storage address = peer;
        setPort(&address, port);
        const Wait w = connectTo(reinterpret_cast<const sockaddr *>(&address), peerLength, &data);
        return w == Ready || waitFailed(w);
    }

    // Sends line, which opens a transfer on the data connection: true once the server said
    // it starts (125/150).
    bool startTransfer(const QByteArray &line, Answer *a)
    {
        if (!command(line, a))
            return false;
        return a->code == 125 || a->code == 150 || refused(*a);
    }

    // The data connection closed; the transfer's final reply.
    bool endTransfer(Answer *a)
    {
        closeDescriptor(&data);
        if (!readReply(a, replyMs()))
            return false;
        return a->code / 100 == 2 || refused(*a);
    }

    // Everything the data connection brings until the server closes it. A listing far longer
    // than a site's folder (in bytes or in lines) is refused as soon as it is seen to be.
    bool receive(QByteArray *body)
    {
        qsizetype lines = 0;
        for (;;) {
            if (isCancelled())
                return waitFailed(Cancelled);
            if (body->size() > kMaxListing || lines > kMaxListingLines) {
                closeConnection();
                failure = makeReply(FtpReply::LocalError, 0,
                                    uiText(QStringLiteral("Die Liste des Servers ist zu lang (mehr als %1 Einträge oder %2 MB)."), QStringLiteral("The server's listing is too long (more than %1 entries or %2 MB)."))
                                        .arg(kMaxListingLines)
                                        .arg(kMaxListing >> 20));
                return false;
            }
            if (body->capacity() - body->size() < kBlock)
                body->reserve(qMax(body->capacity() * 2, body->size() + kBlock));
            const qsizetype had = body->size();
            body->resize(had + kBlock);
            const ssize_t got = ::recv(data, body->data() + had, size_t(kBlock), 0);
            acknowledgeAtOnce(data);
            const int recvError = got < 0 ? errno : 0;
            body->resize(had + qMax<ssize_t>(got, 0));
            if (got > 0)
                lines += std::count(body->constData() + had, body->constData() + had + got, '\n');
            if (got == 0)
                return true;
            if (got > 0 || recvError == EINTR)
                continue;
            if (recvError != EAGAIN && recvError != EWOULDBLOCK)
                return lost(qt_error_string(recvError));
            const Wait w = waitFor(data, POLLIN, after(replyMs()));
            if (w != Ready)
                return waitFailed(w);
        }
    }

    // Sends the file on the data connection, hashing and counting the bytes sent. Where the
    // data connection breaks, the server's reply (a full disk answers 426) is the reason.
    bool sendFile(int source, Sha256 *hash)
    {
        block.resize(kBlock);
        std::atomic<qint64> &sent = s->sentBytes[n];
        sent = 0;
        for (;;) {
            if (isCancelled())
                return waitFailed(Cancelled);
            ssize_t got;
            do
                got = ::read(source, block.data(), size_t(kBlock));
            while (got < 0 && errno == EINTR);
            if (got < 0) {
                const int readError = errno;
                closeConnection();
                failure = makeReply(FtpReply::LocalError, 0,
                                    uiText(QStringLiteral("Die Datei kann nicht gelesen werden: "), QStringLiteral("The file cannot be read: ")) + qt_error_string(readError));
                return false;
            }
            if (got == 0) {
                ::shutdown(data, SHUT_WR);
                return true;
            }
            const Wait w = sendAll(data, block.constData(), got, replyMs());
            if (w == Failed)
                return dataBroken();
            if (w != Ready)
                return waitFailed(w);
            hash->addData(block.constData(), got);
            sent += got;
        }
    }
    bool dataBroken()
    {
        const int sendError = error;
        closeDescriptor(&data);
        Answer a;
        if (readReply(&a, kPendingReplyMs))
            return lost(printableReply(a.line), a.code);
        if (failure.outcome != FtpReply::Cancelled && failure.code != 421)
            lost(qt_error_string(sendError)); // no reply: the reason is the broken connection
        return false;
    }

    void loop()
    {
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
        if (control >= 0) {
            static const char quit[] = "QUIT\r\n";
            ::send(control, quit, sizeof quit - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        closeConnection();
    }

    void runBatch()
    {
        for (;;) {
            // A connection is made before the command is taken (at most one per command
            // left): one the server turns away as one too many while others of the session are
            // logged in takes none, and they carry on with the batch.
            const bool connectFirst = control < 0 || closedMeanwhile();
            {
                std::lock_guard lock(s->m);
                if (benched || s->cancelled.load() || s->next + (connectFirst ? s->connecting : 0) >= s->commands.size())
                    break;
                if (connectFirst)
                    ++s->connecting;
            }
            bool connected = true;
            FtpReply connectFailure;
            if (connectFirst) {
                closeConnection();
                connected = openConnection();
                connectFailure = failure;
            }
            FtpCommand command;
            {
                std::lock_guard lock(s->m);
                if (connectFirst)
                    --s->connecting;
                if (!connected && s->liveLogins.load() > 0
                    && (connectFailure.serverBusy || connectFailure.code == 421)) {
                    benched = true;
                    if (s->busyReply.isEmpty())
                        s->busyReply = connectFailure.text;
                }
                if (benched || s->cancelled.load() || s->next >= s->commands.size())
                    break;
                index = s->next++;
                s->runningIndex[n] = index;
                s->sentBytes[n] = 0;
                command = s->commands.at(index);
            }
            FtpReply reply;
            if (connected)
                reply = perform(command);
            else if (namesFit(command, &reply))
                reply = connectFailure;
            {
                std::lock_guard lock(s->m);
                // A listing is handed over once (takeFinished), not held for the batch.
                s->replies[index] = reply;
                s->replies[index].listing.clear();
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

    // Sends lines and reads their replies in order (answers, as far as they came). The lines go
    // in one send; where a reply after the first does not come within a short wait, the server
    // is taken to read one command at a time, and the session goes on in lock-step.
    bool exchange(const QByteArrayList &lines, QList<Answer> *answers)
    {
        Answer a;
        if (s->lockStep.load() || lines.size() == 1) {
            for (const QByteArray &line : lines) {
                if (!command(line, &a))
                    return false;
                *answers << a;
            }
            return true;
        }
        QByteArray out;
        for (const QByteArray &line : lines) {
            if (!fitsOneLine(line))
                return unsendable();
            out += line + "\r\n";
        }
        preparedPort = 0;
        const Wait sent = sendAll(control, out.constData(), out.size(), replyMs());
        if (sent != Ready)
            return waitFailed(sent);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0 && !received.contains('\n')) {
                const Wait w = waitFor(control, POLLIN, after(kPipelineWaitMs));
                if (w == TimedOut) {
                    s->lockStep = true; // from now on one command, one reply
                    return resync(lines.mid(i), answers);
                }
                if (w != Ready)
                    return waitFailed(w);
            }
            if (!readReply(&a, replyMs()))
                return false;
            *answers << a;
        }
        return true;
    }

    // After lines whose replies did not come within the short wait: the server let them go
    // unread, is slow, or takes one line from each packet it gets. A NOOP sent on its own is
    // answered (200) after whatever the server still answers of them, and the lines it did not
    // answer are sent again. Where even that does not come soon, the server lags behind what it
    // was sent: the connection is given up (lagging), and the caller goes on on a new one.
    bool resync(const QByteArrayList &rest, QList<Answer> *answers)
    {
        static const QByteArray noop = "NOOP\r\n";
        const Wait sent = sendAll(control, noop.constData(), noop.size(), replyMs());
        if (sent != Ready)
            return waitFailed(sent);
        Answer a;
        qsizetype answered = 0;
        for (;;) {
            if (!received.contains('\n')) {
                const Wait w = waitFor(control, POLLIN, after(kPipelineWaitMs));
                if (w == TimedOut) {
                    lost(uiText(QStringLiteral("Zeitüberschreitung"), QStringLiteral("Timed out")));
                    lagging = true;
                    return false;
                }
                if (w != Ready)
                    return waitFailed(w);
            }
            if (!readReply(&a, replyMs()))
                return false;
            if (answered == rest.size() || a.code == 200)
                break;
            *answers << a;
            ++answered;
        }
        for (qsizetype k = answered; k < rest.size(); ++k) {
            if (!command(rest.at(k), &a))
                return false;
            *answers << a;
        }
        return true;
    }

    // RNFR and RNTO of the temporary name (the target deleted first where the server did not
    // rename over it; "*": a target that is not there is no failure).
    static QByteArrayList renameLines(const FtpCommand &command, bool deleteFirst)
    {
        QByteArrayList lines;
        if (deleteFirst)
            lines << "*DELE " + serverBytes(command.name);
        lines << "RNFR " + serverBytes(command.temporaryName) << "RNTO " + serverBytes(command.name);
        return lines;
    }

    // Whether the session's one connection takes an upload into folder next, over extended
    // passive mode (as far as can be seen now; a wrong guess only costs the server a listener).
    bool nextIsUploadInto(const QString &folder)
    {
        if (s->epsvRefused.load() || s->lockStep.load() || s->cancelled.load())
            return false;
        std::lock_guard lock(s->m);
        return s->runningIndex.size() == 1 && s->next < s->commands.size()
            && s->commands.at(s->next).kind == FtpCommand::Upload && s->commands.at(s->next).folder == folder;
    }

    // The rename lines after the file arrived (done: the upload's reply, or an empty one). They
    // go in one send and the server answers them in order; an RNTO after a refused RNFR only
    // meets a refusal (no name is waiting to be renamed). Each file is renamed over its target
    // first: what a server refused for one file decides nothing for the next.
    FtpReply rename(const FtpCommand &command, FtpReply done, bool deleteFirst = false)
    {
        const QByteArrayList lines = renameLines(command, deleteFirst);
        QByteArrayList out;
        for (const QByteArray &line : lines)
            out << (line.startsWith('*') ? line.mid(1) : line);
        // The file's facts as its folder's listing gives them, in the same send (not where
        // every line costs a round trip of its own: the caller lists the folder instead).
        const bool askFacts = command.askFacts && s->mlsdListed.load() && !s->mlstRefused.load()
            && !s->lockStep.load();
        if (askFacts)
            out << "MLST " + serverBytes(command.name);
        // The next upload's data connection is asked for in the same send.
        const bool prepare = !deleteFirst && nextIsUploadInto(command.folder);
        if (prepare)
            out << "EPSV";
        QList<Answer> answers;
        bool exchanged = exchange(out, &answers);
        if (!exchanged && lagging) {
            // The rest goes on a new connection, one line at a time; a rename whose RNTO was not
            // answered starts again with its RNFR there.
            lagging = false;
            if (answers.size() < lines.size() && out.at(answers.size()).startsWith("RNTO"))
                answers.removeLast();
            exchanged = openConnection() && enterFolder(command.folder) && exchange(out.mid(answers.size()), &answers);
        }
        if (answers.size() < lines.size())
            return failure;
        if (prepare && !exchanged) {
            // The file arrived and was renamed; the next command connects anew.
            closeConnection();
        } else if (prepare) {
            const Answer &passive = answers.last();
            if (passive.code == 229)
                preparedPort = extendedPassivePort(passive.line);
            else
                s->epsvRefused = true;
        }
        if (askFacts && answers.size() > lines.size()) {
            const Answer &listed = answers.at(lines.size());
            if (listed.code == 250)
                done.facts = listed.entry;
            else if (isUnknownCommandReply(listed.code))
                s->mlstRefused = true;
        }
        Answer a;
        int previous = 0;
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            const bool mayFail = line.startsWith('*');
            a = answers.at(i);
            if (a.code >= 400 && !mayFail) {
                FtpReply refusedReply = answered(FtpReply::Refused, a);
                // A target that was not deleted for now is why the rename failed (a temporary
                // refusal, tried again as one).
                if (deleteFirst && answers.at(0).code >= 400 && answers.at(0).code < 500)
                    return answered(FtpReply::Refused, answers.at(0));
                // A reply of 4xx refuses the rename for now: the caller sends the file again,
                // and nothing is deleted or written directly because of it.
                if (a.code < 500)
                    return refusedReply;
                refusedReply.sentHash = done.sentHash;
                const bool overExisting = line.startsWith("RNTO") && previous == 350 && !deleteFirst;
                return renameRefused(command, overExisting, refusedReply);
            }
            previous = a.code;
        }
        done.outcome = FtpReply::Done;
        done.code = a.code;
        done.text = printableReply(a.line);
        return done;
    }

    // After the server refused for good (5xx) to rename this file's complete copy: where it
    // refused only to rename over the existing target, the target is deleted right before the
    // rename is tried again; where it refused the rename itself, the temporary file is removed
    // and the file sent under its name directly. Only this file: the next one is renamed over
    // its target again. A refusal for now (4xx) changes neither.
    FtpReply renameRefused(const FtpCommand &command, bool overExisting, const FtpReply &refused)
    {
        if (overExisting) {
            FtpReply renamed = rename(command, FtpReply(), true);
            if (renamed.ok() && renamed.sentHash.isEmpty())
                renamed.sentHash = refused.sentHash;
            if (renamed.ok() || renamed.outcome != FtpReply::Refused || renamed.code < 500)
                return renamed;
        }
        if (command.kind == FtpCommand::Rename)
            return refused; // the file itself is sent again by its caller's next try
        FtpReply direct = commandIn(command.folder, "DELE " + serverBytes(command.temporaryName));
        if (direct.outcome == FtpReply::ConnectionLost || direct.outcome == FtpReply::Cancelled)
            return direct;
        FtpCommand plain = command;
        plain.temporaryName.clear();
        direct = upload(plain);
        direct.writtenDirectly = direct.ok();
        return direct;
    }

    // Sends one command line in folder; a reply of 400 or more refuses it.
    FtpReply commandIn(const QString &folder, const QByteArray &line)
    {
        Answer a;
        if (!enterFolder(folder) || !command(line, &a))
            return failure;
        return answered(a.code >= 400 ? FtpReply::Refused : FtpReply::Done, a);
    }

    FtpReply list(const FtpCommand &command)
    {
        const bool mlsd = !s->mlsdRefused.load();
        Answer a;
        QByteArray body;
        if (!enterFolder(command.folder) || !setType('A') || !openData())
            return failure;
        if (!startTransfer(mlsd ? "MLSD" : "LIST", &a)) {
            if (mlsd && failure.outcome == FtpReply::Refused && isUnknownCommandReply(failure.code)) {
                // A server without MLSD: this and every later listing of the session with LIST.
                s->mlsdRefused = true;
                return list(command);
            }
            return failure;
        }
        if (!receive(&body) || !endTransfer(&a))
            return failure;
        body.squeeze(); // room reserved while it came is not held with it
        FtpReply reply = answered(FtpReply::Done, a);
        reply.listing = body;
        reply.listingForm = mlsd ? FtpListingForm::Mlsd : FtpListingForm::List;
        if (mlsd)
            s->mlsdListed = true;
        return reply;
    }

    FtpReply upload(const FtpCommand &command)
    {
        struct stat info;
        int source = ::open(QFile::encodeName(command.localPath).constData(), O_RDONLY | O_CLOEXEC);
        if (source < 0 || ::fstat(source, &info) != 0 || S_ISDIR(info.st_mode)) {
            const int openError = source < 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : errno;
            closeDescriptor(&source);
            return makeReply(FtpReply::LocalError, 0, uiText(QStringLiteral("Die Datei kann nicht gelesen werden: "), QStringLiteral("The file cannot be read: ")) + qt_error_string(openError));
        }
        const bool viaTemporary = !command.temporaryName.isEmpty();
        const QString target = viaTemporary ? command.temporaryName : command.name;
        Sha256 hash;
        Answer a;
        const bool sent = enterFolder(command.folder) && setType('I') && openData()
            && startTransfer("STOR " + serverBytes(target), &a) && sendFile(source, &hash) && endTransfer(&a);
        closeDescriptor(&source);
        if (!sent)
            return failure;
        FtpReply reply = answered(FtpReply::Done, a);
        reply.sentHash = hash.hexResult();
        return viaTemporary ? rename(command, reply) : reply;
    }

    // Whether the command's names can go into command lines; else *problem says why.
    static bool namesFit(const FtpCommand &command, FtpReply *problem)
    {
        const bool named = command.kind == FtpCommand::Upload || command.kind == FtpCommand::Delete
            || command.kind == FtpCommand::Rename;
        if (named
            && (!fitsCommandLine(command.name)
                || (!command.temporaryName.isEmpty() && !fitsCommandLine(command.temporaryName)))) {
            *problem = makeReply(FtpReply::LocalError, 0, uiText(QStringLiteral("unzulässiger Dateiname"), QStringLiteral("file name not allowed")));
            return false;
        }
        if (!command.folder.isEmpty() && !fitsCommandLine(command.folder)) {
            *problem = makeReply(FtpReply::LocalError, 0, uiText(QStringLiteral("unzulässiger Ordnername"), QStringLiteral("folder name not allowed")));
            return false;
        }
        return true;
    }

    FtpReply perform(const FtpCommand &command)
    {
        if (FtpReply problem; !namesFit(command, &problem))
            return problem;
        if (control >= 0 && closedMeanwhile())
            closeConnection();
        if (control < 0 && !openConnection())
            return failure;
        switch (command.kind) {
        case FtpCommand::ChangeFolder: {
            // Always sent: the caller asks whether the folder is there.
            Answer a;
            if (!enterFolder(command.folder, true, &a))
                return failure;
            return answered(FtpReply::Done, a);
        }
        case FtpCommand::MakeFolder: {
            QString parent, last;
            if (!splitLast(command.folder, &parent, &last))
                return makeReply(FtpReply::Done, 0, QString());
            return commandIn(parent, "MKD " + serverBytes(last));
        }
        case FtpCommand::List:
            return list(command);
        case FtpCommand::Delete:
            return commandIn(command.folder, "DELE " + serverBytes(command.name));
        case FtpCommand::Rename:
            if (!enterFolder(command.folder))
                return failure;
            return rename(command, FtpReply());
        case FtpCommand::Upload:
            return upload(command);
        }
        return {};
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

QString FtpSession::busyReply() const
{
    std::lock_guard lock(m_shared->m);
    return m_shared->busyReply;
}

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
    const QList<std::pair<int, FtpReply>> finished = takeFinished();
    return finished.isEmpty() ? replies().value(0) : finished.first().second;
}
