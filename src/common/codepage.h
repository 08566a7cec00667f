#pragma once
#include <QByteArray>
#include <QString>

// Windows-1252 is the code page of every file exchanged with the Windows side.
// Our own table: glibc's iconv refuses the five code points 81, 8D, 8F, 90, 9D.
namespace cp {
QByteArray toCp1252(const QString &s, char replacement = '?');
QString fromCp1252(const QByteArray &b);
// True when b is valid UTF-8 (and not plain ASCII-only ambiguity matters not).
bool isValidUtf8(const QByteArray &b);
// Reads a text file's bytes as UTF-8 when they are valid UTF-8 (BOM skipped), else as Windows-1252.
QString decodeText(const QByteArray &b);
// Reads a text file's bytes the Windows way: a byte-order mark selects UTF-8 or UTF-16 (LE/BE),
// otherwise the bytes are Windows-1252 (valid UTF-8 without a mark included).
QString decodeBomOrCp1252(const QByteArray &b);
}
