#include "imagedecoders.h"

#include "colourprofiles.h"
#include "imaging.h"
#include "uilanguage.h"

#include <QFile>

#include <png.h>
#include <tiffio.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <limits>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace Imaging::Detail {

namespace {

// The decode's result, done unless it is null.
Decoded &finished(Decoded &out, QImage image)
{
    out.image = std::move(image);
    out.outcome = out.image.isNull() ? Decoded::Failed : Decoded::Done;
    return out;
}

bool cancelled(const std::atomic<bool> *cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

QSize targetSize(const QSize &stored, int fitLongSide)
{
    return fitLongSide > 0 && std::max(stored.width(), stored.height()) > fitLongSide ? fittedSize(stored, fitLongSide)
                                                                                      : stored;
}

// The decode's cost against its limit, then its reservation; an outcome other than Done says
// why the decode cannot go on.
Decoded::Outcome admit(qint64 cost, const DecodeRequest &request, std::unique_ptr<BudgetReservation> &reservation)
{
    if (cost > request.limitBytes)
        return Decoded::TooLarge;
    reservation = std::make_unique<BudgetReservation>(cost, request.cancel);
    return reservation->granted() ? Decoded::Done : Decoded::Cancelled;
}

// ---- JPEG --------------------------------------------------------------------------------

struct JpegFailure
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

// What a JPEG decode works on. It lives in the caller's frame, so libjpeg's jump out of the
// functions that call it (which hold nothing that needs destroying) leaves it intact.
struct JpegState
{
    std::FILE *file = nullptr;
    jpeg_decompress_struct info {};
    JpegFailure failure;
    jpeg_progress_mgr progress {};
    bool created = false;
    const std::atomic<bool> *cancel = nullptr;
    bool cancelled = false;
    QSize stored, decoded;
    QByteArray icc;
    bool cmyk = false;
    qint64 coefficients = 0; // the whole picture's coefficients, where libjpeg keeps them
    std::unique_ptr<RowSink> sink;
    std::unique_ptr<CmykToSrgb> colour;
    std::vector<uchar> rows;
    std::vector<JSAMPROW> rowPointers;
    std::vector<QRgb> converted;

    ~JpegState()
    {
        if (created)
            jpeg_destroy_decompress(&info);
        if (file)
            std::fclose(file);
    }
};

void jpegFail(j_common_ptr info)
{
    auto *failure = reinterpret_cast<JpegFailure *>(info->err);
    failure->manager.format_message(info, failure->message);
    std::longjmp(failure->jump, 1);
}

void jpegQuiet(j_common_ptr) { }

// Called by libjpeg now and then, also while it reads a progressive picture's scans: a
// cancelled decode stops there.
void jpegProgress(j_common_ptr info)
{
    auto *state = static_cast<JpegState *>(info->client_data);
    if (cancelled(state->cancel)) {
        state->cancelled = true;
        std::longjmp(state->failure.jump, 1);
    }
}

qint64 roundUp(qint64 value, qint64 step) { return (value + step - 1) / step * step; }

bool jpegHeader(JpegState &s, int fitLongSide)
{
    if (setjmp(s.failure.jump))
        return false;
    jpeg_create_decompress(&s.info);
    s.created = true;
    s.info.client_data = &s;
    s.progress.progress_monitor = jpegProgress;
    s.info.progress = &s.progress;
    jpeg_stdio_src(&s.info, s.file);
    jpeg_save_markers(&s.info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&s.info, TRUE);
    s.stored = QSize(int(s.info.image_width), int(s.info.image_height));
    JOCTET *icc = nullptr;
    unsigned int iccLength = 0;
    if (jpeg_read_icc_profile(&s.info, &icc, &iccLength) && icc) {
        s.icc = QByteArray(reinterpret_cast<const char *>(icc), qsizetype(iccLength));
        std::free(icc);
    }
    s.cmyk = s.info.jpeg_color_space == JCS_CMYK || s.info.jpeg_color_space == JCS_YCCK;
    s.info.out_color_space = s.cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    // The largest reduction in the decoder (1/8, 1/4, 1/2) whose result still covers the target.
    const QSize target = targetSize(s.stored, fitLongSide);
    s.info.scale_num = 1;
    s.info.scale_denom = 1;
    for (unsigned int d : { 8u, 4u, 2u })
        if ((s.stored.width() + int(d) - 1) / int(d) >= target.width()
            && (s.stored.height() + int(d) - 1) / int(d) >= target.height()) {
            s.info.scale_denom = d;
            break;
        }
    jpeg_calc_output_dimensions(&s.info);
    s.decoded = QSize(int(s.info.output_width), int(s.info.output_height));
    // A progressive (or otherwise multi-scan) picture is decoded from the coefficients of all its
    // scans together, held whole whatever the output size.
    if (jpeg_has_multiple_scans(&s.info))
        for (int c = 0; c < s.info.num_components; ++c) {
            const jpeg_component_info &component = s.info.comp_info[c];
            s.coefficients += roundUp(component.width_in_blocks, component.h_samp_factor)
                * roundUp(component.height_in_blocks, component.v_samp_factor) * qint64(sizeof(JBLOCK));
        }
    return true;
}

bool jpegBody(JpegState &s)
{
    if (setjmp(s.failure.jump))
        return false;
    jpeg_start_decompress(&s.info);
    const int width = int(s.info.output_width);
    while (s.info.output_scanline < s.info.output_height) {
        if (cancelled(s.cancel)) {
            s.cancelled = true;
            return false;
        }
        const JDIMENSION n = jpeg_read_scanlines(&s.info, s.rowPointers.data(), JDIMENSION(s.rowPointers.size()));
        if (n == 0)
            return false;
        for (JDIMENSION i = 0; i < n; ++i) {
            if (s.colour) {
                s.colour->convert(s.rowPointers[i], s.converted.data(), width);
                s.sink->addRow(s.converted.data());
            } else {
                s.sink->addRow(reinterpret_cast<const QRgb *>(s.rowPointers[i]));
            }
        }
    }
    jpeg_finish_decompress(&s.info);
    return true;
}

// ---- PNG ---------------------------------------------------------------------------------

struct PngState
{
    QFile file;
    QString error;
    png_structp png = nullptr;
    png_infop info = nullptr;
    const std::atomic<bool> *cancel = nullptr;
    bool cancelled = false;
    QSize stored;
    bool alpha = false;
    bool interlaced = false;
    int passes = 1;
    QByteArray icc;
    std::unique_ptr<RowSink> sink;
    QImage whole; // an interlaced picture's rows, all of them, at 8 bits
    std::vector<QRgb> row;

    ~PngState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void pngRead(png_structp png, png_bytep data, size_t length)
{
    auto *file = static_cast<QFile *>(png_get_io_ptr(png));
    if (file->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "unexpected end of file");
}

void pngError(png_structp png, png_const_charp message)
{
    auto *error = static_cast<QString *>(png_get_error_ptr(png));
    *error = QString::fromLatin1(message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) { }

bool pngHeader(PngState &s)
{
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    png_set_read_fn(s.png, &s.file, pngRead);
    png_read_info(s.png, s.info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(s.png, s.info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || width > 0x7fffffff / 8 || height > 0x7fffffff)
        png_error(s.png, "invalid size");
    s.stored = QSize(int(width), int(height));
    s.interlaced = interlace != PNG_INTERLACE_NONE;
    png_charp iccName = nullptr;
    int compression = 0;
    png_bytep iccData = nullptr;
    png_uint_32 iccLength = 0;
    if (png_get_iCCP(s.png, s.info, &iccName, &compression, &iccData, &iccLength) && iccData)
        s.icc = QByteArray(reinterpret_cast<const char *>(iccData), qsizetype(iccLength));
    s.alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(s.png, s.info, PNG_INFO_tRNS);
    png_set_expand(s.png);
    png_set_scale_16(s.png);
    png_set_gray_to_rgb(s.png);
    png_set_bgr(s.png);
    if (!s.alpha)
        png_set_filler(s.png, 0xff, PNG_FILLER_AFTER);
    if (s.interlaced)
        s.passes = png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    return true;
}

bool pngBody(PngState &s)
{
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    const int height = s.stored.height();
    if (s.interlaced) {
        // Each pass fills in more of every row: all rows stay until the last pass.
        for (int pass = 0; pass < s.passes; ++pass)
            for (int y = 0; y < height; ++y) {
                if (cancelled(s.cancel)) {
                    s.cancelled = true;
                    return false;
                }
                png_read_row(s.png, s.whole.scanLine(y), nullptr);
            }
        return true;
    }
    for (int y = 0; y < height; ++y) {
        if ((y & 63) == 0 && cancelled(s.cancel)) {
            s.cancelled = true;
            return false;
        }
        png_read_row(s.png, reinterpret_cast<png_bytep>(s.row.data()), nullptr);
        if (s.alpha)
            for (QRgb &p : s.row)
                p = qPremultiply(p);
        s.sink->addRow(s.row.data());
    }
    return true;
}

// ---- TIFF --------------------------------------------------------------------------------

int tiffError(TIFF *, void *user, const char *, const char *format, va_list arguments)
{
    auto *error = static_cast<QString *>(user);
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    if (error->isEmpty())
        *error = QString::fromLocal8Bit(text);
    return 1;
}

int tiffWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// An 8- or 16-bit CMYK TIFF band by band (a strip, or a row of tiles), its inks brought to sRGB
// through its profile or the standard one (16-bit inks rounded to 8 bits first). libtiff's own
// reading of CMYK takes the inks as plain complements of light, and refuses 16-bit inks.
// With a fifth (alpha) sample the inks are taken apart from it, converted, and the colour
// premultiplied by it again (associated: the inks were premultiplied in the file).
bool readTiffCmyk(TIFF *tiff, const QSize &stored, uint32_t band, int sampleBytes, int samples, bool associated,
                  const DecodeRequest &request, RowSink &sink, QByteArray &icc, Decoded::Outcome &outcome)
{
    const auto width = uint32_t(stored.width());
    const auto height = uint32_t(stored.height());
    const CmykToSrgb colour(icc, false);
    icc.clear();
    const size_t pixelBytes = size_t(samples) * size_t(sampleBytes);
    std::vector<uchar> inks(size_t(width) * band * pixelBytes);
    std::vector<uchar> alpha(samples > 4 ? width : 0);
    std::vector<QRgb> row(width);
    const bool tiled = TIFFIsTiled(tiff);
    uint32_t tileWidth = 0;
    std::vector<uchar> tile;
    if (tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        if (tileWidth == 0)
            return false;
        tile.resize(size_t(TIFFTileSize64(tiff)));
    }
    for (uint32_t top = 0; top < height; top += band) {
        if (cancelled(request.cancel)) {
            outcome = Decoded::Cancelled;
            return false;
        }
        const uint32_t rows = std::min(band, height - top);
        if (tiled) {
            for (uint32_t left = 0; left < width; left += tileWidth) {
                if (TIFFReadTile(tiff, tile.data(), left, top, 0, 0) < 0)
                    return false;
                const uint32_t columns = std::min(tileWidth, width - left);
                for (uint32_t y = 0; y < rows; ++y)
                    std::memcpy(inks.data() + (size_t(y) * width + left) * pixelBytes,
                                tile.data() + size_t(y) * tileWidth * pixelBytes, size_t(columns) * pixelBytes);
            }
        } else if (TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, 0), inks.data(),
                                        tmsize_t(size_t(rows) * width * pixelBytes))
                   < 0) {
            return false;
        }
        if (sampleBytes == 2) {
            // In place, front to back: each 8-bit ink lands before the 16-bit one it came from.
            const auto *deep = reinterpret_cast<const uint16_t *>(inks.data());
            const size_t count = size_t(rows) * width * size_t(samples);
            for (size_t i = 0; i < count; ++i)
                inks[i] = uchar((uint32_t(deep[i]) * 255 + 32767) / 65535);
        }
        for (uint32_t y = 0; y < rows; ++y) {
            uchar *line = inks.data() + size_t(y) * width * size_t(samples);
            if (samples > 4) {
                // Forward in place: the four inks of pixel x land at 4x, never past where they were.
                for (uint32_t x = 0; x < width; ++x) {
                    const uchar *pixel = line + size_t(x) * size_t(samples);
                    const int a = pixel[4];
                    alpha[x] = uchar(a);
                    for (int i = 0; i < 4; ++i)
                        line[size_t(x) * 4 + size_t(i)] = associated
                            ? uchar(a == 0 ? 0 : std::min(255, (pixel[i] * 255 + a / 2) / a))
                            : pixel[i];
                }
            }
            colour.convert(line, row.data(), int(width));
            if (samples > 4)
                for (uint32_t x = 0; x < width; ++x) {
                    const int a = alpha[x];
                    const QRgb c = row[x];
                    row[x] = qRgba((qRed(c) * a + 127) / 255, (qGreen(c) * a + 127) / 255, (qBlue(c) * a + 127) / 255, a);
                }
            sink.addRow(row.data());
        }
    }
    return true;
}

// Whether libtiff's scanline reading can bring the picture's rows one by one: RGB or grey (light
// or ink) in strips, 8 or 16 bits a sample, samples side by side, at most one extra (alpha) sample.
bool scanlinesReadable(TIFF *tiff, uint16_t photometric, uint16_t bits, uint16_t planar, uint16_t samples)
{
    if (TIFFIsTiled(tiff) || planar != PLANARCONFIG_CONTIG || (bits != 8 && bits != 16))
        return false;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_OJPEG || compression == COMPRESSION_JPEG)
        return false;
    if (photometric == PHOTOMETRIC_RGB)
        return samples == 3 || samples == 4;
    return (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)
        && (samples == 1 || samples == 2);
}

// The picture row by row through libtiff's scanline reading, which decodes a strip as it goes
// instead of whole: a TIFF in one big strip takes its compressed bytes and one row, not the
// strip and its RGBA raster besides. Rows go to the sink as libtiff's RGBA reading gives them
// (16-bit samples rounded to 8 bits, alpha premultiplied).
bool readTiffScanlines(TIFF *tiff, const QSize &stored, uint16_t photometric, uint16_t bits, uint16_t samples,
                       bool alpha, bool associated, const DecodeRequest &request, RowSink &sink,
                       Decoded::Outcome &outcome)
{
    const auto width = uint32_t(stored.width());
    const auto height = uint32_t(stored.height());
    std::vector<uchar> line(size_t(TIFFScanlineSize64(tiff)));
    std::vector<QRgb> row(width);
    const bool grey = photometric != PHOTOMETRIC_RGB;
    const bool inverted = photometric == PHOTOMETRIC_MINISWHITE;
    for (uint32_t y = 0; y < height; ++y) {
        if (cancelled(request.cancel)) {
            outcome = Decoded::Cancelled;
            return false;
        }
        if (TIFFReadScanline(tiff, line.data(), y, 0) < 0)
            return false;
        const auto *deep = reinterpret_cast<const uint16_t *>(line.data());
        auto sample = [&](size_t i) {
            return bits == 16 ? int((uint32_t(deep[i]) * 255 + 32767) / 65535) : int(line[i]);
        };
        for (uint32_t x = 0; x < width; ++x) {
            const size_t first = size_t(x) * samples;
            int r = 0, g = 0, b = 0;
            if (grey) {
                r = g = b = inverted ? 255 - sample(first) : sample(first);
            } else {
                r = sample(first);
                g = sample(first + 1);
                b = sample(first + 2);
            }
            int a = alpha ? sample(first + samples - 1) : 255;
            if (alpha && !associated) {
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            row[x] = qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a);
        }
        sink.addRow(row.data());
    }
    return true;
}

// The largest compressed strip or tile: libtiff reads one whole before decoding any of it.
qint64 largestStoredChunk(TIFF *tiff)
{
    const uint32_t chunks = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    uint64_t largest = 0;
    for (uint32_t i = 0; i < chunks; ++i)
        largest = std::max(largest, TIFFGetStrileByteCount(tiff, i));
    return qint64(std::min<uint64_t>(largest, uint64_t(std::numeric_limits<qint64>::max())));
}

} // namespace

// ---- the row sink ------------------------------------------------------------------------

RowSink::RowSink(const QSize &decoded, const QSize &target, bool alpha)
{
    if (decoded == target)
        m_whole = QImage(decoded, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    else
        m_reducer = std::make_unique<AreaReducer>(decoded, target, alpha);
}

bool RowSink::ok() const { return m_reducer ? m_reducer->ok() : !m_whole.isNull(); }

void RowSink::addRow(const QRgb *row)
{
    if (m_reducer) {
        m_reducer->addRow(row);
    } else if (m_y < m_whole.height()) {
        std::copy(row, row + m_whole.width(), reinterpret_cast<QRgb *>(m_whole.scanLine(m_y)));
        ++m_y;
    }
}

QImage RowSink::result()
{
    if (m_reducer)
        return m_reducer->result();
    return m_y == m_whole.height() ? std::exchange(m_whole, QImage()) : QImage();
}

qint64 RowSink::cost(const QSize &decoded, const QSize &target)
{
    const qint64 out = qint64(target.width()) * target.height() * 4;
    // The reducer's two rows of sums (4 floats a pixel) and its weights.
    return decoded == target ? out : out + qint64(decoded.width()) * 40;
}

// ---- the decoders ------------------------------------------------------------------------

Decoded decodeJpeg(const DecodeRequest &request)
{
    Decoded out;
    JpegState s;
    s.cancel = request.cancel;
    s.info.err = jpeg_std_error(&s.failure.manager);
    s.failure.manager.error_exit = jpegFail;
    s.failure.manager.output_message = jpegQuiet;
    s.file = std::fopen(QFile::encodeName(request.path).constData(), "rb");
    if (!s.file) {
        out.error = QString::fromLocal8Bit(std::strerror(errno));
        return out;
    }
    if (!jpegHeader(s, request.fitLongSide)) {
        out.error = QString::fromLocal8Bit(s.failure.message);
        return out;
    }
    const QSize target = targetSize(s.stored, request.fitLongSide);
    const int rowCount = std::max(1, s.info.rec_outbuf_height);
    const qint64 rowBytes = qint64(s.decoded.width()) * 4;
    // libjpeg's own working rows: a few rows of blocks of every component at full width.
    const qint64 working = qint64(s.stored.width()) * s.info.num_components * 8 * s.info.max_v_samp_factor * 4;
    const qint64 cost = s.coefficients + working + rowBytes * (rowCount + (s.cmyk ? 1 : 0))
        + RowSink::cost(s.decoded, target);
    std::unique_ptr<BudgetReservation> reservation;
    out.outcome = admit(cost, request, reservation);
    if (out.outcome != Decoded::Done)
        return out;
    out.outcome = Decoded::Failed;
    // libjpeg's memory manager refuses what its whole-picture buffers would take beyond the limit.
    s.info.mem->max_memory_to_use = long(std::min<qint64>(request.limitBytes, LONG_MAX));
    s.sink = std::make_unique<RowSink>(s.decoded, target, false);
    if (!s.sink->ok()) {
        out.error = uiText(QStringLiteral("zu wenig Speicher"), QStringLiteral("out of memory"));
        return out;
    }
    if (s.cmyk) {
        // Adobe's CMYK JPEGs (the ones with its marker) store the ink amounts inverted.
        s.colour = std::make_unique<CmykToSrgb>(s.icc, s.info.saw_Adobe_marker);
        s.converted.resize(size_t(s.decoded.width()));
        s.icc.clear();
    }
    s.rows.resize(size_t(rowBytes) * size_t(rowCount));
    for (int i = 0; i < rowCount; ++i)
        s.rowPointers.push_back(s.rows.data() + size_t(rowBytes) * size_t(i));
    if (!jpegBody(s)) {
        out.outcome = s.cancelled ? Decoded::Cancelled : Decoded::Failed;
        out.error = QString::fromLocal8Bit(s.failure.message);
        return out;
    }
    out.icc = s.icc;
    return finished(out, s.sink->result());
}

Decoded decodePng(const DecodeRequest &request)
{
    Decoded out;
    PngState s;
    s.cancel = request.cancel;
    s.file.setFileName(request.path);
    if (!s.file.open(QIODevice::ReadOnly)) {
        out.error = s.file.errorString();
        return out;
    }
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s.error, pngError, pngWarning);
    s.info = s.png ? png_create_info_struct(s.png) : nullptr;
    if (!s.info || !pngHeader(s)) {
        out.error = s.error.isEmpty() ? uiText(QStringLiteral("zu wenig Speicher"), QStringLiteral("out of memory")) : s.error;
        return out;
    }
    const QSize target = targetSize(s.stored, request.fitLongSide);
    // libpng's own rows (this one and the one before, up to 8 bytes a pixel) and ours.
    const qint64 rows = qint64(s.stored.width()) * 20;
    const qint64 whole = s.interlaced ? qint64(s.stored.width()) * s.stored.height() * 4 : 0;
    const qint64 cost = rows + whole + (s.interlaced && target == s.stored ? 0 : RowSink::cost(s.stored, target));
    std::unique_ptr<BudgetReservation> reservation;
    out.outcome = admit(cost, request, reservation);
    if (out.outcome != Decoded::Done)
        return out;
    out.outcome = Decoded::Failed;
    if (s.interlaced)
        s.whole = QImage(s.stored, s.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    else
        s.sink = std::make_unique<RowSink>(s.stored, target, s.alpha);
    s.row.resize(size_t(s.stored.width()));
    if ((s.interlaced && s.whole.isNull()) || (s.sink && !s.sink->ok())) {
        out.error = uiText(QStringLiteral("zu wenig Speicher"), QStringLiteral("out of memory"));
        return out;
    }
    if (!pngBody(s)) {
        out.outcome = s.cancelled ? Decoded::Cancelled : Decoded::Failed;
        out.error = s.error;
        return out;
    }
    if (s.interlaced) {
        if (s.alpha) {
            for (int y = 0; y < s.whole.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(s.whole.scanLine(y));
                for (int x = 0; x < s.whole.width(); ++x)
                    line[x] = qPremultiply(line[x]);
            }
            s.whole.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        }
        out.icc = s.icc;
        if (target == s.stored)
            return finished(out, std::exchange(s.whole, QImage()));
        RowSink sink(s.stored, target, s.alpha);
        for (int y = 0; y < s.whole.height(); ++y)
            sink.addRow(reinterpret_cast<const QRgb *>(s.whole.constScanLine(y)));
        return finished(out, sink.result());
    }
    out.icc = s.icc;
    return finished(out, s.sink->result());
}

Decoded decodeTiff(const DecodeRequest &request)
{
    Decoded out;
    QString error;
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, &error);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, nullptr);
    // No single buffer of libtiff's beyond what this decode may take.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(request.limitBytes));
    // "m": read, not mapped: a mapped file counts whole in the process once its strips are read.
    TIFF *tiff = TIFFOpenExt(QFile::encodeName(request.path).constData(), "rm", options);
    TIFFOpenOptionsFree(options);
    if (!tiff) {
        out.error = error;
        return out;
    }
    const std::unique_ptr<TIFF, void (*)(TIFF *)> closer(tiff, TIFFClose);
    char message[1024] = {};
    uint16_t photometric = 0, bits = 0, inkSet = INKSET_CMYK, planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const bool ownCmyk = photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && (samples == 4 || samples == 5)
        && (bits == 8 || bits == 16) && planar == PLANARCONFIG_CONTIG;
    if (!ownCmyk && !TIFFRGBAImageOK(tiff, message)) {
        out.outcome = Decoded::NotHandled;
        return out;
    }
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0 || width > 0x7fffffff / 8 || height > 0x7fffffff) {
        out.error = uiText(QStringLiteral("ungültige Größe"), QStringLiteral("invalid size"));
        return out;
    }
    const QSize stored { int(width), int(height) };
    const QSize target = targetSize(stored, request.fitLongSide);
    // A band is one strip, or one row of tiles: libtiff decodes no less at a time.
    uint32_t band = 0;
    qint64 buffer = 0;
    if (TIFFIsTiled(tiff)) {
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &band);
        buffer = qint64(TIFFTileSize64(tiff));
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band);
        buffer = qint64(TIFFStripSize64(tiff));
    }
    if (planar == PLANARCONFIG_SEPARATE)
        buffer *= samples;
    band = std::clamp<uint32_t>(band, 1, height);
    uint32_t iccLength = 0;
    void *iccData = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccLength, &iccData) && iccData)
        out.icc = QByteArray(static_cast<const char *>(iccData), qsizetype(iccLength));
    // Rows one by one where libtiff can give them so; else the band as libtiff gives it in RGBA,
    // or the band's inks at their own depth. Either way libtiff holds one compressed chunk whole.
    const bool byRow = !ownCmyk && scanlinesReadable(tiff, photometric, bits, planar, samples);
    const qint64 raster = byRow ? 0 : qint64(width) * band * (ownCmyk ? samples * (bits / 8) : 4);
    if (byRow)
        buffer = qint64(TIFFScanlineSize64(tiff));
    const qint64 cost = raster + buffer + largestStoredChunk(tiff)
        + RowSink::cost(stored, target) + qint64(width) * 4;
    std::unique_ptr<BudgetReservation> reservation;
    out.outcome = admit(cost, request, reservation);
    if (out.outcome != Decoded::Done)
        return out;
    out.outcome = Decoded::Failed;
    uint16_t extraCount = 0;
    uint16_t *extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    const bool associated = !(extraCount > 0 && extra && extra[0] == EXTRASAMPLE_UNASSALPHA);
    if (ownCmyk) {
        RowSink sink(stored, target, samples > 4);
        if (!sink.ok()
            || !readTiffCmyk(tiff, stored, band, bits / 8, samples, associated, request, sink, out.icc, out.outcome)) {
            if (out.outcome != Decoded::Cancelled)
                out.error = error.isEmpty() ? uiText(QStringLiteral("zu wenig Speicher"), QStringLiteral("out of memory")) : error;
            return out;
        }
        return finished(out, sink.result());
    }
    if (byRow) {
        const bool alpha = samples == (photometric == PHOTOMETRIC_RGB ? 4 : 2);
        RowSink sink(stored, target, alpha);
        if (!sink.ok()
            || !readTiffScanlines(tiff, stored, photometric, bits, samples, alpha, associated, request, sink,
                                  out.outcome)) {
            if (out.outcome != Decoded::Cancelled)
                out.error = error.isEmpty() ? uiText(QStringLiteral("zu wenig Speicher"), QStringLiteral("out of memory")) : error;
            return out;
        }
        return finished(out, sink.result());
    }
    TIFFRGBAImage image;
    if (!TIFFRGBAImageBegin(&image, tiff, 0, message)) {
        out.error = QString::fromLocal8Bit(message);
        return out;
    }
    // Rows in the file's own order; the caller turns the result as the orientation says.
    image.req_orientation = image.orientation;
    std::vector<uint32_t> pixels(size_t(width) * band);
    RowSink sink(stored, target, image.alpha != 0);
    bool ok = sink.ok();
    for (uint32_t row = 0; ok && row < height; row += band) {
        if (cancelled(request.cancel)) {
            out.outcome = Decoded::Cancelled;
            ok = false;
            break;
        }
        const uint32_t rows = std::min(band, height - row);
        image.row_offset = int(row);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, pixels.data(), width, rows)) {
            ok = false;
            break;
        }
        for (uint32_t y = 0; y < rows; ++y) {
            // libtiff packs red in the low byte, QRgb blue: swap the two.
            uint32_t *line = pixels.data() + size_t(y) * width;
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t p = line[x];
                line[x] = (p & 0xff00ff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu);
            }
            sink.addRow(reinterpret_cast<const QRgb *>(line));
        }
    }
    TIFFRGBAImageEnd(&image);
    if (!ok) {
        if (out.outcome != Decoded::Cancelled)
            out.error = error.isEmpty() ? uiText(QStringLiteral("zu wenig Speicher"), QStringLiteral("out of memory")) : error;
        return out;
    }
    return finished(out, sink.result());
}

} // namespace Imaging::Detail
