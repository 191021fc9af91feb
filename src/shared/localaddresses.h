#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

// The addresses of a page that name files of this computer, and which of those files a run may
// copy into vok.

// Reading a page's addresses as a browser reads them: which values name files of this computer
// (and go, reported, from every exported page), where a page's server code stands (never
// changed), and how a page's base moves its addresses. Texts are read with HtmlTokens.

// Whether the value of a place that holds an address (an address attribute, url() in a style)
// names a file of this computer, read as a browser reads an address (blanks at both ends,
// tabs and line breaks removed): a "file:" address, a drive path ("C:\…", "C:/…", "C:%5C…",
// "\\?\C:\…", a drive's own folder "C:Bilder\…"), a UNC path ("\\server\…", "\\?\UNC\…")
// or a path from the root into a person's home folder ("/home/anna/…", "/Users/anna/…",
// "/root/…", this user's own) or onto a mounted drive ("/media/anna/…", "/run/media/anna/…",
// "/mnt/…", "/tmp/…"); "/impressum.htm" and "/media/logo.png" are the site's. In a script's
// string "file://localhost/" and "file:///C:/" are the scheme alone. value is the value as the
// document holds it (references decoded).
// Such an address would be dead on the web and would publish the user's folders.
bool holdsLocalAddress(QStringView value);

// Whether the value of the attribute name is a local address: for an attribute that holds
// addresses (href, src, srcset, action, formaction, poster, background, data, cite, longdesc,
// ping, xlink:href and the like) as holdsLocalAddress reads it (every candidate of a list);
// for any other attribute only when the whole value is a path written out ("file:///C:/…",
// "C:\…", "\\server\…"). "File: PDF or JPG" in a title is a word.
bool isLocalAttributeValue(QStringView name, QStringView value);

// The local addresses the value of the attribute name holds (value as the document holds it:
// references decoded), for which the whole attribute goes: the value itself
// (isLocalAttributeValue), the url() and strings of a style attribute, the strings and
// comments of an event handler or a "javascript:" address, the address of a meta refresh's
// content (refresh: the element is a meta with http-equiv "refresh"); none when it holds none.
QStringList localAttributeAddresses(QStringView name, const QString &value, bool refresh = false);

// Where the address of a meta refresh's content stands ("0; url=seite.htm", "5,URL='x'",
// "0; x.htm"), read as a browser reads it, as [begin, end) of content (blanks at its end
// included); std::nullopt when the content names none (a time alone reloads the page).
std::optional<std::pair<qsizetype, qsizetype>> refreshAddress(QStringView content);

// Whether a script element of the type attribute type holds a template's markup
// ("text/template", "text/x-handlebars-template", "text/html"), which a script of the page
// puts into the page as HTML: its local addresses are read as those of HTML.
bool isMarkupScriptType(QStringView type);

// Where the server code of a page text stands, as [begin, end) ranges in order: PHP code from
// "<?php", "<?=", "<? " or a short tag before a name or variable ("<?echo", "<?$a") to its "?>"
// (read as PHP reads it: strings, comments and heredocs do not end it) or the text's end
// ("<?xml …", the XML declaration, and other processing instructions are no code; after
// __halt_compiler everything is the code's data); "<%…%>" and "<%--…--%>"; server-side
// includes "<!--#…-->"; the tags of CFML ("<cfset …>") and JSP ("<jsp:…>"). Only the kinds a
// page of the file-name pattern dateiname runs count (isServerPage: PHP in ".php" pages,
// "<%" in ".asp" and ".jsp" pages, …; none in an ".htm" page, where "<% Rabatt" is text);
// every kind when the pattern is not known. Server code is never changed by an export: the
// addresses it holds are reported.
QList<std::pair<qsizetype, qsizetype>> serverCodeRanges(QStringView text,
                                                        std::optional<QStringView> dateiname = std::nullopt);

// What ends the markup html leaves open at its end, read as a browser's tokenizer reads it, so
// that the HTML after it is markup again: a comment ("-->"; ">" for "<?…" and "<!…"), a tag
// (its quote and ">"), the contents of script, style, textarea, title, xmp, iframe, noembed,
// noframes and noscript (their end tag). "" when nothing is open; a plaintext cannot be ended.
QString openMarkupEnd(QStringView html);
// Appends what openMarkupEnd finds open to html, its server code of the kinds of dateiname
// (serverCodeRanges) read as no markup; returns what was appended.
QString closeOpenMarkup(QString &html, std::optional<QStringView> dateiname = std::nullopt);

// How the server code a page still has open at its end is closed, so that the layout's HTML
// after the page is HTML again and not code: only code of the kinds a page of the file-name
// pattern dateiname runs (PHP in ".php" pages, "<%" in ".asp" and ".jsp" pages, "<!--#" in
// ".shtml" and ".asp" pages, tags in ".cfm" and ".jsp" pages; isServerPage) counts.
// After the code, the markup the page leaves open outside its code is ended too
// (openMarkupEnd: a comment, a tag, a script or style), and the CFML tags that need an end
// tag ("</cfoutput>").
struct ServerCodeEnd
{
    QString closing; // what ends it ("\n?>", "*/\n?>", "%>", "--%>", " -->", ">", "/>" for a JSP
                     // action, then "-->", "</script>", …); "" when nothing is open
    QString problem; // why it cannot be ended without changing the code ("" when it can): PHP
                     // code that ends inside a string or heredoc, or stops at __halt_compiler,
                     // after which PHP outputs nothing
};
ServerCodeEnd serverCodeEnd(QStringView text, QStringView dateiname);
// Appends serverCodeEnd's closing to text; returns its problem.
QString closeServerCode(QString &text, QStringView dateiname);

// Takes every address of an exported page text that names a file of this computer out, and
// returns the addresses taken out, in order: what the localisation of the text could not turn
// into a file in vok. The text is read as a browser reads it (HtmlTokens): an attribute whose
// value holds one goes as a whole (localAttributeAddresses, references decoded: a link then
// leads nowhere, not to the page itself), the url() and strings of <style> elements are
// emptied, the strings and comments of scripts (dropLocalScriptAddresses) too, and a
// template's markup in a script (isMarkupScriptType) is read as HTML. A comment that holds a "file:" path goes as a whole (the picture
// data a pasted office document keeps in conditional comments). Server code
// (serverCodeRanges) stays byte for byte, also a comment around it: the local addresses it
// holds, and those the rest of a script still holds, are added to *inScripts (the caller
// names them in its report). Text stays as written.
// A frame's srcdoc is read as a page of its own (its local addresses go, the rest of it stays,
// written back escaped), a style attribute loses only its declarations that name a local file
// (dropLocalStyleDeclarations). dateiname: the page's file-name pattern, whose kinds of server
// code count (serverCodeRanges; every kind when not known).
QStringList dropLocalAddresses(QString &html, QStringList *inScripts = nullptr,
                               std::optional<QStringView> dateiname = std::nullopt);

// The same for the text of a script, read as a script engine reads it (strings, template
// strings with their substitutions, comments, regular expression literals told from
// divisions): a string that as a whole is a local path, and a comment that holds a "file:"
// path, are emptied (returned); the "file:" paths the script still holds elsewhere (in its
// code) are added to *kept. "file:" as a word ('Selected file: ', indexOf('file:')) stays.
QStringList dropLocalScriptAddresses(QString &script, QStringList *kept);

// The "file:" paths ("file:" with a path after it, up to a blank, a quote, "<", ">", "(" or
// ")") text holds, in order.
QStringList localAddressesIn(QStringView text);
// Where the first of them begins at or after from; -1 when there is none. "file:" as a word
// ("Upload file: CV") is none.
qsizetype localAddressAt(QStringView text, qsizetype from = 0);

// The problem line for a script that still holds a local address after its strings and comments
// lost theirs: it is published as it stands.
QString localAddressInScript(const QString &value);

// Empties every url() of a style sheet text that names a file of this computer, and every
// string that as a whole is a local path, and returns them, in order.
QStringList dropLocalStyleAddresses(QString &css);
// Takes the declarations of a style attribute's text that name a file of this computer (a
// url() of any property or custom property, a whole-path string) out whole, with their ";",
// and returns their local addresses, in order; the other declarations stay as written.
QStringList dropLocalStyleDeclarations(QString &style);

// The problem line for an element that lost the local address value.
QString localAddressDropped(const QString &value);

// A page's own <base> would move the whole exported page, the layout's menus, style sheet,
// scripts and pictures too, to the address it names. Every base element of the page's text
// html is taken out (as HtmlTokens reads it; none inside server code or a template's
// contents), and what the bases did is done to the page's own elements, as a browser does
// it: the first base's href that a browser takes (an address, no "javascript:" or "data:")
// is applied to the page's relative addresses (href, src, srcset, action, formaction,
// background, poster, data, cite, longdesc, ping, xlink:href and the like, url() in <style>
// and style attributes, the address of a meta refresh), and the first base's target becomes
// the target of the page's links and forms that have none. A base inside a noscript's
// contents is taken out without effect. Returns the href applied, as written; std::nullopt
// when none was (no base, a base without href, one a browser ignores): then the page reads as
// it did, and nothing needs to be reported.
std::optional<QString> applyPageBase(QString &html, std::optional<QStringView> dateiname = std::nullopt);

// The problem line for a page whose base element was taken out.
QString pageBaseDropped(const QString &href);

// The problem line for a page whose script field (in the head) left markup open, which closing
// (openMarkupEnd) ended before the layout goes on.
QString scriptFieldClosed(const QString &closing);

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
