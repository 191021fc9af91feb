/*
 * Maps the fields of SiteSettings to rows of table Einstellungen. kKeys gives each SiteKey its row
 * name and a Form, the rule that shapes its text. storedText and loadStoredText apply the text
 * forms through member pointers and handle Special keys one by one. loadSiteSettings reads all
 * rows once, keeps the first row per folded key, loads each site key into a copy and then fills
 * defaults that depend on other settings. saveSiteSettings turns every key into its stored text
 * and writes them through writeSettingRows, which may not create the template rows.
 */
#include "sitesettings.h"

#include "apppaths.h"
#include "colours.h"
#include "settingrows.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace {

// Blanks (U+0020) removed at both ends, nothing else: line breaks and tabs stay.
QString trimBlanks(const QString &text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    // Only U+0020 counts: " \ta " gives "\ta".
    while (b < e && text.at(b) == u' ')
        ++b;
    while (e > b && text.at(e - 1) == u' ')
        --e;
    return text.mid(b, e - b);
}

// A check box state from its stored number: 0 clear, 1 ticked, 2 (greyed) counts as ticked.
bool checkState(const QString &text, bool &out)
{
    // The value must be a whole number 0, 1 or 2; a value Val reads as 1.5 or 3 is refused, and
    // out stays unchanged.
    const double v = Val(trimBlanks(text));
    if (v != std::floor(v) || v < 0 || v > 2)
        return false;
    out = v != 0;
    return true;
}

// The leading number of a text, rounded, when it lies in [low, high].
bool leadingIndex(const QString &text, int low, int high, int &out)
{
    // Rounds to the nearest integer, halves to even under the default rounding mode: 2.5 gives 2,
    // while 3.6 gives 4, which is refused for the range 0 to 3.
    const double v = std::nearbyint(Val(text));
    if (v < low || v > high)
        return false;
    out = int(v);
    return true;
}

// "True", "False" in any case, or a number (0 false, anything else true).
bool truthText(const QString &text, bool &out)
{
    const QString t = trimBlanks(text);
    // Words are tried before numbers: "TRUE" is true, "0" false, "2" true, and "yes" is refused.
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        out = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        out = false;
        return true;
    }
    bool isNumber = false;
    const double v = t.toDouble(&isNumber);
    if (!isNumber)
        return false;
    out = v != 0;
    return true;
}

// How a key's text travels between the value and the table.
enum class Form {
    Text,          // stored as is, loaded trimmed
    TrimmedBlank,  // stored trimmed plus one blank, loaded trimmed (meta texts)
    TextBlank,     // stored as is plus one blank, loaded trimmed (font, FTP, partner ID)
    TrimmedText,   // stored trimmed, loaded trimmed
    Untrimmed,     // stored and loaded as is (width lists)
    Special,       // check boxes, option indexes, lists by position
};

// One row of kKeys; text points at the QString field that a text Form reads and writes.
struct KeyDef
{
    SiteKey key;
    const char16_t *name;
    Form form;
    QString SiteSettings::*text; // the field of a text form; nullptr for Special
};

using S = SiteSettings;

// Every site key, once, in save order.
const KeyDef kKeys[SiteKeyCount] = {
    {SiteKey::Exportpfad, u"Exportpfad", Form::Text, &S::exportpfad},
    {SiteKey::Titel, u"Titel", Form::Text, &S::titel},
    {SiteKey::Textfarbe, u"Textfarbe", Form::Text, &S::textfarbe},
    {SiteKey::Menuetextfarbe, u"Menütextfarbe", Form::Text, &S::menuetextfarbe},
    {SiteKey::Tabellenfarbe, u"Tabellenfarbe", Form::Text, &S::tabellenfarbe},
    {SiteKey::Hintergrundfarbe, u"Hintergrundfarbe", Form::Text, &S::hintergrundfarbe},
    {SiteKey::Menueaktivfarbe, u"Menüaktivfarbe", Form::Text, &S::menueaktivfarbe},
    {SiteKey::Hintergrundfarbeaussen, u"Hintergrundfarbeaussen", Form::Text, &S::hintergrundfarbeaussen},
    {SiteKey::Rahmeninaktivfarbe, u"Rahmeninaktivfarbe", Form::Text, &S::rahmeninaktivfarbe},
    {SiteKey::BasisURL, u"BasisURL", Form::Text, &S::basisUrl},
    {SiteKey::MetaDescription, u"MetaDescription", Form::TrimmedBlank, &S::metaDescription},
    {SiteKey::MetaAuthor, u"MetaAuthor", Form::TrimmedBlank, &S::metaAuthor},
    {SiteKey::MetaKeywords, u"MetaKeywords", Form::TrimmedBlank, &S::metaKeywords},
    {SiteKey::RundeEcke, u"rundeEcke", Form::Special, nullptr},
    {SiteKey::Eckradius, u"Eckradius", Form::Text, &S::eckradius},
    {SiteKey::Schriftart, u"Schriftart", Form::TextBlank, &S::schriftart},
    {SiteKey::FtpServer, u"ftpserver", Form::TextBlank, &S::ftpServer},
    {SiteKey::FtpVerzeichnis, u"ftpverzeichnis", Form::TextBlank, &S::ftpVerzeichnis},
    {SiteKey::FtpVerzeichnisImode, u"ftpverzeichnisimode", Form::TextBlank, &S::ftpVerzeichnisImode},
    {SiteKey::FtpUser, u"ftpuser", Form::TextBlank, &S::ftpUser},
    {SiteKey::FtpPasswort, u"ftppasswort", Form::Special, nullptr},
    {SiteKey::InhaltBreite, u"inhaltbreite", Form::Untrimmed, &S::inhaltBreite},
    {SiteKey::MenueBreite, u"menübreite", Form::Untrimmed, &S::menueBreite},
    {SiteKey::ImodeKopfTyp, u"imodekopftyp", Form::Special, nullptr},
    {SiteKey::Grundlayout, u"grundlayout", Form::Untrimmed, &S::grundlayout},
    {SiteKey::Blaettern, u"blättern", Form::Special, nullptr},
    {SiteKey::ImodeKopfText, u"imodekopftext", Form::TrimmedText, &S::imodeKopfText},
    {SiteKey::ImodeKopfGif, u"imodekopfgif", Form::TrimmedText, &S::imodeKopfGif},
    {SiteKey::PrinzoraId, u"prinzoraid", Form::TextBlank, &S::prinzoraId},
    {SiteKey::VorschauBreite, u"VorschauBreite", Form::Text, &S::vorschauBreite},
    {SiteKey::VorschauAnzahl, u"VorschauAnzahl", Form::Text, &S::vorschauAnzahl},
    {SiteKey::VorschauBilderNeu, u"VorschauBilderNeu", Form::Special, nullptr},
    {SiteKey::VorschauMeldung, u"VorschauMeldung", Form::Special, nullptr},
    {SiteKey::VorschauMitTitel, u"VorschauMitTitel", Form::Special, nullptr},
    {SiteKey::Hyperlink, u"Hyperlink", Form::Text, &S::hyperlink},
};

// kKeys is indexed by the enum value, so the table must list the keys in SiteKey order with
// SiteKeyCount entries.
const KeyDef &def(SiteKey key) { return kKeys[int(key)]; }

} // namespace

QString siteKeyName(SiteKey key) { return QString::fromUtf16(def(key).name); }

// Built once from kKeys, so saving and loading follow the table order.
const QList<SiteKey> &allSiteKeys()
{
    static const QList<SiteKey> keys = [] {
        QList<SiteKey> k;
        for (const KeyDef &d : kKeys)
            k << d.key;
        return k;
    }();
    return keys;
}

// Relies on enum order: with kKeys in that order these are its first seven keys, Exportpfad
// through Menueaktivfarbe.
bool isTemplateRow(SiteKey key) { return int(key) <= int(SiteKey::Menueaktivfarbe); }

QStringList builtInLayouts()
{
    return {QStringLiteral("Navigation linke Seite"), QStringLiteral("Navigation in Laschen oben"),
            QStringLiteral("ohne alles"), QStringLiteral("einfache Tabelle")};
}

QStringList pagingStyles()
{
    return {QStringLiteral("Seitenüberschriften immer sichtbar"), QStringLiteral("Seitenüberschriften fest"),
            QStringLiteral("Symbole immer sichtbar"), QStringLiteral("Symbole fest"),
            QStringLiteral("keine Blätternnavigation")};
}

// Only the export path differs from the field defaults, pointing into the data folder.
SiteSettings SiteSettings::initial()
{
    SiteSettings s;
    s.exportpfad = AppPaths::dataFolder() + QStringLiteral("/exportpfad/");
    return s;
}

QString SiteSettings::storedText(SiteKey key) const
{
    const KeyDef &d = def(key);
    // Example: MetaAuthor "  Ann " is stored as "Ann ", Schriftart "Arial" as "Arial ", and the
    // Untrimmed width lists exactly as held.
    switch (d.form) {
    case Form::Text:
    case Form::Untrimmed:
        return this->*d.text;
    case Form::TrimmedBlank:
        return trimBlanks(this->*d.text) + u' ';
    case Form::TextBlank:
        return this->*d.text + u' ';
    case Form::TrimmedText:
        return trimBlanks(this->*d.text);
    case Form::Special:
        break;
    }
    // Special keys need their own text; check boxes store "1" or "0", except VorschauMitTitel,
    // which stores "True" or "False" as truthText reads it.
    switch (key) {
    case SiteKey::RundeEcke:
        return rundeEcke ? QStringLiteral("1") : QStringLiteral("0");
    case SiteKey::FtpPasswort:
        return QString(); // the password lives in the secret store, never in the project file
    case SiteKey::ImodeKopfTyp:
        return QString::number(imodeKopfTyp);
    case SiteKey::Blaettern:
        return QString::number(blaettern);
    case SiteKey::VorschauBilderNeu:
        return vorschauBilderNeu ? QStringLiteral("1") : QStringLiteral("0");
    case SiteKey::VorschauMeldung:
        return vorschauMeldung ? QStringLiteral("1") : QStringLiteral("0");
    case SiteKey::VorschauMitTitel:
        return vorschauMitTitel ? QStringLiteral("True") : QStringLiteral("False");
    default:
        Q_UNREACHABLE();
    }
    return QString();
}

bool SiteSettings::loadStoredText(SiteKey key, const QString &text)
{
    const KeyDef &d = def(key);
    // Every text form except Untrimmed loads blank-trimmed, so the blank added on save disappears
    // again: "Ann " loads as "Ann".
    switch (d.form) {
    case Form::Text:
    case Form::TrimmedBlank:
    case Form::TextBlank:
    case Form::TrimmedText:
        this->*d.text = trimBlanks(text);
        return true;
    case Form::Untrimmed:
        this->*d.text = text;
        return true;
    case Form::Special:
        break;
    }
    // Each parser writes its field only on success; a refused text leaves the previous value and
    // makes loadStoredText return false.
    switch (key) {
    case SiteKey::RundeEcke:
        return checkState(text, rundeEcke);
    case SiteKey::FtpPasswort:
        // Older project files kept the password here in the clear; it is taken over so that
        // the next save can move it into the secret store and empty the row.
        ftpPasswort = trimBlanks(text);
        return true;
    case SiteKey::ImodeKopfTyp:
        return leadingIndex(text, 0, 3, imodeKopfTyp);
    case SiteKey::Blaettern:
        return leadingIndex(text, -1, 4, blaettern);
    case SiteKey::VorschauBilderNeu:
        return checkState(text, vorschauBilderNeu);
    case SiteKey::VorschauMeldung:
        return checkState(text, vorschauMeldung);
    case SiteKey::VorschauMitTitel:
        return truthText(text, vorschauMitTitel);
    default:
        Q_UNREACHABLE();
    }
    return false;
}

void SiteSettings::normaliseColours()
{
    for (QString *colour : { &textfarbe, &menuetextfarbe, &tabellenfarbe, &hintergrundfarbe, &menueaktivfarbe,
                             &hintergrundfarbeaussen, &rahmeninaktivfarbe, &hyperlink })
        *colour = bareColour(*colour);
}

SiteSettingsLoad loadSiteSettings(const QSqlDatabase &db, SiteSettings &settings)
{
    SiteSettingsLoad result;
    // A closed or invalid database leaves settings untouched, with ok false.
    if (!db.isValid() || !db.isOpen()) {
        result.error = QStringLiteral("Keine Projektdatenbank geöffnet");
        return result;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT Einstellung, Wert FROM Einstellungen"))) {
        result.error = q.lastError().text();
        return result;
    }
    // The first row of each key counts, as the readers of the table take it.
    QHash<QString, QString> rows;
    while (q.next()) {
        // Rows with a Null key or value are skipped, so a Null first row does not hide a later
        // non-Null one.
        if (q.value(0).isNull() || q.value(1).isNull())
            continue;
        const QString key = foldSettingKey(q.value(0).toString());
        // The first row in the order the query returns wins; later rows of the same folded key are
        // ignored.
        if (!rows.contains(key))
            rows.insert(key, q.value(1).toString());
    }

    // Loading works on a copy of the caller's settings, so keys absent from the table keep the
    // caller's values.
    SiteSettings s = settings;
    for (SiteKey key : allSiteKeys()) {
        const auto it = rows.constFind(foldSettingKey(siteKeyName(key)));
        if (it == rows.constEnd()) {
            result.missing.insert(key);
            continue;
        }
        // A refused text is listed but does not stop the load; ok still becomes true.
        if (!s.loadStoredText(key, it.value()))
            result.refused << key;
    }

    // Defaults that depend on other settings.
    if (result.missing.contains(SiteKey::Blaettern)) {
        // Without a Blaettern row, paging is 0 and an empty base layout becomes the first built-in
        // one, "Navigation linke Seite".
        s.blaettern = 0;
        if (s.grundlayout.isEmpty())
            s.grundlayout = builtInLayouts().first();
    }
    // Applies whenever the text is empty, whether its row was missing or stored blank.
    if (s.imodeKopfText.isEmpty())
        s.imodeKopfText = s.titel;
    // Only a missing Hyperlink row copies the active menu colour; a stored empty one stays empty.
    if (result.missing.contains(SiteKey::Hyperlink))
        s.hyperlink = s.menueaktivfarbe;

    settings = s;
    result.ok = true;
    return result;
}

SiteSettingsSave saveSiteSettings(const QSqlDatabase &constDb, const SiteSettings &settings)
{
    SiteSettingsSave result;
    QList<std::pair<QString, QString>> values;
    // Every key is written in table order, the password row with an empty text.
    for (SiteKey key : allSiteKeys())
        values.append({ siteKeyName(key), settings.storedText(key) });
    // The rows of the template are never made anew.
    result.error = writeSettingRows(constDb, values, [](const QString &name) {
        // The exact name comparison holds because values carry siteKeyName for each key; a missing
        // template row fails the whole save, while other missing rows are inserted.
        for (SiteKey key : allSiteKeys())
            if (isTemplateRow(key) && siteKeyName(key) == name)
                return QStringLiteral("Die Einstellung '%1' fehlt in der Projektdatenbank").arg(name);
        return QString();
    });
    result.ok = result.error.isEmpty();
    return result;
}
