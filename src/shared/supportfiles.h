#pragma once

#include <QString>

// The support files a run writes only where they are missing (the scripts, popupbild.htm, the
// banner and the navigation pictures): what stands at a target is the program's only where its
// bytes are what a release of the program ships for that name, this release's (the program
// folder's file) or an earlier one's (known by their SHA-256). Anything else there is the
// user's: it stays as it is, is named, and is never registered or recorded as the program's.
enum class SupportFileStep {
    Copy,      // nothing at the target, or an earlier release's bytes: this release's file goes there
    Register,  // this release's bytes: registered as it is
    KeepUsers, // edited, another file, a link or no ordinary file: the user's, kept and named
};

// What a run does at target for the support file whose bytes in this release are source's. The
// target is looked into without following a link and without waiting on a special file.
SupportFileStep supportFileStep(const QString &target, const QString &source);

// Whether hash (SHA-256, lower-case hex) is what an earlier release shipped for the support
// file of that name.
bool isEarlierReleaseFile(const QString &name, const QString &hash);

// The note for a support file kept as the user's (path: the target).
QString usersSupportFileText(const QString &path);
