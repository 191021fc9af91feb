#pragma once

#include "articles.h"
#include "shopcommands.h"
#include "shopsettings.h"

#include <QDialog>
#include <QList>
#include <QLocale>

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// The shop window: the project's articles (table Artikel) and the shop settings, and the
// three commands that write order forms and the basket block into the page in the main
// window's editor. Modeless, above the main window; its texts are German in both languages.
//
// "&Schließen" and Esc store the settings and close; the close box drops the settings
// changed since the opening. Pending article edits are written by every move when they pass
// the checks of "S&peichern"; closing with pending edits asks.
class frmgvrshop : public QDialog
{
    Q_OBJECT
public:
    // page: the main window's editor side; it outlives the window.
    frmgvrshop(ShopPage &page, QWidget *parent = nullptr);
    ~frmgvrshop() override;

    // Loads the articles and the settings of the open project; false (message 24) when no
    // project is open, and the window is not to be shown.
    bool Form_Load();

    // ---- Handlers --------------------------------------------------------------------------
    void cmdAdd_Click();
    void cmdDelete_Click();
    void cmdRefresh_Click();
    bool cmdUpdate_Click();
    // Stores the settings and closes; false when a setting is refused or the user keeps the
    // window open (pending article edits).
    bool cmdClose_Click();
    void cbNimmUeberschrift_Click();
    void cbnimmenglisch_Click();
    void LabelMelvar_Click();
    // Part of the order commands; the returned text is what was inserted (empty: nothing).
    QString cbArtikelEinfuegen_Click();
    void CbWarenkorbeinfuegen_Click();
    void cbaktualisieren_Click();

    // The settings as the controls hold them now, saved or not.
    ShopSettings settingsOnScreen() const;
    // The article browser behind Data1.
    ArticleBrowser *browser() const { return m_browser.get(); }
    // The locale of the price boxes (the user's; tests set another).
    void setPriceLocale(const QLocale &locale) { m_locale = locale; }

    // ---- Controls --------------------------------------------------------------------------
    QGroupBox *FrameShop = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *TBShopID = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *LabelMelvar = nullptr;
    QGroupBox *FrameWaKoUrls = nullptr;
    QRadioButton *OptionSpracheDeutsch = nullptr;
    QRadioButton *OptionSpracheEnglisch = nullptr;
    QLineEdit *tbwakodeu = nullptr;
    QLineEdit *tbwakoeng = nullptr;
    QGroupBox *FrameAnzahl = nullptr;
    QRadioButton *OptionStueckzahl = nullptr; // "OptionStückzahl"
    QRadioButton *OptionEinStueck = nullptr;  // "OptionEinStück"
    QGroupBox *FrameWarenkorb = nullptr;
    QRadioButton *OptionWahrenkorb = nullptr;
    QRadioButton *OptionArtikelDirekt = nullptr;
    QGroupBox *FrameWaehrung = nullptr;
    QRadioButton *OptionWaehrungEuro = nullptr;
    QRadioButton *OptionWaehrngDollar = nullptr;
    QGroupBox *FrameArtikel = nullptr;
    QList<QLabel *> lblLabels;
    QList<QLineEdit *> txtFields;
    QWidget *Data1 = nullptr;
    QLabel *Data1Caption = nullptr;
    // Under the price boxes: how the order form publishes prices it does not take as typed
    // (publishedPriceNote); hidden while they go out as typed.
    QLabel *lblPreisHinweis = nullptr;
    QList<QToolButton *> Data1Buttons; // first, previous, next, last
    QPushButton *cbNimmUeberschrift = nullptr; // "cbNimmÜberschrift"
    QPushButton *cbnimmenglisch = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdRefresh = nullptr;
    QPushButton *cmdUpdate = nullptr;
    QPushButton *cbArtikelEinfuegen = nullptr; // "cbArtikelEinfügen"
    QPushButton *CbWarenkorbeinfuegen = nullptr; // "CbWarenkorbeinfügen"
    QPushButton *cbaktualisieren = nullptr;
    QPushButton *cmdClose = nullptr;

    // The firm's web address behind "Melvar".
    static QString melvarAddress();

public slots:
    // Esc: as "&Schließen".
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    // QEvent::LanguageChange: the texts in the interface language now chosen.
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void connectHandlers();
    void applySettings(const ShopSettings &settings);
    // Shows the browser's article in the boxes and the caption.
    void showArticle();
    void showPriceNote();
    // Reports a failed move or write of the article; true when it went well.
    bool report(const ArticleBrowser::Outcome &outcome);
    bool move(ArticleBrowser::Outcome (ArticleBrowser::*step)());
    // Pending edits before closing: saved, dropped or kept as the user answers.
    bool keepArticleEditsBeforeClosing();
    // The article for the order form: the shown one; a new one is written first.
    std::optional<OrderArticle> articleForOrder();
    bool reportCommand(const ShopCommandResult &result);
    void takeHeading(QLineEdit *box);

    ShopPage &m_page;
    std::unique_ptr<ArticleBrowser> m_browser;
    QLocale m_locale;
    bool m_closing = false;
};
