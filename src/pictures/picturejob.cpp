/*
 * Does the file work of an import. makePicture carries out one PicturePlan in vok (copy, convert
 * to JPEG, or write nothing) and may add a shadowed copy, writing through a FileBatch rooted at
 * the export folder. PictureJob runs makePicture for each plan on its own thread pool. It collects
 * the results through queued calls on its own thread and hands them on with pictureReady strictly
 * in plan order, followed by one finished. A Repeat plan takes the result of the earlier picture
 * it repeats, and a second start while running does nothing.
 */
#include "picturejob.h"

#include "filebatch.h"
#include "files.h"
#include "imaging.h"
#include "shadow.h"
#include "uilanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies the regular file source into out; a named pipe or device is never opened for reading
// in a way that could block.
bool copyInto(const QString &source, QIODevice &out, QString *error)
{
    // O_NONBLOCK keeps open from hanging on a FIFO without a writer; the fstat test then refuses
    // anything but a regular file before any read.
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok && error)
        *error = source + QStringLiteral(": ") + (fd < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                                           : uiText(QStringLiteral("keine gewöhnliche Datei"),
                                                                    QStringLiteral("no ordinary file")));
    // A 64 KiB stack buffer is used. Reads interrupted by a signal (EINTR) are retried, and a
    // short write to out ends the copy as a failure.
    char buffer[1 << 16];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && error)
            *error = source + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        // n == 0 is end of file and means success; a negative n is a read error.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = out.write(buffer, n) == n;
    }
    if (fd >= 0)
        ::close(fd);
    return ok;
}

} // namespace

std::shared_ptr<FileBatch> openPictureFolders(const QString &vokFolder, QString *error)
{
    auto folders = std::make_shared<FileBatch>();
    const QString vok = QDir::cleanPath(vokFolder);
    // The export folder is vok's parent: for /home/u/exp/vok it is /home/u/exp, and the max with 1
    // keeps "/" when vok lies directly under the root.
    const QString exportFolder = vok.left(std::max<qsizetype>(vok.lastIndexOf(u'/'), 1));
    if (!folders->setRoot(exportFolder, error))
        return nullptr;
    folders->makeFolder(vok, error);
    return folders;
}

bool writeTurnedPicture(const QString &source, const QString &target, int compressionFactor, QString *error,
                        const std::atomic<bool> *cancel, const std::function<void(double)> &progress)
{
    // The write goes through a batch rooted at the target's own folder, and Imaging::saveTurned
    // streams the turned picture into it, passing cancel and progress on.
    return FileBatch::writeFileIn(
        QFileInfo(target).absolutePath(), target,
        [&](QIODevice &out, QString *why) {
            return Imaging::saveTurned(source, out, compressionFactor, why, Imaging::kAllocationLimitMb, cancel, progress);
        },
        error);
}

PictureResult makePicture(const PicturePlan &plan, const ConversionSettings &settings, const std::atomic<bool> *cancel)
{
    PictureResult r;
    r.converted = plan.target;
    std::shared_ptr<FileBatch> folders = settings.folders;
    // Failed and Repeat plans write nothing, so they need no folder; for the others a missing
    // shared batch is opened here, and failing to open it fails the picture with that error.
    if (!folders && plan.action != PicturePlan::Failed && plan.action != PicturePlan::Repeat) {
        folders = openPictureFolders(settings.vokFolder, &r.error);
        if (!folders)
            return r;
    }
    switch (plan.action) {
    case PicturePlan::Failed:
    case PicturePlan::Repeat:
        r.error = plan.error;
        return r;
    // Keep and AsIs write no file here; the planned target in vok is used as it stands.
    case PicturePlan::Keep:
    case PicturePlan::AsIs:
        break;
    case PicturePlan::Copy:
        if (!folders->writeNow(settings.vokFolder + plan.target,
                               [&](QIODevice &out, QString *error) { return copyInto(plan.source, out, error); },
                               &r.error))
            return r;
        break;
    case PicturePlan::Convert: {
        // Always fitted: a picture larger than its header said is reduced all the same.
        const Imaging::Loaded loaded = Imaging::load(plan.source, settings.maxSize, Imaging::kAllocationLimitMb, cancel);
        if (!loaded.ok()) {
            r.cancelled = loaded.cancelled;
            r.error = loaded.error;
            return r;
        }
        r.damage = loaded.damage;
        if (!folders->writeNow(settings.vokFolder + plan.target,
                               [&](QIODevice &out, QString *error) {
                                   return Imaging::writeJpeg(loaded.image, out, settings.compressionFactor, error);
                               },
                               &r.error))
            return r;
        break;
    }
    }
    // r.target starts as the planned file and becomes the shadowed copy's name when one is made,
    // while r.converted keeps the planned name; PictureImport records both when they differ.
    r.target = plan.target;
    if (settings.shadow) {
        QString folder, name, extension;
        SplitPath(settings.vokFolder + plan.target, folder, name, extension);
        const ShadowResult s = MakeShadowImage(folder, name, extension, settings.background, folders.get());
        if (!s.ok()) {
            r.error = s.error;
            return r;
        }
        r.target = s.fileName;
    }
    r.ok = true;
    return r;
}

PictureJob::PictureJob(const QList<PicturePlan> &plans, const ConversionSettings &settings, int threads,
                       QObject *parent)
    : QObject(parent), m_plans(plans), m_settings(settings), m_pool(std::make_unique<QThreadPool>())
{
    // A threads value of 0 or less means QThread::idealThreadCount() workers.
    m_pool->setMaxThreadCount(threads > 0 ? threads : QThread::idealThreadCount());
    // m_done gets one slot per plan; a slot stays empty until its result arrives, which
    // applyInOrder tests.
    m_done.resize(plans.size());
}

PictureJob::~PictureJob()
{
    // Tasks not yet begun see m_cancel and report themselves cancelled; waitForDone returns only
    // when no task is still running.
    m_cancel = true;
    m_pool->waitForDone();
}

void PictureJob::start()
{
    if (m_running)
        return;
    m_running = true;
    // vok is made or opened in the export folder without following a link; a link or no folder
    // there fails every picture, naming it.
    if (!m_settings.folders)
        m_settings.folders = openPictureFolders(m_settings.vokFolder, &m_folderError);
    emit progress(0, int(m_plans.size()));
    for (int i = 0; i < m_plans.size(); ++i) {
        const PicturePlan &plan = m_plans.at(i);
        // Plans that need no work are settled here and counted, without going to the pool.
        if (plan.action == PicturePlan::Failed || plan.action == PicturePlan::Repeat) {
            m_done[i] = makePicture(plan, m_settings);
            ++m_doneCount;
            continue;
        }
        if (!m_settings.folders) {
            PictureResult r;
            r.error = m_folderError;
            m_done[i] = r;
            ++m_doneCount;
            continue;
        }
        // The task captures plan and settings by value; through this it reads only m_cancel and
        // posts its result back.
        m_pool->start([this, i, plan, settings = m_settings] {
            PictureResult r;
            if (m_cancel) {
                r.cancelled = true;
                r.error = QStringLiteral("abgebrochen");
            } else {
                r = makePicture(plan, settings, &m_cancel);
            }
            // The result comes back through the event loop, so m_done, m_doneCount and the signals
            // are handled on the job's own thread.
            QMetaObject::invokeMethod(this, [this, i, r] { done(i, r); }, Qt::QueuedConnection);
        });
    }
    // Results that needed no work are handed on from the event loop too, never from start().
    QMetaObject::invokeMethod(this, [this] { applyInOrder(); }, Qt::QueuedConnection);
}

void PictureJob::done(int index, const PictureResult &result)
{
    m_done[index] = result;
    ++m_doneCount;
    // progress counts results as they arrive, in any order, while pictureReady keeps plan order.
    emit progress(m_doneCount, int(m_plans.size()));
    applyInOrder();
}

void PictureJob::applyInOrder()
{
    if (!m_running)
        return;
    // Results go out only while the next index in order has one: if the second picture finishes
    // before the first, it waits in m_done until the first arrives, then both go out.
    while (m_applied.size() < m_plans.size() && m_done.at(m_applied.size())) {
        const int i = int(m_applied.size());
        PictureResult r = *m_done.at(i);
        const PicturePlan &plan = m_plans.at(i);
        // A Repeat result is replaced by the already applied result of the earlier plan it
        // repeats; the bounds test keeps a repeatOf that is not earlier from being used.
        if (plan.action == PicturePlan::Repeat && plan.repeatOf >= 0 && plan.repeatOf < i)
            r = m_applied.at(plan.repeatOf);
        m_applied.append(r);
        emit pictureReady(i, r);
    }
    // finished goes out once, after the last pictureReady, carrying whether m_cancel was set;
    // m_running turns false so later calls return at once.
    if (m_applied.size() == m_plans.size()) {
        m_running = false;
        emit finished(m_cancel);
    }
}
