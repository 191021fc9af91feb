#pragma once

#include <QDateTime>

// Time as the program sees it, replaceable in tests of time-dependent behaviour.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual qint64 monotonicMs() const = 0;
    // Waits ms milliseconds while serving the event loop (no user input is lost).
    virtual void waitServingEvents(qint64 ms) = 0;
};

Clock &appClock();
void setClock(Clock *replacement); // not owned; nullptr restores the real one
