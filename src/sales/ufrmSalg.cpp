#include "ufrmSalg.h"
#include "antalinput.h"
#include "appcontext.h"
#include "danish.h"
#include "focushighlight.h"
#include "numberedit.h"
#include "printerstate.h"
#include "receiptstore.h"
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
}

struct TsfrmSalg::Impl {
    std::unique_ptr<TfrmBetvej> ownBetvej;
    std::unique_ptr<TfrmBonDirekte> ownBonDirekte;
    std::unique_ptr<TfrmGetVariants> ownGetVariants;
    std::unique_ptr<TfrmExtraBontext> ownExtraBontext;
    std::unique_ptr<TfrmBekreft2> ownBekreft2;
    bool betvejAfbrudt = false;
    bool afventerRegistrering = false; // printed and paid, registration failed: retry on Enter
    bool lukker = false;               // the close has been decided
    bool springTekstTjek = false;      // leaving the text field backwards
    bool prisTjekIgang = false;
    bool tilbageFlyt = false;          // the screen itself puts the focus back after a refusal
    bool nyLinie = false;              // a line was just added: it becomes the current row
    std::optional<UafsluttetBon> genoptag; // receipt to go on with at the next opening
};

TsfrmSalg::TsfrmSalg(AppContext &ctx, ReceiptStore &store, QWidget *parent)
    : QDialog(parent), d(std::make_unique<Impl>()), m_ctx(ctx), m_store(store)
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
    h.RestModtaget = [this] { return dk::roundTo(edtBelob->value() - BetaltIalt, 2); };
    h.TilbageTilSalg = [this] { ReturFraReturVej = true; };
    h.EkspeditionstypeSkiftet = [this] { VisEkspeditionstype(); };
    h.VisDebitor = [this](const QString &nr) { VisDebitor(nr); };
    h.TerminalTilgaengelig = [this] { return pointAaben() || vimForbundet(); };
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

bool TsfrmSalg::pointAaben() const { return hooks.PointAaben && hooks.PointAaben(); }
bool TsfrmSalg::vimForbundet() const { return hooks.VimTerminalConnected && hooks.VimTerminalConnected(); }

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
    d->afventerRegistrering = false;
    d->betvejAfbrudt = false;
    m_store.NulstilSalg();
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
    RestModtaget = 0;
    SumAntal = SumPris = BetaltIalt = 0;
    ReturFraReturVej = false;
    IndtastningAfbrudt = false;
    LinieGodkendt = false;
    s.MedMoms = true;
    s.Type = Ekspeditionstype::Normal;
    actMomsfri->setChecked(false);
    edtKostPris->setFocusPolicy(m_ctx.options.StopIKode == 1 ? Qt::StrongFocus : Qt::ClickFocus);
    mmoPointInfo->setVisible(pointAaben() && m_ctx.settings.BenytDKKOffline);
    VisMenuer();

    // A receipt to go on with is taken once; left unsold it is found again at the next start.
    std::optional<UafsluttetBon> genoptag;
    genoptag.swap(d->genoptag);
    if (!m_ctx.clerk.SalgAktiv) {
        QTimer::singleShot(0, this, [this] {
            salesui::VisBesked(this, QStringLiteral("Salg er ikke aktiv"));
            CloseTimer->start();
        });
        return;
    }
    s.BonStartet = false;
    if (genoptag) {
        m_store.GenoptagBon(*genoptag);
        lblbonnr->setText(QString::number(s.AktuelBonNr));
        eksplabel->setText(s.EkspNavn);
        VisDebitor(s.DebitorNr);
    }
    VisEkspeditionstype();
    const bool valuta = m_ctx.settings.BenytAltValuta[0];
    for (QLabel *l : {lblValuta, lblValBelob, lblValModtaget, lblValuta2, lblValTilbage})
        l->setVisible(valuta);
    if (valuta) {
        lblValuta->setText(m_ctx.settings.AltValutaNavn[0]);
        lblValuta2->setText(m_ctx.settings.AltValutaNavn[0]);
        lblValBelob->setText(QStringLiteral("0.00"));
        lblValModtaget->setText(QStringLiteral("0.00"));
        lblValTilbage->setText(QStringLiteral("0.00"));
    }
    edtVarenr->setFocus();
    if (genoptag) {
        OpdaterBon(1);
        VisMenuer();
    }
}

void TsfrmSalg::GenoptagVedAabning(const UafsluttetBon &bon) { d->genoptag = bon; }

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

bool TsfrmSalg::ErGavekortVarenr(const QString &varenr)
{
    return varenr == QStringLiteral("EGV Betaling") || varenr == QStringLiteral("EGV Overførsel")
        || varenr == ReceiptStore::ElektroniskGavekortVarenr();
}

bool TsfrmSalg::gavekortType() const
{
    const Ekspeditionstype t = m_store.state.Type;
    return t != Ekspeditionstype::Normal && t != Ekspeditionstype::Momsfri;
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
            edtModtaget->setValue(RestModtaget);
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

void TsfrmSalg::edtVarenrEnter()
{
    if (!edtVarenr->text().trimmed().isEmpty()) {
        edVaretekst->setText(m_store.HentStdVaretekst(m_ctx.settings.StdVareTekst));
        edVaretekst->setFocus(Qt::TabFocusReason);
        edVaretekst->selectAll();
        return;
    }
    if (m_store.state.HarVarelinier) {
        edtModtaget->setValue(edtBelob->value());
        RestModtaget = edtBelob->value();
        edtModtaget->setFocus(Qt::TabFocusReason);
        edtModtaget->selectAll();
    }
}

void TsfrmSalg::edVaretekstEnter()
{
    bool ok = false;
    const int n = edVaretekst->text().trimmed().toInt(&ok);
    if (ok && n >= 1 && n <= 10) {
        const QString std = m_store.HentStdVaretekst(n);
        if (!std.isEmpty()) {
            edVaretekst->setText(std);
            return;
        }
    }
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

    const double v = felt->value();
    if (v < 0) {
        salesui::VisBesked(this, QStringLiteral("Pris skal altid være større eller lig 0"));
        felt->setValue(0);
        flytTilbage(felt);
        return;
    }
    const bool kost = felt == edtKostPris;
    bool spoergsmaal;
    if (kost)
        spoergsmaal = (v != 0 && v < 5) || v > 9999;
    else
        spoergsmaal = !gavekortType() && (v < 5 || v > 9999);
    if (spoergsmaal && !spoerg(kost ? QStringLiteral("Kostpris korrekt?") : QStringLiteral("Salgpris korrekt?"))) {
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
    if (ErGavekortVarenr(edtVarenr->text().trimmed())) {
        TilfoejLinie();
        return;
    }
    naesteFelt(edtStkPris);
}

void TsfrmSalg::TilfoejLinie()
{
    SaleState &s = m_store.state;
    // The control unit must be ready before a receipt starts.
    if (m_ctx.CleanCashActive() && !s.BonStartet) {
        if (hooks.TjekCleanCash)
            hooks.TjekCleanCash();
        if (!m_ctx.CC_Ready) {
            infoOK(QStringLiteral("CleanCash status"), QStringLiteral("CleanCash modullet er ikke klart. Der kan ikke sælges"));
            edtVarenr->selectAll();
            edtVarenr->setFocus();
            return;
        }
    }
    // A card number typed after the text was left, or issued meanwhile, is checked again.
    if (hooks.KolvaniGavekortTjek && s.Type == Ekspeditionstype::UdstedKolvaniElektronisk
        && !hooks.KolvaniGavekortTjek(*this)) {
        LinieGodkendt = false;
        return;
    }
    // The gift card amount check.
    LinieGodkendt = true;
    const QString varenr = edtVarenr->text().trimmed();
    if (ErGavekortVarenr(varenr)) {
        const double beloeb = edtStkPris->value();
        if ((beloeb < 5 || beloeb > 9999) && !spoerg(QStringLiteral("Elektronisk gavekortsbeløb korrekt?"))) {
            LinieGodkendt = false;
            edtStkPris->setValue(0);
            edtStkPris->setEnabled(true);
            edtStkPris->setFocus();
            return;
        }
    }
    if (varenr.isEmpty()) {
        salesui::VisBesked(this, QStringLiteral("Der skal indtastes i varenummer feltet"));
        return;
    }
    // Quantity and discount.
    const AntalInput in = AntalInput::Parse(edtAntal->text(), edtStkPris->value(), true);
    switch (in.fejl) {
    case AntalInput::Fejl::ForStort:
        salesui::VisBesked(this, AntalInput::Besked(in.fejl));
        edtAntal->setFocus();
        edtAntal->selectAll();
        return;
    case AntalInput::Fejl::BeggeRabattyper:
    case AntalInput::Fejl::UgyldigRabat:
        salesui::VisBesked(this, AntalInput::Besked(in.fejl));
        return;
    case AntalInput::Fejl::UgyldigAntal:
        salesui::VisBesked(this, AntalInput::Besked(in.fejl));
        break; // goes on with quantity 0, booked as one piece
    case AntalInput::Fejl::Ingen:
        break;
    }
    if (in.harRabat) {
        edtAntal->setText(in.antalTekst);
        edtStkPris->setValue(in.stkPris);
    }
    const double antal = in.antal;
    // No sales and returns on one receipt while the control unit is in use.
    if (m_ctx.CleanCashActive() && s.BonStartet
        && ((antal >= 0 && SumAntal < 0) || (antal < 0 && SumAntal > 0))) {
        infoOK(QStringLiteral("Ombytning"), QStringLiteral("der kan ikke både sælges og tages retur i samme espedition!"));
        edtVarenr->selectAll();
        edtVarenr->setFocus();
        return;
    }
    // A zero price must be confirmed; a negative one is never booked.
    const double pris = edtStkPris->value();
    bool nulGodkendt = false;
    if (pris == 0)
        nulGodkendt = m_ctx.ConfirmDialog(QStringLiteral("Salgspris er nul"),
                                          QStringLiteral("Din salgspris er 0.00 er dette korrekt ?"), this);
    if (!nulGodkendt && !(pris > 0)) {
        edtStkPris->setFocus();
        edtStkPris->selectAll();
        OpdaterBon(1);
        return;
    }
    // The first line draws the receipt number.
    if (!s.BonStartet) {
        m_store.StartBon();
        lblbonnr->setText(QString::number(s.AktuelBonNr));
    }
    m_store.IndsaetBonLinie(s.AktuelBonNr, LinieType::Vare, BonArt::Vare, antal, pris, edtKostPris->value(),
                            edVaretekst->text(), edtVarenr->text());
    const bool gavekort = ErGavekortVarenr(varenr);
    RydIndtastning();
    d->nyLinie = true;
    OpdaterBon(1);
    if (gavekort && LinieGodkendt) {
        edVaretekst->setEnabled(false);
        edtStkPris->setEnabled(false);
        edtModtaget->setValue(edtBelob->value());
        RestModtaget = edtBelob->value();
        edtModtaget->setFocus();
        edtModtaget->selectAll();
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
        // The store keeps the receipt as read and as it wrote it since (every write of the open
        // receipt goes through it or tells it): the redraw reads nothing then, and right after a
        // new line it only adds that line's row.
        const BonIndhold *kendt = m_store.KendtBon(s.AktuelBonNr);
        const bool nyLinie = d->nyLinie;
        d->nyLinie = false;
        SumAntal = SumPris = BetaltIalt = 0;
        const BonIndhold bon = kendt ? *kendt : m_store.LaesBon(s.AktuelBonNr);
        Memo1->setPlainText(bon.Hoved ? bon.Hoved->EkstraBontext : QString());
        const auto setRow = [this](int r, const QStringList &cells) {
            for (int c = 0; c < cells.size(); ++c) {
                auto *it = new QTableWidgetItem(cells[c]);
                if (c == 1 || c == 2)
                    it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                GrBonDetail->setItem(r, c, it);
            }
        };
        const auto addRow = [this, &setRow](const QString &tekst, const QString &antal, const QString &pris,
                                            const QString &id, const QString &kind) {
            const int r = GrBonDetail->rowCount();
            GrBonDetail->insertRow(r);
            setRow(r, {tekst, antal, pris, id, kind});
        };
        const auto vareRaekke = [](const BonLinie &l) {
            return QStringList{l.Varetekst, salgformat::Grid(l.Antal), salgformat::Grid(l.Salgspris),
                               QString::number(l.ID), QStringLiteral("1")};
        };
        s.HarVarelinier = false;
        int varer = 0;
        for (const BonLinie &l : bon.Linier) {
            if (l.Art == BonArt::Vare) {
                ++varer;
                SumAntal += l.Antal;
                SumPris += l.Salgspris;
                s.HarVarelinier = true;
            } else if (l.Art == BonArt::Betaling) {
                BetaltIalt += l.Salgspris;
            }
        }
        // The grid already shows every earlier line, an empty row and the total.
        const bool enRaekke = kendt && nyLinie && !s.BetalingFindes && !bon.Linier.isEmpty()
            && bon.Linier.last().Art == BonArt::Vare && GrBonDetail->rowCount() == varer + 1;
        if (enRaekke) {
            const int r = GrBonDetail->rowCount() - 2;
            GrBonDetail->insertRow(r);
            setRow(r, vareRaekke(bon.Linier.last()));
            setRow(GrBonDetail->rowCount() - 1, {QStringLiteral("Totalt"), salgformat::Grid(SumAntal),
                                                 salgformat::Grid(SumPris), {}, {}});
        } else {
            GrBonDetail->setRowCount(0);
            for (const BonLinie &l : bon.Linier)
                if (l.Art == BonArt::Vare) {
                    const QStringList cells = vareRaekke(l);
                    addRow(cells[0], cells[1], cells[2], cells[3], cells[4]);
                }
            // The payments under the lines, once paying has begun.
            if (s.BetalingFindes) {
                addRow({}, {}, {}, {}, {});
                addRow(QStringLiteral("Modtaget"), {}, {}, {}, QStringLiteral("0"));
                for (const BonLinie &l : bon.Linier)
                    if (l.Art == BonArt::Betaling)
                        addRow(l.Betvej, {}, salgformat::Grid(l.Salgspris), QString::number(l.ID),
                               QStringLiteral("0"));
            }
            addRow({}, {}, {}, {}, {});
            addRow(QStringLiteral("Totalt"), salgformat::Grid(SumAntal), salgformat::Grid(SumPris), {}, {});
        }
        vaelgAktuelLinie(GrBonDetail, aktuelId);
        lbltotal->setText(salgformat::Grid(SumPris));
        edtBelob->setValue(SumPris);
        const double kurs = m_ctx.settings.AltValutaKurs[0];
        if (m_ctx.settings.BenytAltValuta[0] && kurs != 0)
            lblValBelob->setText(salgformat::Valuta(SumPris * 100.0 / kurs));
        ReturFraReturVej = false;
        // Paid in full: change, then finishing; paid in part: the rest to receive.
        if (s.BetalingFindes) {
            // Line totals are sums of doubles (3 x 49,95 is 149,85000000000002), and a fractional
            // quantity can leave half an øre (2,5 x 19,99 is 49,975): what is owed is the total as
            // shown, in whole øre, or paying exactly that asks for 0,01 in change or takes 0,01 more.
            const double forskel = dk::roundTo(BetaltIalt - dk::roundTo(SumPris, 2), 2);
            if (forskel >= 0) {
                edtTilbage->setValue(forskel);
                const double retur = forskel;
                if (retur > 0) {
                    TfrmBetvej &bv = betvej();
                    bv.VisSomRetur(retur);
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
                if (!ReturFraReturVej && !d->afventerRegistrering) {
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
                edtTilbage->setValue(forskel);
                edtModtaget->setValue(-forskel);
                RestModtaget = -forskel;
                if (RestModtaget > 0) {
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
    if (m_ctx.settings.UdskrivDobbeltBon || (s.GavekortBrugt && m_ctx.options.DobbeltbonVGavekort == 1)
        || (s.TilgodesedelBrugt && m_ctx.options.DobbeltbonVTilgodeseddel == 1))
        udskriv(1);
    registrer();
}

void TsfrmSalg::registrer()
{
    SaleState &s = m_store.state;
    // A failed registration keeps the receipt open and paid; Enter in the received field
    // tries again without printing or opening the drawer once more.
    d->afventerRegistrering = !m_store.RegistrerBon(QString::number(s.AktuelBonNr));
    if (!d->afventerRegistrering)
        s.BonStartet = false;
}

void TsfrmSalg::udskriv(int udskrivType)
{
    TfrmBonDirekte &bon = bonDirekte();
    bon.Bonnr = m_store.state.AktuelBonNr;
    bon.UdskrivType = udskrivType;
    bon.SaleMode = lbleksptyp2->text();
    bon.MedMoms = m_store.state.MedMoms;
    bon.Belob = edtBelob->value();
    // A printer fault must not lose the sale: it is shown, and the sale goes on.
    salesui::VisFejl(this, [&] { bon.SkrivBONDirekte2(); });
    if (udskrivType == 0 || !bon.WebshopKode.isEmpty())
        m_store.state.WebshopKode = bon.WebshopKode;
}

void TsfrmSalg::visTilbageUnderIndtastning()
{
    const double tilbage = BetaltIalt + edtModtaget->value() - edtBelob->value();
    edtTilbage->setValue(tilbage);
    const double kurs = m_ctx.settings.AltValutaKurs[0];
    if (m_ctx.settings.BenytAltValuta[0] && kurs != 0) {
        lblValModtaget->setText(salgformat::Valuta(edtModtaget->value() * 100.0 / kurs));
        lblValTilbage->setText(salgformat::Valuta(tilbage * 100.0 / kurs));
    }
}

void TsfrmSalg::edtModtagetEnter()
{
    SaleState &s = m_store.state;
    if (d->afventerRegistrering) {
        registrer();
        if (!d->afventerRegistrering) {
            d->lukker = true;
            done(1);
        }
        return;
    }
    // An empty field before any payment: back to the lines (a gift card sale refills it).
    if (!s.BetalingFindes && edtModtaget->text().trimmed().isEmpty()) {
        if (gavekortType())
            edtModtaget->setValue(RestModtaget);
        else
            edtVarenr->setFocus();
        return;
    }
    if (!(s.BonStartet && s.HarVarelinier)) {
        edtVarenr->setFocus();
        return;
    }
    const double modtaget = edtModtaget->value();
    const double total = edtBelob->value();
    if (modtaget <= 0 && total < 0) {
        s.BetalingFindes = true;
    } else {
        if (modtaget > 0) {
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
        }
        if (total == 0
            && m_ctx.ConfirmDialog(QStringLiteral("Nul i Total"), QStringLiteral("Bontotal er kr. 0.00 er dette korrekt?"),
                                   this))
            s.BetalingFindes = true;
    }
    OpdaterBon(2);
    if (isVisible() && !d->lukker) {
        edtModtaget->setFocus();
        edtModtaget->selectAll();
    }
}

// ---------------------------------------------------------------- card terminal

void TsfrmSalg::KortBetaling()
{
    SaleState &s = m_store.state;
    if (!m_ctx.settings.BenytDKKOffline || !s.BonStartet)
        return;
    const double modtaget = edtModtaget->value();
    if (m_ctx.TerminalMode == 2) {
        if (!vimForbundet() || !hooks.RunVim)
            return;
        const VimOutcome v = hooks.RunVim(modtaget, s.AktuelBonNr);
        if (v.DDB_PaymentDoneOK) {
            s.KortBetalt = true;
            s.KortIdentifikation = v.DDB_CardNumber;
            s.KortType = v.DDB_CardUsed;
            const QString tekst = QStringLiteral("Kort : ") + v.DDB_CardnameUsed;
            if (v.trAmount <= 0) {
                m_store.RegistrerVIMBetaling(KortFlag::Terminal, BonArt::Retur, tekst, -v.trAmount);
                if (hooks.VimBooked)
                    hooks.VimBooked(s.AktuelBonNr);
            } else {
                m_store.RegistrerVIMBetaling(KortFlag::Terminal, BonArt::Betaling, tekst, v.trAmount);
                if (hooks.VimBooked)
                    hooks.VimBooked(s.AktuelBonNr);
                OpdaterBon(2);
                if (!isVisible())
                    return;
                edtModtaget->selectAll();
                edtModtaget->setFocus();
            }
        } else {
            ReturFraReturVej = true;
            edtModtaget->setFocus();
        }
        return;
    }
    if (!pointAaben() || !hooks.RunPointBet)
        return;
    const double rest = edtBelob->value() - BetaltIalt;
    if (dk::roundTo(modtaget + BetaltIalt, 2) != dk::roundTo(edtBelob->value(), 2)) {
        infoOK(QStringLiteral("Point transaktion !"),
               QStringLiteral("En transaktion på skal altid være på hele restbeløbet (") + salgformat::Beloeb(rest)
                   + QStringLiteral(")"));
        if (edtBelob->value() < 0)
            ReturFraReturVej = true;
        edtModtaget->setValue(rest);
        edtModtaget->selectAll();
        edtModtaget->setFocus();
        return;
    }
    const PointOutcome p = hooks.RunPointBet(modtaget, 90, s.AktuelBonNr);
    if (p.DKOK && p.EkspFuldfort == 0) {
        s.KortBetalt = true;
        const QString kortnr = MaskerKortnummer(p.KreditKortNr);
        const QString tekst = QStringLiteral("Kort : ") + kortnr + QStringLiteral(",") + p.KreditkortNrType;
        s.KortIdentifikation = p.OpdBetVej.left(11);
        if (p.OvfBelob <= 0) {
            m_store.RegistrerBetaling(KortFlag::Terminal, BonArt::Retur, tekst, -p.OvfBelob);
            if (hooks.PointBetalingBogfoert)
                hooks.PointBetalingBogfoert();
        } else {
            m_store.RegistrerBetaling(KortFlag::Terminal, BonArt::Betaling, tekst, p.OvfBelob);
            if (hooks.PointBetalingBogfoert)
                hooks.PointBetalingBogfoert();
            OpdaterBon(2);
            if (!isVisible())
                return;
            edtModtaget->setFocus();
        }
        return;
    }
    if (p.EkspFuldfort == 2)
        infoOK(QStringLiteral("Transaktionen ikke gennemført.!"), QStringLiteral("Kunden har trykket SLET ALT !"));
    else if (p.EkspFuldfort == 3)
        infoOK(QStringLiteral("Transaktion ikke gennemført !"), QStringLiteral("Sigantur afvist !"));
    else if (!p.Ukendt && (p.DKAfbrudt || p.EkspFuldfort == 255 || p.DKAfvist))
        infoOK(QStringLiteral("Transaktion ikke gennemført !"), p.FejlTekst);
    if (p.OvfBelob <= 0)
        ReturFraReturVej = true;
    else
        OpdaterBon(2);
    if (!isVisible())
        return;
    edtModtaget->selectAll();
    edtModtaget->setFocus();
}

QString TsfrmSalg::MaskerKortnummer(const QString &kreditKortNr)
{
    QString nr = kreditKortNr;
    nr.remove(' ');
    for (int i = 4; i < nr.size(); ++i)
        nr[i] = 'X';
    return nr;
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
    if (valgtRaekke(4) != QLatin1String("1")) {
        salesui::VisBesked(this, QStringLiteral("Du kan kun slette varelinier"));
    } else {
        m_store.SletBonLinie(QString::number(m_store.state.AktuelBonNr), valgtRaekke(3));
    }
    OpdaterBon(1);
}

void TsfrmSalg::RetLinie()
{
    if (!m_store.state.HarVarelinier)
        return;
    if (valgtRaekke(4) != QLatin1String("1")) {
        salesui::VisBesked(this, QStringLiteral("Du kan kun redigere varelinier"));
    } else if (const std::optional<BonLinie> l = m_store.LaesBonLinie(m_store.state.AktuelBonNr, valgtRaekke(3).toInt());
               l && ErGavekortVarenr(l->Varenummer.trimmed())) {
        // The line editor knows none of a gift card's checks (amount, card number, quantity).
        salesui::VisBesked(this, QStringLiteral("En gavekortslinie kan ikke rettes. Slet linien, og indtast "
                                                "gavekortet igen"));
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
    SaleState &s = m_store.state;
    // The action has already flipped its check mark.
    if (!actMomsfri->isChecked()) {
        s.Type = Ekspeditionstype::Normal;
        s.MedMoms = true;
    } else {
        s.Type = Ekspeditionstype::Momsfri;
        s.MedMoms = false;
    }
    VisEkspeditionstype();
}

void TsfrmSalg::AngivDebitor()
{
    TfrmGetVariants &v = getVariants();
    if (!v.Ask(4, m_store.state.DebitorNr))
        return;
    m_store.SaetDebitor(QString::number(m_store.state.AktuelBonNr), v.Text());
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
        if (m_store.AnnullerBon(s.AktuelBonNr)) {
            s.BonStartet = false;
            m_ctx.clerk.SalgAktiv = false;
            luk = true;
        }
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
        edtVarenr->setEnabled(aaben);
        edVaretekst->setEnabled(aaben);
        edtStkPris->setEnabled(aaben);
        edtAntal->setEnabled(aaben);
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
