#pragma once
// "Printeropsætning": the receipt printer, its type and the profile in force.
#include "printerprofile.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
struct AppContext;

class TfrmPrinterSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrinterSetup(AppContext &ctx, QWidget *parent = nullptr);
    ~TfrmPrinterSetup() override;

    QComboBox *cbBonprinter;
    QComboBox *cbPrinterType;
    QLineEdit *edFedOn, *edFedOff;
    QLineEdit *edBredOn, *edBredOff;
    QLineEdit *edKursivOn, *edKursivOff;
    QLineEdit *edInit, *edSideSkift;
    QLineEdit *ed17TegnTomme, *edStregKode;
    QSpinBox *edTegnLinie;
    QLineEdit *edPengeSkuffe;
    QPushButton *btnCancel;   // "&Fortryd"
    QPushButton *btnGodkend;  // "&Godkend"
    QPushButton *Button1;     // "&Hent Printerkoder"
    QPushButton *Button2;     // "Udskriv Ascii"
    QPushButton *btnVisSkaermprinter; // "&Vis skærmprinter" (the screen printer's receipts)

    bool Accepted() const { return m_accepted; }
    // The fields as a profile (the profile in force).
    PrinterProfile Profile() const;
    void SetProfile(const PrinterProfile &p);
    void LoadProfile();
    void SaveProfile();
    // Fills cbBonprinter again from the installed printers, keeping the chosen name.
    void RefreshPrinters();

public slots:
    void btnGodkendClick();
    void btnCancelClick();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;
    void reject() override;                  // the close box
    void keyPressEvent(QKeyEvent *e) override; // Escape is "&Fortryd"
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void syncState();
    AppContext &m_ctx;
    bool m_accepted = false;
    bool m_loading = false;
};

// Reads the printer choice (ReadPrinterChoice) and refreshes the setup dialog when it exists.
// True when the name is installed and the type is set; otherwise shows the setup dialog
// modally and gives false.
bool LoadPrinterChoice(AppContext &ctx, QWidget *parent = nullptr);
// Shows the printer setup modally, creating it first when it does not exist.
void ShowPrinterSetup(AppContext &ctx, QWidget *parent = nullptr);
// The screen printer's receipts ("Skærmprinter"), newest on top, drawn with the profile in force.
void ShowScreenPrinter(AppContext &ctx, QWidget *parent = nullptr);
