#pragma once

#include "exportresult.h"
#include "vokrecord.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

class RegisteredFiles;

class FileBatch;
class HtmlDocument;

// The pictures of the i-mode site, in the export folder's "imode/vok/": a picture larger than
// 120 pixels on either side is reduced (longer side 120, the other in proportion, at least one
// pixel) and written as "<name>_xs.gif" by the GIF writer; a smaller one is copied unchanged as
// "<name>.<extension>". Names in vok are lower case, exactly as the pages refer to them.
//
// Which source each file was made from is kept in vok/.galvora-kopien (VokRecord: a copy, or a
// conversion of its source; never registered): a
// file is reused while it is newer than its source and made again when the source changed;
// two different sources with one name get two files ("bild_xs.gif", "bild_2_xs.gif"); a file
// in vok that was made from another source, or whose source is unknown, is never overwritten.
class ImodePictures
{
public:
    static constexpr int MaxSide = 120;

    // imodeFolder is the export folder's "imode/" (ending with "/"). Every file made or reused
    // is added to registerList (type 2). With a batch, every file (the record too) is written
    // into it and is in place when the batch is committed; without one, at once.
    ImodePictures(const QString &imodeFolder, RegisterList *registerList, FileBatch *batch = nullptr);

    // findebilderImode: every picture of doc whose address is a local file (resolved against
    // the document's base) is made into its i-mode picture and its src pointed at
    // "vok/<name>". A picture that is missing or cannot be read or made loses its src, makes
    // no file, and is a problem without item (the caller names the page).
    void findebilderImode(HtmlDocument &doc);

    // MakeImodeThumbnail: the name in vok of the i-mode picture of sourcePath, made when
    // needed; "" when the source is missing or cannot be read (listed once per run) or the file
    // could not be written (a problem).
    QString makeImodeThumbnail(const QString &sourcePath);

    // Copies sourcePath unchanged into vok (when missing there or older than the source),
    // whatever its size; the name in vok or "".
    QString copyUnchanged(const QString &sourcePath);

    // What the register recorded of imode/: a reduced picture whose source the record does not
    // know (a run killed before its record was in place) is taken over where the register
    // vouches for its content.
    void setRegistered(const RegisteredFiles *registered) { m_registered = registered; }

    // A name in vok that the run writes itself ("imodelogo.gif"): no picture takes it.
    void reserve(const QString &name) { m_reserved.insert(name.toLower()); }

    // Sources that do not exist, in the order met, each once.
    QStringList missingFiles() const { return m_missing; }
    // Problems since the last call: pictures that cannot be read or were read only in part
    // (their files cut short or damaged), files that failed.
    QList<ExportProblem> takeProblems();
    // How many files this run wrote (made or copied), and how many it reused.
    int filesWritten() const { return m_written; }
    int filesReused() const { return m_reused; }

    // Writes the record of sources when it changed (into the batch when there is one).
    bool saveRecord(QString *error = nullptr);

private:
    QString provide(const QString &sourcePath, bool forceCopy);
    void problem(const QString &item, const QString &message);

    QString m_vok;
    RegisterList *m_register;
    FileBatch *m_batch;
    QHash<QString, QString> m_bySource;   // canonical source (+ "|copy") -> name, this run
    QHash<QString, QString> m_claims;     // name -> canonical source, this run
    VokRecord m_record;                   // name -> what it was copied or converted from
    const RegisteredFiles *m_registered = nullptr;
    QSet<QString> m_reserved;
    QSet<QString> m_listed;               // sources already reported this run
    QStringList m_missing;
    QList<ExportProblem> m_problems;
    int m_written = 0;
    int m_reused = 0;
};

