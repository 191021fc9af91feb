#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The please-wait window while pictures are converted: progress and a cancel button. It only
// shows what the running job reports.
class frmBildkonvertierer : public QWidget
{
    Q_OBJECT
public:
    explicit frmBildkonvertierer(QWidget *parent = nullptr);
    void setProgress(int done, int total);

    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *cbabbrechen = nullptr;

signals:
    void cancelRequested();
};
