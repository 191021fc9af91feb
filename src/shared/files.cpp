/*
 * Small file helpers, most of them shared by the export code: trimming a chosen folder, existence
 * checks, splitting and cleaning names, copying, and reading only regular files by descriptor.
 * openRegularFile is the gate for content reads. hashOfDescriptor reads a descriptor the caller
 * opened and leaves it open. sameFileContent hands its two descriptors to QFile objects, which
 * close them.
 */
#include "files.h"

#include "globals.h"
#include "prompter.h"
#include "sha256.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString BrowseForFolder(const QString &title, const QString &startFolder)
{
    QString folder = prompter().folderName(title, startFolder);
    // A lone "/" (size 1) is kept so the root stays the root; "/a//" becomes "/a".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

bool FileExists(const QString &path, bool allowPattern)
{
    if (path.isEmpty())
        return false;
    QFileInfo info(path);
    // Only the name part is tested for wildcards, so a "*" in a folder name stays literal.
    const bool isPattern = allowPattern && (info.fileName().contains(u'*') || info.fileName().contains(u'?'));
    if (!isPattern)
        return info.isFile() && !info.isHidden();
    const QDir dir = info.absoluteDir();
    // Without QDir::Hidden, hidden files never match, as in the non-pattern case.
    return !dir.entryList({info.fileName()}, QDir::Files | QDir::NoDotAndDotDot).isEmpty();
}

void SplitPath(const QString &fullPath, QString &folder, QString &name, QString &extension)
{
    QString s = fullPath;
    extension.clear();
    // The backward scan stops at the first "/", so a dot in a folder name never starts an
    // extension: "a.b/c" gives folder "a.b/", name "c", extension "".
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const QChar c = s.at(i);
        if (c == u'/')
            break;
        if (c == u'.') {
            extension = s.mid(i + 1);
            s = s.left(i);
            break;
        }
    }
    const qsizetype slash = s.lastIndexOf(u'/');
    const qsizetype cut = slash < 0 ? s.size() : slash + 1;
    folder = s.left(cut);
    name = s.mid(cut);
    // A path ending in "/", such as "dir/", leaves the name empty, so the whole folder part moves
    // into name.
    if (name.isEmpty()) {
        name = folder;
        folder.clear();
    }
}

QString MakeSafeFileName(const QString &name)
{
    QString s = name;
    s.replace(QStringLiteral("ä"), QStringLiteral("ae")).replace(QStringLiteral("Ä"), QStringLiteral("ae"));
    s.replace(QStringLiteral("ö"), QStringLiteral("oe")).replace(QStringLiteral("Ö"), QStringLiteral("oe"));
    s.replace(QStringLiteral("ü"), QStringLiteral("ue")).replace(QStringLiteral("Ü"), QStringLiteral("ue"));
    s.replace(QStringLiteral("ß"), QStringLiteral("ss"));
    for (QChar c : {QChar(u' '), QChar(u'&'), QChar(u'\''), QChar(u'"')})
        s.replace(c, u'_');
    return s;
}

QString bareFileNameProblem(const QString &name, const QString &lang)
{
    if (name.isEmpty())
        return inLanguage(lang, QStringLiteral("Der Dateiname ist leer."), QStringLiteral("The file name is empty."));
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return inLanguage(lang, QStringLiteral("Der Dateiname enthält ein Steuerzeichen."),
                              QStringLiteral("The file name contains a control character."));
    if (name.contains(u'/') || name.contains(u'\\'))
        return inLanguage(lang, QStringLiteral("Der Dateiname darf keinen Ordner enthalten (\"/\" oder \"\\\")."),
                          QStringLiteral("The file name must not contain a folder (\"/\" or \"\\\")."));
    // Any name containing "..", such as "a..b", is refused, not just the parent entry itself.
    if (name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return inLanguage(lang, QStringLiteral("Der Dateiname darf \"..\" nicht enthalten."),
                          QStringLiteral("The file name must not contain \"..\"."));
    return QString();
}

bool copyFileSafely(const QString &from, const QString &to, QString *error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    while (!in.atEnd()) {
        // Reads in 1 MiB chunks. An empty chunk with a read error, or a short write, cancels the
        // write, so QSaveFile discards its temporary file and the target stays as it was.
        const QByteArray chunk = in.read(1 << 20);
        if ((chunk.isEmpty() && in.error() != QFileDevice::NoError) || out.write(chunk) != chunk.size()) {
            if (error)
                *error = chunk.isEmpty() ? in.errorString() : out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    // commit puts the temporary file in the target's place; only then does the target change.
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

int openRegularFile(const QString &path, bool followLink)
{
    // O_NONBLOCK keeps the open from hanging on a named pipe without a writer. O_NOFOLLOW makes it
    // fail when the last path part is a link.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
    struct stat st;
    // fstat checks the descriptor just opened, not the name again, so a swap after the open cannot
    // pass a non-regular file.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QString hashOfDescriptor(int fd)
{
    Sha256 hash;
    char buffer[1 << 16];
    off_t at = 0;
    for (;;) {
        // pread from an explicit offset starting at 0 leaves the descriptor's own position
        // untouched. A call interrupted by a signal is retried.
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error gives "" rather than the hash of a partial read.
        if (n < 0)
            return QString();
        if (n == 0)
            break;
        hash.addData(buffer, n);
        at += n;
    }
    return QString::fromLatin1(hash.hexResult());
}

bool sameFileContent(const QString &a, const QString &b)
{
    const int da = openRegularFile(a);
    const int db = openRegularFile(b);
    QFile fa, fb;
    // The && stops at the first failure, so a descriptor not yet taken over by a QFile has to be
    // closed here by hand.
    const bool opened = da >= 0 && db >= 0 && fa.open(da, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
        && fb.open(db, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (!opened) {
        if (!fa.isOpen() && da >= 0)
            ::close(da);
        if (!fb.isOpen() && db >= 0)
            ::close(db);
        return false;
    }
    // Different sizes answer false without reading any content.
    if (fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(1 << 16);
        // A short read from fb also compares unequal, so a file shrinking during the loop gives
        // false.
        if (x != fb.read(x.size()))
            return false;
    }
    return true;
}

void WriteLogFile(const QString &) { }
