#include "IniFile.h"

#include "Unitstring.h"

#include <QFile>

#include <cstdint>
#include <limits>

namespace {

QByteArray Trimmed(const QByteArray& s)
{
    return s.trimmed();
}

// "[name]" → name (trimmed); false when the line is not a section header.
bool SectionName(const QByteArray& line, QByteArray& name)
{
    const QByteArray t = Trimmed(line);
    if (!t.startsWith('['))
        return false;
    const qsizetype close = t.indexOf(']');
    name = Trimmed(close < 0 ? t.mid(1) : t.mid(1, close - 1));
    return true;
}

// "key=value" → key and raw value; false for comments, blank lines and lines without '='.
bool KeyValue(const QByteArray& line, QByteArray& key, QByteArray& value)
{
    const QByteArray t = Trimmed(line);
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('['))
        return false;
    const qsizetype eq = t.indexOf('=');
    if (eq < 0)
        return false;
    key = Trimmed(t.left(eq));
    value = Trimmed(t.mid(eq + 1));
    return true;
}

// Section and key names are matched without regard to the case of ASCII and Latin-1 letters.
QByteArray Folded(const QByteArray& name)
{
    QByteArray f = name;
    for (char& c : f) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
            c = static_cast<char>(u + 0x20);
    }
    return f;
}

} // namespace

int StrToIntDef(const QByteArray& text, int def)
{
    const QByteArray t = text.trimmed();
    bool negative = false;
    qsizetype i = 0;
    if (!t.isEmpty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        ++i;
    }
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size())
        return def;
    // Accumulated in 64 bits and stopped beyond 32 bits, so no step can overflow.
    std::int64_t value = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return def;
        value = value * base + digit;
        if (value > 0xFFFFFFFFll)
            return def;
    }
    if (base == 16)
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); // the 32-bit pattern
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(value);
}

IniFile::IniFile(QString path, bool autoFlush) : m_path(std::move(path)), m_autoFlush(autoFlush)
{
    Load();
}

void IniFile::Load()
{
    QByteArray data;
    if (!m_path.isEmpty() && ReadFileBytes(m_path, data))
        SetContent(data);
}

void IniFile::SetContent(const QByteArray& data)
{
    m_lines.clear();
    m_indexed = false;
    m_eol = data.contains("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    m_endsWithEol = data.isEmpty() || data.endsWith('\n') || data.endsWith('\r');
    // Lines are kept as they stand, so that a write changes only the line it touches.
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        QByteArray line = data.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        m_lines.append(line);
        start = end + 1;
    }
}

void IniFile::BuildIndex() const
{
    if (m_indexed)
        return;
    m_sections.clear();
    m_sectionIndex.clear();
    // One pass over the lines; the first occurrence of a section or of a key in it wins.
    QByteArray name, key, value;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (SectionName(m_lines[i], name)) {
            const QByteArray folded = Folded(name);
            if (!m_sectionIndex.contains(folded))
                m_sectionIndex.insert(folded, static_cast<int>(m_sections.size()));
            m_sections.append(Section{name, i, {}, {}});
        } else if (!m_sections.isEmpty() && KeyValue(m_lines[i], key, value)) {
            Section& current = m_sections.last();
            current.keyLines.append(i);
            const QByteArray folded = Folded(key);
            if (!current.keys.contains(folded))
                current.keys.insert(folded, i);
        }
    }
    m_indexed = true;
}

const IniFile::Section* IniFile::FindSection(const QByteArray& section) const
{
    BuildIndex();
    const auto it = m_sectionIndex.constFind(Folded(section.trimmed()));
    return it == m_sectionIndex.cend() ? nullptr : &m_sections[*it];
}

int IniFile::FindKey(const Section& s, const QByteArray& key) const
{
    return s.keys.value(Folded(key.trimmed()), -1);
}

QByteArray IniFile::ReadString(const QByteArray& section, const QByteArray& key, const QByteArray& def) const
{
    const Section* s = FindSection(section);
    const int k = s ? FindKey(*s, key) : -1;
    if (k < 0)
        return def.left(MaxValueLength);
    QByteArray name, value;
    KeyValue(m_lines[k], name, value);
    // A value in matching quotes loses them, as the profile functions do.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value.left(MaxValueLength);
}

int IniFile::ReadInteger(const QByteArray& section, const QByteArray& key, int def) const
{
    return StrToIntDef(ReadString(section, key, QByteArray()), def);
}

bool IniFile::ReadBool(const QByteArray& section, const QByteArray& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::SectionExists(const QByteArray& section) const
{
    return FindSection(section) != nullptr;
}

bool IniFile::ValueExists(const QByteArray& section, const QByteArray& key) const
{
    const Section* s = FindSection(section);
    return s && FindKey(*s, key) >= 0;
}

QList<QByteArray> IniFile::ReadSection(const QByteArray& section) const
{
    QList<QByteArray> keys;
    const Section* s = FindSection(section);
    if (!s)
        return keys;
    QByteArray k, v;
    for (const int line : s->keyLines) {
        KeyValue(m_lines[line], k, v);
        keys.append(k);
    }
    return keys;
}

QList<QByteArray> IniFile::ReadSections() const
{
    BuildIndex();
    QList<QByteArray> sections;
    sections.reserve(m_sections.size());
    for (const Section& s : m_sections)
        sections.append(s.name);
    return sections;
}

bool IniFile::WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    const QByteArray line = key.trimmed() + '=' + value;
    const Section* s = FindSection(section);
    if (!s) {
        m_lines.append('[' + section.trimmed() + ']');
        m_lines.append(line);
    } else if (const int k = FindKey(*s, key); k >= 0) {
        m_lines[k] = line;
    } else {
        // After the last non-blank line of the section.
        int last = s->header;
        QByteArray name;
        for (int i = s->header + 1; i < m_lines.size() && !SectionName(m_lines[i], name); ++i) {
            if (!m_lines[i].trimmed().isEmpty())
                last = i;
        }
        m_lines.insert(last + 1, line);
    }
    m_indexed = false; // line numbers may have moved
    return m_autoFlush ? UpdateFile() : true;
}

bool IniFile::WriteInteger(const QByteArray& section, const QByteArray& key, int value)
{
    return WriteString(section, key, QByteArray::number(value));
}

bool IniFile::UpdateFile()
{
    QByteArray data;
    for (int i = 0; i < m_lines.size(); ++i) {
        data += m_lines[i];
        if (i + 1 < m_lines.size() || m_endsWithEol)
            data += m_eol;
    }
    m_error.clear();
    return WriteFileBytes(m_path, data, &m_error);
}
