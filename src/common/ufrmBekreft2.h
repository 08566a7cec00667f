#pragma once
#include <QDialog>
#include <functional>
class QLabel;
class QPushButton;
class QTimer;

// The yes/no question, created once and reused. Set the caption, pnlBekreft's text and
// colour, BtnJaNej and TimeOut, then exec(). Results: 1 "&Ja", 2 "&Nej".
class TfrmBekreft2 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBekreft2(QWidget *parent = nullptr);

    QLabel *pnlBekreft;
    QPushButton *btnJA;
    QPushButton *btnNej;
    // True: "&Nej" is the default answer, otherwise "&Ja".
    bool BtnJaNej = false;
    // Milliseconds; 0 = no time-out.
    int TimeOut = 0;
    QTimer *tiTImeOut;
    QTimer *tiFront;

    // Sets the question's text colour (red for the system's own questions).
    void setQuestionColour(const QColor &c);

    // True when the Point card payment dialog exists and is showing. Only then does a
    // time-out give the default answer; otherwise the question waits for the user.
    // Set by the card payment; empty means no such dialog.
    static std::function<bool()> cardPaymentDialogShowing;

public slots:
    void reject() override;

protected:
    // Whether a time-out answers now; otherwise the question waits for the user.
    virtual bool timeOutAnswers() const;
    QPushButton *defaultButton() const { return BtnJaNej ? btnNej : btnJA; }
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

    void bringToFront();

private:
    void tiTImeOutTimer();
};
