/*
 * Connects the page fields to the main window's widgets. show fills the file-name box, and where
 * given the type buttons and the script. pageType and setPageType map a type from 1 to 4 onto the
 * buttons of opseitentyp.
 */
#include "pagefields.h"

#include "mainform.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

void PageFields::show(const QString &dateiname, std::optional<int> type, std::optional<QString> script)
{
    m_w.tbdateiname->setText(dateiname);
    if (type)
        setPageType(*type);
    if (script)
        m_w.tbScript->setPlainText(*script);
}

int PageFields::pageType() const
{
    for (int t = 1; t <= 3; ++t)
        if (m_w.opseitentyp.at(t - 1)->isChecked())
            return t;
    // When none of the first three buttons is checked, the result is 4, without reading the fourth
    // button.
    return 4;
}

void PageFields::setPageType(int type)
{
    // A type out of range lands on the nearest end: 0 checks button 1, and 7 checks button 4.
    m_w.opseitentyp.at(std::clamp(type, 1, 4) - 1)->setChecked(true);
}

QString PageFields::dateiname() const { return m_w.tbdateiname->text(); }
QString PageFields::script() const { return m_w.tbScript->toPlainText(); }
void PageFields::clearAuctionNumber() { m_w.TBEbayArtikelnummer->clear(); }
