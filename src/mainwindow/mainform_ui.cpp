// The controls of the main window: menus, page toolbar, status bar, the two panes and the
// settings tabs. Their objectNames are the names the window translation and the handlers use.

#include "mainform.h"

#include "accessiblenames.h"
#include "layoutscheme.h"
#include "layouttab.h"
#include "updown.h"
#include "splitterbar.h"
#include "wrapradiobutton.h"
#include "pagetree.h"
#include "printpartner.h"
#include "readablecolours.h"
#include "textlimit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Sets the objectName and returns the same pointer with its own type, so a control can be created,
// named and assigned in one expression.
template <class W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

// One element of a control array: all elements share the objectName and differ by "index". The
// index need not match the list position; opseitentyp uses 1 to 4 at positions 0 to 3.
template <class W>
W *element(W *w, const QString &name, int index)
{
    w->setObjectName(name);
    w->setProperty("index", index);
    return w;
}

QLabel *label(const QString &name, const QString &text)
{
    return named(new QLabel(text), name);
}

// A line box; with a limit, the user types at most that many characters (textlimit.h).
QLineEdit *lineBox(const QString &name, int limit = 0)
{
    auto *e = named(new QLineEdit, name);
    // A limit of 0 or less leaves typing unlimited.
    if (limit > 0)
        limitTyping(e, limit);
    return e;
}

// A multi-line box of a few lines in which the user types at most limit characters.
QPlainTextEdit *multiLineBox(const QString &name, int lines, int limit)
{
    auto *e = named(new QPlainTextEdit, name);
    // Tab moves the focus on instead of typing a tab character.
    e->setTabChangesFocus(true);
    // The fixed height is lines times the font's line spacing plus 12 pixels; with 2 lines and a
    // spacing of 16 it is 44 pixels.
    e->setFixedHeight(e->fontMetrics().lineSpacing() * lines + 12);
    if (limit > 0)
        limitTyping(e, limit);
    return e;
}

// A tab page whose content scrolls when the window is small.
QWidget *scrolled(QWidget *content)
{
    auto *area = new QScrollArea;
    // The content is stretched to the area's size; scroll bars appear only when the area gets
    // smaller than the content needs.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

} // namespace

// Only some menus get items here (File, Seite, Net, Extras, Help1). An ampersand marks the next
// letter as the menu's keyboard mnemonic.
void Mainform::buildMenus()
{
    File = named(menuBar()->addMenu(QStringLiteral("&File")), QStringLiteral("File"));
    NewProject = named(File->addAction(QStringLiteral("New Project")), QStringLiteral("NewProject"));
    OpenProject = named(File->addAction(QStringLiteral("Open Project")), QStringLiteral("OpenProject"));
    File->addSeparator();
    FileExit = named(File->addAction(QStringLiteral("E&xit")), QStringLiteral("FileExit"));

    // The menu bar in its design order; each menu's items are added by the part of the
    // window that owns them.
    Edit = named(menuBar()->addMenu(QStringLiteral("&Edit")), QStringLiteral("Edit"));
    View = named(menuBar()->addMenu(QStringLiteral("&View")), QStringLiteral("View"));
    Seite = named(menuBar()->addMenu(QStringLiteral("&Page")), QStringLiteral("Seite"));
    const QStringList seiteCaptions = {QStringLiteral("new"), QStringLiteral("delete"),
                                       QStringLiteral("Seitenvorschau")};
    // Each SeiteSub element's index equals its list position (0 to 2).
    for (int i = 0; i < seiteCaptions.size(); ++i)
        SeiteSub << element(Seite->addAction(seiteCaptions.at(i)), QStringLiteral("SeiteSub"), i);
    // F3 goes to element 2, the page preview.
    SeiteSub.at(2)->setShortcut(QKeySequence(Qt::Key_F3));

    vok = named(menuBar()->addMenu(QStringLiteral("&vok")), QStringLiteral("vok"));

    Net = named(menuBar()->addMenu(QStringLiteral("&net")), QStringLiteral("Net"));
    // NetSub holds one element, index 0.
    NetSub << element(Net->addAction(QStringLiteral("move pages to Internet")), QStringLiteral("NetSub"), 0);

    Insert1 = named(menuBar()->addMenu(QStringLiteral("&Insert")), QStringLiteral("Insert1"));
    Format = named(menuBar()->addMenu(QStringLiteral("F&ormat")), QStringLiteral("Format"));
    Table = named(menuBar()->addMenu(QStringLiteral("T&able")), QStringLiteral("Table"));
    D2D_xxxx = named(menuBar()->addMenu(QStringLiteral("&2D")), QStringLiteral("D2D_xxxx"));
    // Hiding the menu action removes the title from the menu bar; the menu itself and its
    // objectName remain.
    D2D_xxxx->menuAction()->setVisible(false);

    Extras = named(menuBar()->addMenu(QStringLiteral("E&xtras")), QStringLiteral("Extras"));
    mnuShop = named(Extras->addAction(QStringLiteral("Shop ...")), QStringLiteral("mnuShop"));
    // The separator is an action too, so it can carry the objectName mnuE1.
    mnuE1 = named(Extras->addSeparator(), QStringLiteral("mnuE1"));
    Language = named(Extras->addMenu(QStringLiteral("&Language")), QStringLiteral("Language"));
    ENG = named(Language->addAction(QStringLiteral("&English")), QStringLiteral("ENG"));
    GER = named(Language->addAction(QStringLiteral("&Deutsch")), QStringLiteral("GER"));
    // Both language entries are checkable, so the current language can be shown as a tick.
    ENG->setCheckable(true);
    GER->setCheckable(true);

    // The help menu's title is "?", with no mnemonic.
    Help1 = named(menuBar()->addMenu(QStringLiteral("?")), QStringLiteral("Help1"));
    mnuTest = named(Help1->addAction(QStringLiteral("Test")), QStringLiteral("mnuTest"));
    // The test entry is created but not shown in the menu.
    mnuTest->setVisible(false);
}

void Mainform::buildToolbarAndStatus()
{
    // The toolbar's title is "Seite", and it stays fixed at the top.
    Toolbar2 = named(new QToolBar(QStringLiteral("Seite")), QStringLiteral("Toolbar2"));
    Toolbar2->setMovable(false);
    // Text beside the icon, so each button shows its caption too.
    Toolbar2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addToolBar(Qt::TopToolBarArea, Toolbar2);
    seitespeichern = named(Toolbar2->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                               QStringLiteral("Seite speichern")),
                           QStringLiteral("seitespeichern"));
    seitespeichern->setToolTip(QStringLiteral("Seite speichern"));
    seiteneu = named(Toolbar2->addAction(style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("neue Seite")),
                     QStringLiteral("seiteneu"));
    seiteneu->setToolTip(QStringLiteral("erstellt unterhalb der aktiven Seite eine neue Seite"));
    // The objectName is "seitelöschen", with the umlaut, while the member is seiteloeschen.
    seiteloeschen = named(Toolbar2->addAction(style()->standardIcon(QStyle::SP_TrashIcon),
                                              QStringLiteral("Seite löschen")),
                          QStringLiteral("seitelöschen"));
    seiteloeschen->setToolTip(QStringLiteral("Seite löschen"));
    html = named(Toolbar2->addAction(style()->standardIcon(QStyle::SP_DriveNetIcon), QStringLiteral("ins Internet")),
                 QStringLiteral("html"));
    html->setToolTip(QStringLiteral("HTML erstellen und exportieren"));
    // The preview button is created without text, so only its icon shows until a caption is set.
    seitenvorschauButton = named(Toolbar2->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                                     QString()),
                                 QStringLiteral("seitenvorschau"));

    auto *bar = named(new QStatusBar, QStringLiteral("StatusBar1"));
    setStatusBar(bar);
    // Three panels carry element indexes 1 to 3 at list positions 0 to 2. The first two are at
    // least 120 pixels wide and do not stretch. The third is at least 200 and has stretch 1, so it
    // takes the rest of the bar.
    for (int i = 0; i < 3; ++i) {
        auto *panel = element(new QLabel, QStringLiteral("StatusBar1Panel"), i + 1);
        panel->setMinimumWidth(i == 2 ? 200 : 120);
        bar->addWidget(panel, i == 2 ? 1 : 0);
        StatusBar1 << panel;
    }
}

void Mainform::buildPanes(QWidget *editorView)
{
    // The central widget gets no layout: TabTree, imgSplitter, picSplitter and tabHtml are its
    // direct children, so their geometry must be set by other code.
    auto *central = named(new QWidget, QStringLiteral("MainformClient"));
    setCentralWidget(central);

    TabTree = named(new QTabWidget(central), QStringLiteral("TabTree"));
    auto *treePage = new QWidget;
    auto *treeLayout = new QVBoxLayout(treePage);
    treeLayout->setContentsMargins(4, 4, 4, 4);
    // The tree is a PageTreeView, kept through the QTreeWidget pointer TreeView1.
    auto *treeView = new PageTreeView;
    TreeView1 = named(treeView, QStringLiteral("TreeView1"));
    // The German and English names by which assistive tools announce the tree.
    setControlName(TreeView1, QStringLiteral("Seitenbaum"), QStringLiteral("Page tree"));
    treeLayout->addWidget(TreeView1);
    // Tab 0 of TabTree holds the tree and tab 1 the header notice; the add order fixes these
    // indexes.
    TabTree->addTab(treePage, QStringLiteral("Baum"));
    auto *headerPage = new QWidget;
    auto *headerLayout = new QVBoxLayout(headerPage);
    LabelKopfbereich = label(QStringLiteral("LabelKopfbereich"),
                             QStringLiteral("Sie bearbeiten nun den Kopfbereich, der auf jeder Seite angezeigt wird."));
    LabelKopfbereich->setWordWrap(true);
    headerLayout->addWidget(LabelKopfbereich);
    headerLayout->addStretch();
    TabTree->addTab(headerPage, QStringLiteral("Kopfbereich"));

    imgSplitter = named(new SplitterBar(central), QStringLiteral("imgSplitter"));
    // A boxed frame in the palette's mid colour, hidden at the start.
    picSplitter = named(new QFrame(central), QStringLiteral("picSplitter"));
    picSplitter->setFrameShape(QFrame::Box);
    picSplitter->setStyleSheet(QStringLiteral("background: palette(mid);"));
    picSplitter->hide();

    tabHtml = named(new QTabWidget(central), QStringLiteral("tabHtml"));
    // Without a given view an empty placeholder widget stands in, so DHTMLEdit1 is never null
    // after this.
    DHTMLEdit1 = editorView ? editorView : new QWidget;
    DHTMLEdit1->setObjectName(QStringLiteral("DHTMLEdit1"));
    auto *editorPage = new QWidget;
    auto *editorLayout = new QVBoxLayout(editorPage);
    editorLayout->setContentsMargins(4, 4, 4, 4);
    editorLayout->addWidget(DHTMLEdit1);
    // tabHtml's indexes follow the add order: 0 editor, 1 source, 2 page settings, 3 layout, 4
    // export, 5 other, 6 i-mode. Reordering these calls changes each tab's index.
    tabHtml->addTab(editorPage, QStringLiteral("Normal"));
    auto *sourcePage = new QWidget;
    auto *sourceLayout = new QVBoxLayout(sourcePage);
    sourceLayout->setContentsMargins(4, 4, 4, 4);
    tbhtml = named(new QPlainTextEdit, QStringLiteral("tbhtml"));
    setControlName(tbhtml, QStringLiteral("HTML-Text"), QStringLiteral("HTML text"));
    // The source text wraps at the box's width, not at any column.
    tbhtml->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    sourceLayout->addWidget(tbhtml);
    tabHtml->addTab(sourcePage, QStringLiteral("HTML"));
    // Each settings tab is wrapped in a scroll area. The ampersand gives the page settings tab the
    // mnemonic S.
    tabHtml->addTab(scrolled(buildPageSettingsTab()), QStringLiteral("&Seiteneinstellungen"));
    tabHtml->addTab(scrolled(buildLayoutTab()), QStringLiteral("Layout"));
    tabHtml->addTab(scrolled(buildExportTab()), QStringLiteral("Export"));
    tabHtml->addTab(scrolled(buildOtherTab()), QStringLiteral("Sonstiges"));
    tabHtml->addTab(scrolled(buildImodeTab()), QStringLiteral("i-mode"));
}

QWidget *Mainform::buildPageSettingsTab()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    tbdateiname = lineBox(QStringLiteral("tbdateiname"));
    // The file name starts as "*.htm"; the caption of the first page type explains the star.
    tbdateiname->setText(QStringLiteral("*.htm"));
    form->addRow(label(QStringLiteral("lblDateiname"), QStringLiteral("Dateiname bzw. URL:")), tbdateiname);
    v->addLayout(form);

    auto *typeFrame = named(new QGroupBox(QStringLiteral("Seitentyp")), QStringLiteral("frmSeitentyp"));
    auto *typeLayout = new QVBoxLayout(typeFrame);
    const QStringList captions{
        QStringLiteral("normale Seite: Die Seite wird im Menübaum angezeigt und verlinkt. Ein Stern ('*') im "
                       "Dateinamen wird durch die aktuelle Seiten-Nummer ersetzt."),
        QStringLiteral("externe Seite: Pfade zu Bildern werden um die Basis-URL erweitert. Geben Sie im Feld URL ein "
                       "komplette Internetadresse an. Diese wird dann im Menübaum verlinkt. Die Seite wird unter "
                       "'>>Seitennummer<<.htm' gespeichert. Benutzen Sie diese Funktion z.B. für Gästebücher auf "
                       "externen Servern."),
        QStringLiteral("blinde Seite: Diese Seite wird zwar generiert, erscheint aber nicht im Menü. Benutzen Sie "
                       "diesen Typ, wenn Sie die Seiten 'zu Fuß' verlinken wollen oder Skripts verwenden."),
        QStringLiteral("Ebay")};
    // Each button's group ID, its "index" and its type number are the same (1 to 4); its list
    // position is one less.
    auto *group = new QButtonGroup(typeFrame);
    for (int t = 1; t <= 4; ++t) {
        auto *b = element(new WrapRadioButton(captions.at(t - 1)), QStringLiteral("opseitentyp"), t);
        group->addButton(b, t);
        opseitentyp << b;
        // Types 1 to 3 are stacked; type 4 shares a row with the three auction buttons.
        if (t < 4) {
            typeLayout->addWidget(b);
            continue;
        }
        // The auction tools stand beside the auction page type.
        auto *auctionRow = new QHBoxLayout;
        auctionRow->addWidget(b);
        cbEbayHTMLkopieren = named(new QPushButton(QStringLiteral("HTML kopieren")), QStringLiteral("cbEbayHTMLkopieren"));
        cbebaykategorien = named(new QPushButton(QStringLiteral("Ebay Kategorien")), QStringLiteral("cbebaykategorien"));
        CbEbayMetatag = named(new QPushButton(QStringLiteral("Meta-Tag erstellen")), QStringLiteral("CbEbayMetatag"));
        for (QPushButton *tool : {cbEbayHTMLkopieren, cbebaykategorien, CbEbayMetatag})
            auctionRow->addWidget(tool);
        auctionRow->addStretch();
        typeLayout->addLayout(auctionRow);
    }
    // Type 1 is checked at the start, so the exclusive group begins with one choice.
    opseitentyp.first()->setChecked(true);
    v->addWidget(typeFrame);

    v->addWidget(label(QStringLiteral("lblScript"), QStringLiteral("Skript / Meta-Angaben im Kopf der Seite:")));
    tbScript = named(new QPlainTextEdit, QStringLiteral("tbScript"));
    // The script box is at least 100 pixels tall and takes extra height before the stretch.
    tbScript->setMinimumHeight(100);
    v->addWidget(tbScript);

    auto *auction = new QFormLayout;
    TBEbayArtikelnummer = lineBox(QStringLiteral("TBEbayArtikelnummer"));
    auction->addRow(label(QStringLiteral("lblEbayArtikelnummer"), QStringLiteral("Ebay-Artikelnummer:")),
                    TBEbayArtikelnummer);
    v->addLayout(auction);
    v->addStretch();
    return page;
}

QWidget *Mainform::buildLayoutTab()
{
    auto *page = new QWidget;
    // Two columns: on the left the grid, the round-corner row and the save button; on the right
    // the previews.
    auto *h = new QHBoxLayout(page);
    auto *v = new QVBoxLayout;
    h->addLayout(v);
    auto *grid = new QGridLayout;
    v->addLayout(grid);
    int row = 0;
    ComboGrundlayout = named(new QComboBox, QStringLiteral("ComboGrundlayout"));
    // These objectNames carry umlauts ("ComboBlättern", "ComboMenüspalte") while the members are
    // spelt without them.
    ComboBlaettern = named(new QComboBox, QStringLiteral("ComboBlättern"));
    ComboMenuespalte = named(new QComboBox, QStringLiteral("ComboMenüspalte"));
    ComboInhalt = named(new QComboBox, QStringLiteral("ComboInhalt"));
    Label1 = label(QStringLiteral("Label1"), QStringLiteral("Breite Menüspalte:"));
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("Breite Tabelle:"));
    // Captures grid and row by reference. Each call puts caption, box and optional button in
    // columns 0 to 2 of the current row, then moves down a row. The four combo rows take rows 0 to
    // 3, the eight colour rows 4 to 11 and the font row 12.
    const auto addRow = [&](QWidget *caption, QWidget *box, QWidget *button = nullptr) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(box, row, 1);
        if (button)
            grid->addWidget(button, row, 2);
        ++row;
    };
    addRow(label(QStringLiteral("lblGrundlayout"), QStringLiteral("Grundlayout :")), ComboGrundlayout);
    addRow(label(QStringLiteral("lblBlaettern"), QStringLiteral("Blätternnavigation:")), ComboBlaettern);
    addRow(Label1, ComboMenuespalte);
    addRow(Label2, ComboInhalt);

    // The colour rows from top to bottom: field, caption index and text; button j is row j.
    tbText = lineBox(QStringLiteral("tbText"));
    Tbtabelle = lineBox(QStringLiteral("Tbtabelle"));
    tbRahmeninaktiv = lineBox(QStringLiteral("tbRahmeninaktiv"));
    tbhintergrund = lineBox(QStringLiteral("tbhintergrund"));
    tbhintergrundaussen = lineBox(QStringLiteral("tbhintergrundaussen"));
    tbmenuetext = lineBox(QStringLiteral("tbmenütext"));
    tbmenue = lineBox(QStringLiteral("tbmenü"));
    tbHyperlink = lineBox(QStringLiteral("tbHyperlink"));
    // The caption index is the Labelfarbe "index", not the row. Row 2 (tbRahmeninaktiv) carries
    // caption 7, and row 7 (tbHyperlink) caption 8. buttonField is written to the button's "field"
    // property; its spelling can differ from the member, as "tbtext" for tbText.
    const struct {
        QLineEdit *box;
        int caption;
        const char *text;
        const char *buttonField;
        const char *german, *english; // what a screen reader calls the button
    } colours[] = {
        {tbText, 1, "Fließtextfarbe:", "tbtext", "Farbe für Fließtext wählen", "Choose the body text colour"},
        {Tbtabelle, 2, "Rahmenfarbe:", "tbtabelle", "Rahmenfarbe wählen", "Choose the frame colour"},
        {tbRahmeninaktiv, 7, "Rahmenfarbe inaktiv:", "tbRahmeninaktiv", "Farbe für inaktiven Rahmen wählen",
         "Choose the inactive frame colour"},
        {tbhintergrund, 3, "Hintergrundfarbe innen:", "tbhintergrund", "Hintergrundfarbe innen wählen",
         "Choose the inner background colour"},
        {tbhintergrundaussen, 6, "Hintergrundfarbe außen:", "tbhintergrundaussen", "Hintergrundfarbe außen wählen",
         "Choose the outer background colour"},
        {tbmenuetext, 4, "Menütextfarbe:", "tbmenütext", "Farbe für Menütext wählen", "Choose the menu text colour"},
        {tbmenue, 5, "Menüaktivfarbe:", "tbmenü", "Farbe für aktiven Menüeintrag wählen",
         "Choose the active menu colour"},
        {tbHyperlink, 8, "Hyperlinkfarbe", "tbHyperlink", "Farbe für Hyperlinks wählen", "Choose the hyperlink colour"},
    };
    // List positions follow the rows, so Labelfarbe.at(2) is the caption with index 7, while
    // cbfarbe.at(j) is button j.
    for (int j = 0; j < 8; ++j) {
        auto *caption = element(new QLabel(QString::fromUtf8(colours[j].text)), QStringLiteral("Labelfarbe"),
                                colours[j].caption);
        auto *button = element(new QPushButton(QStringLiteral("...")), QStringLiteral("cbfarbe"), j);
        button->setProperty("field", QString::fromUtf8(colours[j].buttonField));
        setControlName(button, QString::fromUtf8(colours[j].german), QString::fromUtf8(colours[j].english));
        // Just wide enough for "...." in the button's font plus 16 pixels.
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
        // Colour boxes are at most 100 pixels wide.
        colours[j].box->setMaximumWidth(100);
        Labelfarbe << caption;
        cbfarbe << button;
        addRow(caption, colours[j].box, button);
    }
    // A one-line box in which at most 255 characters can be typed.
    tbschriftart = multiLineBox(QStringLiteral("tbschriftart"), 1, 255);
    addRow(label(QStringLiteral("lblSchriftart"), QStringLiteral("Standardschrift:")), tbschriftart);

    CheckRundeEcke = named(new QCheckBox(QStringLiteral("\"runde\" Ecke")), QStringLiteral("CheckRundeEcke"));
    LabelRadius = label(QStringLiteral("LabelRadius"), QStringLiteral("Radius:"));
    tbradius = lineBox(QStringLiteral("tbradius"));
    tbradius->setMaximumWidth(60);
    // The up-down control is attached to tbradius.
    UpDownRadius = named(new UpDown(tbradius, 10, LayoutScheme::kLargestSpinRadius, 2), QStringLiteral("UpDownRadius"));
    // The preview sits in a place of fixed size, so that no radius moves the controls beside
    // and below it (a hidden preview keeps its place too).
    auto *cornerPlace = new QWidget;
    // The place is one pixel larger than the largest spin radius in each direction. LEADEcke is
    // its child without a layout, so the preview's size never reaches the row.
    cornerPlace->setFixedSize(LayoutScheme::kLargestSpinRadius + 1, LayoutScheme::kLargestSpinRadius + 1);
    LEADEcke = named(new QLabel(cornerPlace), QStringLiteral("LEADEcke"));
    auto *corner = new QHBoxLayout;
    corner->addWidget(CheckRundeEcke);
    corner->addWidget(LabelRadius);
    corner->addWidget(tbradius);
    corner->addWidget(UpDownRadius);
    // Top-aligned, so the place does not grow with the row's height.
    corner->addWidget(cornerPlace, 0, Qt::AlignTop);
    corner->addStretch();
    v->addLayout(corner);
    // cbeinzwei elements are made in tab build order (0 layout, 1 other, 2 i-mode), so each index
    // equals its list position.
    cbeinzwei << element(new QPushButton(QStringLiteral("Einstellungen speichern")), QStringLiteral("cbeinzwei"), 0);
    v->addWidget(cbeinzwei.last(), 0, Qt::AlignLeft);
    v->addStretch();

    auto *right = new QVBoxLayout;
    // The LayoutTab object is created here, while the layout tab is built, and it supplies the
    // preview widgets for the right column.
    m_layout = new LayoutTab(*this);
    right->addWidget(m_layout->buildPreviews());
    // lblelement starts empty, below the previews.
    lblelement = label(QStringLiteral("lblelement"), QString());
    right->addWidget(lblelement);
    right->addStretch();
    h->addLayout(right);
    // The trailing stretch keeps both columns at their natural widths on the left.
    h->addStretch();
    return page;
}

QWidget *Mainform::buildExportTab()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    tbpfadexport = lineBox(QStringLiteral("tbpfadexport"));
    cbpfad = named(new QPushButton(QStringLiteral("...")), QStringLiteral("cbpfad"));
    auto *pathRow = new QHBoxLayout;
    // Stretch 1 gives the path box all the row's spare width beside the "..." button.
    pathRow->addWidget(tbpfadexport, 1);
    pathRow->addWidget(cbpfad);
    form->addRow(label(QStringLiteral("lblpfadexport"), QStringLiteral("Export-Verzeichnis:")), pathRow);
    tbtitel = multiLineBox(QStringLiteral("tbtitel"), 2, 255);
    form->addRow(label(QStringLiteral("lbltitel"), QStringLiteral("Titel:")), tbtitel);
    tbbasisurl = multiLineBox(QStringLiteral("tbbasisurl"), 1, 255);
    tbbasisurl->setToolTip(QStringLiteral("Geben Sie hier Ihre Domain an"));
    form->addRow(label(QStringLiteral("lblbasisurl"), QStringLiteral("Basis-URL:")), tbbasisurl);
    const QStringList metaNames{QStringLiteral("Beschreibung:"), QStringLiteral("Autor:"),
                                QStringLiteral("Schlüsselwörter:")};
    for (int i = 0; i < 3; ++i) {
        // Each box gets its objectName through multiLineBox; element then adds the "index" 0 to 2.
        // Its caption "lblmeta" carries the same index, in the order description, author,
        // keywords.
        auto *box = multiLineBox(QStringLiteral("tbmeta"), 2, 255);
        element(box, QStringLiteral("tbmeta"), i);
        tbmeta << box;
        form->addRow(element(new QLabel(metaNames.at(i)), QStringLiteral("lblmeta"), i), box);
    }
    v->addLayout(form);

    FrameFTP = named(new QGroupBox(QStringLiteral("FTP")), QStringLiteral("FrameFTP"));
    auto *ftp = new QFormLayout(FrameFTP);
    tbFTPServer = lineBox(QStringLiteral("tbFTPServer"));
    tbftpverzeichnis = lineBox(QStringLiteral("tbftpverzeichnis"));
    tbftpverzeichnisimode = lineBox(QStringLiteral("tbftpverzeichnisimode"));
    tbftpuser = lineBox(QStringLiteral("tbftpuser"));
    tbftppasswort = lineBox(QStringLiteral("tbftppasswort"));
    // The password box shows placeholder characters instead of what is typed.
    tbftppasswort->setEchoMode(QLineEdit::Password);
    ftp->addRow(label(QStringLiteral("lblFTPServer"), QStringLiteral("FTP-Server:")), tbFTPServer);
    ftp->addRow(label(QStringLiteral("lblftpverzeichnis"), QStringLiteral("Verzeichnis:")), tbftpverzeichnis);
    ftp->addRow(label(QStringLiteral("lblftpverzeichnisimode"), QStringLiteral("Verzeichnis i-mode:")),
                tbftpverzeichnisimode);
    ftp->addRow(label(QStringLiteral("lblftpuser"), QStringLiteral("Benutzer:")), tbftpuser);
    ftp->addRow(label(QStringLiteral("lblftppasswort"), QStringLiteral("Passwort:")), tbftppasswort);
    v->addWidget(FrameFTP);
    // The export tab's save button is the single member cbeinstellungen; the other tabs' save
    // buttons are the cbeinzwei elements.
    cbeinstellungen = named(new QPushButton(QStringLiteral("Einstellungen speichern")),
                            QStringLiteral("cbeinstellungen"));
    v->addWidget(cbeinstellungen, 0, Qt::AlignLeft);
    v->addStretch();
    return page;
}

QWidget *Mainform::buildOtherTab()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *thumbs = named(new QGroupBox(QStringLiteral("Vorschaubilder")), QStringLiteral("FrameVorschau"));
    auto *form = new QFormLayout(thumbs);
    // At most 4 characters can be typed for the size and 2 for the pictures per row.
    tbVorschauBreite = lineBox(QStringLiteral("tbVorschauBreite"), 4);
    tbVorschauAnzahl = lineBox(QStringLiteral("tbVorschauAnzahl"), 2);
    form->addRow(label(QStringLiteral("lblVorschauBreite"), QStringLiteral("Größe (Pixel):")), tbVorschauBreite);
    form->addRow(label(QStringLiteral("lblVorschauAnzahl"), QStringLiteral("Bilder pro Zeile:")), tbVorschauAnzahl);
    CheckVorschauBilderNeu = named(new QCheckBox(QStringLiteral("Thumbs immer neu erstellen")),
                                   QStringLiteral("CheckVorschauBilderNeu"));
    CheckVorschauMeldung = named(new QCheckBox(QStringLiteral("Hinweismeldung anzeigen")),
                                 QStringLiteral("CheckVorschauMeldung"));
    // These two radio buttons are in no button group; as siblings inside the group box they
    // exclude each other.
    OptionVorschauMitTitel = named(new QRadioButton(QStringLiteral("mit Titel")),
                                   QStringLiteral("OptionVorschauMitTitel"));
    OptionVorschauOhneTitel = named(new QRadioButton(QStringLiteral("ohne Titel / nur Bild")),
                                    QStringLiteral("OptionVorschauOhneTitel"));
    form->addRow(CheckVorschauBilderNeu);
    form->addRow(CheckVorschauMeldung);
    form->addRow(OptionVorschauMitTitel);
    form->addRow(OptionVorschauOhneTitel);
    v->addWidget(thumbs);
    auto *partner = new QFormLayout;
    tbPrinzoraID = lineBox(QStringLiteral("tbPrinzoraID"));
    // The print partner's address beside the box, underlined in the highlight colour; a click opens it.
    labelPrinzora = label(QStringLiteral("labelPrinzora"), QString::fromLatin1(kPrintPartnerAddress));
    QFont linkFont = labelPrinzora->font();
    linkFont.setUnderline(true);
    labelPrinzora->setFont(linkFont);
    // The text colour is set by setReadableText from the palette's highlight colour.
    setReadableText(labelPrinzora, labelPrinzora->palette().color(QPalette::Highlight));
    labelPrinzora->setCursor(Qt::PointingHandCursor);
    // The window filters the label's events; QLabel has no click signal of its own.
    labelPrinzora->installEventFilter(this);
    auto *partnerRow = new QHBoxLayout;
    partnerRow->addWidget(tbPrinzoraID);
    partnerRow->addWidget(labelPrinzora);
    partner->addRow(label(QStringLiteral("lblPrinzoraID"), QStringLiteral("Prinzora-ID:")), partnerRow);
    v->addLayout(partner);
    cbeinzwei << element(new QPushButton(QStringLiteral("Einstellungen speichern")), QStringLiteral("cbeinzwei"), 1);
    v->addWidget(cbeinzwei.last(), 0, Qt::AlignLeft);
    v->addStretch();
    return page;
}

QWidget *Mainform::buildImodeTab()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *head = named(new QGroupBox(QStringLiteral("Kopfbereich der i-mode-Seiten")), QStringLiteral("FrameImode"));
    auto *grid = new QFormLayout(head);
    const QStringList captions{QStringLiteral("Logo :"), QStringLiteral("Text :"), QStringLiteral("gif-Datei :"),
                               QStringLiteral("kein Kopfbereich")};
    // Group IDs 0 to 3 equal each button's "index" and list position. Unlike the page type, no
    // button is checked here.
    auto *group = new QButtonGroup(head);
    for (int i = 0; i < 4; ++i) {
        auto *b = element(new QRadioButton(captions.at(i)), QStringLiteral("Opimmodekopf"), i);
        group->addButton(b, i);
        Opimmodekopf << b;
    }
    tbimodekopftext = lineBox(QStringLiteral("tbimodekopftext"));
    Lblimodegif = label(QStringLiteral("Lblimodegif"), QString());
    picImodeKopf = named(new QLabel, QStringLiteral("picImodeKopf"));
    // The head preview is at least 120 by 40 pixels.
    picImodeKopf->setMinimumSize(120, 40);
    grid->addRow(Opimmodekopf.at(0));
    // The text button shares its row with the text box, and the gif button with Lblimodegif.
    grid->addRow(Opimmodekopf.at(1), tbimodekopftext);
    grid->addRow(Opimmodekopf.at(2), Lblimodegif);
    // The preview row has an empty caption, so the picture sits in the field column under the gif
    // row.
    grid->addRow(QString(), picImodeKopf);
    grid->addRow(Opimmodekopf.at(3));
    v->addWidget(head);
    // Element 2 of cbeinzwei, the i-mode tab's save button.
    cbeinzwei << element(new QPushButton(QStringLiteral("Einstellungen speichern")), QStringLiteral("cbeinzwei"), 2);
    v->addWidget(cbeinzwei.last(), 0, Qt::AlignLeft);
    v->addStretch();
    return page;
}
