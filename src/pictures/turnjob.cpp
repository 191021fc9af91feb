/*
 * Runs writeTurnedPicture on a std::thread and brings its progress and its end back to the job's
 * own thread through queued invocations. The Worker holds the cancel flag and the thread, and both
 * the job and the thread's lambda hold a shared_ptr to it, so the flag lives as long as either
 * needs it. cancel only sets the flag, and the destructor sets it and joins.
 */
#include "turnjob.h"

#include "picturejob.h"

#include <QMetaObject>

#include <atomic>
#include <thread>

namespace {

// Steps the progress goes in.
constexpr int kSteps = 1000;

} // namespace

struct PictureTurn::Worker
{
    std::atomic<bool> cancel { false };
    std::thread thread;
};

PictureTurn::PictureTurn(const QString &source, const QString &target, int compressionFactor, QObject *parent)
    : QObject(parent), m_source(source), m_target(target), m_compressionFactor(compressionFactor)
{
}

PictureTurn::~PictureTurn()
{
    if (!m_worker)
        return;
    m_worker->cancel = true;
    if (m_worker->thread.joinable())
        m_worker->thread.join();
}

void PictureTurn::start()
{
    // A second start does nothing, whether the turn is still running or already done, since
    // m_worker is never reset.
    if (m_running || m_worker)
        return;
    m_running = true;
    m_worker = std::make_shared<Worker>();
    emit progress(0, kSteps);
    m_worker->thread = std::thread([this, worker = m_worker, source = m_source, target = m_target,
                                    factor = m_compressionFactor] {
        int reported = 0;
        const auto advance = [&](double done) {
            // Progress is posted only when the step changes: done 0.4567 gives step 456, and
            // further calls below 0.457 post nothing.
            const int step = int(done * kSteps);
            if (step == reported)
                return;
            reported = step;
            // Queued to the job's thread; dropped with the job when it is gone by then.
            QMetaObject::invokeMethod(this, [this, step] { emit progress(step, kSteps); }, Qt::QueuedConnection);
        };
        QString error;
        const bool ok = writeTurnedPicture(source, target, factor, &error, &worker->cancel, advance);
        // A failure counts as cancelled only if the flag was set by then; any other failure
        // reports finished(false, false).
        const bool cancelled = !ok && worker->cancel.load();
        QMetaObject::invokeMethod(
            this,
            [this, ok, cancelled, error] {
                m_running = false;
                m_error = ok ? QString() : error;
                // The thread has already posted its last call, so this join waits only for it to
                // return, and it leaves the destructor nothing to join.
                if (m_worker && m_worker->thread.joinable())
                    m_worker->thread.join();
                emit finished(ok, cancelled);
            },
            Qt::QueuedConnection);
    });
}

void PictureTurn::cancel()
{
    if (m_worker)
        m_worker->cancel = true;
}
