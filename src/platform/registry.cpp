/*
 * Keeps per-user settings in an INI file, opening a fresh QSettings for each call so that a new
 * store file from setStoreFile takes effect at once. Section and key are joined, lower-cased, into
 * one path, and each write or removal syncs to disk before it returns.
 */
#include "registry.h"

#include <QSettings>

#include <memory>

namespace {
QString g_storeFile;

std::unique_ptr<QSettings> openStore()
{
    if (!g_storeFile.isEmpty())
        return std::make_unique<QSettings>(g_storeFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("galvora"), QStringLiteral("registry"));
}

QString path(const QString &section, const QString &key)
{
    // Example: section "Settings" and key "LastFile" become "settings/lastfile".
    return section.toLower() + u'/' + key.toLower();
}
} // namespace

namespace Registry {

QVariant getSetting(const QString &key, const QVariant &defaultValue, const QString &section)
{
    return openStore()->value(path(section, key), defaultValue);
}

void saveSetting(const QString &key, const QVariant &value, const QString &section)
{
    auto store = openStore();
    store->setValue(path(section, key), value);
    store->sync();
}

void deleteSetting(const QString &key, const QString &section)
{
    auto store = openStore();
    store->remove(path(section, key));
    store->sync();
}

void setStoreFile(const QString &iniFile) { g_storeFile = iniFile; }

} // namespace Registry
