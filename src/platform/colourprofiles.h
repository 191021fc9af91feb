#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>

// Colour management with Little CMS for what Qt cannot convert itself: CMYK pictures (with their
// own profile, or the standard press profile when they carry none) and RGB or grey profiles that
// QColorSpace cannot read. Internal to the imaging layer; any thread.
namespace Imaging::Detail {

// The most Little CMS may take for a picture's profile of that many bytes while it makes a
// transform of it: its copy of the profile, the tables it reads from it (twice: its own and the
// transform's copy; once more while it finds the black point) and the transform's own tables.
// What it asks beyond that it does not get (its transform then fails).
qint64 profileTablesCost(qint64 profileBytes);

// What a transform keeps once it is made, as Little CMS makes them of printer profiles: its grid of
// 17^4 colours and its curves.
constexpr qint64 kTransformBytes = 1024 * 1024;

// Turns rows of 8-bit CMYK into sRGB pixels (QRgb, opaque).
class CmykToSrgb
{
public:
    // icc: the picture's own profile (empty, or not a CMYK profile: the standard one is used).
    // inverted: 255 means no ink, as in Adobe's CMYK JPEGs.
    CmykToSrgb(const QByteArray &icc, bool inverted);
    ~CmykToSrgb();
    CmykToSrgb(const CmykToSrgb &) = delete;
    CmykToSrgb &operator=(const CmykToSrgb &) = delete;

    void convert(const uchar *cmyk, QRgb *out, int pixels) const;
    // The picture's own profile needed more than profileTablesCost() allows: nothing converts.
    bool tooLarge() const { return m_tooLarge; }
    // What the transform made for the picture's own profile keeps (0 for the standard one).
    qint64 keptBytes() const;

    // A Little CMS context of its own, whose allocations count against a cap.
    struct Context;

private:
    std::unique_ptr<Context> m_context; // where the own transform's memory is counted
    bool m_tooLarge = false;
    void *m_own = nullptr; // a transform made for this picture's profile, freed here
    void *m_transform = nullptr; // m_own, or the shared one of the standard profile; null: by formula
    bool m_inverted = false;
};

// The file of the standard CMYK profile used for pictures without one (empty when missing).
QString standardCmykProfilePath();

// Converts image (RGB32/ARGB32 kinds) from the colour space of icc, an RGB or grey profile, to
// sRGB in place. False (image unchanged) when Little CMS cannot use the profile either, or would
// need more than profileTablesCost() for it.
bool profileToSrgb(QImage &image, const QByteArray &icc);

} // namespace Imaging::Detail
