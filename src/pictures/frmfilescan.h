#pragma once

#include "pictureimport.h"

#include <QListWidget>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class FolderScan;
class HtmlEditor;
class ProjectHost;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class PictureTurn;
class formobjektanzeigen;
class frmBildkonvertierer;
class UpDown;

// What the import window needs of the main window.
struct PictureImportContext
{
    HtmlEditor *editor = nullptr; // the page editor
    ProjectHost *host = nullptr; // current page key, page-changed flag, tree rebuild
    QString nodeKey; // key ("@" + ID) of the page selected when the window opens, "" for none
    std::function<QString()> background; // the page's inner background, RRGGBB
    std::function<QString()> printPartnerId;
};

// A list of entries: each item shows its path relative to the scanned folder and keeps the full
// path (Qt::UserRole). Its drags carry the full paths as lines of text; drops are reported.
class EntryList : public QListWidget
{
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    static QString fullPath(const QListWidgetItem *item);
    // Adds an entry for fullPath showing text; a sorted list puts it in its place (letter case
    // and accents do not decide the order, as in a file manager).
    void addEntry(const QString &text, const QString &fullPath);

signals:
    void dropped(const QMimeData *data);

protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// The picture-import window: scan a folder, pick pictures, turn them, and bring them into vok,
// onto the page or into one new sub-page each. The work is done by FolderScan and
// PictureImport; the window reads its controls and shows what they report.
class FrmFileScan : public QWidget
{
    Q_OBJECT
public:
    explicit FrmFileScan(const PictureImportContext &context, QWidget *parent = nullptr);
    ~FrmFileScan() override;

    // Opens with one of the two insertion modes chosen.
    void chooseMode(ImportRequest::Mode mode);
    // The page the pictures go to ("@" + ID, or "lblnode" for none).
    QString pageKey() const;
    bool isBusy() const;
    // A turn ("markiertes Bild um 90° drehen") under way, or null.
    PictureTurn *turn() const;
    formobjektanzeigen *preview() const;
    frmBildkonvertierer *worker() const;

    // Handlers (connected in the constructor; public for tests).
    void Command1_Click();
    void cbshare_Click();
    void cbschliessen_Click();
    void cbeinfuegen_Click();
    void cbauswahlrueber_Click();
    void cballemarkieren_Click();
    void cbmarkierungweg_Click();
    void cbrotieren_Click();
    void Listvok_Delete();
    void Listvok_Drop(const QMimeData *data);
    void entryClicked(QListWidget *list, QListWidgetItem *item);
    bool tbpixel_LostFocus();

    // Controls, named as the window translation names them.
    QLineEdit *tbshare = nullptr;
    QPushButton *cbshare = nullptr, *Command1 = nullptr;
    QCheckBox *CheckSubDir = nullptr, *CheckBilder = nullptr, *Checkfrei = nullptr, *CheckAlle = nullptr,
              *Checknurneue = nullptr, *CheckBitmap = nullptr;
    QLineEdit *tbext = nullptr;
    EntryList *List1 = nullptr, *Listvok = nullptr;
    QLabel *labelanz = nullptr, *LabelNeu = nullptr, *Labelalt = nullptr, *lblvokanz = nullptr, *lblnode = nullptr,
           *Labeltabspalten = nullptr;
    QPushButton *cballemarkieren = nullptr, *cbmarkierungweg = nullptr, *cbauswahlrueber = nullptr,
                *cbhinein = nullptr, *cbzurueck = nullptr, *cbrotieren = nullptr;
    QGroupBox *Frame1 = nullptr, *Frame2 = nullptr, *FrameNeueSeiten = nullptr;
    QRadioButton *opkonvertieren = nullptr, *opnichtkonvertieren = nullptr, *opumbenennen = nullptr,
                 *opbeibehalten = nullptr, *opueberschreiben = nullptr, *Opdieseseite = nullptr,
                 *OpjedesBildeineSeite = nullptr;
    QLineEdit *tbpixel = nullptr, *tbtabspalten = nullptr;
    UpDown *UpDown1 = nullptr; // tbpixel: kUpDown1Min to kUpDown1Max in steps of kUpDown1Step
    UpDown *UpDown2 = nullptr; // tbtabspalten: 0 to kUpDown2Max columns, one at a time
    static constexpr int kUpDown1Min = 10, kUpDown1Max = 10000, kUpDown1Step = 10, kUpDown2Max = 20;
    QSlider *Slider1 = nullptr;
    QCheckBox *CheckOriginalbilder = nullptr, *CheckPopupfenster = nullptr, *CheckPrinzora = nullptr,
              *CheckSchatten = nullptr, *CheckRahmen = nullptr;
    QPushButton *cbeinfuegen = nullptr, *cbschliessen = nullptr, *cbhilfe = nullptr;

signals:
    // The run ended; the window closes itself after this.
    void importFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // QEvent::LanguageChange: the texts in the interface language now chosen.
    void changeEvent(QEvent *event) override;

private:
    // Shows the preview; one not shown yet is first placed beside this window (besideWindow).
    void showPreview();
    // Moves (and where the screen is small, shrinks) the preview beside this window's frame as the
    // window manager shows it; previewMargins: how much larger the preview's frame is than it.
    void placePreview(const QSize &previewMargins);
    bool standsOnScreen() const;
    void buildControls();
    void showSliderTip();
    void connectHandlers();
    void loadOptions();
    void saveOptions();
    void setBusy(bool busy);
    void updateCounts();
    void addSelectionEntry(const QString &fullPath);
    void runEnded(bool cancelled);
    void turnEnded(bool ok, bool cancelled);
    // The please-wait window with its progress and "Abbrechen", made once, ready for a run.
    frmBildkonvertierer *progressWindow(int total);
    QString entryText(const QString &fullPath) const;

    PictureImportContext m_context;
    QPointer<formobjektanzeigen> m_preview;
    QPointer<frmBildkonvertierer> m_worker;
    QSize m_previewWish; // the preview's own size, before any placement made it smaller
    bool m_previewWaits = false; // to be shown once this window stands on the screen
    bool m_previewPlaced = true; // placed from its own frame since it was last shown
    std::unique_ptr<FolderScan> m_scan;
    std::unique_ptr<PictureImport> m_import;
    std::unique_ptr<PictureTurn> m_turn;
    QPointer<QListWidget> m_rememberedList;
    QString m_rememberedFile; // full path of the entry last clicked
    QStringList m_rotations; // files this window's rotations wrote
    QString m_runPageKey;
    ImportRequest::Mode m_runMode = ImportRequest::ThisPage;
};
