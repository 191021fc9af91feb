#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// Layout XML files: the file format's reader.
//
// A layout file holds `root` (its `name` is the display name in the base-layout list, see
// settings/layoutlist.h),
// `template` nodes (attributes `name`, `ismenuitem`, `isactivemenuitem`, `showchildren`)
// and their `code` and `codeactive` texts (plain or in CDATA sections). Template::Nodeoutput
// turns the parsed nodes into a template tree.

// Why a layout cannot be used: the file, the line (0 when none applies) and the reason.
struct LayoutError
{
    QString file;
    qint64 line = 0;
    QString reason;
    bool missing = false; // the file does not exist

    // The text of the message box that stops the run.
    QString message() const;
};

// A node of a parsed layout file. Elements keep their attributes in document order.
// Whitespace-only text between elements is not kept; CDATA sections always are.
struct XmlNode
{
    enum Kind { Element, Text, Other };
    Kind kind = Element;
    QString name;                                 // element name; empty for others
    QList<QPair<QString, QString>> attributes;    // in document order
    QString text;                                 // text and CDATA nodes
    QList<XmlNode> children;

    // The element's whole text content: its text and CDATA, and that of everything inside
    // it, in document order.
    QString textContent() const;
};

namespace LayoutXmlLimits {
inline constexpr qint64 maxFileBytes = 8 * 1024 * 1024;
inline constexpr int maxElementDepth = 64;
// A layout element carries a handful of attributes; the XML reader's cost grows with the
// square of an element's attributes, so an element with more is refused before it is read.
inline constexpr int maxAttributesPerElement = 256;
}

// Parses a layout file into the children of its document. A missing or unreadable file,
// one larger than the limit, one in an encoding that cannot be read, one that is not
// well-formed XML, that refers to entities it does not define, that nests elements deeper
// than the limit or has an element with more attributes than the limit is refused. So is
// one whose document type declares more attributes than one element may have, or a
// parameter entity, and one that with its entities expanded would be larger than a file
// may be.
//
// The file is decoded as XML says (byte order mark or the first character, else UTF-8; an
// "encoding" in the XML declaration of a file that is not UTF-16 or UTF-32 is applied to
// what follows the declaration).
std::optional<LayoutError> parseLayoutFile(const QString &path, QList<XmlNode> &documentChildren);

// The `name` attribute of the file's first element named `root` (letter case counts,
// anywhere in the file). The file is read only up to that element's start tag: what
// follows it is not parsed. Nothing when the file has no such element, the element has
// no `name`, or the part before it is refused as parseLayoutFile refuses a whole file; a
// file that declares entities is refused as well when the references to them in all of it
// expand beyond the bound.
std::optional<QString> readLayoutName(const QString &path);

// parseLayoutFile, and refused as well when its `template` elements nest deeper than a
// template tree may.
std::optional<LayoutError> loadLayoutDocument(const QString &path, QList<XmlNode> &document);
