/*
 * Adds the i-mode controls to the window's i-mode head settings and keeps the logo preview
 * current. The constructor fits the logo label, the GIF chooser and the i-mode button into the
 * surrounding form and box layouts. It then connects the head text and the two colour fields so
 * that each edit redraws the logo through imodelogo. The last drawn QImage stays in m_logo.
 * cbimode_Click passes it, with the window's settings, to the export window through callbacks.
 */
#include "imodehead.h"

#include "frmimode.h"
#include "globals.h"
#include "imodeheadpicture.h"
#include "imodelogo.h"
#include "mainform.h"
#include "prompter.h"
#include "settingsbinding.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

ImodeHead::ImodeHead(Mainform &window) : m_w(window)
{
    // The frame is the parent of the first head option. The logo and the chooser go into it; the
    // i-mode button goes into the frame's parent.
    QWidget *frame = m_w.Opimmodekopf.at(0)->parentWidget();
    LEADimode = new QLabel(frame);
    LEADimode->setObjectName(QStringLiteral("LEADimode"));
    LEADimode->setFixedSize(ImodeLogo::Width, ImodeLogo::Height);
    cbimodegifladen = new QPushButton(QStringLiteral("..."), frame);
    cbimodegifladen->setObjectName(QStringLiteral("cbimodegifladen"));
    cbimodegifladen->setMaximumWidth(40);
    cbimode = new QPushButton(QStringLiteral("i-mode"), frame->parentWidget());
    cbimode->setObjectName(QStringLiteral("cbimode"));

    // The logo below its option, the chooser beside the GIF's path, the button below the frame.
    if (auto *form = qobject_cast<QFormLayout *>(frame->layout())) {
        // If the widget is not in the form, row stays -1, so insertRow(row + 1) puts the new row
        // first.
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(m_w.Opimmodekopf.at(0), &row, &role);
        form->insertRow(row + 1, QString(), LEADimode);
        form->getWidgetPosition(m_w.Lblimodegif, &row, &role);
        form->insertRow(row + 1, QString(), cbimodegifladen);
    }
    // Each placement is skipped when the layout is not of the expected kind; the widget then stays
    // a child without a place in any layout.
    if (auto *box = qobject_cast<QBoxLayout *>(frame->parentWidget()->layout()))
        box->insertWidget(box->indexOf(frame) + 1, cbimode, 0, Qt::AlignLeft);

    // LEADimode is the context object, so these connections end when the label is destroyed.
    QObject::connect(m_w.tbimodekopftext, &QLineEdit::textChanged, LEADimode, [this] { imodelogo(); });
    for (QLineEdit *colour : { m_w.Tbtabelle, m_w.tbmenuetext })
        QObject::connect(colour, &QLineEdit::textChanged, LEADimode, [this] { imodelogo(); });
    QObject::connect(cbimodegifladen, &QPushButton::clicked, LEADimode, [this] { cbimodegifladen_Click(); });
    QObject::connect(cbimode, &QPushButton::clicked, LEADimode, [this] { cbimode_Click(); });
    // The first drawing makes the preview show before any field is edited.
    imodelogo();
}

void ImodeHead::imodelogo()
{
    // The colour texts are trimmed; the head text is drawn exactly as typed.
    m_logo = ImodeLogo::draw(m_w.tbimodekopftext->text(), m_w.Tbtabelle->text().trimmed(),
                             m_w.tbmenuetext->text().trimmed());
    LEADimode->setPixmap(QPixmap::fromImage(m_logo));
}

void ImodeHead::cbimodegifladen_Click()
{
    const QString current = m_w.Lblimodegif->text();
    // The current path's folder is the start folder only when that path is absolute; otherwise an
    // empty start folder is passed.
    const QString file = prompter().openFileName(inLanguage(AktSprache, QStringLiteral("i-mode Titelbild auswählen"),
                                                            QStringLiteral("Choose the i-mode title picture")),
                                                 QFileInfo(current).isAbsolute() ? QFileInfo(current).absolutePath()
                                                                                 : QString(),
                                                 inLanguage(AktSprache, QStringLiteral("gif-Bilder (*.gif)"),
                                                            QStringLiteral("gif pictures (*.gif)")));
    if (file.isEmpty()) {
        m_w.Lblimodegif->setText(SettingsBinding::shownImodeGif(QStringLiteral("Bitte Datei auswählen.")));
        m_w.picImodeKopf->clear();
        return;
    }
    m_w.Lblimodegif->setText(file);
    // A refusal appears twice: in the picture label, through showHeadPicture, and in a message
    // box.
    const QString refused = showHeadPicture(m_w.picImodeKopf, file);
    if (!refused.isEmpty())
        plainMessageBox(refused, MsgBox::OkOnly | MsgBox::Exclamation);
}

QString ImodeHead::showHeadPicture(QLabel *label, const QString &path)
{
    const ImodeHeadPicture::Shown shown = ImodeHeadPicture::load(path);
    // The label is cleared first. A file that is neither a picture nor refused therefore leaves it
    // empty.
    label->clear();
    if (!shown.image.isNull()) {
        label->setPixmap(QPixmap::fromImage(shown.image));
    } else if (!shown.refused.isEmpty()) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setText(shown.refused);
    }
    return shown.refused;
}

void ImodeHead::cbimode_Click()
{
    // A page that cannot be saved stays in the editor; the i-mode site shows it as last saved.
    if (m_w.SeiteGeaendert)
        m_w.SavePage(m_w.AktSeitenKey);
    frmimode::SettingsSource source;
    // The callbacks capture this. The export window reads the settings and the logo when it asks
    // for them, and writes the base URL and export folder back into the main window.
    source.settings = [this] { return m_w.siteSettings(); };
    source.setBasisUrl = [this](const QString &basisUrl) { m_w.tbbasisurl->setPlainText(basisUrl); };
    source.setExportFolder = [this](const QString &folder) { m_w.setExportFolder(folder); };
    source.logo = [this] { return m_logo; };
    frmimode::zeigen(&m_w, source);
}
