#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QWidget>

class QCheckBox;
class QLabel;

// The preview window beside the picture-import window, above other windows: it shows the
// picture last clicked (or just turned), decoded at the size of its view on a worker thread,
// so even a huge picture never holds up the import window. One decode runs at a time; a newer
// request replaces one that waits, and the result of an older one is dropped.
class formobjektanzeigen : public QWidget
{
    Q_OBJECT
public:
    explicit formobjektanzeigen(QWidget *parent = nullptr);

    // Shows datei (a full path; empty: the remembered file again). typ "Bitmap": the caller knows
    // it is a picture; else the extension decides. Returns at once; the picture follows when it
    // is decoded. A file that cannot be read shows nothing.
    void anzeigen(const QString &datei, const QString &typ);
    QString rememberedFile() const { return m_file; }
    // Whether a picture is shown now, and whether one is still being decoded.
    bool showsPicture() const;
    bool isDecoding() const { return m_decoding || m_waiting; }

    QLabel *LEAD1 = nullptr;
    QLabel *LabelInfo = nullptr;
    QCheckBox *checkstretch = nullptr;

signals:
    // A decoded picture (or nothing, for an unreadable file) is now shown for file.
    void pictureShown(const QString &file);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Request
    {
        QString file;
        QSize view;
        bool stretch = false;
        quint64 generation = 0;
    };
    void startDecode();
    void decoded();

    QString m_file;
    quint64 m_generation = 0; // bumped by every request; a result of an older one is dropped
    Request m_next; // the newest request not yet started
    bool m_waiting = false;
    bool m_decoding = false; // until its result has been taken on this thread
    Request m_running;
    QFutureWatcher<QImage> m_watcher;
};
