/*
 * Drives PicturePlanner and makePicture on real picture files in a fresh temporary folder that
 * holds a vok folder and a separate fotos folder for sources. Each planning test builds a
 * VokRecord and an ImportNaming, asks the planner for a PicturePlan for one source and a prefix
 * text, and checks the planned action and target name. Where a conversion follows, makePicture
 * runs with ConversionSettings pointing at vok, and the test inspects the written file. The checks
 * cover the file's name, pixels or bytes, and that the source stays byte-identical. Further tests
 * cover name clashes, files already in vok, damaged input, cancellation and the parsing of a size
 * typed as text.
 */
#include "picturejob.h"
#include "pagepaths.h"
#include "picturenames.h"
#include "testpictures.h"
#include "vokrecord.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestPictures;

// Names and sizes of the pictures an import brings into vok, and the conversion itself.
class TestPictureNames : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and before each of its data rows, so every case starts with
    // its own empty folder in which vok already exists.
    void init();
    void namesAndSizes_data();
    void namesAndSizes();
    void keepOrOverwriteOnlyOwnConversions_data();
    void keepOrOverwriteOnlyOwnConversions();
    void sameNameFromTwoFolders();
    void sourceInsideVokUsedAsItStands();
    void sizeText_data();
    void sizeText();
    void damagedAndHugeFail();
    void cancelStopsTheDecode();

private:
    // Ends in a slash, so callers append a file name directly, as in vok() + target.
    QString vok() const { return m_dir->filePath(QStringLiteral("site/vok/")); }
    // Sources live beside vok, not inside it; sourceInsideVokUsedAsItStands shows that a source
    // already inside vok is treated differently.
    QString src(const QString &name) const { return m_dir->filePath(QStringLiteral("fotos/") + name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPictureNames::init()
{
    // Assigning destroys the previous QTemporaryDir, which removes its folder with everything the
    // last case wrote.
    m_dir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(vok());
}

void TestPictureNames::namesAndSizes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("convert");
    QTest::addColumn<int>("existing");
    QTest::addColumn<QString>("prefixSource");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QSize>("size"); // of the written file; invalid: a byte copy
    // Reduced rows bring the longer side to 580 and keep the ratio: 800×600 gives 600 × 580 / 800
    // = 435, so 580×435; 700×350 and 1000×500 give 580×290. A reduced picture gets the prefix and
    // _580, while one already 580 wide keeps its plain name.
    const QByteArray landscape = encode(quadrants(QSize(800, 600)), "jpeg");
    QTest::newRow("800x600 renamed") << "urlaub.jpg" << landscape << true << int(ImportNaming::Rename) << "0102"
                                     << "0102_urlaub_580.jpg" << QSize(580, 435);
    QTest::newRow("600x800") << "hoch.jpg" << encode(quadrants(QSize(600, 800)), "jpeg") << true
                             << int(ImportNaming::Rename) << "0102" << "0102_hoch_580.jpg" << QSize(435, 580);
    QTest::newRow("580x580 unreduced, no prefix")
        << "quadrat.jpg" << encode(quadrants(QSize(580, 580)), "jpeg") << true << int(ImportNaming::Rename) << "0102"
        << "quadrat.jpg" << QSize(580, 580);
    QTest::newRow("home page prefix i_") << "urlaub.jpg" << landscape << true << int(ImportNaming::Rename) << ";"
                                         << "i_urlaub_580.jpg" << QSize(580, 435);
    // With Overwrite no prefix is added, yet the name is still lower-cased, its blank becomes an
    // underscore and .JPG becomes .jpg.
    QTest::newRow("no prefix when not renaming") << "Urlaub 1.JPG" << landscape << true << int(ImportNaming::Overwrite)
                                                 << "0102" << "urlaub_1_580.jpg" << QSize(580, 435);
    // With convert false the PNG is copied byte for byte and keeps .png, gaining only the prefix
    // and a cleaned name. The invalid size makes the test compare hashes instead of pixels.
    QTest::newRow("copy of Mein Bild.PNG") << "Mein Bild.PNG" << encode(quadrants(QSize(30, 20)), "png") << false
                                           << int(ImportNaming::Rename) << "0102" << "0102_mein_bild.png" << QSize();
    // The GIF is converted, so the target takes .jpg and the file is JPEG.
    QTest::newRow("GIF becomes JPEG") << "anim.gif" << encode(quadrants(QSize(700, 350)), "gif") << true
                                      << int(ImportNaming::Rename) << "01" << "01_anim_580.jpg" << QSize(580, 290);
    // Orientation 6 turns the 800×600 picture upright into 600×800, so the file holds 435×580 and
    // a different quadrant lands at the upper left, hence the blue expected at (2,2).
    QTest::newRow("EXIF-rotated") << "gedreht.jpg"
                                  << withExifOrientation(encode(quadrants(QSize(800, 600)), "jpeg"), 6) << true
                                  << int(ImportNaming::Rename) << "01" << "01_gedreht_580.jpg" << QSize(435, 580);
    QTest::newRow("CMYK") << "druck.jpg" << cmykJpeg(QSize(1000, 500), 0, 255, 0, 0) << true
                          << int(ImportNaming::Rename) << "01" << "01_druck_580.jpg" << QSize(580, 290);
    // Its directory says 256 × 256: the picture inside decides the name and the reduction.
    QTest::newRow("icon holding a larger PNG, named .jpg")
        << "holiday.jpg" << icoHolding(encode(quadrants(QSize(1600, 1200)), "png")) << true << int(ImportNaming::Rename)
        << "01" << "01_holiday_580.jpg" << QSize(580, 435);
    // ö becomes oe and ß becomes ss, so Größe gives groesse.
    QTest::newRow("umlaut") << "Größe.jpg" << landscape << true << int(ImportNaming::Rename) << "01"
                            << "01_groesse_580.jpg" << QSize(580, 435);
    // Browsers read "\\" in an address as "/": no name in vok carries one, nor another character
    // that a URL path does not allow.
    QTest::newRow("backslash") << "a\\b.jpg" << landscape << true << int(ImportNaming::Rename) << "01"
                               << "01_a_b_580.jpg" << QSize(580, 435);
    // At 30×20 nothing is reduced, so there is no prefix and no _580, but the backslash still
    // becomes an underscore.
    QTest::newRow("backslash unreduced") << "x\\y.jpg" << encode(quadrants(QSize(30, 20)), "jpeg") << true
                                         << int(ImportNaming::Rename) << "01" << "x_y.jpg" << QSize(30, 20);
    // Each backslash, blank, brace, pipe and caret becomes one underscore: c\d {1}|2^ gives
    // c_d__1__2_.
    QTest::newRow("copy with braces and pipe") << "c\\d {1}|2^.png" << encode(quadrants(QSize(30, 20)), "png")
                                               << false << int(ImportNaming::Rename) << "01" << "01_c_d__1__2_.png"
                                               << QSize();
}

void TestPictureNames::namesAndSizes()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, convert);
    QFETCH(int, existing);
    QFETCH(QString, prefixSource);
    QFETCH(QString, target);
    QFETCH(QSize, size);
    // This hash is compared at the very end: neither planning nor converting may change the
    // source.
    QVERIFY(writeFile(src(file), bytes));
    const QByteArray before = sha256(src(file));
    VokRecord record(vok());
    ImportNaming naming;
    naming.convert = convert;
    naming.existing = ImportNaming::Existing(existing);
    // The planner works from the record and the naming choices; plan() takes the source path and
    // the text the name prefix is derived from.
    PicturePlanner planner(vok(), record, naming);
    const PicturePlan plan = planner.plan(src(file), prefixSource);
    QVERIFY2(plan.error.isEmpty(), qPrintable(plan.error));
    QCOMPARE(plan.target, target);
    // As the exports write it into a page, the address names exactly this file.
    const QUrl address(QStringLiteral("vok/") + PagePaths::addressName(plan.target), QUrl::StrictMode);
    QVERIFY2(address.isValid(), qPrintable(address.errorString()));
    // Decoding the address path must give back the plain target, so whatever addressName escapes
    // decodes to exactly the file's name.
    QCOMPARE(address.path(QUrl::FullyDecoded), QStringLiteral("vok/") + target);
    ConversionSettings settings;
    settings.vokFolder = vok();
    const PictureResult result = makePicture(plan, settings);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.target, target);
    // A valid size means a JPEG was written, and its format, size and upper-left colour are
    // checked; an invalid size means a byte copy, whose hash must equal the source's.
    if (size.isValid()) {
        QImageReader reader(vok() + target);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), size); // upright in the file, no orientation left to apply
        // Tolerance 60 absorbs JPEG loss; the rotated row expects blue because the rotation moved
        // the quadrants.
        QVERIFY(near(reader.read().pixelColor(2, 2), file == "gedreht.jpg" ? QColor(Qt::blue)
                                                     : file == "druck.jpg"  ? QColor(236, 0, 140) // press magenta
                                                                            : QColor(Qt::red),
                     60));
    } else {
        QCOMPARE(sha256(vok() + target), before);
    }
    QCOMPARE(sha256(src(file)), before);
}

void TestPictureNames::keepOrOverwriteOnlyOwnConversions_data()
{
    QTest::addColumn<QString>("recorded"); // how the existing vok/urlaub_580.jpg came there
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("target");
    // Keep reuses only a file the record lists as a conversion of this very source. Any other file
    // at urlaub_580.jpg makes the new picture take urlaub_580_2.jpg, even under Overwrite: another
    // source's conversion, an export's copy, or a file absent from the record.
    QTest::newRow("keep, same source") << "conversion" << int(ImportNaming::Keep) << int(PicturePlan::Keep)
                                       << "urlaub_580.jpg";
    QTest::newRow("overwrite, same source") << "conversion" << int(ImportNaming::Overwrite)
                                            << int(PicturePlan::Convert) << "urlaub_580.jpg";
    QTest::newRow("keep, other source") << "other" << int(ImportNaming::Keep) << int(PicturePlan::Convert)
                                        << "urlaub_580_2.jpg";
    QTest::newRow("overwrite, export's copy") << "copy" << int(ImportNaming::Overwrite) << int(PicturePlan::Convert)
                                              << "urlaub_580_2.jpg";
    QTest::newRow("unknown file") << "none" << int(ImportNaming::Overwrite) << int(PicturePlan::Convert)
                                  << "urlaub_580_2.jpg";
}

void TestPictureNames::keepOrOverwriteOnlyOwnConversions()
{
    QFETCH(QString, recorded);
    QFETCH(int, existing);
    QFETCH(int, action);
    QFETCH(QString, target);
    QVERIFY(writeFile(src("urlaub.jpg"), encode(quadrants(QSize(800, 600)), "jpeg")));
    // A second source of the same file name in another folder, recorded only by the other row.
    QVERIFY(writeFile(src("anders/urlaub.jpg"), encode(quadrants(QSize(900, 600)), "jpeg")));
    // The existing file holds the text earlier, so the end of the test can tell whether it was
    // replaced.
    QVERIFY(writeFile(vok() + "urlaub_580.jpg", "earlier"));
    // Sources are recorded by canonical path, so the same form is stored here.
    const QString canonical = QFileInfo(src("urlaub.jpg")).canonicalFilePath();
    {
        // The record is saved inside this scope; the planner below works from a second VokRecord
        // made from the same folder afterwards. The none row stores nothing, so the file counts as
        // unknown.
        VokRecord r(vok());
        if (recorded == "conversion")
            r.setConversion("urlaub_580.jpg", canonical);
        else if (recorded == "other")
            r.setConversion("urlaub_580.jpg", QFileInfo(src("anders/urlaub.jpg")).canonicalFilePath());
        else if (recorded == "copy")
            r.setCopy("urlaub_580.jpg", canonical);
        QVERIFY(r.save());
    }
    VokRecord record(vok());
    ImportNaming naming;
    naming.existing = ImportNaming::Existing(existing);
    PicturePlanner planner(vok(), record, naming);
    const PicturePlan plan = planner.plan(src("urlaub.jpg"), "01");
    QCOMPARE(int(plan.action), action);
    QCOMPARE(plan.target, target);
    ConversionSettings settings;
    settings.vokFolder = vok();
    // Keep plans go through makePicture as well and must report success; the check below shows
    // they left the file as it was.
    QVERIFY(makePicture(plan, settings).ok);
    QFile earlier(vok() + "urlaub_580.jpg");
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    const bool overwritten = earlier.readAll() != "earlier";
    // Only a Convert into the very name urlaub_580.jpg may replace its content; every other row
    // leaves the text earlier in place.
    QCOMPARE(overwritten, action == int(PicturePlan::Convert) && target == "urlaub_580.jpg");
}

void TestPictureNames::sameNameFromTwoFolders()
{
    QVERIFY(writeFile(src("a/IMG_0001.JPG"), encode(quadrants(QSize(100, 80)), "jpeg")));
    QVERIFY(writeFile(src("b/IMG_0001.JPG"), encode(cameraLike(QSize(100, 80)), "jpeg")));
    VokRecord record(vok());
    ImportNaming naming;
    PicturePlanner planner(vok(), record, naming);
    // Both sources share a file name but differ in content, so the second gets _2 after the
    // lower-cased name.
    const PicturePlan a = planner.plan(src("a/IMG_0001.JPG"), "01");
    const PicturePlan b = planner.plan(src("b/IMG_0001.JPG"), "01");
    // Planning the first source again in the same planner gives Repeat with the target it already
    // received, although makePicture never ran in between.
    const PicturePlan again = planner.plan(src("a/IMG_0001.JPG"), "01");
    QCOMPARE(a.target, QStringLiteral("img_0001.jpg"));
    QCOMPARE(b.target, QStringLiteral("img_0001_2.jpg"));
    QCOMPARE(int(again.action), int(PicturePlan::Repeat));
    QCOMPARE(again.target, a.target);
}

void TestPictureNames::sourceInsideVokUsedAsItStands()
{
    // 2000×1000 would be reduced if it came from outside vok; here it stays as it is.
    QVERIFY(writeFile(vok() + "Schon Da.JPG", encode(quadrants(QSize(2000, 1000)), "jpeg")));
    const QByteArray before = sha256(vok() + "Schon Da.JPG");
    VokRecord record(vok());
    PicturePlanner planner(vok(), record, ImportNaming());
    const PicturePlan plan = planner.plan(vok() + "Schon Da.JPG", "01");
    // AsIs keeps the exact name, capitals and blank included.
    QCOMPARE(int(plan.action), int(PicturePlan::AsIs));
    QCOMPARE(plan.target, QStringLiteral("Schon Da.JPG"));
    ConversionSettings settings;
    settings.vokFolder = vok();
    QVERIFY(makePicture(plan, settings).ok);
    QCOMPARE(sha256(vok() + "Schon Da.JPG"), before);
    // Only the source itself is in vok, with no reduced copy beside it.
    QCOMPARE(QDir(vok()).entryList(QDir::Files).size(), 1);
}

void TestPictureNames::sizeText_data()
{
    // The rows accept a plain positive integer, with or without surrounding blanks, and map zero,
    // empty text, letters, a sign, a fraction and an exponent to 0.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::newRow("580") << "580" << 580;
    QTest::newRow("blanks") << " 640 " << 640;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "58o" << 0;
    QTest::newRow("negative") << "-580" << 0;
    QTest::newRow("fraction") << "580.5" << 0;
    QTest::newRow("exponent") << "1e3" << 0;
}

void TestPictureNames::sizeText()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QCOMPARE(parsePictureSize(text), size);
}

void TestPictureNames::damagedAndHugeFail()
{
    // Four failing sources follow: bytes that are no picture, a JPEG cut after 30 bytes, a PNG
    // header announcing 30000×30000, and a path with no file.
    QVERIFY(writeFile(src("kaputt.jpg"), "not a picture at all"));
    QVERIFY(writeFile(src("abgeschnitten.jpg"), encode(quadrants(QSize(300, 200)), "jpeg").left(30)));
    QVERIFY(writeFile(src("riesig.png"), hugePngHeader(30000, 30000)));
    VokRecord record(vok());
    PicturePlanner planner(vok(), record, ImportNaming());
    for (const QString &name : { QStringLiteral("kaputt.jpg"), QStringLiteral("abgeschnitten.jpg"),
                                 QStringLiteral("riesig.png"), QStringLiteral("fehlt.jpg") }) {
        // The plan is not checked here: makePicture itself must report each failure with a
        // message.
        const PicturePlan plan = planner.plan(src(name), "01");
        ConversionSettings settings;
        settings.vokFolder = vok();
        const PictureResult r = makePicture(plan, settings);
        QVERIFY2(!r.ok, qPrintable(name));
        QVERIFY(!r.error.isEmpty());
    }
    // vok stays empty, so a failed conversion leaves no partial file behind.
    QCOMPARE(QDir(vok()).entryList(QDir::Files), QStringList());
}

// A cancelled run stops the conversions already under way: nothing is written.
void TestPictureNames::cancelStopsTheDecode()
{
    QVERIFY(writeFile(src("gross.jpg"), encode(cameraLike(QSize(1600, 1200)), "jpeg")));
    VokRecord record(vok());
    PicturePlanner planner(vok(), record, ImportNaming());
    const PicturePlan plan = planner.plan(src("gross.jpg"), "01");
    // The plan must be a Convert; otherwise no decode would run for the flag to stop.
    QCOMPARE(plan.action, PicturePlan::Convert);
    ConversionSettings settings;
    settings.vokFolder = vok();
    // The flag is set before the call, so the run is cancelled from the start, and the result must
    // say cancelled rather than only failed.
    const std::atomic<bool> cancel { true };
    const PictureResult r = makePicture(plan, settings, &cancel);
    QVERIFY(!r.ok);
    QVERIFY(r.cancelled);
    QCOMPARE(QDir(vok()).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestPictureNames)
#include "tst_picturenames.moc"
