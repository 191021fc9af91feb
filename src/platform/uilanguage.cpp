#include "uilanguage.h"

#include <mutex>

namespace {

std::mutex g_mutex;

// Made on first use, so that a probe installed while other files are initialised stays.
std::function<bool()> &probeSlot()
{
    static std::function<bool()> probe;
    return probe;
}

} // namespace

void setEnglishProbe(std::function<bool()> probe)
{
    const std::lock_guard lock(g_mutex);
    probeSlot() = std::move(probe);
}

bool interfaceIsEnglish()
{
    std::function<bool()> probe;
    {
        const std::lock_guard lock(g_mutex);
        probe = probeSlot();
    }
    return probe && probe();
}
