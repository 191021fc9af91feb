#pragma once

#include <QString>

// Opens a document or address with the program the desktop associates with it.
class Shell
{
public:
    virtual ~Shell() = default;
    // A local path or an address ("http://…", "mailto:…"); the result is not looked at by callers.
    virtual bool open(const QString &pathOrUrl) = 0;
};

Shell &shell();
void setShell(Shell *replacement); // not owned; nullptr restores the real one
