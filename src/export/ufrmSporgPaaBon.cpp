#include "ufrmSporgPaaBon.h"

#include "appcontext.h"
#include "danish.h"
#include "errors.h"
#include "exportformat.h"
#include "focushighlight.h"
#include "ufrmBonDirekte2.h"
#include "ufrmShared.h"

#include <QGroupBox>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>
#include <limits>

namespace {
// A group box whose frame is drawn once per size and look and then copied: the style stretches
// a translucent image over the whole box, and the lookup's two large boxes cost more to paint
// that way than the list they hold. The title is drawn as the style draws it.
class GroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStyleOptionGroupBox box;
        initStyleOption(&box);
        QStyleOptionFrame frame;
        frame.QStyleOption::operator=(box);
        frame.features = box.features;
        frame.lineWidth = box.lineWidth;
        frame.midLineWidth = box.midLineWidth;
        frame.rect = style()->subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxFrame, this);
        const qreal dpr = devicePixelRatioF();
        const QString key = QStringLiteral("kolvani-groupbox-%1x%2-%3-%4-%5-%6")
                                .arg(width())
                                .arg(height())
                                .arg(dpr)
                                .arg(int(frame.state))
                                .arg(frame.palette.cacheKey())
                                .arg(quintptr(style()));
        QPixmap pm;
        if (!QPixmapCache::find(key, &pm)) {
            pm = QPixmap((QSizeF(size()) * dpr).toSize());
            pm.setDevicePixelRatio(dpr);
            pm.fill(Qt::transparent);
            QPainter pp(&pm);
            style()->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &pp, this);
            pp.end();
            QPixmapCache::insert(key, pm);
        }
        QPainter p(this);
        p.drawPixmap(0, 0, pm);
        box.subControls &= ~QStyle::SC_GroupBoxFrame;
        style()->drawComplexControl(QStyle::CC_GroupBox, &box, &p, this);
    }
};

QTableWidget *grid(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *g = new QTableWidget(0, int(headers.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(headers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    return g;
}

QTableWidgetItem *cell(const QString &text, bool amount = false)
{
    auto *it = new QTableWidgetItem(text);
    if (amount)
        it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return it;
}

bool wholeNumber(const QString &t, int *out)
{
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    if (ok)
        *out = n;
    return ok;
}
}

TfrmSporgPaaBon::TfrmSporgPaaBon(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmSporgPaaBon"));
    setWindowTitle(QStringLiteral("Spørg på Bon"));

    auto *menu = new QMenuBar(this);
    QMenu *diverse = menu->addMenu(QStringLiteral("&Diverse"));
    mnuHentSidste = diverse->addAction(QStringLiteral("&Hent sidste bon"));
    mnuGenudskriv = diverse->addAction(QStringLiteral("&Genudskriv bon"));
    mnuAfslut = menu->addAction(QStringLiteral("&Afslut"));
    mnuHentSidste->setObjectName(QStringLiteral("mnuHentSidste"));
    mnuGenudskriv->setObjectName(QStringLiteral("mnuGenudskriv"));
    mnuAfslut->setObjectName(QStringLiteral("mnuAfslut"));
    connect(mnuAfslut, &QAction::triggered, this, &QDialog::accept);

    grpBons = new GroupBox(QStringLiteral("Tilgængelige bonner"), this);
    grpBons->setObjectName(QStringLiteral("grpBons"));
    GrBons = grid(grpBons, "GrBons", {QStringLiteral("Bonnr"), QStringLiteral("Dato/Tid"), QStringLiteral("Bon Total")});
    GrBons->horizontalHeader()->setStretchLastSection(true);
    (new QVBoxLayout(grpBons))->addWidget(GrBons);

    grpBondata = new GroupBox(QStringLiteral("Bondata"), this);
    grpBondata->setObjectName(QStringLiteral("grpBondata"));
    lblbonnr = new QLabel(QStringLiteral("Ekspedition ikke startet"), grpBondata);
    lblbonnr->setObjectName(QStringLiteral("lblbonnr"));
    lbleksptype = new QLabel(QStringLiteral("Normal Ekspedition"), grpBondata);
    lbleksptype->setObjectName(QStringLiteral("lbleksptype"));
    auto *pnlBonTop = new QHBoxLayout;
    pnlBonTop->addWidget(new QLabel(QStringLiteral("Bonnr : "), grpBondata));
    pnlBonTop->addWidget(lblbonnr);
    pnlBonTop->addStretch();
    pnlBonTop->addWidget(lbleksptype);
    GrBonDetail = grid(grpBondata, "GrBonDetail", {QStringLiteral("Varetekst"), QStringLiteral("Antal"), QStringLiteral("Pris")});
    GrBonDetail->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    GrBetalRetur = grid(grpBondata, "GrBetalRetur", {QString(), QString(), QString()});
    GrBetalRetur->horizontalHeader()->hide();
    GrBetalRetur->setColumnWidth(0, 119);
    GrBetalRetur->setColumnWidth(1, 70);
    GrBetalRetur->setColumnWidth(2, 76);
    auto *bondata = new QVBoxLayout(grpBondata);
    bondata->addLayout(pnlBonTop);
    bondata->addWidget(GrBonDetail, 2);
    bondata->addWidget(GrBetalRetur, 1);

    edBonNr = new QLineEdit(this);
    edBonNr->setObjectName(QStringLiteral("edBonNr"));
    edBonNr->installEventFilter(this);
    btnFindBon = new QPushButton(QStringLiteral("&Find og hent bon"), this);
    btnFindBon->setObjectName(QStringLiteral("btnFindBon"));
    btnDanBon = new QPushButton(QStringLiteral("&Genudskriv bon"), this);
    btnDanBon->setObjectName(QStringLiteral("btnDanBon"));
    btnHentSidste = new QPushButton(QStringLiteral("&Hent sidste bon"), this);
    btnHentSidste->setObjectName(QStringLiteral("btnHentSidste"));
    for (QPushButton *b : {btnFindBon, btnDanBon, btnHentSidste})
        b->setAutoDefault(false);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Indtast bonnummer"), this));
    right->addWidget(edBonNr);
    right->addWidget(btnFindBon);
    right->addWidget(btnDanBon);
    right->addWidget(btnHentSidste);
    right->addStretch();

    auto *body = new QHBoxLayout;
    body->addWidget(grpBons, 2);
    body->addWidget(grpBondata, 3);
    body->addLayout(right);
    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(menu);
    lay->addLayout(body);
    resize(1000, 600);

    connect(btnDanBon, &QPushButton::clicked, this, &TfrmSporgPaaBon::btnDanBonClick);
    connect(GrBons, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (m_loading || row < 0 || row == previous)
            return;
        const QTableWidgetItem *it = GrBons->item(row, 0);
        int bonnr = 0;
        if (it && wholeNumber(it->text(), &bonnr))
            ShowBon(bonnr);
        // Down, Page Down or Ctrl+End onto the last listed row brings the next page, so the
        // keyboard reaches every receipt.
        if (row == GrBons->rowCount() - 1)
            FetchMoreBons();
    });
    // The mouse: a list scrolled to its end reads on; one too short to scroll at all is filled.
    QScrollBar *bar = GrBons->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!m_loading && !m_allListed && GrBons->isVisible() && value >= bar->maximum())
            FetchMoreBons();
    });
    GrBons->viewport()->installEventFilter(this);

    showMessage = [this](const QString &t) { QMessageBox::information(this, windowTitle(), t); };
    reprint = [this](int bonnr) {
        TfrmBonDirekte2 rep(m_ctx);
        rep.Bonnr = bonnr;
        rep.UdskrivType = 1; // a copy: the customer has the receipt already
        rep.SkrivBONDirekte2a();
    };
    FocusHighlighter::enterPressesButtons(this);
}

void TfrmSporgPaaBon::setVisible(bool visible)
{
    // The list is filled before the window appears: rows given to a shown grid are laid out
    // again for each page, and the first paint waits for that.
    if (visible && !isVisible())
        LoadBons();
    QDialog::setVisible(visible);
}

void TfrmSporgPaaBon::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    centreOnScreen(this);
}

void TfrmSporgPaaBon::LoadBons()
{
    m_loading = true;
    GrBons->setRowCount(0);
    m_dateFormat = QLocale::system().dateFormat(QLocale::ShortFormat);
    m_boundBonnr = std::numeric_limits<int>::max();
    m_idsAtBound.clear();
    m_allListed = false;
    m_maxBonNr = 0;
    m_maxBonNrText.clear();
    FetchMoreBons();
    fillView();
    if (GrBons->rowCount() > 0) {
        m_maxBonNrText = GrBons->item(0, 0)->text();
        wholeNumber(m_maxBonNrText, &m_maxBonNr);
        GrBons->setCurrentCell(0, 0);
    }
    edBonNr->setText(m_maxBonNrText);
    m_loading = false;
}

void TfrmSporgPaaBon::fillView()
{
    while (!m_allListed && GrBons->isVisible()
           && GrBons->verticalHeader()->length() <= GrBons->viewport()->height() && FetchMoreBons()) {
    }
}

bool TfrmSporgPaaBon::FetchMoreBons()
{
    if (m_allListed)
        return false;
    TDMOffline &dm = m_ctx.dm;
    QList<std::array<QString, 3>> rows;
    // Asking for the already listed heads of the bound number as well leaves room for a full page.
    const int limit = PageSize + int(m_idsAtBound.size());
    int read = 0;
    try {
        db::Query &q = dm.QGetBons;
        q.setParam(QStringLiteral("P1"), m_boundBonnr);
        q.setParam(QStringLiteral("P2"), limit);
        q.setRawRows(true); // the columns straight from the fetched row
        q.open(&dm.trRead);
        const QStringList names = q.fieldNames();
        const int cId = int(names.indexOf(QStringLiteral("ID")));
        const int cBonnr = int(names.indexOf(QStringLiteral("BONNR")));
        const int cDato = int(names.indexOf(QStringLiteral("DATO")));
        const int cTot = int(names.indexOf(QStringLiteral("TOTSALG")));
        for (; !q.eof(); q.next()) {
            ++read;
            const int id = int(q.rawInt(cId));
            const int bonnr = int(q.rawInt(cBonnr));
            if (bonnr == m_boundBonnr && m_idsAtBound.contains(id))
                continue;
            if (bonnr != m_boundBonnr) {
                m_boundBonnr = bonnr;
                m_idsAtBound.clear();
            }
            m_idsAtBound.insert(id);
            QDate d;
            QTime t;
            // The stored date and time as they stand: a local date-time would look up the time
            // zone for every row, and move a time in the spring's missing hour.
            const QString dato = q.rawDateTime(cDato, &d, &t)
                                     ? d.toString(m_dateFormat) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"))
                                     : QString();
            rows.append({q.rawIsNull(cBonnr) ? QString() : QString::number(bonnr), dato,
                         dk::formatAmount(q.rawDouble(cTot))});
        }
        q.close();
        q.setRawRows(false);
        dm.trRead.commit();
        m_allListed = read < limit;
    } catch (const KError &e) {
        dm.QGetBons.close();
        dm.QGetBons.setRawRows(false);
        dm.trRead.rollbackQuietly();
        // The list stays as it is; scrolling to its end tries again.
        if (showMessage)
            showMessage(e.message());
        return false;
    }
    const int first = GrBons->rowCount();
    GrBons->setRowCount(first + int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        GrBons->setItem(first + r, 0, cell(rows[r][0]));
        GrBons->setItem(first + r, 1, cell(rows[r][1]));
        GrBons->setItem(first + r, 2, cell(rows[r][2], true));
    }
    return !rows.isEmpty();
}

void TfrmSporgPaaBon::ShowBon(int bonnr)
{
    TDMOffline &dm = m_ctx.dm;
    m_shownBonNr = bonnr;
    lblbonnr->setText(QString::number(bonnr));
    GrBonDetail->setRowCount(0);
    GrBetalRetur->setRowCount(0);
    struct Row {
        QString a, b, c;
    };
    QList<Row> summary;
    try {
        dm.trDefault.startIfInactive();
        Money salg, moms;
        double antal = 0;
        db::Query &d = dm.QGetBons_Detail;
        d.setParam(QStringLiteral("P1"), bonnr);
        int row = 0;
        for (d.open(); !d.eof(); d.next(), ++row) {
            const double a = d.field(QStringLiteral("ANTAL")).asDouble();
            const Money s = ExportFormat::AmountOf(d.field(QStringLiteral("SALGSPRIS")).asDouble());
            GrBonDetail->insertRow(row);
            GrBonDetail->setItem(row, 0, cell(d.field(QStringLiteral("VARETEKST")).asString()));
            GrBonDetail->setItem(row, 1, cell(dk::formatAmount(a), true));
            GrBonDetail->setItem(row, 2, cell(s.format(), true));
            salg += s;
            moms += ExportFormat::AmountOf(d.field(QStringLiteral("MOMS")).asDouble());
            antal += a;
        }
        d.close();
        summary << Row{QStringLiteral("Totalt:"), dk::formatAmount(antal), salg.format()};
        summary << Row{QStringLiteral("Heraf Moms:"), QLatin1Char('(') + moms.format() + QLatin1Char(')'), {}};
        summary << Row{QStringLiteral("Modtaget:"), {}, {}};
        auto payments = [&](db::Query &q, QList<Row> &to) {
            q.setParam(QStringLiteral("P1"), bonnr);
            for (q.open(); !q.eof(); q.next())
                to << Row{q.field(QStringLiteral("BETVEJ")).asString(), {},
                          ExportFormat::AmountOf(q.field(QStringLiteral("SALGSPRIS")).asDouble()).format()};
            q.close();
        };
        payments(dm.QGetBons_Detail_Payment, summary);
        QList<Row> retur;
        payments(dm.QGetBons_Detail_Retur, retur);
        if (!retur.isEmpty()) {
            summary << Row{} << Row{QStringLiteral("Retur"), {}, {}};
            summary += retur;
        }
        dm.trDefault.commitIfActive();
    } catch (const KError &e) {
        for (db::Query *q : {&dm.QGetBons_Detail, &dm.QGetBons_Detail_Payment, &dm.QGetBons_Detail_Retur})
            q->close();
        dm.trDefault.rollbackQuietly();
        if (showMessage)
            showMessage(e.message());
    }
    GrBetalRetur->setRowCount(int(summary.size()) + 1);
    for (int r = 0; r < summary.size(); ++r) {
        GrBetalRetur->setItem(r, 0, cell(summary[r].a));
        GrBetalRetur->setItem(r, 1, cell(summary[r].b, true));
        GrBetalRetur->setItem(r, 2, cell(summary[r].c, true));
    }
}

bool TfrmSporgPaaBon::eventFilter(QObject *o, QEvent *e)
{
    if (o == GrBons->viewport() && e->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &TfrmSporgPaaBon::fillView, Qt::QueuedConnection);
    if (o == edBonNr) {
        int n = 0;
        if (e->type() == QEvent::KeyPress) {
            if (wholeNumber(edBonNr->text(), &n)) {
                m_maxBonNr = n;
                m_maxBonNrText = edBonNr->text();
            }
        } else if (e->type() == QEvent::KeyRelease) {
            if (!wholeNumber(edBonNr->text(), &n))
                edBonNr->setText(m_maxBonNrText);
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmSporgPaaBon::btnDanBonClick()
{
    // Nothing is printed for a receipt the user has not seen.
    if (m_shownBonNr == 0) {
        if (showMessage)
            showMessage(QStringLiteral("Vælg først en bon i listen"));
        return;
    }
    if (!reprint) {
        if (showMessage)
            showMessage(QStringLiteral("Genudskrift er ikke tilgængelig"));
        return;
    }
    try {
        reprint(m_shownBonNr);
    } catch (const KError &e) {
        if (showMessage)
            showMessage(e.message());
    } catch (const std::exception &e) {
        if (showMessage)
            showMessage(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        if (showMessage)
            showMessage(QStringLiteral("Ukendt fejl under udskrift"));
    }
}
