#include "orderedpipeline.h"

#include <QMutexLocker>
#include <QThread>

void OrderedPipeline::Turn::enter()
{
    if (m_entered)
        return;
    m_entered = true;
    QMutexLocker lock(&m_pipeline.m_mutex);
    while (m_pipeline.m_next != m_ticket)
        m_pipeline.m_turnChanged.wait(&m_pipeline.m_mutex);
}

void OrderedPipeline::Turn::leave()
{
    if (m_left)
        return;
    enter();
    m_left = true;
    {
        QMutexLocker lock(&m_pipeline.m_mutex);
        ++m_pipeline.m_next;
    }
    m_pipeline.m_turnChanged.wakeAll();
}

OrderedPipeline::OrderedPipeline(int maxInFlight)
{
    const int threads = qMax(1, QThread::idealThreadCount());
    m_pool.setMaxThreadCount(threads);
    m_places.release(maxInFlight > 0 ? maxInFlight : 4 * threads);
}

OrderedPipeline::~OrderedPipeline() { waitForDone(); }

void OrderedPipeline::submit(std::function<void(Turn &turn)> task)
{
    m_places.acquire();
    const int ticket = m_issued++;
    // Tasks start in the order they were submitted (one priority), so an item waiting for its
    // turn only ever waits for items that are running already.
    m_pool.start([this, ticket, task = std::move(task)] {
        Turn turn(*this, ticket);
        task(turn);
        turn.leave();
        m_places.release();
    });
}

void OrderedPipeline::waitForDone() { m_pool.waitForDone(); }
