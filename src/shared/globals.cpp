#include "globals.h"

QString AktSprache = QStringLiteral("GER");
QString HilfeSeite;

namespace {
std::function<void()> g_splashHider;
}

QString normaliseLanguage(const QString &code)
{
    return code.trimmed().compare(QLatin1String("ENG"), Qt::CaseInsensitive) == 0 ? QStringLiteral("ENG")
                                                                                   : QStringLiteral("GER");
}

void setSplashHider(std::function<void()> hider) { g_splashHider = std::move(hider); }

void hideSplashIfVisible()
{
    if (g_splashHider)
        g_splashHider();
}
