/*
 * Builds the insert-table dialog from five label-and-box pairs, filled with the values of a
 * default-constructed InsertTableParam. OK checks the row count, then the column count, with
 * tableCount against their limits. It then checks both attribute texts with breaksMarkup. It stops
 * at the first failure, shows that failure's message and leaves the dialog open for correction.
 * Only when all checks pass does it send the parameters to the editor as DECMD_INSERTTABLE and
 * close.
 */
#include "inserttabledlg.h"

#include "editorcommandtables.h"
#include "globals.h"
#include "htmleditor.h"
#include "messages.h"
#include "helpkey.h"
#include "setlanguage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Attribute text that would break the table's markup (message 331).
constexpr int kMsgBadAttributes = 331;

} // namespace

InsertTableDlg::InsertTableDlg(HtmlEditor *editor, QWidget *parent) : QDialog(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("InsertTableDlg"));
    setWindowTitle(QStringLiteral("Insert Table"));
    // The lambda takes references to the member pointers, so it fills them in place.
    auto field = [this](QLabel *&label, const QString &labelName, const QString &caption, QLineEdit *&box,
                        const QString &boxName) {
        label = new QLabel(caption, this);
        label->setObjectName(labelName);
        box = new QLineEdit(this);
        box->setObjectName(boxName);
    };
    field(RowLabel, QStringLiteral("RowLabel"), QStringLiteral("Number of rows:"), Rows, QStringLiteral("Rows"));
    field(ColLabel, QStringLiteral("ColLabel"), QStringLiteral("Number of columns:"), Cols, QStringLiteral("Cols"));
    field(TableTagLabel, QStringLiteral("TableTagLabel"), QStringLiteral("Table Tag Attributes:"), TableAttrs,
          QStringLiteral("TableAttrs"));
    field(CellTagLabel, QStringLiteral("CellTagLabel"), QStringLiteral("Cell Tag Attributes:"), CellAttrs,
          QStringLiteral("CellAttrs"));
    field(CaptionLabel, QStringLiteral("CaptionLabel"), QStringLiteral("Caption:"), TableCaption,
          QStringLiteral("TableCaption"));
    OkCmd = new QPushButton(QStringLiteral("OK"), this);
    OkCmd->setObjectName(QStringLiteral("OkCmd"));
    OkCmd->setDefault(true);
    CancelCmd = new QPushButton(QStringLiteral("Cancel"), this);
    CancelCmd->setObjectName(QStringLiteral("CancelCmd"));

    auto *form = new QFormLayout;
    form->addRow(RowLabel, Rows);
    form->addRow(ColLabel, Cols);
    form->addRow(TableTagLabel, TableAttrs);
    form->addRow(CellTagLabel, CellAttrs);
    form->addRow(CaptionLabel, TableCaption);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkCmd);
    buttons->addWidget(CancelCmd);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Every opening starts from the editor's defaults for a new table.
    const InsertTableParam defaults;
    Rows->setText(QString::number(defaults.NumRows));
    Cols->setText(QString::number(defaults.NumCols));
    TableAttrs->setText(defaults.TableAttrs);
    CellAttrs->setText(defaults.CellAttrs);
    TableCaption->setText(defaults.Caption);
    // The attribute boxes show their whole default (and a little more to type).
    for (QLineEdit *box : {TableAttrs, CellAttrs})
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(box->text() + QStringLiteral("    ")) + 16);
    Setlanguage(this);
    installHelpKey(this);

    connect(OkCmd, &QPushButton::clicked, this, &InsertTableDlg::OkCmd_Click);
    // Cancel rejects directly; nothing is checked or inserted.
    connect(CancelCmd, &QPushButton::clicked, this, &QDialog::reject);
}

void InsertTableDlg::OkCmd_Click()
{
    // A default-constructed QLocale is the application's default locale, and tableCount reads the
    // counts with it.
    const QLocale locale;
    const std::optional<int> rows = tableCount(Rows->text(), locale, kMaxTableRows);
    // Rows fail with message 43 and columns with message 44; nothing is inserted.
    if (!rows) {
        GetMsg(43, AktSprache.trimmed());
        return;
    }
    const std::optional<int> cols = tableCount(Cols->text(), locale, kMaxTableColumns);
    if (!cols) {
        GetMsg(44, AktSprache.trimmed());
        return;
    }
    // The attributes are checked only after both counts have passed.
    if (breaksMarkup(TableAttrs->text()) || breaksMarkup(CellAttrs->text())) {
        GetMsg(kMsgBadAttributes, AktSprache.trimmed());
        return;
    }
    InsertTableParam p;
    p.NumRows = *rows;
    p.NumCols = *cols;
    // An emptied field leaves the default of a new table.
    if (!TableAttrs->text().isEmpty())
        p.TableAttrs = TableAttrs->text();
    if (!CellAttrs->text().isEmpty())
        p.CellAttrs = CellAttrs->text();
    if (!TableCaption->text().isEmpty())
        p.Caption = TableCaption->text();
    // Without an editor the dialog still accepts.
    if (m_editor)
        m_editor->ExecCommand(DECMD_INSERTTABLE, OLECMDEXECOPT_DONTPROMPTUSER, QVariant::fromValue(p));
    accept();
}
