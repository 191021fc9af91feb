// Thumbnail pictures and the shadows of a page's pictures, on real picture files.

#include "fakehtmleditor.h"
#include "filebatch.h"
#include "pageshadows.h"
#include "shadow.h"
#include "testpictures.h"
#include "thumbnail.h"
#include "apppaths.h"
#include "imaging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Takes the size QImageReader reports for the file; an unreadable file gives an invalid size.
QSize sizeOf(const QString &path)
{
    QImageReader reader(path);
    return reader.size();
}

QByteArray formatOf(const QString &path)
{
    QImageReader reader(path);
    return reader.format();
}

// Sets the modification time the given number of seconds before now, so tests can order a source
// and its thumbnail by age.
void age(const QString &path, int seconds)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
}

} // namespace

class TstThumbnail : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("thumbnail"); // invalid: the source serves itself
        // The longer side becomes 120 and the other side keeps the ratio: 600 × 120 / 800 = 90.
        // For 121×80, 80 × 120 / 121 ≈ 79.3 gives 79.
        QTest::newRow("800x600 to 120x90") << QSize(800, 600) << QByteArray("jpg") << QSize(120, 90);
        // At 120×80 the longer side is already 120, so no thumbnail file is made and the source
        // itself is the result.
        QTest::newRow("120x80 serves itself") << QSize(120, 80) << QByteArray("jpg") << QSize();
        QTest::newRow("121x80") << QSize(121, 80) << QByteArray("jpg") << QSize(120, 79);
        QTest::newRow("300x300") << QSize(300, 300) << QByteArray("png") << QSize(120, 120);
        QTest::newRow("upright 600x800") << QSize(600, 800) << QByteArray("jpg") << QSize(90, 120);
        // Every thumbnail is JPEG, even when the source is GIF or PNG.
        QTest::newRow("GIF gives a JPEG") << QSize(800, 600) << QByteArray("gif") << QSize(120, 90);
    }

    void sizes()
    {
        QFETCH(QSize, source);
        QFETCH(QByteArray, format);
        QFETCH(QSize, thumbnail);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bild.") + QString::fromLatin1(format));
        QVERIFY(TestPictures::writeFile(path, TestPictures::encode(TestPictures::quadrants(source), format.constData())));

        // The third argument is renew; false lets an existing thumbnail of the program's stand
        // when it is newer than the source.
        const ThumbnailOutcome made = MakeThumbnail(path, 120, false);
        QVERIFY2(made.error.isEmpty(), qPrintable(made.error));
        // The expected thumbnail name; in the serve-itself case the test checks that no file of
        // that name exists.
        const QString thumb = dir.filePath(thumbnailFileName(QFileInfo(path).fileName()));
        if (!thumbnail.isValid()) {
            QCOMPARE(made.path, path);
            QVERIFY(!QFile::exists(thumb));
            return;
        }
        QCOMPARE(made.path, thumb);
        QCOMPARE(sizeOf(thumb), thumbnail);
        QCOMPARE(formatOf(thumb), QByteArray("jpeg"));
        // The quadrants keep their places: upper left red.
        const QImage img(thumb);
        QVERIFY(TestPictures::near(img.pixelColor(2, 2), Qt::red, 40));
    }

    void reuse_data()
    {
        QTest::addColumn<int>("thumbAge");  // seconds the existing thumbnail is older than now
        QTest::addColumn<int>("sourceAge");
        QTest::addColumn<bool>("renew");
        QTest::addColumn<bool>("ours");     // the existing bild_xs.jpg is the program's thumbnail
        QTest::addColumn<bool>("reused");
        // Ages are seconds before now. A thumbnail aged 10 against a source aged 100 is the newer
        // one, so it is reused unless renew is set.
        QTest::newRow("newer thumbnail reused") << 10 << 100 << false << true << true;
        QTest::newRow("older thumbnail made again") << 100 << 10 << false << true << false;
        QTest::newRow("renew makes it again") << 10 << 100 << true << true << false;
        // A file at the thumbnail's name that the program did not write is neither reused nor
        // replaced, whatever the ages or renew.
        QTest::newRow("the user's newer file of that name stays") << 10 << 100 << false << false << false;
        QTest::newRow("the user's older file of that name stays") << 100 << 10 << true << false << false;
    }

    void reuse()
    {
        QFETCH(int, thumbAge);
        QFETCH(int, sourceAge);
        QFETCH(bool, renew);
        QFETCH(bool, ours);
        QFETCH(bool, reused);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bild.jpg"));
        const QString thumb = dir.filePath(QStringLiteral("bild_xs.jpg"));
        QVERIFY(TestPictures::writeFile(path, TestPictures::encode(TestPictures::quadrants({800, 600}), "jpg")));
        if (ours)
            QVERIFY(Imaging::saveJpeg(TestPictures::quadrants({10, 10}), thumb, 40, nullptr, Qt::white,
                                      QStringLiteral("bild.jpg")));
        else
            QVERIFY(TestPictures::writeFile(thumb, TestPictures::encode(TestPictures::quadrants({10, 10}), "jpg")));
        // A hash of the existing file, to prove later that the user's file kept its content.
        const QByteArray before = TestPictures::sha256(thumb);
        // Ages are set after all writing, since writing would reset them.
        age(path, sourceAge);
        age(thumb, thumbAge);

        const ThumbnailOutcome made = MakeThumbnail(path, 120, renew);
        if (!ours) {
            // A file the program did not write keeps its content; the thumbnail takes a free name.
            QCOMPARE(TestPictures::sha256(thumb), before);
            QCOMPARE(made.path, dir.filePath(QStringLiteral("bild_xs_2.jpg")));
            QCOMPARE(sizeOf(made.path), QSize(120, 90));
            QCOMPARE(Imaging::madeFrom(made.path), QStringLiteral("bild.jpg"));
            // The next run knows its own thumbnail again.
            QCOMPARE(MakeThumbnail(path, 120, true).path, made.path);
            QCOMPARE(TestPictures::sha256(thumb), before);
            return;
        }
        QCOMPARE(made.path, thumb);
        // A reused thumbnail keeps the 10×10 picture written above; a newly made one is 120×90
        // from 800×600.
        QCOMPARE(sizeOf(thumb), reused ? QSize(10, 10) : QSize(120, 90));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::newRow("not a picture") << QByteArray("no picture at all") << "bild.jpg";
        QTest::newRow("damaged GIF") << QByteArray("GIF89a\x10\x00\x10\x00garbage") << "bild.gif";
    }

    void failures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(TestPictures::writeFile(dir.filePath(name), content));
        // Neither input yields a path; each yields an error, and no bild_xs.jpg is created.
        const ThumbnailOutcome made = MakeThumbnail(dir.filePath(name), 120, false);
        QVERIFY(made.path.isEmpty());
        QVERIFY(!made.error.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("bild_xs.jpg"))));
    }

    void damagedSourceIsNamed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QImage photo = TestPictures::cameraLike(QSize(800, 600));
        const QByteArray jpeg = TestPictures::encode(photo, "jpeg");
        const QByteArray gif = TestPictures::encode(photo, "gif");
        // Only half of each file is kept, so decoding ends early, but the part read still gives a
        // picture.
        QTest::newRow("JPEG cut at 50 %") << "bild.jpg" << jpeg.left(jpeg.size() / 2);
        QTest::newRow("GIF cut at 50 %") << "bild.gif" << gif.left(gif.size() / 2);
    }

    // A thumbnail is made of what can be read of a picture cut short, and the table's problems
    // name the picture.
    void damagedSourceIsNamed()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString source = dir.filePath(name);
        QVERIFY(TestPictures::writeFile(source, bytes));
        ThumbTableOptions options;
        options.cellsPerRow = QStringLiteral("3");
        options.exportFolder = dir.path() + QLatin1Char('/');
        // One entry whose HTML holds an img pointing at the source by file URL; the lambda passed
        // last makes each thumbnail through MakeThumbnail.
        const ThumbTableResult result = buildThumbTable(
            { { QStringLiteral("0101"), QStringLiteral("Kaputt"), std::nullopt,
                QStringLiteral("<img src=\"%1\">").arg(QUrl::fromLocalFile(source).toString()) } },
            options, [](const QString &picture) { return MakeThumbnail(picture, 120, false); });
        // There is exactly one problem, and it names the source path; even so, the table shows a
        // thumbnail and the file is a full 120×90.
        QCOMPARE(result.problems.size(), 1);
        QVERIFY2(result.problems.first().contains(source + QStringLiteral(" ist beschädigt oder unvollständig")),
                 qPrintable(result.problems.first()));
        QVERIFY(result.table.contains(QStringLiteral("_xs.")));
        QCOMPARE(sizeOf(dir.filePath(thumbnailFileName(name))), QSize(120, 90));
    }

    void sizeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size"); // 0: refused
        QTest::newRow("120") << "120" << 120;
        QTest::newRow("blanks") << " 90 " << 90;
        // Unlike parsePictureSize, thumbnailSize rounds a decimal: 99.6 gives 100.
        QTest::newRow("decimals rounded") << "99.6" << 100;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negative") << "-5" << 0;
        // 40000 is refused, like zero or a negative value.
        QTest::newRow("too large") << "40000" << 0;
    }

    void sizeText()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        // thumbnailSize gives an empty optional on refusal, which value_or turns into 0.
        QCOMPARE(thumbnailSize(text).value_or(0), size);
    }

    void pageShadows()
    {
        QTemporaryDir dir;
        const QString jpg = dir.filePath(QStringLiteral("vok/a.jpg"));
        const QString shd = dir.filePath(QStringLiteral("vok/b_shd.jpg"));
        const QString broken = dir.filePath(QStringLiteral("vok/kaputt.jpg"));
        QVERIFY(TestPictures::writeFile(jpg, TestPictures::encode(TestPictures::quadrants({40, 30}), "jpg")));
        QVERIFY(TestPictures::writeFile(shd, TestPictures::encode(TestPictures::quadrants({40, 30}), "jpg")));
        QVERIFY(TestPictures::writeFile(broken, "not a picture"));
        QVERIFY(TestPictures::writeFile(dir.filePath(QStringLiteral("vok/rel.png")),
                                        TestPictures::encode(TestPictures::quadrants({20, 20}), "png")));

        // Five img elements are added: a plain local picture, one already named as a shadow copy,
        // a web address, a broken file, and a path relative to the page folder.
        FakeHtmlEditor editor;
        const HtmlElement a = editor.addElement(QStringLiteral("img"), {{QStringLiteral("src"), QUrl::fromLocalFile(jpg).toString()}});
        const HtmlElement b = editor.addElement(QStringLiteral("img"), {{QStringLiteral("src"), QUrl::fromLocalFile(shd).toString()}});
        const HtmlElement web = editor.addElement(QStringLiteral("img"), {{QStringLiteral("src"), QStringLiteral("https://example.org/x.jpg")}});
        const HtmlElement bad = editor.addElement(QStringLiteral("img"), {{QStringLiteral("src"), QUrl::fromLocalFile(broken).toString()}});
        const HtmlElement rel = editor.addElement(QStringLiteral("img"), {{QStringLiteral("src"), QStringLiteral("vok/rel.png")}});

        QStringList statuses;
        // dir.path() is the folder that relative sources resolve against; the callback collects
        // each status text.
        const PageShadowsResult result = MakeShadows(editor, QStringLiteral("ffffff"), dir.path(),
                                                     [&](const QString &s) { statuses << s; });
        QVERIFY(result.refused.isEmpty());
        // Only a and rel change. The _shd picture is not shadowed again, the web picture is
        // skipped, and the broken one is only reported.
        QCOMPARE(result.changed, 2);
        QCOMPARE(result.problems.size(), 1);
        QVERIFY(result.problems.first().contains(broken));
        QCOMPARE(a.getAttribute(QStringLiteral("src")).toString(),
                 QUrl::fromLocalFile(dir.filePath(QStringLiteral("vok/a_shd.jpg"))).toString());
        QCOMPARE(b.getAttribute(QStringLiteral("src")).toString(), QUrl::fromLocalFile(shd).toString());
        QCOMPARE(web.getAttribute(QStringLiteral("src")).toString(), QStringLiteral("https://example.org/x.jpg"));
        QCOMPARE(bad.getAttribute(QStringLiteral("src")).toString(), QUrl::fromLocalFile(broken).toString());
        // The relative source becomes the absolute file URL of its copy, and its copy stays PNG.
        QCOMPARE(rel.getAttribute(QStringLiteral("src")).toString(),
                 QUrl::fromLocalFile(dir.filePath(QStringLiteral("vok/rel_shd.png"))).toString());
        QCOMPARE(formatOf(dir.filePath(QStringLiteral("vok/a_shd.jpg"))), QByteArray("jpeg"));
        QCOMPARE(formatOf(dir.filePath(QStringLiteral("vok/rel_shd.png"))), QByteArray("png"));
        // No copy of a copy is made.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("vok/b_shd_shd.jpg"))));
        // The status for a.jpg names its file.
        QVERIFY(statuses.contains(QStringLiteral("Schatten für a.jpg")));
    }

    void sameNameTwoTypes()
    {
        // Two sub-pages whose pictures differ only in their type: two thumbnails.
        QTemporaryDir dir;
        const QString jpg = dir.filePath(QStringLiteral("dup.jpg"));
        const QString png = dir.filePath(QStringLiteral("dup.png"));
        QImage red(400, 300, QImage::Format_RGB32), blue(400, 300, QImage::Format_RGB32);
        red.fill(Qt::red);
        blue.fill(Qt::blue);
        QVERIFY(TestPictures::writeFile(jpg, TestPictures::encode(red, "jpeg")));
        QVERIFY(TestPictures::writeFile(png, TestPictures::encode(blue, "png")));
        // Thumbnails are JPEG, so both sources would be dup_xs.jpg; the second must get another
        // name.
        const ThumbnailOutcome a = MakeThumbnail(jpg, 120, false);
        const ThumbnailOutcome b = MakeThumbnail(png, 120, false);
        QVERIFY2(a.error.isEmpty() && b.error.isEmpty(), qPrintable(a.error + b.error));
        QCOMPARE(QFileInfo(a.path).fileName(), QStringLiteral("dup_xs.jpg"));
        QVERIFY(a.path != b.path);
        QVERIFY(TestPictures::near(QImage(a.path).pixelColor(5, 5), Qt::red, 30));
        QVERIFY(TestPictures::near(QImage(b.path).pixelColor(5, 5), Qt::blue, 30));
        // Made again (reused), each still finds its own.
        QCOMPARE(MakeThumbnail(png, 120, false).path, b.path);
        QVERIFY(TestPictures::near(QImage(MakeThumbnail(jpg, 120, false).path).pixelColor(5, 5), Qt::red, 30));
    }

    void pageShadowsLeaveTheProgramFolder()
    {
        // The popup and print-order icons live in the program folder: never shadowed or written.
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("programm"));
        const QString lupe = program + QStringLiteral("/lupe.gif");
        const QString karre = program + QStringLiteral("/karre.gif");
        const QString foto = dir.filePath(QStringLiteral("vok/foto.jpg"));
        QVERIFY(TestPictures::writeFile(lupe, TestPictures::encode(TestPictures::quadrants({16, 16}), "gif")));
        QVERIFY(TestPictures::writeFile(karre, TestPictures::encode(TestPictures::quadrants({16, 16}), "gif")));
        QVERIFY(TestPictures::writeFile(foto, TestPictures::encode(TestPictures::quadrants({40, 30}), "jpg")));
        // Global state, cleared before any check so a failing check cannot leave it set.
        AppPaths::setProgramFolder(program);
        FakeHtmlEditor editor;
        const HtmlElement picture = editor.addElement(QStringLiteral("img"), {{QStringLiteral("src"), QUrl::fromLocalFile(foto).toString()}});
        const HtmlElement icon = editor.addElement(QStringLiteral("img"), {{QStringLiteral("src"), QUrl::fromLocalFile(lupe).toString()}});
        const HtmlElement cart = editor.addElement(QStringLiteral("img"), {{QStringLiteral("src"), QUrl::fromLocalFile(karre).toString()}});
        const PageShadowsResult result = MakeShadows(editor, QStringLiteral("ffffff"), dir.path());
        AppPaths::setProgramFolder(QString());
        // Only the photo is shadowed, and the icons in the program folder are skipped without any
        // problem being reported.
        QCOMPARE(result.changed, 1);
        QVERIFY2(result.problems.isEmpty(), qPrintable(result.problems.join('\n')));
        QCOMPARE(icon.getAttribute(QStringLiteral("src")).toString(), QUrl::fromLocalFile(lupe).toString());
        QCOMPARE(cart.getAttribute(QStringLiteral("src")).toString(), QUrl::fromLocalFile(karre).toString());
        QVERIFY(picture.getAttribute(QStringLiteral("src")).toString().endsWith(QStringLiteral("foto_shd.jpg")));
        // The program folder still holds only its two icons.
        QCOMPARE(QDir(program).entryList(QDir::Files), QStringList({ "karre.gif", "lupe.gif" }));
    }

    void pageShadowsRefuseABadBackground()
    {
        QTemporaryDir dir;
        const QString jpg = dir.filePath(QStringLiteral("a.jpg"));
        QVERIFY(TestPictures::writeFile(jpg, TestPictures::encode(TestPictures::quadrants({40, 30}), "jpg")));
        FakeHtmlEditor editor;
        const HtmlElement a = editor.addElement(QStringLiteral("img"), {{QStringLiteral("src"), QUrl::fromLocalFile(jpg).toString()}});
        // '#fffff' has a # and five digits, so the whole page is refused and no picture is
        // touched.
        const PageShadowsResult result = MakeShadows(editor, QStringLiteral("#fffff"), dir.path());
        QVERIFY(!result.refused.isEmpty());
        QCOMPARE(result.changed, 0);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a_shd.jpg"))));
        QCOMPARE(a.getAttribute(QStringLiteral("src")).toString(), QUrl::fromLocalFile(jpg).toString());
    }

    void derivedPicturesReplaceALinkAtTheirName_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("thumbnail") << "thumbnail";
        QTest::newRow("shadow") << "shadow";
    }

    // A link that appears at the name a thumbnail or a shadowed copy takes, after the name was
    // chosen, is replaced by the picture, never followed: nothing is written where it points.
    void derivedPicturesReplaceALinkAtTheirName()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // A folder beside fotos, as the place a planted link points to.
        const QString fotos = dir.filePath("fotos/"), outside = dir.filePath("draussen/");
        QVERIFY(QDir().mkpath(fotos));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(TestPictures::writeFile(fotos + "bild.jpg", TestPictures::encode(TestPictures::quadrants(QSize(400, 300)), "jpeg")));
        const QString derived = fotos + (kind == QLatin1String("thumbnail") ? "bild_xs.jpg" : "bild_shd.jpg");
        // Just before the picture is written.
        FileBatch::setWriteFault([&](const QString &target) {
            if (target == derived)
                QFile::link(outside + "ziel.jpg", derived);
            return 0;
        });
        QString made;
        if (kind == QLatin1String("thumbnail")) {
            // renew is true, so the thumbnail is written now and passes through the hook.
            const ThumbnailOutcome t = MakeThumbnail(fotos + "bild.jpg", 120, true);
            QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
            made = t.path;
        } else {
            const ShadowResult r = MakeShadowImage(fotos, "bild", "jpg", "ffffff");
            QVERIFY2(r.ok(), qPrintable(r.error));
            made = fotos + r.fileName;
        }
        // The hook is removed before any check, so a failure cannot leave it active for later
        // tests.
        FileBatch::setWriteFault({});
        // The name chosen before the link appeared is kept.
        QCOMPARE(made, derived);
        QVERIFY(!QFileInfo::exists(outside + "ziel.jpg"));
        // The System flag also lists a dangling link, so an empty list proves nothing was created
        // outside.
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
        // The link itself was replaced by a regular JPEG file at the chosen name.
        QVERIFY(!QFileInfo(derived).isSymLink());
        QCOMPARE(formatOf(derived), QByteArray("jpeg"));
    }
};

QTEST_GUILESS_MAIN(TstThumbnail)
#include "tst_thumbnail.moc"
