#pragma once

#include <QString>

#include <functional>

// Program-wide state that the shared services own.

// The user-interface language, "GER" or "ENG" (always upper case).
extern QString AktSprache;
// Name of the help page of the area in use ("" for none).
extern QString HilfeSeite;

// Normalises a language code read from anywhere: "ENG" in any case gives "ENG", everything else "GER".
QString normaliseLanguage(const QString &code);
// The text of the language code's language: english for "ENG" in any case, else german.
inline QString inLanguage(const QString &code, const QString &german, const QString &english)
{
    return normaliseLanguage(code) == QLatin1String("ENG") ? english : german;
}

// The splash window registers how it is hidden; boxes hide it before they show.
void setSplashHider(std::function<void()> hider);
void hideSplashIfVisible();
