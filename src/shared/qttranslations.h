#pragma once

#include <QString>

// Gives Qt's own texts (the buttons of message boxes and dialogs) the user-interface
// language: German for "GER", Qt's English otherwise. Safe to call again on a switch.
void applyQtTranslations(const QString &language);
