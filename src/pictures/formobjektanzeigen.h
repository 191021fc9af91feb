#pragma once

#include <QList>
#include <QWidget>

class QCheckBox;
class QLabel;

// Where a window of frame size size goes beside window (its frame), on screen (the screen's
// available area): touching window's right edge, else its left, its lower or its upper edge,
// the first of these where it lies inside the screen whole, so it covers nothing of window.
// Where none has room: on the side with the most room, kept inside the screen.
QPoint besideWindow(const QRect &window, const QSize &size, const QRect &screen);

// The frame of a window that would be wanted large beside window on screen: besideWindow's place
// where it fits whole on a side; else made smaller, as large as the roomiest side holds whole, so
// it still covers nothing of window, but never below smallest. Only where no side holds even
// smallest does it go to besideWindow's place at smallest.
QRect besideWindowFitted(const QRect &window, const QSize &wanted, const QSize &smallest, const QRect &screen);

// The preview window beside the picture-import window, above other windows: it shows the
// picture last clicked (or just turned), decoded at the size of its view on a worker thread,
// so even a huge picture never holds up the import window. A newer request starts at once and
// cancels the decode still running for an older one, whose result is dropped.
class formobjektanzeigen : public QWidget
{
    Q_OBJECT
public:
    explicit formobjektanzeigen(QWidget *parent = nullptr);
    ~formobjektanzeigen() override;

    // Shows datei (a full path; empty: the remembered file again). typ "Bitmap": the caller knows
    // it is a picture; else the extension decides. Returns at once; the picture follows when it
    // is decoded. For a file that cannot be read, LabelInfo says why, in the sentence the import
    // gives for it.
    void anzeigen(const QString &datei, const QString &typ);
    QString rememberedFile() const { return m_file; }
    // Whether a picture is shown now, and whether one is still being decoded.
    bool showsPicture() const;
    bool isDecoding() const { return !m_running.isEmpty(); }

    QLabel *LEAD1 = nullptr;
    QLabel *LabelInfo = nullptr;
    QCheckBox *checkstretch = nullptr;

signals:
    // A decoded picture (or why there is none, for an unreadable file) is now shown for file.
    void pictureShown(const QString &file);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // QEvent::LanguageChange: the texts in the interface language now chosen.
    void changeEvent(QEvent *event) override;

private:
    struct Decode;
    void decoded(Decode *decode);

    QString m_file;
    QList<Decode *> m_running; // the newest last; the older ones are cancelled
};
