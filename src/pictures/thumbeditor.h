#pragma once

#include <QString>

class HtmlEditor;

// Puts a thumbnail table into the document in the editor: the content of every element whose
// id or name is "thumbs" becomes the table (each element keeps its place and attributes);
// without such an element the centred block with id "thumbs" is appended to the body.
// Returns the number of elements that got the table (0: the block was appended).
int putThumbTable(HtmlEditor &editor, const QString &table);
