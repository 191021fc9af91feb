#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QSize>
#include <QString>

// What the imaging layer reads of a picture file's own structure, a few bytes at a time and
// keeping none of it: a WebP's size and kind from its RIFF chunks, whether a BMP or GIF file ends
// before its picture does, the program's text in a JPEG comment or PNG text chunk, and the TIFF
// as its readers are shown it (the tags no decode uses hidden). Internal to the imaging layer.
namespace Imaging::Detail {

// A WebP file's size and kind from the headers of its RIFF chunks (VP8X, VP8, VP8L), before any
// decode.
struct WebpHeader
{
    bool ok = false;
    QSize canvas; // what Qt's reader decodes to: the canvas, or the one picture's size
    bool animated = false;
    bool lossless = false; // a still picture in the lossless bitstream (VP8L)
};
WebpHeader webpHeader(const QString &path);

// How many colours an XPM file's values line says it has (Qt's reader keeps an entry for each);
// -1 when it has none that can be read.
qint64 xpmColours(const QString &path);

// Why the picture a reader of that format (Qt's name) takes from the file is not whole: the file
// ends before the pixels of a BMP, or inside the data of a GIF's first picture. Empty when it is
// whole, and for any other format (JPEG says so while it is decoded; a cut PNG, TIFF or WebP is
// refused by its reader).
QString cutShort(const QByteArray &format, const QString &path);
// "the file ends before the picture does", in the interface language.
QString endsEarly();

// The text under key in a JPEG's comments ("key: value", as Qt writes texts) or a PNG's text
// chunks before its picture data (tEXt, zTXt, iTXt); empty when there is none. Reads the key of
// each and unpacks no more than a short text: a file full of large texts costs nothing.
QString pictureText(const QString &path, const QString &key);

// The orientation a PNG's EXIF chunk (eXIf, before the picture data) gives, as browsers turn the
// picture by it: EXIF's value 1 to 8, 0 when there is none or it cannot be read. Reads the chunks'
// heads and at most the first 64 KB of the EXIF chunk.
int pngExifOrientation(const QString &path);

// Where the values of a TIFF's first directory lie and what reading them takes.
struct TiffLook
{
    qint64 bytes = 0; // the directory's entries and the values held outside them, as libtiff keeps them
    qint64 profile = 0; // the colour profile's length
    // The file offsets of the type fields of the entries no decode uses whose values lie
    // outside the entry (an XMP packet, a Photoshop block, texts): the readers are shown them
    // without a valid type, and pass them by without reading their values.
    QList<qint64> hidden;
};
TiffLook tiffLook(const QString &path);

// A TIFF as libtiff and Qt's reader are shown it: the file, read (never mapped), with the
// entries tiffLook hides typeless.
class TiffView : public QIODevice
{
public:
    explicit TiffView(const QString &path, const QList<qint64> &hidden);
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 position) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile m_file;
    QList<qint64> m_hidden;
};

} // namespace Imaging::Detail
