#pragma once
// The printer choice and the profile in force for the run, reachable from every printout
// through AppContext::printer.
#include "printerprofile.h"

#include <QPointer>
#include <QString>
#include <memory>

struct AppContext;
class PrintBackend;
class QDialog;
class QWidget;

struct PrinterState {
    QString BonprinterNavn;  // "Printer" "BonprinterNavn"
    QString BonprinterType;  // "Printer" "BonprinterType"
    // The profile in force: the setup dialog's fields when it exists (it keeps this copy
    // up to date), otherwise the stored profile of BonprinterType.
    PrinterProfile profile;
    std::shared_ptr<PrintBackend> backend;   // SystemPrintBackend unless a test installs one
    // The long-lived setup dialog (a TfrmPrinterSetup of kprinterui), once created; held as a
    // plain dialog so that the state never calls up into the dialogs.
    QPointer<QDialog> setup;
    std::unique_ptr<QDialog> ownedSetup;     // when ShowPrinterSetup had to create it
    ~PrinterState();
};

// The run's printer state; created on first use with the CUPS + screen printer backend.
PrinterState &printerState(AppContext &ctx);
// Replaces the backend (tests); returns it for convenience.
template <class B> std::shared_ptr<B> installPrintBackend(AppContext &ctx, std::shared_ptr<B> b)
{
    printerState(ctx).backend = b;
    return b;
}

// ConfigFolder + "/OfflinePrinters.ini".
QString OfflinePrintersIniPath(const AppContext &ctx);

// 1-based position of `name` among the installed printers (exact, case-sensitive); 0 when absent.
int PrinterIndexByName(AppContext &ctx, const QString &name);
// BonprinterNavn when installed, otherwise the default printer.
QString SelectedPrinterName(AppContext &ctx);
// Reads "Printer" "BonprinterNavn"/"BonprinterType"; without a setup dialog also the stored
// profile of the type (the dialog, when it exists, keeps the profile itself).
// LoadPrinterChoice (ufrmPrinterSetup.h) adds the dialog.
void ReadPrinterChoice(AppContext &ctx);
// The chosen printer is installed and its type is set.
bool PrinterChoiceComplete(AppContext &ctx);
// Kicks the cash drawer ("Kolvani Åbne pengeskuffe") and writes its LogPengeSkuffe row.
// A printer failure shows "Fejl under åbning af printer. Kontroller opsætning !" in a message box
// and writes no row; a failure of the log row is ignored. Never throws.
void OpenCashDrawer(AppContext &ctx, const QString &ekspNr, const QString &ekspNavn,
                    QWidget *parent = nullptr);
