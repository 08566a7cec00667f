#pragma once
#include <QDialog>
class QLineEdit;
class QPushButton;
struct AppContext;

// The department editor for the one store row. EditID 0 inserts a new row; otherwise the
// first row is read on show and updated. FromWhere as for the clerk editor (set to 1 after
// an insert). Results: 1 saved, 2 cancelled.
class TfrmEditAfd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditAfd(AppContext &ctx, QWidget *parent = nullptr);

    int EditID = 0;
    int FromWhere = 1;

    QLineEdit *edAFDELINGSNUMMER;
    QLineEdit *edNavn;
    QLineEdit *edAdresse1;
    QLineEdit *edAdresse2;
    QLineEdit *edAdresse3;
    QLineEdit *edPOSTBY;
    QLineEdit *edTelefon;
    QLineEdit *edCVRNUMMER;
    QLineEdit *edSENUMMER;
    QLineEdit *edKasseNummer;
    QPushButton *btnGodkend;
    QPushButton *btnCancel;

public slots:
    void reject() override;
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void btnGodkendClick();
    void btnCancelClick();
    AppContext &m_ctx;
};
