#pragma once

#include <QSqlDatabase>
#include <QString>

// The shop settings of a project: six rows of table Einstellungen, shown and edited in the
// shop window. The currency choice is not stored: every opening starts with the euro.
//
// Keys, stored texts and how they are read back are defined once, in shopsettings.cpp.
struct ShopSettings
{
    QString shopId = QStringLiteral("9950"); // "ShopID" (rows keyed "ShopId" read alike)
    bool stueckzahlFeld = true;               // "ShopStückzahl": quantity field or always 1
    bool deutsch = true;                      // "ShopDeutsch": German or English texts
    bool warenkorb = true;                    // "Shopwako": basket or direct order
    QString wakoDeu = QStringLiteral("wako_de.htm"); // "ShopWakoDeu"
    QString wakoEng = QStringLiteral("wako_en.htm"); // "ShopWakoEng"
    bool dollar = false;                      // currency, never stored

    bool operator==(const ShopSettings &) const = default;

    // The basket page of the chosen language.
    QString wakoSeite() const { return deutsch ? wakoDeu : wakoEng; }
};

struct ShopSettingsResult
{
    bool ok = false;
    QString error; // technical description when !ok
};

// Reads the six keys (letter case of the key ignored, value trimmed); a missing row leaves
// the value of settings as it is. "ja" (exactly) chooses the first option of a pair.
ShopSettingsResult loadShopSettings(const QSqlDatabase &db, ShopSettings &settings);
// Stores the six keys in one transaction: the first row of each key (any letter case) gets
// the value, a missing key gets a new row ("ShopID" for the shop ID). Texts go in unchanged.
ShopSettingsResult saveShopSettings(const QSqlDatabase &db, const ShopSettings &settings);

// Why a shop ID cannot be used ("" when it can): after trimming, 1 to 15 digits without a
// leading 0, so that the scripts read it as the number it shows. The reasons here are in the
// user-interface language lang ("GER" or "ENG").
QString shopIdProblem(const QString &shopId, const QString &lang = QStringLiteral("GER"));
// Why a basket page name cannot be used ("" when it can): after trimming, a bare file name
// (the shared rule) without ":".
QString basketPageProblem(const QString &name, const QString &lang = QStringLiteral("GER"));
