#pragma once

#include <QDialog>

class Mainform;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QUrl;

// The start wizard: welcome, the four settings a new site needs first, a short guide (the
// help folder's quick guide in the interface language). "Speichern und Schließen" writes what the
// user changed into the main window's settings boxes and saves all settings; "Abbrechen",
// Esc and the close box store nothing.
class FrmAssistent : public QDialog
{
    Q_OBJECT
public:
    explicit FrmAssistent(Mainform &window);

    // Shows the wizard: modal (the caller waits) or modeless. tab: the tab to open on; folder:
    // the export folder to propose instead of the main window's (empty: none).
    static void zeigen(Mainform &window, bool modal, int tab = 0, const QString &folder = QString());
    // The modeless wizard now open, or null.
    static FrmAssistent *openWizard();
    // Closes the modeless wizard without storing (another project was opened).
    static void closeOpen();

    QTabWidget *TabAssistent = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *lblNurAnsehen = nullptr; // a view of the project: its fields can only be looked at
    QPushButton *cbweiter1 = nullptr;
    QPushButton *cbweiter2 = nullptr;
    QLineEdit *tbexportpfad = nullptr;
    QPushButton *cbpfad = nullptr;
    QLineEdit *tbFTPServer = nullptr;
    QPlainTextEdit *tbtitel = nullptr;
    QPlainTextEdit *tbbasisurl = nullptr;
    QTextBrowser *DHTMLEditKurzanleitung = nullptr;
    QPushButton *cbschliessen = nullptr;
    QPushButton *cbabbrechen = nullptr;
    QCheckBox *CheckAssistentaqnzeigen = nullptr;

    void cbweiter1_Click();
    void cbweiter2_Click();
    void TabAssistent_Click();
    void cbpfad_Click();
    // False when nothing was stored (the wizard stays open).
    bool cbschliessen_Click();
    void Label4_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // QEvent::LanguageChange: the texts and the quick guide in the interface language now chosen.
    void changeEvent(QEvent *event) override;

private:
    void Form_Load();
    void loadGuide();
    QWidget *buildWelcome();
    QWidget *buildSettings();
    QWidget *buildGuide();
    void guideLinkClicked(const QUrl &link);
    // Pictures of the guide no wider than its view.
    void fitGuidePictures();

    Mainform &m_w;
    QString m_guideFolder;
    qreal m_guideSlack = 0; // pixels the guide's stylesheet adds beside a picture
    // The main window's values when the wizard was loaded: only what differs is written back.
    QString m_loadedFolder, m_loadedServer, m_loadedTitle, m_loadedUrl;
};
