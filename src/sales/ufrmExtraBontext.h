#pragma once
// Edits the extra receipt text of the receipt in progress ("Extra Bontext").
#include <QDialog>

struct AppContext;
class QPlainTextEdit;
class QPushButton;

class TfrmExtraBontext : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxLength = 400;

    explicit TfrmExtraBontext(AppContext &ctx, QWidget *parent = nullptr);

    // Set by the caller before exec(): the receipt and its current text (EkstraBontekst).
    int Bonnr = 0;
    QString EkstraBontekst;

    QPlainTextEdit *edEKSTRABONTEXT;
    QPushButton *btnGodkend; // stores the text (CmdUpdateExtraBontext), commits, result 1
    QPushButton *btnFortryd; // result 2

    // After result 1 EkstraBontekst holds the stored text.

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void btnGodkendClick();
    AppContext &m_ctx;
};
