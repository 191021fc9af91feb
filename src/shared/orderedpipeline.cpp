/*
 * Runs tasks on a thread pool while letting only one task at a time into its turn, in ticket
 * order. submit hands out consecutive tickets and blocks on m_places while the maximum number of
 * items is unfinished. m_next, guarded by m_mutex, is the ticket allowed into its turn; leave
 * advances it and wakes the waiters on the next ticket's condition.
 */
#include "orderedpipeline.h"

#include <QMutexLocker>
#include <QThread>

void OrderedPipeline::Turn::enter()
{
    if (m_entered)
        return;
    m_entered = true;
    QMutexLocker lock(&m_pipeline.m_mutex);
    // Fewer than m_placeCount tickets are unfinished, so no two waiting items share a condition.
    QWaitCondition &mine = m_pipeline.m_turnCame[m_ticket % m_pipeline.m_placeCount];
    while (m_pipeline.m_next != m_ticket)
        mine.wait(&m_pipeline.m_mutex);
}

void OrderedPipeline::Turn::leave()
{
    if (m_left)
        return;
    // Leaving without entering first waits for the turn, so m_next moves past a ticket only while
    // that ticket holds the turn.
    enter();
    m_left = true;
    QMutexLocker lock(&m_pipeline.m_mutex);
    const int next = ++m_pipeline.m_next;
    m_pipeline.m_turnCame[next % m_pipeline.m_placeCount].wakeAll();
}

OrderedPipeline::OrderedPipeline(int maxInFlight)
{
    const int threads = qMax(1, QThread::idealThreadCount());
    m_pool.setMaxThreadCount(threads);
    // With 8 cores and maxInFlight 0 there are 32 places.
    m_placeCount = maxInFlight > 0 ? maxInFlight : 4 * threads;
    m_turnCame = std::make_unique<QWaitCondition[]>(m_placeCount);
    m_places.release(m_placeCount);
}

OrderedPipeline::~OrderedPipeline() { waitForDone(); }

void OrderedPipeline::submit(std::function<void(Turn &turn)> task)
{
    // Blocks while every place is taken; each finished task releases one.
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
