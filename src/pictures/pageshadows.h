#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class HtmlEditor;

struct PageShadowsResult {
    int changed = 0;      // pictures that now show their shadowed copy
    QStringList problems; // one line per picture whose copy could not be made
    QString refused;      // set when nothing was done (background colour that is no colour)
};

// Gives every picture of the document in the editor a shadowed copy (beside its file) and
// points the picture at the copy as a file: address. Pictures that are not local files, whose
// file is missing, that lie in the program folder (the icons of popup and print-order links),
// or that are shadowed copies already are left alone; relative addresses mean
// the export folder. background is the page's inner background, six hex digits; anything else
// refuses the run before a file is written. status is told the picture being done.
PageShadowsResult MakeShadows(HtmlEditor &editor, const QString &background, const QString &exportFolder,
                              const std::function<void(const QString &)> &status = {});
