#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// The program's own GIF writer. Every file has one fixed form, kept for the phones the i-mode
// site is made for: "GIF87a", one image, a global colour table of 256 entries (flags 0xF7),
// image descriptor flags 0x07, LZW minimum code size 8 and every code 9 bits wide, a clear
// code at the start of every pixel row and whenever the dictionary holds 253 entries, the end
// code 257, data sub-blocks of 255 bytes (the last one shorter).
//
// An 8-bit indexed picture keeps its indices and its colour table (missing entries black).
// Every other picture is reduced to the fixed palette of 125 colours without dithering:
// transparent areas are first flattened onto white, then each channel goes to the nearest of
// the levels 0, 64, 128, 192, 255 (a tie to the lower level); the entry of the levels
// r, g, b (0 to 4) is 25 × b + 5 × g + r, and the entries 125 to 255 are black.

namespace Gif {

// The largest width or height a file can hold.
inline constexpr int MaxSide = 65535;

// The fixed palette: 256 entries of RGB (0xffRRGGBB).
const std::array<QRgb, 256> &fixedPalette();
// The fixed-palette index of a colour (alpha ignored).
int fixedPaletteIndex(QRgb colour);

// The picture the writer encodes: an 8-bit indexed QImage whose colour table has 256 entries,
// either pic's own (indexed pictures) or the fixed palette. Transparent pixels are flattened
// onto white first. A null image for an empty picture.
QImage toIndexed(const QImage &pic);

// The bytes of the GIF file for pic; std::nullopt with *error for an empty picture or one
// wider or higher than MaxSide. progress (may be empty) is called after every tenth row with
// the rows done × 100 / height, rounded to the nearest whole number (a half to the even one).
std::optional<QByteArray> encode(const QImage &pic, QString *error = nullptr,
                                 const std::function<void(int percents)> &progress = {});

} // namespace Gif

// One GIF file written. SaveGIF writes through a temporary file and a rename: the file named
// is complete, or (on any failure) left as it was, and every failure is reported.
class GIF
{
public:
    // Called after every tenth row with the percentage of rows written.
    std::function<void(int percents)> Progress;

    // Writes pic to sFileName, replacing an existing file. False with a description in
    // *error when the picture cannot be written (empty, too large), the file cannot be
    // written, or the object is already writing a file.
    bool SaveGIF(const QImage &pic, const QString &sFileName, QString *error = nullptr);

private:
    bool m_busy = false;
};

class FileBatch;

// pic as a GIF file at path: into batch when one is given (in place when it is committed),
// else at once through GIF::SaveGIF. False with *error.
bool writeGif(const QImage &pic, const QString &path, FileBatch *batch, QString *error = nullptr);
