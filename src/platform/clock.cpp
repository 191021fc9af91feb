/*
 * Supplies the real clock behind appClock: wall time from the system, and monotonic milliseconds
 * from a timer started when the clock is made. The ServiceSlot creates it through its factory, and
 * setClock puts another Clock in its place.
 */
#include "clock.h"

#include "service.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {
class SystemClock final : public Clock
{
public:
    SystemClock() { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_timer.elapsed(); }
    void waitServingEvents(qint64 ms) override
    {
        // The end is fixed once, so the time spent processing events counts against the wait.
        const qint64 end = monotonicMs() + ms;
        while (monotonicMs() < end) {
            // Without an application object only the sleeps run.
            if (QCoreApplication::instance()) {
                // Inside a posted event the dispatcher may not look at newly queued work
                // until something wakes it.
                if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
                    dispatcher->wakeUp();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            // Each sleep lasts at most 10 ms and is never negative, so the wait ends close to its
            // end time.
            QThread::msleep(static_cast<unsigned long>(qMin<qint64>(10, qMax<qint64>(0, end - monotonicMs()))));
        }
    }

private:
    QElapsedTimer m_timer;
};
ServiceSlot<Clock> g_slot([]() -> Clock * { return new SystemClock; });
} // namespace

Clock &appClock() { return g_slot.get(); }
void setClock(Clock *replacement) { g_slot.set(replacement); }
