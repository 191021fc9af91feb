#include "sha256.h"

#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The digest needs none of the system's crypto configuration: reading it costs a few
// milliseconds at the first hash.
const bool g_initialised = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
} // namespace

struct Sha256::Context
{
    EVP_MD_CTX *md = (void(g_initialised), EVP_MD_CTX_new());
    ~Context() { EVP_MD_CTX_free(md); }
    void start() { EVP_DigestInit_ex(md, EVP_sha256(), nullptr); }
};

Sha256::Sha256() : d(std::make_unique<Context>()) { d->start(); }

Sha256::~Sha256() = default;

void Sha256::addData(const char *data, qsizetype size)
{
    if (size > 0)
        EVP_DigestUpdate(d->md, data, size_t(size));
}

QByteArray Sha256::hexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(d->md, digest, &length);
    d->start();
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}

QString Sha256::ofFile(const QString &path)
{
    // Never blocks: a named pipe or a device is no file whose content has a hash.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QString();
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return QString();
    }
    Sha256 hash;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            ::close(fd);
            return QString();
        }
        if (got == 0)
            break;
        hash.addData(buffer, got);
    }
    ::close(fd);
    return QString::fromLatin1(hash.hexResult());
}
