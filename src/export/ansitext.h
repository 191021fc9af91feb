#pragma once

#include <QByteArray>
#include <QString>

#include "windows1252.h"

// Writes text to path in Windows-1252 through a temporary file and a rename. Returns false
// with a description in *error when the file could not be written; the old file then stays.
bool writeWindows1252File(const QString &path, const QString &text, QString *error = nullptr);

// Copies a file through a temporary file and a rename; false with *error on failure.
bool copyFileSafely(const QString &from, const QString &to, QString *error = nullptr);
