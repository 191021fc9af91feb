/*
 * Moves the site settings between a SiteSettings value and the main window's settings widgets:
 * apply writes each field into its box, and collect reads the boxes into a fresh value. fillLists
 * fills the width, layout and paging lists and then calls translate, which sets item captions,
 * tooltips and the i-mode picture label in the current language AktSprache. The stored values stay
 * German: the layout list keeps the German name as item data, and the picture label translates
 * only its two placeholder texts back and forth. collect therefore gives the same stored values in
 * either language.
 */
#include "settingsbinding.h"

#include "files.h"
#include "globals.h"
#include "imodehead.h"
#include "layoutlist.h"
#include "mainform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace {

// Writes only a different text, so an unchanged box emits no change signal and keeps its cursor.
void setPlain(QPlainTextEdit *box, const QString &text)
{
    if (box->toPlainText() != text)
        box->setPlainText(text);
}

// Writes only a different text, so an unchanged box emits no change signal and keeps its cursor.
void setLine(QLineEdit *box, const QString &text)
{
    if (box->text() != text)
        box->setText(text);
}

// Selects the entry with exactly this text (letter case counts), appending it when missing.
void selectOrAppend(QComboBox *box, const QString &text)
{
    // A stored "95%" that is not in the list is appended and selected, so apply keeps values
    // outside the offered steps.
    int i = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0) {
        box->addItem(text);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

} // namespace

void SettingsBinding::fillWidthList(bool content)
{
    // Content list: 50% to 100% in steps of 10 (6 entries), then 600 px to 1200 px in steps of 40
    // (16 entries). Menu column list: "auto", then 100 px to 200 px in steps of 10 (11 entries).
    QComboBox *box = content ? m_w.ComboInhalt : m_w.ComboMenuespalte;
    // Clearing first also drops entries that selectOrAppend added earlier.
    box->clear();
    if (content) {
        for (int p = 50; p <= 100; p += 10)
            box->addItem(QString::number(p) + u'%');
        for (int px = 600; px <= 1200; px += 40)
            box->addItem(QString::number(px) + QStringLiteral(" px"));
    } else {
        box->addItem(QStringLiteral("auto"));
        for (int px = 100; px <= 200; px += 10)
            box->addItem(QString::number(px) + QStringLiteral(" px"));
    }
}

void SettingsBinding::fillLists()
{
    fillWidthList(false);
    // The defaults are "140 px" and "90%"; a text that is not found would leave the list
    // unselected.
    m_w.ComboMenuespalte->setCurrentIndex(m_w.ComboMenuespalte->findText(QStringLiteral("140 px")));
    fillWidthList(true);
    m_w.ComboInhalt->setCurrentIndex(m_w.ComboInhalt->findText(QStringLiteral("90%")));
    m_w.ComboGrundlayout->clear();
    // Each name is also kept as item data, so the stored value stays German after translate
    // changes the item text.
    for (const QString &name : builtInLayouts() + userLayoutEntries())
        m_w.ComboGrundlayout->addItem(name, name);
    // No layout or paging style is selected until apply sets one.
    m_w.ComboGrundlayout->setCurrentIndex(-1);
    m_w.ComboBlaettern->clear();
    m_w.ComboBlaettern->addItems(pagingStyles());
    m_w.ComboBlaettern->setCurrentIndex(-1);
    // Runs last because it renames items by position, which needs the lists already filled.
    translate();
}

namespace {

// The English captions of the built-in layouts and the paging styles, in list order.
const QStringList kEnglishLayouts{QStringLiteral("Navigation on the left"), QStringLiteral("Navigation in tabs on top"),
                                  QStringLiteral("Nothing around"), QStringLiteral("Simple table")};
const QStringList kEnglishPaging{QStringLiteral("Page headings always visible"), QStringLiteral("Page headings fixed"),
                                 QStringLiteral("Symbols always visible"), QStringLiteral("Symbols fixed"),
                                 QStringLiteral("No paging navigation")};
const QList<QPair<QString, QString>> kImodeGifPlaceholders{
    {QStringLiteral("max. 120 Pixel Breite"), QStringLiteral("max. 120 pixels wide")},
    {QStringLiteral("Bitte Datei auswählen."), QStringLiteral("Please choose a file.")}};

} // namespace

void SettingsBinding::translate()
{
    setTooltips();
    const QStringList layouts = builtInLayouts();
    // The built-in layouts lead the list in builtInLayouts order; value() falls back to the German
    // name where the English list is shorter.
    for (int i = 0; i < layouts.size() && i < m_w.ComboGrundlayout->count(); ++i)
        m_w.ComboGrundlayout->setItemText(i, inLanguage(AktSprache, layouts.at(i), kEnglishLayouts.value(i, layouts.at(i))));
    // The separator is found by its data, since its text may already be translated.
    const int separator = m_w.ComboGrundlayout->findData(userLayoutSeparator(), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (separator >= 0)
        m_w.ComboGrundlayout->setItemText(separator,
                                          inLanguage(AktSprache, userLayoutSeparator(), QStringLiteral("-- user layouts --")));
    const QStringList paging = pagingStyles();
    for (int i = 0; i < paging.size() && i < m_w.ComboBlaettern->count(); ++i)
        m_w.ComboBlaettern->setItemText(i, inLanguage(AktSprache, paging.at(i), kEnglishPaging.value(i, paging.at(i))));
    // A round trip through the stored form: a placeholder shown in either language is shown again
    // in the current one, while a file name passes through unchanged.
    m_w.Lblimodegif->setText(shownImodeGif(storedImodeGif(m_w.Lblimodegif->text())));
}

QString SettingsBinding::shownImodeGif(const QString &stored)
{
    // Only the German placeholders are translated; any other text, such as a file name, is
    // returned as it is.
    for (const auto &[german, english] : kImodeGifPlaceholders)
        if (stored == german)
            return inLanguage(AktSprache, german, english);
    return stored;
}

QString SettingsBinding::storedImodeGif(const QString &shown)
{
    // Accepts either language, so a label translated earlier still stores the German text.
    for (const auto &[german, english] : kImodeGifPlaceholders)
        if (shown == german || shown == english)
            return german;
    return shown;
}

void SettingsBinding::setTooltips()
{
    // The placeholder a box fills in the layouts, named as a layout writes it, and what it is.
    const std::pair<QWidget *, const char *> boxes[] = {
        {m_w.tbschriftart, "Schriftart"},          {m_w.tbhintergrund, "Hintergrundfarbe"},
        {m_w.tbhintergrundaussen, "Hintergrundfarbeaussen"}, {m_w.tbText, "Textfarbe"},
        {m_w.tbmenuetext, "Menütextfarbe"},        {m_w.Tbtabelle, "Tabellenfarbe"},
        {m_w.tbmenue, "Menüaktivfarbe"},           {m_w.ComboInhalt, "Inhaltbreite"},
        {m_w.tbRahmeninaktiv, "Tabellenfarbeinaktiv"}, {m_w.tbtitel, "Titel"}};
    // Example: the title box's tooltip reads "Placeholder [gvr:Titel]: the layouts put this value
    // in its place".
    const QString text = inLanguage(AktSprache, QStringLiteral("Platzhalter %1: die Layouts setzen dort diesen Wert ein"),
                                    QStringLiteral("Placeholder %1: the layouts put this value in its place"));
    for (const auto &[box, key] : boxes)
        box->setToolTip(text.arg(QStringLiteral("[gvr:") + QString::fromUtf8(key) + u']'));
}

bool SettingsBinding::apply(const SiteSettings &s)
{
    setLine(m_w.tbpfadexport, s.exportpfad);
    setPlain(m_w.tbtitel, s.titel);
    setLine(m_w.tbText, s.textfarbe);
    setLine(m_w.tbmenuetext, s.menuetextfarbe);
    setLine(m_w.Tbtabelle, s.tabellenfarbe);
    setLine(m_w.tbhintergrund, s.hintergrundfarbe);
    setLine(m_w.tbmenue, s.menueaktivfarbe);
    setLine(m_w.tbhintergrundaussen, s.hintergrundfarbeaussen);
    setLine(m_w.tbRahmeninaktiv, s.rahmeninaktivfarbe);
    setPlain(m_w.tbbasisurl, s.basisUrl);
    // tbmeta holds description, author and keywords at 0, 1 and 2, the same order collect reads.
    setPlain(m_w.tbmeta.at(0), s.metaDescription);
    setPlain(m_w.tbmeta.at(1), s.metaAuthor);
    setPlain(m_w.tbmeta.at(2), s.metaKeywords);
    m_w.CheckRundeEcke->setChecked(s.rundeEcke);
    setLine(m_w.tbradius, s.eckradius);
    setPlain(m_w.tbschriftart, s.schriftart);
    setLine(m_w.tbFTPServer, s.ftpServer);
    setLine(m_w.tbftpverzeichnis, s.ftpVerzeichnis);
    setLine(m_w.tbftpverzeichnisimode, s.ftpVerzeichnisImode);
    setLine(m_w.tbftpuser, s.ftpUser);
    setLine(m_w.tbftppasswort, s.ftpPasswort);
    // Each list is refilled before its value is chosen, dropping values appended for an earlier
    // project.
    fillWidthList(true);
    selectOrAppend(m_w.ComboInhalt, s.inhaltBreite);
    fillWidthList(false);
    selectOrAppend(m_w.ComboMenuespalte, s.menueBreite);
    // Out-of-range types are clamped: 5 checks the last option (3), and -1 checks the first (0).
    m_w.Opimmodekopf.at(std::clamp(s.imodeKopfTyp, 0, 3))->setChecked(true);

    // False only when a non-empty layout name is not in the list or names the separator; the list
    // then keeps its previous selection.
    bool layoutFound = true;
    if (s.grundlayout.isEmpty()) {
        m_w.ComboGrundlayout->setCurrentIndex(-1);
    } else {
        const int i = m_w.ComboGrundlayout->findData(s.grundlayout, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i >= 0 && m_w.ComboGrundlayout->itemData(i).toString() != userLayoutSeparator())
            m_w.ComboGrundlayout->setCurrentIndex(i);
        else
            layoutFound = false;
    }
    // An index outside the list clears the selection.
    m_w.ComboBlaettern->setCurrentIndex(s.blaettern >= 0 && s.blaettern < m_w.ComboBlaettern->count() ? s.blaettern
                                                                                                          : -1);
    setLine(m_w.tbimodekopftext, s.imodeKopfText);
    m_w.Lblimodegif->setText(shownImodeGif(s.imodeKopfGif));
    // The picture is loaded from the stored value, not from the shown text.
    ImodeHead::showHeadPicture(m_w.picImodeKopf, s.imodeKopfGif);
    setLine(m_w.tbPrinzoraID, s.prinzoraId);
    setLine(m_w.tbVorschauBreite, s.vorschauBreite);
    setLine(m_w.tbVorschauAnzahl, s.vorschauAnzahl);
    m_w.CheckVorschauBilderNeu->setChecked(s.vorschauBilderNeu);
    m_w.CheckVorschauMeldung->setChecked(s.vorschauMeldung);
    // Both options are set, so exactly one is checked even if they are not in one button group.
    m_w.OptionVorschauMitTitel->setChecked(s.vorschauMitTitel);
    m_w.OptionVorschauOhneTitel->setChecked(!s.vorschauMitTitel);
    setLine(m_w.tbHyperlink, s.hyperlink);
    return layoutFound;
}

SiteSettings SettingsBinding::collect() const
{
    SiteSettings s;
    s.exportpfad = m_w.tbpfadexport->text();
    s.titel = m_w.tbtitel->toPlainText();
    s.textfarbe = m_w.tbText->text();
    s.menuetextfarbe = m_w.tbmenuetext->text();
    s.tabellenfarbe = m_w.Tbtabelle->text();
    s.hintergrundfarbe = m_w.tbhintergrund->text();
    s.menueaktivfarbe = m_w.tbmenue->text();
    s.hintergrundfarbeaussen = m_w.tbhintergrundaussen->text();
    s.rahmeninaktivfarbe = m_w.tbRahmeninaktiv->text();
    s.basisUrl = m_w.tbbasisurl->toPlainText();
    s.metaDescription = m_w.tbmeta.at(0)->toPlainText();
    s.metaAuthor = m_w.tbmeta.at(1)->toPlainText();
    s.metaKeywords = m_w.tbmeta.at(2)->toPlainText();
    s.rundeEcke = m_w.CheckRundeEcke->isChecked();
    s.eckradius = m_w.tbradius->text();
    s.schriftart = m_w.tbschriftart->toPlainText();
    s.ftpServer = m_w.tbFTPServer->text();
    s.ftpVerzeichnis = m_w.tbftpverzeichnis->text();
    s.ftpVerzeichnisImode = m_w.tbftpverzeichnisimode->text();
    s.ftpUser = m_w.tbftpuser->text();
    s.ftpPasswort = m_w.tbftppasswort->text();
    s.inhaltBreite = m_w.ComboInhalt->currentText();
    s.menueBreite = m_w.ComboMenuespalte->currentText();
    // Stays 0 when no option is checked.
    s.imodeKopfTyp = 0;
    for (int i = 0; i < m_w.Opimmodekopf.size(); ++i)
        if (m_w.Opimmodekopf.at(i)->isChecked()) {
            s.imodeKopfTyp = i;
            break;
        }
    // Without a selection the layout is empty, which apply turns back into no selection.
    s.grundlayout = m_w.ComboGrundlayout->currentIndex() >= 0 ? m_w.ComboGrundlayout->currentData().toString() : QString();
    // -1 when nothing is selected; apply maps -1 back to no selection.
    s.blaettern = m_w.ComboBlaettern->currentIndex();
    s.imodeKopfText = m_w.tbimodekopftext->text();
    // The label's placeholder is stored in German, whichever language it shows.
    s.imodeKopfGif = storedImodeGif(m_w.Lblimodegif->text());
    s.prinzoraId = m_w.tbPrinzoraID->text();
    s.vorschauBreite = m_w.tbVorschauBreite->text();
    s.vorschauAnzahl = m_w.tbVorschauAnzahl->text();
    s.vorschauBilderNeu = m_w.CheckVorschauBilderNeu->isChecked();
    s.vorschauMeldung = m_w.CheckVorschauMeldung->isChecked();
    s.vorschauMitTitel = m_w.OptionVorschauMitTitel->isChecked();
    s.hyperlink = m_w.tbHyperlink->text();
    return s;
}
