/*
 * The picture-import window lets the user pick a folder, and a FolderScan fills the found list.
 * Entries move by button, double-click, space or drag into the selection list, and the insert
 * button hands that selection, with the conversion and page options, to a PictureImport. The scan,
 * the import and the turning of one picture (PictureTurn) run while the window goes on, and isBusy
 * and setBusy keep a second job from starting. One shared frmBildkonvertierer shows progress and
 * passes cancel on, and a formobjektanzeigen preview is placed beside this window's frame once the
 * window manager has mapped it.
 */
#include "frmfilescan.h"

#include "accessiblenames.h"
#include "exportfolder.h"
#include "files.h"
#include "folderscan.h"
#include "formobjektanzeigen.h"
#include "frmbildkonvertierer.h"
#include "globals.h"
#include "help.h"
#include "helpkey.h"
#include "htmleditor.h"
#include "imaging.h"
#include "messages.h"
#include "projectdb.h"
#include "projecthost.h"
#include "readablecolours.h"
#include "prompter.h"
#include "registry.h"
#include "setlanguage.h"
#include "turnjob.h"
#include "updown.h"
#include "apppaths.h"

#include <QEvent>
#include <QCheckBox>
#include <QCollator>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QRadioButton>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands back the same widget, so each control is created, named and
// stored in a member in one expression.
template <typename T> T *named(T *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

// The scan button's two captions; the first is also the window's row in the language database.
QString startCaption()
{
    return inLanguage(AktSprache, QStringLiteral("&2. Scanlauf starten"), QStringLiteral("&2. Start the scan"));
}
// Shown on Command1 while a scan runs. The scan's finished handler and changeEvent switch the
// caption back to startCaption.
QString stopCaption() { return inLanguage(AktSprache, QStringLiteral("Scanlauf anhalten"), QStringLiteral("Stop the scan")); }

} // namespace

// ---- EntryList --------------------------------------------------------------------------

namespace {

// An entry that sorts as people read names: "a.jpg" before "B.jpg", "Übersicht" among the U.
class EntryItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;
    // Compared with a German, case-insensitive collator, so umlauts sort with their base letter
    // and case is ignored. Where the collator finds two texts equal, as with "a.jpg" and "A.jpg",
    // the plain code-unit comparison decides, so two different texts always get one fixed order.
    bool operator<(const QListWidgetItem &other) const override
    {
        // Built once per thread on first use and reused for every comparison that thread makes
        // while sorting.
        thread_local const QCollator collator = [] {
            QCollator c(QLocale(QLocale::German, QLocale::Germany));
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }();
        const int order = collator.compare(text(), other.text());
        return order != 0 ? order < 0 : text() < other.text();
    }
};

} // namespace

// The entry shows text but carries the full path in Qt::UserRole. Moves, drags, turns and the
// import all read the path from there, never from the shown text.
void EntryList::addEntry(const QString &text, const QString &fullPath)
{
    auto *item = new EntryItem(text);
    item->setData(Qt::UserRole, fullPath);
    addItem(item); // a sorted list inserts it in order
}

// A null item gives an empty path rather than a crash.
QString EntryList::fullPath(const QListWidgetItem *item)
{
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// The formats the list declares for drags out of it. mimeData below fills only the text form.
QStringList EntryList::mimeTypes() const { return { QStringLiteral("text/plain"), QStringLiteral("text/uri-list") }; }

// Each dragged item becomes one line holding its full path, and the lines are joined by CR LF: two
// items give "/p/a.jpg\r\n/p/b.jpg". Listvok_Drop splits on the same separator.
QMimeData *EntryList::mimeData(const QList<QListWidgetItem *> &items) const
{
    QStringList lines;
    for (const QListWidgetItem *item : items)
        lines << fullPath(item);
    auto *data = new QMimeData;
    data->setText(lines.join(QStringLiteral("\r\n")));
    return data;
}

// Only a list that accepts drops takes a drag, and only one carrying URLs (as from a file manager)
// or text (as from the found list). Any other drag stays unaccepted, so no drop is offered.
void EntryList::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptDrops() && (event->mimeData()->hasUrls() || event->mimeData()->hasText()))
        event->acceptProposedAction();
}

// Accepts every move over a list that takes drops. dragEnterEvent has already turned away the
// formats the list cannot read.
void EntryList::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptDrops())
        event->acceptProposedAction();
}

// The list adds nothing itself. It hands the data to whoever listens to dropped (Listvok_Drop
// here), and that listener decides how to read it.
void EntryList::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    emit dropped(event->mimeData());
}

// ---- FrmFileScan ------------------------------------------------------------------------

FrmFileScan::FrmFileScan(const PictureImportContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), m_context(context)
{
    setObjectName(QStringLiteral("FrmFileScan"));
    setWindowTitle(QStringLiteral("neue Bilder einfügen"));
    // Closing deletes the window. The destructor then hands the preview and the progress window,
    // which have no parent, to deleteLater.
    setAttribute(Qt::WA_DeleteOnClose);
    installCloseKey(this); // as the close box
    // This order is needed. The controls must exist before connectHandlers wires them, and the
    // handlers must be wired before loadOptions sets values, so that restored check states run the
    // option couplings.
    buildControls();
    connectHandlers();
    loadOptions();
}

// Neither the preview nor the progress window is a child of this window, so without this they
// would stay behind. They are deleted from the event loop rather than at once.
FrmFileScan::~FrmFileScan()
{
    if (m_preview)
        m_preview->deleteLater();
    if (m_worker)
        m_worker->deleteLater();
}

formobjektanzeigen *FrmFileScan::preview() const { return m_preview; }

PictureTurn *FrmFileScan::turn() const { return m_turn.get(); }

frmBildkonvertierer *FrmFileScan::worker() const { return m_worker; }

void FrmFileScan::buildControls()
{
    // Three columns side by side in one grid: the folder, options and found list; the two move
    // buttons; the conversion, page options and selection.
    auto *grid = new QGridLayout(this);
    // Left column: folder, scan options, found list.
    auto *left = new QVBoxLayout;
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(named(new QLabel(QStringLiteral("Verzeichnis:")), QStringLiteral("Label1")));
    tbshare = named(new QLineEdit, QStringLiteral("tbshare"));
    folderRow->addWidget(tbshare, 1);
    left->addLayout(folderRow);
    auto *steps = new QHBoxLayout;
    cbshare = named(new QPushButton(QStringLiteral("&1. Verzeichnis auswählen")), QStringLiteral("cbshare"));
    Command1 = named(new QPushButton(startCaption()), QStringLiteral("Command1"));
    steps->addWidget(cbshare);
    steps->addWidget(Command1);
    left->addLayout(steps);
    CheckSubDir = named(new QCheckBox(QStringLiteral("Unterverzeichnisse einschließen")), QStringLiteral("CheckSubDir"));
    CheckBilder = named(new QCheckBox(QStringLiteral("Bilddateien anzeigen")), QStringLiteral("CheckBilder"));
    Checkfrei = named(new QCheckBox(QStringLiteral("Dateien anzeigen mit:")), QStringLiteral("Checkfrei"));
    tbext = named(new QLineEdit(QStringLiteral("jpg")), QStringLiteral("tbext"));
    CheckAlle = named(new QCheckBox(QStringLiteral("alle Dateitypen anzeigen")), QStringLiteral("CheckAlle"));
    Checknurneue = named(new QCheckBox(QStringLiteral("nur neue Dateien anzeigen")), QStringLiteral("Checknurneue"));
    CheckBilder->setToolTip(QStringLiteral("Zeigt die Bilddateien (jpg, gif, png, bmp, tif und andere)."));
    Checkfrei->setToolTip(QStringLiteral("Zeigt die Dateien mit den Endungen im Feld daneben (mehrere durch Leerzeichen "
                                         "oder Kommas getrennt)."));
    CheckAlle->setToolTip(QStringLiteral("Zeigt alle Dateien, gleich welcher Endung."));
    Checknurneue->setToolTip(QStringLiteral("Lässt die Dateien weg, die schon als Bilder eingefügt wurden."));
    left->addWidget(CheckSubDir);
    left->addWidget(CheckBilder);
    auto *own = new QHBoxLayout;
    own->addWidget(Checkfrei);
    own->addWidget(tbext);
    left->addLayout(own);
    left->addWidget(CheckAlle);
    left->addWidget(Checknurneue);
    Frame2 = named(new QGroupBox(QStringLiteral("vorhandene Bilder")), QStringLiteral("Frame2"));
    auto *f2 = new QVBoxLayout(Frame2);
    opumbenennen = named(new QRadioButton(QStringLiteral("neue umbenennen")), QStringLiteral("opumbenennen"));
    opbeibehalten = named(new QRadioButton(QStringLiteral("Dateinamen beibehalten")), QStringLiteral("opbeibehalten"));
    // The third choice for existing pictures is created hidden, so the user cannot pick it.
    // cbeinfuegen_Click still maps it to Overwrite, and saveOptions still stores its state.
    opueberschreiben = named(new QRadioButton(QStringLiteral("-")), QStringLiteral("opüberschreiben"));
    opueberschreiben->setVisible(false);
    f2->addWidget(opumbenennen);
    f2->addWidget(opbeibehalten);
    f2->addWidget(opueberschreiben);
    opumbenennen->setChecked(true);
    left->addWidget(Frame2);
    List1 = named(new EntryList, QStringLiteral("List1"));
    setControlName(List1, QStringLiteral("gefundene Dateien"), QStringLiteral("Files found"));
    // With sorting on, each addEntry puts the item in its collated place through
    // EntryItem::operator<.
    List1->setSortingEnabled(true);
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List1->setDragEnabled(true);
    // The found list only gives drags, and Listvok below only takes them. A drag from here carries
    // the selected entries' full paths as text.
    List1->setDragDropMode(QAbstractItemView::DragOnly);
    left->addWidget(List1, 1);
    auto *counts = new QHBoxLayout;
    labelanz = named(new QLabel(QStringLiteral("0")), QStringLiteral("labelanz"));
    LabelNeu = named(new QLabel(QStringLiteral("0")), QStringLiteral("LabelNeu"));
    Labelalt = named(new QLabel(QStringLiteral("0")), QStringLiteral("Labelalt"));
    counts->addWidget(named(new QLabel(QStringLiteral("insgesamt:")), QStringLiteral("Label2")));
    counts->addWidget(labelanz);
    counts->addWidget(named(new QLabel(QStringLiteral("neue:")), QStringLiteral("Label3")));
    counts->addWidget(LabelNeu);
    counts->addWidget(named(new QLabel(QStringLiteral("vorh.:")), QStringLiteral("Label4")));
    counts->addWidget(Labelalt);
    left->addLayout(counts);
    auto *marks = new QHBoxLayout;
    cballemarkieren = named(new QPushButton(QStringLiteral("alle Dateien markieren")), QStringLiteral("cballemarkieren"));
    cbmarkierungweg = named(new QPushButton(QStringLiteral("Markierung aufheben")), QStringLiteral("cbmarkierungweg"));
    marks->addWidget(cballemarkieren);
    marks->addWidget(cbmarkierungweg);
    left->addLayout(marks);
    CheckBitmap = named(new QCheckBox(QStringLiteral("autom. Bitmapvorschau")), QStringLiteral("CheckBitmap"));
    left->addWidget(CheckBitmap);
    left->addWidget(named(new QLabel(QStringLiteral("(oder mit der Maus nach rechts ziehen)")), QStringLiteral("Label7")));
    cbauswahlrueber = named(new QPushButton(QStringLiteral("&3. markierte Dateien zur Auswahl")),
                            QStringLiteral("cbauswahlrüber"));
    left->addWidget(cbauswahlrueber);

    // Middle: the two narrow move buttons.
    auto *middle = new QVBoxLayout;
    cbhinein = named(new QPushButton(QStringLiteral(">>>>")), QStringLiteral("cbhinein"));
    cbzurueck = named(new QPushButton(QStringLiteral("<<<<")), QStringLiteral("cbzurück"));
    setControlName(cbhinein, QStringLiteral("Markierte Dateien zur Auswahl übernehmen"),
                   QStringLiteral("Add the selected files to the choice"));
    setControlName(cbzurueck, QStringLiteral("Markierte Bilder aus der Auswahl entfernen"),
                   QStringLiteral("Take the selected pictures out of the choice"));
    middle->addStretch();
    middle->addWidget(cbhinein);
    middle->addWidget(cbzurueck);
    middle->addStretch();

    // Right column: conversion, new pages, the selection.
    auto *right = new QVBoxLayout;
    Frame1 = named(new QGroupBox(QStringLiteral("Bilder nach jpg konvertieren und Größe anpassen")), QStringLiteral("Frame1"));
    auto *f1 = new QGridLayout(Frame1);
    opkonvertieren = named(new QRadioButton(QStringLiteral("konvertieren")), QStringLiteral("opkonvertieren"));
    opnichtkonvertieren = named(new QRadioButton(QStringLiteral("nicht konvertieren")), QStringLiteral("opnichtkonvertieren"));
    opkonvertieren->setChecked(true);
    tbpixel = named(new QLineEdit(QStringLiteral("580")), QStringLiteral("tbpixel"));
    Slider1 = named(new QSlider(Qt::Horizontal), QStringLiteral("Slider1"));
    // The compression factor handed to the import and to the turn. The default 35 is also what
    // loadOptions falls back to when the stored value is not a number.
    Slider1->setRange(0, 99);
    Slider1->setValue(35);
    CheckOriginalbilder = named(new QCheckBox(QStringLiteral("zusätzlich Originalbilder übertragen")),
                                QStringLiteral("CheckOriginalbilder"));
    CheckPopupfenster = named(new QCheckBox(QStringLiteral("Popupfenster für Originalbild anbieten")),
                              QStringLiteral("CheckPopupfenster"));
    CheckPrinzora = named(new QCheckBox(QStringLiteral("Bestellmöglichkeit für Papierbilder anbieten")),
                          QStringLiteral("CheckPrinzora"));
    CheckSchatten = named(new QCheckBox(QStringLiteral("Schatten")), QStringLiteral("CheckSchatten"));
    CheckSchatten->setToolTip(QStringLiteral("Bilder werden zusätzlich mit einem Schatten hinterlegt"));
    f1->addWidget(opkonvertieren, 0, 0);
    f1->addWidget(opnichtkonvertieren, 0, 1);
    f1->addWidget(named(new QLabel(QStringLiteral("max. Bildbreite in Pixel")), QStringLiteral("Label11")), 1, 0);
    f1->addWidget(tbpixel, 1, 1);
    // The arrows change the text of tbpixel itself. The import reads the width from that text
    // (sizeText), not from UpDown1.
    UpDown1 = named(new UpDown(tbpixel, kUpDown1Min, kUpDown1Max, kUpDown1Step), QStringLiteral("UpDown1"));
    f1->addWidget(UpDown1, 1, 2, Qt::AlignLeft);
    f1->addWidget(named(new QLabel(QStringLiteral("Qualität:  besser")), QStringLiteral("Label9")), 2, 0);
    f1->addWidget(Slider1, 2, 1);
    f1->addWidget(named(new QLabel(QStringLiteral("schlechter")), QStringLiteral("Label10")), 2, 2);
    f1->addWidget(CheckOriginalbilder, 3, 0, 1, 3);
    f1->addWidget(CheckPopupfenster, 4, 0, 1, 3);
    f1->addWidget(CheckPrinzora, 5, 0, 1, 3);
    f1->addWidget(CheckSchatten, 6, 0, 1, 3);
    right->addWidget(Frame1);
    FrameNeueSeiten = named(new QGroupBox(QStringLiteral("neue Seiten")), QStringLiteral("FrameNeueSeiten"));
    auto *fn = new QGridLayout(FrameNeueSeiten);
    Opdieseseite = named(new QRadioButton(QStringLiteral("Bilder auf diese Seite")), QStringLiteral("Opdieseseite"));
    OpjedesBildeineSeite = named(new QRadioButton(QStringLiteral("für jedes Bild eine Seite")),
                                 QStringLiteral("OpjedesBildeineSeite"));
    Labeltabspalten = named(new QLabel(QStringLiteral("Tabellenspalten")), QStringLiteral("Labeltabspalten"));
    // The number of table columns for pictures on this page. The textChanged handler keeps this
    // text an integer.
    tbtabspalten = named(new QLineEdit(QStringLiteral("0")), QStringLiteral("tbtabspalten"));
    CheckRahmen = named(new QCheckBox(QStringLiteral("Rahmen")), QStringLiteral("CheckRahmen"));
    fn->addWidget(Opdieseseite, 0, 0);
    fn->addWidget(OpjedesBildeineSeite, 0, 1);
    fn->addWidget(Labeltabspalten, 1, 0);
    fn->addWidget(tbtabspalten, 1, 1);
    UpDown2 = named(new UpDown(tbtabspalten, 0, kUpDown2Max, 1), QStringLiteral("UpDown2"));
    fn->addWidget(UpDown2, 1, 2, Qt::AlignLeft);
    fn->addWidget(CheckRahmen, 2, 0);
    right->addWidget(FrameNeueSeiten);
    right->addWidget(named(new QLabel(QStringLiteral("ausgewählte Bilder:")), QStringLiteral("Label6")));
    Listvok = named(new EntryList, QStringLiteral("Listvok"));
    setControlName(Listvok, QStringLiteral("ausgewählte Bilder"), QStringLiteral("Chosen pictures"));
    Listvok->setSortingEnabled(true);
    Listvok->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Takes drops from the found list and from outside. EntryList::dropped carries them to
    // Listvok_Drop.
    Listvok->setAcceptDrops(true);
    Listvok->setDragDropMode(QAbstractItemView::DropOnly);
    right->addWidget(Listvok, 1);
    auto *sel = new QHBoxLayout;
    lblvokanz = named(new QLabel(QStringLiteral("0")), QStringLiteral("lblvokanz"));
    sel->addWidget(named(new QLabel(QStringLiteral("insgesamt:")), QStringLiteral("Label5")));
    sel->addWidget(lblvokanz);
    cbrotieren = named(new QPushButton(QStringLiteral("markiertes Bild um 90° drehen")), QStringLiteral("cbrotieren"));
    sel->addWidget(cbrotieren);
    right->addLayout(sel);
    right->addWidget(named(new QLabel(QStringLiteral("Hinweis: Hier klappt auch Drag & Drop aus einem Dateimanager oder Bildbetrachter.")),
                           QStringLiteral("Label8")));
    auto *buttons = new QHBoxLayout;
    cbeinfuegen = named(new QPushButton(QStringLiteral("&4. Bilder einfügen")), QStringLiteral("cbeinfügen"));
    cbschliessen = named(new QPushButton(QStringLiteral("Sch&ließen")), QStringLiteral("cbschließen"));
    cbhilfe = named(new QPushButton(QStringLiteral("&Hilfe")), QStringLiteral("cbhilfe"));
    buttons->addWidget(cbeinfuegen);
    buttons->addWidget(cbschliessen);
    buttons->addWidget(cbhilfe);
    right->addLayout(buttons);
    // Hidden, this label holds the page key the window was opened for. Its placeholder text
    // "lblnode" means no page: pageKey returns it as it stands, and cbeinfuegen_Click treats it as
    // empty.
    lblnode = named(new QLabel(QStringLiteral("lblnode")), QStringLiteral("lblnode"));
    lblnode->setVisible(false);
    right->addWidget(lblnode);
    for (QPushButton *b : { cbshare, Command1, cbauswahlrueber, cbeinfuegen })
        makeImportantButton(b);
    // At first Enter starts the scan. After a scan the move button becomes the default, and after
    // a move the insert button, so Enter walks through the steps 2, 3 and 4.
    Command1->setDefault(true);

    grid->addLayout(left, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->addLayout(right, 0, 2);
    // Lets eventFilter check the width when tbpixel loses focus.
    tbpixel->installEventFilter(this);
}

void FrmFileScan::connectHandlers()
{
    connect(Command1, &QPushButton::clicked, this, &FrmFileScan::Command1_Click);
    connect(cbshare, &QPushButton::clicked, this, &FrmFileScan::cbshare_Click);
    connect(cbschliessen, &QPushButton::clicked, this, &FrmFileScan::cbschliessen_Click);
    connect(cbeinfuegen, &QPushButton::clicked, this, &FrmFileScan::cbeinfuegen_Click);
    connect(cbauswahlrueber, &QPushButton::clicked, this, &FrmFileScan::cbauswahlrueber_Click);
    // The narrow ">>>>" button, a double-click in the found list and the space key (keyPressEvent)
    // all run the same move.
    connect(cbhinein, &QPushButton::clicked, this, &FrmFileScan::cbauswahlrueber_Click);
    connect(cbzurueck, &QPushButton::clicked, this, &FrmFileScan::Listvok_Delete);
    connect(cballemarkieren, &QPushButton::clicked, this, &FrmFileScan::cballemarkieren_Click);
    connect(cbmarkierungweg, &QPushButton::clicked, this, &FrmFileScan::cbmarkierungweg_Click);
    connect(cbrotieren, &QPushButton::clicked, this, &FrmFileScan::cbrotieren_Click);
    connect(cbhilfe, &QPushButton::clicked, this, [] { ShowHelp(QStringLiteral("FrmFileScan")); });
    connect(Listvok, &EntryList::dropped, this, &FrmFileScan::Listvok_Drop);
    // Every click remembers the list and the file for cbrotieren_Click and may show the preview.
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem *i) { entryClicked(List1, i); });
    connect(Listvok, &QListWidget::itemClicked, this, [this](QListWidgetItem *i) { entryClicked(Listvok, i); });
    connect(List1, &QListWidget::itemDoubleClicked, this, &FrmFileScan::cbauswahlrueber_Click);
    // The coupling of the picture-link options; toggled, so restoring a value runs it too.
    connect(CheckOriginalbilder, &QCheckBox::toggled, this, [this](bool on) {
        CheckPrinzora->setEnabled(on);
        CheckPopupfenster->setEnabled(on);
        CheckPrinzora->setChecked(on);
        CheckPopupfenster->setChecked(on);
    });
    // Checking either dependent option pulls the originals on, and the handler above then checks
    // both. Example: with originals off, checking the popup option turns on the originals, the
    // popup option and the print order option.
    connect(CheckPopupfenster, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CheckOriginalbilder->setChecked(true);
    });
    connect(CheckPrinzora, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CheckOriginalbilder->setChecked(true);
    });
    // Without conversion the two options are enabled whatever the originals are, even where the
    // coupling above has disabled them.
    connect(opnichtkonvertieren, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            CheckPrinzora->setEnabled(true);
            CheckPopupfenster->setEnabled(true);
        }
    });
    // The column count, its arrows, its label and the border option only concern pictures placed
    // on this page.
    auto tableControls = [this](bool on) {
        for (QWidget *w : std::initializer_list<QWidget *> { tbtabspalten, UpDown2, Labeltabspalten, CheckRahmen })
            w->setEnabled(on);
    };
    // Each radio button fires toggled both when it turns on and when it turns off. Only the one
    // turning on acts, so the pair sets the table controls once.
    connect(Opdieseseite, &QRadioButton::toggled, this, [tableControls](bool on) {
        if (on)
            tableControls(true);
    });
    connect(OpjedesBildeineSeite, &QRadioButton::toggled, this, [tableControls](bool on) {
        if (on)
            tableControls(false);
    });
    // showPreview does nothing when this window is hidden or the preview is already shown, so this
    // only brings back a hidden preview.
    connect(CheckBitmap, &QCheckBox::toggled, this, [this](bool on) {
        if (on && m_preview)
            showPreview();
    });
    // Any text that is not an integer after trimming, including an empty field, becomes "0" at
    // once. The setText re-enters this handler once with "0", which parses, so the loop stops
    // there.
    connect(tbtabspalten, &QLineEdit::textChanged, this, [this](const QString &text) {
        bool ok = false;
        text.trimmed().toInt(&ok);
        if (!ok)
            tbtabspalten->setText(QStringLiteral("0"));
    });
    // The tip exists only after the first release. changeEvent goes by whether it is empty.
    connect(Slider1, &QSlider::sliderReleased, this, &FrmFileScan::showSliderTip);
}

void FrmFileScan::showSliderTip()
{
    Slider1->setToolTip(inLanguage(AktSprache, QStringLiteral("Kompressionsfaktor %1%"), QStringLiteral("Compression factor %1%"))
                            .arg(Slider1->value()));
}

// retranslate resets texts from the language database. The texts set in code are then put back:
// the scan button's caption for the current state, the slider's tip if it had one, and the page
// key.
void FrmFileScan::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && dbLanguage().isValid()) {
        // Read before retranslate, which may replace the tip.
        const bool sliderTip = !Slider1->toolTip().isEmpty();
        retranslate(this);
        Command1->setText(m_scan && m_scan->isRunning() ? stopCaption() : startCaption());
        if (sliderTip)
            showSliderTip();
        if (!m_context.nodeKey.isEmpty())
            lblnode->setText(m_context.nodeKey);
    }
    QWidget::changeEvent(event);
}

void FrmFileScan::loadOptions()
{
    // Checkbox states are stored as integers, and any non-zero value counts as checked. A missing
    // key gives def.
    auto check = [](QCheckBox *box, const QString &key, int def) {
        box->setChecked(Registry::getSetting(key, def).toInt() != 0);
    };
    // "True" in any case, "1" and "-1" count as true, and anything else counts as false.
    // saveOptions writes radio buttons as "True" or "False".
    auto truth = [](const QString &key, bool def) {
        const QString v = Registry::getSetting(key, def ? QStringLiteral("True") : QStringLiteral("False")).toString();
        return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1")
            || v == QLatin1String("-1");
    };
    tbshare->setText(Registry::getSetting(QStringLiteral("search"), QDir::homePath()).toString());
    tbpixel->setText(Registry::getSetting(QStringLiteral("vok_width"), QStringLiteral("580")).toString());
    bool ok = false;
    // A stored value that is not a number gives 35, and a number is clamped to the slider's range
    // 0..99: a stored 150 gives 99.
    const int quality = Registry::getSetting(QStringLiteral("vok_quality"), 35).toInt(&ok);
    Slider1->setValue(ok ? std::clamp(quality, Slider1->minimum(), Slider1->maximum()) : 35);
    const bool convert = truth(QStringLiteral("vok_convert"), true);
    // Both radio buttons are set, so the choice does not rest on the defaults made in
    // buildControls.
    opkonvertieren->setChecked(convert);
    opnichtkonvertieren->setChecked(!convert);
    check(CheckSubDir, QStringLiteral("vok_CheckSubDir"), 1);
    check(CheckAlle, QStringLiteral("vok_CheckAlle"), 0);
    check(CheckBilder, QStringLiteral("vok_CheckBilder"), 1);
    check(CheckBitmap, QStringLiteral("vok_CheckBitmap"), 1);
    check(Checkfrei, QStringLiteral("vok_Checkfrei"), 0);
    tbext->setText(Registry::getSetting(QStringLiteral("vok_tbext"), QStringLiteral("jpg")).toString());
    check(Checknurneue, QStringLiteral("vok_Checknurneue"), 0);
    check(CheckRahmen, QStringLiteral("vok_Checkrahmen"), 0);
    check(CheckSchatten, QStringLiteral("vok_CheckSchatten"), 0);
    tbtabspalten->setText(Registry::getSetting(QStringLiteral("vok_tbtabspalten"), QStringLiteral("0")).toString());
    // The preview has no parent. showPreview shows it later, and the destructor disposes of it.
    m_preview = new formobjektanzeigen; // shown beside this window once it is shown itself
    Setlanguage(this);
    if (!m_context.nodeKey.isEmpty())
        lblnode->setText(m_context.nodeKey);
    // In this order: the coupling of the three options applies as they come back.
    CheckOriginalbilder->setChecked(true); // a definite start, so the next line always runs the coupling
    check(CheckOriginalbilder, QStringLiteral("vok_Checkoriginalbilder"), 0);
    // A stored "off" for the originals has just disabled the two dependent options through the
    // coupling. The opnichtkonvertieren handler ran earlier, before the coupling, so its
    // re-enabling is repeated here.
    if (!CheckOriginalbilder->isChecked() && opnichtkonvertieren->isChecked()) {
        CheckPrinzora->setEnabled(true);
        CheckPopupfenster->setEnabled(true);
    }
    // Restored after the originals. Checking either of these pulls the originals on again:
    // originals stored 0 and print order stored 1 end with all three checked.
    check(CheckPrinzora, QStringLiteral("vok_Checkprinzora"), 0);
    check(CheckPopupfenster, QStringLiteral("vok_Checkpopupfenster"), 0);
}

void FrmFileScan::saveOptions()
{
    // The same formats loadOptions reads: checkboxes as "1" or "0", and radio buttons as "True" or
    // "False".
    auto state = [](QCheckBox *c) { return QString::number(c->isChecked() ? 1 : 0); };
    auto truth = [](QRadioButton *r) { return r->isChecked() ? QStringLiteral("True") : QStringLiteral("False"); };
    Registry::saveSetting(QStringLiteral("search"), tbshare->text());
    Registry::saveSetting(QStringLiteral("vok_width"), tbpixel->text());
    Registry::saveSetting(QStringLiteral("vok_quality"), QString::number(Slider1->value()));
    Registry::saveSetting(QStringLiteral("vok_convert"), truth(opkonvertieren));
    Registry::saveSetting(QStringLiteral("vok_CheckSubDir"), state(CheckSubDir));
    Registry::saveSetting(QStringLiteral("vok_CheckAlle"), state(CheckAlle));
    Registry::saveSetting(QStringLiteral("vok_CheckBilder"), state(CheckBilder));
    Registry::saveSetting(QStringLiteral("vok_CheckBitmap"), state(CheckBitmap));
    Registry::saveSetting(QStringLiteral("vok_Checkfrei"), state(Checkfrei));
    Registry::saveSetting(QStringLiteral("vok_tbext"), tbext->text());
    Registry::saveSetting(QStringLiteral("vok_Checknurneue"), state(Checknurneue));
    Registry::saveSetting(QStringLiteral("vok_opumbenennen"), truth(opumbenennen));
    Registry::saveSetting(QStringLiteral("vok_opbeibehalten"), truth(opbeibehalten));
    Registry::saveSetting(QStringLiteral("vok_opüberschreiben"), truth(opueberschreiben));
    Registry::saveSetting(QStringLiteral("vok_tbtabspalten"), tbtabspalten->text());
    Registry::saveSetting(QStringLiteral("vok_checkrahmen"), state(CheckRahmen));
    Registry::saveSetting(QStringLiteral("vok_checkoriginalbilder"), state(CheckOriginalbilder));
    Registry::saveSetting(QStringLiteral("vok_checkprinzora"), state(CheckPrinzora));
    Registry::saveSetting(QStringLiteral("vok_checkpopupfenster"), state(CheckPopupfenster));
    Registry::saveSetting(QStringLiteral("vok_checkschatten"), state(CheckSchatten));
}

// SubPages chooses one page per picture, and every other mode chooses this page. The toggled
// handlers then enable or disable the table controls to match.
void FrmFileScan::chooseMode(ImportRequest::Mode mode)
{
    (mode == ImportRequest::SubPages ? OpjedesBildeineSeite : Opdieseseite)->setChecked(true);
}

QString FrmFileScan::pageKey() const { return lblnode->text(); }

// Any of the three jobs counts as busy. Each pointer may be null, since no job has run yet or it
// has been reset or released.
bool FrmFileScan::isBusy() const
{
    return (m_scan && m_scan->isRunning()) || (m_import && m_import->isRunning()) || (m_turn && m_turn->isRunning());
}

// The scan button stays enabled during a scan so it can stop it, but not during an import or a
// turn. Example: an import running disables Command1, while a scan running leaves it enabled with
// the stop caption.
void FrmFileScan::setBusy(bool busy)
{
    const bool scanning = m_scan && m_scan->isRunning();
    for (QWidget *w : std::initializer_list<QWidget *> { cbshare, cbeinfuegen, cbrotieren })
        w->setEnabled(!busy);
    Command1->setEnabled(!busy || scanning);
}

QString FrmFileScan::entryText(const QString &fullPath) const { return scanEntryText(fullPath, tbshare->text()); }

// While a scan object exists, its total is shown rather than the number of entries left in the
// found list.
void FrmFileScan::updateCounts()
{
    labelanz->setText(QString::number(m_scan ? m_scan->total() : List1->count()));
    lblvokanz->setText(QString::number(Listvok->count()));
}

void FrmFileScan::Command1_Click()
{
    // A click during a scan only stops it. The finished handler then restores the caption and the
    // busy state.
    if (m_scan && m_scan->isRunning()) {
        m_scan->stop();
        return;
    }
    // With no folder given, no scan starts and the lists stay as they are.
    if (tbshare->text().isEmpty())
        return;
    ScanOptions o;
    o.root = tbshare->text();
    o.subFolders = CheckSubDir->isChecked();
    o.pictures = CheckBilder->isChecked();
    o.own = Checkfrei->isChecked();
    o.ownExtensions = tbext->text();
    o.all = CheckAlle->isChecked();
    o.onlyNew = Checknurneue->isChecked();
    // The export folder's vok/ subfolder goes to the scan with the other options.
    o.vokFolder = AktExportpfad + QStringLiteral("vok/");
    List1->clear();
    labelanz->setText(QStringLiteral("0"));
    LabelNeu->setText(QStringLiteral("0"));
    Labelalt->setText(QStringLiteral("0"));
    // Replaces any earlier FolderScan, which is no longer running at this point because the
    // running case returned above.
    m_scan = std::make_unique<FolderScan>(o);
    // Found files arrive in batches. The three counts come from the scan, not from the list, which
    // the user may already be emptying.
    connect(m_scan.get(), &FolderScan::filesFound, this, [this](const QStringList &paths) {
        for (const QString &p : paths)
            List1->addEntry(entryText(p), p);
        labelanz->setText(QString::number(m_scan->total()));
        LabelNeu->setText(QString::number(m_scan->newCount()));
        Labelalt->setText(QString::number(m_scan->knownCount()));
    });
    connect(m_scan.get(), &FolderScan::finished, this, [this] {
        labelanz->setText(QString::number(m_scan->total()));
        LabelNeu->setText(QString::number(m_scan->newCount()));
        Labelalt->setText(QString::number(m_scan->knownCount()));
        Command1->setText(startCaption());
        setBusy(false);
        cbauswahlrueber->setDefault(true);
    });
    // The caption is set before the start, and setBusy runs after it, when the scan already counts
    // as running, so Command1 stays enabled to stop it.
    Command1->setText(stopCaption());
    m_scan->start();
    setBusy(true);
}

void FrmFileScan::cbshare_Click()
{
    const QString chosen = prompter().folderName(
        inLanguage(AktSprache, QStringLiteral("Wählen Sie ein Verzeichnis aus ..."), QStringLiteral("Choose a folder ...")),
        tbshare->text());
    // A cancelled folder choice keeps the old folder, and the scan still runs on it.
    if (!chosen.isEmpty())
        tbshare->setText(chosen);
    Command1_Click();
}

void FrmFileScan::cbschliessen_Click()
{
    // Closing is refused while a job runs. Only the folder is saved here, and the other options
    // are saved after an import.
    if (isBusy())
        return;
    Registry::saveSetting(QStringLiteral("search"), tbshare->text());
    close();
}

void FrmFileScan::cballemarkieren_Click()
{
    // The blocker keeps the whole selection change from reaching any listener of List1's signals.
    const QSignalBlocker block(List1);
    List1->selectAll();
}

void FrmFileScan::cbmarkierungweg_Click()
{
    const QSignalBlocker block(List1);
    List1->clearSelection();
}

void FrmFileScan::addSelectionEntry(const QString &fullPath)
{
    Listvok->addEntry(entryText(fullPath), fullPath);
}

void FrmFileScan::cbauswahlrueber_Click()
{
    // The index advances only past entries that stay, because takeItem moves the next entry into
    // place i. Example: with entries 0 and 1 selected, entry 0 moves, the old entry 1 becomes
    // entry 0, and it is checked next.
    for (int i = 0; i < List1->count();) {
        QListWidgetItem *item = List1->item(i);
        if (item->isSelected()) {
            addSelectionEntry(EntryList::fullPath(item));
            delete List1->takeItem(i);
        } else {
            ++i;
        }
    }
    // After a move the count is the list's own, no longer the scan's total.
    labelanz->setText(QString::number(List1->count()));
    lblvokanz->setText(QString::number(Listvok->count()));
    // Enter now starts the insert.
    cbeinfuegen->setDefault(true);
}

void FrmFileScan::Listvok_Delete()
{
    bool returned = false;
    for (int i = 0; i < Listvok->count();) {
        QListWidgetItem *item = Listvok->item(i);
        if (item->isSelected()) {
            // The entry goes back into the found list in its collated place, with the same full
            // path.
            List1->addEntry(entryText(EntryList::fullPath(item)), EntryList::fullPath(item));
            delete Listvok->takeItem(i);
            returned = true;
        } else {
            ++i;
        }
    }
    // Entries back in the found list count there again, as entries moved out stop counting.
    if (returned)
        labelanz->setText(QString::number(List1->count()));
    lblvokanz->setText(QString::number(Listvok->count()));
}

void FrmFileScan::Listvok_Drop(const QMimeData *data)
{
    // Only local files from URLs are taken, and other URLs are skipped.
    if (data->hasUrls()) {
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                addSelectionEntry(url.toLocalFile());
    } else if (data->hasText()) {
        for (const QString &line : data->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            // Lines from the found list are full paths; other text may be relative to the folder.
            addSelectionEntry(QFileInfo(line).isAbsolute() ? line : tbshare->text() + line);
        }
        // The dragged entries are the selected ones of the found list, so they leave it. The loop
        // runs backwards so each removal shifts only entries already visited.
        for (int i = List1->count() - 1; i >= 0; --i)
            if (List1->item(i)->isSelected())
                delete List1->takeItem(i);
        labelanz->setText(QString::number(List1->count()));
    }
    lblvokanz->setText(QString::number(Listvok->count()));
}

void FrmFileScan::entryClicked(QListWidget *list, QListWidgetItem *item)
{
    if (!item)
        return;
    // Remembered even when no preview follows, because cbrotieren_Click turns this file.
    m_rememberedList = list;
    m_rememberedFile = EntryList::fullPath(item);
    cbrotieren->setToolTip(item->text());
    if (!CheckBitmap->isChecked() || !m_preview)
        return;
    // Only these picture types reach the preview. Other files are remembered without one.
    const QString ext = QFileInfo(m_rememberedFile).suffix().toLower();
    static const QStringList shown = { QStringLiteral("gif"), QStringLiteral("jpg"), QStringLiteral("bmp"),
                                       QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("pcx"),
                                       QStringLiteral("jpeg"), QStringLiteral("png") };
    if (shown.contains(ext)) {
        // The preview window is shown or placed before the decode is asked for, so the decode runs
        // at the view's size as placed.
        showPreview();
        m_preview->anzeigen(m_rememberedFile, QStringLiteral("Bitmap"));
    }
}

void FrmFileScan::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window manager places this window and frames it once it is mapped: until then its
    // frame is not where it will stand.
    if (QWindow *window = windowHandle())
        window->installEventFilter(this);
    // May only mark the preview as waiting, until eventFilter sees this window exposed.
    showPreview();
}

// Exposed means the window is mapped and visible on screen, so its frame stands where it will
// stay.
bool FrmFileScan::standsOnScreen() const { return windowHandle() && windowHandle()->isExposed(); }

void FrmFileScan::showPreview()
{
    // Returns when there is no preview, this window is hidden, or the preview is already shown. A
    // shown preview is never moved here again.
    if (!m_preview || !isVisible() || m_preview->isVisible())
        return;
    if (!standsOnScreen()) {
        m_previewWaits = true; // shown when this window is exposed (eventFilter)
        return;
    }
    m_previewWaits = false;
    // The size wished for is taken once, from the preview's first size. Later placements start
    // from that wish, not from a size already cut down to fit.
    if (!m_previewWish.isValid())
        m_previewWish = m_preview->size();
    placePreview(frameGeometry().size() - size()); // its frame as thick as this one's, until it is mapped
    m_preview->show();
    if (QWindow *window = m_preview->windowHandle())
        window->installEventFilter(this);
    m_previewPlaced = false; // placed again from its own frame once it is mapped
}

void FrmFileScan::placePreview(const QSize &previewMargins)
{
    // Example: with a wish of 420x400 and margins of 2x30, the frame wanted is 422x430, and least
    // is the preview's smallest size plus the same margins. besideWindowFitted returns a frame,
    // and the client size is that frame less the margins.
    const QRect frame = frameGeometry();
    const QScreen *onScreen = screen();
    // Without a screen, this window's own frame stands in for the screen area.
    const QRect available = onScreen ? onScreen->availableGeometry() : frame;
    const QSize least = m_preview->minimumSizeHint().expandedTo(m_preview->minimumSize()) + previewMargins;
    const QRect place = besideWindowFitted(frame, m_previewWish + previewMargins, least, available);
    m_preview->resize(place.size() - previewMargins);
    m_preview->move(place.topLeft()); // a window's position is its frame's
}

void FrmFileScan::cbrotieren_Click()
{
    // Nothing to turn before an entry has been clicked, and no second job during another.
    if (m_rememberedFile.isEmpty() || isBusy())
        return;
    const QString file = m_rememberedFile;
    QString folder, base, ext;
    SplitPath(file, folder, base, ext);
    // The turned picture never replaces the original: base + ".jpg" when that is free or one of
    // this window's own turned pictures, else the next free name.
    QString target = folder + base + QStringLiteral(".jpg");
    // Example: "/p/a.png" turns into "/p/a.jpg" if that is free or was turned here before. Turning
    // "/p/a.jpg" itself finds that name taken and gives "/p/a_2.jpg", then "/p/a_3.jpg". A file in
    // m_rotations is written again rather than a new name being taken.
    for (int n = 2; QFileInfo::exists(target) && !m_rotations.contains(target); ++n)
        target = folder + base + QStringLiteral("_%1.jpg").arg(n);
    // Turned beside the window, as pictures are converted: the window goes on meanwhile.
    m_turn = std::make_unique<PictureTurn>(file, target, Slider1->value());
    frmBildkonvertierer *progress = progressWindow(1);
    connect(m_turn.get(), &PictureTurn::progress, progress, &frmBildkonvertierer::setProgress);
    connect(m_turn.get(), &PictureTurn::finished, this, &FrmFileScan::turnEnded);
    setBusy(true);
    m_turn->start();
    progress->show();
}

void FrmFileScan::turnEnded(bool ok, bool cancelled)
{
    // Read before the job is released below.
    const QString source = m_turn->source(), target = m_turn->target(), error = m_turn->error();
    m_turn.release()->deleteLater(); // its signal is still being delivered
    // Hidden, not deleted: the same progress window serves the next job.
    if (m_worker)
        m_worker->hide();
    setBusy(false);
    if (!ok) {
        // A cancelled turn ends silently, and only a failure shows its error.
        if (!cancelled)
            plainMessageBox(error, MsgBox::Exclamation);
        return;
    }
    // Recording the target lets a later turn of the same picture write this name again.
    if (!m_rotations.contains(target))
        m_rotations.append(target);
    // Every entry of the picture now names its turned copy, in whichever list it is by now.
    for (QListWidget *list : std::initializer_list<QListWidget *> { List1, Listvok })
        for (int i = 0; i < list->count(); ++i)
            if (EntryList::fullPath(list->item(i)) == source) {
                // Both the text and the stored path change, so later moves, turns and the import
                // use the turned copy.
                list->item(i)->setText(entryText(target));
                list->item(i)->setData(Qt::UserRole, target);
            }
    if (m_rememberedFile != source)
        return; // another picture was clicked meanwhile: the preview shows that one
    m_rememberedFile = target;
    cbrotieren->setToolTip(entryText(target));
    if (m_preview) {
        showPreview();
        m_preview->anzeigen(target, QStringLiteral("Bitmap"));
    }
}

// The progress window is created once and reused. A cancel reaches whichever of the import and the
// turn exist at that moment.
frmBildkonvertierer *FrmFileScan::progressWindow(int total)
{
    if (!m_worker) {
        m_worker = new frmBildkonvertierer;
        connect(m_worker, &frmBildkonvertierer::cancelRequested, this, [this] {
            if (m_import)
                m_import->cancel();
            if (m_turn)
                m_turn->cancel();
        });
    }
    // Enables the cancel button again after the last job's cancel click disabled it, and starts
    // the bar at zero.
    m_worker->cbabbrechen->setEnabled(true);
    m_worker->setProgress(0, total);
    return m_worker;
}

bool FrmFileScan::tbpixel_LostFocus()
{
    // Returns true for a width that parses above zero. Otherwise it shows message 30 and puts the
    // focus back on the field.
    if (parsePictureSize(tbpixel->text()) > 0)
        return true;
    GetMsg(30, AktSprache.trimmed());
    tbpixel->setFocus();
    return false;
}

bool FrmFileScan::eventFilter(QObject *watched, QEvent *event)
{
    // Both showings are queued, so they run after this expose event has been handled.
    if (event->type() == QEvent::Expose && m_preview) {
        // This window stands where the window manager put it: the preview goes beside its frame.
        if (watched == windowHandle() && m_previewWaits && standsOnScreen())
            QMetaObject::invokeMethod(this, [this] { showPreview(); }, Qt::QueuedConnection);
        // The preview is mapped too: placed once more from both frames as they stand.
        QWindow *preview = m_preview->windowHandle();
        // m_previewPlaced allows this second placement once per showing. showPreview resets it.
        if (watched == preview && preview->isExposed() && !m_previewPlaced) {
            m_previewPlaced = true;
            QMetaObject::invokeMethod(this, [this] {
                if (m_preview && m_preview->isVisible())
                    placePreview(m_preview->frameGeometry().size() - m_preview->size());
            }, Qt::QueuedConnection);
        }
    }
    // The width is checked only while converting, and only when it is invalid and the window is
    // shown. The check is queued so the focus change completes before setFocus takes the focus
    // back.
    if (watched == tbpixel && event->type() == QEvent::FocusOut && opkonvertieren->isChecked()
        && parsePictureSize(tbpixel->text()) <= 0 && isVisible())
        QMetaObject::invokeMethod(this, [this] { tbpixel_LostFocus(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void FrmFileScan::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(QStringLiteral("FrmFileScan"));
        return;
    }
    // Delete in the selection list returns the selected entries to the found list, and space in
    // the found list moves them over, like the buttons.
    if (event->key() == Qt::Key_Delete && Listvok->hasFocus()) {
        Listvok_Delete();
        return;
    }
    if (event->key() == Qt::Key_Space && List1->hasFocus()) {
        cbauswahlrueber_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FrmFileScan::cbeinfuegen_Click()
{
    if (isBusy())
        return;
    ImportRequest r;
    for (int i = 0; i < Listvok->count(); ++i)
        r.sources << EntryList::fullPath(Listvok->item(i));
    r.mode = Opdieseseite->isChecked() ? ImportRequest::ThisPage : ImportRequest::SubPages;
    // The placeholder text stands for no page, so the request carries an empty key.
    r.nodeKey = lblnode->text() == QLatin1String("lblnode") ? QString() : lblnode->text();
    r.naming.convert = opkonvertieren->isChecked();
    // Overwrite is chosen only when neither visible choice is checked.
    r.naming.existing = opumbenennen->isChecked() ? ImportNaming::Rename
        : opbeibehalten->isChecked()              ? ImportNaming::Keep
                                                  : ImportNaming::Overwrite;
    r.naming.compressionFactor = Slider1->value();
    r.sizeText = tbpixel->text();
    r.shadow = CheckSchatten->isChecked();
    // Without a background from the context, white is used.
    r.background = m_context.background ? m_context.background() : QStringLiteral("FFFFFF");
    // Columns count only for pictures on this page, and a negative number becomes 0.
    r.style.columns = r.mode == ImportRequest::ThisPage ? std::max(0, tbtabspalten->text().trimmed().toInt()) : 0;
    r.style.border = CheckRahmen->isChecked();
    r.style.popup = CheckPopupfenster->isChecked();
    r.style.printOrder = CheckPrinzora->isChecked();
    r.style.printPartnerId = m_context.printPartnerId ? m_context.printPartnerId() : QString();
    r.style.programFolder = AppPaths::programFolder();
    makeDefaultExportFolder(AktExportpfad); // the new project's folder, made when first needed
    r.exportFolder = AktExportpfad;
    m_import = std::make_unique<PictureImport>(r);
    m_runPageKey = r.nodeKey;
    m_runMode = r.mode;
    // index starts at 0 and is matched against the numbers from 1 set below in UserRole + 1. A
    // failed entry keeps its text.
    connect(m_import.get(), &PictureImport::entryDone, this, [this](int index, bool ok, const QString &text) {
        if (!ok)
            return;
        // The entry of the index-th picture: the run's list is the selection as it stood.
        for (int i = 0; i < Listvok->count(); ++i)
            if (Listvok->item(i)->data(Qt::UserRole + 1).toInt() == index + 1)
                Listvok->item(i)->setText(text);
    });
    // The numbers follow Listvok's present order, the same loop that filled r.sources, so the
    // index-th source is the entry numbered index + 1.
    for (int i = 0; i < Listvok->count(); ++i)
        Listvok->item(i)->setData(Qt::UserRole + 1, i + 1);
    const PictureImport::Refusal refusal = m_import->start();
    if (refusal != PictureImport::Started) {
        m_import.reset();
        // A positive refusal is itself a message number. The named refusals get their own texts.
        // m_import is reset first, so the window is no longer busy.
        if (refusal > 0)
            GetMsg(int(refusal), AktSprache.trimmed());
        else if (refusal == PictureImport::ProjectView)
            plainMessageBox(readOnlyRefusalText(), MsgBox::Exclamation);
        else if (refusal == PictureImport::NoExportFolder)
            plainMessageBox(inLanguage(AktSprache, QStringLiteral("Es ist kein Exportverzeichnis eingestellt."),
                                       QStringLiteral("No export folder is set.")),
                            MsgBox::Exclamation);
        return;
    }
    // Sorting is off so the entries stay where they stand while entryDone changes their texts.
    Listvok->setSortingEnabled(false);
    progressWindow(int(r.sources.size()))->show();
    connect(m_import.get(), &PictureImport::progress, m_worker, &frmBildkonvertierer::setProgress);
    connect(m_import.get(), &PictureImport::finished, this, &FrmFileScan::runEnded);
    setBusy(true);
}

void FrmFileScan::runEnded(bool cancelled)
{
    const QString lang = AktSprache.trimmed();
    QStringList notInserted = m_import->notInserted();
    int inserted = m_import->insertedCount();
    const QString html = m_import->pageHtml();
    if (m_runMode == ImportRequest::ThisPage && !html.isEmpty()) {
        // Into the document the window was opened for, as it is now; if another page is in the
        // editor by now, into that page's stored HTML.
        const QString current = m_context.host ? m_context.host->aktSeitenKey() : QString();
        // An empty page key stands for "@00", and readPage gets the key without its first
        // character: "@00" gives "00".
        const QString runKey = m_runPageKey.isEmpty() ? QStringLiteral("@00") : m_runPageKey;
        // The HTML goes into the editor when it shows the run's page, when no current page is
        // known, or when the run had no page key. Otherwise it is appended to the stored page.
        if (m_context.editor && (current == runKey || current.isEmpty() || m_runPageKey.isEmpty())) {
            m_context.editor->setBodyInnerHTML(m_context.editor->bodyInnerHTML() + html);
            if (m_context.host)
                m_context.host->setSeiteGeaendert(true);
        } else if (std::optional<PageRecord> page = readPage(runKey.mid(1))) {
            page->html = page->html.value_or(QString()) + html;
            QString error;
            if (writePage(*page, &error) != PageWriteResult::Written) {
                // None of the pictures reached the page.
                notInserted.prepend(error);
                inserted = 0;
            }
        }
    }
    // New subpages appear in the structure view.
    if (m_runMode == ImportRequest::SubPages && m_context.host)
        m_context.host->ZeigeStruktur();
    // Message 20 when child numbers ran out during the run.
    if (m_import->childNumbersRanOut())
        GetMsg(20, lang);
    const QStringList damaged = m_import->damaged();
    // A report comes only when the run was cancelled or something failed. Example: 3 of 5 pictures
    // inserted gives message 364 with "3" and "5", followed by the lists.
    if (cancelled || !notInserted.isEmpty() || !damaged.isEmpty()) {
        // How many of how many went in, which did not, and which went in only as far as they
        // could be read.
        QString report = messageText(364, lang, { QString::number(inserted), QString::number(m_import->total()) });
        if (!notInserted.isEmpty())
            report += QLatin1Char('\n') + messageText(367, lang) + QLatin1Char('\n') + notInserted.join(QLatin1Char('\n'));
        if (!damaged.isEmpty())
            report += QLatin1Char('\n') + messageText(368, lang) + QLatin1Char('\n') + damaged.join(QLatin1Char('\n'));
        // 366 reports a cancel, 365 pictures that did not go in, and 369 pictures that went in
        // only in part.
        GetMsg(cancelled ? 366 : !notInserted.isEmpty() ? 365 : 369, lang, report, QStringLiteral("R"));
    }
    if (m_worker)
        m_worker->hide();
    // Options are saved only after an import run, and the window closes after importFinished is
    // emitted.
    saveOptions();
    setBusy(false);
    emit importFinished();
    close();
}
