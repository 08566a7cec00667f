#pragma once
#include <QDialog>
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The information window for longer texts. Created for one use: set caption, heading
// (pnlOverskrift), lines (Memo1), optionally the buttons/check box shown and VKnap; exec().
// Results: 1 "&Fortsæt", 2 "&Afbryd" (also Escape and closing the window).
class TfrmInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget *parent = nullptr);

    QLabel *pnlOverskrift;
    QPlainTextEdit *Memo1;
    QPushButton *btnOK;
    QPushButton *btnFortryd;
    QCheckBox *cbVisIkkeIgen;
    // Non-zero: "&Afbryd" gets the focus on show, otherwise "&Fortsæt".
    int VKnap = 0;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
};
