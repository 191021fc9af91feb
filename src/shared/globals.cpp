/*
 * Holds the program-wide language and help-page state, maps any language code to "GER" or "ENG",
 * and keeps one registered callback that hides the splash window.
 */
#include "globals.h"

#include "uilanguage.h"

QString AktSprache = QStringLiteral("GER");
QString HilfeSeite;

namespace {
std::function<void()> g_splashHider;

// The platform layer's own texts follow the interface language.
const bool g_englishProbe = (setEnglishProbe([] { return normaliseLanguage(AktSprache) == QLatin1String("ENG"); }), true);
}

QString normaliseLanguage(const QString &code)
{
    // Only "ENG" after trimming, in any letter case, gives "ENG": " eng " gives "ENG", while "EN"
    // or "" give "GER".
    return code.trimmed().compare(QLatin1String("ENG"), Qt::CaseInsensitive) == 0 ? QStringLiteral("ENG")
                                                                                   : QStringLiteral("GER");
}

void setSplashHider(std::function<void()> hider) { g_splashHider = std::move(hider); }

void hideSplashIfVisible()
{
    if (g_splashHider)
        g_splashHider();
}
