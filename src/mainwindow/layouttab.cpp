/*
 * Builds the colour previews of the Layout tab and keeps them, the colour fields and the
 * base-layout controls of Mainform in step. buildPreviews creates four preview frames at the same
 * place, fills them with positioned labels and keeps both in m_frames and m_elements; eventFilter
 * maps each label's objectName to a colour field, a caption index and a hover text, so hovering
 * marks a caption and a left click opens the colour dialog. connectControls wires Mainform's
 * buttons and fields here; reapply and fitCaptions act only on the labels and frames that
 * buildPreviews has put in the lists. Every colour change ends in farbenaktualisieren: previews
 * from the fields, then the editor's colours and style rules, then the corner preview. applyGroups
 * shows only the frame and the settings rows that the chosen base layout has.
 */
#include "layouttab.h"

#include "colours.h"
#include "globals.h"
#include "htmleditor.h"
#include "imodehead.h"
#include "layoutscheme.h"
#include "mainform.h"
#include "prompter.h"
#include "readablecolours.h"
#include "updown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Converts twips to pixels at 15 twips per pixel, rounded to the nearest pixel: 3855 twips give
// 257 px and 975 give 65.
int px(int twips) { return static_cast<int>(std::lround(twips / 15.0)); }

// What a preview element stands for: the colour field it edits, the caption index it marks
// and the name the hover help shows.
struct ElementRole
{
    // objectName of the Mainform line edit that this element edits, looked up by field() without
    // letter case.
    const char *field;
    // Value of the "index" property of the Labelfarbe caption that farblabel makes bold while the
    // element is hovered.
    int caption;
    const char *hover;        // German
    const char *hoverEnglish;
};

// Linear search, compared with letter case. "frame" is the name eventFilter gives the ground of a
// preview frame. An unknown name gives nullopt, and eventFilter then lets the event pass.
std::optional<ElementRole> roleOf(const QString &arrayName)
{
    static const QList<QPair<QString, ElementRole>> roles{
        {QStringLiteral("lbltext"), {"tbText", 1, "normaler Fließtext", "normal text"}},
        {QStringLiteral("Lbltab1"), {"Tbtabelle", 2, "Rahmen", "Frame"}},
        {QStringLiteral("lblhinterinnen"), {"tbhintergrund", 3, "Hintergrundfarbe innen", "Inner background colour"}},
        {QStringLiteral("Lblmenütext"), {"tbmenütext", 4, "Menütext", "Menu text"}},
        {QStringLiteral("Lblmenü"), {"tbmenü", 5, "Aktiver Menüpunkt", "Active menu item"}},
        {QStringLiteral("frame"), {"tbhintergrundaussen", 6, "Hintergrund außen", "Outer background"}},
        {QStringLiteral("LblTabInaktiv"), {"tbRahmeninaktiv", 7, "inaktive Menülaschen", "Inactive menu tabs"}},
        {QStringLiteral("LblHyperlink"), {"tbHyperlink", 8, "Hyperlink", "Hyperlink"}},
    };
    for (const auto &r : roles)
        if (r.first == arrayName)
            return r.second;
    return std::nullopt;
}

// Reads the field's text on every call, so a preview always follows what is typed in the field
// right now.
void setColour(QWidget *w, QPalette::ColorRole role, const QLineEdit *fieldBox)
{
    const std::optional<QColor> c = LayoutScheme::previewColour(fieldBox->text());
    if (!c)
        return; // not a colour text: the element keeps what it showed
    QPalette p = w->palette();
    p.setColor(role, *c);
    w->setPalette(p);
}

} // namespace

// ---- LayoutTab -----------------------------------------------------------------------------------

LayoutTab::LayoutTab(Mainform &window) : QObject(&window), m_w(window) { }

// Several labels share a name (four "Lbltab1" blocks, for example), so "index" tells them apart
// for paintPreviews. "design" keeps the pixel geometry that fitCaptions starts from on every fit,
// so repeated fits never add up.
QLabel *LayoutTab::element(QWidget *frame, const QString &name, int index, const QString &text, int left, int top,
                           int width, int height)
{
    auto *l = new QLabel(text, frame);
    l->setObjectName(name);
    l->setProperty("index", index);
    l->setGeometry(px(left), px(top), px(width), px(height));
    l->setProperty("design", l->geometry());
    // Without mouse tracking, MouseMove would only arrive while a button is held, and hovering
    // would show no help.
    l->setMouseTracking(true);
    l->installEventFilter(this);
    // A block without caption is painted; a caption lies over the blocks on a clear ground.
    l->setAutoFillBackground(text.isEmpty());
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(true);
    m_elements << l;
    return l;
}

// All four frames fill the same rect at 0,0. Qt stacks later siblings over earlier ones, so a
// block created later covers an earlier one; groundOf depends on this order.
QWidget *LayoutTab::buildPreviews()
{
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("LayoutPreviewArea"));
    area->setFixedSize(px(3855), px(2295));
    // The frame's own ground also goes through eventFilter, so a click beside the labels picks the
    // outer background colour.
    auto frame = [&](const QString &name, const QString &caption) {
        auto *f = new QGroupBox(caption, area);
        f->setObjectName(name);
        f->setGeometry(0, 0, px(3855), px(2295));
        f->setAutoFillBackground(true);
        f->setMouseTracking(true);
        f->installEventFilter(this);
        m_frames << f;
        return f;
    };

    QWidget *links = frame(QStringLiteral("frmhintergrund"), QStringLiteral("Vorschau Navigation Linke Seite"));
    // Left column, top band, right strip and bottom strip of the table frame. Each is an empty
    // "Lbltab1" and is painted with the table colour.
    element(links, QStringLiteral("Lbltab1"), 2, QString(), 120, 360, 975, 1695);
    element(links, QStringLiteral("Lbltab1"), 3, QString(), 480, 360, 3015, 615);
    element(links, QStringLiteral("Lbltab1"), 0, QString(), 3480, 360, 135, 1695);
    element(links, QStringLiteral("Lbltab1"), 1, QString(), 120, 2040, 3495, 135);
    element(links, QStringLiteral("lblhinterinnen"), 0, QString(), 1080, 960, 2415, 1095);
    element(links, QStringLiteral("Lblmenütext"), 0, QStringLiteral("Text Navigation"), 240, 960, 975, 495);
    element(links, QStringLiteral("Lblmenü"), 0, QStringLiteral("aktive Navigation"), 240, 1560, 1095, 495);
    element(links, QStringLiteral("lbltext"), 0, QStringLiteral("normaler Text"), 1440, 1080, 975, 180);
    element(links, QStringLiteral("LblHyperlink"), 0, QStringLiteral("Hyperlink"), 1440, 1560, 735, 255);

    // The preview of tabs along the top of a table: a band of inactive-tab colour, with the table,
    // its inner ground, two captioned tabs and an empty tab on it.
    QWidget *laschen = frame(QStringLiteral("frmVorschauTablaschen"), QStringLiteral("Vorschau Tabellen-Laschen oben"));
    QList<QLabel *> boxed;
    boxed << element(laschen, QStringLiteral("LblTabInaktiv"), 5, QString(), 240, 360, 3375, 1815);
    QLabel *table = element(laschen, QStringLiteral("Lbltab1"), 4, QString(), 480, 960, 2895, 1095);
    QLabel *inner = element(laschen, QStringLiteral("lblhinterinnen"), 1, QString(), 720, 1080, 2415, 735);
    QLabel *tabOff = element(laschen, QStringLiteral("Lblmenütext"), 1, QStringLiteral("Nav.text"), 720, 720, 855, 255);
    QLabel *tabOn = element(laschen, QStringLiteral("Lblmenü"), 1, QStringLiteral("aktive Nav."), 1560, 720, 855, 255);
    QLabel *tabEmpty = element(laschen, QStringLiteral("LblTabInaktiv"), 0, QString(), 2400, 720, 735, 255);
    boxed << table << inner << tabOff << tabOn << tabEmpty;
    // Four thin strips (135 twips, 9 px high) at y 1080. They are drawn as inactive tabs over the
    // top edge of the inner ground.
    const int stripLeft[] = {720, 1440, 1920, 2640};
    const int stripWidth[] = {735, 495, 735, 495};
    for (int i = 0; i < 4; ++i)
        boxed << element(laschen, QStringLiteral("LblTabInaktiv"), i + 1, QString(), stripLeft[i], 1080, stripWidth[i],
                         135);
    // Drops the band at index 5, which was added first. Every other block of this frame gets a box
    // line.
    boxed.removeFirst(); // the surrounding band has no line of its own
    for (QLabel *l : std::as_const(boxed))
        l->setFrameShape(QFrame::Box);
    // These two captions are painted as tabs. element() gives auto fill only to labels without
    // text, so they get it here, and paintPreviews gives them a ground colour.
    for (QLabel *l : {tabOff, tabOn}) {
        l->setAutoFillBackground(true);
        l->setAlignment(Qt::AlignCenter);
    }
    element(laschen, QStringLiteral("lbltext"), 1, QStringLiteral("normaler Text"), 960, 1320, 975, 180);
    element(laschen, QStringLiteral("LblHyperlink"), 1, QStringLiteral("Hyperlink"), 960, 1560, 735, 255);

    QWidget *ohne = frame(QStringLiteral("FrmVorschauOhneAlles"), QStringLiteral("Vorschau: Ohne Alles"));
    // Plain divider lines. They are not in m_elements, so the scheme never paints them and no
    // event filter sees them.
    for (int y : {480, 960}) {
        auto *line = new QFrame(ohne);
        line->setFrameShape(QFrame::HLine);
        line->setGeometry(px(360), px(y), px(3000), 2);
    }
    element(ohne, QStringLiteral("Lblmenütext"), 2, QStringLiteral("Text Navigation"), 360, 600, 1455, 255);
    element(ohne, QStringLiteral("Lblmenü"), 2, QStringLiteral("aktive Navigation"), 2040, 600, 1335, 255);
    element(ohne, QStringLiteral("lbltext"), 2, QStringLiteral("normaler Text"), 360, 1200, 1575, 300);

    // The last frame in m_frames. eventFilter ignores its own ground, and applyGroups shows it for
    // user layouts.
    QWidget *user = frame(QStringLiteral("FrmVorschaubenutzerdefiniert"),
                         QStringLiteral("benutzerdefiniertes Layout (keine Vorschau)"));
    element(user, QStringLiteral("Lblmenütext"), 3, QStringLiteral("Text Navigation"), 360, 600, 1455, 255);
    element(user, QStringLiteral("Lblmenü"), 3, QStringLiteral("aktive Navigation"), 2040, 600, 1335, 255);
    element(user, QStringLiteral("lbltext"), 3, QStringLiteral("normaler Text"), 360, 1200, 1575, 300);
    element(user, QStringLiteral("LblHyperlink"), 2, QStringLiteral("Hyperlink"), 360, 1560, 735, 255);

    // Fitting comes before raising: groundOf measures each caption against the empty blocks, which
    // keep the stacking order of creation.
    fitCaptions();
    // Captions lie over the blocks.
    for (QLabel *l : std::as_const(m_elements))
        if (!l->text().isEmpty())
            l->raise();
    // Only the first frame shows until applyGroups picks the frame of the current base layout.
    for (int i = 1; i < m_frames.size(); ++i)
        m_frames.at(i)->hide();
    return area;
}

// Each cbfarbe button carries a "field" property with the colour field it opens. The name is
// captured by value when the connection is made.
void LayoutTab::connectControls()
{
    for (QPushButton *b : std::as_const(m_w.cbfarbe)) {
        const QString fieldName = b->property("field").toString();
        connect(b, &QPushButton::clicked, this, [this, fieldName] { pickColour(fieldName); });
    }
    // The eight colour fields of the scheme. Each edit repaints everything unless the settings
    // loader is filling the fields.
    for (QLineEdit *colour : {m_w.tbText, m_w.Tbtabelle, m_w.tbRahmeninaktiv, m_w.tbhintergrund,
                              m_w.tbhintergrundaussen, m_w.tbmenuetext, m_w.tbmenue, m_w.tbHyperlink})
        connect(colour, &QLineEdit::textChanged, this, [this] {
            // The settings loader refreshes once when all fields are filled.
            if (!m_w.m_loadingSettings)
                farbenaktualisieren();
        });
    connect(m_w.ComboGrundlayout, &QComboBox::currentIndexChanged, this, &LayoutTab::ComboGrundlayout_Click);
    connect(m_w.CheckRundeEcke, &QCheckBox::toggled, this, &LayoutTab::CheckRundeEcke_Click);
    connect(m_w.tbradius, &QLineEdit::textChanged, this, &LayoutTab::tbradius_Change);
    // Brings the groups, the round-corner controls and the corner picture in line with the current
    // values before any signal has fired.
    reapply();
    tbradius_Change();
}

// Searches all QLineEdit descendants of the window on every call and takes the first one whose
// name matches without letter case. It gives null when none matches.
QLineEdit *LayoutTab::field(const QString &name) const
{
    const auto boxes = m_w.findChildren<QLineEdit *>();
    for (QLineEdit *box : boxes)
        if (box->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return box;
    return nullptr;
}

// For one of the eight colour fields, setText fires textChanged, and the connection in
// connectControls then repaints. LayoutScheme builds the new text from the old text and the
// optional choice, so a cancelled dialog also goes through pickedColourText.
void LayoutTab::pickColour(const QString &fieldName)
{
    QLineEdit *box = field(fieldName);
    if (!box)
        return;
    const QColor start = LayoutScheme::dialogStartColour(box->text());
    const std::optional<QColor> chosen = prompter().colour(start, QString());
    box->setText(LayoutScheme::pickedColourText(box->text(), chosen));
}

// Bolds each caption whose "index" property equals index and unbolds all the others, so only one
// row is marked at a time.
void LayoutTab::farblabel(int index)
{
    for (QLabel *caption : std::as_const(m_w.Labelfarbe)) {
        QFont f = caption->font();
        f.setBold(caption->property("index").toInt() == index);
        caption->setFont(f);
    }
}

// Only mouse move, press and release are handled. A press on a known element is consumed but does
// nothing, so the label or group box never sees it; only a left-button release opens the dialog.
bool LayoutTab::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonPress)
        return false;
    // The frames carry their own objectNames, so their ground is renamed to "frame" and maps to
    // the outer background colour.
    QString array = watched->objectName();
    if (m_frames.contains(static_cast<QWidget *>(watched))) {
        // The user-layout frame's own ground does nothing.
        if (watched == m_frames.last())
            return false;
        array = QStringLiteral("frame");
    }
    const std::optional<ElementRole> role = roleOf(array);
    if (!role)
        return false;
    if (type == QEvent::MouseMove) {
        // The role texts are UTF-8 literals with umlauts, hence fromUtf8. The shown text follows
        // AktSprache.
        m_w.lblelement->setText(
            inLanguage(AktSprache, QString::fromUtf8(role->hover), QString::fromUtf8(role->hoverEnglish)));
        farblabel(role->caption);
    } else if (type == QEvent::MouseButtonRelease
               && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        pickColour(QString::fromUtf8(role->field));
    }
    return true;
}

// The frames take the outer background. Each label is then painted by its objectName: blocks fill
// Window and captions set WindowText.
void LayoutTab::paintPreviews()
{
    for (QWidget *f : std::as_const(m_frames)) {
        setColour(f, QPalette::Window, m_w.tbhintergrundaussen);
        // The frame's caption (and its lines) are no part of the scheme: they take the text
        // colour that stands out on the outer ground.
        QPalette p = f->palette();
        // Read after setColour, so the ink follows the new ground. If the field holds no colour,
        // it follows the ground that stayed.
        const QColor ink = textColourOn(p.color(QPalette::Window));
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
            p.setColor(role, ink);
        f->setPalette(p);
    }
    for (QLabel *l : std::as_const(m_elements)) {
        const QString name = l->objectName();
        const int i = l->property("index").toInt();
        if (name == QLatin1String("lblhinterinnen")) {
            setColour(l, QPalette::Window, m_w.tbhintergrund);
        } else if (name == QLatin1String("Lbltab1")) {
            setColour(l, QPalette::Window, m_w.Tbtabelle);
        } else if (name == QLatin1String("lbltext")) {
            setColour(l, QPalette::WindowText, m_w.tbText);
        } else if (name == QStringLiteral("Lblmenü")) {
            // Index 1 is the active tab of the tab preview. Its ground is the table colour, so it
            // looks joined to the table below it.
            if (i == 1)
                setColour(l, QPalette::Window, m_w.Tbtabelle);
            setColour(l, QPalette::WindowText, m_w.tbmenue);
        } else if (name == QStringLiteral("Lblmenütext")) {
            setColour(l, QPalette::WindowText, m_w.tbmenuetext);
            // Index 1 is the inactive tab of the tab preview, grounded in the inactive-tab colour.
            if (i == 1)
                setColour(l, QPalette::Window, m_w.tbRahmeninaktiv);
        } else if (name == QLatin1String("LblTabInaktiv")) {
            setColour(l, QPalette::Window, m_w.tbRahmeninaktiv);
        } else if (name == QLatin1String("LblHyperlink")) {
            setColour(l, QPalette::WindowText, m_w.tbHyperlink);
        }
    }
}

void LayoutTab::farbenaktualisieren()
{
    paintPreviews();
    // Without an editor, only the previews and the corner picture are refreshed.
    if (HtmlEditor *editor = m_w.editor()) {
        // Colours are pushed only after the editor has finished loading (or the wait has timed
        // out).
        m_w.waitForEditor();
        // In header mode the editor shows the table colour as its ground and the menu-text colour
        // as its text. Otherwise it uses the inner ground and the body text.
        const bool header = m_w.kopfModus();
        const QString background = u'#' + bareColour(header ? m_w.Tbtabelle->text() : m_w.tbhintergrund->text());
        const QString text = u'#' + bareColour(header ? m_w.tbmenuetext->text() : m_w.tbText->text());
        editor->setDisplayColors(background, text);
        editor->setDisplayStyleSheet(
            LayoutScheme::editorStyleRules(header, m_w.tbschriftart->toPlainText(), m_w.tbHyperlink->text()));
    }
    tbradius_Change();
}

void LayoutTab::applyGroups(int index)
{
    // Exactly the frame whose position equals g.frame is shown; a value outside the list shows
    // none.
    const LayoutScheme::LayoutGroups g = LayoutScheme::groupsFor(index);
    for (int i = 0; i < m_frames.size(); ++i)
        m_frames.at(i)->setVisible(i == static_cast<int>(g.frame));
    // row(caption, box, button, shown): the caption with that index, the field, and
    // cbfarbe.at(button). For example, row(7, tbRahmeninaktiv, 2, …) shows or hides caption 7, the
    // inactive-tab field and the third colour button together.
    auto row = [this](int caption, QLineEdit *box, int button, bool shown) {
        for (QLabel *l : std::as_const(m_w.Labelfarbe))
            if (l->property("index").toInt() == caption)
                l->setVisible(shown);
        box->setVisible(shown);
        m_w.cbfarbe.at(button)->setVisible(shown);
    };
    row(7, m_w.tbRahmeninaktiv, 2, g.inactiveTabRow);
    row(2, m_w.Tbtabelle, 1, g.tableRow);
    row(3, m_w.tbhintergrund, 3, g.innerRow);
    // The corner preview LEADEcke goes with the other round-corner controls here.
    // CheckRundeEcke_Click also ties its visibility to the check box.
    for (QWidget *w : std::initializer_list<QWidget *>{m_w.CheckRundeEcke, m_w.LabelRadius, m_w.tbradius,
                                                        m_w.LEADEcke, m_w.UpDownRadius})
        w->setVisible(g.roundCorners);
    m_w.Label1->setVisible(g.menuWidth);
    m_w.ComboMenuespalte->setVisible(g.menuWidth);
    m_w.Label2->setVisible(g.contentWidth);
    m_w.ComboInhalt->setVisible(g.contentWidth);
}

void LayoutTab::ComboGrundlayout_Click()
{
    const int index = m_w.ComboGrundlayout->currentIndex();
    // setCurrentIndex fires currentIndexChanged again, so this method runs once more with the
    // settled index; that run records m_lastChoice and applies the groups.
    if (index == 4) {
        // The separator is no layout: the first user layout, or the last choice, is taken.
        m_w.ComboGrundlayout->setCurrentIndex(
            LayoutScheme::settledChoice(index, m_w.ComboGrundlayout->count(), m_lastChoice));
        return;
    }
    m_lastChoice = index;
    applyGroups(index);
}

// The radius box, its label and the up-down control are usable only while round corners are
// checked.
void LayoutTab::CheckRundeEcke_Click()
{
    const bool on = m_w.CheckRundeEcke->isChecked();
    m_w.tbradius->setEnabled(on);
    m_w.LabelRadius->setEnabled(on);
    m_w.UpDownRadius->setEnabled(on);
    // A layout without round corners never shows the preview.
    m_w.LEADEcke->setVisible(on && LayoutScheme::groupsFor(m_w.ComboGrundlayout->currentIndex()).roundCorners);
}

// Walks m_elements in creation order, so the last matching block wins, which is the one drawn on
// top. Only empty blocks on the caption's own frame that contain its top-left point are
// considered.
QRect LayoutTab::groundOf(const QLabel *caption) const
{
    // The topmost block under the caption's start (a later block lies over an earlier one).
    QRect ground = caption->parentWidget()->rect();
    for (const QLabel *block : std::as_const(m_elements))
        if (block->parentWidget() == caption->parentWidget() && block->text().isEmpty()
            && block->geometry().contains(caption->pos()))
            ground = block->geometry();
    return ground;
}

// Each caption starts again from its design rect and the default font, so a fit after a language
// change measures the new text from scratch.
void LayoutTab::fitCaptions()
{
    // A caption is never cut and never runs into a block beside the one it lies on: its box
    // grows to the caption's longest word and its lines within that block; where the block is
    // narrower than the longest word, the caption's letters get smaller.
    for (QLabel *l : std::as_const(m_elements)) {
        if (l->text().isEmpty() || !l->parentWidget())
            continue;
        const QRect design = l->property("design").toRect();
        l->setGeometry(design);
        l->setFont(QFont());
        const QRect ground = groundOf(l);
        // room runs from the caption's left edge to the right edge of its ground, cut at the
        // frame. For "Text Navigation" at (16,64) px, the ground is the left column (x 8, width
        // 65), so room = 73 − 16 = 57 px.
        const int room = std::max(1, std::min(ground.right() + 1, l->parentWidget()->width()) - l->x());
        const int frame = 2 * l->margin() + 2;
        auto longestWord = [l] {
            int longest = 0;
            for (const QString &word : l->text().split(u' ', Qt::SkipEmptyParts))
                longest = std::max(longest, l->fontMetrics().horizontalAdvance(word));
            return longest;
        };
        // Shrinks by 10% per step, at most 12 steps. Point sizes stop at 5: 9 → 8.1 → 7.29 → 6.56
        // → 5.9 → 5.31 → 5; the next step gives 5 again, the font is unchanged, and the loop
        // breaks.
        for (int step = 0; step < 12 && longestWord() + frame > room; ++step) {
            QFont smaller = l->font();
            // Qt gives a negative point size for a font set in pixels, so that case shrinks the
            // pixel size instead, down to 7.
            if (smaller.pointSizeF() > 0)
                smaller.setPointSizeF(std::max(5.0, smaller.pointSizeF() * 0.9));
            else
                smaller.setPixelSize(std::max(7, int(smaller.pixelSize() * 0.9)));
            if (smaller == l->font())
                break;
            l->setFont(smaller);
        }
        // At least the design width and the longest word with its frame, but never beyond room.
        // The height grows to whatever word wrap needs at that width.
        const int width = std::min(std::max(design.width(), longestWord() + frame), room);
        const int height = std::max(design.height(), l->heightForWidth(width));
        l->resize(width, height);
    }
}

void LayoutTab::reapply()
{
    fitCaptions();
    // The order of the settings load: the check box first, then the choice.
    CheckRundeEcke_Click();
    applyGroups(m_w.ComboGrundlayout->currentIndex());
}

// Draws the corner from the radius and the outer and table colours. The label is one pixel larger
// than the picture each way, then the i-mode head is redrawn.
void LayoutTab::tbradius_Change()
{
    const QImage corner = LayoutScheme::cornerPreview(m_w.tbradius->text(), m_w.tbhintergrundaussen->text(),
                                                      m_w.Tbtabelle->text());
    m_w.LEADEcke->setFixedSize(corner.width() + 1, corner.height() + 1);
    m_w.LEADEcke->setPixmap(QPixmap::fromImage(corner));
    m_w.imodelogo();
}

// ---- Mainform --------------------------------------------------------------------------------------

void Mainform::farbenaktualisieren() { m_layout->farbenaktualisieren(); }

// Does nothing until m_imode exists.
void Mainform::imodelogo()
{
    if (m_imode)
        m_imode->imodelogo();
}
