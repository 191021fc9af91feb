#pragma once

#include "picturenames.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class FileBatch;
class QThreadPool;

// What the conversion of an import needs besides the plans.
struct ConversionSettings
{
    QString vokFolder; // ends with "/"
    // The export folder as it was opened, vok made or opened in it without following a link:
    // every picture is written through it (FileBatch::writeNow). None: the job opens the folder
    // above vokFolder itself.
    std::shared_ptr<FileBatch> folders;
    int maxSize = 580;
    int compressionFactor = 35;
    bool shadow = false;
    QString background = QStringLiteral("FFFFFF"); // the page's inner background, RRGGBB
};

struct PictureResult
{
    bool ok = false;
    bool cancelled = false;
    QString converted; // the picture's file name in vok
    QString target; // the file the page refers to: converted, or its shadow copy
    QString error;
    // A picture converted as far as it could be read (its file cut short or damaged): the
    // sentence that names it (Imaging::Loaded::damage).
    QString damage;
};

// The work for one planned picture, on any thread: convert (reduced at decode time), copy or
// take as it stands, then the shadow copy when asked. Files are written through a temporary
// file and a rename in the open vok of settings.folders (a link or no folder at vok fails the
// picture, naming it); the source is never written.
// The export folder above vokFolder, opened once, with vok made or opened in it without
// following a link (FileBatch::setRoot, makeFolder); nullptr with *error when the export folder
// cannot be opened. A link or no folder at vok is refused by each write into it, naming it.
std::shared_ptr<FileBatch> openPictureFolders(const QString &vokFolder, QString *error = nullptr);

// The turn command's write: the picture at source turned by a quarter (Imaging::saveTurned)
// into target, through target's folder as it is opened now (FileBatch::writeFileIn): a link put
// at target's name is replaced, never followed. false with the reason in *error. A set *cancel
// stops it with nothing written; progress gets the part done (Imaging::saveTurned).
bool writeTurnedPicture(const QString &source, const QString &target, int compressionFactor, QString *error,
                        const std::atomic<bool> *cancel = nullptr, const std::function<void(double)> &progress = {});

PictureResult makePicture(const PicturePlan &plan, const ConversionSettings &settings,
                          const std::atomic<bool> *cancel = nullptr);

// Converts planned pictures on one worker per core (or threads) and hands the results back on
// the thread that owns the job, in list order, each as soon as all before it are done. Plans
// that need no work (Failed, Repeat) pass straight through. At most one decoded picture per
// worker is in memory at a time.
class PictureJob : public QObject
{
    Q_OBJECT
public:
    PictureJob(const QList<PicturePlan> &plans, const ConversionSettings &settings, int threads = 0,
               QObject *parent = nullptr);
    ~PictureJob() override;

    void start();
    // Pictures not yet begun are not converted; those under way finish. finished() follows.
    void cancel() { m_cancel = true; }
    bool isRunning() const { return m_running; }
    const QList<PictureResult> &results() const { return m_applied; }

signals:
    void progress(int done, int total);
    void pictureReady(int index, const PictureResult &result);
    void finished(bool cancelled);

private:
    void done(int index, const PictureResult &result);
    void applyInOrder();

    QList<PicturePlan> m_plans;
    ConversionSettings m_settings;
    QString m_folderError; // why the export folder could not be opened
    std::unique_ptr<QThreadPool> m_pool;
    std::atomic<bool> m_cancel { false };
    QList<std::optional<PictureResult>> m_done;
    QList<PictureResult> m_applied;
    int m_doneCount = 0;
    bool m_running = false;
};
