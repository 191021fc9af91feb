#pragma once

#include "thumbtable.h"

#include <QString>

#include <optional>

// The thumbnail size from the text of its settings box: a whole number of pixels (decimals
// rounded) from 1 to 32767; nullopt for anything else.
std::optional<int> thumbnailSize(const QString &text);

// The file name of a picture's thumbnail: name + "_xs.jpg" for a ".jpg" source; for any other
// the whole name, name + "_xs." + extension + ".jpg" ("dup.png" gives "dup_xs.png.jpg"), so two
// sources in one folder never share a thumbnail. number > 1 gives the alternative names where
// that one is a file of the user's: "dup_xs_2.jpg", "dup_xs_2.png.jpg".
QString thumbnailFileName(const QString &fileName, int number = 1);

// The small picture that stands for a sub-page: a JPEG beside the source, whose longer side is
// size, carrying the program's mark (Imaging::madeFrom). It takes the first thumbnailFileName that
// is free or the program's own thumbnail of this source, so a file of the user's of that name is
// never replaced. A source no larger than size both ways serves as its own thumbnail (its own
// path comes back, nothing is written). An existing thumbnail is used again unless renew is
// set or it is older than the source. Any readable format (GIF included) gives a JPEG thumbnail;
// a source that cannot be read or a thumbnail that cannot be written gives an error and no file.
ThumbnailOutcome MakeThumbnail(const QString &source, int size, bool renew);
