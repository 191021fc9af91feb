#include "picturejob.h"

#include "files.h"
#include "imaging.h"
#include "shadow.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

PictureResult makePicture(const PicturePlan &plan, const ConversionSettings &settings, const std::atomic<bool> *cancel)
{
    PictureResult r;
    r.converted = plan.target;
    switch (plan.action) {
    case PicturePlan::Failed:
    case PicturePlan::Repeat:
        r.error = plan.error;
        return r;
    case PicturePlan::Keep:
    case PicturePlan::AsIs:
        break;
    case PicturePlan::Copy:
        if (!copyFileSafely(plan.source, settings.vokFolder + plan.target, &r.error))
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
        if (!Imaging::saveJpeg(loaded.image, settings.vokFolder + plan.target, settings.compressionFactor, &r.error))
            return r;
        break;
    }
    }
    r.target = plan.target;
    if (settings.shadow) {
        QString folder, name, extension;
        SplitPath(settings.vokFolder + plan.target, folder, name, extension);
        const ShadowResult s = MakeShadowImage(folder, name, extension, settings.background);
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
    m_pool->setMaxThreadCount(threads > 0 ? threads : QThread::idealThreadCount());
    m_done.resize(plans.size());
}

PictureJob::~PictureJob()
{
    m_cancel = true;
    m_pool->waitForDone();
}

void PictureJob::start()
{
    if (m_running)
        return;
    m_running = true;
    if (!QFileInfo(m_settings.vokFolder).isDir())
        QDir().mkpath(m_settings.vokFolder);
    emit progress(0, int(m_plans.size()));
    for (int i = 0; i < m_plans.size(); ++i) {
        const PicturePlan &plan = m_plans.at(i);
        if (plan.action == PicturePlan::Failed || plan.action == PicturePlan::Repeat) {
            m_done[i] = makePicture(plan, m_settings);
            ++m_doneCount;
            continue;
        }
        m_pool->start([this, i, plan, settings = m_settings] {
            PictureResult r;
            if (m_cancel) {
                r.cancelled = true;
                r.error = QStringLiteral("abgebrochen");
            } else {
                r = makePicture(plan, settings, &m_cancel);
            }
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
    emit progress(m_doneCount, int(m_plans.size()));
    applyInOrder();
}

void PictureJob::applyInOrder()
{
    if (!m_running)
        return;
    while (m_applied.size() < m_plans.size() && m_done.at(m_applied.size())) {
        const int i = int(m_applied.size());
        PictureResult r = *m_done.at(i);
        const PicturePlan &plan = m_plans.at(i);
        if (plan.action == PicturePlan::Repeat && plan.repeatOf >= 0 && plan.repeatOf < i)
            r = m_applied.at(plan.repeatOf);
        m_applied.append(r);
        emit pictureReady(i, r);
    }
    if (m_applied.size() == m_plans.size()) {
        m_running = false;
        emit finished(m_cancel);
    }
}
