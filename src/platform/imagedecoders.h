#pragma once

#include <QIODevice>

#include "areareducer.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// The decoders of the imaging layer that read a picture a band of rows at a time (JPEG through
// libjpeg, TIFF through libtiff, PNG through libpng, GIF by our own LZW reader), each reserving from the decode budget what
// its decode really takes. Internal to the imaging layer.
namespace Imaging::Detail {

// Holds bytes of the shared decode budget while it lives; waits until they fit, or until
// *cancel is set (then granted() is false and nothing is held).
class BudgetReservation
{
public:
    explicit BudgetReservation(qint64 bytes, const std::atomic<bool> *cancel = nullptr);
    ~BudgetReservation();
    BudgetReservation(const BudgetReservation &) = delete;
    BudgetReservation &operator=(const BudgetReservation &) = delete;
    bool granted() const { return m_granted; }
    qint64 bytes() const { return m_bytes; }
    // Holds bytes instead, when that fits now (or nothing else is held); false: unchanged.
    bool tryResize(qint64 bytes);

private:
    qint64 m_bytes;
    bool m_granted = false;
};

// Takes a decode's rows one by one, top to bottom in the stored orientation, instead of a picture.
using RowConsumer = std::function<void(const QRgb *row)>;

// Where decoded rows go: premultiplied 8-bit rows (QRgb) of the decoded size, kept as they are
// when the target is that size, else reduced by area averaging as they come; or, with a
// consumer, handed to it as they come (the result is then a 1 × 1 picture once all came).
class RowSink
{
public:
    RowSink(const QSize &decoded, const QSize &target, bool alpha, const RowConsumer &consumer = {});
    bool ok() const;
    void addRow(const QRgb *row);
    // A consumer gets the rows again from the first.
    void restart() { m_y = 0; }
    QImage result();
    // What the sink holds at most, in bytes.
    static qint64 cost(const QSize &decoded, const QSize &target, bool consumed = false);

private:
    QImage m_whole;
    RowConsumer m_consumer;
    int m_rows = 0; // what a consumer is to get
    int m_y = 0;
    std::unique_ptr<AreaReducer> m_reducer;
};

// Writes a baseline JPEG a row at a time (premultiplied rows; transparency lies on white),
// through a temporary file and a rename.
class JpegRowWriter
{
public:
    // Writes into out (open for writing), which the caller puts in place.
    JpegRowWriter(QIODevice &out, const QSize &size, int quality);
    ~JpegRowWriter();
    JpegRowWriter(const JpegRowWriter &) = delete;
    JpegRowWriter &operator=(const JpegRowWriter &) = delete;
    bool addRow(const QRgb *row);
    // Ends the picture; false with the reason in *error.
    bool finish(QString *error);
    // What a writer of a picture of that size holds, in bytes.
    static qint64 cost(const QSize &size);

    struct State;

private:
    std::unique_ptr<State> m_state;
    QString m_error;
};

struct DecodeRequest
{
    QString path;
    int fitLongSide = 0; // > 0: fit the stored picture's longer side to it when it is longer
    qint64 limitBytes = 0; // what this one decode may take
    const std::atomic<bool> *cancel = nullptr;
    // Set: the rows at the stored size go here (fitLongSide is not used) and what the decode
    // holds is its rows, not a picture.
    RowConsumer rows;
    // Set beside rows: a progressive JPEG, whose coefficients are read whole anyway, is read once
    // and its rows handed over again for as long as nextPass, asked before each pass, says so
    // (icc: the profile still to apply to them). Other decodes hand their rows over once and do
    // not ask.
    std::function<bool(const QByteArray &icc)> nextPass;
    // Where the picture's own data begin in the file (a PNG inside an icon); 0: at its start.
    qint64 offset = 0;
};

struct Decoded
{
    enum Outcome { Done, Failed, TooLarge, Cancelled, NotHandled };
    Outcome outcome = Failed;
    QImage image; // in the stored orientation
    QByteArray icc; // the picture's profile still to apply (a CMYK one is applied already)
    QString error; // why it failed (the library's words)
    // Done, but the picture data were cut short or damaged (the library's words): what could not
    // be read came out grey.
    QString damage;
    // What the decode holds of the budget, kept until the caller has applied the profile.
    std::unique_ptr<BudgetReservation> reservation;
};

// Each reserves what reading its header takes, reads it, refuses a decode that would need more
// than limitBytes, reserves what it needs from the budget and decodes; a decode that waits for
// the budget holds nothing of its file meanwhile. NotHandled: a kind of that format the decoder
// does not read in bands (the caller decodes it whole).
Decoded decodeJpeg(const DecodeRequest &request);
Decoded decodePng(const DecodeRequest &request);
Decoded decodeTiff(const DecodeRequest &request);
// A GIF's first picture, where it covers the file's screen and has colours (any other is
// NotHandled): its LZW data a row at a time (an interlaced one's indices whole, a byte a pixel).
Decoded decodeGif(const DecodeRequest &request);

// A PNG's size as libpng reads it from its header, every chunk before the picture data but the
// colour profile and transparency passed by unread; invalid with the reason in *error when it
// cannot be read. Holds what headerCost("png", path) gives, no more.
QSize pngSize(const QString &path, QString *error = nullptr);

// What reading the header of a file of that format (Qt's name) takes, its profile included,
// found by a look at the file that keeps nothing of it.
qint64 headerCost(const QByteArray &format, const QString &path);

// The markers of a JPEG that a reader needs to tell its size and orientation (its frame, tables,
// JFIF and first EXIF block, Adobe's colour marker, its first scan's header), without its profile
// and other blocks, closed by an end marker; empty when the file does not have them in order, or
// they take more than a megabyte.
QByteArray jpegProbeHeader(const QString &path);

// Where the PNG that an icon (ICO, CUR) holds as its first entry, the one Qt's reader reads,
// begins in the file; -1 when the file is no icon or that entry is a bitmap.
qint64 iconPngOffset(const QString &path);

// How many decodes wait for the budget now.
int decodesWaiting();

// Whether the file is an icon (ICO, CUR), Apple icon (ICNS) or animation (MNG), by its content.
bool isContainer(const QString &path);

// The size a picture really decodes to, given the size its reader states: for a container whose
// header may say less (found by its content), the larger of that and its largest picture (ICO,
// CUR: an entry holding a PNG decodes to the PNG's size whatever the directory says; ICNS: its PNG
// and JPEG 2000 entries; MNG: its frame and every picture in it; GIF: its screen and every frame's
// extent, as a frame may reach beyond the screen); stated for any other file.
QSize decodedSize(const QString &path, const QSize &stated);

} // namespace Imaging::Detail
