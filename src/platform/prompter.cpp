/*
 * Sends every question to the user through one process-wide Prompter held in a ServiceSlot. The
 * slot makes its real prompter on the first prompter() call, using g_factory, which gives the
 * headless prompter until setRealPrompterFactory replaces it. A factory set after that first call
 * is never used. setPrompter puts an unowned replacement in front of the real prompter.
 */
#include "prompter.h"

#include "service.h"

namespace {

// Used where no window system is linked in (headless tools): every question
// gets the safe answer.
class HeadlessPrompter final : public Prompter
{
public:
    // MsgBox::None is the result for a box that could not be shown, so callers see no button as
    // pressed.
    int messageBox(const MessageBoxRequest &) override { return MsgBox::None; }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> passwordBox(const QString &, const QString &) override { return std::nullopt; }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString folderName(const QString &, const QString &) override { return {}; }
    std::optional<QColor> colour(const QColor &, const QString &) override { return std::nullopt; }
};

Prompter *(*g_factory)() = [] () -> Prompter * { return new HeadlessPrompter; };
// The lambda reads g_factory when it is called, not when the slot is built, so the factory
// installed before the first prompter() call is the one used.
ServiceSlot<Prompter> g_slot([] { return g_factory(); });

} // namespace

Prompter &prompter() { return g_slot.get(); }
void setPrompter(Prompter *replacement) { g_slot.set(replacement); }
void setRealPrompterFactory(Prompter *(*factory)()) { g_factory = factory; }

int plainMessageBox(const QString &text, int style, const QString &title)
{
    MessageBoxRequest r;
    r.text = text;
    r.style = style;
    r.title = title;
    return prompter().messageBox(r);
}
