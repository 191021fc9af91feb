#pragma once

#include "shopcommands.h"

#include <QPointer>

class Mainform;
class frmgvrshop;

// The main window's side of the shop and auction tools: the menu item "Shop ...", the shop
// window it opens (one at a time, closed before another project is opened), the editor and
// script box the shop commands write into, and the three auction buttons of the page
// settings tab.
class ShopBinding : public ShopPage
{
public:
    explicit ShopBinding(Mainform &window);
    ~ShopBinding() override;

    // Extras > Shop: shows the shop window, modeless; again when it is open.
    void mnuShop_Click();
    // Closes the shop window as "&Schließen" does, before the project changes; false when it
    // stays open (a setting refused, or the user keeps pending article edits).
    bool closeForProjectChange();
    frmgvrshop *shopWindow() const;

    // The auction buttons.
    void cbEbayHTMLkopieren_Click();
    void cbebaykategorien_Click();
    void CbEbayMetatag_Click();

    // ShopPage
    HtmlEditor *editor() override;
    bool headerMode() const override;
    void showEditor() override;
    QString pageScript() const override;
    void setPageScript(const QString &script) override;
    QString windowCaption() const override;
    QStringList sitePageFiles() const override;

private:
    Mainform &m_w;
    QPointer<frmgvrshop> m_shop;
};
