#pragma once

// Reading a server's folder listing (MLSD: "facts; name" per line).

#include <QByteArray>
#include <QStringList>

struct Listing
{
    QStringList files;   // the plain files, in listing order
    QStringList refused; // entries that are no usable file name (control characters, damaged lines)
};

// Lines end at CR LF, LF or CR. Folders, ".", "..", links and other non-files are left out.
// A name holding a control character is refused, and so is a name that a line break cut in
// two: a line without facts is the rest of the entry before it, and both are refused.
Listing parseListing(const QByteArray &data);
