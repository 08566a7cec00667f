#pragma once
// The service window for trying the control unit by hand, on the unit object the sale uses.
// It changes neither CC_Ready nor the CLEANCASH log.
#include <QDialog>

class ICommunication;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What the console starts with: the CleanCash fields of the sales settings and the till number.
struct TestCleanCashDefaults {
    QString port, baud, flow, options, regNumber, posId;
};

class TfrmTestCleanCash : public QDialog {
    Q_OBJECT
public:
    TfrmTestCleanCash(ICommunication &unit, TestCleanCashDefaults defaults, QWidget *parent = nullptr);

    QGroupBox *grpSettings, *grpAmount, *grpOutput;
    QLineEdit *edCOMPort, *edBaud, *edFlow, *edOptions, *edRegNumber, *edPosId, *edAmount, *edReciept;
    QPushButton *btnOpen, *btnClose, *btnRegisterPos, *BitBtn1, *BitBtn3, *btnStartRec, *BitBtn2;
    QPlainTextEdit *mmoInfo, *mmoResult;

    void Open();
    void Close();
    void RegisterPos();
    void CheckStatus();
    void Information();
    void StartReceipt();
    void Receipt();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void info(const QString &line);
    void errorBlock(int code, const QString &codeText, const QString &extra = {});
    void raised(const QString &text);
    ICommunication &m_unit;
    TestCleanCashDefaults m_defaults;
};
