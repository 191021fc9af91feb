#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

struct PageRecord;

// One page as the exports read it from table Seite. Fields without a value are kept apart
// where the layouts treat them differently (a Null script writes nothing, an empty one writes
// an empty line; a Null page type is not listed in menus).
struct ExportPage
{
    QString id;
    QString heading;                    // "Überschrift"
    std::optional<QString> html;
    std::optional<int> type;            // "seitentyp-id"
    std::optional<QString> dateiname;   // the file name pattern
    std::optional<QString> script;
    QDateTime changingdate;             // invalid when Null

    QString htmlText() const { return html.value_or(QString()); }
    // Listed in menus and paging: a page type that is set and is not 3 (hidden).
    bool listed() const { return type.has_value() && *type != 3; }
    // Pages of type 2 (external) and 4 (auction) refer to their files by absolute addresses.
    bool absoluteAddresses() const { return type.has_value() && (*type == 2 || *type == 4); }
};

// The page of a row of table Seite.
ExportPage exportPageFrom(PageRecord record);
