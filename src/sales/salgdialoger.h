#pragma once
// The dialogs a sale opens again and again. Each is made on first use, owned here, unless one
// was given (the main window shares some, a test puts its own).
#include "money.h"

#include <QString>
#include <memory>
#include <optional>

struct AppContext;
class ReceiptStore;
struct SaleState;
class QWidget;
class TfrmBekreft2;
class TfrmBetvej;
class TfrmBonDirekte;
class TfrmExtraBontext;
class TfrmGetVariants;

class SalgDialoger {
public:
    SalgDialoger(AppContext &ctx, ReceiptStore &store, QWidget *ejer);
    ~SalgDialoger();

    TfrmBetvej *Betvej = nullptr;
    TfrmBonDirekte *BonDirekte = nullptr;
    TfrmGetVariants *GetVariants = nullptr;
    TfrmExtraBontext *ExtraBontext = nullptr;

    TfrmBetvej &betvej();
    TfrmBonDirekte &bonDirekte();
    TfrmGetVariants &getVariants();
    TfrmExtraBontext &extraBontext();

    // The entered text of a TfrmGetVariants of `type`, or nullopt for "&Fortryd".
    std::optional<QString> variant(int type, const QString &prefill);
    // The red yes/no question.
    bool spoerg(const QString &tekst);
    // The two-line box with OK.
    void infoOK(const QString &linie1, const QString &linie2);
    // Prints the receipt (`type` 0), its copy (1) or the cancelled one (2); a printer fault is
    // shown and the sale goes on. The webshop code the printout reported.
    QString udskriv(int type, const SaleState &s, const QString &saleMode, Money belob);
    // The quantity and prices of line `linieNr`.
    void retLinie(int bonnr, const QString &linieNr);
    // Why an item needs a description.
    void varebeskrivelseInfo();

private:
    AppContext &m_ctx;
    ReceiptStore &m_store;
    QWidget *m_ejer;
    std::unique_ptr<TfrmBetvej> m_betvej;
    std::unique_ptr<TfrmBonDirekte> m_bonDirekte;
    std::unique_ptr<TfrmGetVariants> m_getVariants;
    std::unique_ptr<TfrmExtraBontext> m_extraBontext;
    std::unique_ptr<TfrmBekreft2> m_bekreft2;
};
