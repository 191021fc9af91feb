/*
 * Turns the article boxes into stored rows and back, and lets the shop window step through table
 * Artikel. articleInput formats a stored article into box texts, checkArticle parses them back and
 * fills in gaps, and ArticleTable runs the SQL for one row at a time. ArticleBrowser keeps the
 * ascending list of article numbers and the shown article. Each move first calls writePending, so
 * edits that differ from the shown article are saved through save before the position changes.
 * save, moveTo and deleteCurrent reload the number list after a write or a failed read, so
 * position() follows the table.
 */
#include "articles.h"

#include "globals.h"
#include "ordertext.h"
#include "projectdb.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// A missing price is bound as a null QVariant of type double, so the column is written as Null
// rather than as text or 0.
QVariant priceValue(const std::optional<double> &price) { return price ? QVariant(*price) : QVariant(QMetaType::fromType<double>()); }

// Null and a value that does not convert to a number both give an empty price, which articleInput
// shows as an empty box.
std::optional<double> storedPrice(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Callers may pass no error pointer; the driver's message is then dropped.
void setError(QString *error, const QSqlQuery &q)
{
    if (error)
        *error = q.lastError().text();
}

} // namespace

// Each price is formatted with priceBoxText in the given locale, and an empty price gives an empty
// box, so hasPendingEdits sees no change for an untouched article.
ArticleInput articleInput(const Article &a, const QLocale &locale)
{
    ArticleInput in;
    in.deutsch = a.deutsch;
    in.englisch = a.englisch;
    in.euro = a.euro ? priceBoxText(*a.euro, locale) : QString();
    in.dollar = a.dollar ? priceBoxText(*a.dollar, locale) : QString();
    return in;
}

QString euroPriceMessage() { return QStringLiteral("Der Euro-Preis muß numerisch sein."); }

// The euro box is tested first, against kLargestPrice, so when both prices are too large only the
// euro message is given. The limit in the message is written in German number format without
// decimals, whatever locale the boxes use.
QString priceTooLargeMessage(const ArticleInput &input, const QLocale &locale)
{
    const auto largest = [](double price) {
        return QStringLiteral(" und darf höchstens ") + QLocale(QLocale::German).toString(price, 'f', 0)
            + QStringLiteral(" betragen.");
    };
    if (priceTooLarge(input.euro, locale))
        return QStringLiteral("Der Euro-Preis muß numerisch sein") + largest(kLargestPrice);
    if (priceTooLarge(input.dollar, locale, kLargestDollarPrice))
        return QStringLiteral("Der Dollar-Preis muß numerisch sein") + largest(kLargestDollarPrice);
    return QString();
}

ArticleCheck checkArticle(ArticleInput &input, const QLocale &locale)
{
    ArticleCheck check;
    // The English name is copied before any check, so a refused save still leaves the German name
    // in input.englisch.
    if (input.englisch.isEmpty())
        input.englisch = input.deutsch;
    // Too-large prices are tested before parsing, so such a box gets the message with the limit
    // rather than the general euro message.
    if (const QString tooLarge = priceTooLargeMessage(input, locale); !tooLarge.isEmpty()) {
        check.message = tooLarge;
        return check;
    }
    const std::optional<double> euro = parsePrice(input.euro, locale);
    if (!euro) {
        check.message = euroPriceMessage();
        return check;
    }
    // The dollar box is parsed with its own limit. When it does not parse, the price is derived
    // and the box text is rewritten so the window shows it: euro 10 gives dollar 15.
    std::optional<double> dollar = parsePrice(input.dollar, locale, kLargestDollarPrice);
    if (!dollar) {
        dollar = *euro * 1.5;
        input.dollar = priceBoxText(*dollar, locale);
    }
    check.ok = true;
    check.article.deutsch = input.deutsch;
    check.article.englisch = input.englisch;
    check.article.euro = euro;
    check.article.dollar = dollar;
    return check;
}

// ---- ArticleTable ----------------------------------------------------------------------------

std::optional<QList<qint64>> ArticleTable::numbers(QString *error) const
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT Artikelnummer FROM Artikel ORDER BY Artikelnummer"))) {
        setError(error, q);
        return std::nullopt;
    }
    QList<qint64> out;
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

std::optional<Article> ArticleTable::read(qint64 nummer, QString *error) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT Artikelnummer, Artikel_deutsch, Artikel_englisch, Preis_Euro, Preis_Dollar "
                             "FROM Artikel WHERE Artikelnummer = ?"));
    q.addBindValue(nummer);
    if (!q.exec()) {
        setError(error, q);
        return std::nullopt;
    }
    // A missing row is not a database fault, so the error is cleared; moveTo and positionOn tell
    // the two cases apart by an empty message.
    if (!q.next()) {
        if (error)
            error->clear();
        return std::nullopt;
    }
    Article a;
    a.nummer = q.value(0).toLongLong();
    a.deutsch = q.value(1).toString();
    a.englisch = q.value(2).toString();
    a.euro = storedPrice(q.value(3));
    a.dollar = storedPrice(q.value(4));
    return a;
}

bool ArticleTable::write(Article &a, QString *error) const
{
    QSqlQuery q(m_db);
    // A present number updates that row; an absent one inserts a row whose number the database
    // assigns.
    if (a.nummer) {
        q.prepare(QStringLiteral("UPDATE Artikel SET Artikel_deutsch = ?, Artikel_englisch = ?, Preis_Euro = ?, "
                                 "Preis_Dollar = ? WHERE Artikelnummer = ?"));
    } else {
        q.prepare(QStringLiteral(
            "INSERT INTO Artikel (Artikel_deutsch, Artikel_englisch, Preis_Euro, Preis_Dollar) VALUES (?, ?, ?, ?)"));
    }
    q.addBindValue(sqlText(a.deutsch));
    q.addBindValue(sqlText(a.englisch));
    q.addBindValue(priceValue(a.euro));
    q.addBindValue(priceValue(a.dollar));
    // The number is bound last to match the WHERE placeholder after the four values.
    if (a.nummer)
        q.addBindValue(*a.nummer);
    if (!q.exec()) {
        setError(error, q);
        return false;
    }
    // An update that matched no row means the article is gone, and this is reported as a failure,
    // not as a successful save.
    if (a.nummer && q.numRowsAffected() == 0) {
        if (error)
            *error = QStringLiteral("Der Artikel %1 ist nicht mehr vorhanden.").arg(*a.nummer);
        return false;
    }
    // The new article takes the inserted row's id, which save then uses to read the row back.
    if (!a.nummer)
        a.nummer = q.lastInsertId().toLongLong();
    return true;
}

bool ArticleTable::remove(qint64 nummer, QString *error) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("DELETE FROM Artikel WHERE Artikelnummer = ?"));
    q.addBindValue(nummer);
    if (!q.exec()) {
        setError(error, q);
        return false;
    }
    // The affected row count is not checked here, so a number without a row also returns true.
    return true;
}

// ---- ArticleBrowser --------------------------------------------------------------------------

ArticleBrowser::ArticleBrowser(const QSqlDatabase &db, const QLocale &locale) : m_table(db), m_locale(locale) {}

// When reading fails, m_numbers keeps its old contents, and position() goes on counting against
// them.
bool ArticleBrowser::loadNumbers(QString *error)
{
    const std::optional<QList<qint64>> n = m_table.numbers(error);
    if (!n)
        return false;
    m_numbers = *n;
    return true;
}

// When the read fails or the table is empty, show replaces the boxes without writing them.
// Otherwise moveTo(0) writes pending edits first and returns false if they fail.
bool ArticleBrowser::refresh()
{
    QString error;
    if (!loadNumbers(&error)) {
        show(Article());
        return false;
    }
    if (m_numbers.isEmpty()) {
        show(Article());
        return true;
    }
    return moveTo(0).ok;
}

// The position is counted from 1 by looking up the current number in m_numbers: with numbers {3,
// 7, 9} and article 7 shown, the result is 2. A number missing from the list gives indexOf -1, so
// 0, the same as a new article.
int ArticleBrowser::position() const
{
    if (!m_current.nummer)
        return 0;
    return int(m_numbers.indexOf(*m_current.nummer)) + 1;
}

QString ArticleBrowser::caption() const
{
    // The label follows the global language AktSprache; a new article shows position 0.
    return inLanguage(AktSprache, QStringLiteral("Datensatz: "), QStringLiteral("Record: ")) + QString::number(position());
}

// Texts are compared, not parsed values, so a price typed in another spelling of the same number
// still counts as an edit.
bool ArticleBrowser::hasPendingEdits() const { return input != articleInput(m_current, m_locale); }

// Sets the shown article and its boxes together, which leaves no pending edits.
void ArticleBrowser::show(const Article &article)
{
    m_current = article;
    input = articleInput(article, m_locale);
}

void ArticleBrowser::discardEdits() { input = articleInput(m_current, m_locale); }

// Returns a default, ok Outcome when nothing changed, so moves over untouched articles never
// write.
ArticleBrowser::Outcome ArticleBrowser::writePending()
{
    if (!hasPendingEdits())
        return {};
    return save();
}

ArticleBrowser::Outcome ArticleBrowser::save()
{
    Outcome out;
    // checkArticle may change input (the English name, a derived dollar price) even when it
    // refuses the save.
    const ArticleCheck check = checkArticle(input, m_locale);
    if (!check.ok) {
        out.ok = false;
        out.message = check.message;
        return out;
    }
    Article a = check.article;
    // The shown article's number decides between update and insert; a new article has none.
    a.nummer = m_current.nummer;
    QString error;
    if (!m_table.write(a, &error)) {
        out.ok = false;
        out.databaseError = true;
        out.message = error;
        return out;
    }
    // The list is reloaded so that an inserted article gets its position; a failure here is not
    // reported and keeps the old list.
    loadNumbers(&error);
    // The row as stored becomes the shown one.
    show(m_table.read(*a.nummer).value_or(a));
    return out;
}

ArticleBrowser::Outcome ArticleBrowser::moveTo(int index)
{
    Outcome out = writePending();
    if (!out.ok)
        return out;
    if (m_numbers.isEmpty()) {
        show(Article());
        return out;
    }
    // Out-of-range indexes are clamped: -1 from movePrevious on the first article becomes 0, and
    // an index past the end becomes the last one.
    index = std::clamp(index, 0, int(m_numbers.size()) - 1);
    QString error;
    const std::optional<Article> a = m_table.read(m_numbers.at(index), &error);
    // The shown article stays when the row is missing or the read failed. The message says which
    // happened, and the list is reloaded so that the next move sees the current table.
    if (!a) {
        out.ok = false;
        out.databaseError = true;
        out.message = error.isEmpty() ? QStringLiteral("Der Artikel ist nicht mehr vorhanden.") : error;
        loadNumbers(&error);
        return out;
    }
    show(*a);
    return out;
}

ArticleBrowser::Outcome ArticleBrowser::moveFirst() { return moveTo(0); }
ArticleBrowser::Outcome ArticleBrowser::moveLast() { return moveTo(int(m_numbers.size()) - 1); }

// position() counts from 1 and moveTo from 0, so p - 2 is the previous article. On the first
// article this gives -1, which moveTo clamps to 0.
ArticleBrowser::Outcome ArticleBrowser::movePrevious()
{
    const int p = position();
    if (p == 0) // a new article: back to the last one
        return moveTo(int(m_numbers.size()) - 1);
    return moveTo(p - 2);
}

// From position p, the next index is p itself, and past the last one it clamps to the last. A new
// article goes to the last article, as in movePrevious.
ArticleBrowser::Outcome ArticleBrowser::moveNext()
{
    const int p = position();
    if (p == 0)
        return moveTo(int(m_numbers.size()) - 1);
    return moveTo(p);
}

ArticleBrowser::Outcome ArticleBrowser::positionOn(qint64 nummer, bool *found)
{
    *found = false;
    Outcome out = writePending();
    if (!out.ok)
        return out;
    QString error;
    const std::optional<Article> a = m_table.read(nummer, &error);
    if (!a) {
        // A missing row with an empty error means not found and stays ok; only a database error
        // makes the outcome fail.
        if (!error.isEmpty()) {
            out.ok = false;
            out.databaseError = true;
            out.message = error;
        }
        return out;
    }
    *found = true;
    show(*a);
    return out;
}

ArticleBrowser::Outcome ArticleBrowser::startNew()
{
    // When the pending edits fail, the boxes keep them and no new article is started.
    Outcome out = writePending();
    if (out.ok)
        show(Article());
    return out;
}

ArticleBrowser::Outcome ArticleBrowser::deleteCurrent()
{
    Outcome out;
    // refresh then shows the first article, or a new one when the table is empty.
    if (!m_current.nummer) {
        // A new article that was never written: it is only dropped.
        discardEdits();
        return refresh() ? out : Outcome{ false, QStringLiteral("Die Artikel konnten nicht gelesen werden."), true };
    }
    // The 0-based index is taken before the list is reloaded, and it becomes the index of the
    // successor.
    const int index = position() - 1;
    QString error;
    if (!m_table.remove(*m_current.nummer, &error) || !loadNumbers(&error)) {
        out.ok = false;
        out.databaseError = true;
        out.message = error;
        return out;
    }
    // Clearing both the article and the boxes means moveTo's writePending sees no edits, so it
    // does not save the deleted article back as a new row.
    m_current = Article();
    input = ArticleInput(); // the deleted article's edits go with it
    if (m_numbers.isEmpty()) {
        show(Article());
        return out;
    }
    // Deleting the third of five articles leaves four, and index 2 shows the former fourth.
    // Deleting the last of three gives min(2, 1) = 1, the new last article.
    return moveTo(std::min(index, int(m_numbers.size()) - 1));
}
