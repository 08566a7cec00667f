#pragma once
#include <QList>
#include <QString>
#include <utility>

// A Windows-style INI file: every read opens the file, every write reaches it at once.
// Sections and keys compare case-insensitively; the file is Windows-1252 with CR LF,
// and a UTF-8 file is read correctly too.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString &path) : m_path(path) {}

    void setFileName(const QString &path) { m_path = path; }
    QString fileName() const { return m_path; }
    bool exists() const;

    // Missing key gives def; a present but empty text key reads as empty.
    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // Missing, empty or unreadable gives def.
    int readInteger(const QString &section, const QString &key, int def) const;
    // True when the value is a whole number other than 0; otherwise as readInteger.
    bool readBool(const QString &section, const QString &key, bool def) const;
    bool hasKey(const QString &section, const QString &key) const;
    // Every key of the section with its value, in file order (the first of a repeated key).
    QList<std::pair<QString, QString>> readSection(const QString &section) const;

    // Throws KError when the file cannot be written.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

private:
    bool lookup(const QString &section, const QString &key, QString *value) const;
    QString m_path;
};
