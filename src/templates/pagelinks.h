#pragma once

#include <QString>

// The one source of every page's file name and link in the template layouts.
//
// A page's file-name pattern (`dateiname`, "*.htm" when empty) becomes its link name by
// putting the page ID ("index" for the home page "00") in place of every "*". A pattern
// that is an absolute address (any scheme: "http://", "https://", "mailto:" …) stays as it
// is: never lower-cased, never prefixed, never given a base. Every other name is lower-cased
// and gets the file-name prefix in front, so the file written and every link to it agree.

// The values every link of one run is made with.
struct LinkContext
{
    QString basisUrl;     // the site's base URL as the settings hold it
    QString namenszusatz; // prefix of every generated page file name
};

// True when text begins with a URL scheme ("http:", "https:", "mailto:", "javascript:" …);
// a single letter followed by ":" is a drive, not a scheme.
bool hasUrlScheme(const QString &text);

// The ID that stands for "*": "index" for the home page "00" (and an empty ID), else the ID.
QString linkId(const QString &id);

// The link name of a page without base: the absolute address, or the prefixed, lower-cased
// relative name.
QString pageLinkName(const QString &pattern, const QString &id, const QString &namenszusatz);

// True when the page's pattern is an absolute address (an outside page).
bool isAbsolutePattern(const QString &pattern);

// The name of the page's own file in the export folder: its link name, or for an outside
// page the prefixed ID followed by ".htm". Never an address.
QString pageFileName(const QString &pattern, const QString &id, const QString &namenszusatz);

// The base URL in the form links use: "/" at the end, "http://" in front unless it
// already has a scheme. Empty when no base URL is set (empty, blanks or "/"). A base URL
// that names a page's file ("https://example.org/index.htm") stands for its folder.
QString normalisedBaseUrl(const QString &basisUrl);

// The base URL without the page's file it names ("https://example.org/index.htm" gives
// "https://example.org/"); any other base URL as it is, trimmed. A file is a last part of the
// path after the host with a page's extension (htm, html, shtml, php, asp, aspx).
QString baseUrlFolder(const QString &basisUrl);
// Whether the base URL names a page's file (baseUrlFolder takes it off).
bool baseUrlNamesFile(const QString &basisUrl);

// The base of the links of a page of this type: the normalised base URL for outside and
// auction pages (types 2 and 4), empty for every other page and when no base URL is set.
QString baseForPageType(const QString &basisUrl, int pageType);

// The complete link to a page from a page whose base is base: the absolute address as it
// stands, or base followed by the link name with "%", "#" and "?" escaped.
QString pageHref(const QString &pattern, const QString &id, const QString &namenszusatz, const QString &base);
