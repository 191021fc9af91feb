/*
 * Maps the six shop settings to rows of table Einstellungen through kKeys. Each entry gives the
 * stored key, whether its value is text or a yes/no pair, and a pointer to the ShopSettings
 * member. Loading takes the first row of each folded key and writes only the keys it finds. Saving
 * turns each member into text, "ja" or "nein" for flags, and hands the list to writeSettingRows.
 * shopIdProblem and basketPageProblem return the reason a value cannot be used, in the language
 * passed.
 */
#include "shopsettings.h"

#include "files.h"
#include "globals.h"
#include "settingrows.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Picks which member pointer of a KeyDef is used: text for Text, flag for YesNo. The other pointer
// is null in every entry.
enum class Kind { Text, YesNo };

struct KeyDef
{
    // A UTF-16 literal, turned into a QString by keyName, so keys with non-ASCII letters such as
    // ShopStückzahl keep them.
    const char16_t *name;
    Kind kind;
    QString ShopSettings::*text;
    bool ShopSettings::*flag;
};

// The keys in their save order.
const KeyDef kKeys[] = {
    { u"ShopID", Kind::Text, &ShopSettings::shopId, nullptr },
    { u"ShopStückzahl", Kind::YesNo, nullptr, &ShopSettings::stueckzahlFeld },
    { u"ShopDeutsch", Kind::YesNo, nullptr, &ShopSettings::deutsch },
    { u"Shopwako", Kind::YesNo, nullptr, &ShopSettings::warenkorb },
    { u"ShopWakoDeu", Kind::Text, &ShopSettings::wakoDeu, nullptr },
    { u"ShopWakoEng", Kind::Text, &ShopSettings::wakoEng, nullptr },
};

QString keyName(const KeyDef &d) { return QString::fromUtf16(d.name); }

// The first row of every key: folded key -> (rowid, value).
bool firstRows(QSqlDatabase db, QHash<QString, std::pair<qint64, QString>> &rows, QString *error)
{
    // Rows are read in rowid order and only the first row per folded key is kept. Of two rows
    // whose keys fold alike, at rowids 3 and 7, the value at rowid 3 counts.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT rowid, Einstellung, Wert FROM Einstellungen ORDER BY rowid"))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        // A row with a null key is skipped. A null value becomes an empty string, which load turns
        // into an empty text or a false flag.
        if (q.value(1).isNull())
            continue;
        const QString key = foldSettingKey(q.value(1).toString());
        if (!rows.contains(key))
            rows.insert(key, { q.value(0).toLongLong(), q.value(2).isNull() ? QString() : q.value(2).toString() });
    }
    return true;
}

} // namespace

ShopSettingsResult loadShopSettings(const QSqlDatabase &constDb, ShopSettings &settings)
{
    ShopSettingsResult result;
    QSqlDatabase db = constDb;
    // Without a valid, open database the error is a fixed German text, and settings stay
    // untouched.
    if (!db.isValid() || !db.isOpen()) {
        result.error = QStringLiteral("Keine Projektdatenbank geöffnet");
        return result;
    }
    QHash<QString, std::pair<qint64, QString>> rows;
    // A failed query leaves ok false and settings unchanged. The error text comes from the query.
    if (!firstRows(db, rows, &result.error))
        return result;
    for (const KeyDef &d : kKeys) {
        const auto it = rows.constFind(foldSettingKey(keyName(d)));
        if (it == rows.constEnd())
            continue;
        // Values are trimmed. A flag is true only for exactly "ja", so "Ja", "yes" or an empty
        // value give false.
        const QString value = it->second.trimmed();
        if (d.kind == Kind::Text)
            settings.*(d.text) = value;
        else
            settings.*(d.flag) = value == QLatin1String("ja");
    }
    result.ok = true;
    return result;
}

ShopSettingsResult saveShopSettings(const QSqlDatabase &constDb, const ShopSettings &settings)
{
    ShopSettingsResult result;
    QList<std::pair<QString, QString>> values;
    // Every key is written, in kKeys order. Texts go in untrimmed, and flags become "ja" or
    // "nein".
    for (const KeyDef &d : kKeys)
        values.append({ keyName(d), d.kind == Kind::Text ? settings.*(d.text)
                                                         : (settings.*(d.flag) ? QStringLiteral("ja")
                                                                               : QStringLiteral("nein")) });
    result.error = writeSettingRows(constDb, values);
    // ok is derived solely from writeSettingRows returning an empty error text.
    result.ok = result.error.isEmpty();
    return result;
}

QString shopIdProblem(const QString &shopId, const QString &lang)
{
    // Allows 1 to 15 digits with a first digit other than 0. "9950" passes; "0995" and a 16-digit
    // ID fail.
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,14}$"));
    const QString id = shopId.trimmed();
    if (digits.match(id).hasMatch())
        return QString();
    // Reasons are tested in the order empty, leading 0, non-digit, too long. So "0a" reports the
    // leading 0, not the letter.
    if (id.isEmpty())
        return inLanguage(lang, QStringLiteral("Die Shop-ID ist leer."), QStringLiteral("The shop ID is empty."));
    if (id.startsWith(u'0'))
        return inLanguage(lang, QStringLiteral("Die Shop-ID beginnt mit 0."), QStringLiteral("The shop ID begins with 0."));
    // What is wrong with this ID; the message itself states the rule.
    static const QRegularExpression onlyDigits(QStringLiteral("^[0-9]+$"));
    if (!onlyDigits.match(id).hasMatch())
        return inLanguage(lang, QStringLiteral("Die Shop-ID enthält ein Zeichen, das keine Ziffer ist."),
                          QStringLiteral("The shop ID contains a character that is not a digit."));
    // Reached only by an ID of digits alone, without a leading 0, that failed the pattern, which
    // leaves more than 15 digits.
    return inLanguage(lang, QStringLiteral("Die Shop-ID hat mehr als 15 Ziffern."),
                      QStringLiteral("The shop ID has more than 15 digits."));
}

QString basketPageProblem(const QString &name, const QString &lang)
{
    const QString page = name.trimmed();
    // The shared bare-name rule runs first, and the colon check is added on top of it.
    if (const QString problem = bareFileNameProblem(page, lang); !problem.isEmpty())
        return problem;
    if (page.contains(u':'))
        return inLanguage(lang, QStringLiteral("Der Name enthält einen Doppelpunkt."),
                          QStringLiteral("The name contains a colon."));
    return QString();
}
