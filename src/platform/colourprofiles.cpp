#include "colourprofiles.h"

#include <QColorSpace>
#include <QFile>

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace Imaging::Detail {

namespace {

// Relative colorimetric with black point compensation: what print programs use by default to
// bring press colours to the screen, keeping in-gamut colours as they are.
constexpr cmsUInt32Number kIntent = INTENT_RELATIVE_COLORIMETRIC;
constexpr cmsUInt32Number kFlags = cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE;

// Ghostscript's SWOP press profile (Debian package libgs-common): the common assumption for
// CMYK pictures that carry no profile.
const char *const kStandardCmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

cmsHTRANSFORM cmykTransform(cmsHPROFILE cmyk, bool inverted, cmsContext context = nullptr)
{
    if (!cmyk || cmsGetColorSpace(cmyk) != cmsSigCmykData)
        return nullptr;
    cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context);
    if (!srgb)
        return nullptr;
    cmsHTRANSFORM t = cmsCreateTransformTHR(context, cmyk, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb, TYPE_BGRA_8,
                                            kIntent, kFlags);
    cmsCloseProfile(srgb);
    return t;
}

// The shared transforms of the standard profile (plain and inverted ink), made once.
struct StandardCmyk
{
    cmsHTRANSFORM plain = nullptr;
    cmsHTRANSFORM inverted = nullptr;
};

const StandardCmyk &standardCmyk()
{
    static StandardCmyk standard;
    static std::once_flag once;
    std::call_once(once, [] {
        QFile file(standardCmykProfilePath());
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
        if (!profile)
            return;
        standard.plain = cmykTransform(profile, false);
        standard.inverted = cmykTransform(profile, true);
        cmsCloseProfile(profile);
    });
    return standard;
}

// What Little CMS takes besides four times the profile while it makes a transform: the grid it
// makes the tables into (17^4 colours), its curves and the small blocks of profiles and pipelines
// (measured: 0.5 MB to 0.7 MB for profiles of 40 KB to 7 MB).
constexpr qint64 kTransformTables = 2 * 1024 * 1024;

// Each block Little CMS takes in a counted context carries its size, and whether it was counted.
constexpr size_t kBlockHead = 16;

struct Counter
{
    qint64 cap = 0;
    qint64 live = 0;
    bool refused = false;
};

Counter *counterOf(cmsContext context)
{
    return context ? static_cast<Counter *>(cmsGetContextUserData(context)) : nullptr;
}

void *countedMalloc(cmsContext context, cmsUInt32Number size)
{
    Counter *counter = counterOf(context);
    if (counter && counter->live + qint64(size) > counter->cap) {
        counter->refused = true;
        return nullptr;
    }
    auto *block = static_cast<unsigned char *>(std::malloc(size + kBlockHead));
    if (!block)
        return nullptr;
    auto *head = reinterpret_cast<quint64 *>(block);
    head[0] = size;
    head[1] = counter ? 1 : 0;
    if (counter)
        counter->live += qint64(size);
    return block + kBlockHead;
}

void countedFree(cmsContext context, void *pointer)
{
    if (!pointer)
        return;
    auto *block = static_cast<unsigned char *>(pointer) - kBlockHead;
    const auto *head = reinterpret_cast<const quint64 *>(block);
    if (head[1])
        if (Counter *counter = counterOf(context))
            counter->live -= qint64(head[0]);
    std::free(block);
}

void *countedRealloc(cmsContext context, void *pointer, cmsUInt32Number size)
{
    void *moved = countedMalloc(context, size);
    if (!moved || !pointer)
        return moved;
    const auto *head = reinterpret_cast<const quint64 *>(static_cast<unsigned char *>(pointer) - kBlockHead);
    std::memcpy(moved, pointer, size_t(std::min<quint64>(head[0], size)));
    countedFree(context, pointer);
    return moved;
}

cmsPluginMemHandler g_countedMemory = { { cmsPluginMagicNumber, 2000, cmsPluginMemHandlerSig, nullptr },
                                        countedMalloc, countedFree, countedRealloc, nullptr, nullptr, nullptr };

} // namespace

// A Little CMS context of its own, whose blocks count against a cap.
struct CmykToSrgb::Context
{
    explicit Context(qint64 cap) : handle(nullptr) { counter.cap = cap, handle = cmsCreateContext(&g_countedMemory, &counter); }
    ~Context()
    {
        if (handle)
            cmsDeleteContext(handle);
    }
    Counter counter;
    cmsContext handle;
};

qint64 profileTablesCost(qint64 profileBytes) { return 4 * profileBytes + kTransformTables; }

qint64 CmykToSrgb::keptBytes() const { return m_own && m_context ? m_context->counter.live : 0; }

QString standardCmykProfilePath()
{
    return QFile::exists(QString::fromLatin1(kStandardCmykProfile)) ? QString::fromLatin1(kStandardCmykProfile)
                                                                    : QString();
}

CmykToSrgb::CmykToSrgb(const QByteArray &icc, bool inverted) : m_inverted(inverted)
{
    if (!icc.isEmpty()) {
        m_context = std::make_unique<Context>(profileTablesCost(icc.size()));
        if (cmsHPROFILE own = cmsOpenProfileFromMemTHR(m_context->handle, icc.constData(), cmsUInt32Number(icc.size()))) {
            m_own = cmykTransform(own, inverted, m_context->handle);
            cmsCloseProfile(own);
        }
        m_tooLarge = !m_own && m_context->counter.refused;
    }
    m_transform = m_own ? m_own : (inverted ? standardCmyk().inverted : standardCmyk().plain);
}

CmykToSrgb::~CmykToSrgb()
{
    if (m_own)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_own));
}

void CmykToSrgb::convert(const uchar *cmyk, QRgb *out, int pixels) const
{
    if (m_transform) {
        cmsDoTransform(static_cast<cmsHTRANSFORM>(m_transform), cmyk, out, cmsUInt32Number(pixels));
        for (int i = 0; i < pixels; ++i)
            out[i] |= 0xff000000u;
        return;
    }
    // No profile at all: the ink amounts taken as plain complements of light.
    for (int i = 0; i < pixels; ++i, cmyk += 4) {
        auto ink = [&](int j) { return m_inverted ? 255 - cmyk[j] : int(cmyk[j]); };
        const int light = 255 - ink(3);
        out[i] = qRgb((255 - ink(0)) * light / 255, (255 - ink(1)) * light / 255, (255 - ink(2)) * light / 255);
    }
}

bool profileToSrgb(QImage &image, const QByteArray &icc)
{
    if (image.isNull() || icc.isEmpty())
        return false;
    const CmykToSrgb::Context context(profileTablesCost(icc.size()));
    cmsHPROFILE source = cmsOpenProfileFromMemTHR(context.handle, icc.constData(), cmsUInt32Number(icc.size()));
    if (!source)
        return false;
    const cmsColorSpaceSignature space = cmsGetColorSpace(source);
    // Grey is the first byte of each 4-byte pixel (blue, in memory), the other three are left out.
    const cmsUInt32Number greyInBgra = COLORSPACE_SH(PT_GRAY) | EXTRA_SH(3) | CHANNELS_SH(1) | BYTES_SH(1);
    cmsHTRANSFORM transform = nullptr;
    if (space == cmsSigRgbData || space == cmsSigGrayData) {
        if (cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context.handle)) {
            transform = cmsCreateTransformTHR(context.handle, source, space == cmsSigRgbData ? TYPE_BGRA_8 : greyInBgra,
                                              srgb, TYPE_BGRA_8, kIntent, kFlags);
            cmsCloseProfile(srgb);
        }
    }
    cmsCloseProfile(source);
    if (!transform)
        return false;
    const bool alpha = image.hasAlphaChannel();
    image.convertTo(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::vector<QRgb> row(size_t(image.width()));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::copy(line, line + image.width(), row.begin());
        cmsDoTransform(transform, row.data(), line, cmsUInt32Number(image.width()));
        for (int x = 0; x < image.width(); ++x)
            line[x] = (line[x] & 0x00ffffffu) | (row[size_t(x)] & 0xff000000u);
    }
    cmsDeleteTransform(transform);
    image.setColorSpace(QColorSpace());
    return true;
}

} // namespace Imaging::Detail
