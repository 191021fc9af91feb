#pragma once

#include "sitesettings.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>

class FtpTab;
class ImodeExportJob;
class QLabel;
class QProgressBar;
class QPushButton;
struct ExportResult;

// The i-mode export window "i-mode Export - Test" (fixed German texts, not translated): builds
// the i-mode site (ImodeExportJob), shows it in the local viewer and publishes it into the
// i-mode folder of the server (the FTP tab, FtpTab of src/ftp). While a run or an FTP step
// goes, the buttons that would start other work or close the window are disabled; the window
// only watches.
class frmimode : public QDialog
{
    Q_OBJECT

public:
    // Where the window takes the site settings and the head logo from when a run starts, and
    // where it hands back the base-URL setting a run changed ("/" appended). Without a source
    // the window reads the settings of the open project and draws the logo itself.
    struct SettingsSource
    {
        std::function<SiteSettings()> settings;
        std::function<void(const QString &basisUrl)> setBasisUrl;
        // Takes the export folder the user chose or created when the set one was missing.
        std::function<void(const QString &folder)> setExportFolder;
        std::function<QImage()> logo;
    };

    explicit frmimode(QWidget *parent = nullptr, SettingsSource source = {});
    ~frmimode() override;

    // Shows the window modally, unless no project is open (message 24).
    static void zeigen(QWidget *parent = nullptr, SettingsSource source = {});

    // False when the load found no open project; the window is then not to be shown.
    bool isLoaded() const { return m_loaded; }
    bool isRunning() const { return m_job != nullptr; }
    bool isFtpRunning() const { return m_ftpRunning; }

    // The export run ("&1. i-mode Seiten erstellen").
    void cbHTML_Click();
    // The local preview ("Vorschau lokal").
    void cbvorschau_Click();
    // Does nothing (kept for callers of the colour refresh).
    void farbenaktualisieren() { }

    // The home page file of this window's last run ("" before one).
    QString HomepageDatei;

    // Controls, named as the program names them; the FTP controls (cbftpverbindung, cbftp,
    // cbftplöschen, cbzusätzlichftp, tabFTP, ListFTPvok, ListFTPHTML, Labelftpverzeichnis)
    // are those of ftp.
    QPushButton *cbHTML = nullptr;
    QPushButton *cbvorschau = nullptr;
    QPushButton *cbschliessen = nullptr;      // "cbschließen"
    FtpTab *ftp = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *labelSeite = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *Image1 = nullptr;

signals:
    // A run ended (the window has shown its messages by then).
    void exportFinished(const ExportResult &result);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void Form_Load();
    void cbschliessen_Click();
    void setRunning(bool running);
    void setFtpRunning(bool running);
    SiteSettings currentSettings() const;
    void showHead(const SiteSettings &s);

    SettingsSource m_source;
    ImodeExportJob *m_job = nullptr;
    bool m_ftpRunning = false;
    bool m_loaded = false;
};
