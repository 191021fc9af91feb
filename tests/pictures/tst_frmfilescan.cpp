/*
 * Exercises the picture-import window and its helpers with a fake editor, a fake prompter and a
 * recording host, all offscreen. initTestCase sets up the environment and the language once. init
 * gives each test a fresh temporary folder with its own copy of the project database, an export
 * path, a fotos folder and the search setting. open builds the window's context from these and
 * keeps the window in a QPointer, which cleanup deletes before it closes the database and resets
 * the registry file. Helper functions such as scanAccepts, FolderScan, besideWindow and
 * besideWindowFitted are checked directly, and the window's behaviour is checked through its
 * handlers, lists and counters, the prompter's recorded message numbers and the editor's body
 * HTML.
 */
#include "../projectdb/projectfixture.h"
#include "fakehtmleditor.h"
#include "fakes.h"
#include "folderscan.h"
#include "formobjektanzeigen.h"
#include "frmbildkonvertierer.h"
#include "frmfilescan.h"
#include "turnjob.h"
#include "globals.h"
#include "htmldocument.h"
#include "imaging.h"
#include "projecthost.h"
#include "registry.h"
#include "testenv.h"
#include "testpictures.h"
#include "updown.h"
#include "vokrecord.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

using namespace TestPictures;

namespace {

// Records what the import tells its host: the last page-changed flag and how many times the
// structure tree was rebuilt.
class PictureTestHost : public ProjectHost
{
public:
    // Returned as the current page key and handed to the window as nodeKey by open.
    QString key = QStringLiteral("@01");
    bool changed = false;
    // Counted by ZeigeStruktur; insertSubPagesRebuildsTree expects exactly one rebuild.
    int treeRebuilds = 0;
    void setSeiteGeaendert(bool c) override { changed = c; }
    QString aktSeitenKey() const override { return key; }
    void ZeigeStruktur() override { ++treeRebuilds; }
};

} // namespace

// The picture-import window offscreen with the fake editor, and the folder scan.
class TestFrmFileScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void scanFilter_data();
    void scanFilter();
    void scanTreeAndOnlyNew();
    void optionCouplingAndRestore();
    void upDownsStepTheirBoxes_data();
    void upDownsStepTheirBoxes();
    void optionsSavedByARun();
    void movesAndDrops();
    void foundCounterFollowsEntriesMovedBack();
    void listsStaySorted_data();
    void listsStaySorted();
    void rotationKeepsOriginal();
    void turnRunsBesideTheWindow();
    void rotationReplacesALinkAtItsName();
    void previewSaysWhyItCannotShow_data();
    void previewSaysWhyItCannotShow();
    void previewDecodesAside();
    void previewCoversNothingOfTheWindow_data();
    void previewCoversNothingOfTheWindow();
    void previewMadeSmallerOnASmallScreen_data();
    void previewMadeSmallerOnASmallScreen();
    void previewBesideTheWindowAsItStands();
    void insertOntoPageAppendsToEditor();
    void damagedPicturesAreNamed_data();
    void damagedPicturesAreNamed();
    void insertSubPagesRebuildsTree();
    void cancelSaysWhatWentIn();
    void tooManyPicturesAsksNothingElse();

private:
    // Fills the import context with the fake editor and host and with callbacks that return fixed
    // strings, then builds, configures and shows the window. The window is kept in m_window for
    // cleanup; a later call replaces the pointer.
    FrmFileScan *open(ImportRequest::Mode mode);
    // A path inside the temporary folder's fotos folder; with no name it is the folder itself,
    // with its trailing slash.
    QString fotos(const QString &name = QString()) const { return m_dir->filePath("fotos/") + name; }

    // Made once per test object; cleanup takes the registry file's path from it.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Records every message box; messageNumbers and boxes are what the report checks read.
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<FakeHtmlEditor> m_editor;
    PictureTestHost m_host;
    // A QPointer, so a window that deletes itself after a run leaves it null, which the close
    // checks test and cleanup's delete then ignores.
    QPointer<FrmFileScan> m_window;
};

void TestFrmFileScan::initTestCase()
{
    m_env = std::make_unique<TestEnvironment>();
    // The current language is set to GER once for all tests; the reports below are matched as
    // German sentences.
    QVERIFY(openOwnLanguageDb());
    AktSprache = QStringLiteral("GER");
}

void TestFrmFileScan::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompter.reset(); // first, so the old one does not uninstall the new one
    m_prompter = std::make_unique<FakePrompter>();
    m_editor = std::make_unique<FakeHtmlEditor>();
    m_editor->setBodyInnerHTML(QStringLiteral("<p>Vorher</p>"));
    // Resets the key, the changed flag and the rebuild count that the previous test may have left.
    m_host = PictureTestHost();
    const QString db = m_dir->filePath("projekt.db");
    // Each test works on its own copy of the template database, inside its own temporary folder.
    QVERIFY(copyTemplate(db));
    QVERIFY(openProjectDb(db));
    AktExportpfad = m_dir->filePath("site/");
    QDir().mkpath(AktExportpfad);
    QDir().mkpath(fotos());
    // The window's search setting points at the fresh fotos folder; vok_CheckBitmap is set to 1
    // only by previewBesideTheWindowAsItStands, which expects the preview to appear as the window
    // opens.
    Registry::saveSetting("search", fotos());
    Registry::saveSetting("vok_CheckBitmap", "0");
}

void TestFrmFileScan::cleanup()
{
    delete m_window;
    closeProjectDb();
    // Points the registry back at the environment's store file and removes that file, so settings
    // saved by one test never reach the next.
    Registry::setStoreFile(m_env->file("registry.ini"));
    QFile::remove(m_env->file("registry.ini"));
}

FrmFileScan *TestFrmFileScan::open(ImportRequest::Mode mode)
{
    PictureImportContext c;
    c.editor = m_editor.get();
    c.host = &m_host;
    c.nodeKey = m_host.key;
    c.background = [] { return QStringLiteral("FFFFFF"); };
    c.printPartnerId = [] { return QStringLiteral("4711"); };
    m_window = new FrmFileScan(c);
    m_window->chooseMode(mode);
    m_window->show();
    return m_window;
}

void TestFrmFileScan::scanFilter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("ownList");
    QTest::addColumn<bool>("accepted");
    // The extension is matched without regard to case; "~$" names are left out unless all is set;
    // the own list is split at commas that may have spaces; a name with no dot, such as "jpg", has
    // no extension at all.
    QTest::newRow("JPG capitals") << "A.JPG" << false << false << "" << true;
    QTest::newRow("jpeg") << "a.jpeg" << false << false << "" << true;
    QTest::newRow("tiff") << "a.tiff" << false << false << "" << true;
    QTest::newRow("~$ left out") << "~$bild.jpg" << false << false << "" << false;
    QTest::newRow("~$ with all") << "~$bild.jpg" << true << false << "" << true;
    QTest::newRow("text file") << "a.txt" << false << false << "" << false;
    QTest::newRow("own list") << "a.tga" << false << true << "tga, psd" << true;
    QTest::newRow("no joint match") << "a.ngt" << false << true << "tga" << false;
    QTest::newRow("no extension") << "jpg" << false << false << "" << false;
}

void TestFrmFileScan::scanFilter()
{
    QFETCH(QString, name);
    QFETCH(bool, all);
    QFETCH(bool, own);
    QFETCH(QString, ownList);
    QFETCH(bool, accepted);
    ScanOptions o;
    o.all = all;
    o.own = own;
    o.ownExtensions = ownList;
    QCOMPARE(scanAccepts(name, o), accepted);
}

void TestFrmFileScan::scanTreeAndOnlyNew()
{
    // "ordner.jpg" is a folder, so the scan must go into it rather than list it; only b.png inside
    // it is expected.
    QVERIFY(writeFile(fotos("a.jpg"), "x"));
    QVERIFY(writeFile(fotos("ordner.jpg/b.png"), "x"));
    QVERIFY(writeFile(fotos("sub/c.gif"), "x"));
    QVERIFY(writeFile(fotos("sub/notiz.txt"), "x"));
    // A link back to the root must not make the scan go round.
    QVERIFY(QFile::link(fotos(), fotos("sub/schleife")));
    ScanOptions o;
    o.root = fotos(); // with its trailing "/"
    QStringList entries;
    for (const QString &p : FolderScan::scan(o))
        entries << scanEntryText(p, o.root);
    entries.sort();
    QCOMPARE(entries, QStringList({ "a.jpg", "ordner.jpg/b.png", "sub/c.gif" }));
    o.root = fotos().chopped(1); // without it, entries begin with "/"
    // Entries relate to the root as given, so a root without its slash yields entries that begin
    // with "/".
    QVERIFY(scanEntryText(FolderScan::scan(o).value(0), o.root).startsWith('/'));
    o.subFolders = false;
    // Without subfolders only a.jpg, at the top of the folder, is found.
    QCOMPARE(FolderScan::scan(o).size(), 1);
    // Only new: a file the vok record names as a source is known.
    o.root = fotos();
    o.subFolders = true;
    o.onlyNew = true;
    o.vokFolder = AktExportpfad + "vok/";
    QDir().mkpath(o.vokFolder);
    VokRecord record(o.vokFolder);
    // The record names the canonical path of a.jpg as the source of one converted file, so the
    // scan counts a.jpg as known.
    record.setConversion("i_a_580.jpg", QFileInfo(fotos("a.jpg")).canonicalFilePath());
    QVERIFY(record.save());
    FolderScan scan(o);
    QSignalSpy done(&scan, &FolderScan::finished);
    scan.start();
    QVERIFY(done.wait(5000));
    // Three pictures in all, one known and two new; found() holds only the new ones.
    QCOMPARE(scan.total(), 3);
    QCOMPARE(scan.knownCount(), 1);
    QCOMPARE(scan.newCount(), 2);
    QCOMPARE(scan.found().size(), 2);
    // Stop: the scan ends at once with what it had.
    FolderScan stopped(o);
    QSignalSpy end(&stopped, &FolderScan::finished);
    stopped.start();
    // Stopping right after the start still ends in finished, whose first argument is true.
    stopped.stop();
    QVERIFY(end.wait(5000));
    QCOMPARE(end.at(0).at(0).toBool(), true);
}

void TestFrmFileScan::optionCouplingAndRestore()
{
    // Stored: originals unticked, print order ticked, popup unticked -> ticked, ticked, unticked.
    Registry::saveSetting("vok_Checkoriginalbilder", "0");
    Registry::saveSetting("vok_Checkprinzora", "1");
    Registry::saveSetting("vok_Checkpopupfenster", "0");
    // A width that is not a number; the slider falls back to 35.
    Registry::saveSetting("vok_quality", "kaputt");
    FrmFileScan *w = open(ImportRequest::SubPages);
    // Restoring with print order ticked brings the originals tick with it, as the coupling below
    // also shows when popup is ticked.
    QVERIFY(w->CheckOriginalbilder->isChecked());
    QVERIFY(w->CheckPrinzora->isChecked());
    QVERIFY(!w->CheckPopupfenster->isChecked());
    QCOMPARE(w->Slider1->value(), 35);
    // In SubPages mode the column box and its arrows stay disabled until Opdieseseite is chosen.
    QVERIFY(!w->tbtabspalten->isEnabled() && !w->UpDown2->isEnabled());
    w->Opdieseseite->setChecked(true);
    QVERIFY(w->tbtabspalten->isEnabled() && w->UpDown2->isEnabled() && w->CheckRahmen->isEnabled());
    // Unticking originals disables print order and also unticks it.
    w->CheckOriginalbilder->setChecked(false);
    QVERIFY(!w->CheckPrinzora->isEnabled() && !w->CheckPrinzora->isChecked());
    // Choosing opnichtkonvertieren enables print order again but leaves it unticked.
    w->opnichtkonvertieren->setChecked(true);
    QVERIFY(w->CheckPrinzora->isEnabled() && !w->CheckPrinzora->isChecked());
    w->CheckPopupfenster->setChecked(true);
    QVERIFY(w->CheckOriginalbilder->isChecked() && w->CheckPrinzora->isChecked());
    // A column count that is not a number reads back as "0".
    w->tbtabspalten->setText("x");
    QCOMPARE(w->tbtabspalten->text(), QStringLiteral("0"));
}

void TestFrmFileScan::upDownsStepTheirBoxes_data()
{
    QTest::addColumn<bool>("columns"); // UpDown2 with tbtabspalten, else UpDown1 with tbpixel
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("after");
    // The size steps by 10 within 10–10000 and the columns step by 1 within 0–20; for example,
    // 9995 up gives 10000 and not 10005, 15 down gives 10, and text that is no number steps up
    // from the bottom to 10.
    QTest::newRow("size up") << false << "580" << true << "590";
    QTest::newRow("size down") << false << "580" << false << "570";
    QTest::newRow("size stops at the top") << false << "9995" << true << "10000";
    QTest::newRow("size stops at the bottom") << false << "15" << false << "10";
    QTest::newRow("size from a text that is no number") << false << "abc" << true << "10";
    QTest::newRow("columns up") << true << "2" << true << "3";
    QTest::newRow("columns not below none") << true << "0" << false << "0";
    QTest::newRow("columns stop at the top") << true << "20" << true << "20";
}

// The arrows beside the size and the column count step the number in their box, within bounds.
void TestFrmFileScan::upDownsStepTheirBoxes()
{
    QFETCH(bool, columns);
    QFETCH(QString, before);
    QFETCH(bool, up);
    QFETCH(QString, after);
    FrmFileScan *w = open(ImportRequest::ThisPage);
    QLineEdit *box = columns ? w->tbtabspalten : w->tbpixel;
    UpDown *arrows = columns ? w->UpDown2 : w->UpDown1;
    QCOMPARE(arrows->objectName(), columns ? QStringLiteral("UpDown2") : QStringLiteral("UpDown1"));
    box->setText(before);
    // The arrows are the UpDown's only two tool buttons: the first is up and the second is down,
    // which the arrowType check confirms.
    const QList<QToolButton *> buttons = arrows->findChildren<QToolButton *>();
    QCOMPARE(buttons.size(), 2);
    QToolButton *arrow = buttons.at(up ? 0 : 1);
    QCOMPARE(arrow->arrowType(), up ? Qt::UpArrow : Qt::DownArrow);
    arrow->click();
    QCOMPARE(box->text(), after);
}

void TestFrmFileScan::optionsSavedByARun()
{
    // One real 100 × 80 JPEG, so the run has a picture to convert and then saves its options.
    QVERIFY(writeFile(fotos("a.jpg"), encode(quadrants(QSize(100, 80)), "jpeg")));
    FrmFileScan *w = open(ImportRequest::ThisPage);
    w->opbeibehalten->setChecked(true);
    w->tbpixel->setText("640");
    w->CheckRahmen->setChecked(true);
    // The selection list receives a drop of one file URL, built in place.
    w->Listvok_Drop([&] {
        auto *d = new QMimeData;
        d->setUrls({ QUrl::fromLocalFile(fotos("a.jpg")) });
        return d;
    }());
    QSignalSpy done(w, &FrmFileScan::importFinished);
    w->cbeinfuegen_Click();
    QVERIFY(done.wait(10000));
    // Each option is saved in its own form: the width as its text, the radio button as "True", and
    // the checkbox as "1".
    QCOMPARE(Registry::getSetting("vok_width").toString(), QStringLiteral("640"));
    QCOMPARE(Registry::getSetting("vok_opbeibehalten").toString(), QStringLiteral("True"));
    QCOMPARE(Registry::getSetting("VOK_CHECKRAHMEN").toString(), QStringLiteral("1"));
    // The naming options are written but never read back.
    FrmFileScan *again = open(ImportRequest::ThisPage);
    // So a fresh window shows opumbenennen ticked again even though opbeibehalten was saved, while
    // the width is read back.
    QVERIFY(again->opumbenennen->isChecked());
    QCOMPARE(again->tbpixel->text(), QStringLiteral("640"));
}

void TestFrmFileScan::movesAndDrops()
{
    for (const char *n : { "a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg" })
        QVERIFY(writeFile(fotos(n), "x"));
    FrmFileScan *w = open(ImportRequest::ThisPage);
    w->tbshare->setText(fotos());
    w->Command1_Click();
    // The scan fills List1 after Command1_Click returns, so the count is polled.
    QTRY_COMPARE(w->List1->count(), 5);
    // The default button follows the work: moving over while List1 has entries, inserting once the
    // selection list has some.
    QVERIFY(w->cbauswahlrueber->isDefault());
    for (int i : { 0, 2, 4 })
        w->List1->item(i)->setSelected(true);
    // Items 0, 2 and 4 (a, c and e) move over, which leaves 2 in the found counter and 3 in the
    // selection counter.
    w->cbauswahlrueber_Click();
    QCOMPARE(w->List1->count(), 2);
    QCOMPARE(w->Listvok->count(), 3);
    QCOMPARE(w->labelanz->text(), QStringLiteral("2"));
    QCOMPARE(w->lblvokanz->text(), QStringLiteral("3"));
    QVERIFY(w->cbeinfuegen->isDefault());
    // Entries keep their full path; the text is relative.
    QCOMPARE(w->Listvok->item(0)->text(), QStringLiteral("a.jpg"));
    QCOMPARE(EntryList::fullPath(w->Listvok->item(0)), fotos("a.jpg"));
    // A file dropped from outside the root keeps its full path.
    QVERIFY(writeFile(m_dir->filePath("anderswo/x -- y.jpg"), "x"));
    auto *files = new QMimeData;
    files->setUrls({ QUrl::fromLocalFile(m_dir->filePath("anderswo/x -- y.jpg")) });
    w->Listvok_Drop(files);
    delete files;
    QCOMPARE(w->Listvok->count(), 4);
    QCOMPARE(w->lblvokanz->text(), QStringLiteral("4"));
    // The dropped file lies outside the root, so its text ends with the name instead of being
    // relative; MatchEndsWith finds it either way.
    QList<QListWidgetItem *> found = w->Listvok->findItems("x -- y.jpg", Qt::MatchEndsWith);
    QCOMPARE(found.size(), 1);
    QCOMPARE(EntryList::fullPath(found.at(0)), m_dir->filePath("anderswo/x -- y.jpg"));
    // A text drop (the found list's drag) moves the marked found entries.
    w->List1->item(0)->setSelected(true);
    auto *lines = new QMimeData;
    lines->setText(fotos("b.jpg"));
    w->Listvok_Drop(lines);
    delete lines;
    // The text drop takes the marked entry out of List1, so its count goes from 2 to 1 and its
    // counter follows.
    QCOMPARE(w->List1->count(), 1);
    QCOMPARE(w->labelanz->text(), QStringLiteral("1"));
    // Delete returns marked selection entries.
    w->Listvok->clearSelection();
    w->Listvok->item(0)->setSelected(true);
    // Listvok_Delete moves the marked selection entry back to List1, and the selection counter
    // follows the list's new count.
    w->Listvok_Delete();
    QCOMPARE(w->List1->count(), 2);
    QCOMPARE(w->lblvokanz->text(), QString::number(w->Listvok->count()));
}

void TestFrmFileScan::foundCounterFollowsEntriesMovedBack()
{
    // 101 files, bild000.jpg to bild100.jpg, padded to three digits so that they sort in numeric
    // order.
    for (int i = 0; i < 101; ++i)
        QVERIFY(writeFile(fotos(QStringLiteral("bild%1.jpg").arg(i, 3, 10, QLatin1Char('0'))), "x"));
    FrmFileScan *w = open(ImportRequest::ThisPage);
    w->tbshare->setText(fotos());
    w->Command1_Click();
    QTRY_COMPARE(w->List1->count(), 101);
    // Marking all and moving over waits for the scan to end, so no late entries arrive after the
    // move.
    QTRY_VERIFY(!w->isBusy());
    w->cballemarkieren_Click();
    w->cbauswahlrueber_Click();
    QCOMPARE(w->labelanz->text(), QStringLiteral("0"));
    QCOMPARE(w->lblvokanz->text(), QStringLiteral("101"));
    // Two come back, then the rest: the counter of the found list follows each time.
    w->Listvok->item(0)->setSelected(true);
    w->Listvok->item(50)->setSelected(true);
    w->cbzurueck->click();
    QCOMPARE(w->labelanz->text(), QStringLiteral("2"));
    QCOMPARE(w->lblvokanz->text(), QStringLiteral("99"));
    w->Listvok->selectAll();
    w->cbzurueck->click();
    QCOMPARE(w->List1->count(), 101);
    QCOMPARE(w->labelanz->text(), QStringLiteral("101"));
    QCOMPARE(w->lblvokanz->text(), QStringLiteral("0"));
}

void TestFrmFileScan::listsStaySorted_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("sorted");
    // Sorting ignores letter case, orders whole entry texts including the folder part, and puts Ü
    // between A and Z rather than after Z.
    QTest::newRow("letter case") << QStringList { "b.jpg", "Z.jpg", "a.jpg", "C.jpg" }
                                 << QStringList { "a.jpg", "b.jpg", "C.jpg", "Z.jpg" };
    QTest::newRow("folders and files") << QStringList { "Urlaub/x.jpg", "bild.jpg", "archiv/y.jpg" }
                                       << QStringList { "archiv/y.jpg", "bild.jpg", "Urlaub/x.jpg" };
    QTest::newRow("umlauts") << QStringList { "Zug.jpg", "Übersicht.jpg", "Ast.jpg" }
                             << QStringList { "Ast.jpg", "Übersicht.jpg", "Zug.jpg" };
}

void TestFrmFileScan::listsStaySorted()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, sorted);
    for (const QString &f : files)
        QVERIFY(writeFile(fotos(f), "x"));
    FrmFileScan *w = open(ImportRequest::ThisPage);
    w->tbshare->setText(fotos());
    w->Command1_Click();
    QTRY_COMPARE(w->List1->count(), int(files.size()));
    auto texts = [](QListWidget *list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    };
    QCOMPARE(texts(w->List1), sorted);
    // Moved over in any order, and back: both lists keep the order.
    for (int i = w->List1->count() - 1; i >= 0; --i) {
        w->List1->clearSelection();
        w->List1->item(i)->setSelected(true);
        w->cbauswahlrueber_Click();
    }
    QCOMPARE(texts(w->Listvok), sorted);
    // Returning the first and third selection entries puts them into List1 in sorted order; in the
    // letter case row these are a.jpg and C.jpg.
    w->Listvok->item(0)->setSelected(true);
    w->Listvok->item(2)->setSelected(true);
    w->Listvok_Delete();
    QCOMPARE(texts(w->List1), QStringList({ sorted.at(0), sorted.at(2) }));
}

void TestFrmFileScan::rotationKeepsOriginal()
{
    // A 40 × 20 picture, so a quarter turn shows as a size of 20 × 40.
    QVERIFY(writeFile(fotos("bild.jpg"), encode(quadrants(QSize(40, 20)), "jpeg")));
    QVERIFY(writeFile(fotos("grafik.png"), encode(quadrants(QSize(40, 20)), "png")));
    const QByteArray jpg = sha256(fotos("bild.jpg"));
    const QByteArray png = sha256(fotos("grafik.png"));
    FrmFileScan *w = open(ImportRequest::ThisPage);
    w->tbshare->setText(fotos());
    w->Command1_Click();
    QTRY_COMPARE(w->List1->count(), 2);
    QListWidgetItem *item = w->List1->findItems("bild.jpg", Qt::MatchExactly).value(0);
    w->List1->setCurrentItem(item);
    // Selects the entry the way a click does: both the current item and the click handler, which
    // the turn then acts on.
    w->entryClicked(w->List1, item);
    w->cbrotieren_Click();
    QTRY_VERIFY(!w->isBusy());
    // The original's hash is unchanged, and the list's current entry now names the turned copy,
    // bild_2.jpg.
    QCOMPARE(sha256(fotos("bild.jpg")), jpg);
    QCOMPARE(EntryList::fullPath(w->List1->currentItem()), fotos("bild_2.jpg"));
    QCOMPARE(QImage(fotos("bild_2.jpg")).size(), QSize(20, 40));
    w->cbrotieren_Click(); // the window's own turned picture is turned again: 180° in all
    QTRY_VERIFY(!w->isBusy());
    // The second turn works on bild_2.jpg and writes back to the same name, so there is no bild_3.
    QCOMPARE(EntryList::fullPath(w->List1->currentItem()), fotos("bild_2.jpg"));
    const QImage half = QImage(fotos("bild_2.jpg"));
    QCOMPARE(half.size(), QSize(40, 20));
    QVERIFY(near(half.pixelColor(2, 2), Qt::white, 40));
    QTRY_VERIFY(w->preview()->showsPicture());
    // A PNG gets its turned copy as base + ".jpg" beside it.
    QListWidgetItem *g = w->List1->findItems("grafik.png", Qt::MatchExactly).value(0);
    w->List1->setCurrentItem(g);
    w->entryClicked(w->List1, g);
    w->cbrotieren_Click();
    QTRY_VERIFY(!w->isBusy());
    // The PNG itself stays unchanged, and its turned copy appears as grafik.jpg beside it.
    QCOMPARE(sha256(fotos("grafik.png")), png);
    QVERIFY(QFileInfo::exists(fotos("grafik.jpg")));
}

// The turn runs beside the window as a conversion does: the window takes events meanwhile, the
// please-wait window shows its progress, "Abbrechen" stops it without a file, and a turn that
// ends names its picture in the list.
void TestFrmFileScan::turnRunsBesideTheWindow()
{
    // 12000 × 12000 pixels: each band of the turn decodes the whole picture again.
    QVERIFY(writeFile(fotos("gross.png"), hugeBlackPng(12000, 12000)));
    // A small 400 × 200 picture for the turn that is allowed to finish; its result is expected to
    // be 200 × 400.
    QVERIFY(writeFile(fotos("klein.jpg"), encode(quadrants(QSize(400, 200)), "jpeg")));
    FrmFileScan *w = open(ImportRequest::ThisPage);
    w->tbshare->setText(fotos());
    w->Command1_Click();
    QTRY_COMPARE(w->List1->count(), 2);
    // Makes the named entry current and runs the click handler, as in rotationKeepsOriginal.
    const auto click = [&](const QString &name) {
        QListWidgetItem *item = w->List1->findItems(name, Qt::MatchExactly).value(0);
        w->List1->setCurrentItem(item);
        w->entryClicked(w->List1, item);
    };
    click(QStringLiteral("gross.png"));
    w->cbrotieren_Click();
    // Back at once, the turn under way, nothing else to start meanwhile.
    QVERIFY(w->isBusy());
    QVERIFY(w->turn());
    QVERIFY(!w->cbrotieren->isEnabled());
    QVERIFY(!w->cbeinfuegen->isEnabled());
    QVERIFY(w->worker() && w->worker()->isVisible());
    QSignalSpy progress(w->turn(), &PictureTurn::progress);
    // At least two progress signals within 20 seconds, which only arrive if the event loop keeps
    // running during the turn.
    QTRY_VERIFY_WITH_TIMEOUT(progress.size() >= 2, 20000); // the window's events go on
    // The last progress has its first argument below its second, so the turn has not ended yet,
    // and the bar's maximum equals that second argument.
    QVERIFY(progress.last().at(0).toInt() < progress.last().at(1).toInt());
    QCOMPARE(w->worker()->ProgressBar1->maximum(), progress.last().at(1).toInt());
    w->worker()->cbabbrechen->click();
    // After the cancel: no gross.jpg, still just the two pictures, no message box, the entry
    // unchanged, and the decode budget back at 0.
    QTRY_VERIFY_WITH_TIMEOUT(!w->isBusy(), 10000);
    QVERIFY(!QFileInfo::exists(fotos("gross.jpg")));
    QCOMPARE(QDir(fotos()).entryList(QDir::Files).size(), 2); // no temporary file left either
    QVERIFY(!w->worker()->isVisible());
    QCOMPARE(m_prompter->boxes.size(), 0); // a cancel is no failure
    QCOMPARE(EntryList::fullPath(w->List1->currentItem()), fotos("gross.png"));
    QTRY_COMPARE(Imaging::decodeBudgetInUse(), 0);
    // A turn that ends: the list names the turned picture, the cancel button works again.
    click(QStringLiteral("klein.jpg"));
    w->cbrotieren_Click();
    // The cancel button is enabled again for the next turn.
    QVERIFY(w->worker()->cbabbrechen->isEnabled());
    QTRY_VERIFY(!w->isBusy());
    QVERIFY(w->List1->findItems(QStringLiteral("klein_2.jpg"), Qt::MatchExactly).size() == 1);
    QCOMPARE(QImage(fotos("klein_2.jpg")).size(), QSize(200, 400));
    QVERIFY(w->cbrotieren->isEnabled());
}

// A link at the name the turned picture takes (one that leads nowhere yet, so the name counts
// as free) is replaced by the picture, never followed.
void TestFrmFileScan::rotationReplacesALinkAtItsName()
{
    QVERIFY(writeFile(fotos("bild.jpg"), encode(quadrants(QSize(40, 20)), "jpeg")));
    const QString outside = m_dir->filePath("draussen/");
    QVERIFY(QDir().mkpath(outside));
    // bild_2.jpg is a link to ziel.jpg in a folder outside fotos, and that file does not exist
    // yet.
    QVERIFY(QFile::link(outside + "ziel.jpg", fotos("bild_2.jpg")));
    FrmFileScan *w = open(ImportRequest::ThisPage);
    w->tbshare->setText(fotos());
    w->Command1_Click();
    QTRY_VERIFY(w->List1->count() >= 1);
    QListWidgetItem *item = w->List1->findItems("bild.jpg", Qt::MatchExactly).value(0);
    QVERIFY(item);
    w->List1->setCurrentItem(item);
    w->entryClicked(w->List1, item);
    w->cbrotieren_Click();
    QTRY_VERIFY(!w->isBusy());
    QCOMPARE(EntryList::fullPath(w->List1->currentItem()), fotos("bild_2.jpg"));
    // The link's target is never created, and bild_2.jpg becomes a regular file holding the turned
    // 20 × 40 picture.
    QVERIFY(!QFileInfo::exists(outside + "ziel.jpg"));
    QVERIFY(!QFileInfo(fotos("bild_2.jpg")).isSymLink());
    QCOMPARE(QImage(fotos("bild_2.jpg")).size(), QSize(20, 40));
}

void TestFrmFileScan::previewSaysWhyItCannotShow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // Text that is no picture, a PNG cut after its first 2000 bytes, and nothing at all: empty
    // bytes skip the write, so weg.jpg does not exist.
    QTest::newRow("no picture") << "kaputt.jpg" << QByteArray("no picture");
    QTest::newRow("cut off") << "halb.png" << encode(cameraLike(QSize(300, 200)), "png").left(2000);
    QTest::newRow("gone") << "weg.jpg" << QByteArray();
}

void TestFrmFileScan::previewSaysWhyItCannotShow()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QVERIFY(writeFile(fotos("gut.jpg"), encode(quadrants(QSize(40, 20)), "jpeg")));
    if (!bytes.isEmpty())
        QVERIFY(writeFile(fotos(name), bytes));
    formobjektanzeigen preview;
    preview.resize(300, 300);
    preview.show();
    preview.anzeigen(QString(), QString()); // nothing remembered: nothing happens
    QVERIFY(!preview.showsPicture());
    // A readable picture first, so the checks after it show the switch from a shown picture to a
    // refused one.
    preview.anzeigen(fotos("gut.jpg"), QString());
    QTRY_VERIFY(preview.showsPicture());
    QVERIFY(!preview.LabelInfo->isVisible());
    preview.anzeigen(fotos(name), QStringLiteral("Bitmap"));
    QTRY_VERIFY(!preview.showsPicture());
    // The title names the file even when the picture cannot be shown.
    QCOMPARE(preview.windowTitle(), QStringLiteral("vok: ") + name);
    // The sentence the import gives when it cannot take the picture.
    const QString why = Imaging::load(fotos(name), 580).error;
    QVERIFY(why.contains(QStringLiteral("kann nicht gelesen werden")));
    QVERIFY(preview.LabelInfo->isVisible());
    QCOMPARE(preview.LabelInfo->text(), why);
    // A readable picture again hides the sentence.
    preview.anzeigen(fotos("gut.jpg"), QString());
    QTRY_VERIFY(preview.showsPicture());
    QVERIFY(!preview.LabelInfo->isVisible());
}

void TestFrmFileScan::previewCoversNothingOfTheWindow_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QPoint>("place");
    // A 420 × 400 preview on a 1920 × 1080 screen.
    QTest::newRow("room on the right") << QRect(100, 100, 800, 600) << QPoint(900, 100);
    // The window ends at x 1920, so there is no room on its right; left of it the preview starts
    // at 1100 − 420 = 680.
    QTest::newRow("window at the right edge: left of it") << QRect(1100, 50, 820, 600) << QPoint(680, 50);
    QTest::newRow("wide window: below it") << QRect(0, 0, 1920, 600) << QPoint(0, 600);
    // Below the window there is no room; above it there are 500 pixels, so the preview goes at y
    // 500 − 400 = 100.
    QTest::newRow("wide window low down: above it") << QRect(0, 500, 1920, 580) << QPoint(0, 100);
    // On the right at x 900, the window's y of 900 would overrun the bottom, so y is pulled up to
    // 1080 − 400 = 680.
    QTest::newRow("right of it, pulled up into the screen") << QRect(100, 900, 800, 100) << QPoint(900, 680);
    // The room is 200 on the left, 120 on the right, 100 above and 80 below; the left wins, and x
    // is clamped to 0 inside the screen.
    QTest::newRow("no room anywhere: the roomiest side, inside the screen") << QRect(200, 100, 1600, 900) << QPoint(0, 100);
}

void TestFrmFileScan::previewCoversNothingOfTheWindow()
{
    QFETCH(QRect, window);
    QFETCH(QPoint, place);
    const QRect screen(0, 0, 1920, 1080);
    const QSize preview(420, 400);
    QCOMPARE(besideWindow(window, preview, screen), place);
    // Whatever the case, the whole preview lies inside the screen.
    QVERIFY(screen.contains(QRect(place, preview)));
}

void TestFrmFileScan::previewMadeSmallerOnASmallScreen_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("place");
    // A 420 × 400 preview, at least 160 × 140.
    QTest::newRow("room enough: as besideWindow places it") << QRect(100, 100, 800, 600) << QRect(0, 0, 1920, 1080)
                                                             << QRect(900, 100, 420, 400);
    // There are 1600 − 1300 = 300 pixels on the right, so the preview is narrowed to 300 and keeps
    // its height of 400.
    QTest::newRow("narrow room on the right: narrower") << QRect(0, 0, 1300, 900) << QRect(0, 0, 1600, 1000)
                                                         << QRect(1300, 0, 300, 400);
    // There are 24 pixels on the right and 768 − 560 = 208 below, so the preview is placed below
    // at full width with a height of 208.
    QTest::newRow("small screen, room below: lower") << QRect(0, 0, 1000, 560) << QRect(0, 0, 1024, 768)
                                                      << QRect(0, 560, 420, 208);
    // Left there are 200 pixels, right 124, above none, below 168; the preview is placed left at x
    // 0, 200 wide.
    QTest::newRow("the roomiest side wins") << QRect(200, 0, 700, 600) << QRect(0, 0, 1024, 768)
                                             << QRect(0, 0, 200, 400);
    // No side holds 160 × 140, so the least size is placed at the window's left, pulled up to 768
    // − 140 = 628.
    QTest::newRow("no side holds the least: the least") << QRect(10, 10, 1000, 740) << QRect(0, 0, 1024, 768)
                                                         << QRect(10, 628, 160, 140);
}

// On a small screen the preview is made smaller, so that it still covers nothing of the window.
void TestFrmFileScan::previewMadeSmallerOnASmallScreen()
{
    QFETCH(QRect, window);
    QFETCH(QRect, screen);
    QFETCH(QRect, place);
    QCOMPARE(besideWindowFitted(window, QSize(420, 400), QSize(160, 140), screen), place);
}

// The preview is placed from the window's frame as it stands once it is shown, wherever the
// window manager put it after it was asked to show it, and made as small as the room beside it.
void TestFrmFileScan::previewBesideTheWindowAsItStands()
{
    // With this setting the preview appears as the window opens, without any entry being clicked.
    Registry::saveSetting("vok_CheckBitmap", "1");
    PictureImportContext c;
    c.editor = m_editor.get();
    c.host = &m_host;
    c.background = [] { return QStringLiteral("FFFFFF"); };
    m_window = new FrmFileScan(c);
    FrmFileScan *w = m_window;
    const QRect screen = w->screen()->availableGeometry();
    w->resize(screen.width() / 2, screen.height() / 2);
    w->move(screen.topLeft());
    w->show();
    // Where the window manager puts it, after it was asked to show it.
    w->move(screen.left() + screen.width() / 2 - 20, screen.top() + screen.height() / 4);
    QTRY_VERIFY(w->preview()->isVisible());
    QTRY_VERIFY(w->preview()->windowHandle()->isExposed());
    QTest::qWait(50); // the preview's own placement once it is mapped
    const QRect preview = w->preview()->frameGeometry();
    QVERIFY2(!preview.intersects(w->frameGeometry()), qPrintable(QStringLiteral("preview %1,%2 %3x%4 over the window")
                                                                   .arg(preview.x()).arg(preview.y()).arg(preview.width()).arg(preview.height())));
    QVERIFY(screen.contains(preview));
    // Left of the window, as large as the room there holds.
    QCOMPARE(preview.right() + 1, w->frameGeometry().left());
    QVERIFY(preview.width() >= w->frameGeometry().left() - screen.left() - 1);
}

void TestFrmFileScan::previewDecodesAside()
{
    // 60000 × 60000 pixels take far longer to decode than any wait below.
    QVERIFY(writeFile(fotos("riesig.png"), hugeBlackPng(60000, 60000)));
    QImage blue(3000, 2000, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QVERIFY(writeFile(fotos("blau.jpg"), encode(blue, "jpeg")));
    formobjektanzeigen preview;
    preview.resize(300, 300);
    preview.show();
    QSignalSpy shown(&preview, &formobjektanzeigen::pictureShown);
    // The window gets control back before the picture is decoded.
    preview.anzeigen(fotos("riesig.png"), QStringLiteral("Bitmap"));
    QVERIFY(!preview.showsPicture());
    // The first call returns while the decode is still running, with nothing shown yet.
    QVERIFY(preview.isDecoding());
    QTRY_VERIFY(Imaging::decodeBudgetInUse() > 0); // the long decode is under way
    // A newer click overtakes it: the newer picture comes at once, and only it is ever shown.
    preview.anzeigen(fotos("blau.jpg"), QStringLiteral("Bitmap"));
    // Only one pictureShown signal, for blau.jpg, whose pixel reads near blue within 30.
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), fotos("blau.jpg"));
    QVERIFY(near(preview.LEAD1->pixmap().toImage().pixelColor(5, 5), Qt::blue, 30));
    // Decoded at the view's size, not the picture's.
    QVERIFY(preview.LEAD1->pixmap().width() <= preview.LEAD1->width());
    // The long decode stopped instead of running on.
    QTRY_VERIFY(!preview.isDecoding());
    // The decode budget falls back to 0, and no second pictureShown signal arrives late for the
    // large picture.
    QTRY_COMPARE(Imaging::decodeBudgetInUse(), 0);
    QCOMPARE(shown.size(), 1);
}

void TestFrmFileScan::insertOntoPageAppendsToEditor()
{
    QVERIFY(writeFile(fotos("eins.jpg"), encode(quadrants(QSize(800, 600)), "jpeg")));
    QVERIFY(writeFile(fotos("zwei.jpg"), encode(quadrants(QSize(300, 200)), "jpeg")));
    // kaputt.jpg holds text, so two of the three pictures can go in.
    QVERIFY(writeFile(fotos("kaputt.jpg"), "no picture"));
    const QByteArray before = sha256(fotos("eins.jpg"));
    FrmFileScan *w = open(ImportRequest::ThisPage);
    w->tbshare->setText(fotos());
    w->Command1_Click();
    QTRY_COMPARE(w->List1->count(), 3);
    w->List1->selectAll();
    w->cbauswahlrueber_Click();
    // Two columns for the table the run appends.
    w->tbtabspalten->setText("2");
    QSignalSpy done(w, &FrmFileScan::importFinished);
    w->cbeinfuegen_Click();
    QVERIFY(!w->cbeinfuegen->isEnabled()); // no second run while this one goes
    m_editor->setBodyInnerHTML("<p>Vorher</p><p>getippt</p>"); // edits meanwhile stay
    QVERIFY(done.wait(10000));
    const QString body = m_editor->bodyInnerHTML();
    // The table is appended to the body as it is at the end, which keeps the text typed during the
    // run.
    QVERIFY(body.startsWith("<p>Vorher</p><p>getippt</p><table"));
    HtmlDocument doc(body);
    QCOMPARE(doc.images().size(), 2);
    // The first picture's source is the converted copy in the vok folder under the export path,
    // not the original.
    QCOMPARE(QUrl(doc.images().at(0).attribute("src")).toLocalFile(), AktExportpfad + "vok/01_eins_580.jpg");
    QVERIFY(m_host.changed);
    // The damaged picture is reported by name, with how many went in; no error prefix.
    QCOMPARE(m_prompter->messageNumbers(), QList<int>({ 365 }));
    const QString report = m_prompter->boxes.last().text;
    QVERIFY2(report.contains(QStringLiteral("2 von 3 Bildern wurden eingefügt.")), qPrintable(report));
    QVERIFY2(report.contains(fotos("kaputt.jpg") + QStringLiteral(" kann nicht gelesen werden")), qPrintable(report));
    QVERIFY2(!report.contains(QStringLiteral("Fehler")), qPrintable(report));
    // The original file is never changed by the conversion.
    QCOMPARE(sha256(fotos("eins.jpg")), before);
    QTRY_VERIFY(!m_window); // the window closes after the run
}

void TestFrmFileScan::damagedPicturesAreNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // One 800 × 600 photo encoded three ways; each row keeps only the leading part of one of them.
    const QImage photo = cameraLike(QSize(800, 600));
    const QByteArray jpeg = encode(photo, "jpeg");
    const QByteArray bmp = encode(photo, "bmp");
    const QByteArray gif = encode(photo, "gif");
    QTest::newRow("JPEG cut at 10 %") << "halb.jpg" << jpeg.left(jpeg.size() / 10);
    QTest::newRow("JPEG cut at 99 %") << "halb.jpg" << jpeg.left(jpeg.size() * 99 / 100);
    QTest::newRow("BMP cut at 50 %") << "halb.bmp" << bmp.left(bmp.size() / 2);
    QTest::newRow("GIF cut at 50 %") << "halb.gif" << gif.left(gif.size() / 2);
}

// A picture cut short goes in as far as it can be read, and the report at the end names it.
void TestFrmFileScan::damagedPicturesAreNamed()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QVERIFY(writeFile(fotos("eins.jpg"), encode(quadrants(QSize(800, 600)), "jpeg")));
    QVERIFY(writeFile(fotos(name), bytes));
    FrmFileScan *w = open(ImportRequest::ThisPage);
    w->tbshare->setText(fotos());
    w->Command1_Click();
    QTRY_COMPARE(w->List1->count(), 2);
    w->List1->selectAll();
    w->cbauswahlrueber_Click();
    QSignalSpy done(w, &FrmFileScan::importFinished);
    w->cbeinfuegen_Click();
    QVERIFY(done.wait(10000));
    // The cut picture still goes in, so both pictures appear; message 369 is the only one
    // recorded.
    QCOMPARE(HtmlDocument(m_editor->bodyInnerHTML()).images().size(), 2);
    QCOMPARE(m_prompter->messageNumbers(), QList<int>({ 369 }));
    const QString report = m_prompter->boxes.last().text;
    QVERIFY2(report.contains(QStringLiteral("2 von 2 Bildern wurden eingefügt.")), qPrintable(report));
    QVERIFY2(report.contains(fotos(name) + QStringLiteral(" ist beschädigt oder unvollständig")), qPrintable(report));
    // The report names only the damaged picture, never the good one.
    QVERIFY2(!report.contains(fotos("eins.jpg")), qPrintable(report));
}

void TestFrmFileScan::cancelSaysWhatWentIn()
{
    FrmFileScan *w = open(ImportRequest::ThisPage);
    auto *files = new QMimeData;
    QList<QUrl> urls;
    // 24 pictures of 1600 × 1200, each from a different seed, so that the run takes long enough to
    // be cancelled partway.
    for (int i = 0; i < 24; ++i) {
        const QString name = fotos(QStringLiteral("bild%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(writeFile(name, encode(cameraLike(QSize(1600, 1200), quint32(i)), "jpeg")));
        urls << QUrl::fromLocalFile(name);
    }
    files->setUrls(urls);
    w->Listvok_Drop(files);
    delete files;
    QSignalSpy done(w, &FrmFileScan::importFinished);
    w->cbeinfuegen_Click();
    QVERIFY(w->worker());
    // Cancel right away through the worker window's button; the run still ends with
    // importFinished.
    w->worker()->cbabbrechen->click();
    QVERIFY(done.wait(20000));
    // The window closes, but says how many of the 24 went in and names those that did not.
    QCOMPARE(m_prompter->messageNumbers(), QList<int>({ 366 }));
    const QString report = m_prompter->boxes.last().text;
    // How many got in before the cancel varies, so the report's count is checked against the
    // pictures actually in the editor; bild23.jpg is the last one, so it is named whenever not all
    // 24 went in.
    const int inserted = HtmlDocument(m_editor->bodyInnerHTML()).images().size();
    QVERIFY2(report.contains(QStringLiteral("%1 von 24 Bildern wurden eingefügt.").arg(inserted)), qPrintable(report));
    if (inserted < 24)
        QVERIFY2(report.contains(fotos("bild23.jpg")), qPrintable(report));
    QTRY_VERIFY(!m_window);
}

void TestFrmFileScan::insertSubPagesRebuildsTree()
{
    // Two pages, 00 and 01; the sub-page run is expected to create page 0101, with its heading
    // taken from the file name.
    QVERIFY(setPages(pagesOf({ "00=Start", "01=Reisen" })));
    QVERIFY(writeFile(fotos("Strand.jpg"), encode(quadrants(QSize(800, 600)), "jpeg")));
    FrmFileScan *w = open(ImportRequest::SubPages);
    auto *files = new QMimeData;
    files->setUrls({ QUrl::fromLocalFile(fotos("Strand.jpg")) });
    w->Listvok_Drop(files);
    delete files;
    QSignalSpy done(w, &FrmFileScan::importFinished);
    w->cbeinfuegen_Click();
    QVERIFY(done.wait(10000));
    QCOMPARE(m_host.treeRebuilds, 1);
    QCOMPARE(readPage("0101").value_or(PageRecord()).ueberschrift, QStringLiteral("Strand"));
    // In SubPages mode the editor body stays as it was, and the host's tree is rebuilt once.
    QCOMPARE(m_editor->bodyInnerHTML(), QStringLiteral("<p>Vorher</p>"));
}

void TestFrmFileScan::tooManyPicturesAsksNothingElse()
{
    QVERIFY(writeFile(fotos("a.jpg"), encode(quadrants(QSize(10, 10)), "jpeg")));
    FrmFileScan *w = open(ImportRequest::ThisPage);
    // The same file is dropped a hundred times; the run refuses this with message 29 before it
    // writes anything, and the window stays open.
    for (int i = 0; i < 100; ++i) {
        auto *files = new QMimeData;
        files->setUrls({ QUrl::fromLocalFile(fotos("a.jpg")) });
        w->Listvok_Drop(files);
        delete files;
    }
    w->cbeinfuegen_Click();
    QCOMPARE(m_prompter->messageNumbers(), QList<int>({ 29 }));
    QVERIFY(!QFileInfo::exists(AktExportpfad + "vok"));
    QVERIFY(m_window);
    w->tbpixel->setText("0");
    w->Listvok->clear();
    // An empty selection list with a width of 0 gives no second message at all.
    w->cbeinfuegen_Click(); // empty: nothing, no message
    QCOMPARE(m_prompter->messageNumbers(), QList<int>({ 29 }));
}

QTEST_MAIN(TestFrmFileScan)
#include "tst_frmfilescan.moc"
