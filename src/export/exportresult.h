#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One thing that went wrong or needs the user's attention, with the stage of the run and the
// file or page it concerns.
struct ExportProblem
{
    enum Severity {
        Failure, // something that should have been written was not: the run did not succeed
        Warning, // the site was written, but something in the project needs attention
    };
    Severity severity = Failure;
    QString stage; // "Projekt lesen", "Seitenbaum", "Rendern", "Schreiben", "Abschluss"
    QString item;  // file or page
    QString message;

    QString text() const;
};

// Files to enter into the file register at the end of a run: type 1 pages, stylesheets and
// scripts, type 2 pictures in vok. Each path once, in the order first added.
class RegisterList
{
public:
    void add(const QString &path, int type);
    struct Entry
    {
        QString path;
        int type;
        QString hash; // SHA-256 of the content put into place, when the run knows it already
    };
    const QList<Entry> &entries() const { return m_entries; }
    bool contains(const QString &path) const { return m_index.contains(path.toLower()); }
    // Records the SHA-256 of the content put into place at a path added before.
    void setHash(const QString &path, const QString &hash)
    {
        if (const auto it = m_index.constFind(path.toLower()); it != m_index.cend())
            m_entries[*it].hash = hash;
    }
    // The type a path was added with, 0 when it was not.
    int typeOf(const QString &path) const
    {
        const auto it = m_index.constFind(path.toLower());
        return it == m_index.cend() ? 0 : m_entries.at(*it).type;
    }
    bool isEmpty() const { return m_entries.isEmpty(); }
    // A run of changed pages: its rows are added to the register and replace the rows of their
    // files, and every other row stays (the register never shrinks to one run's files).
    bool addsOnly() const { return m_addsOnly; }
    void setAddsOnly(bool addsOnly) { m_addsOnly = addsOnly; }
    // Files whose rows go: what the run removed as leftovers of earlier runs, or found gone.
    void drop(const QString &path) { m_dropped << path; }
    const QStringList &dropped() const { return m_dropped; }

private:
    QList<Entry> m_entries;
    QStringList m_dropped;
    QHash<QString, int> m_index;
    bool m_addsOnly = false;
};

// What a run did.
struct ExportResult
{
    enum Outcome {
        Completed,        // every selected page written, nothing failed
        CompletedWithFailures,
        Cancelled,
        FolderMissing,    // the export folder cannot be entered: nothing written (message 37)
        LayoutUnavailable,// a base layout whose generator is not part of this program
        NoProject,        // no project database open (message 24)
        WriteFailed,      // a file could not be written: nothing was replaced, register and lastgendate stay
        FolderBusy,       // another run writes into the folder: nothing written, nothing changed
        ProjectDamaged,   // the project file is damaged or its pages cannot be read: nothing written
        FolderNotLocked,  // no lock could be taken on the folder and the user did not run without: nothing written
        ProjectReadOnly,  // the project is a view in this window (another holds it): nothing written
    };
    Outcome outcome = Completed;
    int pagesWritten = 0;
    int pagesSelected = 0;
    bool noPagesSelected = false;   // the selection was empty
    QStringList writtenFiles;       // page files written, full paths, in order
    QString startPageFile;          // full path of the home page's file when it was written
    QStringList rawPages;           // output names of pages written as source text (message 38)
    QStringList missingFiles;       // local files referred to by pages that do not exist
    QList<ExportProblem> problems;  // failures and warnings, in order
    QString basisUrl;               // the base-URL setting as the run left it ("/" appended)
    bool registerWritten = false;
    bool lastgendateWritten = false;

    bool succeeded() const { return outcome == Completed; }
    int failureCount() const;
    // "Fertig! Es wurden N Seiten generiert." or the text of an unfinished run.
    QString statusText() const;
};
