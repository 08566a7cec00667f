#pragma once
// The receipt lookup "Spørg på Bon": every registered and cancelled receipt, its lines,
// totals, payments and refunds, and the reprint.
#include <QDialog>
#include <functional>

struct AppContext;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TfrmSporgPaaBon : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSporgPaaBon(AppContext &ctx, QWidget *parent = nullptr);

    QGroupBox *grpBons;          // "Tilgængelige bonner"
    QTableWidget *GrBons;        // Bonnr, Dato/Tid, Bon Total
    QGroupBox *grpBondata;       // "Bondata"
    QLabel *lblbonnr;
    QLabel *lbleksptype;
    QTableWidget *GrBonDetail;   // Varetekst, Antal, Pris
    QTableWidget *GrBetalRetur;  // the summary: totals, payments, refunds
    QLineEdit *edBonNr;
    QPushButton *btnFindBon;     // "&Find og hent bon"
    QPushButton *btnDanBon;      // "&Genudskriv bon"
    QPushButton *btnHentSidste;  // "&Hent sidste bon"
    QAction *mnuHentSidste, *mnuGenudskriv, *mnuAfslut;

    // Reprints a registered receipt as a normal receipt; TfrmBonDirekte2 by default.
    std::function<void(int bonnr)> reprint;
    std::function<void(const QString &)> showMessage;

    int MaxBonNr() const { return m_maxBonNr; }
    QString MaxBonNrText() const { return m_maxBonNrText; }
    // The receipt shown last; 0 before any was shown.
    int ShownBonNr() const { return m_shownBonNr; }

    // Fills the list from QGetBons; the first row is selected, no receipt is shown yet.
    void LoadBons();
    void ShowBon(int bonnr);

public slots:
    void btnDanBonClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    AppContext &m_ctx;
    int m_maxBonNr = 0;
    QString m_maxBonNrText;
    int m_shownBonNr = 0;
    bool m_loading = false;
};
