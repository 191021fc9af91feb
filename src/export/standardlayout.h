#pragma once

#include "menuwalk.h"
#include "snippets.h"

#include <QHash>
#include <QString>

class ExportContext;
struct ExportPage;

// The paging bar of section 16: previous page, parent, "oben" and next page, after the walk
// of section 12. next falls back to the first entry (page not in the menu) or to the home
// page (page was the last row). parent is the page's parent by ID (the home page for a
// level-1 page), empty for the home page or when the parent does not exist; it is linked when
// it differs from the previous entry. Headings are escaped; addresses get the base prefix
// unless they are outside addresses.
// The generator element of every exported page: the product's address and its four version
// numbers.
QString generatorMetaTag();

QString pagingBar(const QString &pageId, WalkValues &values, const MenuEntry &home, const MenuEntry &parent,
                  const QString &basePrefix);

// The standard layout ("Navigation linke Seite"): the snippet table, corner pictures and
// support files, then every selected page written section by section (sections 1 to 17).
class StandardLayout
{
public:
    explicit StandardLayout(ExportContext &context);
    void run();

    // The text of one page file (sections 1 to 17). fileName is the page's output file name.
    QString renderPage(const ExportPage &page, const QString &fileName);

private:
    void writeCorners();
    void writeSupportFiles();
    QString absolute(QString text) const;
    QString &colours(QString &text) const { return farbzuweisung(text, m_values); }
    void line(const QString &text);
    void plainSection(int n);
    void menuRow(int snippet, const QString &heading, const QString &link);
    void section1(const ExportPage &page);
    QString headText(const QString &today);
    void scripts(const ExportPage &page);
    void section8();
    void section15(const ExportPage &page, const QString &fileName);
    void section16(const ExportPage &page);

    ExportContext &m_ctx;
    SnippetTable m_snippets;
    PlaceholderValues m_values;
    MenuEntry m_home;
    QString m_homeFile;
    QString m_prefix;   // base prefix of the current page
    WalkValues m_walk;
    QString m_out;      // the page being written
    QString m_generatorTag;
    QString m_baseHref; // the export folder as a document base
    QHash<QString, QString> m_headerByPrefix;
    bool m_popupProvided = false;
    bool m_popupReported = false;
    bool m_transferCopied = false;
    bool m_baseUrlReported = false;
    QHash<QString, QString> m_fileOwners; // lower-cased file name -> page ID, this run
    QHash<QString, QString> m_cache;      // finished texts of sections and menu rows, this run
};
