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
    // The captions of the base-layout and paging lists, the i-mode picture's placeholder and
    // the placeholder tooltips in the interface language. The lists keep the names the
    // settings store as item data.
    void translate();

    // The i-mode picture label holds the picture's file, or a placeholder. The settings keep a
    // placeholder in German; the label shows it in the interface language.
    static QString shownImodeGif(const QString &stored);
    static QString storedImodeGif(const QString &shown);

    // Shows s in the controls. False when the base layout of s is none of the list's entries;
    // the list then keeps its selection.
    bool apply(const SiteSettings &s);
    // The value the controls hold now.
    SiteSettings collect() const;

private:
    void fillWidthList(bool content);
    Mainform &m_w;
};
