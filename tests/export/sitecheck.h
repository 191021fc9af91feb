#pragma once

// Checks of an exported site as a visitor meets it, shared by the export and template tests.

#include <QString>
#include <QStringList>

class QWebEngineView;

// A page file's text, read as Windows-1252.
QString pageText(const QString &path);

// The page files of the export folder (not the support page popupbild.htm), sorted.
QStringList pageFiles(const QString &folder);

// Everything wrong with the addresses of one page: an internal address whose file is missing
// or lies outside the export folder, a fragment without its anchor, a file address, a web
// address without a host. missing: names of files the run reported as found nowhere. The
// content of a server page (".php") is its author's source text and is not looked at.
QStringList addressProblems(const QString &folder, const QString &path, const QStringList &missing = {});

// What a browser engine shows of one page.
struct PageLook
{
    bool loaded = false;
    QString title;
    QString brokenPictures; // local pictures that did not load, blank-separated
    int localStyleSheets = 0;
    double barWidth = -1;   // the paging bar "nsgvrnav"; -1 when the page has none
    double barHeight = -1;
    bool barInFlow = false; // neither the bar nor a box around it is positioned absolutely or fixed
    int barCovers = 0;      // elements of the page the bar is drawn over (none around or in it)
};

// Loads path into view and looks at it. Pictures named ignoredPicture do not count as broken.
PageLook lookAtPage(QWebEngineView &view, const QString &path, const QString &ignoredPicture = QString());
