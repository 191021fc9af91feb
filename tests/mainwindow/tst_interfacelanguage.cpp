// Every window in both interface languages: no caption, tooltip, menu item, tab, combo
// entry or context-menu item is left in the other language.

#include "apppaths.h"
#include "assistent.h"
#include "editorcommands.h"
#include "editorcommandtables.h"
#include "fakehtmleditor.h"
#include "fakes.h"
#include "form1.h"
#include "formobjektanzeigen.h"
#include "formsuchenersetzen.h"
#include "frmabout.h"
#include "frmassistent.h"
#include "frmbildkonvertierer.h"
#include "frmfilescan.h"
#include "frmgvrshop.h"
#include "frmhtmlexport.h"
#include "frmimode.h"
#include "frmmove1.h"
#include "exportfolder.h"
#include "frmtabelleneigenschaften.h"
#include "ftppassword.h"
#include "globals.h"
#include "imaging.h"
#include "ini.h"
#include "inserthtmldlg.h"
#include "inserttabledlg.h"
#include "languagewords.h"
#include "layoutscheme.h"
#include "exportrequest.h"
#include "mainform.h"
#include "mainformfixture.h"
#include "messages.h"
#include "pictureimport.h"
#include "picturemenus.h"
#include "projectopen.h"
#include "shopbinding.h"
#include "shopcommands.h"
#include "thumbnailcommands.h"
#include "testenv.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSet>
#include <QScopeGuard>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// The language names of the language menu are shown in their own language; HTML's attribute
// names are HTML's; a user layout is listed under the name its file gives it.
bool exempt(const QObject *o, const QString &text)
{
    static const QStringList htmlNames{QStringLiteral("align"),       QStringLiteral("valign"),
                                       QStringLiteral("width"),       QStringLiteral("colspan"),
                                       QStringLiteral("bgcolor"),     QStringLiteral("bgcolor 2"),
                                       QStringLiteral("border"),      QStringLiteral("cellPadding"),
                                       QStringLiteral("cellSpacing")};
    const QString name = o->objectName();
    return name == QLatin1String("ENG") || name == QLatin1String("GER") || htmlNames.contains(text)
           || (name == QLatin1String("ComboGrundlayout") && text.endsWith(QLatin1String(".xml)")));
}

// The block formats the editing control names (its own names, which the Format menu hands back).
const QStringList kEditorBlockFormats{"Normal", "Formatted", "Address", "Heading 1", "Heading 2", "Heading 3",
                                      "Heading 4", "Heading 5", "Heading 6", "Numbered List", "Bulleted List",
                                      "Directory List", "Menu List", "Definition Term", "Definition"};

// A desktop without a secret store: the password is asked for.
class NoSecrets : public SecretStore
{
public:
    std::optional<QString> read(const QString &) override { return std::nullopt; }
    bool write(const QString &, const QString &) override { return false; }
    void remove(const QString &) override { }
};

QString plain(QString caption)
{
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    caption.replace(u'\x01', u'&');
    return caption;
}

// The texts a user reads on the window: captions, titles, tooltips, tabs, combo entries,
// and the items of its menus, each named by where it stands.
QList<QPair<QString, QString>> shownTexts(QWidget *window)
{
    QList<QPair<QString, QString>> texts;
    auto add = [&texts](const QObject *o, const QString &what, const QString &text) {
        if (!text.trimmed().isEmpty() && !exempt(o, text))
            texts.append({o->metaObject()->className() + (u' ' + o->objectName()) + u' ' + what, plain(text)});
    };
    add(window, QStringLiteral("title"), window->windowTitle());
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : std::as_const(widgets)) {
        add(w, QStringLiteral("tooltip"), w->toolTip());
        if (auto *l = qobject_cast<QLabel *>(w))
            add(w, QStringLiteral("text"), l->text());
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(w, QStringLiteral("text"), b->text());
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            add(w, QStringLiteral("title"), g->title());
        else if (auto *t = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < t->count(); ++i) {
                add(w, QStringLiteral("tab %1").arg(i), t->tabText(i));
                add(w, QStringLiteral("tab %1 tooltip").arg(i), t->tabToolTip(i));
            }
        else if (auto *c = qobject_cast<QComboBox *>(w); c && !c->isEditable())
            for (int i = 0; i < c->count(); ++i)
                add(w, QStringLiteral("entry %1").arg(i), c->itemText(i));
    }
    for (QAction *a : window->findChildren<QAction *>()) {
        add(a, QStringLiteral("item"), a->text());
        if (a->toolTip() != plain(a->text()))
            add(a, QStringLiteral("item tooltip"), a->toolTip());
    }
    for (QMenu *m : window->findChildren<QMenu *>())
        add(m, QStringLiteral("menu"), m->title());
    return texts;
}

// A placeholder's key is the layouts' name for it ("[gvr:Menütextfarbe]"), the same in
// either language.
QString withoutPlaceholders(QString text)
{
    static const QRegularExpression placeholder(QStringLiteral("\\[gvr:[^\\]]*\\]"));
    return text.remove(placeholder);
}

QStringList otherLanguage(const QList<QPair<QString, QString>> &texts, const QString &language)
{
    const QRegularExpression &other = fixture::otherLanguageWords(language);
    QStringList found;
    for (const auto &[where, text] : texts)
        if (other.match(withoutPlaceholders(text)).hasMatch())
            found << where + QStringLiteral(": \"") + text + u'"';
    return found;
}


// Whether w shows in its window: neither it nor a widget between it and the window is hidden,
// but for the pages of a tab or stack that are not in front.
bool shownIn(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w; p && p != window; p = p->parentWidget())
        if (p->isHidden() && !qobject_cast<const QStackedWidget *>(p->parentWidget()))
            return false;
    return true;
}

// Where a control stands, for a message: its class, name and index, or its parent's.
QString placeOf(const QWidget *w, const QAccessibleInterface *a)
{
    QString where = QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
    if (w->property("index").isValid())
        where += u'(' + w->property("index").toString() + u')';
    if (w->objectName().isEmpty() && w->parentWidget())
        where += QStringLiteral("in ") + QString::fromLatin1(w->parentWidget()->metaObject()->className()) + u' '
                 + w->parentWidget()->objectName() + QStringLiteral(" \"") + a->text(QAccessible::Description)
                 + u'"';
    return where;
}

// What a control does, as far as the window tells: controls of one name and index (the
// element of an array) in one place do one thing, a button and the action it shows do that
// action's.
QString deedOf(const QWidget *w)
{
    if (auto *tool = qobject_cast<const QToolButton *>(w); tool && tool->defaultAction())
        return tool->defaultAction()->objectName();
    QString deed = w->objectName() + u'/' + w->property("index").toString();
    const QWidget *parent = w->parentWidget();
    return parent && !parent->isWindow() ? deedOf(parent) + u'>' + deed : deed;
}

// What a screen reader finds wrong with the window's controls: a window announced as a mere
// part of one; a text box, list, tree, combo box, spin box or button without a name, with a
// name in the other language, a name that is no word ("B", "1.", "...", ">>>>"), or a name that
// is only the value the control shows ("DejaVu Serif", "3"); two controls of one name that do
// different things where they show together; a description that is only a placeholder's key.
QStringList namingProblems(QWidget *window, const QString &language)
{
    QStringList problems;
    if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(window);
        a && a->role() != QAccessible::Window && a->role() != QAccessible::Dialog)
        problems << window->objectName() + QStringLiteral(": the window is announced as role %1").arg(int(a->role()));
    QHash<QString, QPair<QString, QString>> names; // name -> the first control's place and deed
    const QRegularExpression &other = fixture::otherLanguageWords(language);
    static const QSet<QAccessible::Role> controls{
        QAccessible::EditableText, QAccessible::List,        QAccessible::Tree,       QAccessible::Table,
        QAccessible::ComboBox,     QAccessible::SpinBox,     QAccessible::PushButton, QAccessible::CheckBox,
        QAccessible::RadioButton,  QAccessible::ButtonMenu,  QAccessible::Slider,     QAccessible::ButtonDropDown};
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // The parts of a combo or spin box are read as that box.
        if (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget())
            || !shownIn(w, window))
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        if (!a)
            continue;
        const QAccessible::Role role = a->role();
        if (!controls.contains(role))
            continue;
        const QString where = placeOf(w, a);
        const QString name = a->text(QAccessible::Name).trimmed();
        if (name.isEmpty()) {
            problems << where + QStringLiteral(": no name");
            continue;
        }
        const QString quoted = QStringLiteral(": \"") + name + QStringLiteral("\" ");
        // HTML's attribute names are HTML's, also where a frame's caption tells two apart.
        static const QRegularExpression htmlName(QStringLiteral("\\b(width|bgcolor|border|align|valign)\\b"));
        if (!exempt(w, name) && other.match(QString(name).remove(htmlName)).hasMatch())
            problems << where + quoted + QStringLiteral("is in the other language");
        static const QRegularExpression word(QStringLiteral("\\p{L}{2}"),
                                             QRegularExpression::UseUnicodePropertiesOption);
        if (!word.match(name).hasMatch())
            problems << where + quoted + QStringLiteral("is no word");
        if ((role == QAccessible::ComboBox || role == QAccessible::SpinBox)
            && name == a->text(QAccessible::Value).trimmed())
            problems << where + quoted + QStringLiteral("is only its value");
        static const QRegularExpression placeholderOnly(QStringLiteral("^\\s*\\[[^\\]]*\\]\\s*$"));
        if (placeholderOnly.match(a->text(QAccessible::Description)).hasMatch())
            problems << where + QStringLiteral(": its description \"") + a->text(QAccessible::Description)
                            + QStringLiteral("\" is only a placeholder's key");
        // Alike controls are heard together where they show together: in one role, on the
        // pages in front.
        if (!w->isVisibleTo(window))
            continue;
        const QString heard = QString::number(int(role)) + u' ' + name;
        const auto first = names.constFind(heard);
        if (first == names.cend())
            names.insert(heard, {where, deedOf(w)});
        else if (first->second != deedOf(w))
            problems << where + quoted + QStringLiteral("names ") + first->first + QStringLiteral(" too");
    }
    return problems;
}

// Opens the window of that name over the main window w (whose editor is editor), hands it to
// look, and closes it again.
void inWindow(Mainform &w, FakeHtmlEditor *editor, const QString &window, const std::function<void(QWidget *)> &look)
{
    if (window == QLatin1String("frmHTMLExport")) {
        frmHTMLExport::SettingsSource source;
        source.settings = [&w] { return w.siteSettings(); };
        frmHTMLExport dialog(&w, source);
        look(&dialog);
    } else if (window == QLatin1String("frmimode")) {
        frmimode::SettingsSource source;
        source.settings = [&w] { return w.siteSettings(); };
        frmimode dialog(&w, source);
        look(&dialog);
    } else if (window == QLatin1String("frmgvrshop")) {
        w.shop()->mnuShop_Click();
        if (!w.shop()->shopWindow())
            return;
        look(w.shop()->shopWindow());
        w.shop()->shopWindow()->hide();
    } else if (window == QLatin1String("FrmAssistent")) {
        FrmAssistent wizard(w);
        look(&wizard);
    } else if (window == QLatin1String("FrmFileScan") || window == QLatin1String("formobjektanzeigen")) {
        w.pictureMenus()->voksub_Click(2);
        FrmFileScan *scan = w.pictureMenus()->importWindow();
        if (!scan)
            return;
        QWidget *shown = scan;
        if (window == QLatin1String("formobjektanzeigen")) {
            shown = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == window)
                    shown = top;
            if (!shown)
                return;
        }
        look(shown);
        scan->close();
    } else if (window == QLatin1String("frmBildkonvertierer")) {
        frmBildkonvertierer dialog(&w);
        look(&dialog);
    } else if (window == QLatin1String("InsertTableDlg")) {
        InsertTableDlg dialog(editor, &w);
        look(&dialog);
    } else if (window == QLatin1String("InsertHTMLDlg")) {
        InsertHTMLDlg dialog(editor, &w);
        look(&dialog);
    } else if (window == QLatin1String("FormSuchenErsetzen")) {
        FormSuchenErsetzen dialog(w);
        look(&dialog);
    } else if (window == QLatin1String("FrmTabelleneigenschaften")) {
        FrmTabelleneigenschaften dialog(&w);
        look(&dialog);
    } else if (window == QLatin1String("frmAbout")) {
        frmAbout dialog(&w);
        look(&dialog);
    } else if (window == QLatin1String("frmMove1")) {
        frmMove1 dialog(&w);
        look(&dialog);
    } else if (window == QLatin1String("Form1")) {
        Form1 test(&w);
        look(&test);
    }
}

} // namespace

class TestInterfaceLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowsShowOneLanguage_data();
    void windowsShowOneLanguage();
    void controlsHaveNames_data();
    void controlsHaveNames();
    void controlsSayWhatTheyDo_data();
    void controlsSayWhatTheyDo();
    void placeholderTooltipsSayWhatTheyAre_data();
    void placeholderTooltipsSayWhatTheyAre();
    void messagesShowOneLanguage_data();
    void messagesShowOneLanguage();
    void newTextsFollowTheLanguage_data();
    void newTextsFollowTheLanguage();
    void layoutPreviewsShowWholeCaptions_data();
    void layoutPreviewsShowWholeCaptions();
    void insertTableShowsItsWholeDefaults();
    void openWindowsFollowTheLanguage_data();
    void openWindowsFollowTheLanguage();
    void previewFrameNamesItsLayout_data();
    void previewFrameNamesItsLayout();
    void pictureFiltersTellTheirOwnUse_data();
    void pictureFiltersTellTheirOwnUse();

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakePrompter> m_prompter;
    std::unique_ptr<FakeShell> m_shell;
};

void TestInterfaceLanguage::initTestCase()
{
    frmHTMLExport::setHeaderEditorFactory([](QWidget *parent, QWidget **view) {
        *view = nullptr;
        return new FakeHtmlEditor(parent);
    });
}

void TestInterfaceLanguage::init()
{
    startMainformTest(m_env, m_prompter);
    m_shell = std::make_unique<FakeShell>();
}

void TestInterfaceLanguage::cleanup()
{
    closeProjectDb();
    m_shell.reset();
    m_prompter.reset();
    m_env.reset();
    AktSprache = QStringLiteral("GER");
}

// Every window of the program, each language: the main window (with the page tree, and with the
// site header in the editor) and the windows opened over it (inWindow); with menus, its context
// menu too.
static void addWindowRows(bool withMenus)
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("window");
    QStringList windows{QStringLiteral("Mainform"),       QStringLiteral("Mainform header"),
                        QStringLiteral("frmHTMLExport"),  QStringLiteral("frmimode"),
                        QStringLiteral("frmgvrshop"),     QStringLiteral("FrmAssistent"),
                        QStringLiteral("FrmFileScan"),    QStringLiteral("formobjektanzeigen"),
                        QStringLiteral("frmBildkonvertierer"), QStringLiteral("InsertTableDlg"),
                        QStringLiteral("InsertHTMLDlg"),  QStringLiteral("FormSuchenErsetzen"),
                        QStringLiteral("FrmTabelleneigenschaften"), QStringLiteral("frmAbout"),
                        QStringLiteral("frmMove1")};
    if (!withMenus)
        windows << QStringLiteral("Form1"); // the imaging test window, which has no menus of its own
    if (withMenus)
        windows.insert(2, QStringLiteral("context menu"));
    for (const QString &language : {QStringLiteral("GER"), QStringLiteral("ENG")})
        for (const QString &window : windows)
            QTest::addRow("%s %s", qPrintable(language), qPrintable(window)) << language << window;
}

void TestInterfaceLanguage::windowsShowOneLanguage_data()
{
    addWindowRows(true);
}

void TestInterfaceLanguage::windowsShowOneLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, window);
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), {{"00", "Start"}, {"01", "Foto"}}).isEmpty());
    auto *editor = new FakeHtmlEditor;
    editor->blockFormatNames = kEditorBlockFormats;
    Mainform w(editor, new QWidget);
    QVERIFY(showMainform(w));
    QTRY_VERIFY(w.editorCommands()->EditorReady);
    // The language is chosen in the running program, as the user does.
    chooseLanguage(w, language);
    QCOMPARE(AktSprache, language);

    QList<QPair<QString, QString>> texts;
    if (window == QLatin1String("Mainform header")) {
        // The header tab in front: the editor tab is named after the header.
        w.TabTree->setCurrentIndex(1);
        QVERIFY(w.kopfModus());
        texts = shownTexts(&w);
        w.TabTree->setCurrentIndex(0);
    } else if (window == QLatin1String("Mainform")) {
        texts = shownTexts(&w);
        // The caption the layout tab shows for the preview element under the mouse.
        QWidget *previews = w.findChild<QWidget *>(QStringLiteral("LayoutPreviewArea"));
        QVERIFY(previews);
        for (QLabel *element : previews->findChildren<QLabel *>()) {
            w.lblelement->clear();
            QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), element->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(element, &move);
            if (!w.lblelement->text().isEmpty())
                texts.append({QStringLiteral("hover over ") + element->objectName(), w.lblelement->text()});
        }
    } else if (window == QLatin1String("context menu")) {
        EditorContextMenu menu;
        menu.build([](int) { return 3; }); // everything possible: positioning, picture, table
        for (const QString &caption : menu.captions())
            texts.append({QStringLiteral("item"), caption});
    } else {
        inWindow(w, editor, window, [&texts](QWidget *shown) { texts = shownTexts(shown); });
    }
    QVERIFY2(!texts.isEmpty(), qPrintable(window));
    QStringList wrong = otherLanguage(texts, language);
    // The windows name no other maker's programs for what any file manager or viewer does.
    static const QRegularExpression products(QStringLiteral("Thumbs\\+|ACDSee"));
    for (const auto &[where, text] : std::as_const(texts))
        if (products.match(text).hasMatch())
            wrong << where + QStringLiteral(": \"") + text + QStringLiteral("\" names another maker's program");
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(u'\n')));
    w.SeiteGeaendert = false;
}

// The main window in language, chosen in the running program after the other one, so that
// every name has to follow the change, also where a screen reader read the window before; the
// font boxes show the font at the cursor, as in a page's text.
static void toLanguage(Mainform &w, const QString &language)
{
    for (QWidget *c : w.findChildren<QWidget *>())
        QAccessible::queryAccessibleInterface(c);
    chooseLanguage(w, language == QLatin1String("ENG") ? QStringLiteral("GER") : QStringLiteral("ENG"));
    chooseLanguage(w, language);
    w.editorCommands()->FontCombo->setCurrentIndex(1);
    w.editorCommands()->FontSizeCombo->setCurrentIndex(2);
}

void TestInterfaceLanguage::controlsHaveNames_data()
{
    addWindowRows(false);
}

// Every window read as a screen reader reads it, in the language chosen in the running
// program: each text box, list, tree, combo box and button has a name in that language (its
// label's caption), and no two text boxes of a window share one.
void TestInterfaceLanguage::controlsHaveNames()
{
    QFETCH(QString, language);
    QFETCH(QString, window);
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), {{"00", "Start"}, {"01", "Foto"}}).isEmpty());
    auto *editor = new FakeHtmlEditor;
    editor->blockFormatNames = kEditorBlockFormats;
    Mainform w(editor, new QWidget);
    QVERIFY(showMainform(w));
    QTRY_VERIFY(w.editorCommands()->EditorReady);
    toLanguage(w, language);
    QStringList problems;
    bool opened = false;
    if (window == QLatin1String("Mainform") || window == QLatin1String("Mainform header")) {
        const bool header = window == QLatin1String("Mainform header");
        w.TabTree->setCurrentIndex(header ? 1 : 0);
        // Every tab of the page area in front once.
        for (int tab = 0; tab < w.tabHtml->count(); ++tab) {
            w.tabHtml->setCurrentIndex(tab);
            for (const QString &p : namingProblems(&w, language))
                if (!problems.contains(p))
                    problems << p;
        }
        w.tabHtml->setCurrentIndex(0);
        w.TabTree->setCurrentIndex(0);
        opened = true;
    } else {
        inWindow(w, editor, window, [&](QWidget *shown) {
            opened = true;
            QTabWidget *tabs = shown->findChild<QTabWidget *>();
            for (int tab = 0; tab < (tabs ? tabs->count() : 1); ++tab) {
                if (tabs)
                    tabs->setCurrentIndex(tab);
                for (const QString &p : namingProblems(shown, language))
                    if (!problems.contains(p))
                        problems << p;
            }
        });
    }
    QVERIFY2(opened, qPrintable(window));
    for (const QString &p : std::as_const(problems)) // the whole list, which a failure's message cuts
        qWarning().noquote() << p;
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("\n") + problems.join(u'\n')));
    w.SeiteGeaendert = false;
}

void TestInterfaceLanguage::controlsSayWhatTheyDo_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control"); // its objectName, or that of the toolbar action it shows
    QTest::addColumn<int>("index");       // its index in its array, or -1
    QTest::addColumn<QString>("name");
    const struct {
        const char *window, *control;
        int index;
        const char *german, *english;
    } rows[] = {
        {"Mainform", "Bold", -1, "Fett", "Bold"},
        {"Mainform", "Color", -1, "Schriftfarbe", "Font colour"},
        {"Mainform", "Numbers", -1, "Nummerierte Liste", "Numbered list"},
        {"Mainform", "Outdent", -1, "Einzug verkleinern", "Decrease indent"},
        {"Mainform", "LeftJustify", -1, "Linksbündig", "Align left"},
        {"Mainform", "Center", -1, "Zentriert", "Centre"},
        {"Mainform", "FontCombo", -1, "Schriftart", "Font"},
        {"Mainform", "FontSizeCombo", -1, "Schriftgröße", "Font size"},
        {"Mainform", "cbfarbe", 5, "Farbe für Menütext wählen", "Choose the menu text colour"},
        {"Mainform", "cbfarbe", 0, "Farbe für Fließtext wählen", "Choose the body text colour"},
        {"Mainform", "cbpfad", -1, "Export-Verzeichnis wählen", "Choose the export folder"},
        {"Mainform", "ScrollLeftButton", -1, "Nach links scrollen", "Scroll left"},
        {"Mainform", "Toolbar2", -1, "Seite", "Page"},
        {"Mainform", "UpDownUp", -1, "Radius: Wert erhöhen", "Radius: Increase"},
        {"frmgvrshop", "cbNimmÜberschrift", -1, "Überschrift als deutsche Bezeichnung übernehmen",
         "Take the heading as the German name"},
        {"frmgvrshop", "cbnimmenglisch", -1, "Überschrift als englische Bezeichnung übernehmen",
         "Take the heading as the English name"},
        {"frmgvrshop", "Data1Button", 0, "Erster Artikel", "First article"},
        {"frmgvrshop", "Data1Button", 3, "Letzter Artikel", "Last article"},
        {"FrmFileScan", "cbhinein", -1, "Markierte Dateien zur Auswahl übernehmen",
         "Add the selected files to the choice"},
        {"FrmFileScan", "cbzurück", -1, "Markierte Bilder aus der Auswahl entfernen",
         "Take the selected pictures out of the choice"},
    };
    for (const auto &row : rows)
        for (const bool english : {false, true})
            QTest::addRow("%s %s %s %d", english ? "ENG" : "GER", row.window, row.control, row.index)
                << QString::fromLatin1(english ? "ENG" : "GER") << QString::fromUtf8(row.window)
                << QString::fromUtf8(row.control) << row.index
                << QString::fromUtf8(english ? row.english : row.german);
}

// The controls that show a glyph, a value or a caption shared with another are named by what
// they do, in the language chosen in the running program.
void TestInterfaceLanguage::controlsSayWhatTheyDo()
{
    QFETCH(QString, language);
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(int, index);
    QFETCH(QString, name);
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), {{"00", "Start"}, {"01", "Foto"}}).isEmpty());
    auto *editor = new FakeHtmlEditor;
    Mainform w(editor, new QWidget);
    QVERIFY(showMainform(w));
    QTRY_VERIFY(w.editorCommands()->EditorReady);
    toLanguage(w, language);
    QString heard;
    bool found = false;
    const auto look = [&](QWidget *shown) {
        for (QWidget *c : shown->findChildren<QWidget *>()) {
            const auto *tool = qobject_cast<QToolButton *>(c);
            const QString key = tool && tool->defaultAction() ? tool->defaultAction()->objectName() : c->objectName();
            if (key != control || (index >= 0 && c->property("index") != QVariant(index)))
                continue;
            found = true;
            heard = QAccessible::queryAccessibleInterface(c)->text(QAccessible::Name);
        }
    };
    if (window == QLatin1String("Mainform"))
        look(&w);
    else
        inWindow(w, editor, window, look);
    QVERIFY2(found, qPrintable(control));
    QCOMPARE(heard, name);
    w.SeiteGeaendert = false;
}

void TestInterfaceLanguage::placeholderTooltipsSayWhatTheyAre_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("placeholder");
    for (const QString &language : {QStringLiteral("GER"), QStringLiteral("ENG")}) {
        QTest::addRow("%s menu text colour", qPrintable(language))
            << language << QStringLiteral("tbmenütext") << QStringLiteral("[gvr:Menütextfarbe]");
        QTest::addRow("%s content width", qPrintable(language))
            << language << QStringLiteral("ComboInhalt") << QStringLiteral("[gvr:Inhaltbreite]");
        QTest::addRow("%s title", qPrintable(language)) << language << QStringLiteral("tbtitel")
                                                         << QStringLiteral("[gvr:Titel]");
    }
}

// The boxes that fill a layout's placeholder say so in their descriptions, in the language
// chosen, and name the placeholder as a layout writes it; the window is loaded as at start.
void TestInterfaceLanguage::placeholderTooltipsSayWhatTheyAre()
{
    QFETCH(QString, language);
    QFETCH(QString, box);
    QFETCH(QString, placeholder);
    const QString project = makeProject(m_env->file(QStringLiteral("p.db")), {{"00", "Start"}, {"01", "Foto"}});
    QVERIFY(!project.isEmpty());
    closeProjectDb();
    WriteINI(QStringLiteral("LastFile"), QStringLiteral("File1"), project, iniFilePath());
    Mainform w(new FakeHtmlEditor, new QWidget);
    w.Form_Load();
    QCOMPARE(dbProjektPfad(), project);
    chooseLanguage(w, language == QLatin1String("ENG") ? QStringLiteral("GER") : QStringLiteral("ENG"));
    chooseLanguage(w, language);
    QWidget *shown = w.findChild<QWidget *>(box);
    QVERIFY(shown);
    const QString description = QAccessible::queryAccessibleInterface(shown)->text(QAccessible::Description);
    QVERIFY2(description.contains(placeholder), qPrintable(description));
    const QString told = withoutPlaceholders(description);
    const QRegularExpression &own = fixture::otherLanguageWords(language == QLatin1String("ENG") ? QStringLiteral("GER")
                                                                                                  : QStringLiteral("ENG"));
    QVERIFY2(own.match(told).hasMatch(), qPrintable(description));
    QVERIFY2(!fixture::otherLanguageWords(language).match(told).hasMatch(), qPrintable(description));
    w.SeiteGeaendert = false;
}

void TestInterfaceLanguage::messagesShowOneLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << QStringLiteral("GER");
    QTest::newRow("English") << QStringLiteral("ENG");
}

// What the windows say besides their captions: the picture import's marks and refusal
// reasons, the file dialogs' names and types, the thumbnail hint.
void TestInterfaceLanguage::messagesShowOneLanguage()
{
    QFETCH(QString, language);
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")),
                         {{"00", "Start"}, {"01", "Foto"}, {"0101", "Haus"}})
                 .isEmpty());
    auto *editor = new FakeHtmlEditor;
    Mainform w(editor, new QWidget);
    QVERIFY(showMainform(w));
    chooseLanguage(w, language);

    QList<QPair<QString, QString>> texts;
    const QString missing = m_env->file(QStringLiteral("fehlt.jpg"));
    texts.append({QStringLiteral("unreadable picture"), Imaging::load(missing).error.remove(missing)});
    texts.append({QStringLiteral("inserted mark"), PictureImport::markedEntry(QStringLiteral("a.jpg"), ImportRequest::ThisPage)});
    texts.append({QStringLiteral("sub-page mark"), PictureImport::markedEntry(QStringLiteral("a.jpg"), ImportRequest::SubPages)});
    m_prompter->boxes.clear();
    QVERIFY(NewProject_Click().isEmpty()); // the save dialog, cancelled
    QCOMPARE(cbpfad_Click(QStringLiteral("/x/")), QStringLiteral("/x/")); // the folder dialog, cancelled
    {
        FrmAssistent wizard(w);
        wizard.setAttribute(Qt::WA_DeleteOnClose, false);
        wizard.cbpfad_Click();
    }
    NoSecrets noSecrets;
    setSecretStore(&noSecrets);
    QVERIFY(!FtpPassword::forConnect(QStringLiteral("ftp.example.com"), QStringLiteral("ich")));
    setSecretStore(nullptr);
    // The wizard's folder messages.
    texts.append({QStringLiteral("wizard folder"), Assistent::prepareFolder(QString()).problem});
    Assistent::prepareFolder(m_env->file(QStringLiteral("x1/x2"))); // asks whether to create it
    for (const QString &prompt : std::as_const(m_prompter->prompts))
        texts.append({QStringLiteral("prompt"), prompt});
    w.CheckVorschauMeldung->setChecked(true);
    w.LoadPage(w.pageTree()->ensureNode(QStringLiteral("@01")), QString());
    QVERIFY(w.thumbnailCommands()->MakeThumbs(QString()));
    for (const QString &title : std::as_const(m_prompter->dialogTitles))
        texts.append({QStringLiteral("dialog title"), title});
    for (const QString &filter : std::as_const(m_prompter->dialogFilters))
        texts.append({QStringLiteral("dialog file types"), filter});
    // All thumbnails refreshed: the question and the closing message; the shadows' status line.
    m_prompter->answers << MsgBox::Yes;
    w.thumbnailCommands()->allevorschaubilderneu();
    editor->addElement(QStringLiteral("img"), {{"src", QStringLiteral("file://") + missing}});
    w.thumbnailCommands()->MakeShadows();
    texts.append({QStringLiteral("status line"), w.StatusBar1.at(2)->text().remove(QStringLiteral("fehlt.jpg"))});
    // Remove shadow without the original picture.
    const HtmlElement shadowed
        = editor->addElement(QStringLiteral("img"), {{"src", QStringLiteral("file://") + m_env->file(QStringLiteral("x_shd.jpg"))}});
    editor->setSelectedElement(shadowed);
    editor->statuses.insert(DECMD_MAKE_ABSOLUTE, DECMDF_ENABLED);
    editor->statuses.insert(DECMD_IMAGE, DECMDF_ENABLED);
    editor->statuses.insert(DECMD_INSERTROW, DECMDF_DISABLED);
    editor->requestContextMenu();
    const int remove = editor->contextCaptions.indexOf(language == QLatin1String("ENG") ? QStringLiteral("Remove shadow")
                                                                                        : QStringLiteral("Schatten entfernen"));
    QVERIFY(remove >= 0);
    editor->chooseContextEntry(remove);
    // The table's properties asked for outside a table.
    editor->setCaretElement(editor->addElement(QStringLiteral("p")));
    w.editorCommands()->mnuTableProperties->trigger();
    // The shop's reports.
    texts.append({QStringLiteral("shop rebuild"), rebuildReport(1)});
    texts.append({QStringLiteral("shop rebuild"), rebuildReport(3)});
    texts.append({QStringLiteral("shop data error"), dataErrorReport(QString())});
    for (const MessageBoxRequest &box : std::as_const(m_prompter->boxes))
        texts.append({QStringLiteral("box"), box.text});
    QVERIFY2(texts.size() >= 6, qPrintable(QString::number(texts.size())));
    const QStringList wrong = otherLanguage(texts, language);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(u'\n')));
    for (const auto &[where, text] : std::as_const(texts))
        QVERIFY2(!text.contains(QStringLiteral("Tumbnail")), qPrintable(text));
    w.SeiteGeaendert = false;
}

void TestInterfaceLanguage::newTextsFollowTheLanguage_data()
{
    messagesShowOneLanguage_data();
}

// What the program writes for the user besides its windows and messages: the wait texts, a
// new page's name and the window title it gets, the header of a project without one, and a
// new project's home page and title.
void TestInterfaceLanguage::newTextsFollowTheLanguage()
{
    QFETCH(QString, language);
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), {{"00", "Start"}, {"01", "Foto"}}).isEmpty());
    auto *editor = new FakeHtmlEditor;
    Mainform w(editor, new QWidget);
    QVERIFY(showMainform(w));
    chooseLanguage(w, language);
    QList<QPair<QString, QString>> texts;
    texts.append({QStringLiteral("spinner"), LayoutScheme::spinnerBase()});
    texts.append({QStringLiteral("spinner step"), LayoutScheme::spinnerNext(LayoutScheme::spinnerBase())});
    texts.append({QStringLiteral("export header"), QTextDocumentFragment::fromHtml(defaultHeaderHtml()).toPlainText()});
    // The source tab and the status bar while the editor is still busy.
    QCOMPARE(w.tabHtml->currentIndex(), 0);
    editor->autoComplete = false;
    editor->NewDocument();
    QTimer::singleShot(0, this, [&] {
        texts.append({QStringLiteral("source tab"), w.tbhtml->toPlainText()});
        texts.append({QStringLiteral("status bar"), w.StatusBar1.at(2)->text()});
        editor->completeLoading();
    });
    w.tabHtml->setCurrentIndex(1);
    editor->autoComplete = true;
    w.tabHtml->setCurrentIndex(0);
    // A new page under the home page.
    w.AddNewPage();
    texts.append({QStringLiteral("new page"), w.pageTree()->selected() ? w.pageTree()->selected()->text(0) : QString()});
    texts.append({QStringLiteral("window title"), w.windowTitle()});
    w.SeiteGeaendert = false;
    // A new project.
    const QString made = m_env->file(QStringLiteral("neu.db"));
    QVERIFY(QFile::copy(AppPaths::programFolder() + QStringLiteral("/gvrleer.db"), made));
    QFile::setPermissions(made, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(writeNewProjectTexts(made));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(made);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT \"Überschrift\", html FROM Seite WHERE id = '00'")) && q.next());
        texts.append({QStringLiteral("home page heading"), q.value(0).toString()});
        texts.append({QStringLiteral("home page"), QTextDocumentFragment::fromHtml(q.value(1).toString()).toPlainText()});
        QVERIFY(q.exec(QStringLiteral("SELECT Wert FROM Einstellungen WHERE Einstellung = 'Titel'")) && q.next());
        texts.append({QStringLiteral("title"), q.value(0).toString()});
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    for (const auto &[where, text] : std::as_const(texts))
        QVERIFY2(!text.trimmed().isEmpty(), qPrintable(where));
    const QStringList wrong = otherLanguage(texts, language);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(u'\n')));
}

void TestInterfaceLanguage::layoutPreviewsShowWholeCaptions_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("points"); // the interface's font size; 0: as it is
    for (const QString &language : {QStringLiteral("GER"), QStringLiteral("ENG")})
        for (const int points : {0, 12, 16})
            QTest::addRow("%s %d pt", qPrintable(language), points) << language << points;
}

// Every caption of the layout previews is shown whole: no word is wider than its box, and
// the box is as high as its lines.
void TestInterfaceLanguage::layoutPreviewsShowWholeCaptions()
{
    QFETCH(QString, language);
    QFETCH(int, points);
    const QFont interfaceFont = QApplication::font();
    const auto restoreFont = qScopeGuard([interfaceFont] { QApplication::setFont(interfaceFont); });
    if (points > 0) {
        QFont larger = interfaceFont;
        larger.setPointSize(points);
        QApplication::setFont(larger);
    }
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), {{"00", "Start"}}).isEmpty());
    Mainform w(new FakeHtmlEditor, new QWidget);
    QVERIFY(showMainform(w));
    chooseLanguage(w, language);
    QWidget *previews = w.findChild<QWidget *>(QStringLiteral("LayoutPreviewArea"));
    QVERIFY(previews);
    int captions = 0;
    for (QLabel *l : previews->findChildren<QLabel *>()) {
        if (l->text().isEmpty())
            continue;
        ++captions;
        const int room = l->contentsRect().width() - 2 * l->margin();
        for (const QString &word : l->text().split(u' ', Qt::SkipEmptyParts))
            QVERIFY2(l->fontMetrics().horizontalAdvance(word) <= room,
                     qPrintable(l->objectName() + QStringLiteral(": ") + word));
        QVERIFY2(l->heightForWidth(l->width()) <= l->height(), qPrintable(l->objectName() + u' ' + l->text()));
        // It stays on the block it lies on ("Text Navigation" on the menu column, never into
        // the content area beside it).
        QRect ground = l->parentWidget()->rect();
        for (QLabel *block : l->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (block->text().isEmpty() && block->geometry().contains(l->geometry().topLeft()))
                ground = block->geometry();
        QVERIFY2(l->geometry().right() <= ground.right(),
                 qPrintable(l->objectName() + u' ' + l->text() + u' ' + QString::number(l->geometry().right()) + u'>'
                            + QString::number(ground.right())));
    }
    QVERIFY(captions >= 10);
    w.SeiteGeaendert = false;
}

// The insert-table dialog's attribute boxes are wide enough for the attributes they start with.
void TestInterfaceLanguage::insertTableShowsItsWholeDefaults()
{
    FakeHtmlEditor editor;
    InsertTableDlg dialog(&editor);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!dialog.TableAttrs->text().isEmpty());
    for (QLineEdit *box : {dialog.TableAttrs, dialog.CellAttrs}) {
        const QMargins margins = box->textMargins() + box->contentsMargins();
        QVERIFY2(box->width() - margins.left() - margins.right() - 8 >= box->fontMetrics().horizontalAdvance(box->text()),
                 qPrintable(box->text()));
    }
}

void TestInterfaceLanguage::openWindowsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("window");
    for (const QString &window : {QStringLiteral("frmgvrshop"), QStringLiteral("FrmAssistent"), QStringLiteral("FrmFileScan"),
                                  QStringLiteral("formobjektanzeigen"), QStringLiteral("FormSuchenErsetzen")}) {
        QTest::addRow("%s to English", qPrintable(window)) << "GER" << "ENG" << window;
        QTest::addRow("%s to German", qPrintable(window)) << "ENG" << "GER" << window;
    }
}

// A window that is open when the language is chosen switches with the main window.
void TestInterfaceLanguage::openWindowsFollowTheLanguage()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, window);
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), {{"00", "Start"}, {"01", "Foto"}}).isEmpty());
    Mainform w(new FakeHtmlEditor, new QWidget);
    QVERIFY(showMainform(w));
    chooseLanguage(w, from);
    QWidget *open = nullptr;
    if (window == QLatin1String("frmgvrshop")) {
        w.shop()->mnuShop_Click();
        open = w.shop()->shopWindow();
    } else if (window == QLatin1String("FrmAssistent")) {
        FrmAssistent::zeigen(w, false);
        open = FrmAssistent::openWizard();
    } else if (window == QLatin1String("FormSuchenErsetzen")) {
        w.tabHtml->setCurrentIndex(1);
        w.editorCommands()->editsub_Click(11);
        open = w.editorCommands()->searchWindow();
    } else {
        w.pictureMenus()->voksub_Click(2);
        open = w.pictureMenus()->importWindow();
        if (open && window == QLatin1String("formobjektanzeigen"))
            open = w.pictureMenus()->importWindow()->preview();
    }
    QVERIFY(open);
    QTRY_VERIFY(open->isVisible()); // the preview once the import window stands on the screen
    const QStringList before = otherLanguage(shownTexts(open), from);
    QVERIFY2(before.isEmpty(), qPrintable(before.join(u'\n')));
    QList<QPair<QString, bool>> states;
    for (QWidget *child : open->findChildren<QWidget *>())
        states.append({child->objectName(), child->isEnabled()});
    chooseLanguage(w, to);
    const QStringList wrong = otherLanguage(shownTexts(open), to);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(u'\n')));
    // The window keeps its state: only its texts change.
    QList<QPair<QString, bool>> after;
    for (QWidget *child : open->findChildren<QWidget *>())
        after.append({child->objectName(), child->isEnabled()});
    QCOMPARE(after, states);
    if (auto *scan = w.pictureMenus()->importWindow())
        scan->close();
    FrmAssistent::closeOpen();
    w.SeiteGeaendert = false;
}

void TestInterfaceLanguage::previewFrameNamesItsLayout_data()
{
    messagesShowOneLanguage_data();
}

// The preview of the base layout "Nothing around" names it as the base-layout list does.
void TestInterfaceLanguage::previewFrameNamesItsLayout()
{
    QFETCH(QString, language);
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), {{"00", "Start"}}).isEmpty());
    Mainform w(new FakeHtmlEditor, new QWidget);
    QVERIFY(showMainform(w));
    chooseLanguage(w, language);
    auto *frame = w.findChild<QGroupBox *>(QStringLiteral("FrmVorschauOhneAlles"));
    QVERIFY(frame);
    const QString layout = w.ComboGrundlayout->itemText(2);
    QVERIFY(!layout.isEmpty());
    QVERIFY2(frame->title().contains(layout, Qt::CaseInsensitive), qPrintable(frame->title() + QStringLiteral(" / ") + layout));
    w.SeiteGeaendert = false;
}

void TestInterfaceLanguage::pictureFiltersTellTheirOwnUse_data()
{
    messagesShowOneLanguage_data();
}

// Each of the picture window's file filters has a tooltip of its own.
void TestInterfaceLanguage::pictureFiltersTellTheirOwnUse()
{
    QFETCH(QString, language);
    QVERIFY(!makeProject(m_env->file(QStringLiteral("p.db")), {{"00", "Start"}}).isEmpty());
    Mainform w(new FakeHtmlEditor, new QWidget);
    QVERIFY(showMainform(w));
    chooseLanguage(w, language);
    w.pictureMenus()->voksub_Click(2);
    FrmFileScan *scan = w.pictureMenus()->importWindow();
    QVERIFY(scan);
    QSet<QString> tips;
    for (QCheckBox *box : {scan->CheckBilder, scan->Checkfrei, scan->CheckAlle, scan->Checknurneue}) {
        QVERIFY(!box->toolTip().isEmpty());
        tips << box->toolTip();
    }
    QCOMPARE(tips.size(), 4);
    scan->close();
    w.SeiteGeaendert = false;
}

QTEST_MAIN(TestInterfaceLanguage)
#include "tst_interfacelanguage.moc"
