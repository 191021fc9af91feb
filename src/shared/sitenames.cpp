#include "sitenames.h"

QString SiteNames::key(const QString &name)
{
    // Plain ASCII names, nearly all of them, need no normalisation.
    for (const QChar c : name)
        if (c.unicode() >= 0x80)
            return name.normalized(QString::NormalizationForm_C).toCaseFolded();
    return name.toLower();
}
