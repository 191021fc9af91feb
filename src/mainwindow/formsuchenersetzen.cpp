/*
 * Runs the tool window for searching and replacing, which acts on whichever tab of the main window
 * is shown. On tab 0 Search hands over to the editing control's own find command and does not use
 * the search field. On tab 1 the source box is searched with SearchReplace from the current
 * selection, and the match gets selected. Replace acts only on tab 1. Return in either field
 * searches. Escape and "Schließen" hide the window; the close box deletes it.
 */
#include "formsuchenersetzen.h"

#include "globals.h"
#include "htmleditor.h"
#include "mainform.h"
#include "messages.h"
#include "searchreplace.h"
#include "helpkey.h"
#include "setlanguage.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>

FormSuchenErsetzen::FormSuchenErsetzen(Mainform &window)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), m_w(window)
{
    setObjectName(QStringLiteral("FormSuchenErsetzen"));
    setWindowTitle(QStringLiteral("Suchen/Ersetzen"));
    // The close box unloads the window: the next opening starts with empty fields.
    setAttribute(Qt::WA_DeleteOnClose);
    tbsuchen = new QLineEdit(this);
    tbsuchen->setObjectName(QStringLiteral("tbsuchen"));
    tbersetzen = new QLineEdit(this);
    tbersetzen->setObjectName(QStringLiteral("tbersetzen"));
    cbsuchen = new QPushButton(QStringLiteral("&Suchen"), this);
    cbsuchen->setObjectName(QStringLiteral("cbsuchen"));
    // Enter anywhere in the window presses Search.
    cbsuchen->setDefault(true);
    cbsuchen->setAutoDefault(true);
    cbersetzen = new QPushButton(QStringLiteral("&Ersetzen"), this);
    cbersetzen->setObjectName(QStringLiteral("cbersetzen"));
    cbschliessen = new QPushButton(QStringLiteral("Sch&ließen"), this);
    cbschliessen->setObjectName(QStringLiteral("cbschließen"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(tbsuchen, 0, 0);
    layout->addWidget(cbsuchen, 0, 1);
    layout->addWidget(tbersetzen, 1, 0);
    layout->addWidget(cbersetzen, 1, 1);
    layout->addWidget(cbschliessen, 2, 1);
    tbsuchen->setMinimumWidth(240);
    Setlanguage(this);
    installHelpKey(this);
    connect(cbsuchen, &QPushButton::clicked, this, &FormSuchenErsetzen::cbsuchen_Click);
    connect(cbersetzen, &QPushButton::clicked, this, &FormSuchenErsetzen::cbersetzen_Click);
    connect(cbschliessen, &QPushButton::clicked, this, &FormSuchenErsetzen::cbschliessen_Click);
    connect(tbsuchen, &QLineEdit::returnPressed, this, &FormSuchenErsetzen::cbsuchen_Click);
    // Return in the replacement field also searches; it never replaces.
    connect(tbersetzen, &QLineEdit::returnPressed, this, &FormSuchenErsetzen::cbsuchen_Click);
}

void FormSuchenErsetzen::keyPressEvent(QKeyEvent *event)
{
    // Escape takes the hide path, so the window and its fields are kept.
    if (event->key() == Qt::Key_Escape) {
        cbschliessen_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FormSuchenErsetzen::cbsuchen_Click()
{
    switch (m_w.tabHtml->currentIndex()) {
    case 0:
        // No editor means the click does nothing.
        if (m_w.editor())
            m_w.editor()->ExecCommand(DECMD_FINDTEXT);
        return;
    case 1: {
        QPlainTextEdit *box = m_w.tbhtml;
        const QTextCursor c = box->textCursor();
        // findNext gets the selection's start and length, so it can go on past the occurrence
        // already selected.
        const auto match = SearchReplace::findNext(box->toPlainText(), tbsuchen->text(), c.selectionStart(),
                                                   c.selectionEnd() - c.selectionStart());
        // No match: message 27 in the current language, and the selection stays as it was.
        if (!match) {
            GetMsg(27, AktSprache.trimmed());
            return;
        }
        QTextCursor found(box->document());
        found.setPosition(int(match->start));
        // The anchor at the start and the position at the end select the match; the casts narrow
        // the qsizetype offsets for QTextCursor.
        found.setPosition(int(match->start + match->length), QTextCursor::KeepAnchor);
        box->setTextCursor(found);
        return;
    }
    default:
        return;
    }
}

void FormSuchenErsetzen::cbersetzen_Click()
{
    // Only the shown source box is changed: on another tab a switch would throw it away.
    if (m_w.tabHtml->currentIndex() != 1)
        return;
    QPlainTextEdit *box = m_w.tbhtml;
    QTextCursor c = box->textCursor();
    const qsizetype start = c.selectionStart();
    // An empty result from replaceSelection means the selection is not an occurrence of the search
    // text; then nothing changes.
    const auto replaced = SearchReplace::replaceSelection(box->toPlainText(), start, c.selectionEnd() - start,
                                                          tbsuchen->text(), tbersetzen->text());
    if (!replaced)
        return;
    // insertText replaces the cursor's selection in the document, so the box's undo history
    // records the change.
    c.insertText(tbersetzen->text());
    c.setPosition(int(replaced->caret));
    box->setTextCursor(c);
    // Marks the page as changed, since the source text now differs.
    m_w.SeiteGeaendert = true;
    // Searching again right after selects the next occurrence, so repeated clicks replace one
    // after another.
    cbsuchen_Click();
}

void FormSuchenErsetzen::changeEvent(QEvent *event)
{
    // The texts are translated again only when the language database is open.
    if (event->type() == QEvent::LanguageChange && dbLanguage().isValid())
        retranslate(this);
    QWidget::changeEvent(event);
}
