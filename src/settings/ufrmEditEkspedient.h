#pragma once
#include <QDialog>
class QLineEdit;
class QPushButton;
struct AppContext;

// The clerk editor. EditID 0 makes a new clerk; FromWhere 0 = opened by the start-up,
// 1 = from the main window. Results: 1 saved, 2 cancelled.
class TfrmEditEkspedient : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditEkspedient(AppContext &ctx, QWidget *parent = nullptr);

    int EditID = 0;
    int FromWhere = 1;

    QLineEdit *edKortNummer;
    QLineEdit *edNavn;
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
    void saveExisting();
    void saveNew();
    AppContext &m_ctx;
};
