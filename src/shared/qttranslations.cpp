/*
 * Installs Qt's German base translation for "GER". Before that it removes the translation this
 * function installed on an earlier call, so a language switch leaves at most one of them in place.
 */
#include "qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void applyQtTranslations(const QString &language)
{
    // Kept across calls: the translator installed last, or null when none is installed.
    static QTranslator *translator = nullptr;
    if (!QCoreApplication::instance())
        return;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    if (language.trimmed().toUpper() != QLatin1String("GER"))
        return;
    auto *t = new QTranslator;
    if (t->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(t);
        translator = t;
    } else {
        delete t; // without the translation files Qt's English texts stay
    }
}
