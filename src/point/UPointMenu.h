#pragma once
// The terminal's menu: up to ten lines to choose from, the suggested one in bold green, and a
// progress bar of the driver's time-out. Set the four fields, exec(), read ReturValg
// (the chosen line 1-10, or -2 when the time-out ran out). Digits 1-9 and 0 (line 10) choose too.
#include <QDialog>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TfrmPointMenu : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPointMenu(QWidget *parent = nullptr);

    int lMenuLinieAntal = 0;
    QStringList lMenuLinier;   // ten lines
    int lMenuTimeOut = 120000; // milliseconds
    int lMenuSugg = 1;
    int ReturValg = 0;

    QLabel *lblOverskrift;
    QList<QPushButton *> knapper; // tags 1-10
    QProgressBar *pBar;
    QTimer *tiSekund;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void vaelg(int n);
    void tiSekundTimer();
};
