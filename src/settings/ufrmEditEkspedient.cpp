#include "ufrmEditEkspedient.h"
#include "appcontext.h"
#include "focushighlight.h"
#include "ufrmShared.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
void showMsg(QWidget *parent, const QString &text) { QMessageBox::information(parent, QString(), text); }
}

TfrmEditEkspedient::TfrmEditEkspedient(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmEditEkspedient"));
    setWindowTitle(QStringLiteral("Redigering af Ekspedient"));
    edKortNummer = new QLineEdit(this);
    edKortNummer->setObjectName(QStringLiteral("edKortNummer"));
    edKortNummer->setMaxLength(5);
    edNavn = new QLineEdit(this);
    edNavn->setObjectName(QStringLiteral("edNavn"));
    edNavn->setMaxLength(30);
    btnGodkend = new QPushButton(QStringLiteral("&Godkend"), this);
    btnGodkend->setObjectName(QStringLiteral("btnGodkend"));
    btnCancel = new QPushButton(QStringLiteral("&Fortryd"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Kortnummer"), edKortNummer);
    form->addRow(QStringLiteral("Navn"), edNavn);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnGodkend);
    buttons->addWidget(btnCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    setMinimumWidth(360);
    setTabOrder(edKortNummer, edNavn);
    setTabOrder(edNavn, btnGodkend);
    setTabOrder(btnGodkend, btnCancel);

    FocusHighlighter::install(this);
    FocusHighlighter::enterMovesOn(edKortNummer);
    FocusHighlighter::enterMovesOn(edNavn); // the next control is "&Godkend"
    connect(btnGodkend, &QPushButton::clicked, this, &TfrmEditEkspedient::btnGodkendClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditEkspedient::btnCancelClick);
}

void TfrmEditEkspedient::showEvent(QShowEvent *e)
{
    centreOnScreen(this);
    QDialog::showEvent(e);
    if (EditID != 0) {
        edKortNummer->setEnabled(false);
        edNavn->setFocus(Qt::OtherFocusReason);
        edNavn->selectAll();
    } else {
        edKortNummer->setEnabled(true);
        edKortNummer->setFocus(Qt::OtherFocusReason);
    }
}

void TfrmEditEkspedient::reject() { btnCancelClick(); }

void TfrmEditEkspedient::btnCancelClick()
{
    m_ctx.SetupCancelled = true;
    done(2);
}

void TfrmEditEkspedient::done(int r)
{
    // In start-up mode every close tells the start-up to stop asking.
    if (FromWhere == 0)
        m_ctx.SetupCancelled = true;
    QDialog::done(r);
}

void TfrmEditEkspedient::btnGodkendClick()
{
    if (EditID != 0)
        saveExisting();
    else
        saveNew();
}

void TfrmEditEkspedient::saveExisting()
{
    const QString navn = edNavn->text().trimmed();
    if (navn.isEmpty()) {
        showMsg(this, QStringLiteral("Feltet Navn skal udfyldes\r\n"));
        return;
    }
    auto &dm = m_ctx.dm;
    try {
        dm.trDefault.startIfInactive();
        dm.CmdUpdateEksp.setParam(QStringLiteral("P1"), navn);
        dm.CmdUpdateEksp.setParam(QStringLiteral("P2"), EditID);
        dm.CmdUpdateEksp.exec();
        dm.trDefault.commit();
    } catch (const std::exception &) {
        dm.trDefault.rollbackQuietly();
        showMsg(this, QStringLiteral("Fejl under Opdatering af Ekspedient"));
        return;
    }
    done(1);
}

void TfrmEditEkspedient::saveNew()
{
    const QString nummer = edKortNummer->text().trimmed();
    const QString navn = edNavn->text().trimmed();
    bool isInt = false;
    const int nummerInt = nummer.toInt(&isInt, 10);
    QString msg;
    if (nummer.isEmpty())
        msg = QStringLiteral("Feltet Kortnummer skal udfyldes\r\n");
    else if (!isInt)
        msg = QStringLiteral("Feltet Kortnummer skal udfyldes korrekt med et tal\r\n");
    else if (nummerInt <= 0)
        msg = QStringLiteral("Feltet Kortnummer skal være et tal større end 0\r\n");
    else if (navn.isEmpty())
        msg = QStringLiteral("Feltet Navn skal udfyldes\r\n");
    if (!msg.isEmpty()) {
        showMsg(this, msg);
        return;
    }
    auto &dm = m_ctx.dm;
    try {
        dm.trDefault.startIfInactive();
        dm.QCheckEksp.setParam(QStringLiteral("P1"), EditID);
        dm.QCheckEksp.setParam(QStringLiteral("P2"), nummerInt);
        dm.QCheckEksp.open();
        const int taken = dm.QCheckEksp.eof() ? 0 : dm.QCheckEksp.field(0).asInteger();
        dm.QCheckEksp.close();
        if (taken > 0) {
            dm.trDefault.commitIfActive();
            showMsg(this, QStringLiteral("Kortnummeret ") + nummer + QStringLiteral(" er allerede brugt\r\n"));
            return;
        }
        dm.CmdInsertEksp.setParam(QStringLiteral("P1"), nummer);
        dm.CmdInsertEksp.setParam(QStringLiteral("P2"), navn);
        dm.CmdInsertEksp.setParam(QStringLiteral("P3"), nummerInt);
        dm.CmdInsertEksp.exec();
        dm.trDefault.commit();
    } catch (const std::exception &) {
        dm.QCheckEksp.close();
        dm.trDefault.rollbackQuietly();
        showMsg(this, QStringLiteral("Fejl under Oprettelse af Ekspedient"));
        return;
    }
    done(1);
}
