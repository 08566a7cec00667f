#include "pointjournal.h"

#include <QFile>

namespace PointJournal {

QByteArray record(const QString &kind, const QString &name, const QByteArray &image)
{
    QByteArray n = name.toLatin1();
    n.replace(' ', '_').replace('\n', '_');
    QByteArray r = "@@ " + kind.toLatin1() + ' ' + (n.isEmpty() ? QByteArray("-") : n) + ' '
        + QByteArray::number(image.size()) + '\n';
    r += image;
    r += '\n';
    return r;
}

QList<PointJournalEntry> read(const QString &path)
{
    QList<PointJournalEntry> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray all = f.readAll();
    qsizetype pos = 0;
    while (pos < all.size()) {
        const qsizetype nl = all.indexOf('\n', pos);
        if (nl < 0)
            break;
        const QList<QByteArray> head = all.mid(pos, nl - pos).split(' ');
        if (head.size() != 4 || head[0] != "@@")
            break;
        bool ok = false;
        const qsizetype len = head[3].toLongLong(&ok);
        if (!ok || len < 0 || nl + 1 + len + 1 > all.size())
            break;
        PointJournalEntry e;
        e.kind = QString::fromLatin1(head[1]);
        e.name = head[2] == "-" ? QString() : QString::fromLatin1(head[2]);
        e.image = all.mid(nl + 1, len);
        out << e;
        pos = nl + 1 + len + 1;
    }
    return out;
}

QList<PointJournalEntry> requests(const QString &path)
{
    QList<PointJournalEntry> out;
    for (const PointJournalEntry &e : read(path))
        if (e.kind == QLatin1String("REQUEST"))
            out << e;
    return out;
}

} // namespace PointJournal
