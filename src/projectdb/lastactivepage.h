#pragma once

// The last active page: the settings row LastActivePage holds the ID (without "@") of the
// page shown last, so that every tree rebuild and the next open select it again.

#include <QString>

// Stores AktSeitenKey (projectHost().aktSeitenKey()) without its "@", or "00" when it is
// empty. Nothing is written when the project has no LastActivePage row, or is a view
// (projectReadOnly).
void WriteLastActivePage();
void WriteLastActivePage(const QString& aktSeitenKey);

// Selects the stored page in the tree (projectHost().selectTreeNode) and makes it current
// (setAktSeitenKey) when the tree has its node; adds the row with "00" when it is missing
// (not in a view).
// The page is not loaded here.
void SetLastActivePage();

// The stored ID; "" when the row is missing or no project is open.
QString lastActivePageId();
