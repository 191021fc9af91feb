#pragma once

#include <QString>

#include <optional>

// The one place where a page's file name and its link are computed. Every layout, the menu,
// the paging bar, the preview and the bench ask here.
namespace PagePaths {

// A file-name pattern that is an outside address ("http://…", "https://…", any letter case).
bool isOutsideAddress(const QString &pattern);

// The pattern as stored, "*.htm" when it has no value or is empty.
QString patternOrDefault(const std::optional<QString> &dateiname);

// The name of the page's file in the export folder:
// - the home page "00": "index.htm" for an empty pattern, "*.htm" or an outside address,
//   otherwise the pattern with every "*" replaced by "index";
// - a page whose pattern is an outside address: its ID followed by ".htm";
// - any other page: the pattern with every "*" replaced by the ID.
QString fileName(const QString &id, const std::optional<QString> &dateiname);

// What links to the page point at (without the base prefix): an outside address as it
// stands, otherwise fileName().
QString linkTarget(const QString &id, const std::optional<QString> &dateiname);

// An address that names its scheme ("http:", "mailto:", "javascript:", any letter case): a
// letter, then letters, digits, "+", "-" or ".", then ":".
bool hasScheme(const QString &address);

// A link address: the base prefix followed by the target as an address (addressName), except
// for a target with a scheme (an outside address above all), which is used as it stands.
QString link(const QString &basePrefix, const QString &target);

// A file name as it goes into a relative address: "%", "#" and "?", which would start an
// escape, a fragment or a query, are escaped, so that the address names that very file.
QString addressName(const QString &fileName);

// A page written as source text (its pattern names a ".php" or ".asp" file, any letter case).
bool isRawPage(const std::optional<QString> &dateiname);


// The base prefix of pages with absolute addresses, made from the base-URL setting: "/"
// appended when missing, "http://" put in front unless it begins with "http" (any case).
// std::nullopt when the setting holds no address (empty, or only "/"). A setting that names
// the home page's file stands for its folder (baseUrlFolder).
std::optional<QString> basePrefixFromUrl(const QString &basisUrl);

// The base-URL setting with "/" appended when it lacks one; an empty setting, and one that
// names a page's file, stays as it is.
QString basisUrlWithSlash(const QString &basisUrl);

} // namespace PagePaths
