#pragma once
// Edits the extra receipt text of the receipt in progress ("Extra Bontext").
#include <QDialog>

class ReceiptStore;
class QPlainTextEdit;
class QPushButton;

class TfrmExtraBontext : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxLength = 400;

    explicit TfrmExtraBontext(ReceiptStore &store, QWidget *parent = nullptr);

    QPlainTextEdit *edEKSTRABONTEXT;
    QPushButton *btnGodkend; // stores the text for AktuelBonNr (EkstraBontekst), commits, result 1
    QPushButton *btnFortryd; // result 2

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void btnGodkendClick();
    ReceiptStore &m_store;
};
