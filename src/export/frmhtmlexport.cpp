/*
 * Builds the "HTML - Export" dialog and runs an export from it. The constructor lays out the
 * header editor, status line, mode options, buttons and FTP tab, then Form_Load fills the header
 * from the KopfHTML setting, or marks the window unloaded when no project is open. cbHTML_Click
 * turns the current settings, the header text and the chosen mode into an ExportRequest and runs
 * ExportJob synchronously, pumping events through the job's yield hook. It then reports the result
 * and hands changed values back through SettingsSource. m_job is non-null only during that call;
 * starting, closing and rejecting all check it and the FTP tab's running state. The hidden label
 * Lblseitenvorschauid holds "#" for a whole-site run; any other text is taken as the ID of a
 * single page written to the preview folder.
 */
#include "frmhtmlexport.h"

#include "clock.h"
#include "exportjob.h"
#include "colours.h"
#include "exportfolder.h"
#include "exportmessages.h"
#include "ftptab.h"
#include "globals.h"
#include "help.h"
#include "helpkey.h"
#include "readablecolours.h"
#include "htmleditor.h"
#include "messages.h"
#include "setlanguage.h"
#include "preview.h"
#include "projectdb.h"
#include "prompter.h"
#include "shell.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#ifdef GALVORA_HAVE_WEBEDITOR
#include "webeditor.h"
#endif

namespace {

// A function-local static holds the installed factory, so setHeaderEditorFactory can replace it
// before any window is built; an empty function means none is installed.
frmHTMLExport::HeaderEditorFactory &factory()
{
    static frmHTMLExport::HeaderEditorFactory f;
    return f;
}

// An installed factory takes precedence; otherwise the web editor is made when it is compiled in,
// else no editor at all. In that case *view stays nullptr and the constructor puts a placeholder
// widget in its place.
HtmlEditor *makeHeaderEditor(QWidget *parent, QWidget **view)
{
    *view = nullptr;
    if (factory())
        return factory()(parent, view);
#ifdef GALVORA_HAVE_WEBEDITOR
    auto *editor = new WebEditor(parent);
    *view = editor->widget();
    return editor;
#else
    return nullptr;
#endif
}

// 15 twips are one pixel.
constexpr int px(int twips) { return twips / 15; }

} // namespace

// Only windows constructed afterwards see the new factory, because the editor is made once in the
// constructor.
void frmHTMLExport::setHeaderEditorFactory(HeaderEditorFactory f) { factory() = std::move(f); }

frmHTMLExport::frmHTMLExport(QWidget *parent, SettingsSource source) : QDialog(parent), m_source(std::move(source))
{
    setObjectName(QStringLiteral("frmHTMLExport"));
    setWindowTitle(QStringLiteral("HTML - Export"));

    Label9 = new QLabel(QStringLiteral("Seitenkopf:"), this);
    Label9->setObjectName(QStringLiteral("Label9"));
    // When there is no editor view, an empty widget fills the slot, so the naming, sizing, layout
    // and installTabLeavesView calls below always get a non-null DHTMLKopf.
    m_kopf = makeHeaderEditor(this, &DHTMLKopf);
    if (!DHTMLKopf)
        DHTMLKopf = new QWidget(this);
    DHTMLKopf->setObjectName(QStringLiteral("DHTMLKopf"));
    // With integer division, px(9255) is 617 and px(1695) is 113 pixels.
    DHTMLKopf->setMinimumSize(px(9255), px(1695));

    Lblseitenvorschauid = new QLabel(QStringLiteral("#"), this);
    Lblseitenvorschauid->setObjectName(QStringLiteral("Lblseitenvorschauid"));
    // The hidden text is the run mode: "#" means the whole site, anything else is a page ID for a
    // single-page run.
    Lblseitenvorschauid->setVisible(false);
    Label1 = new QLabel(QStringLiteral("Status: "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    labelSeite = new QLabel(QStringLiteral(" --"), this);
    labelSeite->setObjectName(QStringLiteral("labelSeite"));
    labelSeite->setWordWrap(true);
    labelSeite->setTextFormat(Qt::PlainText); // page headings are shown as written
    labelSeite->setMinimumWidth(px(5055));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // Shown only while a run goes; setRunning switches it.
    ProgressBar1->setVisible(false);

    OpAlle = new QRadioButton(QStringLiteral("alle Seiten erstellen"), this);
    OpAlle->setObjectName(QStringLiteral("OpAlle"));
    OpAlle->setChecked(true);
    opneue = new QRadioButton(QStringLiteral("nur neue Seiten erstellen"), this);
    opneue->setObjectName(QStringLiteral("opneue"));

    // With autoDefault off, Enter triggers only the explicit default button, cbHTML here and
    // cbschliessen after a run, not whichever button has focus.
    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setMinimumSize(px(2055), px(495));
        b->setAutoDefault(false);
        return b;
    };
    cbHTML = button(QStringLiteral("cbHTML"), QStringLiteral("&1. HTML-Seiten erstellen"));
    makeImportantButton(cbHTML);
    cbHTML->setDefault(true);
    cbvorschau = button(QStringLiteral("cbvorschau"), QStringLiteral("Vorschau lokal"));
    cbabbrechen = button(QStringLiteral("cbabbrechen"), QStringLiteral("Abbrechen"));
    // Visible only during a run, through setRunning.
    cbabbrechen->setVisible(false);
    cbhilfe = button(QStringLiteral("cbhilfe"), QStringLiteral("Hilfe"));
    cbschliessen = button(QStringLiteral("cbschließen"), QStringLiteral("&Schließen"));

    // Layout: header editor on top; status and progress on the left, options and buttons on the right.
    auto *left = new QVBoxLayout;
    auto *status = new QHBoxLayout;
    status->addWidget(Label1, 0, Qt::AlignTop);
    status->addWidget(labelSeite, 1);
    left->addLayout(status);
    left->addWidget(ProgressBar1);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(OpAlle);
    right->addWidget(opneue);
    right->addSpacing(8);
    right->addWidget(cbHTML);
    right->addWidget(cbvorschau);
    right->addWidget(cbabbrechen);
    right->addStretch(1);
    right->addWidget(cbhilfe);
    right->addWidget(cbschliessen);
    auto *lower = new QHBoxLayout;
    lower->addLayout(left, 1);
    lower->addLayout(right);
    auto *top = new QHBoxLayout;
    top->addWidget(Label9);
    top->addStretch(1);
    top->addWidget(Lblseitenvorschauid);
    // The FTP tab reports into the same status label and progress bar as the export, and it reads
    // the settings through the callback each time, not once here.
    ftp = new FtpTab(FtpSiteKind::Site, labelSeite, ProgressBar1, [this] { return currentSettings(); }, this);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(DHTMLKopf, 1);
    main->addLayout(lower);
    main->addWidget(ftp, 1);
    // 9570 twips give 638 pixels of width; 8385 twips give 559, halved to 279 pixels of height.
    resize(px(9570), px(8385) / 2);

    connect(cbHTML, &QPushButton::clicked, this, &frmHTMLExport::cbHTML_Click);
    connect(cbvorschau, &QPushButton::clicked, this, &frmHTMLExport::cbvorschau_Click);
    connect(cbhilfe, &QPushButton::clicked, this, &frmHTMLExport::cbhilfe_Click);
    connect(cbschliessen, &QPushButton::clicked, this, &frmHTMLExport::cbschliessen_Click);
    connect(cbabbrechen, &QPushButton::clicked, this, &frmHTMLExport::cbabbrechen_Click);
    // While the FTP tab works, no export starts and the window stays.
    connect(ftp, &FtpTab::runningChanged, this, [this](bool running) {
        for (QWidget *w : { static_cast<QWidget *>(cbHTML), static_cast<QWidget *>(cbvorschau),
                            static_cast<QWidget *>(cbschliessen) })
            w->setEnabled(!running);
    });
    // The window's texts are translated only when a language database is open.
    if (dbLanguage().isValid())
        Setlanguage(this);
    installHelpKey(this);
    installTabLeavesView(DHTMLKopf);
    // Escape closes the window also while the header editor has the focus, which takes the
    // key itself.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    // reject() refuses while an export or FTP run goes, so Escape does nothing then.
    connect(escape, &QShortcut::activated, this, &frmHTMLExport::reject);

    // Runs last, so every control and the FTP tab already exist; it may leave m_loaded false.
    Form_Load();
}

frmHTMLExport::~frmHTMLExport() = default;

// A stack dialog: when loading failed, message 24 has been shown and nothing opens; "#" selects
// whole-site runs, and exec blocks until the window closes.
void frmHTMLExport::zeigen(QWidget *parent, SettingsSource source)
{
    frmHTMLExport window(parent, std::move(source));
    if (!window.isLoaded())
        return;
    window.Lblseitenvorschauid->setText(QStringLiteral("#"));
    window.exec();
}

void frmHTMLExport::Form_Load()
{
    // Both a valid project database and a project path are needed; otherwise m_loaded stays false,
    // which makes zeigen return and cbHTML_Click refuse.
    if (!dbProjekt().isValid() || dbProjektPfad().isEmpty()) {
        GetMsg(24, AktSprache.trimmed());
        m_loaded = false;
        return;
    }
    m_loaded = true;
    const QString header = readSetting(QStringLiteral("KopfHTML")).value_or(defaultHeaderHtml());
    if (m_kopf) {
        // The header goes in only after the new document is loaded: the loop polls every 10 ms
        // while serving events, and after 20000 ms it sets the header anyway.
        m_kopf->NewDocument();
        // The editor loads its empty document; a time limit keeps a stuck engine from hanging the window.
        const qint64 start = appClock().monotonicMs();
        while (m_kopf->Busy() && appClock().monotonicMs() - start < 20000)
            appClock().waitServingEvents(10);
        m_kopf->setBodyInnerHTML(header);
    }
    farbenaktualisieren();
}

// The source's callback wins; otherwise the initial settings are overlaid with those stored in the
// project.
SiteSettings frmHTMLExport::currentSettings() const
{
    if (m_source.settings)
        return m_source.settings();
    SiteSettings s = SiteSettings::initial();
    loadSiteSettings(dbProjekt(), s);
    return s;
}

// Does nothing without an editor; each colour gets a '#' put before the value bareColour returns.
void frmHTMLExport::farbenaktualisieren()
{
    if (!m_kopf)
        return;
    const SiteSettings s = currentSettings();
    m_kopf->setDisplayColors(QLatin1Char('#') + bareColour(s.tabellenfarbe), QLatin1Char('#') + bareColour(s.menuetextfarbe));
}

void frmHTMLExport::setRunning(bool running)
{
    for (QWidget *w : { static_cast<QWidget *>(cbHTML), static_cast<QWidget *>(cbvorschau),
                        static_cast<QWidget *>(cbschliessen), static_cast<QWidget *>(OpAlle),
                        static_cast<QWidget *>(opneue) })
        w->setEnabled(!running);
    cbabbrechen->setVisible(running);
    ftp->setEnabled(!running);
    ProgressBar1->setVisible(running);
    // The maximum comes from the job's started signal; here only the start and the value are
    // reset.
    if (running) {
        ProgressBar1->setMinimum(0);
        ProgressBar1->setValue(0);
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

void frmHTMLExport::cbHTML_Click()
{
    // The run pumps events, so without this guard a second click during a run, or a click after a
    // failed load, would start a run.
    if (m_job || !m_loaded)
        return;
    SiteSettings settings = currentSettings();
    const bool wholeSiteRun = Lblseitenvorschauid->text() == QLatin1String("#");
    // A view of the project writes no site: refused before any folder or file is made.
    if (wholeSiteRun && projectReadOnly()) {
        plainMessageBox(readOnlyRefusalText(), MsgBox::Exclamation);
        return;
    }
    // The new project's folder is made when the first run writes into it (a failure is the run's
    // own: the folder cannot be opened). A missing export folder is said, and made or replaced
    // only as the user chooses.
    if (wholeSiteRun)
        makeDefaultExportFolder(settings.exportpfad);
    // When the user declines the offer, nothing runs; a chosen folder replaces the setting for
    // this run and is handed back to the source.
    if (wholeSiteRun && exportFolderMissing(settings.exportpfad)) {
        const std::optional<ExportFolderPreparation> offered = offerMissingExportFolder(settings.exportpfad);
        if (!offered)
            return;
        settings.exportpfad = offered->folder;
        if (m_source.setExportFolder)
            m_source.setExportFolder(offered->folder);
    }
    // Without an editor, the stored header (or the default) is exported unchanged.
    const QString header = m_kopf ? m_kopf->bodyInnerHTML() : readSetting(QStringLiteral("KopfHTML")).value_or(defaultHeaderHtml());
    const bool wholeSite = wholeSiteRun;
    // A single page whenever the label is not "#"; otherwise opneue picks ChangedPages and OpAlle
    // picks WholeSite.
    ExportRequest request = ExportRequest::fromSettings(
        settings, header,
        !wholeSite ? ExportRequest::Mode::SinglePage
                   : (opneue->isChecked() ? ExportRequest::Mode::ChangedPages : ExportRequest::Mode::WholeSite));
    if (m_source.namenszusatz)
        request.namenszusatz = m_source.namenszusatz();
    // A single page goes into the preview folder, which is made first, and the page is chosen by
    // the label's ID.
    if (!wholeSite) {
        request.pageId = Lblseitenvorschauid->text();
        request.exportFolder = previewFolder();
        QDir().mkpath(request.exportFolder);
    }

    // The job lives on the stack for the duration of run(); m_job is cleared right after, so
    // cancel, close and reject never reach a destroyed job.
    ExportJob job(request);
    m_job = &job;
    setRunning(true);
    // qMax keeps the maximum at least 1: with zero pages, minimum and maximum would both be 0,
    // which QProgressBar shows as a busy indicator.
    connect(&job, &ExportJob::started, this, [this](int count) { ProgressBar1->setMaximum(qMax(count, 1)); });
    connect(&job, &ExportJob::pageStarted, this, [this](int index, int, const QString &text) {
        ProgressBar1->setValue(index);
        labelSeite->setText(text);
    });
    // Events are served for up to 50 ms at each yield, so the window repaints and an "Abbrechen"
    // click reaches cancel() during the synchronous run.
    job.setYield([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); });
    const ExportResult result = job.run();
    m_job = nullptr;
    setRunning(false);

    labelSeite->setText(result.statusText());
    // Only whole-site runs set the start page, so "Vorschau lokal" opens the exported site and not
    // a preview page.
    if (!result.startPageFile.isEmpty() && wholeSite)
        m_startPage = result.startPageFile;
    // The base URL is handed back only when the run changed it and a receiver exists.
    if (result.basisUrl != settings.basisUrl && m_source.setBasisUrl)
        m_source.setBasisUrl(result.basisUrl);
    // A single-page run opens its first written file.
    if (!wholeSite && !result.writtenFiles.isEmpty())
        shell().open(result.writtenFiles.first());
    // Messages are shown before exportFinished is emitted, as the signal promises.
    reportExportResult(result);
    cbschliessen->setDefault(true);
    emit exportFinished(result);
    // The window closes after a missing folder or after any single-page run; after a whole-site
    // run it stays open.
    if (result.outcome == ExportResult::FolderMissing || !wholeSite)
        done(QDialog::Rejected);
}

void frmHTMLExport::cbvorschau_Click()
{
    // The start page is remembered from this window's last whole-site run that wrote it.
    if (!m_startPage.isEmpty()) {
        shell().open(m_startPage);
        return;
    }
    // No run of this window wrote the home page yet: the export folder itself.
    shell().open(currentSettings().exportpfad);
}

void frmHTMLExport::cbhilfe_Click()
{
    // The window's own page; the main window's area page stays as it was.
    ShowHelp(objectName());
}

void frmHTMLExport::cbschliessen_Click()
{
    // Closing is refused while an export or FTP run goes.
    if (!m_job && !ftp->isRunning())
        done(QDialog::Rejected);
}

void frmHTMLExport::cbabbrechen_Click()
{
    // Without a running job, the click does nothing.
    if (m_job)
        m_job->cancel();
}

void frmHTMLExport::closeEvent(QCloseEvent *event)
{
    // The window stays while a run is going.
    if (m_job || ftp->isRunning()) {
        // Ignoring the event keeps the window open while a run goes.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void frmHTMLExport::reject()
{
    // Rejecting does nothing while a run goes.
    if (!m_job && !ftp->isRunning())
        QDialog::reject();
}
