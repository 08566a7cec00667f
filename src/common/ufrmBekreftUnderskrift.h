#pragma once
#include <QDialog>
#include <functional>
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The clerk's check of a customer's signature, created once and reused by the card payments.
// Set pnlBekreft's text and colour, BtnJaNej and TimeOut, then exec().
// Results: 1 "&Ja" (signature accepted), 2 "&Nej".
class TfrmBekreftUnderskrift : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBekreftUnderskrift(QWidget *parent = nullptr);

    QLabel *pnlBekreft;
    QPushButton *btnJA;
    QPushButton *btnNej;
    QProgressBar *pBar;
    QLabel *lblTid;
    QTimer *tiFront;   // 500 ms: keeps the window in front
    QTimer *tiSekund;  // 1 s: progress and the terminal's answer
    QTimer *tiTimeOut; // once, after TimeOut

    // True: "&Nej" is the default and time-out answer, otherwise "&Ja".
    bool BtnJaNej = false;
    // Milliseconds; 0 = no time-out.
    int TimeOut = 0;

    // Reads the terminal's answer code once a second while the question is open; 1 means the
    // terminal declined meanwhile: the question is answered "&Nej" and terminalDeclined runs.
    // Empty for a terminal that cannot decline on its own.
    std::function<int()> readAnswerCode;
    std::function<void()> terminalDeclined;
    // When set, the time-out answers only while this holds (the payment dialog is showing);
    // otherwise the question waits for the clerk.
    std::function<bool()> timeOutApplies;

    void setQuestionColour(const QColor &c);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void tiSekundTimer();
    void tiTimeOutTimer();
    void bringToFront();
    QPushButton *defaultButton() const;
};
