#pragma once

#include "exportresult.h"
#include "exportrules.h"
#include "htmldocument.h"
#include "vokrecord.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class FileBatch;

// Removes every attribute of doc (but its base) whose value holds a local address
// (holdsLocalAddress), and returns the values, in document order: what the localisation
// could not turn into a file in vok. A comment that holds one goes as a whole; in a script the
// strings and comments that hold one are emptied (dropLocalScriptAddresses), and the addresses
// the rest of a script still holds are added to *inScripts.
QStringList dropLocalAddresses(HtmlDocument &doc, QStringList *inScripts = nullptr);

// findebilder: makes a page's HTML self-contained. Every picture and every local picture or
// script-argument link of the document is copied into the export folder's "vok" under a
// lower-case name, registered (type 2) and pointed at "vok/<name>". A link is a picture link
// when the name of the file it addresses holds "jpg", and a script-argument link when it is a
// script call with a quoted "file:" address; the folder a relative address is resolved
// against plays no part in either test.
//
// A link written as the file address of a page in the export folder itself becomes that
// page's name. Only "file:" addresses are local; web, data and script addresses are left alone. Two
// different source files with one name get two files in vok ("bild.jpg", "bild_2.jpg"); a
// file in vok is overwritten only when it is this run's or an earlier run's copy of the same
// source and that source has changed since. Which source each copy came from is kept in
// vok/.galvora-kopien (VokRecord); a picture the import converted is never taken for a
// copy of its source.
//
// Only pictures are copied: a source whose content does not read as a picture, or that is no
// regular file, stays where it is, and so does a relative address that leads out of the folder
// relative addresses mean; each such source is reported once per run. An element whose
// address still names a file of this computer afterwards loses that address (reported), so
// no page publishes a "file:" address.
class VokLocaliser
{
public:
    // exportFolder ends with "/"; documentFolder is the folder relative addresses mean (the
    // site's export folder, also for a preview); basisUrl is the base-URL setting, which
    // print-order links need and which gets "/" appended when a link is localised. With a
    // batch, copies and the record go into it (in place when the batch is committed); without,
    // each is saved at once.
    VokLocaliser(const QString &exportFolder, const QString &documentFolder, const QString &basisUrl,
                 RegisterList *registerList, FileBatch *batch = nullptr);

    // Localises doc's pictures and links. basePrefix (empty, or the absolute site address
    // ending in "/") goes in front of localised links.
    void findebilder(HtmlDocument &doc, const QString &basePrefix);

    // The name in vok for a source file ("" when the path names no file). Copies and
    // registers as findebilder does; a missing source is recorded in missingFiles().
    QString localCopy(const QString &sourcePath);

    QString basisUrl() const { return m_basisUrl; }
    void setBasisUrl(const QString &basisUrl) { m_basisUrl = basisUrl; }
    QStringList missingFiles() const { return m_missing; }
    // Copies that failed, refused sources and print-order links without a base URL, in order.
    const QList<ExportProblem> &problems();
    // The problems found since the last call, for the caller's own list.
    QList<ExportProblem> takeProblems();

    // From here on, an existing copy in vok is replaced only when the one ownership rule says it
    // is the program's (foreignFileProblem: its content is what the register recorded for it):
    // the record of copies only says what was copied there once. A file changed since (the
    // user's retouched picture) stays, is used as it is, and is named in the problems.
    void guardForeignFiles(RegisteredFiles registered) { m_replaceable = std::move(registered); }

    // Writes the record of copies when it changed; false with *error when it could not.
    bool saveRecord(QString *error = nullptr);

private:
    void localiseLinks(HtmlDocument &doc, const QString &basePrefix);
    void loadRecord();
    void collectRefused();
    // The local file an address attribute names, "" for none or a refused one.
    QString localSource(const HtmlDocument::Element &element, const QString &attribute);
    QString placeCopy(const QString &sourcePath);
    bool isExportFolder(const QString &folder);

    QString m_folder;
    QString m_vok;
    QString m_basisUrl;
    RegisterList *m_register;
    CopySources m_sources;
    FileBatch *m_batch;
    QHash<QString, QString> m_byPath;     // source path as referenced -> name in vok, this run
    QHash<QString, QString> m_bySource;   // canonical source -> name in vok, this run
    QHash<QString, bool> m_isExportFolder; // folder path -> whether it is the export folder
    QHash<QString, QString> m_claims;     // name in vok -> canonical source, this run
    VokRecord m_record;                   // name in vok -> where it came from
    std::optional<RegisteredFiles> m_replaceable; // the files an export wrote; none: no guard
    bool m_recordLoaded = false;
    bool m_baseUrlReported = false;
    QStringList m_missing;
    QSet<QString> m_missingSet;
    QList<ExportProblem> m_problems;
    qsizetype m_problemsTaken = 0;
};
