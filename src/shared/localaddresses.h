#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// The addresses of a page that name files of this computer, and which of those files a run may
// copy into vok.

// Whether an attribute value names a file of this computer: it holds a "file:" address (any
// letter case, not inside a longer word), read as a browser reads an address: ASCII tabs and
// line breaks removed. value is the value as the document holds it (references decoded).
// Such an address would be dead on the web and would publish the user's folders.
bool holdsLocalAddress(QStringView value);

// Empties every address of an exported page text that names a file of this computer, and
// returns the addresses taken out, in order: what the localisation of the text could not turn
// into a file in vok. The text is read as a browser reads it (HtmlTokens): attribute values in
// any quoting with their character references decoded, and the url() and strings of <style>
// elements. A comment that holds such an address goes as a whole (the picture data a pasted
// office document keeps in conditional comments); in a script a string or a comment that holds
// one is emptied, and the addresses the rest of a script still holds are added to *inScripts
// (the caller names them in its report). Text stays as written.
QStringList dropLocalAddresses(QString &html, QStringList *inScripts = nullptr);

// The same for the text of a script: strings and comments that hold a local address are
// emptied (returned); the local addresses the script still holds elsewhere (in its code) are
// added to *kept.
QStringList dropLocalScriptAddresses(QString &script, QStringList *kept);

// The local addresses ("file:…" up to a blank, a quote, "<", ">", "(" or ")") text holds, in
// order; the whole text trimmed when it holds one only in another form ("fi\tle:").
QStringList localAddressesIn(QStringView text);

// The problem line for a script that still holds a local address after its strings and comments
// lost theirs: it is published as it stands.
QString localAddressInScript(const QString &value);

// Empties every url() and string of a style sheet text that names a file of this computer and
// returns them, in order.
QStringList dropLocalStyleAddresses(QString &css);

// The problem line for an element that lost the local address value.
QString localAddressDropped(const QString &value);

// The files a run copies into "vok": a source is copied only when it is a regular file whose
// content reads as a picture, and a relative address only when it leads to a file inside the
// folder it is relative to. Each source is checked once per run, and every refused source is
// listed once.
class CopySources
{
public:
    // folder: the folder relative addresses are resolved against (the site's export folder).
    explicit CopySources(const QString &folder);

    // The path inside the folder that a relative path names (leading "/" dropped, ".."
    // resolved), or "" when it leads outside the folder, also through a symbolic link.
    QString insideFolder(const QString &relative) const;
    // Whether an absolute path lies inside the folder (after resolving links).
    bool isInside(const QString &path) const;

    // Why sourcePath may not be copied ("" when it may, or when it does not exist, which the
    // caller reports as missing). A refusal is recorded for refused().
    QString refusal(const QString &sourcePath);
    // Records a source refused by its caller (an address outside the folder).
    void refuse(const QString &sourcePath, const QString &reason);

    struct Refused
    {
        QString source;
        QString reason;
    };
    // The sources refused since the last call, each once per run.
    QList<Refused> takeRefused();

private:
    QString m_folder;          // without trailing "/"
    QString m_canonicalFolder; // without trailing "/"
    QHash<QString, QString> m_checked; // canonical source -> reason ("" when allowed)
    QSet<QString> m_reported;
    QList<Refused> m_refused;
    qsizetype m_taken = 0;
};
