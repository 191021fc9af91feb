// Brings every picture below SOURCE (the import window's scan filter, sub-folders included) into
// EXPORT-FOLDER/vok through the import's conversion job, and reports the rate and the peak
// resident memory of the conversion. --generate N first writes N camera-like 4000 × 3000 JPEGs
// into SOURCE, --generate-16bit N as many 5500 × 4125 16-bit PNGs, --generate-kind KIND N as many
// pictures of another kind: progressive (4000 × 3000 progressive JPEG, 4:2:0), progressive444
// (the same with colour at full resolution), tiff16 (3000 × 2250 16-bit TIFF in strips), tiff16tiles
// (in 256-pixel tiles), png16i (3000 × 2250 interlaced 16-bit PNG); 3000 × 2250 pictures carrying
// large colour profiles: cmykicc (CMYK JPEG, 15.4 MB profile), rgbicc (RGB JPEG, 12.6 MB),
// tiffcmykicc (CMYK TIFF, 15.4 MB), pngicc (PNG, 7.6 MB); --html FILE writes the HTML the
// insertion would append, popup links included. A picture that went in only as far as it could be
// read (its file cut short or damaged) is named on a line "incomplete: ..." and counted. Exit
// status 1 when a picture failed or is incomplete, 2 on bad arguments.

#include "folderscan.h"
#include "picturehtml.h"
#include "picturejob.h"
#include "picturenames.h"
#include "testpictures.h"
#include "vokrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextStream>
#include <QThreadPool>

#include <cstdio>

namespace {

// A photograph's statistics, roughly: smooth light, edges, and sensor noise, so the JPEG
// decoder has as much to do as with a camera's picture (about 3-4 MB at quality 92).
QImage cameraPicture(int seed)
{
    const int w = 4000;
    const int h = 3000;
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(quint32(seed) * 7919u + 1u);
    const int cx = int(random.bounded(w));
    const int cy = int(random.bounded(h));
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(random.bounded(32u)) - 16;
            const int d = (std::abs(x - cx) + std::abs(y - cy)) / 24;
            const int stripe = ((x / 37 + y / 53) & 1) * 30;
            line[x] = qRgb(std::clamp(200 - d / 2 + n + stripe, 0, 255), std::clamp(90 + (x * 120) / w + n, 0, 255),
                           std::clamp(60 + (y * 150) / h + n - stripe, 0, 255));
        }
    }
    return image;
}

QImage cameraPicture16(int seed)
{
    QImage image = cameraPicture(seed).scaled(5500, 4125).convertToFormat(QImage::Format_RGBX64);
    QRandomGenerator random(quint32(seed) + 17u);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgba64 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Fine detail below the 8-bit steps, as a scanner or raw converter leaves it.
            const quint16 n = quint16(random.bounded(256u));
            line[x] = qRgba64(quint16(line[x].red() | n), quint16(line[x].green() ^ n), line[x].blue(), 0xffff);
        }
    }
    return image;
}

bool generate(const QString &folder, int count, bool deep)
{
    QDir().mkpath(folder);
    std::atomic<bool> ok { true };
    QThreadPool pool;
    if (deep)
        pool.setMaxThreadCount(2); // 180 MB a picture while it is made
    for (int i = 0; i < count; ++i)
        pool.start([&, i] {
            const QString path = QStringLiteral("%1/%2_%3.%4")
                                     .arg(folder, deep ? QStringLiteral("scan16") : QStringLiteral("camera"))
                                     .arg(i + 1, 4, 10, QLatin1Char('0'))
                                     .arg(deep ? QStringLiteral("png") : QStringLiteral("jpg"));
            if (!(deep ? cameraPicture16(i).save(path, "png") : cameraPicture(i).save(path, "jpeg", 92)))
                ok = false;
        });
    pool.waitForDone();
    return ok;
}

// Plain ink amounts for a picture (C, M, Y the complements of R, G, B; no black), in the byte order
// the CMYK writers take.
QImage inksOf(const QImage &picture)
{
    QImage inks = picture.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < inks.height(); ++y) {
        uchar *p = inks.scanLine(y);
        for (int x = 0; x < inks.width() * 4; x += 4) {
            p[x] = uchar(255 - p[x]);
            p[x + 1] = uchar(255 - p[x + 1]);
            p[x + 2] = uchar(255 - p[x + 2]);
            p[x + 3] = 0;
        }
    }
    return inks;
}

// N pictures of a kind the import meets besides camera JPEGs (see the head of this file).
bool generateKind(const QString &folder, const QString &kind, int count)
{
    QDir().mkpath(folder);
    std::atomic<bool> ok { true };
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    for (int i = 0; i < count; ++i)
        pool.start([&, i] {
            QByteArray bytes;
            QString extension = QStringLiteral("jpg");
            if (kind == QLatin1String("progressive") || kind == QLatin1String("progressive444")) {
                bytes = TestPictures::progressiveJpeg(cameraPicture(i), kind.endsWith(QLatin1String("444")), 92);
            } else {
                const QImage picture = cameraPicture(i).scaled(3000, 2250);
                if (kind == QLatin1String("tiff16") || kind == QLatin1String("tiff16tiles")) {
                    bytes = TestPictures::tiff16(picture, 16, kind.endsWith(QLatin1String("tiles")) ? 256 : 0);
                    extension = QStringLiteral("tif");
                } else if (kind == QLatin1String("png16i")) {
                    bytes = TestPictures::png16(picture, true);
                    extension = QStringLiteral("png");
                } else if (kind == QLatin1String("cmykicc")) {
                    bytes = TestPictures::cmykJpeg(inksOf(picture), true, TestPictures::cmykIccProfile(15400 * 1024));
                } else if (kind == QLatin1String("rgbicc")) {
                    bytes = TestPictures::jpegWithProfile(picture, TestPictures::rgbIccProfile(12600 * 1024));
                } else if (kind == QLatin1String("tiffcmykicc")) {
                    bytes = TestPictures::cmykTiff(inksOf(picture), TestPictures::cmykIccProfile(15400 * 1024));
                    extension = QStringLiteral("tif");
                } else if (kind == QLatin1String("pngicc")) {
                    bytes = TestPictures::pngWithProfile(picture, TestPictures::rgbIccProfile(7600 * 1024));
                    extension = QStringLiteral("png");
                }
            }
            const QString path
                = QStringLiteral("%1/%2_%3.%4").arg(folder, kind).arg(i + 1, 4, 10, QLatin1Char('0')).arg(extension);
            if (bytes.isEmpty() || !TestPictures::writeFile(path, bytes))
                ok = false;
        });
    pool.waitForDone();
    return ok;
}

// The peak resident memory of this process since the last resetPeakMemory(), in MB (Linux).
double peakMemoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Starts the peak over, so making the pictures does not count (Linux: "5" to clear_refs).
void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

int usage()
{
    std::fprintf(stderr, "usage: picture_bench SOURCE EXPORT-FOLDER [--width 580] [--factor 35] [--threads N] "
                         "[--generate N] [--generate-16bit N] [--generate-kind KIND N] [--html FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString source, exportFolder, htmlFile, generateKindName;
    int generateKindCount = 0;
    int width = 580, factor = 35, threads = 0, generateCount = 0, generateDeep = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        auto value = [&](int &out) {
            bool ok = false;
            out = i + 1 < args.size() ? args.at(++i).toInt(&ok) : 0;
            return ok;
        };
        if (a == QLatin1String("--width")) {
            if (!value(width) || width <= 0)
                return usage();
        } else if (a == QLatin1String("--factor")) {
            if (!value(factor))
                return usage();
        } else if (a == QLatin1String("--threads")) {
            if (!value(threads) || threads < 0)
                return usage();
        } else if (a == QLatin1String("--generate")) {
            if (!value(generateCount) || generateCount < 0)
                return usage();
        } else if (a == QLatin1String("--generate-16bit")) {
            if (!value(generateDeep) || generateDeep < 0)
                return usage();
        } else if (a == QLatin1String("--generate-kind")) {
            if (i + 1 >= args.size())
                return usage();
            generateKindName = args.at(++i);
            if (!value(generateKindCount) || generateKindCount < 0)
                return usage();
        } else if (a == QLatin1String("--html")) {
            if (i + 1 >= args.size())
                return usage();
            htmlFile = args.at(++i);
        } else if (source.isEmpty()) {
            source = a;
        } else if (exportFolder.isEmpty()) {
            exportFolder = a;
        } else {
            return usage();
        }
    }
    if (source.isEmpty() || exportFolder.isEmpty())
        return usage();
    source = QFileInfo(source).absoluteFilePath();
    exportFolder = QFileInfo(exportFolder).absoluteFilePath() + QLatin1Char('/');
    if ((generateCount > 0 && !generate(source, generateCount, false))
        || (generateDeep > 0 && !generate(source, generateDeep, true))
        || (generateKindCount > 0 && !generateKind(source, generateKindName, generateKindCount))) {
        std::fprintf(stderr, "could not write the generated pictures into %s\n", qPrintable(source));
        return 1;
    }
    resetPeakMemory();

    QElapsedTimer timer;
    timer.start();
    ScanOptions scan;
    scan.root = source + QLatin1Char('/');
    QStringList files = FolderScan::scan(scan);
    files.sort();
    const QString vok = exportFolder + QStringLiteral("vok/");
    QDir().mkpath(vok);
    VokRecord record(vok);
    ImportNaming naming;
    naming.maxSize = width;
    naming.compressionFactor = factor;
    PicturePlanner planner(vok, record, naming);
    for (const QString &f : files)
        planner.plan(f, QStringLiteral(";"));
    ConversionSettings settings;
    settings.vokFolder = vok;
    settings.maxSize = width;
    settings.compressionFactor = factor;
    PictureJob job(planner.plans(), settings, threads);
    PictureHtmlStyle style;
    style.popup = true;
    style.vokFolder = vok;
    style.programFolder = QCoreApplication::applicationDirPath();
    PagePictureHtml html(style);
    int failed = 0;
    int incomplete = 0;
    QObject::connect(&job, &PictureJob::pictureReady, [&](int index, const PictureResult &r) {
        const PicturePlan &plan = planner.plans().at(index);
        if (!r.ok) {
            ++failed;
            std::fprintf(stderr, "failed: %s\n", qPrintable(r.error));
            return;
        }
        if (!r.damage.isEmpty()) {
            ++incomplete;
            std::fprintf(stderr, "incomplete: %s\n", qPrintable(r.damage));
        }
        if (plan.action == PicturePlan::Convert || plan.action == PicturePlan::Keep)
            record.setConversion(r.converted, plan.canonicalSource);
        html.add({ plan.source, plan.baseName.trimmed().toLower(), r.target });
    });
    QObject::connect(&job, &PictureJob::finished, &app, &QCoreApplication::quit);
    job.start();
    app.exec();
    record.save();
    const double seconds = timer.nsecsElapsed() / 1e9;

    if (!htmlFile.isEmpty()) {
        QSaveFile out(htmlFile);
        if (!out.open(QIODevice::WriteOnly) || out.write(html.finish().toUtf8()) < 0 || !out.commit()) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(htmlFile));
            return 1;
        }
    }
    const int done = int(files.size()) - failed;
    std::printf("pictures=%d seconds=%.3f pictures_per_second=%.2f peak_rss_mb=%.1f incomplete=%d\n", done, seconds,
                seconds > 0 ? done / seconds : 0.0, peakMemoryMb(), incomplete);
    return failed > 0 || incomplete > 0 ? 1 : 0;
}
