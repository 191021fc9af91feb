#pragma once

// SHA-256 through the system's crypto library, which uses the processor's SHA instructions
// where it has them (several times faster than QCryptographicHash on large files).

#include <QByteArray>
#include <QString>

#include <memory>

class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(const char *data, qsizetype size);
    // The digest of everything added, as 64 lower-case hex digits; the hash starts anew.
    QByteArray hexResult();

    // The digest of a file's content; "" when it cannot be read.
    static QString ofFile(const QString &path);

private:
    struct Context;
    std::unique_ptr<Context> d;
};
