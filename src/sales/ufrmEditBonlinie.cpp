#include "ufrmEditBonlinie.h"
#include "antalinput.h"
#include "danish.h"
#include "focushighlight.h"
#include "numberedit.h"
#include "receiptstore.h"
#include "salesui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditBonlinie::TfrmEditBonlinie(ReceiptStore &store, QWidget *parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("frmEditBonlinie"));
    setWindowTitle(QStringLiteral("Redigering af Bonlinie"));

    edtVarenr = new QLineEdit(this);
    edtVarenr->setObjectName(QStringLiteral("edtVarenr"));
    edtVarenr->setMaxLength(25);
    edVaretekst = new QLineEdit(this);
    edVaretekst->setObjectName(QStringLiteral("edVaretekst"));
    edVaretekst->setMaxLength(70);
    edtKostPris = new NumberEdit(this, 2);
    edtKostPris->setObjectName(QStringLiteral("edtKostPris"));
    edtKostPris->setMaxLength(14);
    edtKostPris->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    edtStkPris = new NumberEdit(this, 2);
    edtStkPris->setObjectName(QStringLiteral("edtStkPris"));
    edtStkPris->setMaxLength(14);
    edtAntal = new QLineEdit(this);
    edtAntal->setObjectName(QStringLiteral("edtAntal"));
    edtAntal->setMaxLength(14);
    edtAntal->setAlignment(Qt::AlignRight);
    btnGodkend = new QPushButton(QStringLiteral("&Godkend"), this);
    btnGodkend->setObjectName(QStringLiteral("btnGodkend"));
    btnCancel = new QPushButton(QStringLiteral("&Fortryd"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnGodkend->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto *grid = new QGridLayout;
    const auto add = [&](int row, const QString &label, QWidget *w) {
        auto *l = new QLabel(label, this);
        l->setBuddy(w);
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row, 1);
    };
    add(0, QStringLiteral("Varenr"), edtVarenr);
    add(1, QStringLiteral("Varetekst"), edVaretekst);
    add(2, QStringLiteral("Kode"), edtKostPris);
    add(3, QStringLiteral("Stkpris"), edtStkPris);
    add(4, QStringLiteral("Antal"), edtAntal);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnGodkend);
    row->addWidget(btnCancel);
    lay->addLayout(row);

    setTabOrder(edtVarenr, edVaretekst);
    setTabOrder(edVaretekst, edtStkPris);
    setTabOrder(edtStkPris, edtAntal);
    setTabOrder(edtAntal, btnGodkend);
    setTabOrder(btnGodkend, btnCancel);

    FocusHighlighter::install(this);
    FocusHighlighter::enterPressesButtons(this);
    for (QWidget *w : {static_cast<QWidget *>(edtVarenr), static_cast<QWidget *>(edVaretekst),
                       static_cast<QWidget *>(edtStkPris)})
        FocusHighlighter::enterMovesOn(w);
    for (QWidget *w : {static_cast<QWidget *>(edtVarenr), static_cast<QWidget *>(edVaretekst),
                       static_cast<QWidget *>(edtKostPris), static_cast<QWidget *>(edtStkPris),
                       static_cast<QWidget *>(edtAntal)})
        w->installEventFilter(this);

    connect(btnGodkend, &QPushButton::clicked, this, [this] { btnGodkendClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
}

bool TfrmEditBonlinie::LoadLine()
{
    bool found = false;
    salesui::VisFejl(this, [&] {
        const auto line = m_store.LaesBonLinie(Bonnr, LinieNr.toInt());
        if (!line)
            return;
        found = true;
        edtVarenr->setText(line->Varenummer);
        edVaretekst->setText(line->Varetekst);
        if (line->Antal != 0) {
            edtKostPris->setValue(line->Kostpris.kroner() / line->Antal);
            edtStkPris->setValue(line->Salgspris.kroner() / line->Antal);
        } else {
            edtKostPris->setValue(line->Kostpris.kroner());
            edtStkPris->setValue(line->Salgspris.kroner());
        }
        edtAntal->setText(dk::formatAmount(line->Antal));
    });
    m_antalVedStart = edtAntal->text();
    return found;
}

void TfrmEditBonlinie::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    edtAntal->setFocus();
    edtAntal->selectAll();
}

bool TfrmEditBonlinie::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && o == edtAntal) {
        auto *ke = static_cast<QKeyEvent *>(e);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            btnGodkendClick();
            return true;
        }
    }
    if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Up) {
        QWidget *back = nullptr;
        if (o == edtAntal) back = edtStkPris;
        else if (o == edtStkPris) back = edVaretekst;
        else if (o == edtKostPris) back = edVaretekst;
        else if (o == edVaretekst) back = edtVarenr;
        if (back) {
            back->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmEditBonlinie::btnGodkendClick()
{
    QString besked;
    if (edtVarenr->text().trimmed().isEmpty())
        besked += QStringLiteral("Varenummer skal udfyldes") + QStringLiteral("\r\n");

    const AntalInput in = AntalInput::Parse(edtAntal->text(), edtStkPris->value(), false);
    switch (in.fejl) {
    case AntalInput::Fejl::BeggeRabattyper:
    case AntalInput::Fejl::UgyldigRabat:
        salesui::VisBesked(this, AntalInput::Besked(in.fejl));
        return;
    case AntalInput::Fejl::UgyldigAntal:
        // Nothing is saved; the clerk corrects the quantity.
        salesui::VisBesked(this, AntalInput::Besked(in.fejl));
        edtAntal->setFocus();
        edtAntal->selectAll();
        return;
    default:
        break;
    }
    if (in.harRabat) {
        edtAntal->setText(in.antalTekst);
        edtStkPris->setValue(in.stkPris);
    }
    const double antal = in.antal;
    if (antal == 0) {
        besked += QStringLiteral("Antal Skal være større end 0") + QStringLiteral("\r\n");
        edtAntal->setText(m_antalVedStart);
    }
    double stkPris = edtStkPris->value();
    if (stkPris == 0
        && !salesui::Bekraeft(this, QStringLiteral("Salgspris er 0.00"),
                              QStringLiteral("Din salgspris er 0.00 er dette korrekt ?")))
        return;
    if (stkPris < 0) {
        stkPris = 0;
        edtStkPris->setValue(0);
        besked += QStringLiteral("Salgspris må ikke være mindre end 0") + QStringLiteral("\r\n");
    }
    if (!besked.isEmpty()) {
        salesui::VisBesked(this, besked);
        return;
    }
    const bool ok = salesui::VisFejl(this, [&] {
        // Whole øre, as the store books a new line; out of range: refused with its message.
        const Money kost = BeloebIOmraade(BeloebFraKroner(edtKostPris->value()).times(antal));
        const Money pris = BeloebIOmraade(BeloebFraKroner(stkPris).times(antal));
        const Money moms = BeloebIOmraade(ReceiptStore::LinieMoms(pris, m_store.context().settings.MOMSSATS));
        TDMOffline &dm = m_store.dm();
        m_store.GlemBon();
        dm.trDefault.startIfInactive();
        try {
            db::Query &q = dm.CmdUpdateBonlinie;
            q.setParam(QStringLiteral("P1"), edtVarenr->text());
            q.setParam(QStringLiteral("P2"), kost.kroner());
            q.setParam(QStringLiteral("P3"), pris.kroner());
            q.setParam(QStringLiteral("P4"), antal);
            q.setParam(QStringLiteral("P5"), moms.kroner());
            q.setParam(QStringLiteral("P6"), edVaretekst->text());
            q.setParam(QStringLiteral("P7"), LinieNr.toInt());
            q.exec();
            dm.trDefault.commit();
        } catch (...) {
            dm.trDefault.rollbackQuietly();
            throw;
        }
    });
    if (ok)
        done(1);
}
