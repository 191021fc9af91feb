// Takes the pictures of the help pages: opens each window a help page shows over a small
// sample project, offscreen, in German and in English, and writes what QWidget::grab gives
// into the help folders of the source tree.
//
//   QT_QPA_PLATFORM=offscreen build/tool-bin/helpshots data
//
// Run it by hand after a window changed and commit the pictures; the pages name them under
// img/ of their folder (hilfe/img for German, help/img for English).

#include "apppaths.h"
#include "fakes.h"
#include "frmassistent.h"
#include "frmfilescan.h"
#include "frmgvrshop.h"
#include "frmhtmlexport.h"
#include "frmimode.h"
#include "globals.h"
#include "mainform.h"
#include "messages.h"
#include "picturemenus.h"
#include "projectdb.h"
#include "shopbinding.h"
#include "webeditor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QVariant>

#include <cstdio>
#include <memory>

namespace {

// One page of the sample site; the German or English heading and body are picked by the language
// of the run, and the two-digit groups of the id give the page tree.
struct SamplePage
{
    const char *id;
    const char *german;
    const char *english;
    const char *germanText;
    const char *englishText;
};

// The sample site: a home page, two galleries with sub-pages, a contact page.
const SamplePage kPages[] = {
    {"00", "Willkommen", "Welcome", "Bilder aus den Bergen und vom Meer.", "Pictures from the mountains and the sea."},
    {"01", "Landschaften", "Landscapes", "Eine Auswahl meiner liebsten Landschaften.", "A choice of my favourite landscapes."},
    {"0101", "Berge", "Mountains", "Morgens am Gipfel.", "Morning at the summit."},
    {"0102", "Küste", "Coast", "Abends am Strand.", "Evening on the beach."},
    {"02", "Porträts", "Portraits", "Menschen, die ich getroffen habe.", "People I have met."},
    {"03", "Kontakt", "Contact", "Schreiben Sie mir!", "Write to me!"},
};

// Runs one prepared statement on the open project database, binding the values in order to the "?"
// markers. On failure it prints the SQL to stderr and returns false.
bool exec(const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(dbProjekt());
    q.prepare(sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (q.exec())
        return true;
    std::fprintf(stderr, "helpshots: %s\n", qPrintable(sql));
    return false;
}

// A small landscape: sky, sun, two hills. warm gives an evening picture.
bool writeSamplePicture(const QString &path, bool warm)
{
    // The size is fixed, 480×320, while the pages show the picture at 360×240.
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 320);
    sky.setColorAt(0, warm ? QColor(0xf0, 0x90, 0x50) : QColor(0x60, 0x9c, 0xe0));
    sky.setColorAt(1, warm ? QColor(0xfc, 0xe0, 0xa0) : QColor(0xd8, 0xec, 0xfc));
    p.fillRect(image.rect(), sky);
    p.setBrush(warm ? QColor(0xff, 0xd0, 0x60) : QColor(0xff, 0xf4, 0xc0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(warm ? 330 : 120, warm ? 190 : 80), 34, 34);
    QPainterPath back;
    back.moveTo(0, 240);
    back.cubicTo(120, 120, 220, 150, 300, 200);
    back.cubicTo(380, 250, 430, 170, 480, 190);
    back.lineTo(480, 320);
    back.lineTo(0, 320);
    p.setBrush(warm ? QColor(0x70, 0x50, 0x60) : QColor(0x50, 0x78, 0x60));
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(0, 290);
    front.cubicTo(160, 230, 300, 300, 480, 260);
    front.lineTo(480, 320);
    front.lineTo(0, 320);
    p.setBrush(warm ? QColor(0xd8, 0xb8, 0x80) : QColor(0x38, 0x60, 0x40));
    p.drawPath(front);
    // The painter must be ended before saving so that all drawing has reached the image.
    p.end();
    // Saved as JPEG at quality 85; the result of the save is returned as the success of the whole
    // drawing.
    return image.save(path, "JPEG", 85);
}

// The sample project in folder: the template with the sample pages in the language, its
// export folder inside folder, two pictures on the gallery pages.
bool makeSampleProject(const QString &folder, bool english)
{
    const QString path = folder + QStringLiteral("/beispiel.db");
    // QFile::copy does not overwrite, so an earlier sample database is removed first.
    QFile::remove(path);
    if (!QFile::copy(AppPaths::programFolder() + QStringLiteral("/gvrleer.db"), path))
        return false;
    // The copy is made writable for its owner, since the rows below change it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (!openProjectDb(path))
        return false;
    const QString exportFolder = folder + QStringLiteral("/export/");
    // mkpath creates the export folder and its vok subfolder in one call.
    QDir().mkpath(exportFolder + QStringLiteral("vok"));
    const QString mountains = exportFolder + QStringLiteral("vok/berge.jpg");
    const QString coast = exportFolder + QStringLiteral("vok/kueste.jpg");
    if (!writeSamplePicture(mountains, false) || !writeSamplePicture(coast, true))
        return false;

    // The template's own pages are cleared so that only the sample pages remain. From here on,
    // each step is chained with &&, so after the first failure the later statements are not run at
    // all.
    bool ok = exec(QStringLiteral("DELETE FROM Seite"));
    for (const SamplePage &page : kPages) {
        const QString heading = QString::fromUtf8(english ? page.english : page.german);
        QString html = QStringLiteral("<h3 style=\"font-size:16pt;\" id=\"ueberschrift\">%1</h3>\r\n<div>%2</div>")
                           .arg(heading, QString::fromUtf8(english ? page.englishText : page.germanText));
        const QString id = QString::fromLatin1(page.id);
        // Pictures go on the home page and the two sub-pages; only 0102 gets the evening picture.
        // The source is a file URL of the local picture.
        if (id == QLatin1String("0101") || id == QLatin1String("0102") || id == QLatin1String("00"))
            html += QStringLiteral("\r\n<p><img src=\"%1\" width=\"360\" height=\"240\" alt=\"%2\"></p>")
                        .arg(QUrl::fromLocalFile(id == QLatin1String("0102") ? coast : mountains).toString(), heading);
        // Every sample page gets the same fixed values for page type, file name pattern and
        // expanded state.
        ok = ok && exec(QStringLiteral("INSERT INTO Seite (id, \"Überschrift\", html, \"seitentyp-id\", dateiname, expanded) "
                                       "VALUES (?, ?, ?, 1, '*.htm', 1)"),
                        {id, heading, html});
    }
    ok = ok && exec(QStringLiteral("UPDATE Einstellungen SET Wert = ? WHERE Einstellung = 'Exportpfad'"), {exportFolder});
    ok = ok && exec(QStringLiteral("UPDATE Einstellungen SET Wert = ? WHERE Einstellung = 'Titel'"),
                    {english ? QStringLiteral("My pictures") : QStringLiteral("Meine Bilder")});
    // The window later opens on this stored page, Berge, so its picture shows in the editor.
    ok = ok && exec(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES ('LastActivePage', '0101')"));
    ok = ok && exec(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES ('FTPServer', 'ftp.example.com')"));
    ok = ok && exec(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES ('FTPUser', 'meinname')"));
    // The site header of the sample, in the pictures' language.
    ok = ok && exec(QStringLiteral("INSERT INTO Einstellungen (Einstellung, Wert) VALUES ('KopfHTML', ?)"),
                    {QStringLiteral("<font face='[gvr:Schriftart]'><div align=center>%1</div></font>")
                         .arg(english ? QStringLiteral("Pictures from the mountains and the sea")
                                      : QStringLiteral("Bilder aus den Bergen und vom Meer"))});
    return ok;
}

// Serves events for ms milliseconds, so that layouts, the editor and timers settle.
void settle(int ms)
{
    // Each round handles pending events for up to 20 ms and then sleeps 5 ms, until the given time
    // is up.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

class Shooter
{
public:
    // The output folder is created when the shooter is built, so each shot can write straight into
    // it.
    Shooter(const QString &folder) : m_folder(folder) { QDir().mkpath(folder); }

    // Brings the widget forward, lets events run for 400 ms, then saves the widget's own rendering
    // as name.png in the output folder. Each written path is printed to stdout.
    bool shoot(QWidget *w, const QString &name)
    {
        w->raise();
        settle(400);
        const QString file = m_folder + u'/' + name + QStringLiteral(".png");
        if (!w->grab().save(file, "PNG")) {
            std::fprintf(stderr, "helpshots: cannot write %s\n", qPrintable(file));
            return false;
        }
        std::printf("%s\n", qPrintable(file));
        return true;
    }

private:
    QString m_folder;
};

bool shootLanguage(const QString &language, const QString &outFolder, const QString &work)
{
    // Only "ENG" selects English; any other code means German.
    const bool english = language == QLatin1String("ENG");
    if (!makeSampleProject(work, english))
        return false;
    Shooter shots(outFolder);
    bool ok = true;

    auto *editor = new WebEditor;
    auto w = std::make_unique<Mainform>(editor, editor->widget());
    w->resize(1100, 720);
    w->show();
    // The editor must be ready and the settings loaded before the language switch and the page
    // loading below.
    if (!editor->waitUntilReady() || !w->einstellungenladen(nullptr))
        return false;
    // The global language is set before the click handler runs.
    AktSprache = language;
    if (english)
        w->eng_Click();
    else
        w->GER_Click();
    // The page tree is built and the stored page loaded; 1.5 s lets the editor render it.
    w->ZeigeStruktur();
    w->loadCurrentPage();
    settle(1500);
    // The pictures show the export folder a new project proposes, not the scratch folder.
    const QString shownExportFolder = QStringLiteral("~/Galvora/export/");
    w->tbpfadexport->setText(shownExportFolder);

    const QStringList tabNames{QStringLiteral("editor"),  QStringLiteral("html"),     QStringLiteral("seite"),
                               QStringLiteral("layout"),  QStringLiteral("export"),   QStringLiteral("sonstiges"),
                               QStringLiteral("imode")};
    // The names pair with the tab indexes in order; the loop stops at whichever list is shorter.
    for (int i = 0; i < tabNames.size() && i < w->tabHtml->count(); ++i) {
        w->tabHtml->setCurrentIndex(i);
        // shoot comes before && ok, so every tab is still photographed after an earlier failure.
        ok = shots.shoot(w.get(), QStringLiteral("haupt-") + tabNames.at(i)) && ok;
    }
    w->tabHtml->setCurrentIndex(0);
    // Tree tab 1 holds the header area; the tree is switched back to tab 0 afterwards.
    w->TabTree->setCurrentIndex(1);
    ok = shots.shoot(w.get(), QStringLiteral("haupt-kopfbereich")) && ok;
    w->TabTree->setCurrentIndex(0);
    settle(500);

    {
        // This menu entry opens the picture import window; if no window results, that picture is
        // skipped.
        w->pictureMenus()->voksub_Click(2);
        if (FrmFileScan *scan = w->pictureMenus()->importWindow()) {
            scan->show();
            ok = shots.shoot(scan, QStringLiteral("bilder-einfuegen")) && ok;
            scan->close();
        }
    }
    {
        frmHTMLExport::SettingsSource source;
        Mainform *main = w.get();
        // The lambda holds a raw pointer to the main window, which lives longer than the dialog
        // built in this block.
        source.settings = [main] { return main->siteSettings(); };
        frmHTMLExport exportWindow(w.get(), source);
        exportWindow.show();
        ok = shots.shoot(&exportWindow, QStringLiteral("export")) && ok;
        exportWindow.close();
    }
    {
        frmimode::SettingsSource source;
        Mainform *main = w.get();
        source.settings = [main] { return main->siteSettings(); };
        frmimode imodeWindow(w.get(), source);
        imodeWindow.show();
        ok = shots.shoot(&imodeWindow, QStringLiteral("imode")) && ok;
        imodeWindow.close();
    }
    {
        w->shop()->mnuShop_Click();
        if (frmgvrshop *shop = w->shop()->shopWindow()) {
            ok = shots.shoot(shop, QStringLiteral("shop")) && ok;
            // The shop window belongs to the shop binding, so it is only hidden, not destroyed.
            shop->hide();
        }
    }
    {
        FrmAssistent wizard(*w);
        wizard.tbexportpfad->setText(shownExportFolder);
        wizard.show();
        for (int i = 0; i < wizard.TabAssistent->count(); ++i) {
            wizard.TabAssistent->setCurrentIndex(i);
            // File names count the wizard pages from 1.
            ok = shots.shoot(&wizard, QStringLiteral("assistent-%1").arg(i + 1)) && ok;
        }
        wizard.hide();
    }
    // Cleared so that no page counts as changed while the main window is destroyed.
    w->SeiteGeaendert = false;
    // The window goes before the project database is closed.
    w.reset();
    closeProjectDb();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // The temporary folder and everything in it are removed when main returns.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // Never the user's own settings: the sample project, the INI file and the registry live
    // in a scratch folder.
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    // Application attributes like this one must be set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: helpshots DATA-FOLDER (the source's data/, holding hilfe/ and help/)\n");
        return 2;
    }
    const QString data = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // Boxes answer No without showing: nothing in the sample is saved on the way.
    FakePrompter prompter;
    prompter.defaultAnswer = MsgBox::No;
    // The language database must be open before any window is built.
    if (!OpenLanguageDb()) {
        std::fprintf(stderr, "helpshots: the language database cannot be opened\n");
        return 1;
    }
    // German runs first and English second in the same scratch folder; the sample project is
    // rebuilt for each. English still runs if German failed, and the exit code is 1 if either
    // failed.
    bool ok = shootLanguage(QStringLiteral("GER"), data + QStringLiteral("/hilfe/img"), home.path());
    ok = shootLanguage(QStringLiteral("ENG"), data + QStringLiteral("/help/img"), home.path()) && ok;
    return ok ? 0 : 1;
}
