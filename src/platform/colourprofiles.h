#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>

// Colour management with Little CMS for what Qt cannot convert itself: CMYK pictures (with their
// own profile, or the standard press profile when they carry none) and RGB or grey profiles that
// QColorSpace cannot read. Internal to the imaging layer; any thread.
namespace Imaging::Detail {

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

private:
    void *m_own = nullptr; // a transform made for this picture's profile, freed here
    void *m_transform = nullptr; // m_own, or the shared one of the standard profile; null: by formula
    bool m_inverted = false;
};

// The file of the standard CMYK profile used for pictures without one (empty when missing).
QString standardCmykProfilePath();

// Converts image (RGB32/ARGB32 kinds) from the colour space of icc, an RGB or grey profile, to
// sRGB in place. False (image unchanged) when Little CMS cannot use the profile either.
bool profileToSrgb(QImage &image, const QByteArray &icc);

} // namespace Imaging::Detail
