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
