#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The thumbnail table of a page's sub-pages: one cell per direct child, a link to the child
// with a small picture made from the child's first picture, or the child's heading alone.
// Everything here is a pure function of its arguments; the main window puts the table into the
// document in its editor.

// A direct child page as the table needs it.
struct ThumbChild {
    QString id;
    QString heading;                 // "Überschrift" as stored
    std::optional<QString> dateiname; // the file-name pattern as stored
    std::optional<QString> html;      // the stored page HTML (Null: none)
};

// The settings the table is built with (the main window's boxes at the time of the run).
struct ThumbTableOptions {
    QString cellsPerRow;   // text of the cells-per-row box, compared as text ("03" never matches)
    bool withTitle = false; // the heading under each picture
    int parentType = 1;     // page type of the page that gets the table
    QString basisUrl;       // base URL of the site (for parents of type 2 and 4)
    QString exportFolder;   // relative picture addresses resolve against this folder
};

// What a thumbnail maker answers for one source picture: the thumbnail's full path, or an
// error text (the child then gets a text cell).
struct ThumbnailOutcome {
    QString path;
    QString error;
    QString damage; // made from a picture read only in part: the sentence that names it
};
using ThumbnailMaker = std::function<ThumbnailOutcome(const QString &sourcePath)>;

struct ThumbTableResult {
    QString table;          // the table's HTML
    QStringList problems;   // one line per child whose picture could not be used (or was read only in part), and the base
    bool relativeLinks = false; // a parent of type 2/4 without a base URL: links are relative
};

// The children of a page in ID order, read from table Seite ("00" or "" = the top-level pages).
QList<ThumbChild> thumbChildren(const QString &parentId);

// The table for these children. The first picture of each child is the first img of its
// stored HTML; only a local file that exists is reduced (through makeThumbnail).
ThumbTableResult buildThumbTable(const QList<ThumbChild> &children, const ThumbTableOptions &options,
                                 const ThumbnailMaker &makeThumbnail);

// The thumbnail element a page gets when it has none yet: a centred block with id "thumbs".
QString thumbBlock(const QString &table);

// True when the HTML holds an element whose id or name is "thumbs" (a page that only mentions
// the word has no table).
bool hasThumbElement(const QString &html);
