#pragma once
// The VIM settings: the communication folder and whether the program's receipts are printed.
#include <QDialog>
#include <functional>

struct AppContext;
class QCheckBox;
class QLineEdit;
class QPushButton;

class TfrmVerifoneVIMIntegrationSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVerifoneVIMIntegrationSettings(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *edFolder;        // "Kommunikationsfolder"
    QPushButton *btnFolder;     // "*": the folder picker
    QCheckBox *cbAlwaysPrint;
    QPushButton *btnVisKortnavne;
    QPushButton *btnGodkend;
    // "Vis kortnavne og kortnumre".
    std::function<void()> showCardNames;
    // The folder picker (tests replace it); gives the chosen folder or an empty text.
    std::function<QString(const QString &start)> pickFolder;

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    AppContext &m_ctx;
};
