#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

// A page's text as an export writes it: its character set, its base, its body's attributes.

// Every exported page is written in UTF-8 (encodePage) and declares it with this element near
// the top of its head.
QString charsetMetaTag();
QByteArray encodePage(const QString &text);
// Takes the meta elements out of html that declare a character set (charset, or http-equiv
// Content-Type): pasted pages bring their own, which would contradict the page's.
void dropCharsetDeclarations(QString &html);
// The text of an exported page file: the character set its head declares, or else (pages of
// earlier versions without a declaration) Windows-1252.
QString decodePage(const QByteArray &bytes);


// The attributes of the body start tags a page's text holds (onload, say), as a browser puts
// them on its body: the first of each name, values decoded, names in lower case.
QList<std::pair<QString, QString>> pageBodyAttributes(QStringView html);

// Adds attributes to the first body start tag of a layout's page text, each whose name it lacks;
// nothing when the page has no body start tag.
void addBodyAttributes(QString &page, const QList<std::pair<QString, QString>> &attributes);

