#pragma once

#include "sitesettings.h"

#include <QDialog>
#include <QString>

#include <functional>

class HtmlEditor;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class ExportJob;
class FtpTab;
struct ExportResult;

// The export window "HTML - Export": the site header editor whose content the runs put into
// every page, the status line and progress bar, the choice between all pages and the changed
// pages, and the buttons to export, to look at the exported site, for help and to close.
// The run itself is ExportJob; while it goes, the buttons that would start another run or
// close the window are disabled and "Abbrechen" stops it.
class frmHTMLExport : public QDialog
{
    Q_OBJECT

public:
    // Where the window takes the site settings from when a run starts, and where it hands
    // back the base-URL setting the run changed ("/" appended). Without a source the window
    // reads the settings of the open project.
    struct SettingsSource
    {
        std::function<SiteSettings()> settings;
        std::function<void(const QString &basisUrl)> setBasisUrl;
        // Takes the export folder the user chose or created when the set one was missing.
        std::function<void(const QString &folder)> setExportFolder;
        // The prefix of generated page file names (the main window's box tbNamenszusatz).
        std::function<QString()> namenszusatz;
    };

    // Makes the header editor with its view as a child of parent; *view receives the widget
    // to show (nullptr: the editor has none). Tests install a fake editor here.
    using HeaderEditorFactory = std::function<HtmlEditor *(QWidget *parent, QWidget **view)>;
    static void setHeaderEditorFactory(HeaderEditorFactory factory);

    explicit frmHTMLExport(QWidget *parent = nullptr, SettingsSource source = {});
    ~frmHTMLExport() override;

    // False when the load found no open project (message 24 was shown); the window is then
    // not to be shown.
    bool isLoaded() const { return m_loaded; }

    // Opens the window modally for publishing (run mode "#"), unless no project is open.
    static void zeigen(QWidget *parent = nullptr, SettingsSource source = {});

    // The header colours from the settings: table colour as background, menu text colour as
    // text colour. Errors are ignored.
    void farbenaktualisieren();
    // The export run of the chosen mode.
    void cbHTML_Click();

    HtmlEditor *headerEditor() const { return m_kopf; }
    bool isRunning() const { return m_job != nullptr; }
    QString startPageFile() const { return m_startPage; }

    // Controls, named as the program names them.
    QLabel *Label9 = nullptr;
    QWidget *DHTMLKopf = nullptr;
    QLabel *Lblseitenvorschauid = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *labelSeite = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QRadioButton *OpAlle = nullptr;
    QRadioButton *opneue = nullptr;
    QPushButton *cbHTML = nullptr;
    QPushButton *cbvorschau = nullptr;
    QPushButton *cbabbrechen = nullptr;
    QPushButton *cbhilfe = nullptr;
    QPushButton *cbschliessen = nullptr; // "cbschließen"
    // The FTP publishing of the exported site (connect, upload, delete, single upload).
    FtpTab *ftp = nullptr;

signals:
    // A run ended (the window has shown its messages by then).
    void exportFinished(const ExportResult &result);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void Form_Load();
    void cbvorschau_Click();
    void cbhilfe_Click();
    void cbschliessen_Click();
    void cbabbrechen_Click();
    SiteSettings currentSettings() const;
    void setRunning(bool running);

    SettingsSource m_source;
    HtmlEditor *m_kopf = nullptr;
    ExportJob *m_job = nullptr;
    QString m_startPage;
    bool m_loaded = false;
};
