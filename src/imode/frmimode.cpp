#include "frmimode.h"

#include "apppaths.h"
#include "exportmessages.h"
#include "globals.h"
#include "imodejob.h"
#include "imodepreview.h"
#include "messages.h"
#include "projectdb.h"
#include "shell.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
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
    setWindowTitle(QStringLiteral("i-mode Export - Test"));

    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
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
    cbftpverbindung = button(QStringLiteral("cbftpverbindung"), QStringLiteral("&2. Verbindung zu FTP-Server herstellen"));
    cbftp = button(QStringLiteral("cbftp"), QStringLiteral("&3. Dateien übertragen"));
    cbftploeschen = button(QStringLiteral("cbftplöschen"), QStringLiteral("Markierte Dateien löschen"));
    cbzusaetzlichftp = button(QStringLiteral("cbzusätzlichftp"), QStringLiteral("zusätzliche Datei übertragen"));
    cbvorschau = button(QStringLiteral("cbvorschau"), QStringLiteral("Vorschau lokal"));
    cbschliessen = button(QStringLiteral("cbschließen"), QStringLiteral("&Schließen"));
    // The upload buttons belong to the FTP publishing; until it is part of the program they
    // stay disabled.
    for (QPushButton *b : { cbftpverbindung, cbftp, cbftploeschen, cbzusaetzlichftp })
        b->setEnabled(false);

    tabFTP = new QTabWidget(this);
    tabFTP->setObjectName(QStringLiteral("tabFTP"));
    const QString note = QStringLiteral("Hinweis: Markierte Dateien konnten den aktuellen Seiten nicht zugeordnet werden.");
    for (int i = 0; i < 2; ++i) {
        auto *page = new QWidget(tabFTP);
        auto *v = new QVBoxLayout(page);
        auto *list = new QListWidget(page);
        list->setObjectName(i == 0 ? QStringLiteral("ListFTPvok") : QStringLiteral("ListFTPHTML"));
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        auto *hint = new QLabel(note, page);
        hint->setObjectName(QStringLiteral("Label8"));
        hint->setProperty("index", i);
        hint->setWordWrap(true);
        v->addWidget(list, 1);
        v->addWidget(hint);
        Label8 << hint;
        (i == 0 ? ListFTPvok : ListFTPHTML) = list;
        tabFTP->addTab(page, i == 0 ? QStringLiteral("Bildverzeichnis") : QStringLiteral(" HTML-Verzeichnis"));
    }
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("FTP-Verzeichnis:"));
    Labelftpverzeichnis = label(QStringLiteral("Labelftpverzeichnis"), QStringLiteral(" --"));
    Label1 = label(QStringLiteral("Label1"), QStringLiteral("Status: "));
    labelSeite = label(QStringLiteral("labelSeite"), QStringLiteral(" --"));
    labelSeite->setTextFormat(Qt::PlainText); // page headings are shown as written
    labelSeite->setWordWrap(true);
    labelSeite->setMinimumWidth(px(4500));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    Label9 = label(QStringLiteral("Label9"), QStringLiteral("Seitenkopf:"));
    Image1 = label(QStringLiteral("Image1"), QString());
    Image1->setPixmap(QPixmap(AppPaths::programFolder() + QStringLiteral("/gvrbanner.gif")));

    // Status, progress and the server lists on the left; the buttons on the right.
    auto *left = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addWidget(Label9);
    top->addStretch(1);
    left->addLayout(top);
    auto *status = new QHBoxLayout;
    status->addWidget(Label1, 0, Qt::AlignTop);
    status->addWidget(labelSeite, 1);
    left->addLayout(status);
    left->addWidget(ProgressBar1);
    auto *folder = new QHBoxLayout;
    folder->addWidget(Label2);
    folder->addWidget(Labelftpverzeichnis, 1);
    left->addLayout(folder);
    left->addWidget(tabFTP, 1);
    auto *right = new QVBoxLayout;
    for (QPushButton *b : { cbHTML, cbftpverbindung, cbftp, cbvorschau })
        right->addWidget(b);
    right->addSpacing(12);
    right->addWidget(cbftploeschen);
    right->addWidget(cbzusaetzlichftp);
    right->addStretch(1);
    right->addWidget(cbschliessen);
    auto *main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right);
    resize(px(9600), px(6300));

    connect(cbHTML, &QPushButton::clicked, this, &frmimode::cbHTML_Click);
    connect(cbvorschau, &QPushButton::clicked, this, &frmimode::cbvorschau_Click);
    connect(cbschliessen, &QPushButton::clicked, this, &frmimode::cbschliessen_Click);

    Form_Load();
}

frmimode::~frmimode() = default;

void frmimode::zeigen(QWidget *parent, SettingsSource source)
{
    frmimode window(parent, std::move(source));
    if (window.isLoaded())
        window.exec();
}

void frmimode::Form_Load()
{
    m_loaded = dbProjekt().isValid() && !dbProjektPfad().isEmpty();
    if (!m_loaded)
        GetMsg(24, AktSprache.trimmed());
}

SiteSettings frmimode::currentSettings() const
{
    if (m_source.settings)
        return m_source.settings();
    SiteSettings s = SiteSettings::initial();
    loadSiteSettings(dbProjekt(), s);
    return s;
}

void frmimode::setRunning(bool running)
{
    for (QPushButton *b : { cbHTML, cbvorschau, cbschliessen })
        b->setEnabled(!running);
    ProgressBar1->setVisible(running);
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
    if (m_job || !m_loaded)
        return;
    ImodeRequest request;
    request.settings = currentSettings();
    if (m_source.logo)
        request.logo = m_source.logo();
    ImodeExportJob job(request);
    m_job = &job;
    setRunning(true);
    connect(&job, &ImodeExportJob::started, this, [this](int count) { ProgressBar1->setMaximum(qMax(count, 1)); });
    connect(&job, &ImodeExportJob::pageStarted, this, [this](int index, int, const QString &text) {
        ProgressBar1->setValue(index);
        labelSeite->setText(text);
    });
    job.setYield([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); });
    const ExportResult result = job.run();
    m_job = nullptr;
    setRunning(false);

    labelSeite->setText(result.outcome == ExportResult::Completed ? QStringLiteral("Fertig!") : result.statusText());
    if (!result.startPageFile.isEmpty())
        HomepageDatei = QFileInfo(result.startPageFile).fileName();
    if (result.basisUrl != request.settings.basisUrl && m_source.setBasisUrl)
        m_source.setBasisUrl(result.basisUrl);
    reportExportResult(result);
    cbschliessen->setDefault(true);
    emit exportFinished(result);
    if (result.outcome == ExportResult::FolderMissing)
        done(QDialog::Rejected);
}

void frmimode::cbvorschau_Click()
{
    // Before a run of this opening the home page's file is worked out as the run names it.
    const QString home = HomepageDatei.isEmpty() ? imodeHomeFileName() : HomepageDatei;
    const ImodePreview preview = prepareImodePreview(currentSettings().exportpfad, home);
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
    if (!m_job)
        done(QDialog::Rejected);
}

void frmimode::closeEvent(QCloseEvent *event)
{
    // The window stays while a run is going.
    if (m_job) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void frmimode::reject()
{
    if (!m_job)
        QDialog::reject();
}
