#pragma once

// Reading a server's folder listing: MLSD ("facts; name" per line), or the LIST output of a
// server without MLSD, in the Unix "ls -l" form or the DOS form.

#include "ftpsession.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

struct Listing
{
    QStringList files;   // the plain files, in listing order
    QHash<QString, qint64> sizes; // the size of each file the listing gave one for
    // The time each file was last changed, as the listing gave it (MLSD: the modify fact; LIST:
    // its date and time columns), kept as text: it is only compared with what a later listing
    // of the same server gives, never read as a time.
    QHash<QString, QString> times;
    QStringList refused; // entries that are no usable file name (control characters, a line break)
    // Lines of no known form: what they name is neither a file of the site nor a leftover.
    QStringList unreadable;
};

// Lines end at CR LF, LF or CR. Names keep the server's bytes (FtpSession::serverName). Folders,
// ".", "..", links and other non-files are left out, and so are the "total N" lines of LIST and
// names longer than kMaxServerNameBytes (no file of this program, nor anything a decision needs:
// not held at all). A name holding a control character or a folder separator is refused. A
// line that is none of the listing's forms is unreadable; such a line right after a file is
// the rest of a name that a line break cut in two, so the file before it is refused with it
// (joined by "\n").
//
// LIST lines, each read as whichever of the two forms it has:
//   -rw-r--r--   1 owner group  1234 Jan 01 12:34 name with blanks    (the group may be missing)
//   01-31-24  09:05PM                 1234 name with blanks             (or "<DIR>")
// The Unix date in the forms "ls" writes in the common locales and time styles ("Dez 15 09:05",
// "15. Dez 2024", "janv. 15 09:05", "2024-01-31 09:05", "31.01.2024 09:05", ...); the DOS date
// with a 12- or 24-hour time and a year of two or four digits. The name is everything after the
// single blank that ends the date or the size.
// The longest name servers' file systems take, in bytes; this program never makes a longer one.
constexpr qsizetype kMaxServerNameBytes = 255;

// A name for the user: bytes of the server's name that are no UTF-8 shown as Latin-1, a
// control character (a line break too) as "?".
QString printableName(QString name);

Listing parseListing(const QByteArray &data, FtpListingForm form = FtpListingForm::Mlsd);

// What the server's MLST entry of one file ("facts; name", FtpReply::facts) gives: its size and
// time as an MLSD listing of the same server lists them. known is false where the entry names
// no plain file (or is no entry at all); size is then -1 and time "".
struct EntryFacts
{
    bool known = false;
    qint64 size = -1;
    QString time;
};
EntryFacts entryFacts(const QByteArray &entry);
