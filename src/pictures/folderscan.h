#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class QDirIterator;

// The folder scan of the picture-import window: every file below a root folder that passes
// the window's file options. Symbolic links to folders are never followed (no loops, no
// leaving the tree).
struct ScanOptions
{
    QString root; // as typed, with or without a trailing "/"
    bool subFolders = true; // CheckSubDir
    bool pictures = true; // CheckBilder: the built-in picture extensions
    bool own = false; // Checkfrei: the extensions in ownExtensions
    QString ownExtensions = QStringLiteral("jpg"); // tbext, words separated by blanks, commas or ";"
    bool all = false; // CheckAlle: every file, "~$" files too
    bool onlyNew = false; // Checknurneue: leave out files the vok record names as sources
    QString vokFolder; // for onlyNew; ends with "/"
};

// The scan's built-in picture extensions.
QStringList scanPictureExtensions();
// Whether a file name passes the file options (not the only-new rule).
bool scanAccepts(const QString &fileName, const ScanOptions &options);
// The text an entry shows: the full path with the root's text taken off its front.
QString scanEntryText(const QString &fullPath, const QString &root);

// The scan as a job: it walks a slice of entries per turn of the event loop, so the window
// stays responsive in large folders, and stop() ends it at the next slice.
class FolderScan : public QObject
{
    Q_OBJECT
public:
    explicit FolderScan(const ScanOptions &options, QObject *parent = nullptr);
    ~FolderScan() override;

    void start();
    void stop() { m_stop = true; }
    bool isRunning() const { return m_running; }

    // Full paths found so far, in the order found.
    const QStringList &found() const { return m_found; }
    int total() const { return m_total; }
    int newCount() const { return m_new; }
    int knownCount() const { return m_known; }

    // The whole scan at once (for the bench and tests).
    static QStringList scan(const ScanOptions &options);

signals:
    void filesFound(const QStringList &fullPaths);
    void finished(bool stopped);

private:
    void slice();

    ScanOptions m_options;
    std::unique_ptr<QDirIterator> m_it;
    QSet<QString> m_knownSources;
    QStringList m_found;
    int m_total = 0;
    int m_new = 0;
    int m_known = 0;
    bool m_stop = false;
    bool m_running = false;
};
