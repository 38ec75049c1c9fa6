#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// An INI file with the semantics of the Windows profile functions:
// sections and keys are found without regard to letter case, values are read
// up to 2047 characters, integers may be decimal, "0x" or "$" hexadecimal,
// and writing a key keeps every other line of the file exactly as it was.
// Changes are written to disk by UpdateFile() (or each Write* when autoFlush).
// The lines are indexed once (sections and keys by their case-folded names, the first
// occurrence of each), so a lookup does not scan the file: reading every key of a file
// is linear in its size.
class IniFile
{
public:
    static constexpr int MaxValueLength = 2047;

    explicit IniFile(QString path, bool autoFlush = true);

    const QString& FileName() const { return m_path; }

    QByteArray ReadString(const QByteArray& section, const QByteArray& key, const QByteArray& def) const;
    int ReadInteger(const QByteArray& section, const QByteArray& key, int def) const;
    bool ReadBool(const QByteArray& section, const QByteArray& key, bool def) const;
    bool SectionExists(const QByteArray& section) const;
    bool ValueExists(const QByteArray& section, const QByteArray& key) const;
    QList<QByteArray> ReadSection(const QByteArray& section) const; // key names in file order
    QList<QByteArray> ReadSections() const;

    // Returns false (and sets ErrorText()) when the file cannot be written.
    bool WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    bool WriteInteger(const QByteArray& section, const QByteArray& key, int value);
    bool UpdateFile();
    const QString& ErrorText() const { return m_error; }

    // Builds the file from bytes instead of reading it (for descriptors fetched over a network).
    void SetContent(const QByteArray& data);

private:
    // One section header of the file; its lines run up to the next header. For the first
    // occurrence of a name, its keys (folded) with their first line; a section with many keys
    // also has them hashed.
    struct Section
    {
        QByteArray name;
        int header = 0; // line index of "[...]"
        int end = 0;    // line index of the next header, or the number of lines
        QList<QPair<QByteArray, int>> keys;
        QHash<QByteArray, int> hashed;
    };

    void Load();
    void BuildIndex() const;
    const Section* FindSection(const QByteArray& section) const; // its first occurrence, or nullptr
    int FindKey(const Section& s, const QByteArray& key) const;  // line index or -1

    QString m_path;
    bool m_autoFlush;
    QList<QByteArray> m_lines;
    mutable bool m_indexed = false;
    mutable QList<Section> m_sections;             // every header, in file order
    mutable QHash<QByteArray, int> m_sectionIndex; // folded name -> first of m_sections
    QByteArray m_eol = "\n";
    bool m_endsWithEol = true;
    QString m_error;
};

// Delphi-style StrToIntDef: decimal with optional sign, "$hex", "0x"/"0X" hex.
// Hexadecimal digits give the 32-bit pattern ($FFFFFFFF is -1); a sign in front negates
// that value. A value outside the 32-bit range (2147483648, -$80000000, 0x100000000) gives def.
int StrToIntDef(const QByteArray& text, int def);
