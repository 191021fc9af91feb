// The hidden Test item of the Help menu.
#include "form1.h"
#include "mainform.h"

void Mainform::mnuTest_Click()
{
    if (!m_form1) {
        m_form1 = new Form1(this);
        m_form1->setWindowFlag(Qt::Window);
        m_form1->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    m_form1->show();
    m_form1->raise();
    m_form1->activateWindow();
}
