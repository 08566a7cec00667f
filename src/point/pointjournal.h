#pragma once
// The driver simulator's journal: one record per request it took, with the whole byte image
// of "KOMM2.P" at that moment, and one per keep-alive the till answered. Records are
//   "@@ <kind> <name> <length>\n" <length bytes> "\n"
// so the images stay byte for byte, fill bytes included.
#include <QByteArray>
#include <QList>
#include <QString>

struct PointJournalEntry {
    QString kind;      // "REQUEST", "KEEPALIVE-ACK"
    QString name;      // the command name, trimmed
    QByteArray image;  // KOMM2.P as the simulator read it
};

namespace PointJournal {
QByteArray record(const QString &kind, const QString &name, const QByteArray &image);
// Every complete record; a torn last record is left out.
QList<PointJournalEntry> read(const QString &path);
QList<PointJournalEntry> requests(const QString &path);
}
