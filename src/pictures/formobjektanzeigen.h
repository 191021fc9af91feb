#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

// The preview window beside the picture-import window, above other windows: it shows the
// picture last clicked (or just turned), decoded at the size of its view.
class formobjektanzeigen : public QWidget
{
    Q_OBJECT
public:
    explicit formobjektanzeigen(QWidget *parent = nullptr);

    // Shows datei (a full path; empty: the remembered file again). typ "Bitmap": the caller knows
    // it is a picture; else the extension decides. A file that cannot be read shows nothing.
    void anzeigen(const QString &datei, const QString &typ);
    QString rememberedFile() const { return m_file; }
    // Whether a picture is shown now.
    bool showsPicture() const;

    QLabel *LEAD1 = nullptr;
    QLabel *LabelInfo = nullptr;
    QCheckBox *checkstretch = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_file;
};
