#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// Whose a file at a target is: the one rule every writer of the program asks before it replaces
// a file (pages, pictures in vok, derived pictures, support files, the i-mode, the upload's plan).

// The files the last register lists (kinds 1 and 2), by path, each with what its row recorded:
// the content's SHA-256 (one or, while a run puts its files into place, two: the old and the
// new content), and the modification time, which decides only for a row without a hash (rows
// of earlier versions). What an export may take to be its own.
class RegisteredFiles
{
public:
    // hashes: the row's SHA-256 values (lower-case hex), none for a row without.
    void add(const QString &path, const QDateTime &modified, const QStringList &hashes = {});
    bool contains(const QString &path) const { return m_files.contains(key(path)); }
    // Whether the register lists the file at path and the file is as its row recorded it: its
    // content has a hash of the row, or, for a row without a hash, the file still has the
    // row's modification time (to the second, as the register keeps it).
    bool matchesRow(const QString &path) const;
    // The hash the row of path recorded, when it recorded one and the file still has the row's
    // time (the time as a hint that the content is what was hashed); "" otherwise.
    QString unchangedHash(const QString &path) const;
    bool isEmpty() const { return m_files.isEmpty(); }
    // matchesRow for a file already read: whether the row of path vouches for content with
    // this SHA-256 and modification time.
    bool vouchesFor(const QString &path, const QString &contentHash, const QDateTime &modified) const;
    // The paths the register lists, cleaned and in lower case.
    QStringList paths() const { return m_files.keys(); }

private:
    struct Row
    {
        QDateTime modified;
        QStringList hashes;
    };
    static QString key(const QString &path);
    QHash<QString, Row> m_files; // cleaned path, lower case -> its row
};

// Why a run may not put a file of its own in place of what is at path ("" when it may): it
// may when nothing is there, or a regular file (no link) that carries the program's mark or
// otherwise recognisably is the program's (ours, when given), or whose content the register
// recorded for that path (RegisteredFiles::matchesRow). Any other file, link or folder of
// that name is the user's: it is left as it is and named, with the reason.
QString foreignFileProblem(const QString &path, const RegisteredFiles &registered,
                           const std::function<bool(const QString &)> &ours = {});

// The mark every exported page carries as its last line, in every layout and the i-mode.
QString exportPageMark();
// Appends the mark as a line of its own to a page text that does not end with it already.
void markPage(QString &text);

// A generated picture (JPEG, GIF) with the program's mark in a comment of the file, bytes as
// they are when they are neither; whether the file at path is such a picture.
QByteArray markPicture(const QByteArray &bytes);
bool isMarkedPicture(const QString &path);

// Whether the file at path holds exactly these bytes (false when it cannot be read); for two
// files, sameFileContent in files.h.
bool holdsBytes(const QString &path, const QByteArray &bytes);

// Whether the file at path is a page an export of this program wrote: it ends with the mark
// (exportPageMark), or it holds the generator element the pages of earlier versions carried
// (read whole, however long the head before it).
bool isExportPage(const QString &path);
