#include "voklocaliser.h"

#include "filebatch.h"
#include "files.h"
#include "windows1252.h"
#include "htmldocument.h"
#include "htmlescape.h"
#include "pagepaths.h"
#include "uilanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {

const QString kStage = QStringLiteral("Rendern");

// An address with a scheme ("file:", "http:"); a single letter before ":" is a drive.
bool hasScheme(const QString &address)
{
    const QString a = address.trimmed();
    qsizetype i = 0;
    while (i < a.size() && a.at(i).unicode() < 128
           && (a.at(i).isLetterOrNumber() || a.at(i) == u'+' || a.at(i) == u'-' || a.at(i) == u'.'))
        ++i;
    return i > 1 && i < a.size() && a.at(i) == u':' && a.at(0).isLetter();
}

} // namespace

QStringList dropLocalAddresses(HtmlDocument &doc, QStringList *inScripts)
{
    QStringList dropped;
    // A comment with a local address (the picture data of a pasted office document) shows
    // nothing in any browser: it goes as a whole.
    for (const QString &comment : doc.dropComments([](const QString &text) { return !localAddressesIn(text).isEmpty(); }))
        dropped += localAddressesIn(comment);
    const HtmlDocument::Element head = doc.head();
    for (HtmlDocument::Element e : doc.elementsByTagName(QStringLiteral("*"))) {
        // A base in the head is the document's own (the export folder); only the body is
        // published, and a base there is checked like any element.
        if (e.tagName() == QLatin1String("base") && e.parent() == head)
            continue;
        if (e.tagName() == QLatin1String("script")) {
            // A template's markup is HTML that a script of the page puts in.
            QString script = e.textContent();
            // The document is an HTML page: none of its text is server code.
            const QStringList fromScript = isMarkupScriptType(e.attribute(QStringLiteral("type")))
                ? dropLocalAddresses(script, inScripts, QStringView())
                : dropLocalScriptAddresses(script, inScripts);
            if (!fromScript.isEmpty()) {
                dropped += fromScript;
                e.setTextContent(script);
            }
        }
        const bool refresh = e.tagName() == QLatin1String("meta")
            && e.attribute(QStringLiteral("http-equiv")).trimmed().compare(QLatin1String("refresh"), Qt::CaseInsensitive) == 0;
        if (e.tagName() == QLatin1String("style")) {
            QString css = e.textContent();
            const QStringList fromCss = dropLocalStyleAddresses(css);
            if (!fromCss.isEmpty()) {
                dropped += fromCss;
                e.setInnerHtml(css);
            }
        }
        for (const auto &[name, value] : e.attributes()) {
            // A frame's srcdoc is a page of its own, a style attribute a list of declarations:
            // only what names a local file goes.
            const bool srcdoc = name.compare(QLatin1String("srcdoc"), Qt::CaseInsensitive) == 0;
            if (srcdoc || name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0) {
                QString kept = value;
                const QStringList found
                    = srcdoc ? dropLocalAddresses(kept, inScripts, QStringView()) : dropLocalStyleDeclarations(kept);
                if (found.isEmpty())
                    continue;
                dropped += found;
                if (kept.trimmed().isEmpty() && !srcdoc)
                    e.removeAttribute(name);
                else
                    e.setAttribute(name, kept);
                continue;
            }
            if (const QStringList found = localAttributeAddresses(name, value, refresh); !found.isEmpty()) {
                e.removeAttribute(name);
                dropped += found;
            }
        }
    }
    return dropped;
}

VokLocaliser::VokLocaliser(const QString &exportFolder, const QString &documentFolder, const QString &basisUrl,
                           RegisterList *registerList, FileBatch *batch)
    : m_folder(exportFolder), m_vok(exportFolder + QStringLiteral("vok/")), m_basisUrl(basisUrl),
      m_register(registerList), m_sources(documentFolder), m_batch(batch)
{
}

void VokLocaliser::collectRefused()
{
    for (const CopySources::Refused &r : m_sources.takeRefused())
        m_problems.append({ ExportProblem::Warning, kStage, r.source,
                            uiText(QStringLiteral("nicht nach vok kopiert: "), QStringLiteral("not copied to vok: "))
                                + r.reason });
}

const QList<ExportProblem> &VokLocaliser::problems()
{
    collectRefused();
    return m_problems;
}

QString VokLocaliser::localSource(const HtmlDocument::Element &element, const QString &attribute)
{
    const QUrl url = element.url(attribute);
    if (!url.isLocalFile())
        return QString();
    const QString path = url.toLocalFile();
    // A relative address ("/etc/x", "../../x") never leads out of the folder it is relative to;
    // a path written out into a person's files or a mounted drive ("/home/anna/…",
    // "/media/anna/…") names the file as a "file:" address does.
    const QString written = element.attribute(attribute);
    if (!hasScheme(written) && !m_sources.isInside(path) && !holdsLocalAddress(written)) {
        m_sources.refuse(path, uiText(QStringLiteral("die Adresse führt aus dem Exportordner hinaus"),
                                      QStringLiteral("the address leads out of the export folder")));
        return QString();
    }
    return path;
}

void VokLocaliser::loadRecord()
{
    m_recordLoaded = true;
    m_record = VokRecord(m_vok);
}

bool VokLocaliser::saveRecord(QString *error) { return m_record.save(error, m_batch); }

QList<ExportProblem> VokLocaliser::takeProblems()
{
    collectRefused();
    const QList<ExportProblem> out = m_problems.mid(m_problemsTaken);
    m_problemsTaken = m_problems.size();
    return out;
}

QString VokLocaliser::localCopy(const QString &sourcePath)
{
    // A path asked for once in this run has its answer; the file system is asked once.
    if (const auto known = m_byPath.constFind(sourcePath); known != m_byPath.cend())
        return *known;
    const QString name = placeCopy(sourcePath);
    m_byPath.insert(sourcePath, name);
    return name;
}

QString VokLocaliser::placeCopy(const QString &sourcePath)
{
    const QFileInfo src(sourcePath);
    const QString fileName = src.fileName();
    if (fileName.isEmpty() || sourcePath.endsWith(QLatin1Char('/')))
        return QString();
    // A picture this run puts into vok itself (a support picture) is its own copy.
    if (m_batch && m_batch->isPending(src.absoluteFilePath()) && src.absolutePath() + QLatin1Char('/') == m_vok) {
        m_bySource.insert(src.absoluteFilePath(), fileName);
        m_claims.insert(fileName, src.absoluteFilePath());
        m_register->add(m_vok + fileName, 2);
        return fileName;
    }
    if (!m_sources.refusal(sourcePath).isEmpty())
        return QString();
    const bool srcExists = src.isFile();
    const QString source = srcExists ? src.canonicalFilePath() : src.absoluteFilePath();
    if (const auto it = m_bySource.constFind(source); it != m_bySource.cend())
        return *it;
    if (!m_recordLoaded)
        loadRecord();
    if (m_batch)
        m_batch->makeFolder(m_vok);
    else if (!QFileInfo(m_vok).isDir())
        QDir().mkpath(m_vok);

    const QString lower = fileName.toLower();
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? lower.left(dot) : lower;
    const QString ext = dot > 0 ? lower.mid(dot) : QString();

    auto use = [&](const QString &name, bool exists) {
        m_bySource.insert(source, name);
        if (exists) {
            m_claims.insert(name, source);
            m_register->add(m_vok + name, 2);
        }
        return name;
    };

    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? lower : stem + QLatin1Char('_') + QString::number(n) + ext;
        const QString claimedBy = m_claims.value(name);
        if (!claimedBy.isEmpty() && claimedBy != source)
            continue;
        const QString target = m_vok + name;
        const QFileInfo t(target);
        const QString recorded = m_record.origin(name);
        if (!srcExists) {
            // The source is gone: an earlier copy of it, or a file of that name that is no
            // copy of another source, still serves; otherwise the reference stays broken.
            if (t.isFile() && (recorded.isEmpty() || recorded == source))
                return use(name, true);
            if (t.exists())
                continue;
            if (!m_missingSet.contains(sourcePath)) {
                m_missingSet.insert(sourcePath);
                m_missing.append(sourcePath);
            }
            m_bySource.insert(source, name);
            return name;
        }
        if (t.isFile() && t.canonicalFilePath() == source)
            return use(name, true);
        bool copy = false;
        if (!t.exists()) {
            copy = true;
        } else if (!t.isFile()) {
            continue;
        } else if (recorded == source) {
            copy = src.lastModified() > t.lastModified() || src.size() != t.size();
            // The record says what was copied here once, not that the file is still that copy:
            // the one ownership rule decides, before it is replaced or vouched for again (a
            // file as the register recorded it, to its time, needs no second look).
            if (m_replaceable && !(m_batch && m_batch->isPending(target))
                && (copy || m_replaceable->unchangedHash(target).isEmpty())) {
                const QString problem = foreignFileProblem(
                    target, *m_replaceable, [&source](const QString &path) { return sameFileContent(path, source); });
                if (!problem.isEmpty()) {
                    // The user's file stays and serves as it is; the register does not take it.
                    m_problems.append({ ExportProblem::Failure, kStage, target, problem });
                    m_bySource.insert(source, name);
                    m_claims.insert(name, source);
                    return name;
                }
            }
        } else if (src.size() == t.size() && sameFileContent(source, target)) {
            m_record.setCopy(name, source);
        } else {
            continue; // a copy of another source
        }
        if (copy) {
            QString error;
            if (!(m_batch ? m_batch->addCopy(source, target, &error) : copyFileSafely(source, target, &error))) {
                m_problems.append({ ExportProblem::Failure, kStage, target,
                                    uiText(QStringLiteral("Kopie von %1 fehlgeschlagen: %2"),
                                           QStringLiteral("copying %1 failed: %2"))
                                        .arg(sourcePath, error) });
                m_bySource.insert(source, name);
                return name;
            }
            m_record.setCopy(name, source);
        }
        return use(name, true);
    }
    m_problems.append({ ExportProblem::Failure, kStage, sourcePath,
                        uiText(QStringLiteral("kein freier Name in vok"), QStringLiteral("no free name in vok")) });
    return QString();
}

bool VokLocaliser::isExportFolder(const QString &folder)
{
    auto it = m_isExportFolder.constFind(folder);
    if (it == m_isExportFolder.cend())
        it = m_isExportFolder.insert(folder, QFileInfo(folder) == QFileInfo(m_folder));
    return *it;
}

void VokLocaliser::findebilder(HtmlDocument &doc, const QString &basePrefix)
{
    // A picture's address: copied into vok, the attribute names the copy.
    auto copyPicture = [this](HtmlDocument::Element e, const QString &attribute) {
        const QString path = localSource(e, attribute);
        if (path.isEmpty())
            return;
        if (const QString name = localCopy(path); !name.isEmpty())
            e.setAttribute(attribute, QStringLiteral("vok/") + PagePaths::addressName(name));
    };
    for (const HtmlDocument::Element &img : doc.images())
        copyPicture(img, QStringLiteral("src"));
    // A background picture (of the body, a table, a cell) is one too.
    QList<HtmlDocument::Element> frames; // the frames with a srcdoc
    for (const HtmlDocument::Element &e : doc.elementsByTagName(QStringLiteral("*"))) {
        if (e.hasAttribute(QStringLiteral("background")))
            copyPicture(e, QStringLiteral("background"));
        if (e.hasAttribute(QStringLiteral("srcdoc")) && e.tagName() == QLatin1String("iframe"))
            frames.append(e);
    }
    localiseLinks(doc, basePrefix);
    // A frame's srcdoc is a page of its own: its pictures are copied and its links localised
    // as the page's, in a document of the same base; written back only when that changed it.
    for (HtmlDocument::Element frame : frames) {
        const QString srcdoc = frame.attribute(QStringLiteral("srcdoc"));
        HtmlDocument inner(QStringLiteral("<html><head><base href=\"") + htmlEscape(doc.baseUrl().toString(QUrl::FullyEncoded))
                               + QStringLiteral("\"></head><body>") + srcdoc,
                           doc.documentUrl());
        const QString before = inner.bodyInnerHtml();
        findebilder(inner, basePrefix);
        if (const QString after = inner.bodyInnerHtml(); after != before)
            frame.setAttribute(QStringLiteral("srcdoc"), after);
    }
    // What still names a file of this computer (a source that is no picture, cannot be read or
    // has no name) would publish a dead address and the user's folders: it goes.
    QStringList inScripts;
    for (const QString &address : dropLocalAddresses(doc, &inScripts))
        m_problems.append({ ExportProblem::Warning, kStage, QString(), localAddressDropped(address) });
    for (const QString &address : std::as_const(inScripts))
        m_problems.append({ ExportProblem::Warning, kStage, QString(), localAddressInScript(address) });
}

void VokLocaliser::localiseLinks(HtmlDocument &doc, const QString &basePrefix)
{

    const QList<HtmlDocument::Element> links = doc.links();
    for (HtmlDocument::Element a : links) {
        // Which links are localised is decided by the link's own address, never by the path of
        // the export folder that relative addresses are resolved against.
        if (const QUrl url = a.url(QStringLiteral("href")); url.isLocalFile()) {
            // A plain address of a local file: a picture is copied into vok.
            const QFileInfo target(url.toLocalFile());
            const bool fileAddress = a.attribute(QStringLiteral("href")).trimmed().startsWith(QLatin1String("file:"),
                                                                                            Qt::CaseInsensitive);
            const bool page = fileAddress && !target.fileName().isEmpty() && isExportFolder(target.absolutePath());
            // A picture, and an original of any picture type the page links to by its file
            // address (the popup link of an imported picture) where it exists; what is left
            // of file addresses goes at the end.
            if (target.fileName().contains(QLatin1String("jpg"), Qt::CaseInsensitive)
                || (fileAddress && !page && target.isFile())) {
                if (localSource(a, QStringLiteral("href")).isEmpty())
                    continue;
                const QString name = localCopy(target.filePath());
                if (!name.isEmpty()) {
                    m_basisUrl = PagePaths::basisUrlWithSlash(m_basisUrl);
                    a.setAttribute(QStringLiteral("href"),
                                   basePrefix + QStringLiteral("vok/") + PagePaths::addressName(name));
                }
            } else if (page) {
                // A link written as the file address of a page of the export folder itself
                // would lead nowhere on the web: it becomes the page's name.
                QString address = basePrefix + PagePaths::addressName(target.fileName());
                if (url.hasFragment())
                    address += QLatin1Char('#') + url.fragment(QUrl::FullyEncoded);
                a.setAttribute(QStringLiteral("href"), address);
            }
            continue;
        }
        // A file handed to a script as a quoted argument (popup and print-order links).
        const QString h = a.resolvedAttribute(QStringLiteral("href"));
        const qsizetype p = localAddressAt(h);
        if (p < 0 || !h.contains(QLatin1Char('\'')))
            continue;
        const QString lead = h.left(p);
        QString address = h.mid(p);
        QString tail;
        if (const qsizetype q = address.indexOf(QLatin1Char('\'')); q >= 0) {
            tail = address.mid(q);
            address.truncate(q);
        }
        const QUrl url(address, QUrl::TolerantMode);
        if (!url.isLocalFile())
            continue;
        const QString name = localCopy(url.toLocalFile());
        if (name.isEmpty())
            continue;
        m_basisUrl = PagePaths::basisUrlWithSlash(m_basisUrl);
        QString prefix = basePrefix;
        if (lead.contains(QLatin1String("picturetrans"))) {
            // The print partner fetches the picture from the published site.
            const std::optional<QString> site = PagePaths::basePrefixFromUrl(m_basisUrl);
            prefix = site.value_or(QString());
            if (!site && !m_baseUrlReported) {
                m_baseUrlReported = true;
                m_problems.append({ ExportProblem::Warning, kStage, QString(),
                                    uiText(QStringLiteral("Bildbestell-Links brauchen die Basis-URL der Website; "
                                                          "sie ist leer, die Links bleiben relativ."),
                                           QStringLiteral("Print-order links need the site's base URL; it is "
                                                          "empty, the links stay relative.")) });
            }
        }
        QString target = prefix + QStringLiteral("vok/") + PagePaths::addressName(name);
        if (!lead.isEmpty()) {
            // The address is an argument of a script call: a string in apostrophes.
            target.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            target.replace(QLatin1Char('\''), QLatin1String("\\'"));
        }
        a.setAttribute(QStringLiteral("href"), lead + target + tail);
    }
}
