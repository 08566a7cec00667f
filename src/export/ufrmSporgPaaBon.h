#pragma once
// The receipt lookup "Spørg på Bon": every registered and cancelled receipt, its lines,
// totals, payments and refunds, and the reprint.
#include <QDialog>
#include <QSet>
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

    // Fills the list with the first page of QGetBons (each time the window is shown); the first
    // row is selected, no receipt is shown yet. Further pages follow as the list is scrolled to its end, by mouse or keyboard.
    void LoadBons();
    // Appends the next page; false when every receipt is listed already (or on an error).
    bool FetchMoreBons();
    bool AllBonsListed() const { return m_allListed; }
    // Receipts read per page: enough to fill a tall list, few enough to open at once at any size.
    int PageSize = 200;
    void ShowBon(int bonnr);

    void setVisible(bool visible) override;

public slots:
    void btnDanBonClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // Reads on while the listed rows do not fill the list (no scroll bar to reach the end with).
    void fillView();
    AppContext &m_ctx;
    int m_maxBonNr = 0;
    QString m_maxBonNrText;
    int m_shownBonNr = 0;
    bool m_loading = false;
    // Where the next page starts: receipt numbers up to m_boundBonnr, skipping the heads already
    // listed with that very number (a number given twice must not hide or repeat a receipt).
    bool m_allListed = true;
    int m_boundBonnr = 0;
    QSet<int> m_idsAtBound;
    QString m_dateFormat;
};
