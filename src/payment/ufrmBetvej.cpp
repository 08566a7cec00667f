#include "ufrmBetvej.h"

#include "ufrmBetValuta.h"
#include "numberedit.h"
#include "ufrmGetVariants.h"
#include "ufrmreturvaluta.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPushButton *knap(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter anywhere means cash, so no button may take Enter for itself.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setMinimumHeight(34);
    return b;
}

QChar mnemonic(const QString &text)
{
    const int i = text.indexOf(QLatin1Char('&'));
    if (i < 0 || i + 1 >= text.size())
        return {};
    return text[i + 1].toLower();
}
} // namespace

TfrmBetvej::TfrmBetvej(AppContext &ctx, ReceiptStore &store, QWidget *parent)
    : QDialog(parent), engine(ctx, store), hooks(engine.hooks), PaymentType(engine.PaymentType),
      DoDKTrans(engine.DoDKTrans), BetvejValg(engine.BetvejValg), BlivIBetvej(engine.BlivIBetvej),
      BetvejAfbrudt(engine.BetvejAfbrudt)
{
    setObjectName(QStringLiteral("frmBetvej"));
    setWindowTitle(QStringLiteral("Betalingsvej"));

    btnCancel = knap(this, "btnCancel", QStringLiteral("&Annuller Ekspedition"));

    pnlretur = new QFrame(this);
    pnlretur->setObjectName(QStringLiteral("pnlretur"));
    auto *rg = new QGridLayout(pnlretur);
    labRetur = new QLabel(pnlretur);
    lblValTekst = new QLabel(pnlretur);
    lblValBelob = new QLabel(pnlretur);
    lblAfrundBelob = new QLabel(pnlretur);
    labRetur->setObjectName(QStringLiteral("labRetur"));
    lblValTekst->setObjectName(QStringLiteral("lblValTekst"));
    lblValBelob->setObjectName(QStringLiteral("lblValBelob"));
    lblAfrundBelob->setObjectName(QStringLiteral("lblAfrundBelob"));
    QFont big = labRetur->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    labRetur->setFont(big);
    for (QLabel *l : {labRetur, lblValBelob, lblAfrundBelob})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rg->addWidget(new QLabel(QStringLiteral("Retur kr. "), pnlretur), 0, 0);
    rg->addWidget(labRetur, 0, 1);
    rg->addWidget(lblValTekst, 1, 0);
    rg->addWidget(lblValBelob, 1, 1);
    rg->addWidget(new QLabel(QStringLiteral("Afrundet"), pnlretur), 2, 0);
    rg->addWidget(lblAfrundBelob, 2, 1);
    pnlretur->setVisible(false);

    btnKontant = knap(this, "btnKontant", QStringLiteral("Kontant [&1]"));
    btnTilgodeseddel = knap(this, "btnTilgodeseddel", QStringLiteral("Tilgodeseddel [&2]"));
    btnGavekort = knap(this, "btnGavekort", QStringLiteral("Gavekort [&3]"));
    btnCheck = knap(this, "btnCheck", QStringLiteral("Check [&4]"));
    btnDebitor = knap(this, "btnDebitor", QStringLiteral("Debitor salg [&5]"));
    btnDankort = knap(this, "btnDankort", QStringLiteral("Kort betaling [&6]"));
    btnTerminal = knap(this, "btnTerminal", QStringLiteral("Terminal [&T]"));
    btnAltValuta = knap(this, "btnAltValuta", QString());
    btnAltValuta1 = knap(this, "btnAltValuta1", QString());
    btnAltValuta2 = knap(this, "btnAltValuta2", QString());
    btnAltValuta3 = knap(this, "btnAltValuta3", QString());
    btnMomsEksp = knap(this, "btnMomsEksp", QStringLiteral("Momsfri Ekspedition"));
    btnMomsEksp->setCheckable(true);
    btnBack = knap(this, "btnBack", QStringLiteral("Tilbage til Salg"));

    auto *grid = new QGridLayout;
    const QList<QPushButton *> methods = {btnKontant,  btnTilgodeseddel, btnGavekort,   btnCheck,
                                          btnDebitor,  btnDankort,       btnTerminal,   btnAltValuta,
                                          btnAltValuta1, btnAltValuta2,  btnAltValuta3};
    for (int i = 0; i < methods.size(); ++i)
        grid->addWidget(methods[i], i / 2, i % 2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnMomsEksp);
    bottom->addStretch();
    bottom->addWidget(btnBack);
    auto *v = new QVBoxLayout(this);
    v->addWidget(btnCancel);
    v->addWidget(pnlretur);
    v->addLayout(grid);
    v->addLayout(bottom);

    const auto method = [this](QPushButton *b, auto fn) {
        connect(b, &QPushButton::clicked, this, [this, fn] { udfoer(fn()); });
    };
    method(btnKontant, [this] { return engine.kontant(); });
    method(btnTilgodeseddel, [this] { return engine.tilgodeseddel(*this); });
    method(btnGavekort, [this] { return engine.gavekort(*this); });
    method(btnCheck, [this] { return engine.check(); });
    method(btnDebitor, [this] { return engine.debitor(*this); });
    method(btnDankort, [this] { return engine.kortType(*this); });
    method(btnTerminal, [this] { return engine.terminal(); });
    const std::array<QPushButton *, 4> valuta = {btnAltValuta, btnAltValuta1, btnAltValuta2, btnAltValuta3};
    for (int i = 0; i < 4; ++i)
        method(valuta[i], [this, i] { return engine.altValuta(i, *this); });
    method(btnBack, [this] { return engine.tilbage(); });
    method(btnCancel, [this] { return engine.annuller(); });
    connect(btnMomsEksp, &QPushButton::clicked, this, [this] { btnMomsEkspClick(); });
}

TfrmBetvej::~TfrmBetvej() = default;

std::array<QString, 4> TfrmBetvej::ValutaKnapTekster(const SalesSettings &s)
{
    return PaymentEngine::valutaKnapTekster(s);
}

QString TfrmBetvej::Afrundet(double beloeb) { return PaymentEngine::afrundet(Money::fromKroner(beloeb)); }

QString TfrmBetvej::Afrundet(const QString &beloebTekst)
{
    return PaymentEngine::afrundet(Money::parse(beloebTekst));
}

void TfrmBetvej::VisAfrundet(double beloeb) { lblAfrundBelob->setText(Afrundet(beloeb)); }

void TfrmBetvej::VisSomBetaling()
{
    setWindowTitle(QStringLiteral("Valg af Betalingsvej"));
    pnlretur->setVisible(false);
    engine.somBetaling();
}

void TfrmBetvej::VisSomRetur(Money retur)
{
    setWindowTitle(QStringLiteral("Valg af Returvej"));
    pnlretur->setVisible(true);
    engine.somRetur(retur);
    labRetur->setText(engine.returTekst());
    lblValTekst->setText(engine.returValutaNavn());
    lblValBelob->setText(engine.returValutaBeloeb());
    lblAfrundBelob->setText(engine.returAfrundet());
}

void TfrmBetvej::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    engine.aabn();

    btnTerminal->setVisible(engine.terminalSynlig());
    btnTerminal->setEnabled(engine.terminalAktiv());

    const bool betaling = engine.betalingsrolle();
    btnCheck->setEnabled(betaling);
    btnDebitor->setEnabled(betaling);
    btnDankort->setEnabled(betaling);
    btnDankort->setVisible(engine.kortTypeSynlig());

    visMomsKnap();

    const auto tekster = engine.valutaKnapTekster();
    const std::array<QPushButton *, 4> knapper = {btnAltValuta, btnAltValuta1, btnAltValuta2, btnAltValuta3};
    for (int i = 0; i < 4; ++i) {
        knapper[i]->setText(tekster[i]);
        knapper[i]->setVisible(!tekster[i].isEmpty());
    }
    // Shown at once, as after a Tab: Enter pays cash, and the clerk must see that before pressing it.
    setAttribute(Qt::WA_KeyboardFocusChange);
    btnKontant->setFocus(Qt::TabFocusReason);
}

void TfrmBetvej::visMomsKnap()
{
    const bool momsfri = engine.momsfri();
    btnMomsEksp->setChecked(momsfri);
    btnMomsEksp->setText(momsfri ? QStringLiteral("Normal Ekspedition") : QStringLiteral("Momsfri Ekspedition"));
}

void TfrmBetvej::keyPressEvent(QKeyEvent *e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        QDialog::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        btnKontant->click();
        return;
    case Qt::Key_Escape:
        btnBack->click();
        return;
    default:
        break;
    }
    // The underlined character alone selects its button, as the shortcut digits promise.
    const QString t = e->text().toLower();
    if (t.size() == 1) {
        for (QPushButton *b : findChildren<QPushButton *>()) {
            if (b->isVisible() && b->isEnabled() && mnemonic(b->text()) == t[0]) {
                b->click();
                return;
            }
        }
    }
    QDialog::keyPressEvent(e);
}

void TfrmBetvej::reject()
{
    // The window's close box: no method chosen.
    udfoer({true, 2, {}});
}

void TfrmBetvej::udfoer(const PaymentEngine::Udfald &u)
{
    if (!u.besked.isEmpty())
        QMessageBox::warning(this, QString(), u.besked);
    if (u.luk && engine.maaLukke())
        done(u.result);
}

void TfrmBetvej::btnMomsEkspClick()
{
    engine.skiftMoms();
    visMomsKnap();
    if (hooks.EkspeditionstypeSkiftet)
        hooks.EkspeditionstypeSkiftet();
}

std::optional<QString> TfrmBetvej::nummer(int variantsType, const QString &prefill)
{
    if (hooks.HentVariant)
        return hooks.HentVariant(variantsType, prefill);
    TfrmGetVariants dlg(this);
    if (!dlg.Ask(variantsType, prefill))
        return std::nullopt;
    return dlg.Text();
}

std::optional<ValutaSvar> TfrmBetvej::valuta(const ValutaTilbud &tilbud)
{
    TfrmBetValuta dlg(this);
    dlg.lblVal->setText(tilbud.navn);
    dlg.lblValBelob->setText(tilbud.iValuta.formatPlain());
    dlg.lblKrBelob->setText(tilbud.iKroner.formatPlain());
    dlg.edtModtaget->setValue(tilbud.iValuta.kroner());
    dlg.ValutaBrugt = tilbud.kurs;
    if (dlg.exec() != 1)
        return std::nullopt;
    const auto modtaget = dlg.Modtaget();
    if (!modtaget)
        return std::nullopt;
    return ValutaSvar{*modtaget, dlg.ValChanged};
}

bool TfrmBetvej::returValuta(const ReturValutaTilbud &tilbud)
{
    Tfrmreturvaluta dlg(this);
    dlg.lblVal->setText(tilbud.navn);
    dlg.lblValBelob->setText(tilbud.iValuta.formatPlain());
    dlg.lblKrBelob->setText(tilbud.iKroner.formatPlain());
    return dlg.exec() == 1;
}
