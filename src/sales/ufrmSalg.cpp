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

// Item lines carry kind "1" in the hidden column 4, their ID in column 3.
bool erVarelinie(const QTableWidget *g, int r)
{
    const QTableWidgetItem *it = r >= 0 ? g->item(r, 4) : nullptr;
    return it && it->text() == QLatin1String("1");
}

// The row of the line with this ID, or else the last item line (the newest).
void vaelgAktuelLinie(QTableWidget *g, const QString &id)
{
    int valgt = -1;
    for (int r = 0; r < g->rowCount(); ++r)
        if (erVarelinie(g, r)) {
            valgt = r;
            if (!id.isEmpty() && g->item(r, 3) && g->item(r, 3)->text() == id)
                break;
        }
    if (valgt >= 0)
        g->setCurrentCell(valgt, 0);
}

// The arrow keys move the current row from item line to item line.
void flytAktuelLinie(QTableWidget *g, int retning)
{
    for (int r = g->currentRow() + retning; r >= 0 && r < g->rowCount(); r += retning)
        if (erVarelinie(g, r)) {
            g->setCurrentCell(r, 0);
            return;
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
    bool betvejAfbrudt = false;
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

    const auto mkLabel = [this](const char *name, const QString &text = {}) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    const auto mkNum = [this](const char *name) {
        auto *e = new NumberEdit(this, 2);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(14);
        return e;
    };

    // Receipt panel.
    lblbonnr = mkLabel("lblbonnr", kIkkeStartet);
    lbleksptyp2 = mkLabel("lbleksptyp2", EkspeditionstypeTekst(Ekspeditionstype::Normal));
    GrBonDetail = new QTableWidget(0, 5, this);
    GrBonDetail->setObjectName(QStringLiteral("GrBonDetail"));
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
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setMaximumHeight(80);
    lbltotal = mkLabel("lbltotal", QStringLiteral("0,00"));
    lbltotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Entry panel.
    edtVarenr = new QLineEdit(this);
    edtVarenr->setObjectName(QStringLiteral("edtVarenr"));
    edtVarenr->setMaxLength(25);
    edVaretekst = new QLineEdit(this);
    edVaretekst->setObjectName(QStringLiteral("edVaretekst"));
    edVaretekst->setMaxLength(40);
    edtKostPris = mkNum("edtKostPris");
    edtStkPris = mkNum("edtStkPris");
    edtAntal = new QLineEdit(QStringLiteral("0"), this);
    edtAntal->setObjectName(QStringLiteral("edtAntal"));
    edtAntal->setMaxLength(14);
    edtAntal->setAlignment(Qt::AlignRight);

    // Totals panel.
    debcap = mkLabel("debcap");
    eksplabel = mkLabel("eksplabel");
    edtBelob = mkNum("edtBelob");
    edtBelob->setReadOnly(true);
    edtBelob->setFocusPolicy(Qt::NoFocus);
    edtModtaget = mkNum("edtModtaget");
    edtTilbage = mkNum("edtTilbage");
    edtTilbage->setReadOnly(true);
    edtTilbage->setFocusPolicy(Qt::NoFocus);
    lblValuta = mkLabel("lblValuta");
    lblValBelob = mkLabel("lblValBelob");
    lblValModtaget = mkLabel("lblValModtaget");
    lblValuta2 = mkLabel("lblValuta2");
    lblValTilbage = mkLabel("lblValTilbage");
    mmoPointInfo = new QPlainTextEdit(this);
    mmoPointInfo->setObjectName(QStringLiteral("mmoPointInfo"));
    mmoPointInfo->setReadOnly(true);
    mmoPointInfo->setFocusPolicy(Qt::NoFocus);
    mmoPointInfo->setPlainText(QStringLiteral("Der kan kun betales med \nkreditkort på hele \nrestbeløbet."));
    mmoPointInfo->setMaximumHeight(70);
    mmoPointInfo->hide();
    btnAnnulerEksp = new QPushButton(QStringLiteral("&Annuller Ekspedition"), this);
    btnAnnulerEksp->setObjectName(QStringLiteral("btnAnnulerEksp"));
    btnAnnulerEksp->setAutoDefault(false);
    btnAnnulerEksp->setFocusPolicy(Qt::NoFocus);
    CloseTimer = new QTimer(this);
    CloseTimer->setObjectName(QStringLiteral("CloseTimer"));
    CloseTimer->setInterval(1000);
    CloseTimer->setSingleShot(true);

    // Menu.
    auto *bar = new QMenuBar(this);
    mnuDiverse = bar->addMenu(QStringLiteral("&Diverse"));
    mnuDiverse->setObjectName(QStringLiteral("mnuDiverse"));
    const auto mkAct = [this](QMenu *m, const char *name, const QString &text, const QKeySequence &ks) {
        QAction *a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!ks.isEmpty())
            a->setShortcut(ks);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    actSletLinie = mkAct(mnuDiverse, "actSletLinie", QStringLiteral("&Slet Aktuel Linie"),
                         QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S));
    actRetLinie = mkAct(mnuDiverse, "actRetLinie", QStringLiteral("&Ret Antal/Priser"), QKeySequence(Qt::CTRL | Qt::Key_P));
    actEkstraBontext = mkAct(mnuDiverse, "actEkstraBontext", QStringLiteral("Ekstra Bontext"),
                             QKeySequence(Qt::CTRL | Qt::Key_T));
    actMomsfri = mkAct(mnuDiverse, "actMomsfri", QStringLiteral("&Momsfri Ekspedition"),
                       QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_M));
    actMomsfri->setCheckable(true);
    actDebitor = mkAct(mnuDiverse, "actDebitor", QStringLiteral("&Angiv Debitor"), QKeySequence(Qt::CTRL | Qt::Key_D));
    actPengeskuffe = mkAct(mnuDiverse, "actPengeskuffe", QStringLiteral("&Åben Pengeskuffe"),
                           QKeySequence(Qt::CTRL | Qt::Key_A));
    actAfslut = mkAct(mnuDiverse, "actAfslut", QStringLiteral("&Afslut"), QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuGavekort = bar->addMenu(QStringLiteral("Gavekort"));
    mnuGavekort->setObjectName(QStringLiteral("mnuGavekort"));
    actUdstedEGV = mkAct(mnuGavekort, "actUdstedEGV", QStringLiteral("Udsted elektronisk gavekort"), {});
    actOverfoerEGV = mkAct(mnuGavekort, "actOverfoerEGV", QStringLiteral("Overfør beløb til elektronisk gavekort"), {});
    actUdstedKolvaniEGV = mkAct(mnuGavekort, "actUdstedKolvaniEGV", QStringLiteral("Udsted Kolvani Elektronisk gavekort"), {});
    actUdstedAlmGavekort = mkAct(mnuGavekort, "actUdstedAlmGavekort", QStringLiteral("Udsted almindeligt gavekort"), {});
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

    auto *mid = new QGridLayout;
    const auto addRow = [&](QGridLayout *g, int r, const QString &label, QWidget *w) {
        auto *l = new QLabel(label, this);
        l->setBuddy(w);
        g->addWidget(l, r, 0);
        g->addWidget(w, r, 1);
    };
    addRow(mid, 0, QStringLiteral("Varenr"), edtVarenr);
    addRow(mid, 1, QStringLiteral("Varetekst"), edVaretekst);
    addRow(mid, 2, QStringLiteral("Kode"), edtKostPris);
    addRow(mid, 3, QStringLiteral("Stkpris"), edtStkPris);
    addRow(mid, 4, QStringLiteral("Antal"), edtAntal);
    mid->setRowStretch(5, 1);
    root->addLayout(mid, 2);

    auto *right = new QGridLayout;
    addRow(right, 0, QStringLiteral("Ekspedient"), eksplabel);
    addRow(right, 1, QStringLiteral("Debitor"), debcap);
    addRow(right, 2, QStringLiteral("Beløb"), edtBelob);
    addRow(right, 3, QStringLiteral("Modtaget"), edtModtaget);
    addRow(right, 4, QStringLiteral("Tilbage"), edtTilbage);
    right->addWidget(lblValuta, 5, 0);
    right->addWidget(lblValBelob, 5, 1);
    right->addWidget(lblValModtaget, 6, 1);
    right->addWidget(lblValuta2, 7, 0);
    right->addWidget(lblValTilbage, 7, 1);
    right->addWidget(mmoPointInfo, 8, 0, 1, 2);
    right->setRowStretch(9, 1);
    right->addWidget(btnAnnulerEksp, 10, 0, 1, 2);
    root->addLayout(right, 2);

    setTabOrder(edtVarenr, edVaretekst);
    setTabOrder(edVaretekst, edtKostPris);
    setTabOrder(edtKostPris, edtStkPris);
    setTabOrder(edtStkPris, edtAntal);
    setTabOrder(edtAntal, edtModtaget);

    FocusHighlighter::install(this);
    for (QWidget *w : {static_cast<QWidget *>(edtVarenr), static_cast<QWidget *>(edVaretekst),
                       static_cast<QWidget *>(edtKostPris), static_cast<QWidget *>(edtStkPris),
                       static_cast<QWidget *>(edtAntal), static_cast<QWidget *>(edtModtaget)})
        w->installEventFilter(this);

    const auto guarded = [this](auto fn) {
        return [this, fn] { salesui::VisFejl(this, fn); };
    };
    connect(btnAnnulerEksp, &QPushButton::clicked, this, [this] { reject(); });
    connect(CloseTimer, &QTimer::timeout, this, [this] {
        d->lukker = true;
        done(2);
    });
    connect(edtModtaget, &QLineEdit::textEdited, this, [this] { visTilbageUnderIndtastning(); });
    connect(actSletLinie, &QAction::triggered, this, guarded([this] { SletLinie(); }));
    connect(actRetLinie, &QAction::triggered, this, guarded([this] { RetLinie(); }));
    connect(actEkstraBontext, &QAction::triggered, this, guarded([this] { EkstraBontekst(); }));
    connect(actMomsfri, &QAction::triggered, this, guarded([this] { MomsfriSkift(); }));
    connect(actDebitor, &QAction::triggered, this, guarded([this] { AngivDebitor(); }));
    connect(actPengeskuffe, &QAction::triggered, this,
            [this] { OpenCashDrawer(m_ctx, m_store.state.EkspNr, m_store.state.EkspNavn, this); });
    connect(actAfslut, &QAction::triggered, this, [this] { reject(); });
    const auto gavekort = [this](Ekspeditionstype t) {
        return [this, t] {
            if (hooks.StartGavekortSalg)
                salesui::VisFejl(this, [&] { hooks.StartGavekortSalg(*this, static_cast<int>(t)); });
        };
    };
    connect(actUdstedEGV, &QAction::triggered, this, gavekort(Ekspeditionstype::UdstedElektroniskGavekort));
    connect(actOverfoerEGV, &QAction::triggered, this, gavekort(Ekspeditionstype::OverfoerElektroniskGavekort));
    connect(actUdstedKolvaniEGV, &QAction::triggered, this, gavekort(Ekspeditionstype::UdstedKolvaniElektronisk));
    connect(actUdstedAlmGavekort, &QAction::triggered, this, gavekort(Ekspeditionstype::UdstedKolvaniAlmindeligt));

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
    d->betvejAfbrudt = false;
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
            flytAktuelLinie(GrBonDetail, ke->key() == Qt::Key_Up ? -1 : 1);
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
        const int aktuel = GrBonDetail->currentRow();
        const QString aktuelId =
            !d->nyLinie && erVarelinie(GrBonDetail, aktuel) ? GrBonDetail->item(aktuel, 3)->text() : QString();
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
        vaelgAktuelLinie(GrBonDetail, aktuelId);
        lbltotal->setText(salgformat::Grid(SumPris.kroner()));
        edtBelob->setValue(SumPris.kroner());
        if (const std::optional<QString> v = m_engine->IValuta(SumPris))
            lblValBelob->setText(*v);
        ReturFraReturVej = false;
        // Paid in full: change, then finishing; paid in part: the rest to receive.
        if (s.BetalingFindes) {
            const Money forskel = m_engine->Forskel();
            edtTilbage->setValue(forskel.kroner());
            if (forskel >= Money()) {
                if (forskel > Money()) {
                    TfrmBetvej &bv = betvej();
                    bv.VisSomRetur(forskel.kroner());
                    bv.exec();
                    d->betvejAfbrudt = bv.BetvejAfbrudt;
                    VisEkspeditionstype();
                    if (bv.DoDKTrans)
                        KortBetaling();
                    if (!isVisible() || d->lukker)
                        return;
                    // The amount received is booked: back in the sale, it must not be booked again.
                    if (ReturFraReturVej)
                        edtModtaget->clear();
                }
                if (mode == 2 && !d->betvejAfbrudt && !ReturFraReturVej)
                    AfslutSalg();
                if (!ReturFraReturVej && !m_engine->AfventerRegistrering) {
                    if (s.Type == Ekspeditionstype::UdstedElektroniskGavekort && hooks.GavekortPaamindelse)
                        hooks.GavekortPaamindelse(*this);
                    if (!s.BonStartet) {
                        d->lukker = true;
                        done(1);
                        return;
                    }
                    close();
                    if (!isVisible())
                        return;
                }
            } else {
                RestModtaget = -forskel;
                edtModtaget->setValue(RestModtaget.kroner());
                if (RestModtaget > Money()) {
                    edtModtaget->setFocus();
                    edtModtaget->selectAll();
                }
            }
        }
    }
    // Once paying has begun, no more lines.
    if (s.BetalingFindes) {
        for (QWidget *w : entryFields())
            w->setEnabled(false);
        VisMenuer();
    }
}

void TsfrmSalg::AfslutSalg()
{
    SaleState &s = m_store.state;
    udskriv(0);
    OpenCashDrawer(m_ctx, s.EkspNr, s.EkspNavn, this);
    if (m_engine->Dobbeltbon())
        udskriv(1);
    m_engine->Registrer();
}

void TsfrmSalg::udskriv(int udskrivType)
{
    TfrmBonDirekte &bon = bonDirekte();
    bon.Bonnr = m_store.state.AktuelBonNr;
    bon.UdskrivType = udskrivType;
    bon.SaleMode = lbleksptyp2->text();
    bon.MedMoms = m_store.state.MedMoms;
    bon.Belob = SumPris.kroner();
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
    using Trin = SaleEngine::ModtagetTrin;
    switch (m_engine->ModtagetEnter(edtModtaget->text().trimmed().isEmpty(), felt(edtModtaget))) {
    case Trin::Registreret:
        d->lukker = true;
        done(1);
        return;
    case Trin::Afventer:
        return;
    case Trin::Genudfyld:
        edtModtaget->setValue(RestModtaget.kroner());
        return;
    case Trin::TilVarenr:
        edtVarenr->setFocus();
        return;
    case Trin::Betal: {
        TfrmBetvej &bv = betvej();
        bv.VisSomBetaling();
        const int r = bv.exec();
        d->betvejAfbrudt = bv.BetvejAfbrudt;
        VisEkspeditionstype();
        if (r == 2) {
            close(); // asks whether to cancel the sale
            if (!isVisible())
                return;
        }
        if (bv.DoDKTrans)
            KortBetaling();
        if (!isVisible())
            return;
        m_engine->NulTotalTjek();
        break;
    }
    case Trin::Opdater:
        break;
    }
    OpdaterBon(2);
    if (isVisible() && !d->lukker) {
        edtModtaget->setFocus();
        edtModtaget->selectAll();
    }
}

void TsfrmSalg::KortBetaling()
{
    const SaleEngine::KortUdfald u = m_engine->KortBetaling(felt(edtModtaget));
    if (u.modtaget)
        edtModtaget->setValue(u.modtaget->kroner());
    if (u.opdater)
        OpdaterBon(2);
    if (!isVisible())
        return;
    if (u.marker)
        edtModtaget->selectAll();
    if (u.fokus)
        edtModtaget->setFocus();
}

// ---------------------------------------------------------------- menu actions

QString TsfrmSalg::valgtRaekke(int kolonne) const
{
    const int r = GrBonDetail->currentRow();
    if (r < 0)
        return {};
    const QTableWidgetItem *it = GrBonDetail->item(r, kolonne);
    return it ? it->text() : QString();
}

void TsfrmSalg::SletLinie()
{
    if (!m_store.state.HarVarelinier)
        return;
    const QString nej = m_engine->SletLinie(valgtRaekke(4), valgtRaekke(3));
    if (!nej.isEmpty())
        salesui::VisBesked(this, nej);
    OpdaterBon(1);
}

void TsfrmSalg::RetLinie()
{
    if (!m_store.state.HarVarelinier)
        return;
    const QString nej = m_engine->KanRetteLinie(valgtRaekke(4), valgtRaekke(3));
    if (!nej.isEmpty()) {
        salesui::VisBesked(this, nej);
    } else {
        TfrmEditBonlinie dlg(m_store, this);
        dlg.Bonnr = m_store.state.AktuelBonNr;
        dlg.LinieNr = valgtRaekke(3);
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
