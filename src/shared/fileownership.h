#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "folderrecord.h"
#include "sitenames.h"

#include <functional>
#include <memory>
#include <optional>

// Whose a file at a target is: the one rule every writer of the program asks before it replaces
// a file (pages, pictures in vok, derived pictures, support files, the i-mode, the upload's plan).

// The files the last register lists (kinds 1 and 2), by path, each with what its row recorded:
// the content's SHA-256 (one or, while a run puts its files into place, two: the old and the
// new content), and the modification time, which decides only for a row without a hash (rows
// of earlier versions). What an export may take to be its own.
class RegisteredFiles
{
public:
    // hashes: the row's SHA-256 values (lower-case hex), none for a row without. localTime: the
    // row keeps its time as a local time without zone, as earlier versions wrote it.
    void add(const QString &path, const QDateTime &modified, const QStringList &hashes = {}, bool localTime = false);
    // Earlier versions kept their times as local times without zone: after the computer's zone
    // changed (travel), every such row reads shifted by the same whole quarter-hours. Given the
    // present times of the rows' files (path -> time), the shift that most of the rows without a
    // hash show, where it explains more of them than no shift does, is taken for those rows.
    void learnLocalTimeShift(const QHash<QString, QDateTime> &fileTimes);
    // The hashes a row of another export folder recorded for the same place below its folder
    // (a copied or moved folder): they vouch for the content at path, never its time.
    void addElsewhere(const QString &path, const QStringList &hashes);
    // Whether a row of this folder lists path.
    bool contains(const QString &path) const
    {
        const auto it = m_files.constFind(key(path));
        return it != m_files.cend() && it->own;
    }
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
    // Whether a row of this folder recorded exactly this content for path (rows with a hash only).
    bool rowHolds(const QString &path, const QString &contentHash) const;
    // Whether a row of this folder lists path without a hash (an earlier version's).
    bool hasRowWithoutHash(const QString &path) const;
    // The paths the register lists, cleaned and in lower case.
    QStringList paths() const { return m_files.keys(); }
    // The paths the rows of this folder list (not another folder's), cleaned and in lower case.
    QStringList ownPaths() const;

    // The record of the folder a run writes into, as this project reads it (folder: the folder it
    // describes, absolute). Where it names the writer of a file, it decides before any row: a
    // file another project wrote is never this one's by a row (matchesRow, vouchesFor), and one
    // this project wrote, holding what it wrote, is.
    void setOwnership(std::shared_ptr<const FolderOwnership> ownership, const QString &folder);
    const FolderOwnership *ownership() const { return m_ownership.get(); }
    // The writer of the file at path by the record (Unknown outside its folder or without one).
    FolderOwnership::Owner recordOwner(const QString &path) const;
    // path's name below the record's folder, exact ("" outside it).
    QString recordName(const QString &path) const;

private:
    struct Row
    {
        QDateTime modified;
        QStringList hashes;
        bool own = false; // a row of this folder (else only elsewhere's hashes)
        bool localTime = false; // modified was kept without zone
        QStringList elsewhere; // what other folders' rows recorded for the place
    };
    static QString key(const QString &path);
    // Whether a file of this modification time is as the row recorded it (to the second).
    bool sameTime(const Row &row, const QDateTime &modified) const;
    qint64 m_localTimeShift = 0; // seconds the rows kept without zone read off since
    QHash<QString, Row> m_files; // cleaned path, lower case -> its row
    std::shared_ptr<const FolderOwnership> m_ownership;
    QString m_recordFolder; // cleaned, ending in "/"
};

class FileBatch;

// The files directly in a folder that a run removes because no page makes them any more. Only
// what this project wrote into this very folder under this exact name and that still holds what
// it wrote goes, and only where two proofs agree: the folder's record of this release, naming
// this folder (not another place it was written for), says this project wrote it there itself
// (not taken over), and the project's own register row of this folder holds the same content.
// A mark, a row or a record alone removes nothing: a folder without a record (an earlier
// release's, a record deleted, emptied or no record at all), an older or copied record, and a
// forged one remove nothing. What looks like a file of the program's but lacks the proof (a
// page carrying this project's mark or one of earlier versions, a support file holding the
// program's bytes, a file an earlier version's row knows by its time) stays and is named (unproven()), so
// that the user can delete it and the upload lists it as a leftover. No name a page makes, in
// any letter case, and no file the record names as another project's is either.
class LeftoverFiles
{
public:
    // folder: absolute; present: the names directly in it; made: the names the project makes
    // now (pages, support files, this run's files), which stay in whatever letters they are.
    // programs: whether the file at a path holds the program's own bytes for its name (a support
    // file as the program folder has it).
    LeftoverFiles(const QString &folder, const QStringList &present, const SiteNames &made,
                  const RegisteredFiles &registered, const QString &identity,
                  const std::function<bool(const QString &path)> &programs = {});
    // Removes the proven ones through batch's open folder, each only while it holds what was
    // written (read through the descriptor that opened it); the names removed. The others join
    // unproven().
    QStringList removeThrough(FileBatch &batch);
    // The names that may go, before their contents are read.
    const QStringList &candidates() const { return m_candidates; }
    // The names that look left over but stay for lack of proof (after removeThrough: with the
    // candidates that no longer held what was written), unsorted.
    const QStringList &unproven() const { return m_unproven; }
    // The names of the files directly in folder (hidden ones too), unsorted: they are only
    // looked up, and sorting thousands of them costs more than the listing.
    static QStringList namesIn(const QString &folder);

private:
    // recorded: the folder's record names the file as this project's.
    bool looksLeftOver(const QString &name, bool recorded) const;

    QString m_folder;
    QString m_identity;
    std::function<bool(const QString &path)> m_programs;
    QStringList m_candidates;
    QStringList m_unproven;
    const RegisteredFiles &m_registered;
};

// Why a run may not put a file of its own in place of what is at path ("" when it may): it
// may when nothing is there, or a regular file (no link) that carries the program's mark or
// otherwise recognisably is the program's (ours, when given), or whose content the register
// recorded for that path (RegisteredFiles::matchesRow). Any other file, link or folder of
// that name is the user's: it is left as it is and named, with the reason. A file the folder's
// record names as another project's is that project's: neither a mark nor a row makes it this
// one's, only content ours() recognises that carries no project's mark (a support file). A file
// carrying a project's mark that the record does not name (no record of this release stands, or
// an older one) is never replaced unless the user said this project takes such pages over
// (RecordOwner::takesOverMarked).
QString foreignFileProblem(const QString &path, const RegisteredFiles &registered,
                           const std::function<bool(const QString &)> &ours = {});
// Why a file carrying a project's mark that the folder's record does not name is not replaced:
// the mark names a project in public; with the way on.
QString unprovenMarkText(const QString &path);

// The mark every exported page ends with, in every layout and the i-mode: the plain mark
// "<!-- erstellt mit Galvora -->" as the last line, which is what earlier versions look for, and
// with the identity of the project that wrote it (projectIdentity of src/projectdb), where one
// is given, the line "<!-- erstellt mit Galvora, Projekt <identity> -->" right before it.
QString exportPageMark(const QString &identity = QString());
// Appends the mark of identity to a page text; where the text ends with the plain mark (a
// snippet's), the project's line goes before it; a text that ends with the mark stays.
void markPage(QString &text, const QString &identity = QString());

// Which project's mark the page at path carries: none (nullopt), a mark without a project (""):
// the plain mark alone or the generator element of earlier versions, or the identity of the
// project that wrote it (its line before the plain mark, or, as one earlier version wrote it, last).
std::optional<QString> pageMarkOwner(const QString &path);
// Whether the file at path is a page an export of this program wrote for the project of
// identity: it carries that project's mark, or a mark of earlier versions, which named no project.
bool isOwnExportPage(const QString &path, const QString &identity);

// A generated JPEG with the program's mark in a comment segment right after its start, where
// earlier versions look for it, and identity's, where given, in a second one after it; other
// bytes as they are (GIF pictures stay GIF87a: they are known by the register's content hash).
// unmarkedPicture gives the bytes without those comments.
QByteArray markPicture(const QByteArray &bytes, const QString &identity = QString());
QByteArray unmarkedPicture(const QByteArray &bytes);
// Which project's mark the picture at path carries: none (nullopt), the mark of earlier versions
// without a project (""; JPEG comments, and the GIF comment extension of one earlier version),
// or the identity of the project whose run made it.
std::optional<QString> pictureMarkOwner(const QString &path);
// Whether the picture at path carries identity's mark or one of earlier versions.
bool isOwnMarkedPicture(const QString &path, const QString &identity);

// Whether the file at path holds exactly these bytes (false when it cannot be read); for two
// files, sameFileContent in files.h.
bool holdsBytes(const QString &path, const QByteArray &bytes);
