#pragma once

#include <QString>

// The per-installation INI file (sections "LastFile" and "Language").
// Values are kept as UTF-8 text in the usual INI form; section and key names
// compare without letter case.

// Value of key in section of file; "nio" when the file, section or key is missing or the
// value is empty; "Fehler" when the file cannot be read.
QString ReadINI(const QString &section, const QString &key, const QString &file);
// Writes value under key in section (creating what is missing); "" when written, "Fehler"
// (after a report to the user) when the file could not be written.
QString WriteINI(const QString &section, const QString &key, const QString &value, const QString &file);

// The program's INI file.
QString iniFilePath();
