#pragma once

#include <QString>

// The list of layout files a folder holds, as the imaging test window shows it: for every
// "*.xml" file (any case, folders skipped, in name order) a line break and the file name,
// followed by "=" and the `name` attribute of the file's first "root" element, read only up
// to that element (readLayoutName, layoutxml.h). The file "_layouts.xml", a file without
// "root" or without that attribute, and one the layout XML reader refuses before that
// element (not well-formed, too large, nested too deep, too many attributes) give their
// file name alone.
// Empty when the folder holds no such file or does not exist.
QString layoutFileListing(const QString &xmlFolder);
