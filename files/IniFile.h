#pragma once

// INI settings files (project files, CONFIG.INI, capture companion files)
// with the private-profile rules the program's files rely on:
//  - a written key replaces its value in place; a missing key goes after the
//    last non-blank line of its section, a missing section at the end of the
//    file; every other line (comments, unknown keys and sections, blank
//    lines) stays as it is;
//  - section and key names match without regard to letter case, the first
//    match wins;
//  - names and values are trimmed of surrounding blanks on reading; a string
//    is the text after the first "=";
//  - integers are decimal or "0x" hexadecimal; Booleans are written "1"/"0"
//    and read as integers, any non-zero meaning true; floats are written in
//    the general format with 15 significant digits and the user's decimal
//    separator; a value that does not convert completely reads as the
//    default;
//  - files are 8-bit text in the locale's encoding (files/TextEncoding.h:
//    a line that is not valid in it reads as Latin-1); lines end in CR LF on
//    writing, LF alone is accepted on reading.
//
// The file's text is read when the object is made and again at the start of
// every save, so a change another program (a second instance) made in
// between is kept. A save is one write call, or every write made while an
// IniFileUpdate lives: the keys of a whole save go to disk together, in one
// write that replaces the file atomically. A failed save leaves the old file
// whole (except for a writable file in a folder that cannot take a new
// file, which is written in place) and the object holding its content.

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <string>

namespace qv {

// A settings file that cannot be written: "Unable to write to " + path.
class EIniFileError : public std::runtime_error {
public:
    explicit EIniFileError(const std::string& message) : std::runtime_error(message) {}
};

class IniFile {
public:
    // decimalSeparator: the user's separator for floats; the system
    // locale's by default, injectable for tests.
    explicit IniFile(QString path, QString decimalSeparator = SystemDecimalSeparator());

    static QString SystemDecimalSeparator();

    const QString& FileName() const { return m_path; }

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // Key names of a section in file order, spelled as in the file.
    QStringList ReadSection(const QString& section) const;
    // "key=value" for each key of a section, in file order.
    QStringList ReadSectionValues(const QString& section) const;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;

    // Outside an IniFileUpdate each of these is a save of its own: it reads
    // the file, changes it and writes it at once, and throws EIniFileError
    // when it cannot. Inside one they change the text in memory only.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    // Pass a single-precision value widened to double: 0.1f is written
    // "0.100000001490116".
    void WriteFloat(const QString& section, const QString& key, double value);
    void DeleteKey(const QString& section, const QString& key);

    // The float rules of ReadFloat and WriteFloat, for values kept as text:
    // the user's separator and the point are both read.
    static std::optional<double> ParseFloat(const QString& text, const QString& decimalSeparator);
    static QString FormatFloat(double value, const QString& decimalSeparator);
    void EraseSection(const QString& section);

private:
    friend class IniFileUpdate;

    // The value rules of ReadInteger.
    static std::optional<int> ParseInteger(const QString& text);

    struct SectionRange {
        qsizetype header; // index of the "[name]" line
        qsizetype end;    // index of the next section's header, or the line count
    };

    std::optional<SectionRange> FindSection(const QString& section) const;
    qsizetype FindKey(const SectionRange& range, const QString& key) const;
    std::optional<QString> FindValue(const QString& section, const QString& key) const;
    void Load();
    void BeginUpdate();
    // The outermost end writes the file (commit) or drops the changes by
    // reading it again.
    void EndUpdate(bool commit);
    // Writes m_lines to disk in one atomic replace; throws EIniFileError.
    void WriteFile() const;

    QString m_path;
    QString m_decimalSeparator;
    QStringList m_lines;   // the file's lines without their line ends
    bool m_unreadable = false; // the file exists but could not be read
    int m_updateDepth = 0;
};

// One save of several keys. Starting it reads the file afresh; the writes
// made through the IniFile while it lives change the text in memory, and
// Commit writes the file once, with the same bytes the writes one by one
// would have left. Destroyed without Commit (an error on the way), it drops
// the changes. Updates nest; the outermost one writes.
class IniFileUpdate {
public:
    explicit IniFileUpdate(IniFile& ini) : m_ini(ini) { m_ini.BeginUpdate(); }
    ~IniFileUpdate();
    IniFileUpdate(const IniFileUpdate&) = delete;
    IniFileUpdate& operator=(const IniFileUpdate&) = delete;

    // Throws EIniFileError ("Unable to write to " + path); the IniFile then
    // holds the file's content as it is on disk.
    void Commit();

private:
    IniFile& m_ini;
    bool m_ended = false;
};

} // namespace qv
