#pragma once

// Read-only questions about the subtree of a page, answered from the page IDs alone. The
// subtree of a page is every row whose ID begins with the page's ID, the page included.

#include <QString>

// The page type (as text) of the first sub-page in ID order; "^None" when the page has no
// sub-page; "" when the question failed (no project, or an empty type).
QString CheckChildren(const QString& id);

// Rows of the subtree (the page included), or with directOnly the rows whose ID is exactly
// two characters longer. An empty id with directOnly counts the two-character IDs, "00"
// included. 0 when there is none; -1 when the question failed.
int ChildrenCount(const QString& id, bool directOnly);

// Length of the longest ID in the subtree; 0 when there is none; -1 when the question failed.
int ChildrenLen(const QString& id);
