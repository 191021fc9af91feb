#pragma once

#include <QList>
#include <QLocale>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The articles of the project's shop (table Artikel) and the article the shop window shows.

// One row of Artikel; nummer is empty for an article not yet written.
struct Article
{
    std::optional<qint64> nummer; // Artikelnummer
    QString deutsch;              // Artikel_deutsch
    QString englisch;             // Artikel_englisch
    std::optional<double> euro;   // Preis_Euro (Null: empty)
    std::optional<double> dollar; // Preis_Dollar

    bool operator==(const Article &) const = default;
};

// The article boxes as typed (prices in the user's locale).
struct ArticleInput
{
    QString deutsch;
    QString englisch;
    QString euro;
    QString dollar;

    bool operator==(const ArticleInput &) const = default;
};

// The boxes of a stored article, prices in the locale (empty for Null).
ArticleInput articleInput(const Article &article, const QLocale &locale);

// The checks of saving an article: an empty English name takes the German name; a euro
// price that is not a number (parsePrice) refuses the save with euroPriceMessage(), a price
// too large with priceTooLargeMessage(); a dollar price that is not a number becomes the
// euro price times 1.5, in the locale's format.
// input is changed as the boxes are (the English name is taken also when the save is refused).
struct ArticleCheck
{
    bool ok = false;
    QString message;
    Article article; // the values to write, when ok
};
ArticleCheck checkArticle(ArticleInput &input, const QLocale &locale);
QString euroPriceMessage();
// The message for a price box that holds a number too large for a price (priceTooLarge),
// the euro box first; empty when neither does. Saving and inserting refuse such a price.
QString priceTooLargeMessage(const ArticleInput &input, const QLocale &locale);

// Table Artikel of a database (the open project's in the program).
class ArticleTable
{
public:
    explicit ArticleTable(const QSqlDatabase &db) : m_db(db) {}

    // The article numbers in ascending order.
    std::optional<QList<qint64>> numbers(QString *error = nullptr) const;
    std::optional<Article> read(qint64 nummer, QString *error = nullptr) const;
    // Writes the article: a new one (no number) is added and gets its number.
    bool write(Article &article, QString *error = nullptr) const;
    bool remove(qint64 nummer, QString *error = nullptr) const;

private:
    QSqlDatabase m_db;
};

// The article the shop window shows: a position among the articles in number order, or a
// new article not yet written. Every move and every write goes through here, so a move
// writes pending edits first (when they pass the checks) as the window's data control did.
class ArticleBrowser
{
public:
    explicit ArticleBrowser(const QSqlDatabase &db, const QLocale &locale = QLocale());

    // Reads the numbers again and shows the first article (a new one when there is none).
    bool refresh();
    // The shown article: its stored values, or the empty new article.
    const Article &current() const { return m_current; }
    bool isNew() const { return !m_current.nummer.has_value(); }
    // Position counted from 1; 0 for a new article.
    int position() const;
    int count() const { return int(m_numbers.size()); }
    // The caption of the data control: "Datensatz: " + position.
    QString caption() const;

    // The boxes as the window shows them and as the user changed them.
    ArticleInput input;
    // The boxes differ from the shown article.
    bool hasPendingEdits() const;

    // Moves. A move with pending edits writes them first; when they fail the checks or the
    // write, nothing moves and the result carries the message.
    struct Outcome
    {
        bool ok = true;
        QString message; // for the user (the check's text, or the database's)
        bool databaseError = false;
    };
    Outcome moveFirst();
    Outcome movePrevious();
    Outcome moveNext();
    Outcome moveLast();
    // Positions on the article with that number; ok and found false when there is none.
    Outcome positionOn(qint64 nummer, bool *found);
    // Starts a new, empty article (pending edits written first).
    Outcome startNew();
    // Saves the boxes (checks of "S&peichern"); a new article gets its number.
    Outcome save();
    // Deletes the shown article at once and shows the next one (the previous one when it was
    // the last; a new article when none is left). A new article is only dropped.
    Outcome deleteCurrent();
    // Drops pending edits: the boxes show the stored values again.
    void discardEdits();

private:
    Outcome moveTo(int index);
    Outcome writePending();
    void show(const Article &article);
    bool loadNumbers(QString *error);

    ArticleTable m_table;
    QLocale m_locale;
    QList<qint64> m_numbers;
    Article m_current;
};
