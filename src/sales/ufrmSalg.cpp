#include "ufrmSalg.h"
#include "appcontext.h"
#include "danish.h"
#include "focushighlight.h"
#include "numberedit.h"
#include "printerstate.h"
#include "receiptstore.h"
#include "saleengine.h"
#include "salesui.h"
#include "salgdialoger.h"
#include "salgformat.h"
#include "ufrmBetvej.h"
#include "ufrmExtraBontext.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <array>

namespace {
const QString kIkkeStartet = QStringLiteral("Ekspedition ikke startet");

Money felt(const NumberEdit *e) { return Money::fromKroner(e->value()).value_or(Money()); }
}

struct TsfrmSalg::Impl {
    bool lukker = false;               // the close has been decided
    bool springTekstTjek = false;      // leaving the text field backwards
    bool prisTjekIgang = false;
    bool tilbageFlyt = false;          // the screen itself puts the focus back after a refusal
    bool nyLinie = false;              // a line was just added: it becomes the current row
    std::array<QLineEdit *, 7> felter{}; // the entry fields by SaleFelt
};

TsfrmSalg::TsfrmSalg(AppContext &ctx, ReceiptStore &store, QWidget *parent)
    : QDialog(parent), m_engine(std::make_unique<SaleEngine>(ctx, store, hooks)),
      m_dialoger(std::make_unique<SalgDialoger>(ctx, store, this)), Betvej(m_dialoger->Betvej),
      BonDirekte(m_dialoger->BonDirekte), GetVariants(m_dialoger->GetVariants), ExtraBontext(m_dialoger->ExtraBontext),
      ReturFraReturVej(m_engine->ReturFraReturVej), RestModtaget(m_engine->RestModtaget),
      SumAntal(m_engine->SumAntal), SumPris(m_engine->SumPris), BetaltIalt(m_engine->BetaltIalt),
      IndtastningAfbrudt(m_engine->IndtastningAfbrudt), LinieGodkendt(m_engine->LinieGodkendt),
      d(std::make_unique<Impl>()), m_ctx(ctx), m_store(store)
{
    setupUi(this);
    lblbonnr->setText(kIkkeStartet);
    lbleksptyp2->setText(EkspeditionstypeTekst(Ekspeditionstype::Normal));
    FocusHighlighter::install(this);
    // In the order of SaleFelt.
    d->felter = {nullptr, edtVarenr, edtStkPris, edtAntal, edtModtaget, edVaretekst, edtKostPris};
    for (QLineEdit *e : d->felter)
        if (e)
            e->installEventFilter(this);

    // A failing action is shown and the sale goes on.
    const auto paa = [this](QAction *a, std::function<void()> fn) {
        connect(a, &QAction::triggered, this, [this, fn] { salesui::VisFejl(this, fn); });
    };
    paa(actSletLinie, [this] { SletLinie(); });
    paa(actRetLinie, [this] { RetLinie(); });
    paa(actEkstraBontext, [this] { EkstraBontekst(); });
    paa(actMomsfri, [this] { MomsfriSkift(); });
    paa(actDebitor, [this] { AngivDebitor(); });
    paa(actPengeskuffe, [this] { OpenCashDrawer(m_ctx, m_store.state.EkspNr, m_store.state.EkspNavn, this); });
    paa(actAfslut, [this] { reject(); });
    const auto gavekort = [&](QAction *a, Ekspeditionstype t) {
        paa(a, [this, t] {
            if (hooks.StartGavekortSalg)
                hooks.StartGavekortSalg(*this, static_cast<int>(t));
        });
    };
    gavekort(actUdstedEGV, Ekspeditionstype::UdstedElektroniskGavekort);
    gavekort(actOverfoerEGV, Ekspeditionstype::OverfoerElektroniskGavekort);
    gavekort(actUdstedKolvaniEGV, Ekspeditionstype::UdstedKolvaniElektronisk);
    gavekort(actUdstedAlmGavekort, Ekspeditionstype::UdstedKolvaniAlmindeligt);

    connect(btnAnnulerEksp, &QPushButton::clicked, this, [this] { reject(); });
    connect(CloseTimer, &QTimer::timeout, this, [this] {
        d->lukker = true;
        done(2);
    });
    connect(edtModtaget, &QLineEdit::textEdited, this, [this] { visTilbageUnderIndtastning(); });

    SaleSkaerm &sk = m_engine->skaerm;
    sk.betvej = [this](std::optional<Money> retur) {
        TfrmBetvej &bv = betvej();
        if (retur)
            bv.VisSomRetur(*retur);
        else
            bv.VisSomBetaling();
        const int r = bv.exec();
        VisEkspeditionstype();
        return BetvejUdfald{r, bv.BetvejAfbrudt, bv.DoDKTrans};
    };
    sk.udskriv = [this](int type) { udskriv(type); };
    sk.pengeskuffe = [this] { OpenCashDrawer(m_ctx, m_store.state.EkspNr, m_store.state.EkspNavn, this); };
    sk.efterGavekort = [this] {
        if (hooks.GavekortPaamindelse)
            hooks.GavekortPaamindelse(*this);
    };
    sk.opdater = [this](int mode) { OpdaterBon(mode); };
    sk.luk = [this] {
        d->lukker = true;
        done(1);
    };
    sk.spoergLuk = [this] { close(); };
    sk.synlig = [this] { return isVisible(); };
    sk.lukker = [this] { return d->lukker; };
    sk.visTilbage = [this](Money m) { edtTilbage->setValue(m.kroner()); };
    sk.modtagetFelt = [this] { return felt(edtModtaget); };
    sk.modtaget = [this](std::optional<Money> v, bool fokus, bool marker) {
        if (v)
            edtModtaget->setValue(v->kroner());
        if (fokus)
            edtModtaget->setFocus();
        if (marker)
            edtModtaget->selectAll();
    };
    sk.rydModtaget = [this] { edtModtaget->clear(); };
    sk.tilVarenr = [this] { edtVarenr->setFocus(); };
    SalePrompts &p = m_engine->prompts;
    p.besked = [this](const QString &t) { salesui::VisBesked(this, t); };
    p.info = [this](const QString &a, const QString &b) { m_dialoger->infoOK(a, b); };
    p.spoerg = [this](const QString &t) { return m_dialoger->spoerg(t); };
    p.bekraeft = [this](const QString &a, const QString &b) { return m_ctx.ConfirmDialog(a, b, this); };
    m_engine->kolvaniKortTjek = [this] { return !hooks.KolvaniGavekortTjek || hooks.KolvaniGavekortTjek(*this); };
}

TsfrmSalg::~TsfrmSalg() = default;

double TsfrmSalg::Modtaget() const { return edtModtaget->value(); }

void TsfrmSalg::VisDebitor(const QString &debitorNr) { debcap->setText(debitorNr); }

// ---------------------------------------------------------------- dialogs of the run

TfrmBetvej &TsfrmSalg::betvej()
{
    TfrmBetvej &bv = m_dialoger->betvej();
    BetvejHooks &h = bv.hooks;
    h.Modtaget = [this] { return felt(edtModtaget); };
    // What is owed now: RestModtaget is only set when the clerk goes to payment by Enter, and
    // is stale when lines came after it or the field was reached by Tab.
    h.RestModtaget = [this] { return m_engine->Rest(); };
    h.TilbageTilSalg = [this] { ReturFraReturVej = true; };
    h.EkspeditionstypeSkiftet = [this] { VisEkspeditionstype(); };
    h.VisDebitor = [this](const QString &nr) { VisDebitor(nr); };
    h.TerminalTilgaengelig = [this] { return m_engine->PointAaben() || m_engine->VimForbundet(); };
    h.HentVariant = [this](int type, const QString &prefill) { return m_dialoger->variant(type, prefill); };
    return bv;
}

// ---------------------------------------------------------------- opening

void TsfrmSalg::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    FormShow();
}

void TsfrmSalg::FormShow()
{
    d->lukker = false;
    bool genoptaget = false;
    const bool aktiv = m_engine->Aabn(&genoptaget);
    SaleState &s = m_store.state;
    eksplabel->setText(s.EkspNavn);
    rydLinie();
    edtVarenr->setMaxLength(25); // a gift card sale held its longer fixed item number there
    Memo1->clear();
    GrBonDetail->setRowCount(0);
    edtBelob->setValue(0);
    edtModtaget->setValue(0);
    edtTilbage->setValue(0);
    debcap->clear();
    for (QWidget *w : entryFields())
        w->setEnabled(true);
    lblbonnr->setText(kIkkeStartet);
    actMomsfri->setChecked(false);
    const SaleAabning visning = m_engine->Aabningsvisning();
    edtKostPris->setFocusPolicy(visning.stopIKode ? Qt::StrongFocus : Qt::ClickFocus);
    mmoPointInfo->setVisible(visning.pointInfo);
    VisMenuer();
    if (!aktiv) {
        QTimer::singleShot(0, this, [this] {
            salesui::VisBesked(this, QStringLiteral("Salg er ikke aktiv"));
            CloseTimer->start();
        });
        return;
    }
    if (genoptaget) {
        lblbonnr->setText(QString::number(s.AktuelBonNr));
        VisDebitor(s.DebitorNr);
    }
    VisEkspeditionstype();
    for (QLabel *l : {lblValuta, lblValBelob, lblValModtaget, lblValuta2, lblValTilbage})
        l->setVisible(visning.valuta.has_value());
    if (visning.valuta) {
        lblValuta->setText(*visning.valuta);
        lblValuta2->setText(*visning.valuta);
        for (QLabel *l : {lblValBelob, lblValModtaget, lblValTilbage})
            l->setText(QStringLiteral("0.00"));
    }
    edtVarenr->setFocus();
    if (genoptaget) {
        OpdaterBon(1);
        VisMenuer();
    }
}

void TsfrmSalg::GenoptagVedAabning(const UafsluttetBon &bon) { m_engine->GenoptagVedAabning(bon); }

QList<QWidget *> TsfrmSalg::entryFields() const
{
    return {edtVarenr, edVaretekst, edtKostPris, edtStkPris, edtAntal};
}

void TsfrmSalg::VisEkspeditionstype()
{
    const SaleState &s = m_store.state;
    lbleksptyp2->setText(EkspeditionstypeTekst(s.Type));
    QPalette p = lbleksptyp2->palette();
    p.setColor(QPalette::WindowText, s.Type == Ekspeditionstype::Normal ? Qt::black : Qt::red);
    lbleksptyp2->setPalette(p);
    actMomsfri->setChecked(!s.MedMoms);
    m_store.GemMomsfri();
}

void TsfrmSalg::VisMenuer()
{
    const SaleMenuer m = m_engine->Menuer();
    mnuDiverse->menuAction()->setEnabled(m.diverse);
    for (QAction *a : mnuDiverse->actions())
        a->setEnabled(m.diverse);
    actUdstedEGV->setVisible(m.egv);
    actOverfoerEGV->setVisible(m.egv);
    actUdstedKolvaniEGV->setVisible(m.kolvaniEgv);
    for (QAction *a : {actUdstedEGV, actOverfoerEGV, actUdstedKolvaniEGV, actUdstedAlmGavekort})
        a->setEnabled(m.gavekort);
    mnuGavekort->menuAction()->setVisible(m.egv || m.kolvaniEgv);
}

// ---------------------------------------------------------------- entry

void TsfrmSalg::RydIndtastning()
{
    const bool gavekort = ErGavekortVarenr(edtVarenr->text());
    rydLinie();
    if (!gavekort)
        edtVarenr->setFocus();
}

void TsfrmSalg::rydLinie()
{
    edtVarenr->clear();
    edVaretekst->clear();
    edtKostPris->setValue(0);
    edtStkPris->setValue(0);
    edtAntal->setText(QStringLiteral("0"));
}

bool TsfrmSalg::eventFilter(QObject *o, QEvent *e)
{
    bool handled = false;
    if (!salesui::VisFejl(this, [&] { handled = feltHaendelse(o, e); }) && e->type() == QEvent::KeyPress)
        return true; // the key's action failed and was reported; the key goes no further
    return handled || QDialog::eventFilter(o, e);
}

bool TsfrmSalg::feltHaendelse(QObject *o, QEvent *e)
{
    const SaleFelt f = feltAf(o);
    switch (e->type()) {
    case QEvent::ShortcutOverride: {
        // The menu's shortcuts win over the fields' own Ctrl+A, Ctrl+X and so on.
        const QKeySequence ks(static_cast<QKeyEvent *>(e)->keyCombination());
        for (QAction *a : actions())
            if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == ks) {
                e->ignore();
                return true;
            }
        return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *ke = static_cast<QKeyEvent *>(e);
        const SaleTast t = SaleEngine::Tast(f, ke->key(), ke->modifiers(), e->type() == QEvent::KeyRelease, edtVarenr->text());
        switch (t) {
        case SaleTast::Videre: return false;
        case SaleTast::Afbryd:
            IndtastningAfbrudt = true;
            return false; // the dialog's Escape cancels the sale
        case SaleTast::ForrigeLinie:
        case SaleTast::NaesteLinie: {
            const int r = m_engine->NaesteVarelinie(GrBonDetail->currentRow(), t == SaleTast::ForrigeLinie ? -1 : 1);
            if (r >= 0)
                GrBonDetail->setCurrentCell(r, 0);
            return true;
        }
        case SaleTast::VarenrEnter: edtVarenrEnter(); return true;
        case SaleTast::TekstEnter: edVaretekstEnter(); return true;
        case SaleTast::NaesteFelt: naesteFelt(static_cast<QWidget *>(o)); return true;
        case SaleTast::TilfoejLinie: TilfoejLinie(); return true;
        case SaleTast::ModtagetEnter: edtModtagetEnter(); return true;
        case SaleTast::Tilbage:
            d->springTekstTjek = f == SaleFelt::Varetekst;
            feltEdit(SaleEngine::FeltFoer(f))->setFocus(Qt::BacktabFocusReason);
            d->springTekstTjek = false;
            return true;
        }
        return false;
    }
    case QEvent::FocusIn:
        if (auto *n = qobject_cast<NumberEdit *>(o))
            QTimer::singleShot(0, n, [n] { n->selectAll(); });
        return false;
    case QEvent::FocusOut:
        switch (m_engine->Forladt(f, static_cast<QFocusEvent *>(e)->reason(), d->tilbageFlyt, d->springTekstTjek)) {
        case SaleForlad::Intet: break;
        case SaleForlad::GenudfyldModtaget: edtModtaget->setValue(RestModtaget.kroner()); break;
        case SaleForlad::TjekTekst:
            QTimer::singleShot(0, this, [this] { salesui::VisFejl(this, [this] { edVaretekstExit(); }); });
            break;
        case SaleForlad::TjekPris: {
            auto *pris = static_cast<NumberEdit *>(o);
            QTimer::singleShot(0, this, [this, pris] { salesui::VisFejl(this, [&] { prisExit(pris); }); });
            break;
        }
        }
        return false;
    default:
        return false;
    }
}

void TsfrmSalg::naesteFelt(QWidget *fra)
{
    for (QWidget *n = fra->nextInFocusChain(); n && n != fra; n = n->nextInFocusChain())
        if (n->isVisible() && n->isEnabled() && (n->focusPolicy() & Qt::TabFocus) && n->window() == this) {
            n->setFocus(Qt::TabFocusReason);
            return;
        }
}

QLineEdit *TsfrmSalg::feltEdit(SaleFelt f) const { return d->felter[static_cast<size_t>(f)]; }

SaleFelt TsfrmSalg::feltAf(QObject *o) const
{
    const auto it = std::find(d->felter.begin() + 1, d->felter.end(), o);
    return it == d->felter.end() ? SaleFelt::Ingen : static_cast<SaleFelt>(it - d->felter.begin());
}

void TsfrmSalg::visFelt(SaleFelt f, bool marker)
{
    if (QLineEdit *e = feltEdit(f)) {
        e->setFocus();
        if (marker)
            e->selectAll();
    }
}

void TsfrmSalg::tilModtaget(Qt::FocusReason grund)
{
    edtModtaget->setValue(m_engine->TilBetaling().kroner());
    edtModtaget->setFocus(grund);
    edtModtaget->selectAll();
}

void TsfrmSalg::edtVarenrEnter()
{
    switch (m_engine->VarenrEnter(edtVarenr->text())) {
    case SaleEngine::VarenrTrin::TilTekst:
        edVaretekst->setText(m_engine->StdTekst());
        edVaretekst->setFocus(Qt::TabFocusReason);
        edVaretekst->selectAll();
        break;
    case SaleEngine::VarenrTrin::TilModtaget:
        tilModtaget(Qt::TabFocusReason);
        break;
    case SaleEngine::VarenrTrin::Bliv:
        break;
    }
}

void TsfrmSalg::edVaretekstEnter()
{
    if (const std::optional<QString> std = m_engine->TekstGenvej(edVaretekst->text()))
        edVaretekst->setText(*std);
    else
        naesteFelt(edVaretekst);
}

void TsfrmSalg::edVaretekstExit()
{
    if (IndtastningAfbrudt || d->lukker || !isVisible())
        return;
    switch (m_engine->TekstForladt(edVaretekst->text())) {
    case SaleEngine::TekstTrin::Mangler:
        m_dialoger->varebeskrivelseInfo();
        edVaretekst->clear();
        flytTilbage(edVaretekst);
        break;
    case SaleEngine::TekstTrin::KortTjek: m_engine->kolvaniKortTjek(); break;
    case SaleEngine::TekstTrin::Ok: break;
    }
}

void TsfrmSalg::prisExit(NumberEdit *felt)
{
    if (d->prisTjekIgang || d->lukker || !isVisible())
        return;
    const QScopedValueRollback<bool> igang(d->prisTjekIgang, true);
    if (!m_engine->GodkendPris(felt == edtKostPris, felt->value())) {
        felt->setValue(0);
        flytTilbage(felt);
    }
}

void TsfrmSalg::flytTilbage(QWidget *felt)
{
    // When the window is active again at once (as on a desktop), the focus is back in the
    // field the clerk had moved on to; taking it from there is no leaving by the clerk, and
    // its checks (a price of 0 below 5, an empty text) must not ask about it.
    d->tilbageFlyt = true;
    felt->setFocus();
    d->tilbageFlyt = false;
}

void TsfrmSalg::TilfoejLinie()
{
    const SaleEngine::LinieUdfald u = m_engine->TilfoejLinie(
        {edtVarenr->text(), edVaretekst->text(), edtAntal->text(), edtKostPris->value(), edtStkPris->value()});
    if (u.antalTekst)
        edtAntal->setText(*u.antalTekst);
    if (u.stkPris)
        edtStkPris->setValue(*u.stkPris);
    if (u.nulstilStkPris) {
        edtStkPris->setValue(0);
        edtStkPris->setEnabled(true);
    }
    if (!u.tilfoejet) {
        visFelt(u.fokus, u.marker);
        if (u.opdater)
            OpdaterBon(1);
        return;
    }
    lblbonnr->setText(QString::number(m_store.state.AktuelBonNr));
    RydIndtastning();
    d->nyLinie = true;
    OpdaterBon(1);
    if (u.gavekort && LinieGodkendt) {
        edVaretekst->setEnabled(false);
        edtStkPris->setEnabled(false);
        tilModtaget(Qt::OtherFocusReason);
    }
}

// ---------------------------------------------------------------- the receipt

void TsfrmSalg::OpdaterBon(int mode)
{
    SaleState &s = m_store.state;
    if (s.BonStartet) {
        VisMenuer();
        // The current line stays current over the redraw (a new line takes its place), so
        // that the keyboard alone can edit and delete lines.
        const QString aktuelId = d->nyLinie ? QString() : m_engine->VarelinieId(GrBonDetail->currentRow());
        const bool nyLinie = d->nyLinie;
        d->nyLinie = false;
        const SaleEngine::Billede b = m_engine->Beregn(nyLinie, GrBonDetail->rowCount());
        Memo1->setPlainText(b.ekstraTekst);
        const auto setRow = [this](int r, const SaleRaekke &k) {
            const QString cells[] = {k.tekst, k.antal, k.pris, k.id, k.kind};
            for (int c = 0; c < 5; ++c) {
                auto *it = new QTableWidgetItem(cells[c]);
                if (c == 1 || c == 2)
                    it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                GrBonDetail->setItem(r, c, it);
            }
        };
        if (b.kunNyLinie) {
            // Right after a new line only its row is added, above the empty row and the total.
            const int r = GrBonDetail->rowCount() - 2;
            GrBonDetail->insertRow(r);
            setRow(r, b.raekker[0]);
            setRow(GrBonDetail->rowCount() - 1, b.raekker[1]);
        } else {
            GrBonDetail->setRowCount(0);
            GrBonDetail->setRowCount(int(b.raekker.size()));
            for (int r = 0; r < b.raekker.size(); ++r)
                setRow(r, b.raekker[r]);
        }
        if (const int r = m_engine->AktuelRaekke(aktuelId); r >= 0)
            GrBonDetail->setCurrentCell(r, 0);
        lbltotal->setText(salgformat::Grid(SumPris.kroner()));
        edtBelob->setValue(SumPris.kroner());
        if (const std::optional<QString> v = m_engine->IValuta(SumPris))
            lblValBelob->setText(*v);
        // Paid in full: change, then finishing; paid in part: the rest to receive.
        if (!m_engine->Betalingsstatus(mode))
            return;
    }
    // Once paying has begun, no more lines.
    if (s.BetalingFindes) {
        for (QWidget *w : entryFields())
            w->setEnabled(false);
        VisMenuer();
    }
}

void TsfrmSalg::udskriv(int udskrivType)
{
    m_engine->Udskrevet(udskrivType, m_dialoger->udskriv(udskrivType, m_store.state, lbleksptyp2->text(), SumPris));
}

void TsfrmSalg::visTilbageUnderIndtastning()
{
    const Money modtaget = felt(edtModtaget);
    const Money tilbage = m_engine->TilbageUnderIndtastning(modtaget);
    edtTilbage->setValue(tilbage.kroner());
    if (const std::optional<QString> v = m_engine->IValuta(modtaget)) {
        lblValModtaget->setText(*v);
        lblValTilbage->setText(m_engine->IValuta(tilbage).value_or(QString()));
    }
}

void TsfrmSalg::edtModtagetEnter()
{
    m_engine->Modtaget(edtModtaget->text().trimmed().isEmpty(), felt(edtModtaget));
}

void TsfrmSalg::KortBetaling() { m_engine->Kort(); }

// ---------------------------------------------------------------- menu actions

void TsfrmSalg::SletLinie()
{
    if (!m_store.state.HarVarelinier)
        return;
    const QString nej = m_engine->SletLinie(GrBonDetail->currentRow());
    if (!nej.isEmpty())
        salesui::VisBesked(this, nej);
    OpdaterBon(1);
}

void TsfrmSalg::RetLinie()
{
    if (!m_store.state.HarVarelinier)
        return;
    const QString nej = m_engine->KanRetteLinie(GrBonDetail->currentRow());
    if (!nej.isEmpty()) {
        salesui::VisBesked(this, nej);
    } else {
        m_dialoger->retLinie(m_store.state.AktuelBonNr, m_engine->VarelinieId(GrBonDetail->currentRow()));
    }
    OpdaterBon(1);
    edtVarenr->setFocus();
}

void TsfrmSalg::EkstraBontekst()
{
    m_dialoger->extraBontext().exec();
    OpdaterBon(1);
}

void TsfrmSalg::MomsfriSkift()
{
    // The action has already flipped its check mark.
    m_engine->SaetMomsfri(actMomsfri->isChecked());
    VisEkspeditionstype();
}

void TsfrmSalg::AngivDebitor()
{
    if (const std::optional<QString> nr = m_dialoger->variant(4, m_store.state.DebitorNr)) {
        m_engine->SaetDebitor(*nr);
        VisDebitor(*nr);
    }
}

// ---------------------------------------------------------------- closing

bool TsfrmSalg::BekraeftAnnullering()
{
    if (m_store.state.BonStartet)
        return m_ctx.ConfirmDialog(QStringLiteral("Annulering af Ekspedition"),
                                   QStringLiteral("Er du sikker på at du vil annulere ekspeditionen ?"), this);
    d->lukker = true;
    done(2);
    return true;
}

bool TsfrmSalg::FormCloseQuery()
{
    if (!m_store.state.BonStartet)
        return true;
    const bool luk = BekraeftAnnullering() && m_engine->AnnullerMedBon();
    if (!luk) {
        // The sale goes on: fresh entry fields, unless the receipt is already being paid.
        VisEkspeditionstype();
        rydLinie();
        edtAntal->clear();
        edtKostPris->setEnabled(false);
        for (SaleFelt f : {SaleFelt::Varenr, SaleFelt::Varetekst, SaleFelt::StkPris, SaleFelt::Antal})
            feltEdit(f)->setEnabled(m_engine->IndtastningAaben());
        IndtastningAfbrudt = false;
        flytTilbage(feltEdit(m_engine->FortsaetFelt()));
    }
    return luk;
}

void TsfrmSalg::reject()
{
    IndtastningAfbrudt = true;
    if (d->lukker) {
        QDialog::done(2);
        return;
    }
    bool luk = false;
    salesui::VisFejl(this, [&] { luk = FormCloseQuery(); });
    if (luk && isVisible()) {
        d->lukker = true;
        QDialog::done(2);
    }
    if (!luk)
        IndtastningAfbrudt = false;
}

void TsfrmSalg::closeEvent(QCloseEvent *e)
{
    if (d->lukker) {
        e->accept();
        return;
    }
    e->ignore();
    reject();
}
