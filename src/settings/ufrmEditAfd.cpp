#include "ufrmEditAfd.h"
#include "appcontext.h"
#include "focushighlight.h"
#include "ufrmShared.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
void showMsg(QWidget *parent, const QString &text) { QMessageBox::information(parent, QString(), text); }
}

TfrmEditAfd::TfrmEditAfd(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmEditAfd"));
    setWindowTitle(QStringLiteral("Redigering af afdelingsoplysninger"));
    auto *form = new QFormLayout;
    auto field = [&](QLineEdit *&ed, const char *name, const QString &label, int maxLen) {
        ed = new QLineEdit(this);
        ed->setObjectName(QString::fromLatin1(name));
        ed->setMaxLength(maxLen);
        form->addRow(label, ed); // the label's buddy makes "&&" show one ampersand
    };
    field(edAFDELINGSNUMMER, "edAFDELINGSNUMMER", QStringLiteral("Afdelingsnummer:"), 5);
    field(edNavn, "edNavn", QStringLiteral("Navn:"), 50);
    field(edAdresse1, "edAdresse1", QStringLiteral("Adresse 1:"), 50);
    field(edAdresse2, "edAdresse2", QStringLiteral("Adresse 2:"), 50);
    field(edAdresse3, "edAdresse3", QStringLiteral("Adresse 3:"), 50);
    field(edPOSTBY, "edPOSTBY", QStringLiteral("Postnummer && By:"), 50);
    field(edTelefon, "edTelefon", QStringLiteral("Telefon:"), 20);
    field(edCVRNUMMER, "edCVRNUMMER", QStringLiteral("CVR Nummer:"), 50);
    field(edSENUMMER, "edSENUMMER", QStringLiteral("SE Nummer:"), 50);
    field(edKasseNummer, "edKasseNummer", QStringLiteral("Kassenummer"), 3);
    btnGodkend = new QPushButton(QStringLiteral("&Godkend"), this);
    btnGodkend->setObjectName(QStringLiteral("btnGodkend"));
    btnCancel = new QPushButton(QStringLiteral("&Fortryd"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnGodkend);
    buttons->addWidget(btnCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    setMinimumWidth(460);

    const QList<QLineEdit *> order = {edAFDELINGSNUMMER, edNavn,     edAdresse1,  edAdresse2, edAdresse3,
                                      edPOSTBY,          edTelefon,  edCVRNUMMER, edKasseNummer, edSENUMMER};
    // The till number sits before the SE number in the tab order, so that Enter in
    // "SE Nummer:" (the last field) lands on "&Godkend".
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    setTabOrder(edSENUMMER, btnGodkend);
    setTabOrder(btnGodkend, btnCancel);
    FocusHighlighter::install(this);
    for (QLineEdit *ed : order)
        FocusHighlighter::enterMovesOn(ed);
    connect(btnGodkend, &QPushButton::clicked, this, &TfrmEditAfd::btnGodkendClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditAfd::btnCancelClick);
}

void TfrmEditAfd::showEvent(QShowEvent *e)
{
    // A window restored from minimised gets a spontaneous show: the row is not read over what was typed.
    if (e->spontaneous()) {
        QDialog::showEvent(e);
        return;
    }
    centreOnScreen(this);
    QDialog::showEvent(e);
    if (EditID != 0) {
        auto &dm = m_ctx.dm;
        try {
            dm.QAfd.open();
            if (!dm.QAfd.eof()) {
                EditID = dm.QAfd.field(QStringLiteral("ID")).asInteger();
                auto col = [&](const char *c) { return dm.QAfd.field(QString::fromLatin1(c)).asString(); };
                edAFDELINGSNUMMER->setText(col("AFDELINGSNUMMER"));
                edNavn->setText(col("NAVN"));
                edAdresse1->setText(col("ADRESSE1"));
                edAdresse2->setText(col("ADRESSE2"));
                edAdresse3->setText(col("ADRESSE3"));
                edPOSTBY->setText(col("POSTBY"));
                edTelefon->setText(col("TELEFON"));
                edCVRNUMMER->setText(col("CVRNUMMER"));
                edSENUMMER->setText(col("SENUMMER"));
                edKasseNummer->setText(col("KASSENUMMER"));
            } else {
                // No row to edit: saving makes it, rather than updating nothing.
                EditID = 0;
            }
            dm.QAfd.close();
            dm.trDefault.commitIfActive();
        } catch (const KError &err) {
            dm.QAfd.close();
            dm.trDefault.rollbackQuietly();
            showMsg(this, err.message());
        }
    }
    edAFDELINGSNUMMER->setFocus(Qt::OtherFocusReason);
    edAFDELINGSNUMMER->selectAll();
}

void TfrmEditAfd::reject() { btnCancelClick(); }

void TfrmEditAfd::btnCancelClick()
{
    m_ctx.SetupCancelled = true;
    done(2);
}

void TfrmEditAfd::done(int r)
{
    if (FromWhere == 0)
        m_ctx.SetupCancelled = true;
    QDialog::done(r);
}

void TfrmEditAfd::btnGodkendClick()
{
    QString msg;
    QLineEdit *firstBad = nullptr;
    auto fail = [&](QLineEdit *ed, const QString &text) {
        msg += text + QStringLiteral("\r\n");
        if (!firstBad)
            firstBad = ed;
    };
    const QString afd = edAFDELINGSNUMMER->text().trimmed();
    bool isInt = false;
    const int afdInt = afd.toInt(&isInt, 10);
    if (afd.isEmpty())
        fail(edAFDELINGSNUMMER, QStringLiteral("Feltet Afdelingsnummer: skal udfyldes"));
    else if (!isInt)
        fail(edAFDELINGSNUMMER, QStringLiteral("Feltet Afdelingsnummer skal udfyldes korrekt med et tal"));
    else if (afdInt <= 0)
        fail(edAFDELINGSNUMMER, QStringLiteral("Feltet Afdelingsnummer: skal være et tal større end 0"));
    if (edKasseNummer->text().trimmed().size() != 3)
        fail(edKasseNummer, QStringLiteral("Feltet Kassenummer skal udfyldes med 3 Tegn"));
    if (edNavn->text().trimmed().isEmpty())
        fail(edNavn, QStringLiteral("Feltet Navn skal udfyldes"));
    if (!msg.isEmpty()) {
        showMsg(this, msg);
        firstBad->setFocus(Qt::OtherFocusReason);
        return;
    }

    auto t = [](QLineEdit *ed) { return ed->text().trimmed(); };
    auto &dm = m_ctx.dm;
    auto &q = EditID != 0 ? dm.CmdUpdateAfdeling : dm.CmdInsertAfdeling;
    try {
        dm.trDefault.startIfInactive();
        q.setParam(QStringLiteral("P1"), afd);
        q.setParam(QStringLiteral("P2"), t(edNavn));
        q.setParam(QStringLiteral("P3"), t(edAdresse1));
        q.setParam(QStringLiteral("P4"), t(edAdresse2));
        q.setParam(QStringLiteral("P5"), t(edAdresse3));
        q.setParam(QStringLiteral("P6"), t(edPOSTBY));
        q.setParam(QStringLiteral("P7"), t(edCVRNUMMER));
        q.setParam(QStringLiteral("P8"), t(edSENUMMER));
        q.setParam(QStringLiteral("P9"), t(edTelefon));
        if (EditID != 0) {
            q.setParam(QStringLiteral("P10"), EditID);
            q.setParam(QStringLiteral("P11"), t(edKasseNummer));
        } else {
            q.setParam(QStringLiteral("P10"), t(edKasseNummer));
        }
        q.exec();
        dm.trDefault.commit();
    } catch (const std::exception &) {
        dm.trDefault.rollbackQuietly();
        showMsg(this, EditID != 0 ? QStringLiteral("Fejl under Opdatering af Afdeling")
                               : QStringLiteral("Fejl under Oprettelse af Afdeling"));
        return;
    }
    if (EditID != 0) {
        done(1);
        // The CleanCash log and unit use these; held as stored.
        m_ctx.settings.AfdelingsNummer = afd;
        m_ctx.settings.KasseNummer = t(edKasseNummer);
    } else {
        FromWhere = 1;
        done(1);
    }
}
