#pragma once

#include <QString>

#include <functional>

// The interface language for the texts the platform layer shows itself (prompts, dialog titles,
// why a picture cannot be read). The shared services install the probe that answers it from
// the program's current language; without one the texts are German.
void setEnglishProbe(std::function<bool()> probe);
bool interfaceIsEnglish();
// german or english by the interface language.
inline QString uiText(const QString &german, const QString &english)
{
    return interfaceIsEnglish() ? english : german;
}

// The text for n things in the interface language: the "one" form for exactly 1, the other
// for every other number; %1 in either is n.
inline QString uiCount(long long n, const QString &germanOne, const QString &germanMany, const QString &englishOne,
                       const QString &englishMany)
{
    return (n == 1 ? uiText(germanOne, englishOne) : uiText(germanMany, englishMany)).arg(n);
}
