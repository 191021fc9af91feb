#pragma once

#include "exportrules.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class FileBatch;

// Finds every occurrence of an attribute name in text (without regard to case, anywhere,
// also inside words). A single or double quote among the five characters after the name
// opens a value that runs to the same quote (or to the text's last character); the value
// is replaced by process(value). The search goes on behind each value.
QString rewriteAttributeValues(const QString &text, QLatin1String name,
                               const std::function<QString(const QString &)> &process);

// Rewrites the values of the src and href attributes of every element of html, found as a
// browser's tokenizer finds them (never inside scripts, styles, comments, text or other
// attributes; quoted or not): each value as written is replaced by processSrc(value) or
// processHref(value). Every src is processed before the first href. A new unquoted value that
// needs quotes gets them.
QString rewriteAddressAttributes(const QString &html, const std::function<QString(const QString &)> &processSrc,
                                 const std::function<QString(const QString &)> &processHref);

// Where the values of those attributes stand in a text: found once (on any thread), used by
// the rewrite below.
struct AddressAttributes
{
    struct Value
    {
        qsizetype begin;
        qsizetype end;
        bool quoted;
    };
    QList<Value> srcs;
    QList<Value> hrefs;
    bool frameDocuments = false; // an element has a srcdoc, a page of its own
};
AddressAttributes findAddressAttributes(const QString &html);
QString rewriteAddressAttributes(const QString &html, const AddressAttributes &found,
                                 const std::function<QString(const QString &)> &processSrc,
                                 const std::function<QString(const QString &)> &processHref);

// Copies the files a rendered page refers to into the export folder's "vok" and rewrites
// the references, so the page works from the export folder and on the web server.
//
// Only regular files whose content reads as a picture are copied (CopySources); every other
// source is listed in refused(), once.
//
// Only the src and href attributes of elements are read (rewriteAddressAttributes).
// Pass 1 looks at every "src" value: a "file:" address (a picture inserted in the editor,
// a program picture) names a file anywhere; any other value is a path inside the export
// folder, or a bare name of a layout picture in the program folder's "xml/vok". Pass 2
// looks at every "href" value that holds "file:" (full-size pictures, print orders,
// popups). Only regular files are copied; the copy gets the lower-cased name in "vok" and
// the reference becomes "vok/" and that name. Pages of types 2 and 4 put their base
// address in front of relative references.
//
// A file is never overwritten: when "vok" already holds a different file of that name, or
// another file of this run took it, the copy gets the name with "-2", "-3" … before its
// extension. Every copy from outside the export folder is listed in outsideCopies().
class FileLocaliser
{
public:
    struct Options
    {
        QString exportFolder;  // the folder the pages are written to
        QString programFolder; // holds "xml/vok"
        QString basisUrl;      // the site's base URL as the settings hold it
        // Folders whose files count as the site's own besides the export folder (a preview
        // folder's source export folder, say): copies from there are not listed.
        QStringList ownFolders;
        // Copies go into this batch (in place when it is committed); without one each is
        // saved at once.
        FileBatch *batch = nullptr;
    };

    struct Copy
    {
        QString source;
        QString target;
    };

    explicit FileLocaliser(const Options &options);

    // Called once for every file of "vok" that a page refers to (register type 2).
    std::function<void(const QString &path)> registerFile;

    // The page with its references rewritten; baseLink is the page's base address. A value
    // that still names a file of this computer afterwards (a source that is no picture, cannot
    // be read or has no name) is emptied: no page publishes a "file:" address.
    QString localise(const QString &page, const QString &baseLink);
    // The same without emptying what still names a local file (the caller does that with
    // dropLocalAddresses), for addresses found beforehand in page.
    QString localiseAddresses(const QString &page, const AddressAttributes &found, const QString &baseLink);
    // The srcdoc of every frame of text localised as a page of its own.
    QString localiseFrameDocuments(const QString &text, const QString &baseLink);
    // The values the last localise() emptied.
    const QStringList &droppedAddresses() const { return m_dropped; }

    const QList<Copy> &outsideCopies() const { return m_outsideCopies; }
    // Referenced files found nowhere, each once.
    const QStringList &missingFiles() const { return m_missing; }
    // Files that could not be copied, or whose names cannot be used, with the reason.
    const QStringList &failures() const { return m_failures; }
    // Sources that were not copied because they are no pictures or lie outside the folder.
    QList<CopySources::Refused> refused() { return m_sources.takeRefused(); }
    // Pass 2 made absolute links with the base URL and it lacked its closing "/".
    bool basisUrlNeedsSlash() const { return m_basisUrlNeedsSlash; }

    // The layout pictures of a user layout (bare names in xml/vok) are looked up here.
    QString layoutPictureFolder() const;

private:
    QString localiseSrc(const QString &value, const QString &baseLink);
    QString localiseHref(const QString &value, const QString &baseLink);
    QString resolveSrc(const QString &value);
    QString resolveHref(const QString &value);
    // Copies source into vok unless it is there already; the name in vok, empty on failure.
    QString place(const QString &source);
    QString vokReference(const QString &name) const;
    // The reference to an earlier run's copy of a file that is gone (name: its name), when vok
    // holds one; value otherwise.
    QString earlierCopy(const QString &name, const QString &value) const;
    void noteMissing(const QString &path);
    void registerOnce(const QString &name);
    bool isOwnFile(const QString &canonicalPath) const;
    // Whether the run's batch is about to put a file at path.
    bool isPending(const QString &path) const;

    Options m_options;
    CopySources m_sources;
    QString m_vok;
    QString m_canonicalExport;
    QStringList m_canonicalOwn;
    QHash<QString, QString> m_srcCache;
    QHash<QString, QString> m_hrefCache;
    QHash<QString, QString> m_placedBySource; // canonical source -> name in vok
    QHash<QString, QString> m_claims;         // name in vok -> canonical source
    QHash<QString, QString> m_layoutPictures; // lower-cased name -> file in xml/vok
    bool m_layoutPicturesRead = false;
    QStringList m_registered;
    QHash<QString, bool> m_registeredSet;
    QList<Copy> m_outsideCopies;
    QStringList m_missing;
    QStringList m_failures;
    QStringList m_dropped;
    bool m_basisUrlNeedsSlash = false;
};
