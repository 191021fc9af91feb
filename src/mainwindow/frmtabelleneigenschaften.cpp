/*
 * Edits the attributes of one table cell, its row and its table in three frames. Each attribute
 * box is wrapped as a TagField and registered in m_fields under its object name.
 * EigenschaftenErmitteln gives the three clsTag objects a resolver over that map, so they fill the
 * boxes from the elements found; a frame whose element is missing is disabled. OK writes all three
 * tags back inside one editor undo step. The per-frame "übernehmen" buttons and the row-colour
 * button call their own handlers. Each "..." button opens a colour chooser and writes the chosen
 * colour into its box as HTML text.
 */
#include "frmtabelleneigenschaften.h"

#include "accessiblenames.h"
#include "colours.h"
#include "messages.h"
#include "prompter.h"
#include "helpkey.h"
#include "setlanguage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lets a QLineEdit serve as a TagField. It keeps a plain pointer and does not delete the box; the
// dialog's widget tree owns it.
class LineField final : public TagField
{
public:
    explicit LineField(QLineEdit *box) : m_box(box) {}
    QString text() const override { return m_box->text(); }
    void setText(const QString &text) override { m_box->setText(text); }

private:
    QLineEdit *m_box;
};

// A list box that also shows a value its list lacks.
class ComboField final : public TagField
{
public:
    explicit ComboField(QComboBox *box) : m_box(box) {}
    QString text() const override { return m_box->currentText(); }
    // An editable combo box shows any text set this way, even one missing from its list, for
    // example "justify" in the align box.
    void setText(const QString &text) override { m_box->setEditText(text); }

private:
    QComboBox *m_box;
};

// Sets the object name and returns the same pointer with its own type, so a widget can be created
// and named in one expression.
template <class W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

QComboBox *comboBox(const QString &name, const QStringList &items)
{
    auto *box = named(new QComboBox, name);
    box->setEditable(true);
    box->addItems(items);
    // addItems makes the first item current, which would show "center" as if align were set.
    // Clearing the edit text leaves an unset attribute empty.
    box->setEditText(QString());
    return box;
}

// The editor of the first element there is.
HtmlEditor *editorOf(std::initializer_list<HtmlElement> elements)
{
    // The first element, in the caller's order, that has an editor decides; null when none has
    // one.
    for (const HtmlElement &e : elements)
        if (e.editor())
            return e.editor();
    return nullptr;
}

} // namespace

FrmTabelleneigenschaften::FrmTabelleneigenschaften(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmTabelleneigenschaften"));
    setWindowTitle(QStringLiteral("Tabelleneigenschaften"));
    m_cell.TagName = QStringLiteral("td");
    m_row.TagName = QStringLiteral("tr");
    m_table.TagName = QStringLiteral("table");

    // The "index" property is the size of cbfarbe before this button is appended, so it equals the
    // button's position in cbfarbe. The buttons are built in the order tb_td_bgcolor 0,
    // tb_tr_bgcolor 1, tb_tr_bgcolor2 2 and tb_table_bgcolor 3. "Tag" holds the box's object name,
    // which cbfarbe_Click looks the box up by. All these buttons share the object name "cbfarbe",
    // so the index is what tells them apart.
    auto colourRow = [this](QFormLayout *form, const QString &label, QLineEdit *box) {
        auto *button = new QPushButton(QStringLiteral("..."));
        button->setObjectName(QStringLiteral("cbfarbe"));
        button->setProperty("index", int(cbfarbe.size()));
        button->setProperty("Tag", box->objectName());
        // Told apart by their frames' captions where alike ("Zelle: Farbe für bgcolor wählen").
        setControlName(button, QStringLiteral("Farbe für %1 wählen").arg(label),
                       QStringLiteral("Choose the %1 colour").arg(label));
        button->setMaximumWidth(32);
        cbfarbe << button;
        auto *line = new QHBoxLayout;
        line->addWidget(box);
        line->addWidget(button);
        form->addRow(label, line);
    };

    Frame3 = named(new QGroupBox(QStringLiteral("Zelle")), QStringLiteral("Frame3"));
    auto *cellForm = new QFormLayout(Frame3);
    tb_td_align = comboBox(QStringLiteral("tb_td_align"), {QStringLiteral("center"), QStringLiteral("left"), QStringLiteral("right")});
    tb_td_width = named(new QLineEdit, QStringLiteral("tb_td_width"));
    tb_td_colspan = named(new QLineEdit, QStringLiteral("tb_td_colspan"));
    tb_td_bgcolor = named(new QLineEdit, QStringLiteral("tb_td_bgcolor"));
    cellForm->addRow(QStringLiteral("align"), tb_td_align);
    cellForm->addRow(QStringLiteral("width"), tb_td_width);
    cellForm->addRow(QStringLiteral("colspan"), tb_td_colspan);
    colourRow(cellForm, QStringLiteral("bgcolor"), tb_td_bgcolor);
    cb_td_ok = named(new QPushButton(QStringLiteral("übernehmen")), QStringLiteral("cb_td_ok"));
    cellForm->addRow(QString(), cb_td_ok);

    Frame2 = named(new QGroupBox(QStringLiteral("Zeile")), QStringLiteral("Frame2"));
    auto *rowForm = new QFormLayout(Frame2);
    tb_tr_valign = comboBox(QStringLiteral("tb_tr_valign"), {QStringLiteral("bottom"), QStringLiteral("middle"), QStringLiteral("top")});
    tb_tr_bgcolor = named(new QLineEdit, QStringLiteral("tb_tr_bgcolor"));
    tb_tr_bgcolor2 = named(new QLineEdit, QStringLiteral("tb_tr_bgcolor2"));
    rowForm->addRow(QStringLiteral("valign"), tb_tr_valign);
    colourRow(rowForm, QStringLiteral("bgcolor"), tb_tr_bgcolor);
    rowForm->addRow(named(new QLabel(QStringLiteral("abwechselnde Farben")), QStringLiteral("lblFarbwechsel")));
    colourRow(rowForm, QStringLiteral("bgcolor 2"), tb_tr_bgcolor2);
    cb_tr_Farbwechsel = named(new QPushButton(QStringLiteral("Farben setzen")), QStringLiteral("cb_tr_Farbwechsel"));
    cb_tr_ok = named(new QPushButton(QStringLiteral("übernehmen")), QStringLiteral("cb_tr_ok"));
    rowForm->addRow(cb_tr_Farbwechsel, cb_tr_ok);

    Frame1 = named(new QGroupBox(QStringLiteral("Tabelle")), QStringLiteral("Frame1"));
    auto *tableForm = new QFormLayout(Frame1);
    tb_table_width = named(new QLineEdit, QStringLiteral("tb_table_width"));
    tb_table_bgcolor = named(new QLineEdit, QStringLiteral("tb_table_bgcolor"));
    tb_table_border = named(new QLineEdit, QStringLiteral("tb_table_border"));
    tb_table_cellpadding = named(new QLineEdit, QStringLiteral("tb_table_cellpadding"));
    tb_table_cellspacing = named(new QLineEdit, QStringLiteral("tb_table_cellspacing"));
    tableForm->addRow(QStringLiteral("width"), tb_table_width);
    colourRow(tableForm, QStringLiteral("bgcolor"), tb_table_bgcolor);
    tableForm->addRow(QStringLiteral("border"), tb_table_border);
    tableForm->addRow(QStringLiteral("cellPadding"), tb_table_cellpadding);
    tableForm->addRow(QStringLiteral("cellSpacing"), tb_table_cellspacing);
    tb_table_ok = named(new QPushButton(QStringLiteral("übernehmen")), QStringLiteral("tb_table_ok"));
    tableForm->addRow(QString(), tb_table_ok);

    cbok = named(new QPushButton(QStringLiteral("OK")), QStringLiteral("cbok"));
    cbok->setDefault(true);
    cbschliessen = named(new QPushButton(QStringLiteral("Schließen")), QStringLiteral("cbschließen"));
    auto *frames = new QHBoxLayout;
    frames->addWidget(Frame3);
    frames->addWidget(Frame2);
    frames->addWidget(Frame1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cbok);
    buttons->addWidget(cbschliessen);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(frames);
    layout->addLayout(buttons);
    // Without a valid language database the German captions set above stay.
    if (dbLanguage().isValid())
        Setlanguage(this);
    installHelpKey(this);

    // The keys are the boxes' object names, the same names the clsTag objects ask the resolver
    // for. Renaming a box cuts it off from its attribute.
    for (QLineEdit *box : {tb_td_width, tb_td_colspan, tb_td_bgcolor, tb_tr_bgcolor, tb_tr_bgcolor2, tb_table_width,
                           tb_table_bgcolor, tb_table_border, tb_table_cellpadding, tb_table_cellspacing})
        m_fields.insert(box->objectName(), std::make_shared<LineField>(box));
    for (QComboBox *box : {tb_td_align, tb_tr_valign})
        m_fields.insert(box->objectName(), std::make_shared<ComboField>(box));

    connect(cb_td_ok, &QPushButton::clicked, this, &FrmTabelleneigenschaften::cb_td_ok_Click);
    connect(cb_tr_ok, &QPushButton::clicked, this, &FrmTabelleneigenschaften::cb_tr_ok_Click);
    connect(tb_table_ok, &QPushButton::clicked, this, &FrmTabelleneigenschaften::tb_table_ok_Click);
    connect(cbok, &QPushButton::clicked, this, &FrmTabelleneigenschaften::cbok_Click);
    connect(cbschliessen, &QPushButton::clicked, this, &QDialog::reject);
    connect(cb_tr_Farbwechsel, &QPushButton::clicked, this, &FrmTabelleneigenschaften::cb_tr_Farbwechsel_Click);
    // These connections come after every colourRow call, so cbfarbe is complete. Each lambda
    // captures its own i by value.
    for (int i = 0; i < cbfarbe.size(); ++i)
        connect(cbfarbe.at(i), &QPushButton::clicked, this, [this, i] { cbfarbe_Click(i); });
}

FrmTabelleneigenschaften::~FrmTabelleneigenschaften() = default;

// An unknown name finds an empty pointer in m_fields, so the result is null.
TagField *FrmTabelleneigenschaften::field(const QString &name) { return m_fields.value(name).get(); }

void FrmTabelleneigenschaften::EigenschaftenErmitteln(const TableElements &found)
{
    const TagFieldResolver resolve = [this](const QString &name) { return field(name); };
    const struct
    {
        clsTag *tag;
        HtmlElement element;
        QGroupBox *frame;
    } parts[] = {{&m_cell, found.cell, Frame3}, {&m_row, found.row, Frame2}, {&m_table, found.table, Frame1}};
    // A missing element leaves its frame's boxes as they were, empty from construction, and
    // disables the frame so they cannot be edited.
    for (const auto &p : parts) {
        if (!p.element.isNull())
            p.tag->AttributeErmitteln(p.element, resolve);
        p.frame->setEnabled(!p.element.isNull());
    }
}

void FrmTabelleneigenschaften::cbok_Click()
{
    // One step of the editor's undo history, whichever element is there.
    HtmlEditStep step(editorOf({m_row.Element(), m_table.Element(), m_cell.Element()}));
    m_row.AttributeSetzen();
    m_table.AttributeSetzen();
    m_cell.AttributeSetzen();
    accept();
}

void FrmTabelleneigenschaften::cb_tr_Farbwechsel_Click()
{
    // Uses the two colour boxes as they read now, whether or not they were applied before.
    setAlternatingRowColours(m_row.Element(), tb_tr_bgcolor->text(), tb_tr_bgcolor2->text());
}

void FrmTabelleneigenschaften::cbfarbe_Click(int index)
{
    // The box is found by the object name stored in the button's "Tag" property. If no box has
    // that name, nothing happens.
    auto *box = findChild<QLineEdit *>(cbfarbe.at(index)->property("Tag").toString());
    if (!box)
        return;
    // The box's current HTML colour is the chooser's starting colour. A chosen colour only changes
    // the box's text, not the element.
    const std::optional<QColor> chosen = prompter().colour(htmlColourToQColor(box->text()), QString());
    // Cancelling keeps the box as it is.
    if (chosen && chosen->isValid())
        box->setText(qColorToHtmlColour(*chosen));
}
