#pragma once

#include <QMutex>
#include <QSemaphore>
#include <QThreadPool>
#include <QWaitCondition>

#include <functional>
#include <memory>

// Work on a sequence of items on every core, with one stage per item that runs one item at a
// time and in sequence order: the part of the work that touches state shared by the items
// (copies, registers, problem lists). submit() is called on one thread, in sequence order; the
// task gets its Turn and calls enter() before that stage and leave() after it. A task that does
// not enter, or does not leave, has its turn passed on when it ends, so the items after it never
// wait for it forever. At most maxInFlight items are submitted and not yet finished; submit()
// waits for a place.
class OrderedPipeline
{
public:
    class Turn
    {
    public:
        // Waits until every earlier item has left its turn.
        void enter();
        void leave();

    private:
        friend class OrderedPipeline;
        Turn(OrderedPipeline &pipeline, int ticket) : m_pipeline(pipeline), m_ticket(ticket) { }
        OrderedPipeline &m_pipeline;
        int m_ticket;
        bool m_entered = false;
        bool m_left = false;
    };

    explicit OrderedPipeline(int maxInFlight = 0);
    // Waits for the submitted tasks.
    ~OrderedPipeline();
    OrderedPipeline(const OrderedPipeline &) = delete;
    OrderedPipeline &operator=(const OrderedPipeline &) = delete;

    void submit(std::function<void(Turn &turn)> task);
    void waitForDone();

private:
    QThreadPool m_pool;
    QSemaphore m_places;
    QMutex m_mutex;
    // One condition per place: the items waiting for their turn have different tickets modulo
    // the number of places, so leaving a turn wakes only the item whose turn comes next.
    std::unique_ptr<QWaitCondition[]> m_turnCame;
    int m_placeCount = 0;
    int m_next = 0;   // the ticket whose turn it is
    int m_issued = 0; // tickets handed out
};
