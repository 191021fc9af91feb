/*
 * Builds and runs the shop window: the settings controls, five article boxes with a four-button
 * navigator, and the commands that write order forms and the basket block into the page. The boxes
 * feed an ArticleBrowser held in m_browser, which only Form_Load creates; every handler that needs
 * it returns early while it is null. Settings pass between ShopSettings and the controls through
 * applySettings and settingsOnScreen; Form_Load loads them and only cmdClose_Click, also reached
 * by Esc through reject, stores them. The insert commands check the page mode and the settings
 * first, then get an article through articleForOrder, and send every ShopCommandResult through
 * reportCommand for its message.
 */
#include "frmgvrshop.h"

#include "accessiblenames.h"
#include "globals.h"
#include "helpkey.h"
#include "messages.h"
#include "ordertext.h"
#include "projectdb.h"
#include "prompter.h"
#include "readablecolours.h"
#include "setlanguage.h"
#include "shell.h"
#include "textlimit.h"
#include "shopmessages.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

// Typing limit of the German and the English name box.
constexpr int kNameLength = 50;

// Sets the object name and returns the same pointer, so a widget can be created, named and
// assigned in one expression.
template <class W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

// The interface language with surrounding whitespace removed; every message and inLanguage call
// here passes it.
QString lang() { return AktSprache.trimmed(); }

} // namespace

// build must create every widget before connectHandlers connects to them. m_locale starts as the
// default locale and setPriceLocale can replace it. The article part does nothing until Form_Load
// creates the browser.
frmgvrshop::frmgvrshop(ShopPage &page, QWidget *parent)
    : QDialog(parent), m_page(page), m_locale(QLocale())
{
    setObjectName(QStringLiteral("frmgvrshop"));
    setWindowTitle(QStringLiteral("Shop"));
    setModal(false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    build();
    connectHandlers();
    installHelpKey(this);
}

frmgvrshop::~frmgvrshop() = default;

QString frmgvrshop::melvarAddress() { return QStringLiteral("https://www.melvar.example/shop"); }

// Widgets are created without a parent and get one when they are added to a layout. The closing
// applySettings call replaces the texts given here with the values of a fresh ShopSettings, so
// that each radio pair has one button checked before Form_Load.
void frmgvrshop::build()
{
    auto *v = new QVBoxLayout(this);

    FrameShop = named(new QGroupBox(QStringLiteral("Shop-Einstellungen")), QStringLiteral("FrameShop"));
    auto *shop = new QGridLayout(FrameShop);
    Label1 = named(new QLabel(QStringLiteral("Shop-ID:")), QStringLiteral("Label1"));
    // This text is overwritten by applySettings at the end of build, as are the two basket page
    // names below.
    TBShopID = named(new QLineEdit(QStringLiteral("9950")), QStringLiteral("TBShopID"));
    Label2 = named(new QLabel(QStringLiteral("Die Shop-ID erhalten Sie von Melvar. Nutzen Sie den Hyperlink um "
                                             "weitere Infos zu erfahren.")),
                   QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    LabelMelvar = named(new QLabel(QStringLiteral("Melvar")), QStringLiteral("LabelMelvar"));
    LabelMelvar->setStyleSheet(QStringLiteral("font-weight: bold; text-decoration: underline;"));
    setReadableText(LabelMelvar, QColor(Qt::blue));
    LabelMelvar->setCursor(Qt::PointingHandCursor);
    // A label sends no clicked signal, so eventFilter turns a mouse release on it into
    // LabelMelvar_Click.
    LabelMelvar->installEventFilter(this);
    shop->addWidget(Label1, 0, 0);
    shop->addWidget(TBShopID, 0, 1);
    shop->addWidget(Label2, 1, 0, 1, 2);
    shop->addWidget(LabelMelvar, 2, 0);

    FrameWaKoUrls = named(new QGroupBox(QStringLiteral("Sprache / Warenkorb Dateinamen")), QStringLiteral("FrameWaKoUrls"));
    auto *urls = new QGridLayout(FrameWaKoUrls);
    OptionSpracheDeutsch = named(new QRadioButton(QStringLiteral("Deutsch")), QStringLiteral("OptionSpracheDeutsch"));
    OptionSpracheEnglisch = named(new QRadioButton(QStringLiteral("Englisch")), QStringLiteral("OptionSpracheEnglisch"));
    tbwakodeu = named(new QLineEdit(QStringLiteral("wako_de.htm")), QStringLiteral("tbwakodeu"));
    tbwakoeng = named(new QLineEdit(QStringLiteral("wako_en.htm")), QStringLiteral("tbwakoeng"));
    urls->addWidget(OptionSpracheDeutsch, 0, 0);
    urls->addWidget(tbwakodeu, 0, 1);
    urls->addWidget(OptionSpracheEnglisch, 1, 0);
    urls->addWidget(tbwakoeng, 1, 1);
    shop->addWidget(FrameWaKoUrls, 3, 0, 1, 2);

    // Two radio buttons in one group box share a parent, which makes them exclusive, so each group
    // box holds one choice.
    auto pair = [](QGroupBox *frame, QRadioButton *a, QRadioButton *b) {
        auto *l = new QVBoxLayout(frame);
        l->addWidget(a);
        l->addWidget(b);
    };
    auto *pairs = new QHBoxLayout;
    FrameAnzahl = named(new QGroupBox(QStringLiteral("Eingabefeld Stückzahl")), QStringLiteral("FrameAnzahl"));
    OptionStueckzahl = named(new QRadioButton(QStringLiteral("Feld verwenden")), QStringLiteral("OptionStückzahl"));
    OptionEinStueck = named(new QRadioButton(QStringLiteral("Stückzahl 1 ")), QStringLiteral("OptionEinStück"));
    pair(FrameAnzahl, OptionStueckzahl, OptionEinStueck);
    FrameWarenkorb = named(new QGroupBox(QStringLiteral("Warenkorb")), QStringLiteral("FrameWarenkorb"));
    OptionWahrenkorb = named(new QRadioButton(QStringLiteral("Korb verwenden")), QStringLiteral("OptionWahrenkorb"));
    OptionArtikelDirekt = named(new QRadioButton(QStringLiteral("Artikel direkt bestellen")),
                                QStringLiteral("OptionArtikelDirekt"));
    pair(FrameWarenkorb, OptionWahrenkorb, OptionArtikelDirekt);
    FrameWaehrung = named(new QGroupBox(QStringLiteral("Währung")), QStringLiteral("FrameWaehrung"));
    OptionWaehrungEuro = named(new QRadioButton(QStringLiteral("Euro")), QStringLiteral("OptionWaehrungEuro"));
    OptionWaehrngDollar = named(new QRadioButton(QStringLiteral("Dollar")), QStringLiteral("OptionWaehrngDollar"));
    pair(FrameWaehrung, OptionWaehrungEuro, OptionWaehrngDollar);
    pairs->addWidget(FrameAnzahl);
    pairs->addWidget(FrameWarenkorb);
    pairs->addWidget(FrameWaehrung);
    shop->addLayout(pairs, 4, 0, 1, 2);
    v->addWidget(FrameShop);

    FrameArtikel = named(new QGroupBox(QStringLiteral("Artikel pflegen")), QStringLiteral("FrameArtikel"));
    auto *art = new QGridLayout(FrameArtikel);
    // The order of the captions fixes the txtFields indices used throughout: 0 number, 1 German
    // name, 2 English name, 3 euro price, 4 dollar price.
    const QStringList captions{ QStringLiteral("Artikelnummer:"), QStringLiteral("Bezeichnung deutsch:"),
                                QStringLiteral("Bezeichnung englisch:"), QStringLiteral("Preis in Euro:"),
                                QStringLiteral("Preis in Dollar:") };
    for (int i = 0; i < 5; ++i) {
        auto *l = named(new QLabel(captions.at(i)), QStringLiteral("lblLabels"));
        // All five labels and boxes share one object name; the index property tells them apart.
        l->setProperty("index", i);
        auto *box = named(new QLineEdit, QStringLiteral("txtFields"));
        box->setProperty("index", i);
        lblLabels << l;
        txtFields << box;
        art->addWidget(l, i, 0);
        art->addWidget(box, i, 1);
    }
    // The number is put in by showArticle from the stored article and is not typed.
    txtFields.at(0)->setReadOnly(true);
    // Typing stops at kNameLength characters; a longer stored name is shown and kept whole.
    limitTyping(txtFields.at(1), kNameLength);
    limitTyping(txtFields.at(2), kNameLength);
    cbNimmUeberschrift = named(new QPushButton(QStringLiteral("n&imm Überschrift")), QStringLiteral("cbNimmÜberschrift"));
    cbnimmenglisch = named(new QPushButton(QStringLiteral("nimm Überschrift")), QStringLiteral("cbnimmenglisch"));
    setControlName(cbNimmUeberschrift, QStringLiteral("Überschrift als deutsche Bezeichnung übernehmen"),
                   QStringLiteral("Take the heading as the German name"));
    setControlName(cbnimmenglisch, QStringLiteral("Überschrift als englische Bezeichnung übernehmen"),
                   QStringLiteral("Take the heading as the English name"));
    art->addWidget(cbNimmUeberschrift, 1, 2);
    art->addWidget(cbnimmenglisch, 2, 2);

    Data1 = named(new QFrame, QStringLiteral("Data1"));
    auto *nav = new QHBoxLayout(Data1);
    nav->setContentsMargins(0, 0, 0, 0);
    // The order first, previous, next, last must match the indices connectHandlers gives to the
    // four moves.
    const QStringList arrows{ QStringLiteral("|<"), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral(">|") };
    const QStringList germanMoves{ QStringLiteral("Erster Artikel"), QStringLiteral("Vorheriger Artikel"),
                                   QStringLiteral("Nächster Artikel"), QStringLiteral("Letzter Artikel") };
    const QStringList englishMoves{ QStringLiteral("First article"), QStringLiteral("Previous article"),
                                    QStringLiteral("Next article"), QStringLiteral("Last article") };
    for (int i = 0; i < 4; ++i) {
        auto *b = named(new QToolButton, QStringLiteral("Data1Button"));
        b->setText(arrows.at(i));
        setControlName(b, germanMoves.at(i), englishMoves.at(i));
        b->setProperty("index", i);
        Data1Buttons << b;
    }
    // showArticle replaces this text with the browser's caption.
    Data1Caption = named(new QLabel(QStringLiteral("Datensatz: 0")), QStringLiteral("Data1Caption"));
    Data1Caption->setAlignment(Qt::AlignCenter);
    nav->addWidget(Data1Buttons.at(0));
    nav->addWidget(Data1Buttons.at(1));
    nav->addWidget(Data1Caption, 1);
    nav->addWidget(Data1Buttons.at(2));
    nav->addWidget(Data1Buttons.at(3));
    lblPreisHinweis = named(new QLabel, QStringLiteral("lblPreisHinweis"));
    lblPreisHinweis->setWordWrap(true);
    // Stays hidden until showPriceNote has a note to show.
    lblPreisHinweis->hide();
    art->addWidget(lblPreisHinweis, 5, 0, 1, 3);
    art->addWidget(Data1, 6, 0, 1, 3);

    auto *cmds = new QHBoxLayout;
    cmdAdd = named(new QPushButton(QStringLiteral("&neuer Artikel")), QStringLiteral("cmdAdd"));
    cmdDelete = named(new QPushButton(QStringLiteral("&Löschen")), QStringLiteral("cmdDelete"));
    cmdRefresh = named(new QPushButton(QStringLiteral("Neu &laden")), QStringLiteral("cmdRefresh"));
    cmdUpdate = named(new QPushButton(QStringLiteral("S&peichern")), QStringLiteral("cmdUpdate"));
    // Without auto-default these buttons would not react to Enter. cbArtikelEinfuegen is the only
    // default button, so Enter in a box inserts an order form.
    for (QPushButton *b : { cmdAdd, cmdDelete, cmdRefresh, cmdUpdate }) {
        b->setAutoDefault(false);
        cmds->addWidget(b);
    }
    art->addLayout(cmds, 7, 0, 1, 3);
    auto *insert = new QHBoxLayout;
    cbArtikelEinfuegen = named(new QPushButton(QStringLiteral("Artikel einfügen")), QStringLiteral("cbArtikelEinfügen"));
    cbArtikelEinfuegen->setToolTip(QStringLiteral("fügt an der Cursorposition die Bestellmöglichkeit ein"));
    CbWarenkorbeinfuegen = named(new QPushButton(QStringLiteral("Warenkorb einfügen")),
                                 QStringLiteral("CbWarenkorbeinfügen"));
    cbaktualisieren = named(new QPushButton(QStringLiteral("Artikel aktualisieren")), QStringLiteral("cbaktualisieren"));
    cbaktualisieren->setToolTip(QStringLiteral("aktualisiert die auf dieser Seite vorhandenen Artikel"));
    for (QPushButton *b : { cbArtikelEinfuegen, CbWarenkorbeinfuegen, cbaktualisieren })
        insert->addWidget(b);
    art->addLayout(insert, 8, 0, 1, 3);
    v->addWidget(FrameArtikel);

    cmdClose = named(new QPushButton(QStringLiteral("&Schließen")), QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    v->addWidget(cmdClose, 0, Qt::AlignRight);
    for (QPushButton *b : { cbNimmUeberschrift, cbnimmenglisch, CbWarenkorbeinfuegen, cbaktualisieren })
        b->setAutoDefault(false);
    cbArtikelEinfuegen->setDefault(true);

    applySettings(ShopSettings());
}

void frmgvrshop::connectHandlers()
{
    connect(cmdAdd, &QPushButton::clicked, this, &frmgvrshop::cmdAdd_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmgvrshop::cmdDelete_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmgvrshop::cmdRefresh_Click);
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { cmdUpdate_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    connect(cbNimmUeberschrift, &QPushButton::clicked, this, &frmgvrshop::cbNimmUeberschrift_Click);
    connect(cbnimmenglisch, &QPushButton::clicked, this, &frmgvrshop::cbnimmenglisch_Click);
    connect(cbArtikelEinfuegen, &QPushButton::clicked, this, [this] { cbArtikelEinfuegen_Click(); });
    connect(CbWarenkorbeinfuegen, &QPushButton::clicked, this, &frmgvrshop::CbWarenkorbeinfuegen_Click);
    connect(cbaktualisieren, &QPushButton::clicked, this, &frmgvrshop::cbaktualisieren_Click);
    // Each arrow passes an ArticleBrowser member to move, which runs it on the browser and reports
    // its Outcome.
    connect(Data1Buttons.at(0), &QToolButton::clicked, this, [this] { move(&ArticleBrowser::moveFirst); });
    connect(Data1Buttons.at(1), &QToolButton::clicked, this, [this] { move(&ArticleBrowser::movePrevious); });
    connect(Data1Buttons.at(2), &QToolButton::clicked, this, [this] { move(&ArticleBrowser::moveNext); });
    connect(Data1Buttons.at(3), &QToolButton::clicked, this, [this] { move(&ArticleBrowser::moveLast); });
    // The boxes are the browser's input. The box is read rather than the signal's text: a key
    // that limitTyping takes back still sends its textChanged, with the text the key made,
    // after the one of the text put back.
    const std::array<QString ArticleInput::*, 4> fields{ &ArticleInput::deutsch, &ArticleInput::englisch,
                                                         &ArticleInput::euro, &ArticleInput::dollar };
    // fields[i] belongs to box i + 1: box 1 to deutsch, 2 to englisch, 3 to euro, 4 to dollar. Box
    // 0, the number, feeds nothing.
    for (int i = 0; i < 4; ++i) {
        QLineEdit *box = txtFields.at(i + 1);
        connect(box, &QLineEdit::textChanged, this, [this, box, field = fields[i]] {
            // Changes made before Form_Load creates the browser go nowhere.
            if (m_browser)
                m_browser->input.*field = box->text();
        });
    }
    // A change in either price box works out the note again.
    for (QLineEdit *price : { txtFields.at(3), txtFields.at(4) })
        connect(price, &QLineEdit::textChanged, this, &frmgvrshop::showPriceNote);
}

// Texts are only translated again while dbLanguage is valid. The caption and the price note are
// text built from data, not fixed captions, so they are rebuilt here by hand.
void frmgvrshop::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && dbLanguage().isValid()) {
        retranslate(this);
        if (m_browser)
            Data1Caption->setText(m_browser->caption());
        showPriceNote();
    }
    QDialog::changeEvent(event);
}

// The event is not swallowed: the base class filter decides what happens to it next.
bool frmgvrshop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LabelMelvar && event->type() == QEvent::MouseButtonRelease)
        LabelMelvar_Click();
    return QDialog::eventFilter(watched, event);
}

// Order: language, new browser, first read and display of the articles, then the settings. A
// failed article read or settings load is reported, but true is still returned and the window
// opens. After a failed load, s is applied with whatever loadShopSettings left in it.
bool frmgvrshop::Form_Load()
{
    if (!dbProjekt().isValid()) {
        GetMsg(24, lang());
        return false;
    }
    Setlanguage(this);
    // Each call replaces the browser, and any earlier browser is dropped together with its pending
    // edits.
    m_browser = std::make_unique<ArticleBrowser>(dbProjekt(), m_locale);
    if (!m_browser->refresh())
        plainMessageBox(dataErrorReport(inLanguage(lang(), QStringLiteral("Die Artikel konnten nicht gelesen werden."),
                                                   QStringLiteral("The articles could not be read."))));
    showArticle();
    ShopSettings s;
    const ShopSettingsResult loaded = loadShopSettings(dbProjekt(), s);
    if (!loaded.ok)
        plainMessageBox(dataErrorReport(loaded.error));
    applySettings(s);
    return true;
}

// Each flag picks which button of its pair is checked; the partner is unchecked because the two
// buttons are exclusive.
void frmgvrshop::applySettings(const ShopSettings &s)
{
    TBShopID->setText(s.shopId);
    (s.stueckzahlFeld ? OptionStueckzahl : OptionEinStueck)->setChecked(true);
    (s.deutsch ? OptionSpracheDeutsch : OptionSpracheEnglisch)->setChecked(true);
    (s.warenkorb ? OptionWahrenkorb : OptionArtikelDirekt)->setChecked(true);
    tbwakodeu->setText(s.wakoDeu);
    tbwakoeng->setText(s.wakoEng);
    (s.dollar ? OptionWaehrngDollar : OptionWaehrungEuro)->setChecked(true);
}

// Each flag is read from one button of its pair, for example the language from the German button
// only.
ShopSettings frmgvrshop::settingsOnScreen() const
{
    ShopSettings s;
    s.shopId = TBShopID->text();
    s.stueckzahlFeld = OptionStueckzahl->isChecked();
    s.deutsch = OptionSpracheDeutsch->isChecked();
    s.warenkorb = OptionWahrenkorb->isChecked();
    s.wakoDeu = tbwakodeu->text();
    s.wakoEng = tbwakoeng->text();
    s.dollar = OptionWaehrngDollar->isChecked();
    return s;
}

// The note is in English when the normalised interface language is "ENG". An article counts as
// stored when the number box is not empty.
void frmgvrshop::showPriceNote()
{
    const QString note = publishedPriceNote(txtFields.at(3)->text(), txtFields.at(4)->text(), m_locale,
                                            normaliseLanguage(lang()) == QLatin1String("ENG"),
                                            !txtFields.at(0)->text().isEmpty());
    lblPreisHinweis->setText(note);
    lblPreisHinweis->setVisible(!note.isEmpty());
    // The window grows to show the note whole rather than laying it over the boxes.
    if (layout()) {
        layout()->activate();
        const int wanted = layout()->totalHeightForWidth(width());
        if (wanted > height())
            resize(width(), wanted);
    }
}

// The boxes show the browser's input, not the stored article, so pending edits survive a
// redisplay; only the number comes from current(). in is a copy taken before the boxes are set,
// because each setText sends textChanged, which writes back into m_browser->input.
void frmgvrshop::showArticle()
{
    if (!m_browser)
        return;
    const Article &a = m_browser->current();
    const ArticleInput in = m_browser->input;
    txtFields.at(0)->setText(a.nummer ? QString::number(*a.nummer) : QString());
    txtFields.at(1)->setText(in.deutsch);
    txtFields.at(2)->setText(in.englisch);
    txtFields.at(3)->setText(in.euro);
    txtFields.at(4)->setText(in.dollar);
    Data1Caption->setText(m_browser->caption());
    showPriceNote();
}

// The article is shown again in every case, so the boxes follow the browser even after a failed
// step. Database errors are shown through dataErrorReport, other errors as their bare message.
bool frmgvrshop::report(const ArticleBrowser::Outcome &outcome)
{
    showArticle();
    if (outcome.ok)
        return true;
    if (outcome.databaseError)
        plainMessageBox(dataErrorReport(outcome.message));
    else
        plainMessageBox(outcome.message);
    return false;
}

// step is an ArticleBrowser member such as &ArticleBrowser::moveNext; without a browser the result
// is false and nothing is shown.
bool frmgvrshop::move(ArticleBrowser::Outcome (ArticleBrowser::*step)())
{
    if (!m_browser)
        return false;
    return report(((*m_browser).*step)());
}

// The German name box gets focus only after the new article was started.
void frmgvrshop::cmdAdd_Click()
{
    if (move(&ArticleBrowser::startNew))
        txtFields.at(1)->setFocus();
}

void frmgvrshop::cmdDelete_Click() { move(&ArticleBrowser::deleteCurrent); }

// When the save of pending edits fails, report shows why and no new read happens, so the edits
// stay in the boxes.
void frmgvrshop::cmdRefresh_Click()
{
    if (!m_browser)
        return;
    // Reading the articles again is a move: pending edits are written first.
    if (m_browser->hasPendingEdits() && !report(m_browser->save()))
        return;
    if (!m_browser->refresh())
        plainMessageBox(dataErrorReport(inLanguage(lang(), QStringLiteral("Die Artikel konnten nicht gelesen werden."),
                                                   QStringLiteral("The articles could not be read."))));
    showArticle();
}

// On failure showArticle is not called, so the typed text stays. The English box is set from the
// input because the save may have filled it from the German name. Callers use the result:
// keepArticleEditsBeforeClosing and articleForOrder go on only when it is true.
bool frmgvrshop::cmdUpdate_Click()
{
    if (!m_browser)
        return false;
    const ArticleBrowser::Outcome outcome = m_browser->save();
    if (!outcome.ok) {
        // The English name taken from the German one stays in its box.
        txtFields.at(2)->setText(m_browser->input.englisch);
        if (outcome.databaseError)
            plainMessageBox(dataErrorReport(outcome.message));
        else
            plainMessageBox(outcome.message);
        return false;
    }
    showArticle();
    cbArtikelEinfuegen->setFocus();
    return true;
}

// True without a browser or without pending edits. Yes is true only when the save passes; No drops
// the edits and shows the stored article; any other answer keeps the window open.
bool frmgvrshop::keepArticleEditsBeforeClosing()
{
    if (!m_browser || !m_browser->hasPendingEdits())
        return true;
    switch (GetMsg(kMsgShopPendingEdits, lang())) {
    case MsgBox::Yes:
        return cmdUpdate_Click();
    case MsgBox::No:
        m_browser->discardEdits();
        showArticle();
        return true;
    default:
        return false;
    }
}

// Checks run in this order: shop ID, then the German and the English basket page name, then
// pending edits, then the save. A refused setting therefore stops before any question about
// articles. The settings are saved only while a project is open.
bool frmgvrshop::cmdClose_Click()
{
    const ShopSettings s = settingsOnScreen();
    if (const QString problem = shopIdProblem(s.shopId, lang()); !problem.isEmpty()) {
        GetMsg(kMsgShopBadShopId, lang(), problem, QStringLiteral("R"));
        TBShopID->setFocus();
        return false;
    }
    for (QLineEdit *box : { tbwakodeu, tbwakoeng })
        if (const QString problem = basketPageProblem(box->text(), lang()); !problem.isEmpty()) {
            GetMsg(kMsgShopBadBasketPage, lang(), problem + QStringLiteral(" (") + box->text() + u')',
                   QStringLiteral("R"));
            box->setFocus();
            return false;
        }
    if (!keepArticleEditsBeforeClosing())
        return false;
    if (dbProjekt().isValid()) {
        const ShopSettingsResult saved = saveShopSettings(dbProjekt(), s);
        if (!saved.ok) {
            plainMessageBox(dataErrorReport(saved.error));
            return false;
        }
    }
    // m_closing tells closeEvent that pending edits were already dealt with, so it does not ask a
    // second time.
    m_closing = true;
    close();
    return true;
}

// Esc runs the same checks; when one fails, QDialog::reject is never called and the window stays
// open.
void frmgvrshop::reject() { cmdClose_Click(); }

// Here m_closing is set only when cmdClose_Click started the close. For the close box, settings
// are not saved. The flag is reset so the next close box asks again.
void frmgvrshop::closeEvent(QCloseEvent *event)
{
    // The close box drops the settings; pending article edits are asked for.
    if (!m_closing && !keepArticleEditsBeforeClosing()) {
        event->ignore();
        return;
    }
    m_closing = false;
    // Not QDialog's: it would take the close box for Esc, which stores the settings.
    QWidget::closeEvent(event);
}

// The page window's caption with every occurrence of the prefix removed and trimmed; setText also
// updates the browser's input through textChanged. The cursor goes to the end of the text.
void frmgvrshop::takeHeading(QLineEdit *box)
{
    QString caption = m_page.windowCaption();
    caption.remove(QStringLiteral("Galvora: "));
    box->setText(caption.trimmed());
    box->setFocus();
    box->end(false);
}

void frmgvrshop::cbNimmUeberschrift_Click() { takeHeading(txtFields.at(1)); }
void frmgvrshop::cbnimmenglisch_Click() { takeHeading(txtFields.at(2)); }

void frmgvrshop::LabelMelvar_Click() { shell().open(melvarAddress()); }

// True only for Done, even when a basket page outside the site is reported. NoEditor fails without
// a message; every other status shows its message, most of them with result.detail.
bool frmgvrshop::reportCommand(const ShopCommandResult &result)
{
    switch (result.status) {
    case ShopCommandStatus::Done:
        // Done, but the buttons lead to a page the site does not have: said at once.
        if (!result.basketPageOutsideSite.isEmpty())
            GetMsg(kMsgShopBasketPageOutsideSite, lang(), u'(' + result.basketPageOutsideSite + u')',
                   QStringLiteral("R"));
        return true;
    case ShopCommandStatus::NoEditor:
        return false;
    case ShopCommandStatus::HeaderMode:
        GetMsg(kMsgShopHeaderMode, lang());
        return false;
    case ShopCommandStatus::ControlSelection:
        plainMessageBox(inLanguage(lang(), QStringLiteral("Positionieren Sie den Cursor an der Einfügeposition"),
                                   QStringLiteral("Put the cursor where the shop is to be inserted")));
        return false;
    case ShopCommandStatus::BadShopId:
        GetMsg(kMsgShopBadShopId, lang(), result.detail, QStringLiteral("R"));
        return false;
    case ShopCommandStatus::BadBasketPage:
        GetMsg(kMsgShopBadBasketPage, lang(), result.detail, QStringLiteral("R"));
        return false;
    case ShopCommandStatus::FormOnPage:
        GetMsg(kMsgShopFormOnPage, lang(), u'(' + result.detail + u')', QStringLiteral("R"));
        return false;
    }
    return false;
}

// For a new article, no edits means nothing to write, so the user is told; otherwise it is saved
// first and stops if the save fails. The number is then read from the current article, which is no
// longer new. The name follows the language the radio buttons choose.
std::optional<OrderArticle> frmgvrshop::articleForOrder()
{
    if (!m_browser)
        return std::nullopt;
    if (m_browser->isNew()) {
        // An article that was never written has no number: it is written first.
        if (!m_browser->hasPendingEdits()) {
            GetMsg(kMsgShopNoArticle, lang());
            return std::nullopt;
        }
        if (!cmdUpdate_Click())
            return std::nullopt;
    }
    const ArticleInput &in = m_browser->input;
    // A price too large for the page is refused as the save refuses it.
    if (const QString tooLarge = priceTooLargeMessage(in, m_locale); !tooLarge.isEmpty()) {
        plainMessageBox(tooLarge);
        return std::nullopt;
    }
    OrderArticle a;
    a.nummer = *m_browser->current().nummer;
    a.name = OptionSpracheDeutsch->isChecked() ? in.deutsch : in.englisch;
    a.euroText = in.euro;
    a.dollarText = in.dollar;
    return a;
}

// The checks run from cheapest to costliest: header mode, then settings, then the article (which
// may be saved), then the insert. The result is the inserted HTML, or empty when anything stopped
// the command.
QString frmgvrshop::cbArtikelEinfuegen_Click()
{
    // Settings and page first, so a refused command writes no article.
    const ShopSettings s = settingsOnScreen();
    if (m_page.headerMode()) {
        reportCommand({ ShopCommandStatus::HeaderMode, {}, {}, 0, {} });
        return QString();
    }
    // reportCommand is true only for Done, so any other result both shows its message and ends the
    // command.
    if (const ShopCommandResult check = checkShopSettings(s, s.warenkorb); !reportCommand(check))
        return QString();
    const std::optional<OrderArticle> article = articleForOrder();
    if (!article)
        return QString();
    const ShopCommandResult result = insertOrderForm(m_page, *article, s, m_locale);
    return reportCommand(result) ? result.html : QString();
}

// Unlike the other two commands, this one makes no header mode or settings check of its own;
// insertBasketBlock's result is reported as it comes.
void frmgvrshop::CbWarenkorbeinfuegen_Click() { reportCommand(insertBasketBlock(m_page, settingsOnScreen())); }

// The language is copied before the rebuild, so every form rebuilt in one run uses the same
// choice.
void frmgvrshop::cbaktualisieren_Click()
{
    if (!m_browser)
        return;
    const ShopSettings s = settingsOnScreen();
    if (m_page.headerMode()) {
        reportCommand({ ShopCommandStatus::HeaderMode, {}, {}, 0, {} });
        return;
    }
    if (const ShopCommandResult check = checkShopSettings(s, s.warenkorb); !reportCommand(check))
        return;
    // The rebuild moves from article to article: pending edits are written first, or nothing
    // happens.
    if (m_browser->hasPendingEdits() && !report(m_browser->save()))
        return;
    const bool deutsch = s.deutsch;
    // rebuildOrderForms asks for an article by number. The lambda moves the browser onto it with
    // positionOn and returns nullopt when there is no such number. Because the browser's position
    // changes, showArticle afterwards brings the boxes back in line with it.
    const ShopCommandResult result = rebuildOrderForms(m_page, s, m_locale, [this, deutsch](qint64 nummer) {
        bool found = false;
        m_browser->positionOn(nummer, &found);
        if (!found)
            return std::optional<OrderArticle>();
        const ArticleInput &in = m_browser->input;
        return std::optional<OrderArticle>(OrderArticle{ nummer, deutsch ? in.deutsch : in.englisch, in.euro, in.dollar });
    });
    showArticle();
    // The number of rebuilt forms is reported only when the command succeeded.
    if (!reportCommand(result))
        return;
    plainMessageBox(rebuildReport(result.count));
}
