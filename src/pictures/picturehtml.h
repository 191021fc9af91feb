#pragma once

#include <QSet>

#include <functional>
#include <QString>
#include <QStringList>

// The HTML the picture import writes into pages. Every address is a file: URL (apostrophes
// percent-encoded, so a path with one works like any other); every value written into HTML is
// escaped; the file addresses handed to the print-order script are script strings.

// file: URL of a local path, safe inside an apostrophe-quoted script string.
QString pictureFileUrl(const QString &path);

struct PictureHtmlStyle
{
    int columns = 0; // 0: one centred block per picture
    bool border = false;
    bool popup = false; // the picture links to its source in a new window
    bool printOrder = false; // the print-order link after the picture
    QString printPartnerId; // the customer ID written into print-order links
    QString programFolder; // holds lupe.gif and karre.gif; no trailing "/"
    QString vokFolder; // the export folder's vok, ending with "/"
};

struct InsertedPicture
{
    QString sourcePath; // the picture as the user chose it
    QString altText;
    QString target; // file name in vok
};

// The pictures for the page open in the editor: blocks, or one table of style.columns columns.
class PagePictureHtml
{
public:
    explicit PagePictureHtml(const PictureHtmlStyle &style) : m_style(style) { }
    void add(const InsertedPicture &picture);
    // The HTML of every picture added, the table closed; empty when none was added.
    QString finish();

private:
    PictureHtmlStyle m_style;
    QString m_html;
    int m_row = 1;
    int m_cell = 0;
    bool m_tableOpen = false;
};

// The HTML of a new sub-page for one picture; heading is the source's base name.
QString subPagePictureHtml(const PictureHtmlStyle &style, const InsertedPicture &picture, const QString &heading);

// IDs for new sub-pages of the page parentId ("" for the top level): the first free child
// numbers after the previous one, at most 98 children per run. tooDeep: the parent lies on the
// fourth level, no ID at all; full: fewer IDs than asked because the numbers ran out.
struct SubPageIds
{
    QStringList ids;
    bool tooDeep = false;
    bool full = false;
};
SubPageIds planSubPageIds(const QString &parentId, int count, const std::function<bool(const QString &)> &exists);
