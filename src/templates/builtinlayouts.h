#pragma once

#include <QString>

#include <memory>

class Template;

// The three layouts whose trees are built in code. Each replaces the root's children with
// its tree; the paging start script node is part of it only for paging styles 0 and 2.

// "Navigation in Laschen oben" (layout name "tabnavigation").
void baueTabnavigation(Template &root, int blaetterntyp);
// "einfache Tabelle" (layout name "einfachetabelle").
void baueEinfacheTabelle(Template &root, int blaetterntyp);
// "ohne alles" (layout name "sparta").
void baueSparta(Template &root, int blaetterntyp);

// Paging styles 0 and 2 keep the navigation in place with a script.
bool withStartnav(int blaetterntyp);
// The script that calls navposition() of gvrnav.js every 500 milliseconds.
QString startnavCode();
// The node "startnav" with that script.
std::shared_ptr<Template> startnavNode();
// The empty node "gvrBanner".
std::shared_ptr<Template> bannerNode();
