/*
 * Implements the main window's side of the shop tools. It opens one shop window at a time and
 * gives it the editor, the script box and the page list through the ShopPage methods, and it runs
 * the three auction buttons. m_shop is a QPointer, so it turns null when the shop window, which
 * deletes itself on close, goes away; the next menu click then builds a new one. The copy button
 * works from the exported page file on disk, not from the text in the editor.
 */
#include "shopbinding.h"

#include "auction.h"
#include "exportrequest.h"
#include "frmgvrshop.h"
#include "globals.h"
#include "mainform.h"
#include "messages.h"
#include "projectdb.h"
#include "prompter.h"
#include "shell.h"
#include "shopmessages.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {
constexpr int kMsgHtmlCopied = 46;
constexpr int kMsgExportedPageMissing = 47;
// The interface language with surrounding blanks removed, in the form every GetMsg call here
// passes.
QString lang() { return AktSprache.trimmed(); }
} // namespace

ShopBinding::ShopBinding(Mainform &window) : m_w(window) {}

frmgvrshop *ShopBinding::shopWindow() const { return m_shop.data(); }

ShopBinding::~ShopBinding()
{
    // Deleting a null pointer does nothing, so a shop window that has already closed and deleted
    // itself is not deleted a second time.
    delete m_shop.data();
}

void ShopBinding::mnuShop_Click()
{
    // A window that already exists is only brought to the front, with its state kept, so there is
    // never a second shop window.
    if (m_shop) {
        m_shop->show();
        m_shop->raise();
        m_shop->activateWindow();
        return;
    }
    auto *shop = new frmgvrshop(*this, &m_w);
    shop->setAttribute(Qt::WA_DeleteOnClose);
    // When Form_Load refuses, the window is deleted before it is shown and m_shop stays null, so
    // the next click tries again.
    if (!shop->Form_Load()) {
        delete shop;
        return;
    }
    m_shop = shop;
    shop->show();
}

bool ShopBinding::closeForProjectChange()
{
    // With no shop window, or only a hidden one, nothing holds up the project change; otherwise
    // the close button's handler decides, with its own questions.
    if (!m_shop || m_shop->isHidden())
        return true;
    return m_shop->cmdClose_Click();
}

// ---- ShopPage ------------------------------------------------------------------------------

HtmlEditor *ShopBinding::editor() { return m_w.editor(); }

bool ShopBinding::headerMode() const { return m_w.kopfModus(); }

void ShopBinding::showEditor()
{
    // Leaving the source tab takes its text into the editor.
    if (m_w.tabHtml->currentIndex() != 0)
        m_w.tabHtml->setCurrentIndex(0);
}

QString ShopBinding::pageScript() const { return m_w.tbScript->toPlainText(); }

void ShopBinding::setPageScript(const QString &script)
{
    // Line ends are normalised before the text reaches the box: "a\r\nb" becomes "a\nb".
    QString text = script;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_w.tbScript->setPlainText(text); // marks the page as changed
}

QString ShopBinding::windowCaption() const { return m_w.windowTitle(); }

QStringList ShopBinding::sitePageFiles() const
{
    // A negative layout index is taken as 0, so the file names follow the first layout.
    const int layout = std::max(0, baseLayoutIndex(m_w.siteSettings().grundlayout));
    QStringList files;
    for (const PageRecord &p : allPages(PageRead::Outline))
        files << exportedPageFileName(layout, p.id, p.dateiname);
    return files;
}

// ---- Auction buttons ------------------------------------------------------------------------

void ShopBinding::cbEbayHTMLkopieren_Click()
{
    // The file that the chosen layout's export writes for the page in the editor.
    const QString id = m_w.AktSeitenKey.mid(1);
    // The first character of AktSeitenKey is dropped to get the page id. With no page, or with the
    // header in the editor, there is no exported page to look for.
    if (id.isEmpty() || m_w.kopfModus()) {
        GetMsg(kMsgExportedPageMissing, lang());
        return;
    }
    const SiteSettings settings = m_w.siteSettings();
    std::optional<QString> pattern;
    // The file name stored for the page is used first; a page not yet in the database uses the
    // name typed in the file name box.
    if (const std::optional<PageRecord> row = readPage(id))
        pattern = row->dateiname;
    else
        pattern = m_w.tbdateiname->text();
    const int layout = std::max(0, baseLayoutIndex(settings.grundlayout));
    // A trailing slash is added unless the folder is empty: "out" becomes "out/". An empty folder
    // leaves a relative file name.
    QString folder = settings.exportpfad.trimmed();
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    const QString path = folder + exportedPageFileName(layout, id, pattern);
    // A path that does not exist, or that is a folder, gives the same message as a file that
    // cannot be read.
    const std::optional<QString> page = QFileInfo(path).isFile() ? readExportedPage(path) : std::nullopt;
    if (!page) {
        GetMsg(kMsgExportedPageMissing, lang());
        return;
    }
    const QString text = auctionText(*page);
    // When the page yields no auction text, the clipboard keeps its old content.
    if (text.isEmpty()) {
        GetMsg(kMsgAuctionNothingCopied, lang());
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    GetMsg(kMsgHtmlCopied, lang());
}

void ShopBinding::cbebaykategorien_Click() { shell().open(auctionCategoriesAddress()); }

void ShopBinding::CbEbayMetatag_Click()
{
    const QString item = m_w.TBEbayArtikelnummer->text();
    // An empty problem text means the number is accepted. Otherwise that text is shown inside the
    // message.
    if (const QString problem = itemNumberProblem(item, lang()); !problem.isEmpty()) {
        GetMsg(kMsgAuctionBadNumber, lang(), problem, QStringLiteral("R"));
        return;
    }
    // The user is asked only when the script box holds other text, and any answer other than Yes
    // keeps that text. If the code goes on, the whole box is replaced with the redirect tag.
    if (scriptHoldsOtherText(m_w.tbScript->toPlainText())
        && GetMsg(kMsgAuctionReplaceScript, lang()) != MsgBox::Yes)
        return;
    m_w.tbScript->setPlainText(redirectTag(item)); // marks the page as changed
}
