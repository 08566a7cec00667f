#include "ufrmSkaermprinter.h"

#include "rawprinter.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
// Code page 850, 80h..FFh: what the printer shows for the high bytes.
const char16_t kCp850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC,
    0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00F8,
    0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE,
    0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF,
    0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2,
    0x25A0, 0x00A0};

QByteArray codeBytes(const QString &code)
{
    try {
        return PrinterBytes(DecodePrinterCode(code));
    } catch (...) {
        return {};
    }
}
}

TfrmSkaermprinter::TfrmSkaermprinter(const QString &folder, const PrinterProfile &profile, QWidget *parent)
    : QDialog(parent), m_folder(folder), m_profile(profile)
{
    setObjectName(QStringLiteral("frmSkaermprinter"));
    setWindowTitle(QStringLiteral("Skærmprinter"));
    resize(520, 700);
    mmoBonner = new QTextBrowser(this);
    mmoBonner->setObjectName(QStringLiteral("mmoBonner"));
    btnOpdater = new QPushButton(QStringLiteral("&Opdater"), this);
    btnOpdater->setObjectName(QStringLiteral("btnOpdater"));
    btnSlet = new QPushButton(QStringLiteral("&Slet alle"), this);
    btnSlet->setObjectName(QStringLiteral("btnSlet"));
    btnLuk = new QPushButton(QStringLiteral("&Luk"), this);
    btnLuk->setObjectName(QStringLiteral("btnLuk"));
    auto *b = new QHBoxLayout;
    b->addWidget(btnOpdater);
    b->addWidget(btnSlet);
    b->addStretch();
    b->addWidget(btnLuk);
    auto *l = new QVBoxLayout(this);
    l->addWidget(mmoBonner);
    l->addLayout(b);
    connect(btnOpdater, &QPushButton::clicked, this, &TfrmSkaermprinter::Reload);
    connect(btnSlet, &QPushButton::clicked, this, [this] {
        ScreenPrintBackend::Clear(m_folder);
        Reload();
    });
    connect(btnLuk, &QPushButton::clicked, this, [this] { done(1); });
    Reload();
}

void TfrmSkaermprinter::Reload()
{
    const auto jobs = ScreenPrintBackend::ReadJobs(m_folder);
    QString html = QStringLiteral("<html><body>");
    if (jobs.isEmpty())
        html += QStringLiteral("<p>Ingen udskrifter.</p>");
    for (int i = int(jobs.size()) - 1; i >= 0; --i) {
        const auto &j = jobs[i];
        html += QStringLiteral("<p style='color:gray'>%1 &nbsp; %2</p>")
                    .arg(j.when.toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")), j.title.toHtmlEscaped());
        html += RenderJob(j.bytes, m_profile);
        html += QStringLiteral("<hr/>");
    }
    html += QStringLiteral("</body></html>");
    mmoBonner->setHtml(html);
}

QString TfrmSkaermprinter::RenderJob(const QByteArray &bytes, const PrinterProfile &p)
{
    struct Code {
        QByteArray bytes;
        int kind; // 0 strip, 1 bold on, 2 bold off, 3 wide on, 4 wide off, 5 cut, 6 drawer
    };
    QList<Code> codes;
    auto add = [&](const QString &c, int kind) {
        const QByteArray b = codeBytes(c);
        if (!b.isEmpty())
            codes.append({b, kind});
    };
    add(p.edSideSkift, 5);
    QByteArray drawer = codeBytes(p.edPengeSkuffe);
    if (int nul = int(drawer.indexOf('\0')); nul >= 0)
        drawer.truncate(nul);
    if (!drawer.isEmpty())
        codes.append({drawer, 6});
    add(p.edInit, 0); add(p.ed17TegnTomme, 0);
    add(p.edFedOn, 1); add(p.edFedOff, 2); add(p.edBredOn, 3); add(p.edBredOff, 4);
    add(p.edKursivOn, 0); add(p.edKursivOff, 0); add(p.edStregKode, 0);
    // Longest first, so that one code that starts another is not taken for it.
    std::stable_sort(codes.begin(), codes.end(), [](const Code &a, const Code &b) { return a.bytes.size() > b.bytes.size(); });

    const int W = p.W();
    bool bold = false, wide = false;
    QString html = QStringLiteral("<pre style='font-family:monospace; background:#fffff4; margin:0'>");
    int col = 0;
    auto openSpan = [&] {
        QString style;
        if (bold) style += QStringLiteral("font-weight:bold;");
        if (wide) style += QStringLiteral("font-size:x-large;");
        return style.isEmpty() ? QString() : QStringLiteral("<span style='%1'>").arg(style);
    };
    auto setStyle = [&](bool b, bool w) {
        if (bold || wide) html += QStringLiteral("</span>");
        bold = b; wide = w;
        html += openSpan();
    };
    for (int i = 0; i < bytes.size();) {
        bool matched = false;
        for (const Code &c : codes) {
            if (bytes.mid(i, c.bytes.size()) != c.bytes)
                continue;
            switch (c.kind) {
            case 1: setStyle(true, wide); break;
            case 2: setStyle(false, wide); break;
            case 3: setStyle(bold, true); break;
            case 4: setStyle(bold, false); break;
            case 5: html += QStringLiteral("\n") + QString(W, QLatin1Char('-')) + QStringLiteral(" ✂\n"); col = 0; break;
            case 6: html += QStringLiteral("[Pengeskuffe åbnet]\n"); col = 0; break;
            default: break;
            }
            i += int(c.bytes.size());
            matched = true;
            break;
        }
        if (matched)
            continue;
        const unsigned char u = static_cast<unsigned char>(bytes[i++]);
        if (u == '\n') {
            html += QLatin1Char('\n');
            col = 0;
        } else if (u == '\r' || u < 0x20) {
            // other control bytes do not print
        } else {
            const int cw = wide ? 2 : 1;
            if (col + cw > W) { // the printer wraps at its width
                html += QLatin1Char('\n');
                col = 0;
            }
            const QChar ch = u < 0x80 ? QChar(u) : QChar(kCp850[u - 0x80]);
            html += QString(ch).toHtmlEscaped();
            col += cw;
        }
    }
    if (bold || wide)
        html += QStringLiteral("</span>");
    html += QStringLiteral("</pre>");
    return html;
}
