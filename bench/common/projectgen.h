#pragma once

#include <QString>

// Writes a synthetic project of pages pages (four levels, three paragraphs and two pictures
// each, every tenth with a popup link) to the file project, made from the empty project of
// the program folder. Its pictureCount pictures (JPEG, 160 x 120) lie beside it in
// "<name>-bilder/" and are referred to by file addresses, as inserted pictures are. Messages
// go to stderr; false when something failed.
bool generateProject(const QString &project, int pages, int pictureCount);
