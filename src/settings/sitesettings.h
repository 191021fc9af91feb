#pragma once

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The site-wide settings of a project, as one value.
//
// Each setting is a row of table Einstellungen (column Einstellung = key, Wert = text).
// The main window shows the value in its settings controls; the exports and the other
// readers take a snapshot of it. Every key, its stored text form and how it is read back
// is defined once, in sitesettings.cpp.

// The 35 site keys, in the order in which they are saved.
enum class SiteKey {
    Exportpfad,
    Titel,
    Textfarbe,
    Menuetextfarbe,
    Tabellenfarbe,
    Hintergrundfarbe,
    Menueaktivfarbe,
    Hintergrundfarbeaussen,
    Rahmeninaktivfarbe,
    BasisURL,
    MetaDescription,
    MetaAuthor,
    MetaKeywords,
    RundeEcke,
    Eckradius,
    Schriftart,
    FtpServer,
    FtpVerzeichnis,
    FtpVerzeichnisImode,
    FtpUser,
    FtpPasswort,
    InhaltBreite,
    MenueBreite,
    ImodeKopfTyp,
    Grundlayout,
    Blaettern,
    ImodeKopfText,
    ImodeKopfGif,
    PrinzoraId,
    VorschauBreite,
    VorschauAnzahl,
    VorschauBilderNeu,
    VorschauMeldung,
    VorschauMitTitel,
    Hyperlink,
};
inline constexpr int SiteKeyCount = int(SiteKey::Hyperlink) + 1;

// The key name as stored in Einstellungen ("Menütextfarbe", "blättern", ...).
QString siteKeyName(SiteKey key);
// All keys in save order.
const QList<SiteKey> &allSiteKeys();
// The seven rows every project holds from its template; the save only updates them.
bool isTemplateRow(SiteKey key);

// The entries of the base-layout list before the user layouts, in list order.
QStringList builtInLayouts();
// The paging styles, positions 0 to 4.
QStringList pagingStyles();

struct SiteSettings
{
    // The values before any project sets them (export folder: "exportpfad" in the data folder).
    static SiteSettings initial();

    QString exportpfad;          // export folder, ends with "/"
    QString titel;
    QString textfarbe = QStringLiteral("000000");
    QString menuetextfarbe = QStringLiteral("ff0000");
    QString tabellenfarbe = QStringLiteral("0080FF");
    QString hintergrundfarbe = QStringLiteral("ffffff");
    QString menueaktivfarbe = QStringLiteral("ff0000");
    QString hintergrundfarbeaussen = QStringLiteral("ffffff");
    QString rahmeninaktivfarbe = QStringLiteral("0080FF");
    QString basisUrl;
    QString metaDescription;
    QString metaAuthor;
    QString metaKeywords;
    bool rundeEcke = true;
    QString eckradius = QStringLiteral("25");
    QString schriftart = QStringLiteral("Arial");
    QString ftpServer = QStringLiteral("ftp.meine-domain.de");
    QString ftpVerzeichnis = QStringLiteral("/");
    QString ftpVerzeichnisImode = QStringLiteral("/");
    QString ftpUser;
    // Held for the session only: the table never receives it (see ftppassword.h).
    QString ftpPasswort;
    QString inhaltBreite = QStringLiteral("90%");
    QString menueBreite = QStringLiteral("140 px");
    int imodeKopfTyp = 0;        // 0 logo, 1 text, 2 picture file, 3 none
    QString grundlayout;         // the chosen base layout's list text; empty: none chosen
    int blaettern = -1;          // paging style 0..4; -1: none chosen
    QString imodeKopfText;
    QString imodeKopfGif = QStringLiteral("max. 120 Pixel Breite");
    QString prinzoraId;
    QString vorschauBreite = QStringLiteral("120");
    QString vorschauAnzahl = QStringLiteral("4");
    bool vorschauBilderNeu = true;
    bool vorschauMeldung = true;
    bool vorschauMitTitel = true;
    QString hyperlink = QStringLiteral("ff0000");

    // The text the save writes into Wert for key.
    QString storedText(SiteKey key) const;
    // Reads a stored text into the field of key as the loader does; false (field unchanged)
    // when the text is no value the setting can take (a paging position of 9, ...).
    bool loadStoredText(SiteKey key, const QString &text);
    // The colours as the layouts take them (bareColour): a colour typed with "#" loses it; the
    // settings keep what was typed.
    void normaliseColours();

    bool operator==(const SiteSettings &) const = default;
};

struct SiteSettingsLoad
{
    bool ok = false;
    QString error;               // why the table could not be read
    QSet<SiteKey> missing;       // keys without a row (or with a Null value)
    QList<SiteKey> refused;      // rows whose text no value of the setting could take
};

// Reads the rows of Einstellungen into settings. A key without a row leaves its value as it
// was, except: a missing "Hyperlink" takes the active menu colour; a missing "blättern"
// chooses paging style 0 and, when no base layout is chosen, the first built-in layout;
// an empty i-mode head text takes the title. On failure settings is not changed.
SiteSettingsLoad loadSiteSettings(const QSqlDatabase &db, SiteSettings &settings);

struct SiteSettingsSave
{
    bool ok = false;
    QString error;
};

// Writes all 35 keys in one transaction: existing rows are updated, the rows of later keys
// added when missing. A missing template row fails the save, and nothing is written.
SiteSettingsSave saveSiteSettings(const QSqlDatabase &db, const SiteSettings &settings);
