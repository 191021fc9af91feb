/*
 * Runs the first-start wizard dialog, with a welcome tab, an important-settings tab and a
 * quick-guide tab. Form_Load copies the main window's export folder, FTP server, title and base
 * URL into the wizard and remembers them. Save writes back only what changed, runs the main
 * window's settings save and puts the old values back if that fails. g_open tracks the single
 * modeless wizard, and zeigen closes it before making a new one. The guide is an HTML page of the
 * help folder whose pictures fitGuidePictures narrows to the view. A read-only project turns the
 * settings into a view.
 */
#include "frmassistent.h"

#include "apppaths.h"
#include "assistent.h"
#include "globals.h"
#include "helpkey.h"
#include "messages.h"
#include "setlanguage.h"
#include "mainform.h"
#include "projectdb.h"
#include "prompter.h"
#include "readablecolours.h"
#include "shell.h"
#include "uilanguage.h"

#include <QEvent>
#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QImageReader>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Names a widget and returns it, so creating and naming fit in one expression.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

QLabel *text(const char *name, const QString &caption)
{
    auto *l = named(new QLabel(caption), name);
    l->setWordWrap(true);
    return l;
}

// Every "weiter" button gets the important-button styling.
QPushButton *greenButton(const char *name)
{
    auto *b = named(new QPushButton(QStringLiteral("weiter")), name);
    makeImportantButton(b);
    return b;
}

void setPlain(QPlainTextEdit *box, const QString &value)
{
    box->setPlainText(value);
}

// The open modeless wizard, so that a second call shows it rather than another one.
QPointer<FrmAssistent> g_open;

} // namespace

// The main window is the dialog's parent and the source of every setting it shows.
FrmAssistent::FrmAssistent(Mainform &window) : QDialog(&window), m_w(window)
{
    setObjectName(QStringLiteral("FrmAssistent"));
    setWindowTitle(QStringLiteral("Galvora - Assistent"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *v = new QVBoxLayout(this);
    TabAssistent = named(new QTabWidget, "TabAssistent");
    TabAssistent->addTab(buildWelcome(), QStringLiteral("Willkommen"));
    TabAssistent->addTab(buildSettings(), QStringLiteral("wichtige Einstellungen"));
    TabAssistent->addTab(buildGuide(), QStringLiteral("Kurzanleitung"));
    v->addWidget(TabAssistent);
    auto *bottom = new QHBoxLayout;
    CheckAssistentaqnzeigen = named(new QCheckBox(QStringLiteral("Assistent nicht mehr anzeigen")),
                                    "CheckAssistentaqnzeigen");
    cbschliessen = named(new QPushButton(QStringLiteral("Speichern und Schließen")), "cbschliessen");
    cbabbrechen = named(new QPushButton(QStringLiteral("Abbrechen")), "cbabbrechen");
    bottom->addWidget(CheckAssistentaqnzeigen);
    bottom->addStretch();
    bottom->addWidget(cbschliessen);
    bottom->addWidget(cbabbrechen);
    v->addLayout(bottom);
    resize(560, 460);

    // cbweiter1, cbweiter2 and cbpfad exist only once the build functions above have run, so these
    // connections must come after the addTab calls.
    connect(cbweiter1, &QPushButton::clicked, this, &FrmAssistent::cbweiter1_Click);
    connect(cbweiter2, &QPushButton::clicked, this, &FrmAssistent::cbweiter2_Click);
    connect(TabAssistent, &QTabWidget::currentChanged, this, &FrmAssistent::TabAssistent_Click);
    connect(cbpfad, &QPushButton::clicked, this, &FrmAssistent::cbpfad_Click);
    // The dialog closes only after a successful save; otherwise it stays open with the user's
    // entries.
    connect(cbschliessen, &QPushButton::clicked, this, [this] {
        if (cbschliessen_Click())
            accept();
    });
    // Cancel, Esc and the close box all reject: nothing is stored.
    connect(cbabbrechen, &QPushButton::clicked, this, &QDialog::reject);
    installHelpKey(this);
    // Without the language database the German design captions stay.
    if (dbLanguage().isValid())
        Setlanguage(this);
    Form_Load();
}

QWidget *FrmAssistent::buildWelcome()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->addWidget(text("Label1", QStringLiteral("Dieser Assistent hilft Ihnen bei der \"Inbetriebnahme\" von Galvora. "
                                               "Sie können ihn jederzeit über das Hilfemenü ? erneut aufrufen.")));
    v->addWidget(text("Label3", QStringLiteral("Sollte mit diesem Programm etwas nicht so klappen, wie Sie sich das "
                                               "vorstellen, dann schreiben Sie bitte eine Mail an:")));
    // QLabel has no click signal; the event filter below turns a mouse release on this label into
    // Label4_Click.
    Label4 = text("Label4", Assistent::supportAddress());
    setReadableText(Label4, QColor(Qt::blue));
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->installEventFilter(this);
    v->addWidget(Label4);
    v->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(text("lblgrün", QStringLiteral("Hinweis: Wichtige Knöpfe sind im Programm grün! -->")));
    cbweiter1 = greenButton("cbweiter1");
    row->addWidget(cbweiter1);
    v->addLayout(row);
    return page;
}

QWidget *FrmAssistent::buildSettings()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    lblNurAnsehen = named(new QLabel, "lblNurAnsehen");
    // Plain text, so the view-only notice is shown as written; it stays hidden until Form_Load
    // finds a read-only project.
    lblNurAnsehen->setTextFormat(Qt::PlainText);
    lblNurAnsehen->setWordWrap(true);
    lblNurAnsehen->hide();
    v->addWidget(lblNurAnsehen);
    auto *general = named(new QGroupBox(QStringLiteral("Lasche \"Export\"")), "Frameallgemein");
    auto *g = new QFormLayout(general);
    tbtitel = named(new QPlainTextEdit, "tbtitel");
    tbtitel->setTabChangesFocus(true);
    // Two text lines plus 12 pixels for the frame; the base-URL box below gets one line.
    tbtitel->setFixedHeight(tbtitel->fontMetrics().lineSpacing() * 2 + 12);
    g->addRow(text("Label8", QStringLiteral("Titel:")), tbtitel);
    g->addRow(text("Label9", QStringLiteral("Der Titel steht mit der Überschrift der Seite im Titel jeder "
                                            "generierten HTML-Seite (Titelleiste des Browsers, Lesezeichen)")));
    tbbasisurl = named(new QPlainTextEdit, "tbbasisurl");
    tbbasisurl->setTabChangesFocus(true);
    tbbasisurl->setFixedHeight(tbbasisurl->fontMetrics().lineSpacing() + 12);
    tbbasisurl->setToolTip(QStringLiteral("Geben Sie hier Ihre Domain an"));
    g->addRow(text("Label2_alt", QStringLiteral("Basis-URL:")), tbbasisurl);
    g->addRow(text("Label10", QStringLiteral("Adresse, mit der die Homepage im Browser aufgerufen wird. Dieser Eintrag "
                                             "ist besonders für eBay-Artikel und Bildbestellungen wichtig.")));
    v->addWidget(general);

    auto *exportFrame = named(new QGroupBox(QStringLiteral("Lasche \"Export\"")), "Frame1");
    auto *e = new QFormLayout(exportFrame);
    tbexportpfad = named(new QLineEdit, "tbexportpfad");
    cbpfad = named(new QPushButton(QStringLiteral("...")), "cbpfad");
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(tbexportpfad, 1);
    pathRow->addWidget(cbpfad);
    e->addRow(text("Label2", QStringLiteral("lokaler Exportpfad:")), pathRow);
    e->addRow(text("Label6", QStringLiteral("Verzeichnis, in dem die HTML Seiten erzeugt werden sollen.")));
    tbFTPServer = named(new QLineEdit, "tbFTPServer");
    e->addRow(text("Label5", QStringLiteral("FTP-Server:")), tbFTPServer);
    e->addRow(text("Label7", QStringLiteral("Adresse, mit der auf den Webspeicher via FTP zugegriffen wird. Im "
                                            "Programm auf der Lasche \"Export\" können Sie noch Benutzernamen und "
                                            "Passwort hinterlegen, sowie ggfl. ein Unterverzeichnis definieren.")));
    v->addWidget(exportFrame);
    cbweiter2 = greenButton("cbweiter2");
    v->addWidget(cbweiter2, 0, Qt::AlignRight);
    return page;
}

QWidget *FrmAssistent::buildGuide()
{
    DHTMLEditKurzanleitung = named(new QTextBrowser, "DHTMLEditKurzanleitung");
    // The browser does not follow links itself; anchorClicked hands each one to guideLinkClicked.
    DHTMLEditKurzanleitung->setOpenLinks(false);
    // A link of the guide opens in the browser, where the rest of the help is read.
    connect(DHTMLEditKurzanleitung, &QTextBrowser::anchorClicked, this, &FrmAssistent::guideLinkClicked);
    // Resizes of the viewport reach eventFilter, which fits the pictures again.
    DHTMLEditKurzanleitung->viewport()->installEventFilter(this);
    // What the stylesheet adds around a picture shows only once the page is laid out: the
    // pictures give up what still sticks out.
    connect(DHTMLEditKurzanleitung->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
            this, [this](const QSizeF &size) {
                // The width by which the laid-out page exceeds the view is added, rounded up, to
                // m_guideSlack, and the pictures are refitted with that much less room. For
                // example, a page 612 wide in a 600-wide view adds 12. Refitting changes the
                // layout and can fire this again; the 200-pixel cap ends the repeats.
                const qreal over = size.width() - DHTMLEditKurzanleitung->viewport()->width();
                if (over > 0 && m_guideSlack < 200) {
                    m_guideSlack += std::ceil(over);
                    fitGuidePictures();
                }
            });
    return DHTMLEditKurzanleitung;
}

void FrmAssistent::Form_Load()
{
    hideSplashIfVisible();
    // The loaded values are kept for cbschliessen_Click, which compares against them to decide
    // what to write back.
    m_loadedFolder = m_w.tbpfadexport->text();
    m_loadedServer = m_w.tbFTPServer->text();
    m_loadedTitle = m_w.tbtitel->toPlainText();
    m_loadedUrl = m_w.tbbasisurl->toPlainText();
    // The folder shown is the one proposedFolder gives for the main window's folder, which need
    // not be the same text.
    tbexportpfad->setText(Assistent::proposedFolder(m_loadedFolder));
    // Inverted: a checked box means the wizard does not show at start.
    CheckAssistentaqnzeigen->setChecked(!Assistent::shownAtStart());
    tbFTPServer->setText(m_loadedServer);
    setPlain(tbtitel, m_loadedTitle);
    setPlain(tbbasisurl, m_loadedUrl);
    loadGuide();
    cbweiter1->setDefault(true);
    // A view of the project: the settings are shown, nothing can be typed or saved.
    const bool view = projectReadOnly();
    // Read-only rather than disabled, so the text can still be selected and read.
    for (QPlainTextEdit *box : {tbtitel, tbbasisurl})
        box->setReadOnly(view);
    for (QLineEdit *box : {tbexportpfad, tbFTPServer})
        box->setReadOnly(view);
    cbpfad->setEnabled(!view);
    cbschliessen->setEnabled(!view);
    CheckAssistentaqnzeigen->setEnabled(!view);
    lblNurAnsehen->setText(view ? uiText(QStringLiteral("Das Projekt ist in diesem Fenster nur zum Ansehen geöffnet: die "
                                                        "Einstellungen werden nur angezeigt, hier wird nichts gespeichert."),
                                         QStringLiteral("The project is open for viewing only in this window: the settings "
                                                        "are only shown, nothing is saved here."))
                                : QString());
    // The accessible name carries the same notice as the text.
    lblNurAnsehen->setAccessibleName(lblNurAnsehen->text());
    lblNurAnsehen->setVisible(view);
}

// The quick guide of the help folder of the interface language.
void FrmAssistent::loadGuide()
{
    // "ENG", after trimming and in any letter case, picks the help folder; every other language
    // picks the hilfe folder.
    m_guideFolder = AppPaths::programFolder()
                    + (AktSprache.trimmed().toUpper() == QLatin1String("ENG") ? QStringLiteral("/help")
                                                                               : QStringLiteral("/hilfe"));
    QFile guide(m_guideFolder + QStringLiteral("/kurzanleitung.htm"));
    if (guide.open(QIODevice::ReadOnly)) {
        // The search path makes the page's relative picture names resolve in the help folder.
        DHTMLEditKurzanleitung->setSearchPaths({m_guideFolder});
        DHTMLEditKurzanleitung->setHtml(QString::fromUtf8(guide.readAll()));
        fitGuidePictures();
    } else {
        // When the guide is missing, a short page with a mailto link takes its place; the address
        // is escaped before it goes into the HTML.
        const QString address = Assistent::supportAddress().toHtmlEscaped();
        DHTMLEditKurzanleitung->setHtml(
            QStringLiteral("<br><br>Die Kurzanleitung aus der Online-Hilfe wurde nicht gefunden. <br><br>Bitte "
                           "schreiben Sie eine Mail an <a href=\"mailto:")
            + address + QStringLiteral("\">") + address + QStringLiteral("</a>"));
    }
}

void FrmAssistent::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && dbLanguage().isValid()) {
        retranslate(this);
        // The guide is loaded again because the new language can pick the other help folder.
        loadGuide();
    }
    QDialog::changeEvent(event);
}

void FrmAssistent::cbweiter1_Click()
{
    TabAssistent->setCurrentIndex(1);
    tbexportpfad->setFocus();
    // From the settings tab on, Enter presses the second "weiter".
    cbweiter2->setDefault(true);
}

void FrmAssistent::cbweiter2_Click() { TabAssistent->setCurrentIndex(2); }

// Runs on every tab change, including those the "weiter" buttons make. The default button follows
// the tab: tab 0 gets cbweiter1, tab 1 gets cbweiter2, any other gets save-and-close. Tab 1 puts
// the focus in the export path.
void FrmAssistent::TabAssistent_Click()
{
    QPushButton *button = cbschliessen;
    if (TabAssistent->currentIndex() == 0)
        button = cbweiter1;
    else if (TabAssistent->currentIndex() == 1)
        button = cbweiter2;
    button->setDefault(true);
    if (TabAssistent->currentIndex() == 1)
        tbexportpfad->setFocus();
    else
        button->setFocus();
}

void FrmAssistent::cbpfad_Click()
{
    const QString chosen =
        prompter().folderName(inLanguage(AktSprache, QStringLiteral("Wählen Sie ein Export-Verzeichnis aus ..."),
                                         QStringLiteral("Choose an export folder ...")),
                              tbexportpfad->text());
    // A cancelled folder choice gives an empty text; the typed folder then still gets its trailing
    // slash.
    if (!chosen.isEmpty())
        tbexportpfad->setText(Assistent::withSlash(chosen));
    else
        tbexportpfad->setText(Assistent::withSlash(tbexportpfad->text()));
}

bool FrmAssistent::cbschliessen_Click()
{
    // Without a project nothing is saved; returning false keeps the dialog open.
    if (!dbProjekt().isValid()) {
        plainMessageBox(inLanguage(AktSprache,
                                   QStringLiteral("Es ist kein Projekt geöffnet; die Einstellungen können nicht gespeichert "
                                                  "werden. Bitte öffnen oder erstellen Sie zuerst ein Projekt."),
                                   QStringLiteral("No project is open; the settings cannot be saved. Please open or create "
                                                  "a project first.")),
                        MsgBox::Exclamation);
        return false;
    }
    // A view of the project saves nothing (and prepares no folder).
    if (projectReadOnly()) {
        plainMessageBox(readOnlyRefusalText(), MsgBox::Exclamation);
        return false;
    }
    const Assistent::FolderOutcome folder = Assistent::prepareFolder(tbexportpfad->text());
    // A refusal with an empty problem text ends without a message.
    if (!folder.proceed) {
        if (!folder.problem.isEmpty())
            plainMessageBox(folder.problem, MsgBox::Exclamation);
        return false;
    }
    // The field takes the folder in the form prepareFolder gave it.
    tbexportpfad->setText(folder.folder);
    // Only what the user changed here reaches the main window; the rest stays as it is there.
    const QString oldFolder = m_w.tbpfadexport->text();
    const QString oldServer = m_w.tbFTPServer->text();
    const QString oldTitle = m_w.tbtitel->toPlainText();
    const QString oldUrl = m_w.tbbasisurl->toPlainText();
    // The comparison is with the values at load time, not with the main window's current ones. For
    // example, when the server field was left alone, a server changed in the main window since
    // then is not overwritten.
    if (folder.folder != m_loadedFolder)
        m_w.tbpfadexport->setText(folder.folder);
    if (tbFTPServer->text() != m_loadedServer)
        m_w.tbFTPServer->setText(tbFTPServer->text());
    if (tbtitel->toPlainText() != m_loadedTitle)
        m_w.tbtitel->setPlainText(tbtitel->toPlainText());
    if (tbbasisurl->toPlainText() != m_loadedUrl)
        m_w.tbbasisurl->setPlainText(tbbasisurl->toPlainText());
    // The main window's settings save stores what its fields now hold.
    if (!m_w.cbeinstellungen_Click()) {
        // The save reported its failure; the main window gets its values back.
        m_w.tbpfadexport->setText(oldFolder);
        m_w.tbFTPServer->setText(oldServer);
        m_w.tbtitel->setPlainText(oldTitle);
        m_w.tbbasisurl->setPlainText(oldUrl);
        return false;
    }
    // The start-up choice is stored only after the settings were saved.
    Assistent::storeChoice(CheckAssistentaqnzeigen->isChecked());
    return true;
}

void FrmAssistent::Label4_Click() { shell().open(QStringLiteral("mailto:") + Assistent::supportAddress()); }

void FrmAssistent::zeigen(Mainform &window, bool modal, int tab, const QString &folder)
{
    // Closing the open wizard first means the new one reads fresh values from the main window.
    closeOpen(); // every opening starts afresh from the main window's values
    auto *w = new FrmAssistent(window);
    // A tab number out of range leaves the first tab shown; a folder that is given replaces the
    // proposed one.
    if (tab >= 0 && tab < w->TabAssistent->count())
        w->TabAssistent->setCurrentIndex(tab);
    if (!folder.isEmpty())
        w->tbexportpfad->setText(Assistent::withSlash(folder));
    if (modal) {
        // A modal wizard is never put in g_open, so openWizard and closeOpen deal only with a
        // modeless one.
        w->exec();
        return;
    }
    g_open = w;
    w->show();
    w->raise();
}

// The QPointer turns null once the wizard is deleted, so this gives null when none is open.
FrmAssistent *FrmAssistent::openWizard() { return g_open; }

void FrmAssistent::closeOpen()
{
    if (g_open)
        g_open->reject();
}

void FrmAssistent::guideLinkClicked(const QUrl &link)
{
    // Absolute links, web or mail, go to the shell as they are; relative ones are pages of the
    // help folder.
    if (!link.isRelative()) {
        shell().open(link.toString());
        return;
    }
    // A page of the help folder (an anchor of it is dropped: the shell opens files).
    const QString page = link.path();
    // Empty paths, paths containing "..", and paths starting with "/" are refused, so only pages
    // inside the help folder open.
    if (page.isEmpty() || page.contains(QStringLiteral("..")) || page.startsWith(u'/'))
        return;
    shell().open(m_guideFolder + u'/' + page);
}

void FrmAssistent::fitGuidePictures()
{
    const qreal slack = m_guideSlack;
    QTextDocument *doc = DHTMLEditKurzanleitung->document();
    const QTextFrameFormat page = doc->rootFrame()->frameFormat();
    // The room is the viewport width minus both document margins, the root frame's margins, twice
    // its padding and border, 2 pixels, and the slack. For example, a 600-wide view with a 4-pixel
    // document margin, nothing else and no slack leaves 590.
    const qreal pageRoom = DHTMLEditKurzanleitung->viewport()->width() - 2 * doc->documentMargin() - page.leftMargin()
                           - page.rightMargin() - 2 * page.padding() - 2 * page.border() - 2 - slack;
    struct Picture
    {
        int position;
        QTextImageFormat format;
        qreal room;
    };
    // The pictures are gathered before any format changes, since changing a fragment's format
    // while walking the fragments would change what is walked.
    QList<Picture> pictures;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat paragraph = block.blockFormat();
        // Each paragraph subtracts its own margins, first-line indent and indent levels times
        // indentWidth. Pictures in a paragraph with no room left are left as they are.
        const qreal room = pageRoom - paragraph.leftMargin() - paragraph.rightMargin() - paragraph.textIndent()
                           - paragraph.indent() * doc->indentWidth();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat() && room > 0)
                pictures.append({fragment.position(), fragment.charFormat().toImageFormat(), room});
        }
    }
    for (Picture &picture : pictures) {
        // The natural size comes from the file, not the current format, so every refit starts from
        // the picture's true size.
        const QSize natural = QImageReader(m_guideFolder + u'/' + picture.format.name()).size();
        if (!natural.isValid() || natural.width() <= 0)
            continue;
        // As wide as it is, or as the view where that is less: never a scroll bar to the side.
        const qreal width = std::min<qreal>(natural.width(), picture.room);
        picture.format.setWidth(width);
        // The height keeps the picture's proportions: an 800 by 400 picture given 590 pixels
        // becomes 590 by 295.
        picture.format.setHeight(natural.height() * width / natural.width());
        QTextCursor cursor(doc);
        cursor.setPosition(picture.position);
        // A picture takes one character position, so a one-character selection covers exactly that
        // picture.
        cursor.setPosition(picture.position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture.format);
    }
}

bool FrmAssistent::eventFilter(QObject *watched, QEvent *event)
{
    if (DHTMLEditKurzanleitung && watched == DHTMLEditKurzanleitung->viewport() && event->type() == QEvent::Resize)
        fitGuidePictures();
    // A mouse release on the address label opens a mail; the event still passes on.
    if (watched == Label4 && event->type() == QEvent::MouseButtonRelease)
        Label4_Click();
    return QDialog::eventFilter(watched, event);
}
