/*
 * Builds the i-mode export dialog: a head preview, a status line, a hidden progress bar, buttons
 * to run the export, preview it and close, and an FtpTab below that writes into the same status
 * label and bar. Settings come from the SettingsSource callbacks where given, otherwise from the
 * project database at each call. An export run and an FTP step exclude each other through m_job
 * and m_ftpRunning, and while either is going the dialog will not close. zeigen shows the dialog
 * modally only when Form_Load found a project.
 */
#include "frmimode.h"

#include "apppaths.h"
#include "exportfolder.h"
#include "exportmessages.h"
#include "ftptab.h"
#include "globals.h"
#include "helpkey.h"
#include "setlanguage.h"
#include "imodeheadpicture.h"
#include "imodejob.h"
#include "imodelogo.h"
#include "imodepreview.h"
#include "messages.h"
#include "projectdb.h"
#include "shell.h"
#include "uilanguage.h"

#include <QCloseEvent>
#include <QScreen>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMsgPreviewMissing = 370;
constexpr int kMsgPreviewFailed = 371;

// 15 twips are one pixel.
constexpr int px(int twips) { return twips / 15; }

} // namespace

frmimode::frmimode(QWidget *parent, SettingsSource source) : QDialog(parent), m_source(std::move(source))
{
    setObjectName(QStringLiteral("frmimode"));
    setWindowTitle(QStringLiteral("i-mode Export"));

    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // 2895 by 495 twips make a minimum of 193 by 33 pixels; with auto-default off, a focused
        // button does not take Enter from the default one.
        b->setMinimumSize(px(2895), px(495));
        b->setAutoDefault(false);
        return b;
    };
    auto label = [this](const QString &name, const QString &caption) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(name);
        return l;
    };
    cbHTML = button(QStringLiteral("cbHTML"), QStringLiteral("&1. i-mode Seiten erstellen"));
    cbHTML->setDefault(true);
    cbvorschau = button(QStringLiteral("cbvorschau"), QStringLiteral("Vorschau lokal"));
    cbschliessen = button(QStringLiteral("cbschließen"), QStringLiteral("&Schließen"));
    Label1 = label(QStringLiteral("Label1"), QStringLiteral("Status: "));
    labelSeite = label(QStringLiteral("labelSeite"), QStringLiteral(" --"));
    labelSeite->setTextFormat(Qt::PlainText); // page headings are shown as written
    labelSeite->setWordWrap(true);
    labelSeite->setMinimumWidth(px(4500));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // Shown only while a run goes; the run's started signal sets its maximum.
    ProgressBar1->setVisible(false);
    Label9 = label(QStringLiteral("Label9"), QStringLiteral("Seitenkopf:"));
    Image1 = label(QStringLiteral("Image1"), QString());
    Image1->setTextFormat(Qt::PlainText);
    Image1->setWordWrap(true);
    Image1->setTextFormat(Qt::PlainText); // a refusal names the file as it is

    // The tab reports into labelSeite and ProgressBar1 and asks currentSettings at each step, so
    // it works with the settings as they are then.
    ftp = new FtpTab(FtpSiteKind::IMode, labelSeite, ProgressBar1, [this] { return currentSettings(); }, this);

    // Status and progress on the left, the buttons on the right, the FTP tab below.
    auto *left = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->addWidget(Label9);
    top->addWidget(Image1);
    top->addStretch(1);
    left->addLayout(top);
    auto *status = new QHBoxLayout;
    status->addWidget(Label1, 0, Qt::AlignTop);
    status->addWidget(labelSeite, 1);
    left->addLayout(status);
    left->addWidget(ProgressBar1);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(cbHTML);
    right->addWidget(cbvorschau);
    right->addStretch(1);
    right->addWidget(cbschliessen);
    auto *upper = new QHBoxLayout;
    upper->addLayout(left, 1);
    upper->addLayout(right);
    auto *main = new QVBoxLayout(this);
    main->addLayout(upper);
    main->addWidget(ftp, 1);
    // 640 by 486 pixels to start; showEvent shrinks the dialog to the screen.
    resize(px(9600), px(7300));

    connect(cbHTML, &QPushButton::clicked, this, &frmimode::cbHTML_Click);
    connect(cbvorschau, &QPushButton::clicked, this, &frmimode::cbvorschau_Click);
    connect(cbschliessen, &QPushButton::clicked, this, &frmimode::cbschliessen_Click);
    connect(ftp, &FtpTab::runningChanged, this, &frmimode::setFtpRunning);
    installHelpKey(this);
    if (dbLanguage().isValid())
        Setlanguage(this);

    // Run here so that isLoaded is known before zeigen decides whether to show the window.
    Form_Load();
}

frmimode::~frmimode() = default;

void frmimode::zeigen(QWidget *parent, SettingsSource source)
{
    frmimode window(parent, std::move(source));
    // Without a project, Form_Load has already given its message, and the window is destroyed
    // unshown.
    if (window.isLoaded())
        window.exec();
}

void frmimode::showEvent(QShowEvent *event)
{
    // Never larger than the screen's free area, and wholly on it: every button stays reachable.
    if (QScreen *on = screen()) {
        const QRect available = on->availableGeometry();
        const QSize frame = frameGeometry().size() - size();
        // The frame's extra size is taken off the free area; the room is never set below the
        // minimum size.
        const QSize room = (available.size() - frame).expandedTo(minimumSize());
        if (width() > room.width() || height() > room.height())
            resize(size().boundedTo(room));
        const QRect placed = frameGeometry();
        // With a free area from x 0 to 1279 and a frame 656 wide, the left edge is clamped into 0
        // to 624; std::max keeps the range valid when the frame is wider than the area, pinning it
        // to the left edge.
        const QPoint inside(std::clamp(placed.left(), available.left(), std::max(available.left(), available.right() + 1 - placed.width())),
                            std::clamp(placed.top(), available.top(), std::max(available.top(), available.bottom() + 1 - placed.height())));
        if (inside != placed.topLeft())
            move(inside);
    }
    QDialog::showEvent(event);
}

void frmimode::Form_Load()
{
    // Without a valid project and a project path, cbHTML_Click refuses to run and zeigen does not
    // show the dialog.
    m_loaded = dbProjekt().isValid() && !dbProjektPfad().isEmpty();
    if (!m_loaded) {
        GetMsg(24, AktSprache.trimmed());
        return;
    }
    showHead(currentSettings());
}

void frmimode::showHead(const SiteSettings &s)
{
    // The head the run puts on the pages: the drawn logo, the text, the chosen picture, or none.
    Image1->clear();
    // Types other than 0, 1 and 2 leave the head empty.
    switch (s.imodeKopfTyp) {
    case 0:
        Image1->setPixmap(QPixmap::fromImage(ImodeLogo::draw(s.imodeKopfText, s.tabellenfarbe, s.menuetextfarbe)));
        break;
    case 1:
        Image1->setText(s.imodeKopfText.trimmed());
        break;
    case 2: {
        // Reduced to the size it is shown at while it is read; one that cannot be read is named.
        const ImodeHeadPicture::Shown head = ImodeHeadPicture::load(s.imodeKopfGif.trimmed());
        if (!head.image.isNull())
            Image1->setPixmap(QPixmap::fromImage(head.image));
        else
            Image1->setText(head.refused);
        break;
    }
    default:
        break;
    }
}

SiteSettings frmimode::currentSettings() const
{
    // The callback wins; without it, the settings are the initial ones overlaid with what the
    // project database holds.
    if (m_source.settings)
        return m_source.settings();
    SiteSettings s = SiteSettings::initial();
    loadSiteSettings(dbProjekt(), s);
    return s;
}

// m_ftpRunning is what cbHTML_Click, the close button, closeEvent and reject check.
void frmimode::setFtpRunning(bool running)
{
    // While the FTP tab works, no run starts and the window stays.
    m_ftpRunning = running;
    for (QPushButton *b : { cbHTML, cbvorschau, cbschliessen })
        b->setEnabled(!running);
}

void frmimode::setRunning(bool running)
{
    for (QPushButton *b : { cbHTML, cbvorschau, cbschliessen })
        b->setEnabled(!running);
    // Nor does an FTP step start during a run.
    ftp->setEnabled(!running);
    ProgressBar1->setVisible(running);
    // The bar starts at 0 on each run; its maximum comes with the job's started signal.
    if (running) {
        ProgressBar1->setMinimum(0);
        ProgressBar1->setValue(0);
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

void frmimode::cbHTML_Click()
{
    // m_job is set only during job.run, which yields to the event loop, so this keeps a second run
    // from starting inside the first.
    if (m_job || m_ftpRunning || !m_loaded)
        return;
    ImodeRequest request;
    request.settings = currentSettings();
    // The new project's folder is made when the first run writes into it; a missing export
    // folder is said, and made or replaced only as the user chooses.
    makeDefaultExportFolder(request.settings.exportpfad);
    if (exportFolderMissing(request.settings.exportpfad)) {
        const std::optional<ExportFolderPreparation> offered = offerMissingExportFolder(request.settings.exportpfad);
        if (!offered)
            return;
        request.settings.exportpfad = offered->folder;
        // The chosen folder is handed back through the callback, so the owner keeps it too.
        if (m_source.setExportFolder)
            m_source.setExportFolder(offered->folder);
    }
    if (m_source.logo)
        request.logo = m_source.logo();
    ImodeExportJob job(request);
    // m_job points at this stack object and is cleared before the object goes out of scope.
    m_job = &job;
    setRunning(true);
    // At least 1, so an empty run does not leave a bar with maximum 0, which Qt draws as busy.
    connect(&job, &ImodeExportJob::started, this, [this](int count) { ProgressBar1->setMaximum(qMax(count, 1)); });
    connect(&job, &ImodeExportJob::pageStarted, this, [this](int index, int, const QString &text) {
        ProgressBar1->setValue(index);
        labelSeite->setText(text);
    });
    // Each yield processes pending events for at most 50 milliseconds, so the dialog repaints and
    // stays responsive during the run.
    job.setYield([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); });
    const ExportResult result = job.run();
    m_job = nullptr;
    setRunning(false);

    labelSeite->setText(result.outcome == ExportResult::Completed ? uiText(QStringLiteral("Fertig!"), QStringLiteral("Done!"))
                                                                  : result.statusText());
    // Kept for cbvorschau_Click, which uses it instead of working out the home file.
    if (!result.startPageFile.isEmpty())
        HomepageDatei = QFileInfo(result.startPageFile).fileName();
    // The run may change the base URL; the owner learns of it only when it differs and a setter is
    // given.
    if (result.basisUrl != request.settings.basisUrl && m_source.setBasisUrl)
        m_source.setBasisUrl(result.basisUrl);
    reportExportResult(result);
    // After a run, Enter closes the dialog.
    cbschliessen->setDefault(true);
    emit exportFinished(result);
    // A missing folder closes the dialog, after the result has been reported and signalled.
    if (result.outcome == ExportResult::FolderMissing)
        done(QDialog::Rejected);
}

void frmimode::cbvorschau_Click()
{
    // Before a run of this opening the home page's file is worked out as the run names it.
    const QString home = HomepageDatei.isEmpty() ? imodeHomeFileName() : HomepageDatei;
    const ImodePreview preview = prepareImodePreview(currentSettings().exportpfad, home);
    // A missing viewer page is checked first, so an error alongside it gets the missing-page
    // message.
    if (preview.viewerPage.isEmpty()) {
        GetMsg(kMsgPreviewMissing, AktSprache.trimmed(), preview.error, QStringLiteral("Z"));
        return;
    }
    if (!preview.error.isEmpty()) {
        GetMsg(kMsgPreviewFailed, AktSprache.trimmed(), preview.error, QStringLiteral("R"));
        return;
    }
    shell().open(preview.viewerPage);
}

void frmimode::cbschliessen_Click()
{
    // Escape goes through reject and the title bar through closeEvent; all three ways out check
    // the same two flags.
    if (!m_job && !m_ftpRunning)
        done(QDialog::Rejected);
}

void frmimode::closeEvent(QCloseEvent *event)
{
    // The window stays while a run or an FTP step is going.
    if (m_job || m_ftpRunning) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void frmimode::reject()
{
    if (!m_job && !m_ftpRunning)
        QDialog::reject();
}
