#include "imagedecoders.h"

#include "colourprofiles.h"
#include "imaging.h"
#include "pictureheaders.h"
#include "uilanguage.h"

#include <QFile>
#include <QSaveFile>

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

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
#include <jerror.h>

namespace Imaging::Detail {

namespace {

// The decode's result, done unless it is null.
Decoded finished(Decoded &out, QImage image)
{
    out.image = std::move(image);
    out.outcome = out.image.isNull() ? Decoded::Failed : Decoded::Done;
    return std::move(out);
}

bool cancelled(const std::atomic<bool> *cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

quint32 bigEndian32(const uchar *p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }
quint32 littleEndian32(const uchar *p) { return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]; }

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
    reservation.reset();
    reservation = std::make_unique<BudgetReservation>(cost, request.cancel);
    return reservation->granted() ? Decoded::Done : Decoded::Cancelled;
}

// ---- JPEG --------------------------------------------------------------------------------

// More scans than any encoder writes (a progressive picture has about ten).
constexpr int kMostJpegScans = 1000;

// What a colour profile of that many bytes takes while a picture is decoded and converted: our
// copy and the reader's (libpng's, libtiff's), and what Little CMS may take for it (Qt takes less).
qint64 profileCost(qint64 bytes) { return bytes > 0 ? 2 * bytes + profileTablesCost(bytes) : 0; }

// What reading a file's header takes: the reader's own part, and the profile of that size.
struct HeaderCost
{
    qint64 bytes = 0;
    qint64 profile = 0;
    // With the profile the file turned out to hold, where it holds a larger one.
    qint64 total(qint64 profileRead = 0) const { return bytes + profileCost(std::max(profile, profileRead)); }
};

// What reading a header takes besides its profile and what the file's own directory says:
// libjpeg's tables and buffers, libtiff's, a Qt reader's; libpng's structures, zlib's window and
// a palette.
constexpr qint64 kHeaderBytes = 256 * 1024;
constexpr qint64 kPngHeaderBytes = 128 * 1024;

struct JpegFailure
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    // The first warning that the picture data are cut short or damaged, in libjpeg's words
    // (libjpeg goes on, and what it could not read comes out grey).
    bool damaged = false;
    char damage[JMSG_LENGTH_MAX] = {};
    // libjpeg's codes of the error and of the first damage, and the number each message names.
    int messageCode = 0, damageCode = 0;
    int messageNumber = 0, damageNumber = 0;
};

// What libjpeg said, in the interface language where its code is one that damaged or wrong
// files give; any other in libjpeg's own words.
QString jpegReason(int code, int number, const char *technical)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JERR_INPUT_EOF:
        return endsEarly();
    case JWRN_HIT_MARKER:
        return uiText(QStringLiteral("die Bilddaten brechen vorzeitig ab"), QStringLiteral("the picture data break off early"));
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
        return uiText(QStringLiteral("die Bilddaten sind beschädigt (ungültiger Code)"),
                      QStringLiteral("the picture data are corrupt (an invalid code)"));
    case JWRN_MUST_RESYNC:
        return uiText(QStringLiteral("die Bilddaten sind beschädigt (eine Wiederaufsetzmarke fehlt)"),
                      QStringLiteral("the picture data are corrupt (a restart marker is missing)"));
    case JWRN_EXTRANEOUS_DATA:
        return uiText(QStringLiteral("die Bilddaten sind beschädigt (%1 überzählige Bytes)"),
                      QStringLiteral("the picture data are corrupt (%1 extraneous bytes)"))
            .arg(number);
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        return uiText(QStringLiteral("die Durchgänge des Bildes passen nicht zusammen"),
                      QStringLiteral("the picture's scans do not fit together"));
    case JERR_NO_SOI:
        return uiText(QStringLiteral("keine JPEG-Datei"), QStringLiteral("not a JPEG file"));
    case JERR_NO_IMAGE:
        return uiText(QStringLiteral("die Datei enthält kein Bild"), QStringLiteral("the file holds no picture"));
    case JERR_INPUT_EMPTY:
        return uiText(QStringLiteral("die Datei ist leer"), QStringLiteral("the file is empty"));
    default:
        return QString::fromLocal8Bit(technical);
    }
}

QString jpegMessage(const JpegFailure &failure)
{
    return jpegReason(failure.messageCode, failure.messageNumber, failure.message);
}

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
    bool tooManyScans = false;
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
    failure->messageCode = info->err->msg_code;
    failure->messageNumber = info->err->msg_parm.i[0];
    std::longjmp(failure->jump, 1);
}

void jpegQuiet(j_common_ptr) { }

// More data left over after a scan's picture than an encoder pads it with: the data did not fit the
// picture, which the decoder read out of step (a byte changed in them).
constexpr int kMostPaddingBytes = 16;

// libjpeg's warnings while it decodes: those that say the data end early or are corrupt are kept;
// the others (an unknown JFIF revision or Adobe transform, bytes between the header's markers or
// a few after a scan) leave the picture whole.
void jpegWarning(j_common_ptr info, int level)
{
    if (level != -1)
        return; // a trace, no warning
    auto *failure = reinterpret_cast<JpegFailure *>(info->err);
    switch (info->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA:
        if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number < 1
            || info->err->msg_parm.i[0] < kMostPaddingBytes)
            break;
        [[fallthrough]];
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        if (!failure->damaged) {
            failure->manager.format_message(info, failure->damage);
            failure->damageCode = info->err->msg_code;
            failure->damageNumber = info->err->msg_parm.i[0];
            failure->damaged = true;
        }
        break;
    default:
        break;
    }
}

// Called by libjpeg now and then, also while it reads a progressive picture's scans: a
// cancelled decode stops there.
void jpegProgress(j_common_ptr info)
{
    auto *state = static_cast<JpegState *>(info->client_data);
    if (cancelled(state->cancel)) {
        state->cancelled = true;
        std::longjmp(state->failure.jump, 1);
    }
    // Each scan is read over the whole picture's coefficients: a file of thousands of tiny
    // scans takes as long as thousands of pictures.
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMostJpegScans) {
        state->tooManyScans = true;
        std::longjmp(state->failure.jump, 1);
    }
}

// What a walk over a JPEG's markers before its first scan found: its ICC profile, put together
// from its APP2 "ICC_PROFILE" markers in their order (read before libjpeg reads the header, so
// that libjpeg holds no copy of its own); and, where asked, the markers a reader needs for the
// picture's size and orientation.
struct JpegMarkers
{
    qint64 profileSize = 0; // 0 when it carries none
    QByteArray profile; // empty when not asked for, or its chunks do not make a whole profile
    QByteArray header; // the file's start, its first scan's header and an end marker
};

enum class JpegWalk { ProfileSize, Profile, Header };

// The most a header handed to a reader for its size and orientation may hold.
constexpr qsizetype kMostProbeHeaderBytes = 1024 * 1024;

JpegMarkers jpegMarkers(std::FILE *file, JpegWalk walk)
{
    JpegMarkers found;
    std::rewind(file);
    if (std::fgetc(file) != 0xff || std::fgetc(file) != 0xd8)
        return found;
    if (walk == JpegWalk::Header)
        found.header = QByteArray("\xff\xd8", 2);
    static const char tag[] = "ICC_PROFILE";
    struct Chunk
    {
        long offset = -1;
        long length = 0;
    };
    std::vector<Chunk> chunks;
    int count = 0;
    bool exif = false;
    for (;;) {
        int marker = std::fgetc(file);
        if (marker != 0xff)
            break;
        while (marker == 0xff)
            marker = std::fgetc(file);
        if (marker == EOF || marker == 0xd9)
            break;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue; // markers without a length
        const int high = std::fgetc(file);
        const int low = std::fgetc(file);
        if (high == EOF || low == EOF)
            break;
        const long length = long(high) << 8 | low;
        if (length < 2)
            break;
        long body = length - 2;
        const long start = std::ftell(file);
        if (walk == JpegWalk::Header) {
            // Frame, tables, JFIF, the first EXIF block, Adobe's colour marker and the scan header.
            const bool wanted = (marker >= 0xc0 && marker <= 0xcf) || marker == 0xdb || marker == 0xdd
                || marker == 0xda || marker == 0xe0 || marker == 0xee || (marker == 0xe1 && !exif);
            if (wanted) {
                QByteArray segment(body, Qt::Uninitialized);
                if (std::fread(segment.data(), 1, size_t(body), file) != size_t(body))
                    break;
                if (marker != 0xe1 || segment.startsWith(QByteArray("Exif\0\0", 6))) {
                    exif = exif || marker == 0xe1;
                    found.header += char(0xff);
                    found.header += char(marker);
                    found.header += char(high);
                    found.header += char(low);
                    found.header += segment;
                }
            }
            if (found.header.size() > kMostProbeHeaderBytes) {
                found.header.clear(); // tables over and over: not for the probe
                break;
            }
            if (marker == 0xda) {
                found.header += QByteArray("\xff\xd9", 2);
                break;
            }
        } else if (marker == 0xda) {
            break; // start of scan
        } else if (marker == 0xe2 && body >= 14) {
            char head[14];
            if (std::fread(head, 1, sizeof head, file) != sizeof head)
                break;
            if (std::memcmp(head, tag, sizeof tag) == 0) {
                const int sequence = uchar(head[12]);
                count = uchar(head[13]);
                found.profileSize += body - 14;
                if (sequence >= 1 && sequence <= count) {
                    chunks.resize(std::max(chunks.size(), size_t(count)));
                    chunks[size_t(sequence - 1)] = Chunk { start + 14, body - 14 };
                }
            }
        }
        if (std::fseek(file, start + body, SEEK_SET) != 0)
            break;
    }
    if (walk == JpegWalk::Profile && count > 0 && chunks.size() == size_t(count)) {
        // One buffer for the whole: a print profile comes in hundreds of chunks.
        QByteArray profile(qsizetype(found.profileSize), Qt::Uninitialized);
        qsizetype at = 0;
        for (const Chunk &chunk : chunks) {
            if (chunk.offset < 0 || at + chunk.length > profile.size() || std::fseek(file, chunk.offset, SEEK_SET) != 0
                || std::fread(profile.data() + at, 1, size_t(chunk.length), file) != size_t(chunk.length))
                return found;
            at += chunk.length;
        }
        profile.truncate(at);
        found.profile = std::move(profile);
    }
    std::rewind(file);
    return found;
}

HeaderCost jpegHeaderCost(const QString &path)
{
    HeaderCost cost { kHeaderBytes, 0 };
    if (std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb")) {
        cost.profile = jpegMarkers(file, JpegWalk::ProfileSize).profileSize;
        std::fclose(file);
    }
    return cost;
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
    jpeg_read_header(&s.info, TRUE);
    s.stored = QSize(int(s.info.image_width), int(s.info.image_height));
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

// The rows of one output pass into the sink.
bool jpegRows(JpegState &s)
{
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
    return true;
}

bool jpegBody(JpegState &s, const std::function<bool(const QByteArray &)> &nextPass)
{
    if (setjmp(s.failure.jump))
        return false;
    // Passes over a progressive picture's coefficients, read once: libjpeg's buffered mode.
    const bool passes = nextPass && jpeg_has_multiple_scans(&s.info);
    s.info.buffered_image = passes ? TRUE : FALSE;
    jpeg_start_decompress(&s.info);
    if (!passes) {
        if (!jpegRows(s))
            return false;
        jpeg_finish_decompress(&s.info);
        return true;
    }
    while (jpeg_consume_input(&s.info) != JPEG_REACHED_EOI) {
        if (cancelled(s.cancel)) {
            s.cancelled = true;
            return false;
        }
    }
    while (nextPass(s.icc)) {
        s.sink->restart();
        jpeg_start_output(&s.info, s.info.input_scan_number);
        if (!jpegRows(s))
            return false;
        jpeg_finish_output(&s.info);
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

// What libpng or libtiff said of a file, in the interface language where it is one of the
// errors that cut or damaged files give; any other in the library's own words.
QString libraryReason(const QString &technical)
{
    const auto has = [&](const char *words) { return technical.contains(QLatin1String(words), Qt::CaseInsensitive); };
    if (has("unexpected end of file") || has("Read Error") || has("Not enough image data"))
        return endsEarly();
    if (has("CRC error"))
        return uiText(QStringLiteral("eine Prüfsumme stimmt nicht; die Datei ist beschädigt"),
                      QStringLiteral("a checksum does not match; the file is damaged"));
    if (technical.startsWith(QLatin1String("IDAT")) || has("incorrect data check") || has("invalid distance")
        || has("invalid block type") || has("invalid code") || has("Decoding error"))
        return uiText(QStringLiteral("die komprimierten Bilddaten sind beschädigt"), QStringLiteral("the compressed picture data are corrupt"));
    if (has("Not a PNG file"))
        return uiText(QStringLiteral("keine PNG-Datei"), QStringLiteral("not a PNG file"));
    if (has("directory count") || has("Can not read TIFF directory") || has("Cannot read TIFF directory"))
        return uiText(QStringLiteral("das Verzeichnis der TIFF-Datei ist nicht lesbar"),
                      QStringLiteral("the TIFF file's directory cannot be read"));
    if (has("Not a TIFF") || has("Cannot read TIFF header"))
        return uiText(QStringLiteral("keine TIFF-Datei"), QStringLiteral("not a TIFF file"));
    return technical;
}

void pngError(png_structp png, png_const_charp message)
{
    auto *error = static_cast<QString *>(png_get_error_ptr(png));
    *error = libraryReason(QString::fromLatin1(message));
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) { }

// The length its profile says it has, from the first bytes of the iCCP chunk's compressed
// profile (libpng refuses a profile of another length); the chunks before the picture data are
// walked by their lengths.
HeaderCost pngHeaderCost(const QString &path, qint64 offset = 0)
{
    HeaderCost cost { kPngHeaderBytes, 0 };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset + 8))
        return cost;
    for (;;) {
        const QByteArray head = file.read(8);
        if (head.size() != 8)
            return cost;
        const quint32 length = bigEndian32(reinterpret_cast<const uchar *>(head.constData()));
        const QByteArray type = head.mid(4);
        if (type == "IDAT" || type == "IEND")
            return cost;
        if (type == "iCCP") {
            const QByteArray data = file.read(std::min<qint64>(length, 4096));
            const qsizetype name = data.indexOf('\0');
            if (name < 0 || name + 2 >= data.size())
                return cost;
            z_stream stream {};
            if (inflateInit(&stream) != Z_OK)
                return cost;
            uchar declared[4] = {};
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData() + name + 2));
            stream.avail_in = uInt(data.size() - name - 2);
            stream.next_out = declared;
            stream.avail_out = sizeof declared;
            const int result = inflate(&stream, Z_SYNC_FLUSH);
            const bool whole = stream.avail_out == 0 && (result == Z_OK || result == Z_STREAM_END);
            inflateEnd(&stream);
            if (whole)
                cost.profile = bigEndian32(declared);
            return cost;
        }
        if (!file.seek(file.pos() + qint64(length) + 4))
            return cost;
    }
}

bool pngHeader(PngState &s)
{
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    png_set_read_fn(s.png, &s.file, pngRead);
    // Of the chunks before the picture data only the colour profile and the transparency (which
    // libpng always reads) are used: every other one (texts, compressed or not, suggested
    // palettes, EXIF, calibrations, unknown ones) is passed by unread, whatever its size, where
    // libpng would unpack and keep it.
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte used[] = "iCCP";
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_AS_DEFAULT, used, 1);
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
        *error = libraryReason(QString::fromLocal8Bit(text));
    return 1;
}

int tiffWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// An 8- or 16-bit CMYK TIFF band by band (a strip, or a row of tiles), its inks brought to sRGB
// through its profile or the standard one (16-bit inks rounded to 8 bits first). libtiff's own
// reading of CMYK takes the inks as plain complements of light, and refuses 16-bit inks.
// With a fifth (alpha) sample the inks are taken apart from it, converted, and the colour
// premultiplied by it again (associated: the inks were premultiplied in the file). planar: each
// sample in a plane of its own, read plane by plane and put together; with planeReaders (one open
// file for each plane, in strips), a row at a time, each plane's strips read by its own reader as
// a scanline at a time, so a plane stored in one strip is never decoded whole.
bool readTiffCmyk(TIFF *tiff, const QSize &stored, uint32_t band, int sampleBytes, int samples, bool associated,
                  bool planar, const DecodeRequest &request, RowSink &sink, QByteArray &icc, Decoded::Outcome &outcome,
                  const std::vector<TIFF *> &planeReaders = {})
{
    const auto width = uint32_t(stored.width());
    const auto height = uint32_t(stored.height());
    const CmykToSrgb colour(icc, false);
    icc.clear();
    if (colour.tooLarge()) {
        outcome = Decoded::TooLarge;
        return false;
    }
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
    // What one chunk holds of a pixel: all its samples, or one of them.
    const size_t chunkPixelBytes = planar ? size_t(sampleBytes) : pixelBytes;
    std::vector<uchar> plane(planar ? size_t(width) * band * chunkPixelBytes : 0);
    for (uint32_t top = 0; top < height; top += band) {
        if (cancelled(request.cancel)) {
            outcome = Decoded::Cancelled;
            return false;
        }
        const uint32_t rows = std::min(band, height - top);
        for (int sample = 0; sample < (planar ? samples : 1); ++sample) {
            uchar *into = planar ? plane.data() : inks.data();
            if (tiled) {
                for (uint32_t left = 0; left < width; left += tileWidth) {
                    if (TIFFReadTile(tiff, tile.data(), left, top, 0, uint16_t(sample)) < 0)
                        return false;
                    const uint32_t columns = std::min(tileWidth, width - left);
                    for (uint32_t y = 0; y < rows; ++y)
                        std::memcpy(into + (size_t(y) * width + left) * chunkPixelBytes,
                                    tile.data() + size_t(y) * tileWidth * chunkPixelBytes, size_t(columns) * chunkPixelBytes);
                }
            } else if (!planeReaders.empty()) {
                for (uint32_t y = 0; y < rows; ++y)
                    if (TIFFReadScanline(planeReaders[size_t(sample)], into + size_t(y) * width * chunkPixelBytes, top + y,
                                         uint16_t(sample))
                        < 0)
                        return false;
            } else if (TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, uint16_t(sample)), into,
                                            tmsize_t(size_t(rows) * width * chunkPixelBytes))
                       < 0) {
                return false;
            }
            if (planar) {
                const size_t count = size_t(rows) * width;
                uchar *to = inks.data() + size_t(sample) * chunkPixelBytes;
                for (size_t i = 0; i < count; ++i)
                    std::memcpy(to + i * pixelBytes, plane.data() + i * chunkPixelBytes, chunkPixelBytes);
            }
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

// ---- containers whose header does not tell the decoded size ---------------------------------

// The larger of two sizes in each direction.
QSize bounding(const QSize &a, const QSize &b)
{
    if (!a.isValid())
        return b;
    if (!b.isValid())
        return a;
    return a.expandedTo(b);
}

QSize sizeOf(quint32 width, quint32 height)
{
    const quint32 most = quint32(std::numeric_limits<int>::max());
    return QSize(int(std::min(width, most)), int(std::min(height, most)));
}

// The size an embedded picture gives: a PNG's header, a JPEG 2000 file's image header box or
// codestream's SIZ marker; a BMP's header (an icon's bitmap holds its mask below it).
QSize embeddedSize(QFile &file, qint64 offset, qint64 length)
{
    if (offset < 0 || length < 16 || !file.seek(offset))
        return QSize();
    const QByteArray head = file.read(std::min<qint64>(length, 4096));
    const auto *p = reinterpret_cast<const uchar *>(head.constData());
    static const char png[] = "\x89PNG\r\n\x1a\n";
    if (head.size() >= 24 && head.startsWith(QByteArray(png, 8)) && head.mid(12, 4) == "IHDR")
        return sizeOf(bigEndian32(p + 16), bigEndian32(p + 20));
    const quint32 bitmapHeader = head.size() >= 12 ? littleEndian32(p) : 0;
    if (bitmapHeader == 40 || bitmapHeader == 52 || bitmapHeader == 56 || bitmapHeader == 108 || bitmapHeader == 124) {
        const auto width = qint32(littleEndian32(p + 4));
        const auto height = qint32(littleEndian32(p + 8));
        return sizeOf(quint32(std::abs(qint64(width))), quint32(std::abs(qint64(height)) / 2));
    }
    if (head.mid(4, 4) == "jP  ") {
        if (const qsizetype box = head.indexOf("ihdr"); box >= 0 && box + 12 <= head.size())
            return sizeOf(bigEndian32(p + box + 8), bigEndian32(p + box + 4));
    }
    if (head.startsWith(QByteArray("\xff\x4f\xff\x51", 4)) && head.size() >= 16)
        return sizeOf(bigEndian32(p + 8), bigEndian32(p + 12));
    return QSize();
}

QSize iconSize(QFile &file)
{
    const QByteArray head = file.read(6);
    if (head.size() < 6)
        return QSize();
    const int count = uchar(head[4]) | uchar(head[5]) << 8;
    const QByteArray directory = file.read(qint64(count) * 16);
    QSize largest;
    for (int i = 0; i + 1 <= count && (i + 1) * 16 <= directory.size(); ++i) {
        const auto *entry = reinterpret_cast<const uchar *>(directory.constData()) + i * 16;
        const QSize stated(entry[0] ? entry[0] : 256, entry[1] ? entry[1] : 256);
        largest = bounding(largest, bounding(stated, embeddedSize(file, littleEndian32(entry + 12), littleEndian32(entry + 8))));
    }
    return largest;
}

QSize appleIconSize(QFile &file)
{
    QSize largest;
    qint64 at = 8;
    const qint64 end = file.size();
    while (at + 8 <= end && file.seek(at)) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            break;
        const quint32 length = bigEndian32(reinterpret_cast<const uchar *>(header.constData()) + 4);
        if (length < 8)
            break;
        largest = bounding(largest, embeddedSize(file, at + 8, qint64(length) - 8));
        at += length;
    }
    return largest;
}

QSize animationSize(QFile &file)
{
    QSize largest;
    qint64 at = 8;
    const qint64 end = file.size();
    while (at + 12 <= end && file.seek(at)) {
        const QByteArray chunk = file.read(16);
        if (chunk.size() < 8)
            break;
        const auto *p = reinterpret_cast<const uchar *>(chunk.constData());
        const quint32 length = bigEndian32(p);
        const QByteArray type = chunk.mid(4, 4);
        if ((type == "MHDR" || type == "IHDR" || type == "JHDR" || type == "BASI") && chunk.size() >= 16)
            largest = bounding(largest, sizeOf(bigEndian32(p + 8), bigEndian32(p + 12)));
        if (type == "MEND")
            break;
        at += 12 + qint64(length);
    }
    return largest;
}

// A GIF's logical screen and every frame's extent on it: a frame may reach beyond the screen,
// and a viewer that does not keep to the screen shows all of it.
QSize gifSize(QFile &file)
{
    const QByteArray head = file.read(13);
    if (head.size() < 13)
        return QSize();
    const auto *p = reinterpret_cast<const uchar *>(head.constData());
    const auto little16 = [](const uchar *q) { return quint32(q[0]) | quint32(q[1]) << 8; };
    QSize largest = sizeOf(little16(p + 6), little16(p + 8));
    const auto skipTable = [&](uchar flags) { return (flags & 0x80) ? file.skip(3 * (qint64(2) << (flags & 7))) >= 0 : true; };
    // Data sub-blocks, each led by its length, up to an empty one.
    const auto skipBlocks = [&] {
        char length = 0;
        while (file.getChar(&length) && length != 0)
            if (file.skip(uchar(length)) != uchar(length))
                return false;
        return length == 0;
    };
    if (!skipTable(p[10]))
        return largest;
    char introducer = 0;
    while (file.getChar(&introducer)) {
        if (introducer == ',') {
            const QByteArray frame = file.read(9);
            if (frame.size() < 9)
                break;
            const auto *f = reinterpret_cast<const uchar *>(frame.constData());
            largest = bounding(largest, sizeOf(little16(f) + little16(f + 4), little16(f + 2) + little16(f + 6)));
            char codeSize = 0;
            if (!skipTable(f[8]) || !file.getChar(&codeSize) || !skipBlocks())
                break;
        } else if (introducer == '!') {
            char label = 0;
            if (!file.getChar(&label) || !skipBlocks())
                break;
        } else {
            break; // the trailer, or what is no GIF any more
        }
    }
    return largest;
}

// What libtiff reads with the first directory: every value the directory holds outside its
// entries (numbers also widened to 64 bits), but those of the tags it is shown hidden, and the
// profile.
HeaderCost tiffHeaderCost(const TiffLook &look) { return HeaderCost { kHeaderBytes + look.bytes, look.profile }; }

} // namespace

qint64 iconPngOffset(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = file.read(6 + 16);
    if (head.size() < 22 || !(head.startsWith(QByteArray("\0\0\1\0", 4)) || head.startsWith(QByteArray("\0\0\2\0", 4)))
        || (uchar(head[4]) | uchar(head[5]) << 8) == 0)
        return -1;
    const qint64 offset = littleEndian32(reinterpret_cast<const uchar *>(head.constData()) + 6 + 12);
    if (!file.seek(offset) || file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return -1;
    return offset;
}

bool isContainer(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray magic = file.read(8);
    return magic.startsWith(QByteArray("\0\0\1\0", 4)) || magic.startsWith(QByteArray("\0\0\2\0", 4))
        || magic.startsWith("icns") || magic == QByteArray("\x8aMNG\r\n\x1a\n", 8);
}

QSize decodedSize(const QString &path, const QSize &stated)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return stated;
    // By content: Qt names no format for an icon it found by its content.
    const QByteArray magic = file.peek(8);
    if (magic.startsWith(QByteArray("\0\0\1\0", 4)) || magic.startsWith(QByteArray("\0\0\2\0", 4)))
        return bounding(stated, iconSize(file));
    if (magic.startsWith("icns"))
        return bounding(stated, appleIconSize(file));
    if (magic == QByteArray("\x8aMNG\r\n\x1a\n", 8))
        return bounding(stated, animationSize(file));
    // A GIF Qt's reader can tell a size of: its frames too.
    if ((magic.startsWith("GIF87a") || magic.startsWith("GIF89a")) && stated.isValid())
        return bounding(stated, gifSize(file));
    return stated;
}

// ---- the row writer ----------------------------------------------------------------------

namespace {

// libjpeg's output into a device, 64 KiB at a time.
struct JpegDestination
{
    jpeg_destination_mgr manager {};
    QIODevice *file = nullptr;
    std::vector<JOCTET> buffer = std::vector<JOCTET>(64 * 1024);
    bool failed = false;
};

void destinationStart(j_compress_ptr info)
{
    auto *d = reinterpret_cast<JpegDestination *>(info->dest);
    d->manager.next_output_byte = d->buffer.data();
    d->manager.free_in_buffer = d->buffer.size();
}

boolean destinationEmpty(j_compress_ptr info)
{
    auto *d = reinterpret_cast<JpegDestination *>(info->dest);
    if (d->file->write(reinterpret_cast<const char *>(d->buffer.data()), qint64(d->buffer.size())) != qint64(d->buffer.size()))
        d->failed = true;
    destinationStart(info);
    return TRUE;
}

void destinationTerm(j_compress_ptr info)
{
    auto *d = reinterpret_cast<JpegDestination *>(info->dest);
    const qint64 used = qint64(d->buffer.size() - d->manager.free_in_buffer);
    if (d->file->write(reinterpret_cast<const char *>(d->buffer.data()), used) != used)
        d->failed = true;
}

} // namespace

struct JpegRowWriter::State
{
    QIODevice *file = nullptr;
    jpeg_compress_struct info {};
    JpegFailure failure;
    JpegDestination destination;
    bool created = false;
    bool failed = false;
    std::vector<uchar> row;

    ~State()
    {
        if (created)
            jpeg_destroy_compress(&info);
    }
};

namespace {

bool startCompress(JpegRowWriter::State &s, const QSize &size, int quality)
{
    if (setjmp(s.failure.jump))
        return false;
    jpeg_create_compress(&s.info);
    s.created = true;
    s.destination.file = s.file;
    s.destination.manager.init_destination = destinationStart;
    s.destination.manager.empty_output_buffer = destinationEmpty;
    s.destination.manager.term_destination = destinationTerm;
    s.info.dest = &s.destination.manager;
    s.info.image_width = JDIMENSION(size.width());
    s.info.image_height = JDIMENSION(size.height());
    s.info.input_components = 3;
    s.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s.info);
    jpeg_set_quality(&s.info, quality, TRUE);
    jpeg_start_compress(&s.info, TRUE);
    return true;
}

bool writeScanline(JpegRowWriter::State &s)
{
    if (setjmp(s.failure.jump))
        return false;
    JSAMPROW row = s.row.data();
    jpeg_write_scanlines(&s.info, &row, 1);
    return true;
}

bool finishCompress(JpegRowWriter::State &s)
{
    if (setjmp(s.failure.jump))
        return false;
    jpeg_finish_compress(&s.info);
    return true;
}

} // namespace

JpegRowWriter::JpegRowWriter(QIODevice &out, const QSize &size, int quality) : m_state(std::make_unique<State>())
{
    State &s = *m_state;
    s.info.err = jpeg_std_error(&s.failure.manager);
    s.failure.manager.error_exit = jpegFail;
    s.failure.manager.output_message = jpegQuiet;
    s.file = &out;
    s.row.resize(size_t(size.width()) * 3);
    if (!startCompress(s, size, quality)) {
        m_error = QString::fromLocal8Bit(s.failure.message);
        s.failed = true;
    }
}

JpegRowWriter::~JpegRowWriter() = default;

bool JpegRowWriter::addRow(const QRgb *row)
{
    State &s = *m_state;
    if (s.failed)
        return false;
    const size_t width = s.row.size() / 3;
    for (size_t x = 0; x < width; ++x) {
        // Premultiplied: what is transparent lies on white.
        const QRgb p = row[x];
        const int clear = 255 - qAlpha(p);
        s.row[x * 3] = uchar(std::min(255, qRed(p) + clear));
        s.row[x * 3 + 1] = uchar(std::min(255, qGreen(p) + clear));
        s.row[x * 3 + 2] = uchar(std::min(255, qBlue(p) + clear));
    }
    if (!writeScanline(s)) {
        m_error = QString::fromLocal8Bit(s.failure.message);
        s.failed = true;
    }
    return !s.failed;
}

bool JpegRowWriter::finish(QString *error)
{
    State &s = *m_state;
    if (!s.failed && !finishCompress(s)) {
        m_error = QString::fromLocal8Bit(s.failure.message);
        s.failed = true;
    }
    if (!s.failed && s.destination.failed) {
        m_error = s.file->errorString();
        s.failed = true;
    }
    if (s.failed && error)
        *error = m_error;
    return !s.failed;
}

qint64 JpegRowWriter::cost(const QSize &size)
{
    // libjpeg's rows of every component for one row of blocks at full width, and ours.
    return qint64(size.width()) * 3 * 16 * 4 + 64 * 1024 + qint64(size.width()) * 3;
}

// ---- the row sink ------------------------------------------------------------------------

RowSink::RowSink(const QSize &decoded, const QSize &target, bool alpha, const RowConsumer &consumer)
    : m_consumer(consumer), m_rows(decoded.height())
{
    if (m_consumer)
        return;
    if (decoded == target)
        m_whole = QImage(decoded, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    else
        m_reducer = std::make_unique<AreaReducer>(decoded, target, alpha);
}

bool RowSink::ok() const { return m_consumer || (m_reducer ? m_reducer->ok() : !m_whole.isNull()); }

void RowSink::addRow(const QRgb *row)
{
    if (m_consumer) {
        if (m_y < m_rows) {
            m_consumer(row);
            ++m_y;
        }
    } else if (m_reducer) {
        m_reducer->addRow(row);
    } else if (m_y < m_whole.height()) {
        std::copy(row, row + m_whole.width(), reinterpret_cast<QRgb *>(m_whole.scanLine(m_y)));
        ++m_y;
    }
}

QImage RowSink::result()
{
    if (m_consumer)
        return m_y == m_rows ? QImage(1, 1, QImage::Format_RGB32) : QImage();
    if (m_reducer)
        return m_reducer->result();
    return m_y == m_whole.height() ? std::exchange(m_whole, QImage()) : QImage();
}

qint64 RowSink::cost(const QSize &decoded, const QSize &target, bool consumed)
{
    if (consumed)
        return 0;
    const qint64 out = qint64(target.width()) * target.height() * 4;
    // The reducer's two rows of sums (4 floats a pixel) and its weights.
    return decoded == target ? out : out + qint64(decoded.width()) * 40;
}

// ---- the decoders ------------------------------------------------------------------------

namespace {

QString changedWhileRead()
{
    return uiText(QStringLiteral("die Datei hat sich beim Lesen geändert"), QStringLiteral("the file changed while read"));
}

QString outOfMemory() { return uiText(QStringLiteral("zu wenig Speicher"), QStringLiteral("out of memory")); }

// Reserves what a decode takes in two steps, so that a decode never waits holding anything of
// its file: first what reading the header takes (found by a look that keeps nothing), then, once
// open() has read the header into a fresh state, the whole that cost() gives for it. When the
// whole does not fit beside the other decodes yet, the state is dropped, the whole awaited with
// nothing held, and the header read again; a file that then needs more is refused as changed.
// False: out says why (and holds nothing of the budget).
template <typename State, typename Open, typename Cost>
bool reserveAndOpen(Decoded &out, const DecodeRequest &request, qint64 header, std::unique_ptr<State> &state,
                    const Open &open, const Cost &cost)
{
    const auto fail = [&](Decoded::Outcome outcome) {
        out.outcome = outcome;
        out.reservation.reset();
        return false;
    };
    out.outcome = admit(header, request, out.reservation);
    if (out.outcome != Decoded::Done)
        return fail(out.outcome);
    state = std::make_unique<State>();
    if (!open(*state))
        return fail(Decoded::Failed);
    const qint64 whole = cost(*state);
    if (whole > request.limitBytes)
        return fail(Decoded::TooLarge);
    if (out.reservation->tryResize(whole))
        return true;
    state.reset();
    out.reservation.reset();
    out.outcome = admit(whole, request, out.reservation);
    if (out.outcome != Decoded::Done)
        return fail(out.outcome);
    state = std::make_unique<State>();
    if (!open(*state))
        return fail(Decoded::Failed);
    if (cost(*state) > whole) {
        out.error = changedWhileRead();
        return fail(Decoded::Failed);
    }
    return true;
}

// Opens the file and reads its profile and header; false with the reason in *error.
bool openJpeg(JpegState &s, const DecodeRequest &request, QString *error)
{
    s.cancel = request.cancel;
    s.info.err = jpeg_std_error(&s.failure.manager);
    s.failure.manager.error_exit = jpegFail;
    s.failure.manager.output_message = jpegQuiet;
    s.failure.manager.emit_message = jpegWarning;
    s.file = std::fopen(QFile::encodeName(request.path).constData(), "rb");
    if (!s.file) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    s.icc = jpegMarkers(s.file, JpegWalk::Profile).profile;
    if (jpegHeader(s, request.fitLongSide))
        return true;
    *error = jpegMessage(s.failure);
    return false;
}

} // namespace

Decoded decodeJpeg(const DecodeRequest &request)
{
    Decoded out;
    std::unique_ptr<JpegState> state;
    const HeaderCost header = jpegHeaderCost(request.path);
    const auto costOf = [&](const JpegState &s) {
        const QSize target = targetSize(s.stored, request.fitLongSide);
        const qint64 rowBytes = qint64(s.decoded.width()) * 4;
        // libjpeg's own working rows: a few rows of blocks of every component at full width.
        const qint64 working = qint64(s.stored.width()) * s.info.num_components * 8 * s.info.max_v_samp_factor * 4;
        const qint64 body = s.coefficients + working + rowBytes * (std::max(1, s.info.rec_outbuf_height) + (s.cmyk ? 1 : 0))
            + RowSink::cost(s.decoded, target, bool(request.rows));
        const qint64 profile = std::max<qint64>(header.profile, s.icc.size());
        // A CMYK profile is made into a transform before libjpeg takes its buffers for the body,
        // and only the transform's tables stay: the two never meet.
        if (s.cmyk && profile > 0)
            return header.bytes + std::max(profile + profileTablesCost(profile), body + kTransformBytes);
        return header.total(s.icc.size()) + body;
    };
    if (!reserveAndOpen(out, request, header.total(), state,
                        [&](JpegState &s) { return openJpeg(s, request, &out.error); }, costOf))
        return out;
    out.outcome = Decoded::Failed;
    JpegState &s = *state;
    const QSize target = targetSize(s.stored, request.fitLongSide);
    const int rowCount = std::max(1, s.info.rec_outbuf_height);
    const qint64 rowBytes = qint64(s.decoded.width()) * 4;
    // libjpeg's memory manager refuses what its whole-picture buffers would take beyond the limit.
    s.info.mem->max_memory_to_use = long(std::min<qint64>(request.limitBytes, LONG_MAX));
    s.sink = std::make_unique<RowSink>(s.decoded, target, false, request.rows);
    if (!s.sink->ok()) {
        out.error = outOfMemory();
        return out;
    }
    if (s.cmyk) {
        // Adobe's CMYK JPEGs (the ones with its marker) store the ink amounts inverted.
        s.colour = std::make_unique<CmykToSrgb>(s.icc, s.info.saw_Adobe_marker);
        s.converted.resize(size_t(s.decoded.width()));
        s.icc.clear();
        // A transform that keeps more than its share holds it beside the body; where that does not
        // fit now, it is refused rather than held outside the budget.
        const qint64 beyond = s.colour->keptBytes() - kTransformBytes;
        if (s.colour->tooLarge() || (beyond > 0 && !out.reservation->tryResize(out.reservation->bytes() + beyond))) {
            out.outcome = Decoded::TooLarge;
            return out;
        }
    }
    s.rows.resize(size_t(rowBytes) * size_t(rowCount));
    for (int i = 0; i < rowCount; ++i)
        s.rowPointers.push_back(s.rows.data() + size_t(rowBytes) * size_t(i));
    if (!jpegBody(s, request.rows ? request.nextPass : std::function<bool(const QByteArray &)>())) {
        out.outcome = s.cancelled ? Decoded::Cancelled : Decoded::Failed;
        out.error = s.tooManyScans ? uiText(QStringLiteral("mehr als %1 Scans"), QStringLiteral("more than %1 scans")).arg(kMostJpegScans)
                                   : jpegMessage(s.failure);
        return out;
    }
    out.icc = std::exchange(s.icc, QByteArray());
    if (s.failure.damaged)
        out.damage = jpegReason(s.failure.damageCode, s.failure.damageNumber, s.failure.damage);
    return finished(out, s.sink->result());
}

namespace {

// Opens the file at offset and reads the PNG's header; false with the reason in *error.
bool openPng(PngState &s, const QString &path, qint64 offset, QString *error)
{
    s.file.setFileName(path);
    if (!s.file.open(QIODevice::ReadOnly) || !s.file.seek(offset)) {
        *error = s.file.errorString();
        return false;
    }
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s.error, pngError, pngWarning);
    s.info = s.png ? png_create_info_struct(s.png) : nullptr;
    if (!s.info || !pngHeader(s)) {
        *error = s.error.isEmpty() ? outOfMemory() : s.error;
        return false;
    }
    return true;
}

} // namespace

QSize pngSize(const QString &path, QString *error)
{
    PngState s;
    QString why;
    if (openPng(s, path, 0, &why))
        return s.stored;
    if (error)
        *error = why;
    return QSize();
}

Decoded decodePng(const DecodeRequest &request)
{
    Decoded out;
    std::unique_ptr<PngState> state;
    const HeaderCost header = pngHeaderCost(request.path, request.offset);
    const auto open = [&](PngState &s) {
        s.cancel = request.cancel;
        return openPng(s, request.path, request.offset, &out.error);
    };
    const auto costOf = [&](const PngState &s) {
        const QSize target = targetSize(s.stored, request.fitLongSide);
        // libpng's own rows (this one and the one before, up to 8 bytes a pixel) and ours.
        const qint64 rows = qint64(s.stored.width()) * 20;
        const qint64 whole = s.interlaced ? qint64(s.stored.width()) * s.stored.height() * 4 : 0;
        return header.total(s.icc.size()) + rows + whole
            + (s.interlaced && target == s.stored ? 0 : RowSink::cost(s.stored, target, bool(request.rows)));
    };
    if (!reserveAndOpen(out, request, header.total(), state, open, costOf))
        return out;
    out.outcome = Decoded::Failed;
    PngState &s = *state;
    const QSize target = targetSize(s.stored, request.fitLongSide);
    if (s.interlaced)
        s.whole = QImage(s.stored, s.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    else
        s.sink = std::make_unique<RowSink>(s.stored, target, s.alpha, request.rows);
    s.row.resize(size_t(s.stored.width()));
    if ((s.interlaced && s.whole.isNull()) || (s.sink && !s.sink->ok())) {
        out.error = outOfMemory();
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
        if (target == s.stored && !request.rows)
            return finished(out, std::exchange(s.whole, QImage()));
        RowSink sink(s.stored, target, s.alpha, request.rows);
        for (int y = 0; y < s.whole.height(); ++y)
            sink.addRow(reinterpret_cast<const QRgb *>(s.whole.constScanLine(y)));
        return finished(out, sink.result());
    }
    out.icc = s.icc;
    return finished(out, s.sink->result());
}

namespace {

// libtiff's file: the file as it is shown (TiffView), read through Qt's device.
tmsize_t tiffRead(thandle_t handle, void *data, tmsize_t size)
{
    return tmsize_t(static_cast<QIODevice *>(handle)->read(static_cast<char *>(data), qint64(size)));
}

tmsize_t tiffWrite(thandle_t, void *, tmsize_t) { return -1; }

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto *device = static_cast<QIODevice *>(handle);
    const qint64 from = whence == SEEK_CUR ? device->pos() : whence == SEEK_END ? device->size() : 0;
    const qint64 to = from + qint64(offset);
    return to >= 0 && device->seek(to) ? toff_t(to) : toff_t(-1);
}

int tiffClose(thandle_t) { return 0; }

toff_t tiffSize(thandle_t handle) { return toff_t(static_cast<QIODevice *>(handle)->size()); }

// Never mapped: a mapped file counts whole in the process once its strips are read.
int tiffMap(thandle_t, void **, toff_t *) { return 0; }

void tiffUnmap(thandle_t, void *, toff_t) { }

// An open TIFF and what its header says of the decode.
struct TiffState
{
    std::unique_ptr<TiffView> file;
    TIFF *tiff = nullptr;
    QString error; // libtiff's first error
    bool notHandled = false;
    uint16_t photometric = 0, bits = 0, planar = PLANARCONFIG_CONTIG, samples = 1;
    bool ownCmyk = false;
    bool byRow = false;
    bool planesByRow = false; // separate planes in strips: a reader for each plane, a row at a time
    QSize stored;
    uint32_t band = 0; // one strip, or one row of tiles: libtiff decodes no less at a time
    qint64 buffer = 0; // libtiff's buffer for a band (or a row)
    qint64 raster = 0; // ours for a band, where it is not read row by row
    qint64 largestChunk = 0;
    QByteArray icc;
    std::vector<uchar> rawTile; // libtiff's buffer of an uncompressed tile, where it is ours (it outlives the TIFF)

    ~TiffState()
    {
        if (tiff)
            TIFFClose(tiff);
    }
};

// Opens the file as it is shown with the entries look hides (their values are never read) and
// reads its header.
bool openTiff(TiffState &s, const DecodeRequest &request, const TiffLook &look, QString *error)
{
    s.file = std::make_unique<TiffView>(request.path, look.hidden);
    if (!s.file->open(QIODevice::ReadOnly)) {
        *error = s.file->errorString();
        return false;
    }
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, &s.error);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, nullptr);
    // No single buffer of libtiff's beyond what this decode may take.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(request.limitBytes));
    // "m": read, not mapped.
    s.tiff = TIFFClientOpenExt(QFile::encodeName(request.path).constData(), "rm", s.file.get(), tiffRead, tiffWrite,
                               tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!s.tiff) {
        *error = s.error;
        return false;
    }
    // What libtiff said of the directory it still read (of a hidden entry, say) is not why a
    // later read fails.
    s.error.clear();
    TIFF *tiff = s.tiff;
    char message[1024] = {};
    uint16_t inkSet = INKSET_CMYK;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &s.photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &s.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &s.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &s.samples);
    s.ownCmyk = s.photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && (s.samples == 4 || s.samples == 5)
        && (s.bits == 8 || s.bits == 16);
    if (!s.ownCmyk && !TIFFRGBAImageOK(tiff, message)) {
        s.notHandled = true;
        return false;
    }
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0 || width > 0x7fffffff / 8 || height > 0x7fffffff) {
        *error = uiText(QStringLiteral("ungültige Größe"), QStringLiteral("invalid size"));
        return false;
    }
    s.stored = QSize(int(width), int(height));
    if (TIFFIsTiled(tiff)) {
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &s.band);
        s.buffer = qint64(TIFFTileSize64(tiff));
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &s.band);
        s.buffer = qint64(TIFFStripSize64(tiff));
    }
    if (s.planar == PLANARCONFIG_SEPARATE)
        s.buffer *= s.samples;
    s.band = std::clamp<uint32_t>(s.band, 1, height);
    uint32_t iccLength = 0;
    void *iccData = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccLength, &iccData) && iccData)
        s.icc = QByteArray(static_cast<const char *>(iccData), qsizetype(iccLength));
    // Rows one by one where libtiff can give them so; else the band as libtiff gives it in RGBA,
    // or the band's inks at their own depth. Either way libtiff holds one compressed chunk whole
    // (each plane's reader one of its own).
    s.byRow = !s.ownCmyk && scanlinesReadable(tiff, s.photometric, s.bits, s.planar, s.samples);
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    s.planesByRow = s.ownCmyk && s.planar == PLANARCONFIG_SEPARATE && !TIFFIsTiled(tiff)
        && compression != COMPRESSION_OJPEG && compression != COMPRESSION_JPEG;
    if (s.planesByRow) {
        s.band = 1;
        s.buffer = qint64(TIFFScanlineSize64(tiff)) * s.samples;
    }
    // A CMYK band's inks, and the plane read before it is put into them.
    s.raster = s.byRow ? 0
        : s.ownCmyk ? qint64(width) * s.band * (s.bits / 8) * (s.samples + (s.planar == PLANARCONFIG_SEPARATE ? 1 : 0))
                    : qint64(width) * s.band * 4;
    if (s.byRow)
        s.buffer = qint64(TIFFScanlineSize64(tiff));
    s.largestChunk = largestStoredChunk(tiff) * (s.planesByRow ? s.samples : 1);
    return true;
}

} // namespace

Decoded decodeTiff(const DecodeRequest &request)
{
    Decoded out;
    std::unique_ptr<TiffState> state;
    const TiffLook look = tiffLook(request.path);
    const HeaderCost header = tiffHeaderCost(look);
    const auto costOf = [&](const TiffState &s) {
        const QSize target = targetSize(s.stored, request.fitLongSide);
        // Each further reader of a plane holds the directory again, and libtiff's copy of the profile.
        const qint64 readers = s.planesByRow ? (header.bytes + 2 * std::max<qint64>(header.profile, s.icc.size())) * (s.samples - 1) : 0;
        return header.total(s.icc.size()) + readers + s.raster + s.buffer
            + s.largestChunk + RowSink::cost(s.stored, target, bool(request.rows)) + qint64(s.stored.width()) * 4;
    };
    if (!reserveAndOpen(out, request, header.total(), state,
                        [&](TiffState &s) { return openTiff(s, request, look, &out.error); }, costOf)) {
        if (state && state->notHandled)
            out.outcome = Decoded::NotHandled;
        return out;
    }
    out.outcome = Decoded::Failed;
    TiffState &s = *state;
    TIFF *tiff = s.tiff;
    const QSize stored = s.stored;
    const QSize target = targetSize(stored, request.fitLongSide);
    const auto width = uint32_t(stored.width()), height = uint32_t(stored.height());
    const auto failed = [&] {
        if (out.outcome != Decoded::Cancelled)
            out.error = s.error.isEmpty() ? outOfMemory() : s.error;
        return std::move(out);
    };
    // A profile the directory names but libtiff could not read (its bytes lie past the end of a
    // file cut short) leaves the colours converted without it: said, as a damaged file.
    if (look.profile > 0 && s.icc.size() < look.profile)
        out.damage = uiText(QStringLiteral("das Farbprofil ist unvollständig; die Farben wurden ohne es umgerechnet"),
                            QStringLiteral("the colour profile is incomplete; the colours were converted without it"));
    out.icc = std::exchange(s.icc, QByteArray());
    uint16_t extraCount = 0;
    uint16_t *extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    const bool associated = !(extraCount > 0 && extra && extra[0] == EXTRASAMPLE_UNASSALPHA);
    if (s.ownCmyk) {
        std::vector<std::unique_ptr<TiffState>> others;
        std::vector<TIFF *> planeReaders;
        if (s.planesByRow) {
            planeReaders.push_back(tiff);
            for (int sample = 1; sample < s.samples; ++sample) {
                others.push_back(std::make_unique<TiffState>());
                QString error;
                if (!openTiff(*others.back(), request, look, &error) || others.back()->stored != stored) {
                    out.error = error.isEmpty() ? changedWhileRead() : error;
                    return std::move(out);
                }
                others.back()->icc.clear();
                planeReaders.push_back(others.back()->tiff);
            }
        }
        RowSink sink(stored, target, s.samples > 4, request.rows);
        if (!sink.ok()
            || !readTiffCmyk(tiff, stored, s.band, s.bits / 8, s.samples, associated, s.planar == PLANARCONFIG_SEPARATE,
                             request, sink, out.icc, out.outcome, planeReaders))
            return failed();
        return finished(out, sink.result());
    }
    if (s.byRow) {
        const bool alpha = s.samples == (s.photometric == PHOTOMETRIC_RGB ? 4 : 2);
        RowSink sink(stored, target, alpha, request.rows);
        if (!sink.ok()
            || !readTiffScanlines(tiff, stored, s.photometric, s.bits, s.samples, alpha, associated, request, sink,
                                  out.outcome))
            return failed();
        return finished(out, sink.result());
    }
    // libtiff's reading of whole tiles, which TIFFRGBAImage uses, refuses an uncompressed tile
    // whose raw buffer is not exactly its size, and rounds a buffer of its own up to whole
    // kilobytes: it is given one of the tile's size, as its own tools read such files.
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (TIFFIsTiled(tiff) && compression == COMPRESSION_NONE) {
        const tmsize_t tileBytes = TIFFTileSize(tiff);
        if (tileBytes > 0 && tileBytes % 1024 != 0 && s.largestChunk <= qint64(tileBytes)) {
            s.rawTile.resize(size_t(tileBytes));
            TIFFReadBufferSetup(tiff, s.rawTile.data(), tileBytes);
        }
    }
    char message[1024] = {};
    TIFFRGBAImage image;
    if (!TIFFRGBAImageBegin(&image, tiff, 0, message)) {
        out.error = QString::fromLocal8Bit(message);
        return out;
    }
    // Rows in the file's own order; the caller turns the result as the orientation says.
    image.req_orientation = image.orientation;
    std::vector<uint32_t> pixels(size_t(width) * s.band);
    RowSink sink(stored, target, image.alpha != 0, request.rows);
    bool ok = sink.ok();
    for (uint32_t row = 0; ok && row < height; row += s.band) {
        if (cancelled(request.cancel)) {
            out.outcome = Decoded::Cancelled;
            ok = false;
            break;
        }
        const uint32_t rows = std::min(s.band, height - row);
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
    if (!ok)
        return failed();
    return finished(out, sink.result());
}

namespace {

// ---- GIF ---------------------------------------------------------------------------------

// A GIF's first picture as it is read: the file, its size and colours, where its data begin.
struct GifState
{
    QFile file;
    QSize stored;
    QList<QRgb> colours; // the picture's table (its own or the file's), 256 entries, premultiplied
    bool alpha = false; // one entry is transparent
    QRgb missing = 0; // what pixels the data do not reach become
    bool interlaced = false;
    int codeSize = 0; // LZW's smallest code size
    QByteArray block; // the data sub-block being read, and where in it
    int at = 0;
    bool ended = false; // the data's closing empty sub-block (or the file's end) was met
};

bool readGifBytes(QFile &file, char *into, qint64 count) { return file.read(into, count) == count; }

// The colour table of entries entries, premultiplied.
bool readGifTable(QFile &file, int entries, QList<QRgb> *colours)
{
    QByteArray table(qsizetype(entries) * 3, Qt::Uninitialized);
    if (!readGifBytes(file, table.data(), table.size()))
        return false;
    colours->resize(entries);
    for (int i = 0; i < entries; ++i)
        (*colours)[i] = qRgb(uchar(table[i * 3]), uchar(table[i * 3 + 1]), uchar(table[i * 3 + 2]));
    return true;
}

bool skipGifBlocks(QFile &file)
{
    for (;;) {
        char length = 0;
        if (!file.getChar(&length))
            return false;
        if (length == 0)
            return true;
        if (!file.seek(file.pos() + uchar(length)))
            return false;
    }
}

// Reads the header up to the first picture's data. Refuses (false, *error set) what is no GIF;
// false with *notHandled for the kinds Qt's reader draws on a screen of its own (a first picture
// that does not cover the screen exactly, no colour table), which are decoded whole.
bool openGif(GifState &s, const QString &path, QString *error, bool *notHandled)
{
    s.file.setFileName(path);
    if (!s.file.open(QIODevice::ReadOnly)) {
        *error = s.file.errorString();
        return false;
    }
    uchar head[13];
    if (!readGifBytes(s.file, reinterpret_cast<char *>(head), 13)
        || (std::memcmp(head, "GIF87a", 6) != 0 && std::memcmp(head, "GIF89a", 6) != 0)) {
        *error = uiText(QStringLiteral("keine GIF-Datei"), QStringLiteral("not a GIF file"));
        return false;
    }
    const QSize screen(head[6] | head[7] << 8, head[8] | head[9] << 8);
    QList<QRgb> global;
    if ((head[10] & 0x80) && !readGifTable(s.file, 2 << (head[10] & 7), &global)) {
        *error = endsEarly();
        return false;
    }
    const int background = head[11];
    int transparent = -1;
    for (;;) {
        char kind = 0;
        if (!s.file.getChar(&kind)) {
            *error = endsEarly();
            return false;
        }
        if (kind == 0x21) {
            char label = 0;
            if (!s.file.getChar(&label)) {
                *error = endsEarly();
                return false;
            }
            if (uchar(label) == 0xf9) {
                uchar control[6];
                if (!readGifBytes(s.file, reinterpret_cast<char *>(control), 6) || control[0] != 4) {
                    *notHandled = true;
                    return false;
                }
                transparent = (control[1] & 1) ? control[4] : -1;
                if (control[5] != 0) {
                    *notHandled = true;
                    return false;
                }
                continue;
            }
            if (!skipGifBlocks(s.file)) {
                *error = endsEarly();
                return false;
            }
            continue;
        }
        if (kind != 0x2c) {
            *notHandled = true; // no picture before the end, or no block of the format
            return false;
        }
        uchar descriptor[9];
        if (!readGifBytes(s.file, reinterpret_cast<char *>(descriptor), 9)) {
            *error = endsEarly();
            return false;
        }
        const int left = descriptor[0] | descriptor[1] << 8, top = descriptor[2] | descriptor[3] << 8;
        const QSize size(descriptor[4] | descriptor[5] << 8, descriptor[6] | descriptor[7] << 8);
        s.interlaced = descriptor[8] & 0x40;
        if ((descriptor[8] & 0x80) && !readGifTable(s.file, 2 << (descriptor[8] & 7), &s.colours)) {
            *error = endsEarly();
            return false;
        }
        if (s.colours.isEmpty())
            s.colours = global;
        if (left != 0 || top != 0 || size != screen || size.isEmpty() || s.colours.isEmpty()) {
            *notHandled = true;
            return false;
        }
        s.stored = size;
        char codeSize = 0;
        if (!s.file.getChar(&codeSize)) {
            *error = endsEarly();
            return false;
        }
        s.codeSize = uchar(codeSize);
        if (s.codeSize < 2 || s.codeSize > 11) {
            *error = uiText(QStringLiteral("die Bilddaten sind beschädigt"), QStringLiteral("the picture data are corrupt"));
            return false;
        }
        // Indices beyond the table are black.
        s.colours.resize(256, qRgb(0, 0, 0));
        s.alpha = transparent >= 0;
        if (s.alpha)
            s.colours[transparent] = 0;
        s.missing = s.alpha ? 0 : s.colours.value(background, qRgb(0, 0, 0));
        return true;
    }
}

// The next byte of the picture's LZW data, -1 at their end.
int nextGifByte(GifState &s)
{
    while (s.at >= s.block.size()) {
        char length = 0;
        if (s.ended || !s.file.getChar(&length) || length == 0) {
            s.ended = true;
            return -1;
        }
        s.block = s.file.read(uchar(length));
        s.at = 0;
        if (s.block.isEmpty()) {
            s.ended = true;
            return -1;
        }
    }
    return uchar(s.block.at(s.at++));
}

} // namespace

Decoded decodeGif(const DecodeRequest &request)
{
    Decoded out;
    std::unique_ptr<GifState> state;
    bool notHandled = false;
    const auto costOf = [&](const GifState &s) {
        const QSize target = targetSize(s.stored, request.fitLongSide);
        // Our row of colours and one of indices, the LZW tables; an interlaced picture's indices whole.
        const qint64 whole = s.interlaced ? qint64(s.stored.width()) * s.stored.height() : 0;
        return kHeaderBytes + qint64(s.stored.width()) * 5 + whole + RowSink::cost(s.stored, target, bool(request.rows));
    };
    if (!reserveAndOpen(out, request, kHeaderBytes, state,
                        [&](GifState &s) { return openGif(s, request.path, &out.error, &notHandled); }, costOf)) {
        if (notHandled)
            out.outcome = Decoded::NotHandled;
        return out;
    }
    out.outcome = Decoded::Failed;
    GifState &s = *state;
    const int width = s.stored.width(), height = s.stored.height();
    RowSink sink(s.stored, targetSize(s.stored, request.fitLongSide), s.alpha, request.rows);
    std::vector<uchar> indices(size_t(width) * (s.interlaced ? size_t(height) : 1));
    std::vector<QRgb> row(static_cast<size_t>(width));
    if (!sink.ok()) {
        out.error = outOfMemory();
        return out;
    }
    const QRgb *palette = s.colours.constData();
    const auto colourRow = [&](const uchar *from, int count) {
        for (int x = 0; x < count; ++x)
            row[size_t(x)] = palette[from[x]];
        std::fill(row.begin() + count, row.end(), s.missing);
        sink.addRow(row.data());
    };
    // Where each decoded row lies: top to bottom, or the four passes of an interlaced picture.
    static const int passStart[] = { 0, 4, 2, 1 }, passStep[] = { 8, 8, 4, 2 };
    int pass = 0, y = 0, x = 0, rowsDone = 0;
    std::vector<char> written(s.interlaced ? size_t(height) : 0); // each row is in one pass only
    const auto rowDone = [&] {
        ++rowsDone;
        x = 0;
        if (!s.interlaced) {
            colourRow(indices.data(), width);
            ++y;
            return;
        }
        written[size_t(y)] = 1;
        y += passStep[pass];
        while (pass < 3 && y >= height)
            y = passStart[++pass];
    };
    // LZW: each code is a string of the table: its last index, and the code of the rest.
    const int clear = 1 << s.codeSize, end = clear + 1;
    std::vector<uint16_t> prefix(4096);
    std::vector<uchar> suffix(4096), first(4096), stack(4097);
    for (int i = 0; i < clear; ++i) {
        suffix[size_t(i)] = uchar(i);
        first[size_t(i)] = uchar(i);
    }
    int size = s.codeSize + 1, next = end + 1, previous = -1;
    quint32 bits = 0;
    int count = 0;
    bool broken = false;
    while (rowsDone < height) {
        if ((rowsDone & 63) == 0 && x == 0 && cancelled(request.cancel)) {
            out.outcome = Decoded::Cancelled;
            return out;
        }
        while (count < size) {
            const int byte = nextGifByte(s);
            if (byte < 0)
                break;
            bits |= quint32(byte) << count;
            count += 8;
        }
        if (count < size)
            break; // the data end before the picture
        const int code = int(bits & ((1u << size) - 1));
        bits >>= size;
        count -= size;
        if (code == clear) {
            size = s.codeSize + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        if (code == end)
            break;
        int depth = 0, string = code;
        if (previous < 0) {
            if (code >= clear) {
                broken = true;
                break;
            }
        } else if (code > next || (code == next && next >= 4096)) {
            broken = true;
            break;
        } else {
            if (code == next) {
                // The string not in the table yet: the previous one and its own first index.
                stack[size_t(depth++)] = first[size_t(previous)];
                string = previous;
            }
            if (next < 4096) {
                // The new entry: the previous string and the first index of this code's string.
                prefix[size_t(next)] = uint16_t(previous);
                first[size_t(next)] = first[size_t(previous)];
                suffix[size_t(next)] = code == next ? first[size_t(previous)] : first[size_t(code)];
                ++next;
                if (next == (1 << size) && size < 12)
                    ++size;
            }
        }
        while (string >= clear) {
            stack[size_t(depth++)] = suffix[size_t(string)];
            string = prefix[size_t(string)];
        }
        stack[size_t(depth++)] = uchar(string);
        previous = code;
        while (depth > 0 && rowsDone < height) {
            indices[(s.interlaced ? size_t(y) * size_t(width) : 0) + size_t(x++)] = stack[size_t(--depth)];
            if (x == width)
                rowDone();
        }
    }
    if (rowsDone < height)
        out.damage = broken ? uiText(QStringLiteral("die Bilddaten sind beschädigt"), QStringLiteral("the picture data are corrupt"))
                            : endsEarly();
    // What the data did not reach (the rest of the row being read, the rows after it) is missing.
    if (s.interlaced) {
        for (int r = 0; r < height; ++r)
            colourRow(indices.data() + size_t(r) * size_t(width), written[size_t(r)] ? width : r == y && rowsDone < height ? x : 0);
    } else {
        for (int r = y; r < height; ++r)
            colourRow(indices.data(), r == y ? x : 0);
    }
    return finished(out, sink.result());
}

QByteArray jpegProbeHeader(const QString &path)
{
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return QByteArray();
    QByteArray header = jpegMarkers(file, JpegWalk::Header).header;
    std::fclose(file);
    return header.endsWith("\xff\xd9") ? header : QByteArray();
}

qint64 headerCost(const QByteArray &format, const QString &path)
{
    if (format == "jpeg")
        return jpegHeaderCost(path).total();
    if (format == "png")
        return pngHeaderCost(path).total();
    if (format == "tiff")
        return tiffHeaderCost(tiffLook(path)).total();
    return kHeaderBytes;
}

} // namespace Imaging::Detail
