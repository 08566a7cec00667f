#include "ufrmBetvej.h"

#include "appcontext.h"
#include "danish.h"
#include "numberedit.h"
#include "receiptstore.h"
#include "ufrmBetValuta.h"
#include "ufrmGetVariants.h"
#include "ufrmreturvaluta.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QString kIkkeTal = QStringLiteral("?.???,??");

// An amount text as shown in a label ("1.234,50", "12.50") as a number. NormaliserDecimal
// removes only the first thousands point, so a change of a million or more keeps one.
bool laesBeloeb(const QString &text, double *out)
{
    return dk::parseAmount(NormaliserDecimal(text.trimmed()), out);
}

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
    : QDialog(parent), m_ctx(ctx), m_store(store)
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

    connect(btnKontant, &QPushButton::clicked, this, [this] { btnKontantClick(); });
    connect(btnTilgodeseddel, &QPushButton::clicked, this, [this] { btnTilgodeseddelClick(); });
    connect(btnGavekort, &QPushButton::clicked, this, [this] { btnGavekortClick(); });
    connect(btnCheck, &QPushButton::clicked, this, [this] { btnCheckClick(); });
    connect(btnDebitor, &QPushButton::clicked, this, [this] { btnDebitorClick(); });
    connect(btnDankort, &QPushButton::clicked, this, [this] { btnDankortClick(); });
    connect(btnTerminal, &QPushButton::clicked, this, [this] { btnTerminalClick(); });
    connect(btnAltValuta, &QPushButton::clicked, this, [this] { btnAltValutaClick(0); });
    connect(btnAltValuta1, &QPushButton::clicked, this, [this] { btnAltValutaClick(1); });
    connect(btnAltValuta2, &QPushButton::clicked, this, [this] { btnAltValutaClick(2); });
    connect(btnAltValuta3, &QPushButton::clicked, this, [this] { btnAltValutaClick(3); });
    connect(btnMomsEksp, &QPushButton::clicked, this, [this] { btnMomsEkspClick(); });
    connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

TfrmBetvej::~TfrmBetvej() = default;

std::array<QString, 4> TfrmBetvej::ValutaKnapTekster(const SalesSettings &s)
{
    std::array<QString, 4> out;
    int counter = 7;
    if (s.BenytAltValuta[0]) {
        out[0] = s.AltValutaNavn[0] + QStringLiteral(" [&7]");
        counter = 8;
    }
    for (int i = 1; i <= 3; ++i) {
        if (!s.BenytAltValuta[i])
            continue;
        out[i] = s.AltValutaNavn[i] +
                 (counter == 10 ? QStringLiteral(" [1&0]") : QStringLiteral(" [&%1]").arg(counter));
        ++counter;
    }
    return out;
}

QString TfrmBetvej::Afrundet(double beloeb)
{
    if (!std::isfinite(beloeb) || std::fabs(beloeb) > 1e13)
        return kIkkeTal;
    const bool neg = beloeb < 0;
    const long long oere = std::llround(std::fabs(beloeb) * 100.0);
    long long k = oere / 100;
    const long long f = oere % 100;
    int kvart = 0;
    if (f <= 12)
        kvart = 0;
    else if (f <= 37)
        kvart = 25;
    else if (f <= 62)
        kvart = 50;
    else if (f <= 87)
        kvart = 75;
    else
        k += 1;
    const double r = double(k) + kvart / 100.0;
    return dk::formatAmount(neg ? -r : r);
}

QString TfrmBetvej::Afrundet(const QString &beloebTekst)
{
    double v = 0;
    if (!laesBeloeb(beloebTekst, &v))
        return kIkkeTal;
    return Afrundet(v);
}

void TfrmBetvej::VisAfrundet(double beloeb) { lblAfrundBelob->setText(Afrundet(beloeb)); }

void TfrmBetvej::VisSomBetaling()
{
    setWindowTitle(QStringLiteral("Valg af Betalingsvej"));
    pnlretur->setVisible(false);
    PaymentType = BonArt::Betaling;
}

void TfrmBetvej::VisSomRetur(double retur)
{
    setWindowTitle(QStringLiteral("Valg af Returvej"));
    pnlretur->setVisible(true);
    labRetur->setText(dk::formatAmount(retur));
    const SalesSettings &s = m_ctx.settings;
    const bool valuta = s.BenytAltValuta[0];
    lblValTekst->setText(valuta ? s.AltValutaNavn[0] : QString());
    lblValBelob->setText(valuta && s.AltValutaKurs[0] != 0 ? dk::formatAmount(retur * 100.0 / s.AltValutaKurs[0])
                                                            : QString());
    if (valuta)
        VisAfrundet(retur);
    else
        lblAfrundBelob->clear();
    PaymentType = BonArt::Retur;
}

void TfrmBetvej::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    DoDKTrans = false;
    BlivIBetvej = false;
    BetvejValg = 0;

    btnTerminal->setVisible(hooks.TerminalTilgaengelig && hooks.TerminalTilgaengelig());
    btnTerminal->setEnabled(!m_store.state.KortBetalt);

    const bool betaling = PaymentType != BonArt::Retur;
    btnCheck->setEnabled(betaling);
    btnDebitor->setEnabled(betaling);
    btnDankort->setEnabled(betaling);
    btnDankort->setVisible(!m_ctx.settings.BenytDKKOffline);

    visMomsKnap();

    const auto tekster = ValutaKnapTekster(m_ctx.settings);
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
    const bool momsfri = !m_store.state.MedMoms;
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

void TfrmBetvej::closeEvent(QCloseEvent *e) { QDialog::closeEvent(e); }

void TfrmBetvej::reject()
{
    // The window's close box: no method chosen.
    luk(2);
}

bool TfrmBetvej::formCloseQuery()
{
    if (BlivIBetvej) {
        BlivIBetvej = false;
        return false;
    }
    BetvejAfbrudt = BetvejValg != 1 && BetvejValg != 3;
    return true;
}

void TfrmBetvej::luk(int result)
{
    if (formCloseQuery())
        done(result);
}

double TfrmBetvej::beloeb(bool *ok) const
{
    *ok = true;
    if (PaymentType != BonArt::Retur)
        return hooks.Modtaget ? hooks.Modtaget() : 0.0;
    double c = 0;
    *ok = laesBeloeb(labRetur->text(), &c);
    return c;
}

std::optional<QString> TfrmBetvej::variant(int type, const QString &prefill)
{
    if (hooks.HentVariant)
        return hooks.HentVariant(type, prefill);
    TfrmGetVariants dlg(this);
    if (!dlg.Ask(type, prefill))
        return std::nullopt;
    return dlg.Text();
}

void TfrmBetvej::skriv(const QString &betvej, double beloeb)
{
    m_store.RegistrerBetaling(KortFlag::Andet, PaymentType, betvej, beloeb);
}

namespace {
// A database error while a line is written leaves the dialog open with nothing written;
// the error's own text is shown, as the general error display would.
template <class Fn> bool sikkert(QWidget *w, Fn fn)
{
    try {
        fn();
        return true;
    } catch (const KError &e) {
        QMessageBox::warning(w, QString(), e.message());
    } catch (const std::exception &e) {
        QMessageBox::warning(w, QString(), QString::fromLocal8Bit(e.what()));
    }
    return false;
}
} // namespace

void TfrmBetvej::btnKontantClick()
{
    bool ok = true;
    const double a = beloeb(&ok);
    if (!ok) {
        QMessageBox::warning(this, QString(), QStringLiteral("'%1' er ikke et gyldigt beløb").arg(labRetur->text()));
        return;
    }
    if (!sikkert(this, [&] { skriv(QStringLiteral("Kontant"), a); }))
        return;
    BetvejValg = 1;
    luk(1);
}

void TfrmBetvej::btnTilgodeseddelClick()
{
    numberedPayment(1, QStringLiteral("Tilgodeseddel: "), m_store.state.TilgodesedelBrugt);
}

void TfrmBetvej::btnGavekortClick()
{
    numberedPayment(2, QStringLiteral("Gavekort: "), m_store.state.GavekortBrugt);
}

void TfrmBetvej::numberedPayment(int variantType, const QString &prefix, bool &usedFlag)
{
    bool ok = true;
    const double a = beloeb(&ok);
    const bool retur = PaymentType == BonArt::Retur;
    const auto nr = variant(variantType, retur ? QString::number(m_store.state.AktuelBonNr) : QString());
    if (nr) {
        if (!ok || !sikkert(this, [&] { skriv(prefix + *nr, a); }))
            return;
        usedFlag = true;
        BetvejValg = 1;
    } else if (retur) {
        BlivIBetvej = true;
    } else {
        BetvejValg = 1;
    }
    luk(1);
}

void TfrmBetvej::btnCheckClick()
{
    if (PaymentType == BonArt::Retur)
        return;
    bool ok = true;
    const double a = beloeb(&ok);
    if (!sikkert(this, [&] { skriv(QStringLiteral("Check"), a); }))
        return;
    BetvejValg = 1;
    luk(1);
}

void TfrmBetvej::btnDebitorClick()
{
    if (PaymentType == BonArt::Retur)
        return;
    bool ok = true;
    const double a = beloeb(&ok);
    if (m_store.state.DebitorNr.isEmpty()) {
        const auto nr = variant(4, QString());
        if (!nr) {
            luk(1);
            return;
        }
        if (!sikkert(this, [&] { m_store.SaetDebitor(QString::number(m_store.state.AktuelBonNr), *nr); }))
            return;
        if (hooks.VisDebitor)
            hooks.VisDebitor(*nr);
    }
    if (!sikkert(this, [&] { skriv(QStringLiteral("Debitor: ") + m_store.state.DebitorNr, a); }))
        return;
    BetvejValg = 1;
    luk(1);
}

void TfrmBetvej::btnDankortClick()
{
    if (PaymentType == BonArt::Retur)
        return;
    bool ok = true;
    const double a = beloeb(&ok);
    const auto type = variant(3, QStringLiteral("Dankort"));
    if (type) {
        if (!sikkert(this, [&] { skriv(*type, a); }))
            return;
        BetvejValg = 1;
    }
    luk(1);
}

void TfrmBetvej::btnTerminalClick()
{
    BetvejValg = 1;
    DoDKTrans = true;
    luk(1);
}

void TfrmBetvej::btnAltValutaClick(int index)
{
    const SalesSettings &s = m_ctx.settings;
    const QString navn = s.AltValutaNavn[index];
    const double kurs = s.AltValutaKurs[index];
    const QString sep = QStringLiteral("  :  ");

    if (PaymentType == BonArt::Retur) {
        bool ok = true;
        const double c = beloeb(&ok);
        if (!ok)
            return;
        if (index == 0) {
            if (!sikkert(this, [&] { skriv(navn + sep + lblValBelob->text(), c); }))
                return;
            BetvejValg = 1;
            luk(1);
            return;
        }
        if (!(kurs > 0)) {
            QMessageBox::warning(this, QString(), QStringLiteral("Der er ingen kurs for ") + navn);
            return;
        }
        Tfrmreturvaluta dlg(this);
        dlg.lblVal->setText(navn);
        dlg.lblValBelob->setText(dk::formatFixed(-(c * 100.0 / kurs), 2));
        dlg.lblKrBelob->setText(dk::formatFixed(-c, 2));
        if (dlg.exec() == 1) {
            if (!sikkert(this, [&] { skriv(navn + sep + dk::formatFixed(c * 100.0 / kurs, 2), c); }))
                return;
            BetvejValg = 1;
        } else {
            BlivIBetvej = true;
        }
        luk(1);
        return;
    }

    if (!(kurs > 0)) {
        QMessageBox::warning(this, QString(), QStringLiteral("Der er ingen kurs for ") + navn);
        return;
    }
    const double rest = hooks.RestModtaget ? hooks.RestModtaget() : (hooks.Modtaget ? hooks.Modtaget() : 0.0);
    TfrmBetValuta dlg(this);
    dlg.lblVal->setText(navn);
    dlg.lblValBelob->setText(dk::formatFixed(rest * 100.0 / kurs, 2));
    dlg.lblKrBelob->setText(dk::formatFixed(rest, 2));
    dlg.edtModtaget->setValue(rest * 100.0 / kurs);
    dlg.ValutaBrugt = kurs;
    if (dlg.exec() == 1) {
        const double indtastet = dlg.edtModtaget->value();
        // Unchanged: the amount owed exactly, with no rounding through the currency.
        const double kr = dlg.BogfoerKroner(rest);
        if (!sikkert(this, [&] { skriv(navn + sep + dk::formatFixed(indtastet, 2), kr); }))
            return;
        BetvejValg = 1;
    }
    luk(1);
}

void TfrmBetvej::btnMomsEkspClick()
{
    SaleState &st = m_store.state;
    st.MedMoms = !st.MedMoms;
    st.Type = st.MedMoms ? Ekspeditionstype::Normal : Ekspeditionstype::Momsfri;
    visMomsKnap();
    if (hooks.EkspeditionstypeSkiftet)
        hooks.EkspeditionstypeSkiftet();
}

void TfrmBetvej::btnBackClick()
{
    if (hooks.TilbageTilSalg)
        hooks.TilbageTilSalg();
    BetvejValg = 3;
    luk(1);
}

void TfrmBetvej::btnCancelClick()
{
    BetvejAfbrudt = true;
    luk(2);
}
