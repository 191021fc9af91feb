/*
 * Writes files through QSaveFile, so the target is replaced only when commit succeeds and stays as
 * it was after any failure. Each failure puts the device's error text into *error when error is
 * given and returns false.
 */
#include "ansitext.h"

#include <QFile>
#include <QSaveFile>

bool writeWindows1252File(const QString &path, const QString &text, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = toWindows1252(text);
    // A short write or a failed commit both end here, and the temporary file is discarded.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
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
        // Reads at most 1 << 20 bytes (1 MiB) per step, so a large file is never held whole in
        // memory.
        const QByteArray chunk = in.read(1 << 20);
        if ((chunk.isEmpty() && in.error() != QFileDevice::NoError) || out.write(chunk) != chunk.size()) {
            if (error)
                *error = chunk.isEmpty() ? in.errorString() : out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}
