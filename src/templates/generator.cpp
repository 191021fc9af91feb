#include "generator.h"

#include "filelocaliser.h"
#include "pagelinks.h"
#include "template.h"
#include "templatetext.h"

#include "clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
const QString crlf = QStringLiteral("\r\n");

namespace Stage {
const QString Layout = QStringLiteral("Layout");
const QString Folder = QStringLiteral("Exportordner");
const QString Stylesheet = QStringLiteral("Stylesheet");
const QString Support = QStringLiteral("Hilfsdateien");
const QString Render = QStringLiteral("Rendern");
const QString Write = QStringLiteral("Schreiben");
const QString Pictures = QStringLiteral("Dateien");
}

QString writeAnsiFile(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = toAnsi(text);
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return QString();
}

bool isEnterableFolder(const QString &folder)
{
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isExecutable() && info.isWritable();
}
}

QString TemplateRunProblem::text() const
{
    QString t = stage;
    if (!item.isEmpty())
        t += QStringLiteral(" – ") + item;
    return t + QStringLiteral(": ") + message;
}

QString TemplateRunReport::statusText() const
{
    switch (outcome) {
    case Completed:
    case CompletedWithFailures:
        break;
    case Cancelled:
        return QStringLiteral("Abgebrochen! Es wurden %1 Seiten generiert.").arg(pagesWritten);
    case LayoutUnavailable:
    case FolderMissing:
    case StylesheetMissing:
        return QStringLiteral("Es wurden keine Seiten generiert.");
    }
    QString text = QStringLiteral("Fertig! Es wurden %1 Seiten generiert!").arg(pagesWritten);
    int failures = 0;
    for (const TemplateRunProblem &p : problems)
        failures += p.severity == TemplateRunProblem::Failure ? 1 : 0;
    if (failures > 0)
        text += QStringLiteral(" %1 Fehler.").arg(failures);
    return text;
}

QStringList navigationPictures()
{
    return { QStringLiteral("gvrbanner.gif"), QStringLiteral("pixel.gif"),     QStringLiteral("nav_home.gif"),
             QStringLiteral("nav_links.gif"), QStringLiteral("nav_rechts.gif"), QStringLiteral("nav_oben.gif"),
             QStringLiteral("nav_top.gif") };
}

QStringList supportScripts()
{
    return { QStringLiteral("gvrnav.js"), QStringLiteral("gvrshop.js"), QStringLiteral("cookiefunctions.js") };
}

QString erzeugeStylesheet(const SeitenAttribute &attrs, const QString &programFolder, const QString &exportFolder)
{
    QFile in(programFolder + QStringLiteral("/gvrdefault.css"));
    if (!in.open(QIODevice::ReadOnly))
        return in.fileName() + QStringLiteral(": ") + in.errorString();
    // The template is Windows-1252 text; one saved as UTF-8 is read as UTF-8.
    const QByteArray bytes = in.readAll();
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString source = decoder(bytes);
    if (decoder.hasError())
        source = fromAnsi(bytes);
    // A line ends at CR LF, at a lone CR or at a lone LF.
    QString normalised = source;
    normalised.replace(crlf, QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    QStringList lines = normalised.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty() && normalised.endsWith(u'\n'))
        lines.removeLast();
    QString out;
    for (QString line : lines) {
        for (const SeitenAttribut &a : attrs) {
            if (!replaceAllBounded(line, a.Platzhalter(), a.Wert()))
                return QStringLiteral("Eine Zeile des Stylesheets würde zu lang.");
        }
        out += line + crlf;
    }
    const QString target = exportFolder + QStringLiteral("/gvrstyle.css");
    const QString error = writeAnsiFile(target, out);
    return error.isEmpty() ? QString() : target + QStringLiteral(": ") + error;
}

TemplateGenerator::TemplateGenerator(const TemplateRunRequest &request, QList<PageRow> pages)
    : m_request(request), m_pages(std::move(pages))
{
    m_export = QDir::cleanPath(QDir(request.exportFolder).absolutePath());
}

QString TemplateGenerator::outputFileName(const PageRow &page, const QString &namenszusatz)
{
    return pageFileName(page.dateiname, page.id, namenszusatz);
}

void TemplateGenerator::addRegister(const QString &path, int type)
{
    const QString key = path.toLower();
    if (m_registered.contains(key))
        return;
    m_registered.insert(key, true);
    m_report.registerEntries.append({ path, type });
}

void TemplateGenerator::problem(TemplateRunProblem::Severity severity, const QString &stage, const QString &item,
                                const QString &message)
{
    m_report.problems.append({ severity, stage, item, message });
}

QList<const PageRow *> TemplateGenerator::selectPages() const
{
    QList<const PageRow *> selected;
    switch (m_request.mode) {
    case TemplateRunRequest::WholeSite:
        for (const PageRow &row : m_pages.rows())
            selected << &row;
        break;
    case TemplateRunRequest::ChangedPages: {
        QDateTime since = m_request.lastgendate;
        if (!since.isValid())
            since = QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        // Compared to the second.
        const qint64 sinceSecs = since.toSecsSinceEpoch();
        for (const PageRow &row : m_pages.rows()) {
            if (row.id == QLatin1String("00")
                || (row.changingdate.isValid() && row.changingdate.toSecsSinceEpoch() > sinceSecs))
                selected << &row;
        }
        break;
    }
    case TemplateRunRequest::SinglePage:
        if (const PageRow *row = m_pages.byId(m_request.pageId))
            selected << row;
        break;
    }
    return selected;
}

void TemplateGenerator::copySupportFiles()
{
    const QString program = m_request.programFolder;
    const QString vok = m_export + QStringLiteral("/vok");
    auto copy = [&](const QString &source, const QString &target, int type) {
        const QString error = copyFileSafely(source, target);
        if (error.isEmpty())
            addRegister(target, type);
        else
            problem(TemplateRunProblem::Failure, Stage::Support, target, error);
    };

    for (const QString &name : navigationPictures()) {
        const QString target = vok + u'/' + name;
        if (QFileInfo(target).isFile())
            addRegister(target, 2);
        else if (QFileInfo(program + u'/' + name).isFile())
            copy(program + u'/' + name, target, 2);
        else if (QFileInfo(program + QStringLiteral("/hilfe/vok/") + name).isFile())
            copy(program + QStringLiteral("/hilfe/vok/") + name, target, 2);
        else
            problem(TemplateRunProblem::Failure, Stage::Support, name,
                    QStringLiteral("Datei %1 nicht gefunden.").arg(name));
    }

    auto programFile = [&](const QString &name) {
        for (const QString &folder : { program, program + QStringLiteral("/hilfe") }) {
            if (QFileInfo(folder + u'/' + name).isFile())
                return folder + u'/' + name;
        }
        return QString();
    };
    for (const QString &name : supportScripts()) {
        const QString target = m_export + u'/' + name;
        if (QFileInfo(target).isFile()) {
            addRegister(target, 1);
        } else {
            const QString source = programFile(name);
            if (!source.isEmpty())
                copy(source, target, 1);
        }
    }
    const QString transfer = programFile(QStringLiteral("picturetransfer.js"));
    if (!transfer.isEmpty())
        copy(transfer, m_export + QStringLiteral("/picturetransfer.js"), 1);
}

TemplateRunReport TemplateGenerator::generiereSeiten()
{
    m_report = TemplateRunReport();
    m_registered.clear();
    m_report.basisUrl = m_request.basisUrl;

    // Layout: chosen and read completely before anything is written.
    const LayoutChoice choice = layoutNameForChoice(m_request.layoutIndex, m_request.layoutEntry,
                                                    m_request.programFolder + QStringLiteral("/xml"));
    if (choice.error) {
        m_report.outcome = TemplateRunReport::LayoutUnavailable;
        m_report.layoutError = choice.error;
        problem(TemplateRunProblem::Failure, Stage::Layout, choice.error->file, choice.error->reason);
        return m_report;
    }
    m_report.layoutName = choice.name;
    const PageRow *home = m_pages.byId(QStringLiteral("00"));
    const LoadedLayout layout = LadeTemplate(choice.name, m_request.site, m_request.programFolder,
                                             home ? home->dateiname : QString());
    if (layout.error) {
        m_report.outcome = TemplateRunReport::LayoutUnavailable;
        m_report.layoutError = layout.error;
        problem(TemplateRunProblem::Failure, Stage::Layout, layout.error->file,
                layout.error->line > 0
                    ? QStringLiteral("Zeile %1: %2").arg(layout.error->line).arg(layout.error->reason)
                    : layout.error->reason);
        return m_report;
    }

    // Export folder and stylesheet template.
    if (!isEnterableFolder(m_export)) {
        m_report.outcome = TemplateRunReport::FolderMissing;
        problem(TemplateRunProblem::Failure, Stage::Folder, m_export,
                QStringLiteral("Der Exportordner kann nicht geöffnet werden."));
        return m_report;
    }
    if (!QFileInfo(m_request.programFolder + QStringLiteral("/gvrdefault.css")).isReadable()) {
        m_report.outcome = TemplateRunReport::StylesheetMissing;
        problem(TemplateRunProblem::Failure, Stage::Stylesheet,
                m_request.programFolder + QStringLiteral("/gvrdefault.css"),
                QStringLiteral("Die Stylesheet-Vorlage kann nicht gelesen werden."));
        return m_report;
    }
    const QString vok = m_export + QStringLiteral("/vok");
    if (!QFileInfo(vok).isDir() && !QDir().mkpath(vok))
        problem(TemplateRunProblem::Failure, Stage::Folder, vok,
                QStringLiteral("Der Bilderordner kann nicht angelegt werden."));

    // Stylesheet, navigation pictures and support scripts.
    const auto stylesheetValues = siteValues(m_request.site, appClock().now().date(), SiteValuesFor::Stylesheet);
    const QString cssError = erzeugeStylesheet(*stylesheetValues, m_request.programFolder, m_export);
    if (cssError.isEmpty())
        addRegister(m_export + QStringLiteral("/gvrstyle.css"), 1);
    else
        problem(TemplateRunProblem::Failure, Stage::Stylesheet, QStringLiteral("gvrstyle.css"), cssError);
    copySupportFiles();

    // Pages.
    FileLocaliser localiser({ m_export, m_request.programFolder, m_request.basisUrl, m_request.ownFolders });
    localiser.registerFile = [this](const QString &path) { addRegister(path, 2); };
    RenderContext ctx;
    ctx.pages = &m_pages;
    ctx.links = { m_request.basisUrl, m_request.namenszusatz };
    ctx.localise = [&localiser](const QString &text, const QString &baseLink) {
        return localiser.localise(text, baseLink);
    };

    const QList<const PageRow *> selected = selectPages();
    m_report.pagesSelected = int(selected.size());
    QHash<QString, QString> writtenBy; // file name (lower case) -> page ID
    int done = 0;
    for (const PageRow *row : selected) {
        const QString fileName = outputFileName(*row, m_request.namenszusatz);
        const QString status = QStringLiteral("ID:") + row->id + QStringLiteral(" - ") + fileName
            + QStringLiteral(": ") + row->ueberschrift;
        if (progress && !progress(done, int(selected.size()), status)) {
            m_report.outcome = TemplateRunReport::Cancelled;
            break;
        }
        ++done;
        if (!isBareFileName(fileName)) {
            problem(TemplateRunProblem::Failure, Stage::Write, row->id,
                    QStringLiteral("Der Dateiname \"%1\" ist kein einfacher Dateiname.").arg(fileName));
            continue;
        }
        ctx.error.clear();
        ctx.depth = 0;
        QString page = layout.root->getHtmlZeile(ctx, row->id, QStringLiteral("00"), row->ueberschrift, row->html,
                                                 row->typeNumber(), row->dateiname, row->script);
        if (ctx.failed()) {
            problem(TemplateRunProblem::Failure, Stage::Render, row->id, ctx.error);
            continue;
        }
        wandelUmlaute(page);
        page += crlf;
        const QString path = m_export + u'/' + fileName;
        const QString error = writeAnsiFile(path, page);
        if (!error.isEmpty()) {
            problem(TemplateRunProblem::Failure, Stage::Write, path, error);
            continue;
        }
        const QString key = fileName.toLower();
        if (writtenBy.contains(key))
            problem(TemplateRunProblem::Warning, Stage::Write, fileName,
                    QStringLiteral("Die Seiten %1 und %2 schreiben dieselbe Datei; es gilt %2.")
                        .arg(writtenBy.value(key), row->id));
        writtenBy.insert(key, row->id);
        addRegister(path, 1);
        m_report.writtenPages << path;
        if (m_report.startPageFile.isEmpty())
            m_report.startPageFile = path;
        ++m_report.pagesWritten;
    }

    for (const FileLocaliser::Copy &c : localiser.outsideCopies())
        m_report.outsideCopies.append({ c.source, c.target });
    m_report.missingFiles = localiser.missingFiles();
    for (const QString &f : localiser.failures())
        problem(TemplateRunProblem::Failure, Stage::Pictures, QString(), f);
    if (localiser.basisUrlNeedsSlash()) {
        m_report.basisUrl = m_request.basisUrl + u'/';
        m_report.basisUrlChanged = true;
    }
    if (m_report.outcome != TemplateRunReport::Cancelled) {
        bool failed = false;
        for (const TemplateRunProblem &p : m_report.problems)
            failed = failed || p.severity == TemplateRunProblem::Failure;
        m_report.outcome = failed ? TemplateRunReport::CompletedWithFailures : TemplateRunReport::Completed;
    }
    return m_report;
}
