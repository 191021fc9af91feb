#pragma once

#include <QString>

// The folders the program uses. Every relative path is resolved against one of these;
// the process's current folder is never changed or relied on.
namespace AppPaths {
// The read-only program folder (data/ of the source, installed as share/galvora),
// found relative to the executable: <bin>/../share/galvora. No trailing "/".
QString programFolder();
// Folder of the per-installation INI file (the user's config folder).
QString configFolder();
// Folder for files the program writes for the user (default export folder, viewer copies).
QString dataFolder();
// The INI file: configFolder()/galvora.INI.
QString iniFile();

// Overrides for tests and tools; an empty text restores the default.
void setProgramFolder(const QString &folder);
void setConfigFolder(const QString &folder);
void setDataFolder(const QString &folder);
}
