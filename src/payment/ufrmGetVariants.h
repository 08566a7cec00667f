#pragma once
// Asks for one identifying text: credit voucher, gift card, card type or debtor number.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmGetVariants : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGetVariants(QWidget *parent = nullptr);

    // 1 "Tilgodeseddel", 2 "Gavekort", 3 "Kortbetaling", 4 "Debitorbetaling"; set before exec().
    int VariantsType = 1;

    QLabel *lblvarName;
    QLineEdit *edVarName;     // pre-filled by the caller, read back after result 1
    QPushButton *btnGodkend;  // result 1
    QPushButton *btnFortryd;  // result 2, Escape

    // The entered text, trimmed.
    QString Text() const;
    // Sets VariantsType and the pre-filled text, shows the dialog; true for result 1.
    bool Ask(int variantsType, const QString &prefill = {});

    // The texts of one VariantsType (caption, label, message when empty).
    static QString CaptionFor(int type);
    static QString LabelFor(int type);
    static QString EmptyMessageFor(int type);

    void done(int r) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    bool m_cancelled = false;
};
