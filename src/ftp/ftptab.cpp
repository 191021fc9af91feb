/*
 * Builds the FTP page of the publishing window for one site (the site or the i-mode site) and
 * drives an FtpPublisher from its buttons. Every click handler first refuses while a step runs.
 * Where needed, prepare reads the settings into the publisher's config and access. Then run
 * disables the controls around the step, which returns its Result when it is done, and afterwards
 * forgets a refused session password. The publisher's signals feed the status label, the progress
 * bar, the seconds button and the two server listings, and the results go to the ftpreport
 * functions.
 */
#include "ftptab.h"

#include "accessiblenames.h"
#include "ftppublisher.h"
#include "ftpreport.h"
#include "globals.h"
#include "listing.h"
#include "projectdb.h"
#include "prompter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same widget, so the call can sit inside an expression.
QWidget *named(QWidget *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

} // namespace

FtpTab::FtpTab(FtpSiteKind site, QLabel *status, QProgressBar *progress, SettingsSource settings, QWidget *parent)
    : QWidget(parent), m_site(site), m_status(status), m_progress(progress), m_settings(std::move(settings)),
      m_publisher(new FtpPublisher(FtpSiteConfig { site, {}, {} }, this))
{
    setObjectName(QStringLiteral("FrameFTP"));
    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        named(b, name);
        // This keeps a focused button from becoming the dialog's default button.
        b->setAutoDefault(false);
        return b;
    };
    cbftpverbindung = button(QStringLiteral("cbftpverbindung"), QStringLiteral("&2. Verbindung zu FTP-Server herstellen"));
    cbftp = button(QStringLiteral("cbftp"), QStringLiteral("&3. Dateien übertragen"));
    cbftploeschen = button(QStringLiteral("cbftplöschen"), QStringLiteral("Markierte Dateien löschen"));
    cbzusaetzlichftp = button(QStringLiteral("cbzusätzlichftp"), QStringLiteral("zusätzliche Datei übertragen"));
    // labelSekunden is a button: it shows the elapsed seconds of a running command, and a click
    // cancels the command. It stays hidden until commandRunning shows it.
    labelSekunden = button(QStringLiteral("labelSekunden"), QStringLiteral("0,0 Sek"));
    labelSekunden->setToolTip(QStringLiteral("Abbrechen"));
    labelSekunden->setVisible(false);
    chkAlleDateien = new QCheckBox(QStringLiteral("Alle Dateien"), this);
    named(chkAlleDateien, QStringLiteral("chkAlleDateien"));

    tabFTP = new QTabWidget(this);
    named(tabFTP, QStringLiteral("tabFTP"));
    const QString hint = QStringLiteral("Hinweis: Markierte Dateien liegen weder im Export-Verzeichnis, noch stammen sie vom letzten Export (etwa Dateien gelöschter oder umbenannter Seiten).");
    // Each tab page holds a multi-selection list of one server folder above the hint label. The
    // property index tells the two labels apart, and the list is handed back through listOut.
    auto page = [&](QListWidget **listOut, const QString &listName, int index) {
        auto *w = new QWidget(tabFTP);
        auto *v = new QVBoxLayout(w);
        auto *l = new QListWidget(w);
        named(l, listName);
        l->setSelectionMode(QAbstractItemView::MultiSelection);
        auto *label = new QLabel(hint, w);
        named(label, QStringLiteral("Label8"));
        label->setProperty("index", index);
        label->setWordWrap(true);
        v->addWidget(l, 1);
        v->addWidget(label);
        *listOut = l;
        return w;
    };
    // Tab 0 is the picture folder and tab 1 the HTML folder; currentKind relies on this order.
    tabFTP->addTab(page(&ListFTPvok, QStringLiteral("ListFTPvok"), 0), QStringLiteral("Bildverzeichnis"));
    tabFTP->addTab(page(&ListFTPHTML, QStringLiteral("ListFTPHTML"), 1), QStringLiteral(" HTML-Verzeichnis"));
    setControlName(ListFTPvok, QStringLiteral("Dateien im Bildverzeichnis auf dem Server"),
                   QStringLiteral("Files in the picture folder on the server"));
    setControlName(ListFTPHTML, QStringLiteral("Dateien im HTML-Verzeichnis auf dem Server"),
                   QStringLiteral("Files in the HTML folder on the server"));

    auto *folderLabel = new QLabel(QStringLiteral("FTP-Verzeichnis:"), this);
    named(folderLabel, QStringLiteral("Label10"));
    Labelftpverzeichnis = new QLabel(this);
    named(Labelftpverzeichnis, QStringLiteral("Labelftpverzeichnis"));
    // Plain text, so a server or folder name is never taken as markup.
    Labelftpverzeichnis->setTextFormat(Qt::PlainText);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QVBoxLayout;
    for (QWidget *w : { static_cast<QWidget *>(cbftpverbindung), static_cast<QWidget *>(cbftp),
                        static_cast<QWidget *>(chkAlleDateien), static_cast<QWidget *>(cbftploeschen),
                        static_cast<QWidget *>(cbzusaetzlichftp), static_cast<QWidget *>(labelSekunden) })
        buttons->addWidget(w);
    buttons->addStretch(1);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(Labelftpverzeichnis, 1);
    grid->addLayout(folderRow, 0, 0);
    grid->addWidget(tabFTP, 1, 0);
    // The button column spans both grid rows, beside the folder row and the tabs.
    grid->addLayout(buttons, 0, 1, 2, 1);

    connect(cbftpverbindung, &QPushButton::clicked, this, &FtpTab::cbftpverbindung_Click);
    connect(cbftp, &QPushButton::clicked, this, &FtpTab::cbftp_Click);
    connect(cbftploeschen, &QPushButton::clicked, this, &FtpTab::cbftploeschen_Click);
    connect(cbzusaetzlichftp, &QPushButton::clicked, this, &FtpTab::cbzusaetzlichftp_Click);
    connect(labelSekunden, &QPushButton::clicked, this, &FtpTab::labelSekunden_Click);

    // The status label and the progress bar may be null. Their updates are then dropped.
    connect(m_publisher, &FtpPublisher::statusChanged, this, [this](const QString &text) {
        if (m_status)
            m_status->setText(text);
    });
    connect(m_publisher, &FtpPublisher::progressChanged, this, [this](int value, int maximum) {
        if (!m_progress)
            return;
        m_progress->setMinimum(0);
        m_progress->setMaximum(maximum);
        m_progress->setValue(value);
    });
    // The cancel button is visible only while the publisher reports a running command, and its
    // caption is the publisher's seconds text.
    connect(m_publisher, &FtpPublisher::commandRunning, labelSekunden, &QWidget::setVisible);
    connect(m_publisher, &FtpPublisher::secondsChanged, labelSekunden, &QPushButton::setText);
    connect(m_publisher, &FtpPublisher::itemsChanged, this, &FtpTab::showItems);
}

FtpTab::~FtpTab() = default;

// Returns the index of the first row whose shown text equals text, or -1 when there is none. The
// shown text is the printable name, not the server's name.
int FtpTab::itempos(const QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return i;
    return -1;
}

QListWidget *FtpTab::list(FtpFolderKind kind) const { return kind == FtpFolderKind::Vok ? ListFTPvok : ListFTPHTML; }

FtpFolderKind FtpTab::currentKind() const
{
    // Any index other than 0 counts as the HTML folder.
    return tabFTP->currentIndex() == 0 ? FtpFolderKind::Vok : FtpFolderKind::Html;
}

void FtpTab::showItems(FtpFolderKind kind)
{
    QListWidget *l = list(kind);
    // The list is rebuilt from scratch, so any earlier selection is replaced by the preselected
    // leftovers.
    l->clear();
    // Shown readably; the server's own name (its bytes) stays with the item for the delete.
    for (const ListItem &item : m_publisher->items(kind)) {
        auto *row = new QListWidgetItem(printableName(item.name), l);
        row->setData(Qt::UserRole, item.name);
        row->setSelected(item.leftover);
    }
}

void FtpTab::setRunning(bool running)
{
    // m_running lets every click handler refuse a second step while one is running. The check box
    // is disabled together with the buttons.
    m_running = running;
    for (QWidget *w : { static_cast<QWidget *>(cbftpverbindung), static_cast<QWidget *>(cbftp),
                        static_cast<QWidget *>(cbftploeschen), static_cast<QWidget *>(cbzusaetzlichftp),
                        static_cast<QWidget *>(chkAlleDateien) })
        w->setEnabled(!running);
    if (m_progress)
        m_progress->setVisible(running);
    if (running)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    emit runningChanged(running);
}

// Takes the settings and the access of a connect; false (reason in the status) when they
// cannot be used.
bool FtpTab::prepare()
{
    // A view of the project publishes nothing (FtpPublisher refuses it too): no password is
    // asked for it.
    if (projectReadOnly()) {
        // The refusal goes both to the status line and to a box.
        const QString refusal = readOnlyRefusalText();
        if (m_status)
            m_status->setText(QStringLiteral("Problem: ") + refusal);
        plainMessageBox(refusal, MsgBox::Exclamation);
        return false;
    }
    // Without a settings source, the initial settings are used.
    const SiteSettings s = m_settings ? m_settings() : SiteSettings::initial();
    QString problem;
    const std::optional<FtpAccess> access = ftpAccessFromSettings(s, &problem);
    if (!access) {
        if (m_status)
            m_status->setText(QStringLiteral("Problem: ") + problem);
        return false;
    }
    FtpSiteConfig config;
    config.site = m_site;
    config.exportFolder = s.exportpfad;
    // The i-mode page publishes into its own server folder setting.
    config.remoteFolder = m_site == FtpSiteKind::IMode ? s.ftpVerzeichnisImode : s.ftpVerzeichnis;
    m_publisher->setConfig(config);
    m_publisher->setAccess(*access);
    // m_prepared keeps the settings of this connect. run passes them to forgetRefusedPassword
    // after every later step on the same connection.
    m_prepared = s;
    // For example, the server text followed by the site's HTML folder on that server.
    Labelftpverzeichnis->setText(access->serverText() + config.folder(FtpFolderKind::Html));
    return true;
}

FtpPublisher::Result FtpTab::run(const std::function<FtpPublisher::Result()> &step)
{
    setRunning(true);
    // step runs to its end before setRunning(false), so the controls stay disabled for the whole
    // step.
    const FtpPublisher::Result result = step();
    setRunning(false);
    // A refused login also forgets a typed password when the step was an upload or a delete.
    forgetRefusedPassword(m_prepared, m_publisher->access(), result);
    return result;
}

void FtpTab::cbftpverbindung_Click()
{
    if (m_running || !prepare())
        return;
    // A failed prepare has already put its reason into the status line.
    reportConnect(run([&] { return m_publisher->connectServer(); }));
}

void FtpTab::cbftp_Click()
{
    if (m_running)
        return;
    // An upload without a connect in this window connects first.
    if (!m_publisher->isConnected() && !prepare())
        return;
    // The check box is read before run disables it.
    const bool all = chkAlleDateien->isChecked();
    const FtpPublisher::Result result = run([&] { return m_publisher->upload(all); });
    // A publisher that is still not connected after the upload is reported like a failed connect.
    // Otherwise the upload report runs.
    if (!m_publisher->isConnected()) {
        reportConnect(result);
        return;
    }
    // Yes to message 31 starts a fresh connect, which prepares the settings again.
    if (reportUpload(result))
        cbftpverbindung_Click();
}

void FtpTab::cbftploeschen_Click()
{
    if (m_running)
        return;
    const FtpFolderKind kind = currentKind();
    const QListWidget *l = list(kind);
    QStringList names, paths;
    for (int i = 0; i < l->count(); ++i) {
        if (!l->item(i)->isSelected())
            continue;
        // The server's own name comes from the item's UserRole. A row without it falls back to its
        // shown text.
        const QVariant name = l->item(i)->data(Qt::UserRole);
        names << (name.isValid() ? name.toString() : l->item(i)->text());
        // names and paths stay in step. The paths serve only the confirmation message, and the
        // names go to deleteFiles.
        paths << m_publisher->serverPath(kind, names.last());
    }
    // With nothing selected, message 32 is shown and nothing is deleted.
    if (!confirmDeletion(paths))
        return;
    const FtpPublisher::Result result = run([&] { return m_publisher->deleteFiles(kind, names); });
    reportStep(result);
}

void FtpTab::cbzusaetzlichftp_Click()
{
    if (m_running)
        return;
    const FtpFolderKind kind = currentKind();
    // The file is chosen before any connect, so a cancelled file dialog never leads to a password
    // prompt.
    const QString path = prompter().openFileName(
        inLanguage(AktSprache, QStringLiteral("Zusätzliche Datei übertragen"), QStringLiteral("Upload another file")),
        QString(), inLanguage(AktSprache, QStringLiteral("Alle Dateien (*)"), QStringLiteral("All files (*)")));
    if (path.isEmpty())
        return;
    if (!m_publisher->isConnected() && !prepare())
        return;
    // The file goes into the folder of the tab that is shown.
    const FtpPublisher::Result result = run([&] { return m_publisher->uploadSingle(kind, path); });
    if (!m_publisher->isConnected())
        reportConnect(result);
    else
        reportStep(result);
}

// The button is visible only while a command runs, so a click always has a command to cancel.
void FtpTab::labelSekunden_Click() { m_publisher->cancel(); }
