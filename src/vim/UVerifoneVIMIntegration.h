#pragma once
// The window of the VIM terminal: it shows its session (log-in and log-out, card payments,
// refunds and offline payments, the administrative functions), asks the clerk what the
// session asks, and places the program's window over its own. One instance lives from its
// creation by the main window until the terminal is closed or the run ends.
#include "vimsession.h"

#include <QDialog>
#include <functional>

struct AppContext;
class ReceiptStore;
class TfrmBonDirekte;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class TfrmVerifoneVIMIntegration : public QDialog {
    Q_OBJECT
public:
    // The printout prints the program's receipts; the store gives the receipt number of the
    // sale for the receipt file. Either may be null (nothing printed / receipt number 0).
    TfrmVerifoneVIMIntegration(AppContext &ctx, ReceiptStore *store, TfrmBonDirekte *printout,
                               QWidget *parent = nullptr);
    ~TfrmVerifoneVIMIntegration() override;

    // The session this window shows; the names below are its, as the main window, the sale
    // screen and the tests reach them.
    VimSession session;
    VimTiming &timing = session.timing;
    VimExchange &io = session.io;
    VimPaymentEngine &engine = session.engine;
    KortNavnTabel &KortNavne = session.KortNavne;
    QString &DDB_Folder = io.DDB_Folder;
    QString &DDB_commandlineSplit = session.DDB_commandlineSplit, &DDB_password = session.DDB_password;
    int &DDB_PaymentMethod = session.DDB_PaymentMethod;
    bool &DDB_DoTimer = session.DDB_DoTimer;
    bool &DDB_TerminalConnected = session.DDB_TerminalConnected;
    bool &DDB_SystemInOfflineMode = session.DDB_SystemInOfflineMode;
    bool &DDB_FromStartUp = session.DDB_FromStartUp;
    bool &DDB_PaymentDoneOK = session.DDB_PaymentDoneOK;
    QString &DDB_CardUsed = session.DDB_CardUsed, &DDB_CardnameUsed = session.DDB_CardnameUsed,
            &DDB_CardNumber = session.DDB_CardNumber, &DB_PaymentmethodToUse = session.DB_PaymentmethodToUse;
    int &trReceiptNumber = session.trReceiptNumber;
    Money &trAmount = session.trAmount;
    VimTerminalInfo &DDB_FromOpen = session.DDB_FromOpen;

    // The clerk's buttons, forwarded to the session.
    bool DoSendCommand(const QString &line, const QString &shown = QString()) { return session.sendCommand(line, shown); }
    void DoAdminCommand(const QString &word, const QString &successText) { session.adminCommand(word, successText); }
    void DoSendFormPos();
    void DoPrintReceipt() { session.printReceipt(); }
    void DoShowCaption();
    void DoShowCardNamesNumbers();
    bool mayClose() const { return session.mayClose(); }
    bool settleLateAnswer() { return session.settleLateAnswer(); }
    static QString unknownText(int receipt, const QString &why) { return VimSession::unknownText(receipt, why); }
    // The actions of "Åben terminal" and "Luk terminal".
    void openClicked();
    void closeClicked();

    // Messages shown in message boxes go here when set (tests), else to a message box.
    std::function<void(const QString &)> showMessage;
    // The signature question; 1 = "&Ja". Empty: the run's signature confirmation.
    std::function<int()> askSignature;

    // Controls (member name = objectName).
    QLabel *lblResult, *lblStatus, *lblCommand;
    QLineEdit *edAmount;
    QLabel *pnlVIM;
    QPlainTextEdit *mmoReceiptWithoutCodes, *mmoReceiptWithCodes;
    QPushButton *btnPayment, *btnPaymentOffline, *btnUdbetaling;
    QPushButton *btnXRapport, *btnZRapport, *btnAfstemning, *btnIndstillinger, *btnHentIndstillinger,
        *btnResetInput, *btnSidsteKvittering, *btnSendOffline, *btnOfflineMode;
    QPushButton *btnOpen, *btnClose, *btnSetPosition, *btnUdskriv, *btnAfbryd, *btnHide;
    QLineEdit *edTop, *edLeft;
    QCheckBox *cbLogPosition;
    QLabel *lblOffline;
    QTimer *tiStart;    // the automatic payment start

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

public slots:
    void done(int r) override;

private:
    void buildUi();
    void connectView();
    void disableButtons();
    void enableButtons();
    void autoStart();
    void message(const QString &text);
    void terminalInfo(const QString &caption, const QString &heading, const QStringList &lines, int textSize);
    int confirmSignature();
    void offlineModeClicked();
    void settingsClicked();
    void zReportClicked();
    void paymentClicked(VimSession::Variant v);
    void placeOnShow();
    void saveWindowKeys();
    void positionChanged();
    QPoint programPosition() const;

    AppContext &m_ctx;
    TfrmBonDirekte *m_printout;
    QList<QPushButton *> m_admin, m_paymentButtons, m_other;
    bool m_placing = false;
    QTimer *m_posTimer = nullptr;
};
