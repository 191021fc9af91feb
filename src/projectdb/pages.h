#pragma once

// Adding and deleting pages. A new page is the next child of the current page (it gets its
// row when it is first saved); a deleted page takes its subtree with it and its later
// siblings move up one place each, all in one transaction.

#include <QString>

#include <optional>

// The ID of a new child of the page with key aktSeitenKey ("@" + ID) that has childCount
// children in the tree. Shows message 19 (page on the fourth level) or 20 (99 children) and
// gives nullopt when no child can be added; nullopt without a message for an empty key.
std::optional<QString> AddNewPageId(const QString& aktSeitenKey, int childCount);
// Text of the new page's tree node, also its first heading, in the interface language: "neue
// Seite" for a first child, "neue Seite 2" for the second and so on (its place among its
// siblings, the last two digits of its key); the key itself is no word for the user.
QString newPageNodeText(const QString& newKey);

enum class DeleteOutcome {
    Deleted, // the subtree is gone and the later siblings renumbered (committed)
    HomePage, // message 21, nothing changed
    NotStored, // the page has no row (added but never saved): nothing to delete, no message
    Declined, // the user did not answer Yes to message 22/23 (or no box could be shown)
    Failed, // reported with message 1; nothing changed
};

// Deletes the page with tree key key ("@" + ID) and its subtree after asking (message 22 for
// a page alone, 23 with sub-pages, with pageName in front: the question names the page), and
// renumbers the later siblings. On Deleted the caller rebuilds the tree and loads the home page.
DeleteOutcome DelPage(const QString& key, const QString& pageName = QString());
