/*
 * Opens paths and addresses with the desktop's programs through a replaceable Shell slot.
 */
#include "shell.h"

#include "service.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
class DesktopShell final : public Shell
{
public:
    bool open(const QString &pathOrUrl) override
    {
        // fromUserInput turns a local path into a file URL and keeps full addresses as they are.
        const QUrl url = QUrl::fromUserInput(pathOrUrl);
        return url.isValid() && QDesktopServices::openUrl(url);
    }
};
ServiceSlot<Shell> g_slot([]() -> Shell * { return new DesktopShell; });
} // namespace

Shell &shell() { return g_slot.get(); }
void setShell(Shell *replacement) { g_slot.set(replacement); }
