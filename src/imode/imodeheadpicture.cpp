#include "imodeheadpicture.h"

#include "imaging.h"

#include <QFileInfo>

namespace ImodeHeadPicture {

Shown load(const QString &path, int shownSide)
{
    Shown shown;
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile())
        return shown;
    // The header decides whether it is a picture at all before anything is decoded.
    if (!Imaging::pictureSize(path).isValid())
        return shown;
    Imaging::Loaded loaded = Imaging::load(path, shownSide);
    if (loaded.ok())
        shown.image = std::move(loaded.image);
    else
        shown.refused = loaded.error;
    return shown;
}

} // namespace ImodeHeadPicture
