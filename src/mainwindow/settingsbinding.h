#pragma once

#include "sitesettings.h"

class Mainform;

// Binds the site settings controls of the main window to a SiteSettings value: fills the
// lists, puts a value into the controls and reads the controls back into a value.
class SettingsBinding
{
public:
    explicit SettingsBinding(Mainform &window) : m_w(window) { }

    // The fixed lists of the width, base-layout and paging boxes, and the placeholder tooltips.
    void fillLists();
    void setTooltips();

    // Shows s in the controls. False when the base layout of s is none of the list's entries;
    // the list then keeps its selection.
    bool apply(const SiteSettings &s);
    // The value the controls hold now.
    SiteSettings collect() const;

private:
    void fillWidthList(bool content);
    Mainform &m_w;
};
