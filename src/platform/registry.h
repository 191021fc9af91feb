#pragma once

#include <QString>
#include <QVariant>

// Per-user values under the program's title, section "Settings" by default.
// Key names compare without letter case (they are stored lower-cased).
namespace Registry {
QVariant getSetting(const QString &key, const QVariant &defaultValue = QVariant(),
                    const QString &section = QStringLiteral("Settings"));
void saveSetting(const QString &key, const QVariant &value,
                 const QString &section = QStringLiteral("Settings"));
void deleteSetting(const QString &key, const QString &section = QStringLiteral("Settings"));
// Where the values are kept; empty restores the user's own store. Tests point it at a temporary file.
void setStoreFile(const QString &iniFile);
}
