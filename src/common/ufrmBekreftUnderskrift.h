#pragma once
#include "ufrmBekreft2.h"
class QProgressBar;

// The clerk's check of a customer's signature, created once and reused by the card payments:
// the yes/no question with a progress bar of the time-out, that the terminal can also answer.
// Set pnlBekreft's text and colour, BtnJaNej and TimeOut, then exec().
// Results: 1 "&Ja" (signature accepted), 2 "&Nej".
class TfrmBekreftUnderskrift : public TfrmBekreft2 {
    Q_OBJECT
public:
    explicit TfrmBekreftUnderskrift(QWidget *parent = nullptr);

    QProgressBar *pBar;
    QLabel *lblTid;
    QTimer *tiSekund; // 1 s: progress and the terminal's answer

    // Reads the terminal's answer code once a second while the question is open; 1 means the
    // terminal declined meanwhile: the question is answered "&Nej" and terminalDeclined runs.
    // Empty for a terminal that cannot decline on its own.
    std::function<int()> readAnswerCode;
    std::function<void()> terminalDeclined;
    // When set, the time-out answers only while this holds (the payment dialog is showing);
    // when empty, the time-out always answers.
    std::function<bool()> timeOutApplies;

protected:
    bool timeOutAnswers() const override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void tiSekundTimer();
};
