/*
 * Tests file names against the import window's options and walks a folder tree in slices of up to
 * 500 entries per turn of the event loop. start() loads the known sources when only new files are
 * wanted, creates the directory iterator and queues the first slice. Each slice emits the accepted
 * paths, then either queues the next slice or emits finished. scan() drives the same slices in a
 * loop for a blocking result.
 */
#include "folderscan.h"

#include "vokrecord.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

QStringList scanPictureExtensions()
{
    return { QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"), QStringLiteral("tif"),
             QStringLiteral("tiff"), QStringLiteral("gif"), QStringLiteral("pcx"), QStringLiteral("ico"),
             QStringLiteral("pcd"), QStringLiteral("img"), QStringLiteral("dib"), QStringLiteral("wmf"),
             QStringLiteral("png") };
}

bool scanAccepts(const QString &fileName, const ScanOptions &options)
{
    // With all set every name passes, including "~$" names and names without a dot.
    if (options.all)
        return true;
    if (fileName.startsWith(QLatin1String("~$")))
        return false;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // No dot, or only a leading one as in ".jpg", means there is no extension, so the file is
    // refused.
    if (dot <= 0)
        return false;
    // Compared in lower case, so "Photo.JPG" gives "jpg".
    const QString ext = fileName.mid(dot + 1).toLower();
    if (options.pictures && scanPictureExtensions().contains(ext))
        return true;
    if (options.own) {
        static const QRegularExpression separators(QStringLiteral("[\\s,;.*]+"));
        // ownExtensions "JPG, *.png;tif" splits to jpg, png and tif, because dots and stars count
        // as separators too.
        const QStringList own = options.ownExtensions.toLower().split(separators, Qt::SkipEmptyParts);
        return own.contains(ext);
    }
    return false;
}

QString scanEntryText(const QString &fullPath, const QString &root)
{
    // Only a root at the front is removed: root "C:/pics" and path "C:/pics/a.jpg" give "/a.jpg".
    return !root.isEmpty() && fullPath.startsWith(root) ? fullPath.mid(root.size()) : fullPath;
}

FolderScan::FolderScan(const ScanOptions &options, QObject *parent) : QObject(parent), m_options(options) { }

FolderScan::~FolderScan() = default;

void FolderScan::start()
{
    // A second start while running is ignored; the counters and m_found are never reset, so a
    // later run adds to them.
    if (m_running)
        return;
    m_running = true;
    m_stop = false;
    if (m_options.onlyNew)
        m_knownSources = VokRecord(m_options.vokFolder).sources();
    const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot;
    m_it = std::make_unique<QDirIterator>(m_options.root, filters,
                                          m_options.subFolders ? QDirIterator::Subdirectories
                                                               : QDirIterator::NoIteratorFlags);
    QTimer::singleShot(0, this, &FolderScan::slice);
}

void FolderScan::slice()
{
    if (!m_it)
        return;
    QStringList batch;
    // Refused entries count towards the 500 too, and stop() takes effect before the next entry.
    for (int n = 0; n < 500 && !m_stop && m_it->hasNext(); ++n) {
        const QString path = m_it->next();
        const QFileInfo info = m_it->fileInfo();
        if (!info.isFile() || !scanAccepts(info.fileName(), m_options))
            continue;
        if (m_options.onlyNew) {
            // Known files count towards the total but are not listed.
            if (m_knownSources.contains(info.canonicalFilePath())) {
                ++m_total;
                ++m_known;
                continue;
            }
            ++m_new;
        }
        ++m_total;
        // The path as the root was typed, so the entry text is the rest of it.
        QString full = path;
        if (!m_options.root.endsWith(QLatin1Char('/')) && full.startsWith(m_options.root + QLatin1Char('/')))
            full = m_options.root + full.mid(m_options.root.size());
        batch.append(full);
    }
    m_found += batch;
    if (!batch.isEmpty())
        emit filesFound(batch);
    // This check comes after the batch is emitted, so listeners receive the last files before
    // finished.
    if (m_stop || !m_it->hasNext()) {
        m_running = false;
        m_it.reset();
        emit finished(m_stop);
        return;
    }
    // The next slice is queued rather than called, so the event loop runs between slices.
    QTimer::singleShot(0, this, &FolderScan::slice);
}

QStringList FolderScan::scan(const ScanOptions &options)
{
    FolderScan scan(options);
    bool done = false;
    QObject::connect(&scan, &FolderScan::finished, [&done] { done = true; });
    scan.start();
    // start() only queues a slice, so slice() is called directly until finished; the queued call
    // then either finds m_it reset and returns, or is dropped with the object.
    while (!done)
        scan.slice();
    return scan.found();
}
