#pragma once

#include <QString>
#include <QStringList>

// The system-information program the about box starts: the program named by key "Program" of
// section "SysInfo" of the INI file (a path, or a name looked up on the search path), else
// the first of the known system-information programs found on the search path. The lookup
// only reads.
namespace SysInfo {

// The known programs, in the order they are tried.
QStringList knownPrograms();
// The program to start (an absolute path), or "" when none is found. configured: the INI
// value ("" for none); searchPath: the search path text (the PATH variable's form).
QString findProgram(const QString &configured, const QString &searchPath);
// findProgram with the INI file's value and the process's PATH.
QString findProgram();

} // namespace SysInfo
