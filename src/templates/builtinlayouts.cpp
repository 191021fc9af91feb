/*
 * Builds the three built-in page layouts as trees of Template nodes. Each baue function creates a
 * top-level HTMLTemplates list, adds nodes in page order, nests menu nodes through Children(), and
 * hands the list to root with setChildren. node() makes one Template with a name, its normal code
 * and its active code, and sets the menu flags chosen by Kind. The node texts hold [gvr:...]
 * placeholders and are kept exactly. Each layout gets a banner node with empty code, and a
 * startnav script node only when withStartnav accepts the paging type.
 */
#include "builtinlayouts.h"

#include "template.h"

namespace {
// The flags node() sets: Plain sets none; Menu sets the menu-item flag; BranchActiveMenu also sets
// the active-menu-item flag; MenuShowingChildren also sets the show-children flag.
enum class Kind { Plain, Menu, BranchActiveMenu, MenuShowingChildren };

// Each call makes a new node, so no node is shared between layouts or between two builds of one
// layout. Every Plain node in this file passes an empty codeActive.
std::shared_ptr<Template> node(const QString &name, Kind kind, const QString &code, const QString &codeActive)
{
    auto n = std::make_shared<Template>();
    n->setTemplateName(name);
    n->setCode(code);
    n->setCodeActive(codeActive);
    switch (kind) {
    case Kind::Plain:
        break;
    case Kind::Menu:
        n->setIsMenuitem(true);
        break;
    case Kind::BranchActiveMenu:
        n->setIsMenuitem(true);
        n->setIsActiveMenuitem(true);
        break;
    case Kind::MenuShowingChildren:
        n->setIsMenuitem(true);
        n->setIsShowChildren(true);
        break;
    }
    return n;
}
}

// True only for paging types 0 and 2. Every other value, negatives included, adds no startnav
// node.
bool withStartnav(int blaetterntyp) { return blaetterntyp == 0 || blaetterntyp == 2; }

QString startnavCode()
{
    return QStringLiteral("<SCRIPT language='Javascript1.2'>\r\n"
                          "        if ((document.all) || (document.layers)){\r\n"
                          "          setInterval('navposition()', 500);\r\n"
                          "        }\r\n"
                          "        </SCRIPT >\r\n");
}

std::shared_ptr<Template> startnavNode()
{
    return node(QStringLiteral("startnav"), Kind::Plain, startnavCode(), QString());
}

// The banner node has no code in either state; it carries only its name, gvrBanner.
std::shared_ptr<Template> bannerNode() { return node(QStringLiteral("gvrBanner"), Kind::Plain, QString(), QString()); }

// The node texts below are the layouts' HTML exactly, blanks included.

void baueTabnavigation(Template &root, int blaetterntyp)
{
    // The tab layout is one outer table of six columns. Row by row it holds the header, the
    // first-level tabs, levels two to four, the content, the paging row and two border rows.
    // Banner, optional startnav and the closing tags follow the table.
    auto top = std::make_shared<HTMLTemplates>();
    // Opens html and head and links gvrstyle.css. head stays open so that the scripts node lands
    // inside it, and the body node closes it.
    auto n1 = node(QStringLiteral("head"), Kind::Plain,
                   QStringLiteral("<html>\r\n"
                   "<head>\r\n"
                   "<title>[gvr:Titel]: [gvr:Überschrift]</title>\r\n"
                   "<link rel='STYLESHEET' type='text/css' href='gvrstyle.css'>\r\n"),
                   QString());
    top->Add(n1);
    auto n2 = node(QStringLiteral("scripts"), Kind::Plain,
                   QStringLiteral("[gvr:Scripts]"),
                   QString());
    top->Add(n2);
    // Closes head and opens body with the anchor oben at its very top.
    auto n3 = node(QStringLiteral("body"), Kind::Plain,
                   QStringLiteral("</head><body bgcolor='[gvr:Hintergrundfarbeaussen]'><a name='oben'></a>"),
                   QString());
    top->Add(n3);
    // Opens the outer table, id tabelle, and writes its first row of six cells. The third cell,
    // 90% wide, holds the header.
    auto n4 = node(QStringLiteral("1. Zeile Kopf"), Kind::Plain,
                   QStringLiteral("<table align=center id=tabelle border=0 cellpadding=0 cellspacing=0 width='[gvr:Inhaltbreite]'>\r\n"
                   "<tr valign=top><td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td><td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td><td width='90%' bgcolor='[gvr:Tabellenfarbeinaktiv]'>[gvr:Kopf]</td><td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td><td bgcolor='[gvr:Tabellenfarbeinaktiv]' width='1'><img src='vok/pixel.gif' border=0 height='1' width=1></td><td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td></tr>"),
                   QString());
    top->Add(n4);
    // Opens the second row. Its third cell stays open for the tab table and is closed by n10.
    auto n5 = node(QStringLiteral("2. Zeile Navigation"), Kind::Plain,
                   QStringLiteral("<tr valign=top><td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td><td class=tdeckeo bgcolor='[gvr:Tabellenfarbeinaktiv]'></td> <td bgcolor='[gvr:Tabellenfarbeinaktiv]'>"),
                   QString());
    top->Add(n5);
    // Opens the first-level tab table and its first row. Its children form two rows: tab tops from
    // n7, then, after n8, tab labels from n9. n10 then closes both rows, the table and the second
    // outer row.
    auto n6 = node(QStringLiteral("Tabellenreiter - Ebene 1 - Zeile"), Kind::Plain,
                   QStringLiteral("<table width='100%' border=0 cellpadding=0 cellspacing=0><tr bgcolor='[gvr:Tabellenfarbeinaktiv]' height=1>"),
                   QString());
    // Normal and active code differ only in the middle cell's class, tab1om against tab1omaktiv,
    // and in blanks.
    auto n7 = node(QStringLiteral("Laschenoberteil Ebene1"), Kind::BranchActiveMenu,
                   QStringLiteral("<td class=tab1or></td><td class=tab1om ><img src='vok/pixel.gif' border=0 height='1'></td> <td class=tab1or><img src='vok/pixel.gif' border=0 height='1' width=2></td>"),
                   QStringLiteral("<td class=tab1or></td><td class=tab1omaktiv><img src='vok/pixel.gif' border=0 height='1'></td><td class=tab1or><img src='vok/pixel.gif' border=0 height='1' width=2></td>"));
    n6->Children()->Add(n7);
    auto n8 = node(QStringLiteral("Zwischenlaschenkopf und -beschriftung E1"), Kind::Plain,
                   QStringLiteral("</tr>  <tr bgcolor='[gvr:Tabellenfarbeinaktiv]'>"),
                   QString());
    n6->Children()->Add(n8);
    // The active label swaps class tab1 for tab1aktiv and the text colour for the active colour,
    // and gives both edge cells width=1.
    auto n9 = node(QStringLiteral("Laschenbeschriftung Ebene1"), Kind::BranchActiveMenu,
                   QStringLiteral("<td class=tab1L><img src='vok/pixel.gif' border=0 width=1 height='1'></td><td class=tab1><a style='color:[gvr:Menütextfarbe]' href='[gvr:ID]'>[gvr:Überschrift]</a></td><td class=tab1r><img src='vok/pixel.gif' border=0 width=1 height='1'></td>"),
                   QStringLiteral("<td width=1 class=tab1L><img src='vok/pixel.gif' border=0 width=1 height='1'></td><td class=tab1aktiv><a style='color:[gvr:Menüaktivfarbe]' href='[gvr:ID]'>[gvr:Überschrift]</a></td><td width=1 class=tab1r><img src='vok/pixel.gif' border=0 width=1 height='1'></td>"));
    n6->Children()->Add(n9);
    // Ends the tab table and its cell, then adds the row's last three cells, so the second row
    // also has six.
    auto n10 = node(QStringLiteral("Abschluss Ebene 1"), Kind::Plain,
                   QStringLiteral("</tr>        </table></td><td class=tdeckeo bgcolor='[gvr:Tabellenfarbeinaktiv]'><img src='vok/pixel.gif' border=0 height='1' width='1'></td><td bgcolor='[gvr:Tabellenfarbeinaktiv]' width=1><img src='vok/pixel.gif' border=0 height='1' width='1'></td><td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td></tr>"),
                   QString());
    n6->Children()->Add(n10);
    top->Add(n6);
    // Opens the third outer row. Its third cell holds an inner table whose first spacer row spans
    // 21 columns, and leaves a row open for the second-level tops.
    auto n11 = node(QStringLiteral("Beginn Ebene 2"), Kind::Plain,
                   QStringLiteral("<tr valign=top>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td>\r\n"
                   "<td class=tdl bgcolor='[gvr:Tabellenfarbe]'></td>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbe]'>\r\n"
                   "<table width=100% border=0 cellspacing=0 cellpadding=0 >\r\n"
                   "<!-- Zwischenreihe kein Template -->\r\n"
                   "<tr><td colspan=21 bgcolor='[gvr:Tabellenfarbe]'><img src='vok/pixel.gif' border=0 width=1 height='4'></td></tr>\r\n"
                   "<tr bgcolor=[gvr:Tabellenfarbe]>"),
                   QString());
    // An empty menu node that carries the second-level nodes n13 to n15 as its children.
    auto n12 = node(QStringLiteral("dummy E1 für E2"), Kind::Menu,
                   QString(),
                   QString());
    // The active tops use tab1oraktiv for both edge cells and tab1omaktiv for the middle. Lines
    // here end in CR LF, unlike the first level.
    auto n13 = node(QStringLiteral("E2 Tabs-oben"), Kind::BranchActiveMenu,
                   QStringLiteral("<td class=tdl></td>\r\n"
                   "<td class=tab1om><img src='vok/pixel.gif' border=0 height='1'></td>\r\n"
                   "<td class=tab1or><img src='vok/pixel.gif' border=0 height='1' width=2></td>"),
                   QStringLiteral("<td class=tab1oraktiv></td>\r\n"
                   "<td class=tab1omaktiv><img src='vok/pixel.gif' border=0 height='1'></td>\r\n"
                   "<td class=tab1oraktiv><img src='vok/pixel.gif' border=0 height='1' width=2></td>"));
    n12->Children()->Add(n13);
    auto n14 = node(QStringLiteral("E2 zwischen oben und Beschriftung"), Kind::Plain,
                   QStringLiteral("</tr><tr bgcolor=[gvr:Tabellenfarbe] >"),
                   QString());
    n12->Children()->Add(n14);
    // As at the first level, only the middle cell's class and the colour placeholder change when
    // active.
    auto n15 = node(QStringLiteral("E2 Tabs-Beschriftung"), Kind::BranchActiveMenu,
                   QStringLiteral("<td width=1 class=tab1L><img src='vok/pixel.gif' border=0 width=1 height='1'></td>\r\n"
                   "<td class=tab1><a style='color:[gvr:Menütextfarbe]' href='[gvr:ID]'>[gvr:Überschrift]</a></td>\r\n"
                   "<td width=1 class=tab1r><img src='vok/pixel.gif' border=0 width=1 height='1'></td>"),
                   QStringLiteral("<td width=1 class=tab1L><img src='vok/pixel.gif' border=0 width=1 height='1'></td>\r\n"
                   "<td class=tab1aktiv><a style='color:[gvr:Menüaktivfarbe]' href='[gvr:ID]'>[gvr:Überschrift]</a></td>\r\n"
                   "<td width=1 class=tab1r><img src='vok/pixel.gif' border=0 width=1 height='1'></td>"));
    n12->Children()->Add(n15);
    n11->Children()->Add(n12);
    // Closes the label row, adds a second spacer row spanning 21 columns, and ends the inner table
    // that n11 opened.
    auto n16 = node(QStringLiteral("E2 Ende"), Kind::Plain,
                   QStringLiteral("</tr><tr><td colspan=21 bgcolor='[gvr:Tabellenfarbe]'><img src='vok/pixel.gif' border=0 width=1 height='4'></td></tr></table>"),
                   QString());
    n11->Children()->Add(n16);
    // n17 and n18 are nested empty menu nodes. Under them, n19 opens a table, n20 is the item
    // node, and n21 ends the item's row.
    auto n17 = node(QStringLiteral("dummy E1 für E3"), Kind::Menu,
                   QString(),
                   QString());
    auto n18 = node(QStringLiteral("dummy E2 für E3"), Kind::Menu,
                   QString(),
                   QString());
    // The name ends in a blank, kept as it stands.
    auto n19 = node(QStringLiteral("Tabelle für E3 "), Kind::Plain,
                   QStringLiteral("<table width=100% border=0 cellpadding=0 cellspacing=0>\r\n"
                   "<tr valign=top><td bgcolor=[gvr:Tabellenfarbe] align=center>"),
                   QString());
    n18->Children()->Add(n19);
    // Normal and active code differ in the span's class, nav3 against nav3aktiv, and in the link
    // colour placeholder.
    auto n20 = node(QStringLiteral("E3"), Kind::BranchActiveMenu,
                   QStringLiteral("<span class=nav3><a style='color:[gvr:Menütextfarbe]' href='[gvr:ID]'>[gvr:Überschrift]</a></span>"),
                   QStringLiteral("<span class=nav3aktiv><a style='color:[gvr:Menüaktivfarbe]' href='[gvr:ID]'>[gvr:Überschrift]</a></span>"));
    n18->Children()->Add(n20);
    auto n21 = node(QStringLiteral("Zeilenabschluß E3"), Kind::Plain,
                   QStringLiteral("</td></tr>"),
                   QString());
    n18->Children()->Add(n21);
    n17->Children()->Add(n18);
    n11->Children()->Add(n17);
    // Three nested empty menu nodes, n22 to n24, carry the fourth-level row nodes n25 to n27.
    auto n22 = node(QStringLiteral("dummy E1 für E4"), Kind::Menu,
                   QString(),
                   QString());
    auto n23 = node(QStringLiteral("dummy E2 für E4"), Kind::Menu,
                   QString(),
                   QString());
    auto n24 = node(QStringLiteral("dummy E3 für E4"), Kind::Menu,
                   QString(),
                   QString());
    auto n25 = node(QStringLiteral("Zeilenanfang E4"), Kind::Plain,
                   QStringLiteral("<tr valign=top><td bgcolor='[gvr:Tabellenfarbe]' align=center>"),
                   QString());
    n24->Children()->Add(n25);
    // The active fourth-level code has no link: it shows only the heading, coloured through the
    // span's style.
    auto n26 = node(QStringLiteral("E4"), Kind::BranchActiveMenu,
                   QStringLiteral("<span class=nav4><a style='color:[gvr:Menütextfarbe]' href='[gvr:ID]'>[gvr:Überschrift]</a></span>"),
                   QStringLiteral("<span class=nav4aktiv style='color:[gvr:Menüaktivfarbe]'>[gvr:Überschrift]</span>"));
    n24->Children()->Add(n26);
    auto n27 = node(QStringLiteral("ZeilenEnde E4"), Kind::Plain,
                   QStringLiteral("</td></tr>"),
                   QString());
    n24->Children()->Add(n27);
    n23->Children()->Add(n24);
    // Ends the table that n19 opens; the fourth-level rows sit inside it. The name ends in a
    // blank, kept as written.
    auto n28 = node(QStringLiteral("Tabellenende für E3 und E4 "), Kind::Plain,
                   QStringLiteral("</table>"),
                   QString());
    n23->Children()->Add(n28);
    n22->Children()->Add(n23);
    n11->Children()->Add(n22);
    // Closes the cell that n11 left open and finishes the third row with three more cells, six in
    // all.
    auto n29 = node(QStringLiteral("Abschluß Navigationen"), Kind::Plain,
                   QStringLiteral("</td>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbe]'><!--4--><img src='vok/pixel.gif' border=0 height='1' width='1'></td>\r\n"
                   "<td class=tdro width=1><img src='vok/pixel.gif' border=0 height='1' width='1'></td>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td></tr>"),
                   QString());
    n11->Children()->Add(n29);
    top->Add(n11);
    // The content row. Its third cell holds [gvr:Inhalt] between two line breaks, with padding 20,
    // in its own background colour.
    auto n30 = node(QStringLiteral("Inhalt"), Kind::Plain,
                   QStringLiteral("<tr valign=top>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td>\r\n"
                   "<td class=tdl bgcolor='[gvr:Tabellenfarbe]'></td>\r\n"
                   "<td bgcolor='[gvr:Hintergrundfarbe]' style='padding: 20'>\r\n"
                   "<br>[gvr:Inhalt]<br>\r\n"
                   "</td>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbe]'>&nbsp;</td>\r\n"
                   "<td class=tdr><img src='vok/pixel.gif' border=0 height='1' width='1'></td>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td>\r\n"
                   "</tr>"),
                   QString());
    top->Add(n30);
    // The paging row. The cell with id zelle holds [gvr:BlätternNavigation], with a small-font
    // line under it.
    auto n31 = node(QStringLiteral("4. Zeile gelber Rand"), Kind::Plain,
                   QStringLiteral("<tr valign=bottom>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td>    \r\n"
                   "<td class=tdl bgcolor='[gvr:Tabellenfarbe]'></td>\r\n"
                   "<td id=zelle bgcolor='[gvr:Tabellenfarbe]'>&nbsp;[gvr:BlätternNavigation]&nbsp;<br><font size=1>&nbsp;</font></td>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbe]'>&nbsp;</td>\r\n"
                   "<td class=tdr><img src='vok/pixel.gif' border=0 height='1' width='1'></td>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td>\r\n"
                   "</tr>"),
                   QString());
    top->Add(n31);
    auto n32 = node(QStringLiteral("5. Zeile Grauer Rand"), Kind::Plain,
                   QStringLiteral("<tr valign=top>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbeinaktiv]'></td>\r\n"
                   "<td class=tdul><img src='vok/pixel.gif' border=0 height='1' width='1'></td>\r\n"
                   "<td class=tdu ><img src='vok/pixel.gif' border=0 height='1' width='1'></td>\r\n"
                   "<td class=tdu ><img src='vok/pixel.gif' border=0 height='1' width='1'></td>\r\n"
                   "<td class=tdur><img src='vok/pixel.gif' border=0 height='1' width='1'></td>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbeinaktiv]'></td>\r\n"
                   "</tr>"),
                   QString());
    top->Add(n32);
    // The last row of six cells, which also closes the outer table.
    auto n33 = node(QStringLiteral("6. Zeile unten"), Kind::Plain,
                   QStringLiteral("<tr valign=top>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbeinaktiv]'><img src='vok/pixel.gif' border=0 height='1' width='1'></td>\r\n"
                   "<td bgcolor='[gvr:Tabellenfarbeinaktiv]'>&nbsp;</td>\r\n"
                   "</tr></table>"),
                   QString());
    top->Add(n33);
    // In this layout the banner comes before the optional startnav, and both sit between the table
    // and the closing tags.
    top->Add(bannerNode());
    if (withStartnav(blaetterntyp))
        top->Add(startnavNode());
    auto n34 = node(QStringLiteral("rest"), Kind::Plain,
                   QStringLiteral("</body></html>"),
                   QString());
    top->Add(n34);
    // Root gets the list only once it is complete.
    root.setChildren(top);
}

// A two-column table with no head and no anchor oben. The header spans both columns, then one row
// holds the menu in the left cell and the content in the right. The layout ends after the table,
// without closing body or html.
void baueEinfacheTabelle(Template &root, int blaetterntyp)
{
    auto top = std::make_shared<HTMLTemplates>();
    auto n1 = node(QStringLiteral("htm1"), Kind::Plain,
                   QStringLiteral("<html><body bgcolor='[gvr:Hintergrundfarbeaussen]'>"),
                   QString());
    top->Add(n1);
    auto n2 = node(QStringLiteral("Kopf"), Kind::Plain,
                   QStringLiteral("<table id=tabelle width='[gvr:Inhaltbreite]' align=center><tr><td colspan='2'><font face='[gvr:Schriftart]'>[gvr:Kopf]</font></td></tr>"),
                   QString());
    top->Add(n2);
    auto n3 = node(QStringLiteral("Zelle für Menü"), Kind::Plain,
                   QStringLiteral("<tr valign='top'><td>"),
                   QString());
    top->Add(n3);
    // The menu levels form the chain me1, me2, me3, me4, each the child of the one before. Only
    // me1 uses MenuShowingChildren, and each deeper level indents by two more &nbsp;.
    auto n4 = node(QStringLiteral("me1"), Kind::MenuShowingChildren,
                   QStringLiteral("<a href='[gvr:ID]'>[gvr:Überschrift]</a><br>"),
                   QStringLiteral("<i><b><font face='[gvr:Schriftart]'><a href='[gvr:ID]'>[gvr:Überschrift]</a></font></b></i><br>"));
    auto n5 = node(QStringLiteral("me2"), Kind::Menu,
                   QStringLiteral("&nbsp;&nbsp;-<a href='[gvr:ID]'>[gvr:Überschrift]</a><br>"),
                   QStringLiteral("&nbsp;&nbsp;-<i><a href='[gvr:ID]'>[gvr:Überschrift]</a></i><br>"));
    // The active code of me3 and me4 adds the word "aktiv" after the heading, and me4's active
    // code has no link.
    auto n6 = node(QStringLiteral("me3"), Kind::Menu,
                   QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;-<a href='[gvr:ID]'>[gvr:Überschrift]</a><br>"),
                   QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;-<a href='[gvr:ID]'><i>[gvr:Überschrift] aktiv</i></a><br>"));
    auto n7 = node(QStringLiteral("me4"), Kind::Menu,
                   QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;-<a href='[gvr:ID]'>[gvr:Überschrift]</a><br>"),
                   QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;-<i>[gvr:Überschrift] aktiv</i><br>"));
    n6->Children()->Add(n7);
    n5->Children()->Add(n6);
    n4->Children()->Add(n5);
    top->Add(n4);
    auto n8 = node(QStringLiteral("Zwischen Menü und Inhalt"), Kind::Plain,
                   QStringLiteral("</td><td>"),
                   QString());
    top->Add(n8);
    auto n9 = node(QStringLiteral("Inhalt"), Kind::Plain,
                   QStringLiteral("<br>[gvr:Inhalt]<br>"),
                   QString());
    top->Add(n9);
    auto n10 = node(QStringLiteral("htm2"), Kind::Plain,
                   QStringLiteral("</td></tr></table><br><br>"),
                   QString());
    top->Add(n10);
    // Unlike the other two layouts, startnav comes before the banner here.
    if (withStartnav(blaetterntyp))
        top->Add(startnavNode());
    top->Add(bannerNode());
    root.setChildren(top);
}

// A layout without an outer table. The header, the menu levels, the content and the paging line
// follow one another, with horizontal rules between the menu levels.
void baueSparta(Template &root, int blaetterntyp)
{
    auto top = std::make_shared<HTMLTemplates>();
    // The anchor "oben" is the target of the paging navigation's "hoch" link, as in the
    // other layouts; without it that link would lead nowhere.
    auto n1 = node(QStringLiteral("htm1"), Kind::Plain,
                   QStringLiteral("<html><body bgcolor='[gvr:Hintergrundfarbeaussen]'><a name='oben'></a><span id=tabelle></span>"),
                   QString());
    top->Add(n1);
    auto n2 = node(QStringLiteral("Kopf"), Kind::Plain,
                   QStringLiteral("<font face='[gvr:Schriftart]'>[gvr:Kopf]</font>"),
                   QString());
    top->Add(n2);
    auto n3 = node(QStringLiteral("tc3"), Kind::Plain,
                   QStringLiteral("<br><hr>"),
                   QString());
    top->Add(n3);
    // The top menu level sits directly in the top list, with a rule after it from n5.
    auto n4 = node(QStringLiteral("me1"), Kind::BranchActiveMenu,
                   QStringLiteral("<a href='[gvr:ID]'>[gvr:Überschrift]</a>"),
                   QStringLiteral("<i><font face='[gvr:Schriftart]'><a href='[gvr:ID]'>[gvr:Überschrift]</a></font></i>"));
    top->Add(n4);
    auto n5 = node(QStringLiteral("Zwischen"), Kind::Plain,
                   QStringLiteral("<br><hr>"),
                   QString());
    top->Add(n5);
    // An empty menu node that carries level two (me2) and the rule after it.
    auto n6 = node(QStringLiteral("me1-leer"), Kind::Menu,
                   QString(),
                   QString());
    auto n7 = node(QStringLiteral("me2"), Kind::BranchActiveMenu,
                   QStringLiteral("    <a href='[gvr:ID]'>[gvr:Überschrift]</a>"),
                   QStringLiteral("    <i><a href='[gvr:ID]'>[gvr:Überschrift]</a></i>"));
    n6->Children()->Add(n7);
    auto n8 = node(QStringLiteral("Zwischen 2 und 3"), Kind::Plain,
                   QStringLiteral("<br><hr>"),
                   QString());
    n6->Children()->Add(n8);
    top->Add(n6);
    // Two empty nodes, me1-leer2 and me2-leer, carry me3. me4 is a child of me3 itself, and the
    // rule n13 follows me3 under me2-leer.
    auto n9 = node(QStringLiteral("me1-leer2"), Kind::Menu,
                   QString(),
                   QString());
    auto n10 = node(QStringLiteral("me2-leer"), Kind::Menu,
                   QString(),
                   QString());
    // Leading blanks are part of the code, and the normal and active code of me3 differ in their
    // blanks.
    auto n11 = node(QStringLiteral("me3"), Kind::BranchActiveMenu,
                   QStringLiteral("          <a href='[gvr:ID]'>[gvr:Überschrift]</a>"),
                   QStringLiteral("         <a href='[gvr:ID]'><i>[gvr:Überschrift] aktiv</i></a>"));
    auto n12 = node(QStringLiteral("me4"), Kind::Menu,
                   QStringLiteral("         -<a href='[gvr:ID]'>[gvr:Überschrift]</a>-"),
                   QStringLiteral("         -<i>[gvr:Überschrift] aktiv</i>-"));
    n11->Children()->Add(n12);
    n10->Children()->Add(n11);
    auto n13 = node(QStringLiteral("Zwischen2"), Kind::Plain,
                   QStringLiteral("<br><hr><br>"),
                   QString());
    n10->Children()->Add(n13);
    n9->Children()->Add(n10);
    top->Add(n9);
    auto n14 = node(QStringLiteral("Inhalt"), Kind::Plain,
                   QStringLiteral("<br>[gvr:Inhalt]<br>"),
                   QString());
    top->Add(n14);
    // The paging line comes after the content, set off by two line breaks.
    auto n15 = node(QStringLiteral("NavI"), Kind::Plain,
                   QStringLiteral("<br><br>[gvr:BlätternNavigation]<br>"),
                   QString());
    top->Add(n15);
    // Banner, then the optional startnav, then the closing tags, in that order.
    top->Add(bannerNode());
    if (withStartnav(blaetterntyp))
        top->Add(startnavNode());
    auto n16 = node(QStringLiteral("htm2"), Kind::Plain,
                   QStringLiteral("</body></html>"),
                   QString());
    top->Add(n16);
    root.setChildren(top);
}
