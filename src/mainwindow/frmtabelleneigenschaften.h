#pragma once

// The table-properties dialog: cell, row and table around the caret, read and written
// through the tag attribute classes. A frame whose element this opening did not find is
// disabled, so nothing is written into another table.

#include "tagattributes.h"

#include <QDialog>
#include <QList>
#include <QMap>

#include <memory>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class FrmTabelleneigenschaften : public QDialog
{
    Q_OBJECT
public:
    explicit FrmTabelleneigenschaften(QWidget *parent = nullptr);
    ~FrmTabelleneigenschaften() override;

    // Reads the cell, row and table found around the caret into the fields; the dialog is
    // then shown with exec().
    void EigenschaftenErmitteln(const TableElements &found);

    QGroupBox *Frame3 = nullptr; // cell
    QComboBox *tb_td_align = nullptr;
    QLineEdit *tb_td_width = nullptr;
    QLineEdit *tb_td_colspan = nullptr;
    QLineEdit *tb_td_bgcolor = nullptr;
    QPushButton *cb_td_ok = nullptr;
    QGroupBox *Frame2 = nullptr; // row
    QComboBox *tb_tr_valign = nullptr;
    QLineEdit *tb_tr_bgcolor = nullptr;
    QLineEdit *tb_tr_bgcolor2 = nullptr;
    QPushButton *cb_tr_Farbwechsel = nullptr;
    QPushButton *cb_tr_ok = nullptr;
    QGroupBox *Frame1 = nullptr; // table
    QLineEdit *tb_table_width = nullptr;
    QLineEdit *tb_table_bgcolor = nullptr;
    QLineEdit *tb_table_border = nullptr;
    QLineEdit *tb_table_cellpadding = nullptr;
    QLineEdit *tb_table_cellspacing = nullptr;
    QPushButton *tb_table_ok = nullptr;
    QPushButton *cbok = nullptr;
    QPushButton *cbschliessen = nullptr; // objectName "cbschließen"
    QList<QPushButton *> cbfarbe;        // colour buttons; property "Tag" names their box

    void cb_td_ok_Click() { m_cell.AttributeSetzen(); }
    void cb_tr_ok_Click() { m_row.AttributeSetzen(); }
    void tb_table_ok_Click() { m_table.AttributeSetzen(); }
    void cbok_Click();
    void cb_tr_Farbwechsel_Click();
    void cbfarbe_Click(int index);

private:
    TagField *field(const QString &name);

    clsTag m_cell, m_row, m_table;
    QMap<QString, std::shared_ptr<TagField>> m_fields;
};
