/*
 * Drives the i-mode export window, the main window's i-mode head panel, the logo drawer and the
 * viewer script helper through Qt Test slots. Each window gets its settings from a SettingsSource
 * of callbacks rather than from a loaded project, so a test can change the head type or picture
 * before construction. A fake prompter stands in for every dialog and message box and records what
 * was asked. A fake shell records what would have been opened.
 */
#include "exportfixture.h"
#include "fakehtmleditor.h"
#include "fakes.h"
#include "frmimode.h"
#include "ftppublisher.h"
#include "ftptab.h"
#include "gifwriter.h"
#include "globals.h"
#include "imodehead.h"
#include "imodelogo.h"
#include "imodepreview.h"
#include "mainform.h"
#include "messages.h"
#include "settingsbinding.h"
#include "testpictures.h"
#include "testenv.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

// Qt Test calls init before each slot and cleanup after it, so every test starts from a fresh
// environment, prompter and shell.
class TestImodeWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noProjectNoWindow();
    void runDisablesButtonsAndSetsHomeFile();
    void previewBeforeAndAfterRun();
    void viewerScriptLine_data();
    void viewerScriptLine();
    void logo_data();
    void logo();
    void mainWindowLogoFollowsTextAndColours();
    void headGifChooser();
    void imodeButtonWithoutProject();
    void headPreviewShowsTheChosenHead_data();
    void headPreviewShowsTheChosenHead();
    void headPictureWithinTheBound_data();
    void headPictureWithinTheBound();
    void windowFitsTheScreen();

private:
    // Owns the per-test environment; m_env->file gives paths for the files a test writes.
    std::unique_ptr<TestEnvironment> m_env;
    // Records message numbers, boxes and dialog titles, and answers file choosers from its files
    // queue; in headGifChooser a click with an empty queue counts as the cancelled case.
    std::unique_ptr<FakePrompter> m_prompter;
    // Its opened list records the paths the code asked to open, so previews open nothing real.
    std::unique_ptr<FakeShell> m_shell;
};

void TestImodeWindow::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_prompter = std::make_unique<FakePrompter>();
    m_shell = std::make_unique<FakeShell>();
    // German is set before the language database is reopened, so texts such as 'Fertig!' and the
    // dialog titles compare in German; a failed reopen fails the test.
    AktSprache = QStringLiteral("GER");
    CloseLanguageDb();
    QVERIFY(OpenLanguageDb());
}

void TestImodeWindow::cleanup()
{
    // The project database is closed first, then the fakes go in reverse order of creation, so
    // nothing a test left open reaches the next one.
    closeProjectDb();
    m_shell.reset();
    m_prompter.reset();
    m_env.reset();
}

void TestImodeWindow::noProjectNoWindow()
{
    // With no SettingsSource and no project, the window does not load and reports message 24
    // through the prompter.
    frmimode w;
    QVERIFY(!w.isLoaded());
    QCOMPARE(m_prompter->messageNumbers(), QList<int> { 24 });
}

void TestImodeWindow::runDisablesButtonsAndSetsHomeFile()
{
    fixture::Project project;
    QVERIFY(project.fill());
    QString basisUrl;
    // Settings come from the fixture project, and setBasisUrl captures the base URL the run hands
    // back, which is checked at the end.
    frmimode::SettingsSource source;
    source.settings = [&] { return project.settings(); };
    source.setBasisUrl = [&](const QString &url) { basisUrl = url; };
    frmimode w(nullptr, source);
    QVERIFY(w.isLoaded());
    QCOMPARE(w.windowTitle(), QStringLiteral("i-mode Export"));
    // The FTP tab publishes the i-mode site.
    QCOMPARE(w.ftp->publisher().config().site, FtpSiteKind::IMode);
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("cbftpverbindung")), w.ftp->cbftpverbindung);
    QVERIFY(w.cbHTML->isDefault());
    QVERIFY(!w.ProgressBar1->isVisible());
    w.show();
    bool seen = false;
    // A zero timer can only fire while the run processes events, so these checks see the window
    // mid-run: buttons disabled and progress bar shown.
    QTimer::singleShot(0, &w, [&] {
        seen = true;
        QVERIFY(w.isRunning());
        QVERIFY(!w.cbHTML->isEnabled());
        QVERIFY(!w.cbvorschau->isEnabled());
        QVERIFY(!w.cbschliessen->isEnabled());
        // Passes whether the FTP button itself or the whole FTP tab is disabled.
        QVERIFY(!w.ftp->cbftp->isEnabled() || !w.ftp->isEnabled());
        QVERIFY(w.ProgressBar1->isVisible());
        // Closing is refused while the run goes.
        w.cbschliessen->click();
        w.close();
        QVERIFY(w.isVisible());
    });
    w.cbHTML_Click();
    // seen proves the run spun the event loop; if it had run straight through, the timer would not
    // have fired by now.
    QVERIFY(seen);
    QVERIFY(w.cbHTML->isEnabled());
    QVERIFY(w.ftp->isEnabled());
    QVERIFY(w.cbschliessen->isDefault());
    // After the run the close button becomes the default and the progress label reads 'Fertig!'.
    QCOMPARE(w.labelSeite->text(), QStringLiteral("Fertig!"));
    QCOMPARE(w.HomepageDatei, QStringLiteral("index.htm"));
    QCOMPARE(basisUrl, QStringLiteral("www.example.org/"));
    // Message 38 lists the page written as source text.
    QCOMPARE(m_prompter->messageNumbers(), QList<int> { 38 });
    QVERIFY(QFile::exists(project.exportFolder() + QStringLiteral("imode/index.htm")));
}

void TestImodeWindow::previewBeforeAndAfterRun()
{
    fixture::Project project;
    QVERIFY(project.fill());
    // With the home page pattern 'start*.htm' the run names the home file startindex.htm, and both
    // the message and the viewer script are checked against that name.
    QVERIFY(fixture::exec(QStringLiteral("UPDATE Seite SET dateiname = 'start*.htm' WHERE id = '00'")));
    frmimode::SettingsSource source;
    source.settings = [&] { return project.settings(); };
    frmimode w(nullptr, source);
    // No i-mode site yet: said, nothing opened.
    w.cbvorschau_Click();
    QCOMPARE(m_prompter->messageNumbers(), QList<int> { 370 });
    QVERIFY(m_prompter->boxes.last().text.contains(QStringLiteral("startindex.htm")));
    QVERIFY(m_shell->opened.isEmpty());

    // A site of an earlier opening: the home file is worked out as the run names it.
    w.cbHTML_Click();
    // A second window on the same settings starts with no home file, so its preview must work out
    // startindex.htm itself from the site already exported.
    frmimode again(nullptr, source);
    QVERIFY(again.HomepageDatei.isEmpty());
    again.cbvorschau_Click();
    // The viewer page is copied from the program folder into the data folder's imode folder, and
    // viewer.js next to it points the display frame at the fully encoded file URL.
    const QString viewer = AppPaths::dataFolder() + QStringLiteral("/imode/");
    QCOMPARE(m_shell->opened, QStringList { viewer + QStringLiteral("viewer.html") });
    QCOMPARE(fixture::readFile(viewer + QStringLiteral("viewer.html")),
             fixture::readFile(AppPaths::programFolder() + QStringLiteral("/imode/viewer.html")));
    const QByteArray js = fixture::readFile(viewer + QStringLiteral("viewer.js"));
    QCOMPARE(js, ("document.getElementById(\"display\" ).src = \""
                  + QUrl::fromLocalFile(project.exportFolder() + QStringLiteral("imode/startindex.htm")).toString(QUrl::FullyEncoded)
                  + "\"; \r\n")
                     .toUtf8());
    // Exactly one newline confirms that the script holds this single CRLF-terminated line and
    // nothing else.
    QCOMPARE(js.count('\n'), 1);
}

void TestImodeWindow::viewerScriptLine_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << "file:///home/anna/site/imode/index.htm"
                           << "document.getElementById(\"display\" ).src = \"file:///home/anna/site/imode/index.htm\"; \r\n";
    // Quote, apostrophe and backslash each get a backslash, and '<' becomes \x3C, so '</script>'
    // cannot close an enclosing script block.
    QTest::newRow("quotes, backslash, end of script")
        << "a\"b'c\\d</script>"
        << "document.getElementById(\"display\" ).src = \"a\\\"b\\'c\\\\d\\x3C/script>\"; \r\n";
    // A raw newline becomes backslash-n, which keeps the output on one line.
    QTest::newRow("line break") << "a\nb" << "document.getElementById(\"display\" ).src = \"a\\nb\"; \r\n";
}

void TestImodeWindow::viewerScriptLine()
{
    QFETCH(QString, address);
    QFETCH(QString, line);
    // The leading :: calls the free function, which would otherwise be hidden by this slot of the
    // same name.
    QCOMPARE(::viewerScriptLine(address), line);
}

void TestImodeWindow::logo_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("short") << QStringLiteral("Meine Seite");
    // Text wider than the bar must still give an image of exactly 120 × 20.
    QTest::newRow("too long for the bar") << QStringLiteral("Ein sehr langer Kopftext, der nicht passt");
}

void TestImodeWindow::logo()
{
    QFETCH(QString, text);
    // Colours are six-digit hex strings without '#'; "0080FF" gives the frame colour qRgb(0, 0x80,
    // 0xff) checked below.
    const QImage logo = ImodeLogo::draw(text, QStringLiteral("0080FF"), QStringLiteral("FF0000"));
    QCOMPARE(logo.size(), QSize(120, 20));
    // The frame one pixel wide keeps the table colour; the text is drawn in the menu text
    // colour and in no other colour.
    QSet<QRgb> colours;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 120; ++x) {
            // Alpha is forced opaque, so pixels compare by RGB alone whatever the image format.
            const QRgb c = logo.pixel(x, y) | 0xff000000u;
            colours.insert(c);
            if (x == 0 || y == 0 || x == 119 || y == 19)
                QCOMPARE(c, qRgb(0, 0x80, 0xff));
        }
    // The exact colour sets rule out blended edge pixels: one colour for empty text, two
    // otherwise.
    if (text.isEmpty())
        QCOMPARE(colours, QSet<QRgb> { qRgb(0, 0x80, 0xff) });
    else
        QCOMPARE(colours, (QSet<QRgb> { qRgb(0, 0x80, 0xff), qRgb(0xff, 0, 0) }));
}

void TestImodeWindow::mainWindowLogoFollowsTextAndColours()
{
    Mainform w(new FakeHtmlEditor, new QWidget);
    ImodeHead *head = w.imodeHead();
    QVERIFY(head);
    // findChild confirms that the head panel's widgets sit in the main window's tree under their
    // object names.
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("LEADimode")), head->LEADimode);
    QVERIFY(w.findChild<QPushButton *>(QStringLiteral("cbimode")));
    QVERIFY(w.findChild<QPushButton *>(QStringLiteral("cbimodegifladen")));
    w.Tbtabelle->setText(QStringLiteral("00FF00"));
    w.tbmenuetext->setText(QStringLiteral("0000FF"));
    w.tbimodekopftext->setText(QString());
    // With empty text the centre pixel (60, 10) shows only the table colour 00FF00.
    QCOMPARE(head->logo().pixel(60, 10) | 0xff000000u, qRgb(0, 0xff, 0));
    // Each keystroke redraws the logo.
    w.tbimodekopftext->setText(QStringLiteral("W"));
    // After the text changes, the logo equals a direct draw with the current text and colours.
    QCOMPARE(head->logo(), ImodeLogo::draw(QStringLiteral("W"), QStringLiteral("00FF00"), QStringLiteral("0000FF")));
    w.Tbtabelle->setText(QStringLiteral("FFFFFF"));
    // Changing only the table colour redraws as well; (0, 0) is frame, so it takes the new white.
    QCOMPARE(head->logo().pixel(0, 0) | 0xff000000u, qRgb(0xff, 0xff, 0xff));
    // Both sides are converted to RGB32, so a difference in pixel format alone cannot fail the
    // compare.
    QCOMPARE(head->LEADimode->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
             head->logo().convertToFormat(QImage::Format_RGB32));
}

void TestImodeWindow::headGifChooser()
{
    Mainform w(new FakeHtmlEditor, new QWidget);
    ImodeHead *head = w.imodeHead();
    // Cancelled.
    head->cbimodegifladen_Click();
    // A cancelled chooser still shows its German title, leaves the prompt text in the label and
    // sets no picture.
    QCOMPARE(m_prompter->dialogTitles.last(), QStringLiteral("i-mode Titelbild auswählen"));
    QCOMPARE(w.Lblimodegif->text(), QStringLiteral("Bitte Datei auswählen."));
    QVERIFY(w.picImodeKopf->pixmap().isNull());
    // A picture.
    const QString gif = m_env->file(QStringLiteral("titel.gif"));
    QImage pic(40, 10, QImage::Format_RGB32);
    pic.fill(Qt::red);
    // The 40 × 10 red picture is written with the program's own GIF writer.
    QVERIFY(GIF().SaveGIF(pic, gif));
    m_prompter->files.enqueue(gif);
    head->cbimodegifladen_Click();
    QCOMPARE(w.Lblimodegif->text(), gif);
    QCOMPARE(w.picImodeKopf->pixmap().size(), QSize(40, 10));
    // A file that is no picture: its path, no picture, no message.
    const QString bad = m_env->file(QStringLiteral("kaputt.gif"));
    {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kein Bild");
    }
    m_prompter->files.enqueue(bad);
    head->cbimodegifladen_Click();
    QCOMPARE(w.Lblimodegif->text(), bad);
    QVERIFY(w.picImodeKopf->pixmap().isNull());
    QVERIFY(m_prompter->boxes.isEmpty());
}

void TestImodeWindow::imodeButtonWithoutProject()
{
    Mainform w(new FakeHtmlEditor, new QWidget);
    // Clicking the head's i-mode button with no project gives the same message 24 as building the
    // window directly.
    w.imodeHead()->cbimode->click();
    QCOMPARE(m_prompter->messageNumbers(), QList<int> { 24 });
}

void TestImodeWindow::headPreviewShowsTheChosenHead_data()
{
    QTest::addColumn<int>("type");
    // The type numbers follow the switch cases in the test below.
    QTest::newRow("drawn logo") << 0;
    QTest::newRow("text") << 1;
    QTest::newRow("picture") << 2;
    QTest::newRow("none") << 3;
}

// The window shows the head the run puts on the pages, not one fixed picture.
void TestImodeWindow::headPreviewShowsTheChosenHead()
{
    QFETCH(int, type);
    fixture::Project project;
    QVERIFY(project.fill());
    const QString gif = m_env->file(QStringLiteral("kopf.png"));
    QImage picture(90, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(gif));
    frmimode::SettingsSource source;
    // The lambda runs on every settings read, and each time it overrides the head fields of the
    // project's settings.
    source.settings = [&] {
        SiteSettings s = project.settings();
        s.imodeKopfTyp = type;
        s.imodeKopfText = QStringLiteral("Meine Seite");
        s.imodeKopfGif = gif;
        return s;
    };
    frmimode w(nullptr, source);
    QVERIFY(w.isLoaded());
    // The caption stands before the head it names.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The caption must lie wholly left of or above the head label; on overlap the message prints
    // both x positions.
    QVERIFY2(w.Label9->geometry().right() < w.Image1->geometry().left()
                 || w.Label9->geometry().bottom() < w.Image1->geometry().top(),
             qPrintable(QStringLiteral("caption %1, head %2").arg(w.Label9->x()).arg(w.Image1->x())));
    const QSize shown = w.Image1->pixmap().size();
    switch (type) {
    case 0:
        // Type 0 shows the drawn logo at ImodeLogo's fixed size, in the settings' table and menu
        // text colours.
        QCOMPARE(shown, QSize(ImodeLogo::Width, ImodeLogo::Height));
        QCOMPARE(w.Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                 ImodeLogo::draw(QStringLiteral("Meine Seite"), source.settings().tabellenfarbe,
                                 source.settings().menuetextfarbe)
                     .convertToFormat(QImage::Format_RGB32));
        break;
    case 1:
        // Type 1 puts the head text in the label and sets no pixmap.
        QVERIFY(shown.isEmpty());
        QCOMPARE(w.Image1->text(), QStringLiteral("Meine Seite"));
        break;
    case 2:
        // The 90 × 16 picture is already within the bound, so it keeps its size.
        QCOMPARE(shown, QSize(90, 16));
        break;
    default:
        QVERIFY(shown.isEmpty());
        QVERIFY(w.Image1->text().isEmpty());
    }
}

namespace {

// The settings of the project with the picture at path as the head of the i-mode pages.
frmimode::SettingsSource pictureHead(fixture::Project &project, const QString &path)
{
    frmimode::SettingsSource source;
    // project is captured by reference, so the returned source must not outlive it; path is
    // captured by value.
    source.settings = [&project, path] {
        SiteSettings s = project.settings();
        s.imodeKopfTyp = 2;
        s.imodeKopfGif = path;
        return s;
    };
    return source;
}

} // namespace

void TestImodeWindow::headPictureWithinTheBound_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<QSize>("shown"); // invalid: refused, and said
    // Fitted to 120 wide with the aspect kept: 2000 × 1500 scaled by 120/2000 gives 120 × 90.
    QTest::newRow("2000 × 1500") << QSize(2000, 1500) << false << QSize(120, 90);
    // Already within the bound, so it is shown unscaled.
    QTest::newRow("100 × 30") << QSize(100, 30) << false << QSize(100, 30);
    // A square is bounded on both sides, so 5650 becomes 120 × 120.
    QTest::newRow("5650 × 5650") << QSize(5650, 5650) << false << QSize(120, 120);
    // Because the picture is read already reduced, even a size Qt refuses to decode in full is
    // shown.
    QTest::newRow("8000 × 8000, beyond Qt's own limit") << QSize(8000, 8000) << false << QSize(120, 120);
    QTest::newRow("5650 × 5650, interlaced") << QSize(5650, 5650) << true << QSize(120, 120);
    // Its passes need the whole picture's colour indices: more than the decode limit.
    QTest::newRow("11000 × 11000, interlaced") << QSize(11000, 11000) << true << QSize();
}

// The head GIF is measured first and read reduced to the size it is shown at, in the settings
// (chosen, and at every project open) and in the i-mode window; one the program cannot read
// within its limit is named, not dropped without a word.
void TestImodeWindow::headPictureWithinTheBound()
{
    QFETCH(QSize, size);
    QFETCH(bool, interlaced);
    QFETCH(QSize, shown);
    const QString gif = m_env->file(QStringLiteral("kopf.gif"));
    QVERIFY(TestPictures::writeFile(gif, TestPictures::oneColourGif(size, qRgb(200, 0, 0), interlaced)));
    // A one-colour GIF stays under 128 KiB even at 11000 × 11000, so the refusal comes from the
    // pixel count and not from the file size.
    QVERIFY(QFileInfo(gif).size() < 128 * 1024);
    const QString sizeText = QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
    // For a valid expected size, check asserts the exact pixmap size and a red centre pixel; for
    // an invalid one, it asserts no pixmap and a label text naming both the path and the
    // dimensions.
    auto check = [&](QLabel *label, const char *where) {
        const QPixmap held = label->pixmap();
        if (shown.isValid()) {
            QVERIFY2(held.size() == shown, where);
            QCOMPARE(held.toImage().pixel(shown.width() / 2, shown.height() / 2) | 0xff000000u, qRgb(200, 0, 0));
        } else {
            QVERIFY2(held.isNull(), where);
            QVERIFY2(label->text().contains(gif) && label->text().contains(sizeText), qPrintable(label->text()));
        }
    };

    Mainform w(new FakeHtmlEditor, new QWidget);
    m_prompter->files.enqueue(gif);
    w.imodeHead()->cbimodegifladen_Click();
    QCOMPARE(w.Lblimodegif->text(), gif);
    check(w.picImodeKopf, "chosen");
    if (shown.isValid()) {
        QVERIFY(m_prompter->boxes.isEmpty());
    } else {
        // A refused picture raises exactly one message box, which names its dimensions.
        QCOMPARE(m_prompter->boxes.size(), 1);
        QVERIFY(m_prompter->boxes.last().text.contains(sizeText));
    }

    // A project whose settings name it, opened.
    w.picImodeKopf->clear();
    SiteSettings settings = SiteSettings::initial();
    settings.imodeKopfTyp = 2;
    settings.imodeKopfGif = gif;
    // SettingsBinding loads the settings into the window's controls, the path by which a project
    // open reaches the head picture.
    SettingsBinding(w).apply(settings);
    check(w.picImodeKopf, "opened");

    fixture::Project project;
    QVERIFY(project.fill());
    // The export window reads the same file through pictureHead and must apply the same bound.
    frmimode window(nullptr, pictureHead(project, gif));
    QVERIFY(window.isLoaded());
    check(window.Image1, "i-mode window");
}

// A large head picture leaves the i-mode window on the screen, every button within reach.
void TestImodeWindow::windowFitsTheScreen()
{
    const QString gif = m_env->file(QStringLiteral("kopf.gif"));
    // By the bound checked above, 2000 × 1500 is shown at 120 × 90.
    QVERIFY(TestPictures::writeFile(gif, TestPictures::oneColourGif(QSize(2000, 1500), qRgb(0, 0, 200))));
    fixture::Project project;
    QVERIFY(project.fill());
    frmimode w(nullptr, pictureHead(project, gif));
    QVERIFY(w.isLoaded());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect available = w.screen()->availableGeometry();
    QVERIFY2(available.contains(w.frameGeometry()),
             qPrintable(QStringLiteral("window %1,%2 %3×%4 on %5×%6")
                            .arg(w.frameGeometry().x())
                            .arg(w.frameGeometry().y())
                            .arg(w.frameGeometry().width())
                            .arg(w.frameGeometry().height())
                            .arg(available.width())
                            .arg(available.height())));
    const QList<QPushButton *> buttons = w.findChildren<QPushButton *>();
    // The lower bound on the count keeps the per-button checks from passing vacuously.
    QVERIFY(buttons.size() >= 7);
    for (QPushButton *b : buttons) {
        // Hidden buttons are skipped; only visible ones must be reachable.
        if (!b->isVisibleTo(&w))
            continue;
        // Each visible button must lie both on the available screen area and inside the window's
        // own rectangle.
        const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
        QVERIFY2(available.contains(onScreen), qPrintable(b->objectName()));
        QVERIFY2(w.rect().contains(QRect(b->mapTo(&w, QPoint(0, 0)), b->size())), qPrintable(b->objectName()));
    }
    QVERIFY(w.Image1->pixmap().width() <= 120);
}

// QTEST_MAIN creates the application object and runs every slot; the moc include supplies the
// meta-object for a Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(TestImodeWindow)
#include "tst_imodewindow.moc"
