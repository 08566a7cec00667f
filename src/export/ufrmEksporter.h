#pragma once
// The export dialog "Eksporter": which transactions, the folder, the progress.
#include "exportformat.h"

#include <QDialog>
#include <functional>
#include <optional>

struct AppContext;
class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class TfrmEksporter : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEksporter(AppContext &ctx, QWidget *parent = nullptr);

    QPushButton *btnCancel;   // "&Luk"
    QPushButton *btnOverfor;  // "&Eksporter"
    QGroupBox *rgTransTyper;  // "Hvilke transaktioner"
    QRadioButton *rbChoice[4];
    QDateEdit *dtAlleTransFra, *dtAlleTransTil; // choice 0
    QDateEdit *dtTransFra, *dtTransTil;         // choice 1
    QLineEdit *Edit1;         // the export folder
    QPushButton *btnGennemse; // "Gennemse"
    QPushButton *Button1;     // "Gem som standard bibliotek"
    QLabel *lblAntal;
    QProgressBar *pbAntal;

    int ItemIndex() const;
    void SetItemIndex(int i);

    // Asks for the export password; nullopt when cancelled. The code entry dialog by default.
    std::function<std::optional<QString>()> askPassword;
    // Chooses a folder ("Vis"); empty when cancelled. A folder dialog by default.
    std::function<QString(const QString &start)> chooseFolder;
    // Shows a message; a message box by default.
    std::function<void(const QString &)> showMessage;
    // Test seam handed to the exporter (see TransExporter::afterStep).
    std::function<void(const char *)> afterStep;

public slots:
    void btnOverforClick();
    void btnGennemseClick();
    void Button1Click();
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void choiceChanged(int id, bool checked);
    void setInputsEnabled(bool on);
    AppContext &m_ctx;
    QButtonGroup *m_group;
    bool m_guarded = false;   // set once the dialog is shown
    bool m_reverting = false;
};
