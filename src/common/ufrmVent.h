#pragma once
#include <QDialog>
class QLabel;

// The wait box, shown without being modal while the UI thread is kept busy.
// Set TekstTilVisning, show() and call OPdater(); hide() when done.
class TfrmVent : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVent(QWidget *parent = nullptr);

    QString TekstTilVisning;
    QLabel *Label1;

    // Copies TekstTilVisning into Label1 and paints it now, without waiting for the event loop.
    void OPdater();

protected:
    void showEvent(QShowEvent *e) override;
};
