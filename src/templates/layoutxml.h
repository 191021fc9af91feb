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
}

// Parses a layout file into the children of its document. A missing or unreadable file,
// one larger than the limit, one that is not well-formed XML, that refers to entities it
// does not define or that nests elements deeper than the limit is refused.
std::optional<LayoutError> parseLayoutFile(const QString &path, QList<XmlNode> &documentChildren);

// parseLayoutFile, and refused as well when its `template` elements nest deeper than a
// template tree may.
std::optional<LayoutError> loadLayoutDocument(const QString &path, QList<XmlNode> &document);
