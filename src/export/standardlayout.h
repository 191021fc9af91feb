#pragma once

#include "exportrules.h"
#include "menuwalk.h"
#include "snippets.h"

#include <QHash>
#include <QReadWriteLock>
#include <QString>

#include <functional>

class ExportContext;
struct ExportPage;

// The generator element of every exported page: the product's address and its four version
// numbers.
QString generatorMetaTag();

// Why a page cannot be rendered ("" when it can), checked before it is parsed: its text is
// longer than the exports' bound, or (unless it is written as source text) it nests deeper
// than the parser takes, or holds tables inside SVG or MathML. Every export that renders
// pages refuses such a page as that page's failure.
QString pageRenderProblem(const ExportPage &page);

// The pages of a run that are not written, decided before the first page is made: every page
// of tree claims its file with targets, in ID order (also pages the run does not write, so that
// every run agrees which page owns a file), and a page of written whose text cannot be made
// (pageRenderProblem) is refused too. The caller leaves them out of its menus.
RefusedPages refuseRunPages(const ExportPageTree &tree, PageTargets &targets,
                            const QList<const ExportPage *> &written);

// The paging bar of section 16: previous page, parent, "oben" and next page, after the walk
// of section 12. next falls back to the first entry (page not in the menu) or to the home
// page (page was the last row). parent is the page's parent by ID (the home page for a
// level-1 page), empty for the home page or when the parent does not exist; it is linked when
// it differs from the previous entry. Headings are escaped; addresses get the base prefix
// unless they are outside addresses.
QString pagingBar(const QString &pageId, WalkValues &values, const MenuEntry &home, const MenuEntry &parent,
                  const QString &basePrefix);

// The standard layout ("Navigation linke Seite"): the snippet table, corner pictures and
// support files, then every selected page written section by section (sections 1 to 17).
//
// Pages are made on every core in three stages: the content is parsed (any thread); then,
// one page at a time in page order, everything that touches the run (base URL, support files,
// the header, copies into vok, problems) is settled; then the page text is composed and
// written (any thread). Output, register and problems come out as if the pages were made one
// after the other.
class StandardLayout
{
public:
    explicit StandardLayout(ExportContext &context);
    ~StandardLayout();
    void run();

private:
    struct PageJob;
    // The text being composed: the page's base prefix, its menu walk and the output.
    struct Text
    {
        QString prefix;
        WalkValues walk;
        QString out;
    };

    // The pages the run does not write, decided before the first page is made; they are left
    // out of the menus.
    RefusedPages refusePages();
    void writeCorners();
    void writeSupportFiles();
    void parse(PageJob &job) const;
    void settle(PageJob &job);
    QString compose(PageJob &job) const;

    QString absolute(QString text, const QString &prefix) const;
    QString &colours(QString &text) const { return farbzuweisung(text, m_values); }
    static void line(Text &t, const QString &text);
    // A text that depends only on the run's values and key: made once per run.
    QString cached(const QString &key, const std::function<QString()> &make) const;
    void plainSection(Text &t, int n) const;
    void menuRow(Text &t, int snippet, const QString &heading, const QString &link) const;
    QString headText(const QString &today, const QString &prefix) const;
    void scripts(Text &t, const PageJob &job) const;
    QString header(const QString &prefix);
    void section16(Text &t, const ExportPage &page) const;

    ExportContext &m_ctx;
    SnippetTable m_snippets;
    PlaceholderValues m_values;      // for HTML
    PlaceholderValues m_styleValues; // for the style sheet of snippet 3
    MenuEntry m_home;
    QString m_homeFile;
    QString m_generatorTag;
    QString m_baseHref; // the export folder as a document base
    // Settled one page at a time:
    QHash<QString, QString> m_headerByPrefix;
    bool m_popupProvided = false;
    bool m_popupReported = false;
    bool m_transferCopied = false;
    bool m_baseUrlReported = false;
    // On the run's thread:
    PageTargets m_targets;                // the page files of this run
    // Shared by the composing threads:
    mutable QReadWriteLock m_cacheLock;
    mutable QHash<QString, QString> m_cache; // finished texts of sections and menu rows, this run
};
