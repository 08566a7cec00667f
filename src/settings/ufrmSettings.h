#pragma once
#include <QDialog>
#include <QHash>
#include <array>
#include <functional>
class NumberEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
struct AppContext;

// The sales settings ("Indstillinger for Salg"), created once at program start. Its creation
// loads all in-memory settings into AppContext::settings when the start-up succeeded; other
// windows read them there. Results: 1 saved, 2 "&Fortryd".
class TfrmSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSettings(AppContext &ctx, QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QPushButton *btnGodkend;
    QPushButton *btnCancel;

    // "Standard"
    QSpinBox *edNextBonnr;
    QSpinBox *edHiddenBonnr; // the smallest allowed next receipt number
    QCheckBox *cbUDSKRIVDOBBELTBON;
    QCheckBox *cbUDSKRIVANNULERETBON;
    QCheckBox *cbDobbBonGavekort;
    QCheckBox *cbDobbBonTilg;
    NumberEdit *edMomsSats;
    QCheckBox *cbBENYTDKKOFFLINE;
    QCheckBox *cbStopiKode;
    QCheckBox *cbStregKoderIBonData;
    QCheckBox *cbElektroniskGV;
    QCheckBox *cbKolvaniElektroniskGV;
    QSpinBox *edElekGVLaengde;
    QCheckBox *cbAlmindeligeGavekort;
    QLabel *lblCurrencyToTerminal; // double-click enables cbCurrencyToTerminal
    QComboBox *cbCurrencyToTerminal;

    // "Valuta": index 0..3 is currency 1..4
    std::array<QCheckBox *, 4> cbBenytAltValuta;   // cbBENYTALTVALUTA, cbBENYTALTVALUTA1, ...
    std::array<QLineEdit *, 4> edAltValutaNavnN;   // edAltValutaNavn, edAltValutaNavn1, ...
    std::array<NumberEdit *, 4> edAltValutaKursN;  // edALTVALUTAKURS, edALTVALUTAKURS1, ...

    // "Standard Tekster"
    QPlainTextEdit *edSTDBONTEXT;
    QComboBox *cbStdText;
    std::array<QLineEdit *, 10> stdvare;           // stdvare1 .. stdvare10

    // "CleanCash"
    QLineEdit *edRegNumber;
    QLineEdit *edCOMport;
    QLineEdit *edBAUDRate;
    QLineEdit *edFlow;
    QLineEdit *edOptions;
    QLineEdit *edUnderAfdeling; // hidden: KASSENUMMER
    QLineEdit *edAfdeling;      // hidden: AFDELINGSNUMMER
    QPushButton *BitBtn1;       // "Test "

    // Opens the CleanCash test console; set by the program.
    std::function<void(QWidget *parent)> openCleanCashTest;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormCreate();
    void refillFromMemory();
    void readNextBonNr();
    void btnGodkendClick();
    QString validate();
    bool save();
    void upTo(QWidget *target);

    AppContext &m_ctx;
    QHash<QObject *, QWidget *> m_upTarget;
};
