#pragma once

// The FTP controls of a publishing window: connect, upload, delete the marked server files,
// send one extra file, the two server lists and the abort button with its seconds. The window
// lends its status label and progress bar. The steps are FtpPublisher's; this class only
// reads the controls, starts them and shows what they report.

#include "ftppublisher.h"
#include "ftpregister.h"
#include "sitesettings.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;

class FtpTab : public QWidget
{
    Q_OBJECT

public:
    // The site settings as they are when a step starts (server, user, password, folders,
    // export folder).
    using SettingsSource = std::function<SiteSettings()>;

    FtpTab(FtpSiteKind site, QLabel *status, QProgressBar *progress, SettingsSource settings, QWidget *parent);
    ~FtpTab() override;

    FtpPublisher &publisher() { return *m_publisher; }
    bool isRunning() const { return m_running; }

    // The index of the first item whose text is text (exact), -1 when there is none.
    static int itempos(const QListWidget *list, const QString &text);

    void cbftpverbindung_Click();
    void cbftp_Click();
    void cbftploeschen_Click();
    void cbzusaetzlichftp_Click();
    void labelSekunden_Click();

    // Controls, named as the program names them.
    QPushButton *cbftpverbindung = nullptr;
    QPushButton *cbftp = nullptr;
    QPushButton *cbftploeschen = nullptr;    // "cbftplöschen"
    QPushButton *cbzusaetzlichftp = nullptr; // "cbzusätzlichftp"
    QPushButton *labelSekunden = nullptr;    // the abort button, showing the seconds
    QCheckBox *chkAlleDateien = nullptr;
    QTabWidget *tabFTP = nullptr;
    QListWidget *ListFTPvok = nullptr;
    QListWidget *ListFTPHTML = nullptr;
    QLabel *Labelftpverzeichnis = nullptr;

signals:
    // A step starts (true) or has ended (false); the window disables what would interfere.
    void runningChanged(bool running);

private:
    bool prepare();
    // Runs a step of the publisher; a password typed for a login the server refused is
    // forgotten, so the next connect asks for it again.
    FtpPublisher::Result run(const std::function<FtpPublisher::Result()> &step);
    void setRunning(bool running);
    void showItems(FtpFolderKind kind);
    FtpFolderKind currentKind() const;
    QListWidget *list(FtpFolderKind kind) const;

    FtpSiteKind m_site;
    QLabel *m_status;
    QProgressBar *m_progress;
    SettingsSource m_settings;
    SiteSettings m_prepared; // the settings of the last connect's access
    FtpPublisher *m_publisher;
    bool m_running = false;
};
