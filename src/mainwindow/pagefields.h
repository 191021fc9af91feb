#pragma once

#include <QString>

#include <optional>

class Mainform;

// The page's own fields on the page settings tab: file-name pattern, page type, script,
// and the auction article number that every page load empties.
class PageFields
{
public:
    explicit PageFields(Mainform &window) : m_w(window) { }

    // Shows a stored page's fields; a type of nullopt leaves the type buttons as they are.
    void show(const QString &dateiname, std::optional<int> type, std::optional<QString> script);
    // The type as stored: the first of buttons 1 to 3 that is on, else 4.
    int pageType() const;
    void setPageType(int type);
    QString dateiname() const;
    QString script() const;
    void clearAuctionNumber();

private:
    Mainform &m_w;
};
