#include "basketpages.h"

#include "projectdb.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

// A script string's content as the script reads it (the escapes of scriptString undone).
QString unescapeScriptString(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar e = text.at(++i);
        bool ok = false;
        if (e == u'u' && i + 4 < text.size()) {
            const char16_t code = char16_t(text.mid(i + 1, 4).toUShort(&ok, 16));
            if (ok) {
                out += QChar(code);
                i += 4;
                continue;
            }
        } else if (e == u'x' && i + 2 < text.size()) {
            const char16_t code = char16_t(text.mid(i + 1, 2).toUShort(&ok, 16));
            if (ok) {
                out += QChar(code);
                i += 2;
                continue;
            }
        }
        switch (e.unicode()) {
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u't': out += u'\t'; break;
        default: out += e; break;
        }
    }
    return out;
}

} // namespace

QStringList basketPagesCalled(const QString &html)
{
    // artikelinwako(number, 'name', euro, dollar, quantity, 'DEU' or 'ENG', 'basket page')
    static const QRegularExpression call(
        QStringLiteral(R"(artikelinwako\(\s*\d*\s*,\s*'(?:[^'\\]|\\.)*'\s*,[^,]*,[^,]*,[^,]*,\s*'(?:DEU|ENG)'\s*,\s*'((?:[^'\\]|\\.)*)'\s*\))"));
    QStringList pages;
    for (auto it = call.globalMatch(html); it.hasNext();) {
        const QString page = unescapeScriptString(it.next().captured(1)).trimmed();
        if (!pages.contains(page))
            pages << page;
    }
    return pages;
}

bool isSitePage(const QString &basketPage, const QStringList &siteFiles)
{
    return siteFiles.contains(basketPage.trimmed());
}

QList<BasketPageOutsideSite> basketPagesOutsideSite(const QStringList &siteFiles)
{
    QList<BasketPageOutsideSite> outside;
    QSqlQuery q(dbProjekt());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id, html FROM Seite WHERE instr(html, 'artikelinwako(') > 0 ORDER BY id")))
        return outside;
    while (q.next())
        for (const QString &page : basketPagesCalled(q.value(1).toString()))
            if (!isSitePage(page, siteFiles))
                outside << BasketPageOutsideSite { q.value(0).toString(), page };
    return outside;
}

QString basketPageOutsideSiteText(const QString &basketPage)
{
    return QStringLiteral("Die Bestellknöpfe führen zur Warenkorbseite \"") + basketPage
        + QStringLiteral("\", die keine Seite dieser Website ist.");
}
