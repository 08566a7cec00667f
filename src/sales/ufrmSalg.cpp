#include "ufrmSalg.h"
#include "appcontext.h"
#include "danish.h"
#include "focushighlight.h"
#include "numberedit.h"
#include "printerstate.h"
#include "receiptstore.h"
#include "saleengine.h"
#include "salesui.h"
#include "salgformat.h"
#include "ufrmBekreft2.h"
#include "ufrmBetvej.h"
#include "ufrmBonDirekte.h"
#include "ufrmEditBonlinie.h"
#include "ufrmExtraBontext.h"
#include "ufrmGetVariants.h"
#include "ufrmInfo.h"
#include "ufrmInfoOK.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kIkkeStartet = QStringLiteral("Ekspedition ikke startet");

bool isEnter(QKeyEvent *ke) { return ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter; }

// Focus changes the clerk makes; a dialog or menu taking the focus is not leaving the field.
bool userLeaves(QFocusEvent *fe)
{
    switch (fe->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::OtherFocusReason:
        return true;
    default:
        return false;
    }
}

Money felt(const NumberEdit *e) { return Money::fromKroner(e->value()).value_or(Money()); }
}

struct TsfrmSalg::Impl {
    std::unique_ptr<TfrmBetvej> ownBetvej;
    std::unique_ptr<TfrmBonDirekte> ownBonDirekte;
    std::unique_ptr<TfrmGetVariants> ownGetVariants;
    std::unique_ptr<TfrmExtraBontext> ownExtraBontext;
    std::unique_ptr<TfrmBekreft2> ownBekreft2;
    bool lukker = false;               // the close has been decided
    bool springTekstTjek = false;      // leaving the text field backwards
    bool prisTjekIgang = false;
    bool tilbageFlyt = false;          // the screen itself puts the focus back after a refusal
    bool nyLinie = false;              // a line was just added: it becomes the current row
};

TsfrmSalg::TsfrmSalg(AppContext &ctx, ReceiptStore &store, QWidget *parent)
    : QDialog(parent), m_engine(std::make_unique<SaleEngine>(ctx, store, hooks)),
      ReturFraReturVej(m_engine->ReturFraReturVej), RestModtaget(m_engine->RestModtaget),
      SumAntal(m_engine->SumAntal), SumPris(m_engine->SumPris), BetaltIalt(m_engine->BetaltIalt),
      IndtastningAfbrudt(m_engine->IndtastningAfbrudt), LinieGodkendt(m_engine->LinieGodkendt),
      d(std::make_unique<Impl>()), m_ctx(ctx), m_store(store)
{
    setObjectName(QStringLiteral("sfrmSalg"));
    setWindowTitle(QStringLiteral("Salg"));
    resize(1000, 600);

    const auto named = [](auto *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    const auto mkLabel = [&](const char *name, const QString &text = {}) { return named(new QLabel(text, this), name); };
    const auto mkEdit = [&](const char *name, int len, const QString &text = {}) {
        auto *e = named(new QLineEdit(text, this), name);
        e->setMaxLength(len);
        return e;
    };
    const auto mkNum = [&](const char *name, bool visning = false) {
        auto *e = named(new NumberEdit(this, 2), name);
        e->setMaxLength(14);
        if (visning) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        return e;
    };
    const auto mkMemo = [&](const char *name, int hoejde) {
        auto *m = named(new QPlainTextEdit(this), name);
        m->setReadOnly(true);
        m->setFocusPolicy(Qt::NoFocus);
        m->setMaximumHeight(hoejde);
        return m;
    };

    // Receipt panel.
    lblbonnr = mkLabel("lblbonnr", kIkkeStartet);
    lbleksptyp2 = mkLabel("lbleksptyp2", EkspeditionstypeTekst(Ekspeditionstype::Normal));
    GrBonDetail = named(new QTableWidget(0, 5, this), "GrBonDetail");
    GrBonDetail->setHorizontalHeaderLabels({QStringLiteral("Varetekst"), QStringLiteral("Antal"),
                                            QStringLiteral("Pris"), QStringLiteral("ID"), QStringLiteral("Type")});
    GrBonDetail->setColumnHidden(3, true);
    GrBonDetail->setColumnHidden(4, true);
    GrBonDetail->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrBonDetail->setSelectionMode(QAbstractItemView::SingleSelection);
    GrBonDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrBonDetail->verticalHeader()->setVisible(false);
    GrBonDetail->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    GrBonDetail->setFocusPolicy(Qt::ClickFocus);
    Memo1 = mkMemo("Memo1", 80);
    lbltotal = mkLabel("lbltotal", QStringLiteral("0,00"));
    lbltotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Entry panel.
    edtVarenr = mkEdit("edtVarenr", 25);
    edVaretekst = mkEdit("edVaretekst", 40);
    edtKostPris = mkNum("edtKostPris");
    edtStkPris = mkNum("edtStkPris");
    edtAntal = mkEdit("edtAntal", 14, QStringLiteral("0"));
    edtAntal->setAlignment(Qt::AlignRight);

    // Totals panel.
    debcap = mkLabel("debcap");
    eksplabel = mkLabel("eksplabel");
    edtBelob = mkNum("edtBelob", true);
    edtModtaget = mkNum("edtModtaget");
    edtTilbage = mkNum("edtTilbage", true);
    lblValuta = mkLabel("lblValuta");
    lblValBelob = mkLabel("lblValBelob");
    lblValModtaget = mkLabel("lblValModtaget");
    lblValuta2 = mkLabel("lblValuta2");
    lblValTilbage = mkLabel("lblValTilbage");
    mmoPointInfo = mkMemo("mmoPointInfo", 70);
    mmoPointInfo->setPlainText(QStringLiteral("Der kan kun betales med \nkreditkort på hele \nrestbeløbet."));
    mmoPointInfo->hide();
    btnAnnulerEksp = named(new QPushButton(QStringLiteral("&Annuller Ekspedition"), this), "btnAnnulerEksp");
    btnAnnulerEksp->setAutoDefault(false);
    btnAnnulerEksp->setFocusPolicy(Qt::NoFocus);
    CloseTimer = named(new QTimer(this), "CloseTimer");
    CloseTimer->setInterval(1000);
    CloseTimer->setSingleShot(true);

    // Menu. A failing action is shown and the sale goes on.
    auto *bar = new QMenuBar(this);
    const auto mkAct = [this](QMenu *m, const char *name, const QString &text, const QKeySequence &ks,
                              std::function<void()> fn) {
        QAction *a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!ks.isEmpty())
            a->setShortcut(ks);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, fn] { salesui::VisFejl(this, fn); });
        return a;
    };
    mnuDiverse = named(bar->addMenu(QStringLiteral("&Diverse")), "mnuDiverse");
    actSletLinie = mkAct(mnuDiverse, "actSletLinie", QStringLiteral("&Slet Aktuel Linie"),
                         QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S), [this] { SletLinie(); });
    actRetLinie = mkAct(mnuDiverse, "actRetLinie", QStringLiteral("&Ret Antal/Priser"), QKeySequence(Qt::CTRL | Qt::Key_P),
                        [this] { RetLinie(); });
    actEkstraBontext = mkAct(mnuDiverse, "actEkstraBontext", QStringLiteral("Ekstra Bontext"),
                             QKeySequence(Qt::CTRL | Qt::Key_T), [this] { EkstraBontekst(); });
    actMomsfri = mkAct(mnuDiverse, "actMomsfri", QStringLiteral("&Momsfri Ekspedition"),
                       QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_M), [this] { MomsfriSkift(); });
    actMomsfri->setCheckable(true);
    actDebitor = mkAct(mnuDiverse, "actDebitor", QStringLiteral("&Angiv Debitor"), QKeySequence(Qt::CTRL | Qt::Key_D),
                       [this] { AngivDebitor(); });
    actPengeskuffe = mkAct(mnuDiverse, "actPengeskuffe", QStringLiteral("&Åben Pengeskuffe"), QKeySequence(Qt::CTRL | Qt::Key_A),
                           [this] { OpenCashDrawer(m_ctx, m_store.state.EkspNr, m_store.state.EkspNavn, this); });
    actAfslut = mkAct(mnuDiverse, "actAfslut", QStringLiteral("&Afslut"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { reject(); });
    mnuGavekort = named(bar->addMenu(QStringLiteral("Gavekort")), "mnuGavekort");
    const auto gavekort = [&](const char *name, const QString &text, Ekspeditionstype t) {
        return mkAct(mnuGavekort, name, text, {}, [this, t] {
            if (hooks.StartGavekortSalg)
                hooks.StartGavekortSalg(*this, static_cast<int>(t));
        });
    };
    actUdstedEGV = gavekort("actUdstedEGV", QStringLiteral("Udsted elektronisk gavekort"),
                            Ekspeditionstype::UdstedElektroniskGavekort);
    actOverfoerEGV = gavekort("actOverfoerEGV", QStringLiteral("Overfør beløb til elektronisk gavekort"),
                              Ekspeditionstype::OverfoerElektroniskGavekort);
    actUdstedKolvaniEGV = gavekort("actUdstedKolvaniEGV", QStringLiteral("Udsted Kolvani Elektronisk gavekort"),
                                   Ekspeditionstype::UdstedKolvaniElektronisk);
    actUdstedAlmGavekort = gavekort("actUdstedAlmGavekort", QStringLiteral("Udsted almindeligt gavekort"),
                                    Ekspeditionstype::UdstedKolvaniAlmindeligt);
    actUdstedAlmGavekort->setVisible(false); // never offered to the clerk

    // Layout: receipt panel, entry panel, totals panel.
    auto *root = new QHBoxLayout(this);
    root->setMenuBar(bar);
    auto *left = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->addWidget(lblbonnr);
    top->addStretch();
    top->addWidget(lbleksptyp2);
    left->addLayout(top);
    left->addWidget(GrBonDetail, 1);
    left->addWidget(Memo1);
    left->addWidget(lbltotal);
    root->addLayout(left, 3);
    const auto felter = [&](const QList<std::pair<QString, QWidget *>> &raekker) {
        auto *g = new QGridLayout;
        for (int r = 0; r < raekker.size(); ++r) {
            auto *l = new QLabel(raekker[r].first, this);
            l->setBuddy(raekker[r].second);
            g->addWidget(l, r, 0);
            g->addWidget(raekker[r].second, r, 1);
        }
        return g;
    };
    auto *mid = felter({{QStringLiteral("Varenr"), edtVarenr}, {QStringLiteral("Varetekst"), edVaretekst},
                        {QStringLiteral("Kode"), edtKostPris}, {QStringLiteral("Stkpris"), edtStkPris},
                        {QStringLiteral("Antal"), edtAntal}});
    mid->setRowStretch(5, 1);
    root->addLayout(mid, 2);
    auto *right = felter({{QStringLiteral("Ekspedient"), eksplabel}, {QStringLiteral("Debitor"), debcap},
                          {QStringLiteral("Beløb"), edtBelob}, {QStringLiteral("Modtaget"), edtModtaget},
                          {QStringLiteral("Tilbage"), edtTilbage}});
    right->addWidget(lblValuta, 5, 0);
    right->addWidget(lblValBelob, 5, 1);
    right->addWidget(lblValModtaget, 6, 1);
    right->addWidget(lblValuta2, 7, 0);
    right->addWidget(lblValTilbage, 7, 1);
    right->addWidget(mmoPointInfo, 8, 0, 1, 2);
    right->setRowStretch(9, 1);
    right->addWidget(btnAnnulerEksp, 10, 0, 1, 2);
    root->addLayout(right, 2);

    const QList<QWidget *> raekkefoelge = {edtVarenr, edVaretekst, edtKostPris, edtStkPris, edtAntal, edtModtaget};
    for (int i = 1; i < raekkefoelge.size(); ++i)
        setTabOrder(raekkefoelge[i - 1], raekkefoelge[i]);
    FocusHighlighter::install(this);
    for (QWidget *w : raekkefoelge)
        w->installEventFilter(this);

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
            bv.VisSomRetur(retur->kroner());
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
    p.info = [this](const QString &a, const QString &b) { infoOK(a, b); };
    p.spoerg = [this](const QString &t) { return spoerg(t); };
    p.bekraeft = [this](const QString &a, const QString &b) { return m_ctx.ConfirmDialog(a, b, this); };
    m_engine->kolvaniKortTjek = [this] { return !hooks.KolvaniGavekortTjek || hooks.KolvaniGavekortTjek(*this); };
}

TsfrmSalg::~TsfrmSalg() = default;

double TsfrmSalg::Modtaget() const { return edtModtaget->value(); }

void TsfrmSalg::VisDebitor(const QString &debitorNr) { debcap->setText(debitorNr); }

// ---------------------------------------------------------------- dialogs of the run

TfrmBetvej &TsfrmSalg::betvej()
{
    if (!Betvej) {
        d->ownBetvej = std::make_unique<TfrmBetvej>(m_ctx, m_store, this);
        Betvej = d->ownBetvej.get();
    }
    BetvejHooks &h = Betvej->hooks;
    h.Modtaget = [this] { return edtModtaget->value(); };
    // What is owed now: RestModtaget is only set when the clerk goes to payment by Enter, and
    // is stale when lines came after it or the field was reached by Tab.
    h.RestModtaget = [this] { return m_engine->Rest().kroner(); };
    h.TilbageTilSalg = [this] { ReturFraReturVej = true; };
    h.EkspeditionstypeSkiftet = [this] { VisEkspeditionstype(); };
    h.VisDebitor = [this](const QString &nr) { VisDebitor(nr); };
    h.TerminalTilgaengelig = [this] { return m_engine->PointAaben() || m_engine->VimForbundet(); };
    h.HentVariant = [this](int type, const QString &prefill) -> std::optional<QString> {
        TfrmGetVariants &v = getVariants();
        if (v.Ask(type, prefill))
            return v.Text();
        return std::nullopt;
    };
    return *Betvej;
}

TfrmBonDirekte &TsfrmSalg::bonDirekte()
{
    if (!BonDirekte) {
        d->ownBonDirekte = std::make_unique<TfrmBonDirekte>(m_ctx, this);
        BonDirekte = d->ownBonDirekte.get();
    }
    return *BonDirekte;
}

TfrmGetVariants &TsfrmSalg::getVariants()
{
    if (!GetVariants) {
        d->ownGetVariants = std::make_unique<TfrmGetVariants>(this);
        GetVariants = d->ownGetVariants.get();
    }
    return *GetVariants;
}

bool TsfrmSalg::spoerg(const QString &tekst)
{
    TfrmBekreft2 *b = m_ctx.frmBekreft2;
    if (!b) {
        if (!d->ownBekreft2)
            d->ownBekreft2 = std::make_unique<TfrmBekreft2>(this);
        b = d->ownBekreft2.get();
    }
    b->setWindowTitle(QStringLiteral("Spørgsmål"));
    b->pnlBekreft->setText(tekst);
    b->setQuestionColour(Qt::red);
    b->BtnJaNej = true;
    b->TimeOut = 0;
    return b->exec() == 1;
}

void TsfrmSalg::infoOK(const QString &linie1, const QString &linie2)
{
    TfrmInfoOK box(this);
    box.lLinie1->setText(linie1);
    box.lLinie2->setText(linie2);
    box.exec();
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
    edtVarenr->clear();
    edtVarenr->setMaxLength(25); // a gift card sale held its longer fixed item number there
    edVaretekst->clear();
    edtKostPris->setValue(0);
    edtStkPris->setValue(0);
    edtAntal->setText(QStringLiteral("0"));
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
    edtKostPris->setFocusPolicy(m_ctx.options.StopIKode == 1 ? Qt::StrongFocus : Qt::ClickFocus);
    mmoPointInfo->setVisible(m_engine->PointAaben() && m_ctx.settings.BenytDKKOffline);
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
    const bool valuta = m_ctx.settings.BenytAltValuta[0];
    for (QLabel *l : {lblValuta, lblValBelob, lblValModtaget, lblValuta2, lblValTilbage})
        l->setVisible(valuta);
    if (valuta) {
        lblValuta->setText(m_ctx.settings.AltValutaNavn[0]);
        lblValuta2->setText(m_ctx.settings.AltValutaNavn[0]);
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
    const SaleState &s = m_store.state;
    const bool diverse = s.BonStartet && !s.BetalingFindes;
    mnuDiverse->menuAction()->setEnabled(diverse);
    for (QAction *a : mnuDiverse->actions())
        a->setEnabled(diverse);
    const bool gk = !diverse && static_cast<bool>(hooks.StartGavekortSalg);
    actUdstedEGV->setVisible(m_ctx.options.ElektroniskGavekort2 == 1);
    actOverfoerEGV->setVisible(m_ctx.options.ElektroniskGavekort2 == 1);
    actUdstedKolvaniEGV->setVisible(m_ctx.options.KolvaniElektroniskGavekort == 1);
    for (QAction *a : {actUdstedEGV, actOverfoerEGV, actUdstedKolvaniEGV, actUdstedAlmGavekort})
        a->setEnabled(gk);
    mnuGavekort->menuAction()->setVisible(actUdstedEGV->isVisible() || actUdstedKolvaniEGV->isVisible());
}

// ---------------------------------------------------------------- entry

void TsfrmSalg::RydIndtastning()
{
    const bool gavekort = ErGavekortVarenr(edtVarenr->text());
    edtVarenr->clear();
    edVaretekst->clear();
    edtKostPris->setValue(0);
    edtStkPris->setValue(0);
    edtAntal->setText(QStringLiteral("0"));
    if (!gavekort)
        edtVarenr->setFocus();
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
    switch (e->type()) {
    case QEvent::ShortcutOverride: {
        // The menu's shortcuts win over the fields' own Ctrl+A, Ctrl+X and so on.
        auto *ke = static_cast<QKeyEvent *>(e);
        const QKeySequence ks(ke->keyCombination());
        for (QAction *a : actions())
            if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == ks) {
                e->ignore();
                return true;
            }
        return false;
    }
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(e);
        if (ke->key() == Qt::Key_Escape) {
            IndtastningAfbrudt = true;
            return false; // the dialog's Escape cancels the sale
        }
        // Between lines, the arrows choose the line that Ctrl+P and Shift+Ctrl+S act on.
        if (o == edtVarenr && (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down)
            && !(ke->modifiers() & ~Qt::KeypadModifier)) {
            const int r = m_engine->NaesteVarelinie(GrBonDetail->currentRow(), ke->key() == Qt::Key_Up ? -1 : 1);
            if (r >= 0)
                GrBonDetail->setCurrentCell(r, 0);
            return true;
        }
        if (!isEnter(ke) || ke->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (o == edtVarenr) edtVarenrEnter();
        else if (o == edVaretekst) edVaretekstEnter();
        else if (o == edtKostPris) naesteFelt(edtKostPris);
        else if (o == edtStkPris) edtStkPrisEnter();
        else if (o == edtAntal) TilfoejLinie();
        else if (o == edtModtaget) edtModtagetEnter();
        else return false;
        return true;
    }
    case QEvent::KeyRelease: {
        auto *ke = static_cast<QKeyEvent *>(e);
        if (ke->key() != Qt::Key_Up)
            return false;
        QWidget *back = nullptr;
        if (o == edtAntal) back = edtStkPris;
        else if (o == edtStkPris) back = edtKostPris;
        else if (o == edtKostPris) back = edVaretekst;
        else if (o == edVaretekst) back = edtVarenr;
        if (!back)
            return false;
        if (o == edVaretekst)
            d->springTekstTjek = true;
        back->setFocus(Qt::BacktabFocusReason);
        d->springTekstTjek = false;
        return true;
    }
    case QEvent::FocusIn:
        if (auto *n = qobject_cast<NumberEdit *>(o))
            QTimer::singleShot(0, n, [n] { n->selectAll(); });
        return false;
    case QEvent::FocusOut: {
        auto *fe = static_cast<QFocusEvent *>(e);
        if (!userLeaves(fe) || d->lukker)
            return false;
        if (o == edtModtaget)
            edtModtaget->setValue(RestModtaget.kroner());
        else if (d->tilbageFlyt)
            return false;
        else if (o == edVaretekst && !d->springTekstTjek && !IndtastningAfbrudt)
            QTimer::singleShot(0, this, [this] { salesui::VisFejl(this, [this] { edVaretekstExit(); }); });
        else if (o == edtKostPris || o == edtStkPris) {
            auto *felt = static_cast<NumberEdit *>(o);
            QTimer::singleShot(0, this, [this, felt] { salesui::VisFejl(this, [&] { prisExit(felt); }); });
        }
        return false;
    }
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

void TsfrmSalg::visFelt(SaleFelt f, bool marker)
{
    QLineEdit *e = f == SaleFelt::Varenr ? edtVarenr
        : f == SaleFelt::StkPris         ? static_cast<QLineEdit *>(edtStkPris)
        : f == SaleFelt::Antal           ? edtAntal
        : f == SaleFelt::Modtaget        ? static_cast<QLineEdit *>(edtModtaget)
                                         : nullptr;
    if (!e)
        return;
    e->setFocus();
    if (marker)
        e->selectAll();
}

void TsfrmSalg::tilModtaget(Qt::FocusReason grund)
{
    RestModtaget = SumPris;
    edtModtaget->setValue(RestModtaget.kroner());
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
    // Spaces describe nothing to the import either.
    if (edVaretekst->text().trimmed().isEmpty()) {
        TfrmInfo info(this);
        info.setWindowTitle(QStringLiteral("INFORMATION"));
        info.pnlOverskrift->setText(QStringLiteral("Information vedr. varebeskrivelse"));
        info.Memo1->setPlainText(
            QStringLiteral("Det er vigtigt, at der indtastes en beskrivelse af varen.  \n"
                           "Hvis varen ikke kan findes under import, er denne beskrivelse det eneste, som kan "
                           "hjælpe med at finde den rigtige vare. "));
        info.exec();
        edVaretekst->clear();
        flytTilbage(edVaretekst);
        return;
    }
    if (hooks.KolvaniGavekortTjek && m_store.state.Type == Ekspeditionstype::UdstedKolvaniElektronisk)
        hooks.KolvaniGavekortTjek(*this);
}

void TsfrmSalg::prisExit(NumberEdit *felt)
{
    if (d->prisTjekIgang || d->lukker || !isVisible())
        return;
    d->prisTjekIgang = true;
    struct Reset {
        bool &b;
        ~Reset() { b = false; }
    } reset{d->prisTjekIgang};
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

void TsfrmSalg::edtStkPrisEnter()
{
    if (ErGavekortVarenr(edtVarenr->text().trimmed()))
        TilfoejLinie();
    else
        naesteFelt(edtStkPris);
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
    TfrmBonDirekte &bon = bonDirekte();
    bon.Bonnr = m_store.state.AktuelBonNr;
    bon.UdskrivType = udskrivType;
    bon.SaleMode = lbleksptyp2->text();
    bon.MedMoms = m_store.state.MedMoms;
    bon.Belob = SumPris;
    // A printer fault must not lose the sale: it is shown, and the sale goes on.
    salesui::VisFejl(this, [&] { bon.SkrivBONDirekte2(); });
    if (udskrivType == 0 || !bon.WebshopKode.isEmpty())
        m_store.state.WebshopKode = bon.WebshopKode;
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
        TfrmEditBonlinie dlg(m_store, this);
        dlg.Bonnr = m_store.state.AktuelBonNr;
        dlg.LinieNr = m_engine->VarelinieId(GrBonDetail->currentRow());
        if (dlg.LoadLine())
            dlg.exec();
    }
    OpdaterBon(1);
    edtVarenr->setFocus();
}

void TsfrmSalg::EkstraBontekst()
{
    if (!ExtraBontext) {
        d->ownExtraBontext = std::make_unique<TfrmExtraBontext>(m_store, this);
        ExtraBontext = d->ownExtraBontext.get();
    }
    ExtraBontext->exec();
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
    TfrmGetVariants &v = getVariants();
    if (!v.Ask(4, m_store.state.DebitorNr))
        return;
    m_engine->SaetDebitor(v.Text());
    VisDebitor(v.Text());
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
    SaleState &s = m_store.state;
    if (!s.BonStartet)
        return true;
    bool luk = false;
    if (BekraeftAnnullering()) {
        if (m_ctx.settings.UdskrivAnnuleretBon)
            udskriv(2);
        luk = m_engine->Annuller();
    }
    if (!luk) {
        // The sale goes on: fresh entry fields, unless the receipt is already being paid.
        VisEkspeditionstype();
        edtVarenr->clear();
        edVaretekst->clear();
        edtKostPris->setValue(0);
        edtKostPris->setEnabled(false);
        edtStkPris->setValue(0);
        edtAntal->clear();
        const bool aaben = !s.BetalingFindes;
        for (QWidget *w : {static_cast<QWidget *>(edtVarenr), static_cast<QWidget *>(edVaretekst),
                           static_cast<QWidget *>(edtStkPris), static_cast<QWidget *>(edtAntal)})
            w->setEnabled(aaben);
        IndtastningAfbrudt = false;
        flytTilbage(aaben ? static_cast<QWidget *>(edtVarenr) : edtModtaget);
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
