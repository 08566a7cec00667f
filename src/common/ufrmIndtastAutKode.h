#pragma once
#include <QDialog>
class QLabel;
class QLineEdit;
class QPushButton;

// Short code entry (offline authorisation code, export password). Callers may change the
// caption, Label1, edAutKode's maximum length and echo mode, then exec() and read edAutKode.
// Results: 1 "&Godkend" (default), 2 "&Afbryd" (also Escape and closing the window).
class TfrmIndtastAutKode : public QDialog {
    Q_OBJECT
public:
    explicit TfrmIndtastAutKode(QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *edAutKode;
    QPushButton *btnOK;
    QPushButton *btnFortryd;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
};
