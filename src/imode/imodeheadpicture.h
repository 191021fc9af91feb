#pragma once

#include <QImage>
#include <QString>

// The head picture the user chose for the i-mode pages (head type 2), as the settings and the
// i-mode window show it: measured from its header first, decoded within the program's decode
// budget (Imaging::load) and reduced while it is read to the size it is shown at, so a window
// never holds more of it than it shows. The export copies the file itself; nothing here changes it.
namespace ImodeHeadPicture {

// The longer side the windows show the head picture at, at most: the width of the i-mode pages.
inline constexpr int ShownSide = 120;

struct Shown
{
    QImage image;    // fitted into ShownSide (never enlarged); null when nothing is shown
    QString refused; // a picture that cannot be shown (too large for the budget, unreadable
                     // data): the sentence that names the file and why; empty otherwise
};

// An empty path, a missing file or one whose header tells no picture shows nothing and says
// nothing (a file that is no picture is no error here); a picture that cannot be read says why.
Shown load(const QString &path, int shownSide = ShownSide);

} // namespace ImodeHeadPicture
