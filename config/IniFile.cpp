/*
 * Reads and edits an INI-style file kept as the list of its raw lines. The constructor loads the
 * file and SetContent splits it into lines. A lazily built index maps case-folded section and key
 * names to line numbers; every lookup calls BuildIndex, which rebuilds only while m_indexed is
 * false. Each WriteString replaces or inserts one line, clears m_indexed, and rewrites the whole
 * file through UpdateFile when autoFlush was given. Untouched lines keep their bytes, and the
 * line-end style is restored on writing.
 */
#include "IniFile.h"

#include "Unitstring.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

bool Space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The part of line from b to e without leading and trailing white space.
void TrimSpan(const QByteArray& line, qsizetype& b, qsizetype& e)
{
    while (b < e && Space(line[b]))
        ++b;
    while (e > b && Space(line[e - 1]))
        --e;
}

// "[name]": the name's span (trimmed); false when the line is not a section header.
bool SectionSpan(const QByteArray& line, qsizetype& b, qsizetype& e)
{
    qsizetype lb = 0, le = line.size();
    TrimSpan(line, lb, le);
    // A line whose first non-blank character is '[' is a header even without ']', and then the
    // name runs to the trimmed end; text after ']' is ignored, so "[A] x" gives "A".
    if (lb >= le || line[lb] != '[')
        return false;
    b = lb + 1;
    const qsizetype close = line.indexOf(']', b);
    e = close < 0 || close >= le ? le : close;
    TrimSpan(line, b, e);
    return true;
}

// "key=value": the spans of key and value (trimmed); false for comments, blank lines,
// section headers and lines without '='.
bool KeySpan(const QByteArray& line, qsizetype& kb, qsizetype& ke, qsizetype& vb, qsizetype& ve)
{
    qsizetype lb = 0, le = line.size();
    TrimSpan(line, lb, le);
    // The key is the text before the first '=', so "a=b=c" gives key "a" and value "b=c"; "=x" is
    // accepted with an empty key.
    if (lb >= le || line[lb] == ';' || line[lb] == '[')
        return false;
    const qsizetype eq = line.indexOf('=', lb);
    if (eq < 0 || eq >= le)
        return false;
    kb = lb;
    ke = eq;
    TrimSpan(line, kb, ke);
    vb = eq + 1;
    ve = le;
    TrimSpan(line, vb, ve);
    return true;
}

bool SectionName(const QByteArray& line, QByteArray& name)
{
    qsizetype b = 0, e = 0;
    if (!SectionSpan(line, b, e))
        return false;
    name = line.mid(b, e - b);
    return true;
}

bool KeyValue(const QByteArray& line, QByteArray& key, QByteArray& value)
{
    qsizetype kb = 0, ke = 0, vb = 0, ve = 0;
    if (!KeySpan(line, kb, ke, vb, ve))
        return false;
    key = line.mid(kb, ke - kb);
    value = line.mid(vb, ve - vb);
    return true;
}

// Section and key names are matched without regard to the case of ASCII and Latin-1 letters.
void AppendFolded(QByteArray& to, const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const auto u = static_cast<unsigned char>(p[i]);
        // Adds 0x20 to A-Z and to the Latin-1 capitals 0xC0-0xDE except 0xD7, e.g. 0xC9 becomes
        // 0xE9; every other byte, including UTF-8 sequences, is kept.
        to.append((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7) ? static_cast<char>(u + 0x20) : p[i]);
    }
}

QByteArray Folded(const QByteArray& name)
{
    QByteArray f;
    f.reserve(name.size());
    AppendFolded(f, name.constData(), name.size());
    return f;
}

// True when name, folded, equals the folded text.
bool FoldedEquals(const QByteArray& folded, const char* name, qsizetype n)
{
    if (folded.size() != n)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const auto u = static_cast<unsigned char>(name[i]);
        const char c =
            (u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7) ? static_cast<char>(u + 0x20) : name[i];
        if (c != folded[i])
            return false;
    }
    return true;
}

// Sections with more keys than this find them through a hash, smaller ones by comparing.
constexpr qsizetype HashedKeys = 16;

} // namespace

// Takes an optional sign, then decimal digits, or hex digits after '$' or "0x". Any other
// character, no digits, or more than 32 bits gives def. Hex is read as a 32-bit pattern, so
// "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1; decimal outside int, e.g. "3000000000", gives
// def.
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

// When path is empty or the file cannot be read, the object holds no lines.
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
    // One CRLF anywhere makes every line be written back with CRLF. Empty data counts as ending
    // with a line end, so a new file's last line is followed by one.
    m_eol = data.contains("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    m_endsWithEol = data.isEmpty() || data.endsWith('\n') || data.endsWith('\r');
    // Lines are kept as they stand, so that a write changes only the line it touches.
    qsizetype start = 0;
    // Splits at LF and drops one CR before it; a final line end adds no empty line, e.g.
    // "a\r\nb\r\n" gives "a" and "b".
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
    // One pass over the lines; the first occurrence of a section, and of a key in it, wins.
    // Keys of a later occurrence of a section are not indexed: they are never read.
    QByteArray folded;
    // Key lines before the first header are never indexed, so they cannot be read.
    qsizetype first = -1; // the section whose keys are being indexed
    for (int i = 0; i < m_lines.size(); ++i) {
        const QByteArray& line = m_lines[i];
        qsizetype b = 0, e = 0, vb = 0, ve = 0;
        if (SectionSpan(line, b, e)) {
            if (!m_sections.isEmpty())
                m_sections.last().end = i;
            folded.clear();
            AppendFolded(folded, line.constData() + b, e - b);
            const bool isFirst = !m_sectionIndex.contains(folded);
            if (isFirst)
                m_sectionIndex.insert(folded, static_cast<int>(m_sections.size()));
            m_sections.append(Section{line.mid(b, e - b), i, static_cast<int>(m_lines.size()), {}, {}});
            // A repeated section still gets its own entry, which ReadSections lists, but its keys
            // are skipped.
            first = isFirst ? m_sections.size() - 1 : -1;
        } else if (first >= 0 && KeySpan(line, b, e, vb, ve)) {
            Section& s = m_sections[first];
            QByteArray key;
            key.reserve(e - b);
            AppendFolded(key, line.constData() + b, e - b);
            bool known = false;
            // The first 16 keys are searched one by one. The 17th distinct key fills the hash from
            // keys once, and each later new key goes into both.
            if (s.keys.size() < HashedKeys) {
                known = std::any_of(s.keys.cbegin(), s.keys.cend(),
                                    [&key](const QPair<QByteArray, int>& k) { return k.first == key; });
            } else {
                if (s.hashed.isEmpty()) {
                    for (const auto& [k, l] : std::as_const(s.keys))
                        s.hashed.insert(k, l);
                }
                known = s.hashed.contains(key);
            }
            if (!known) {
                if (!s.hashed.isEmpty())
                    s.hashed.insert(key, i);
                s.keys.append({std::move(key), i});
            }
        }
    }
    m_indexed = true;
}

// The name is trimmed and folded as headers are, so " main " finds "[MAIN]". The pointer is into
// m_sections, which the next rebuild refills.
const IniFile::Section* IniFile::FindSection(const QByteArray& section) const
{
    BuildIndex();
    qsizetype b = 0, e = section.size();
    TrimSpan(section, b, e);
    QByteArray folded;
    folded.reserve(e - b);
    AppendFolded(folded, section.constData() + b, e - b);
    const auto it = m_sectionIndex.constFind(folded);
    return it == m_sectionIndex.cend() ? nullptr : &m_sections[*it];
}

int IniFile::FindKey(const Section& s, const QByteArray& key) const
{
    qsizetype b = 0, e = key.size();
    TrimSpan(key, b, e);
    if (!s.hashed.isEmpty())
        return s.hashed.value(Folded(key.mid(b, e - b)), -1);
    for (const auto& [folded, line] : s.keys) {
        if (FoldedEquals(folded, key.constData() + b, e - b))
            return line;
    }
    return -1;
}

QByteArray IniFile::ReadString(const QByteArray& section, const QByteArray& key, const QByteArray& def) const
{
    const Section* s = FindSection(section);
    const int k = s ? FindKey(*s, key) : -1;
    if (k < 0)
        return def.left(MaxValueLength);
    qsizetype kb = 0, ke = 0, vb = 0, ve = 0;
    KeySpan(m_lines[k], kb, ke, vb, ve);
    QByteArray value = m_lines[k].mid(vb, ve - vb);
    // A value in matching quotes loses them, as the profile functions do.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    // Both the found value and def are cut to MaxValueLength bytes.
    return value.left(MaxValueLength);
}

// A missing key reads as empty, and StrToIntDef turns that, like any non-number, into def.
int IniFile::ReadInteger(const QByteArray& section, const QByteArray& key, int def) const
{
    return StrToIntDef(ReadString(section, key, QByteArray()), def);
}

bool IniFile::ReadBool(const QByteArray& section, const QByteArray& key, bool def) const
{
    // Any non-zero number is true, e.g. "-1" or "$10"; "yes" is no number and gives def.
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

// Rescans the lines of the first occurrence and returns keys as written; unlike the index, it
// lists a key written twice twice.
QList<QByteArray> IniFile::ReadSection(const QByteArray& section) const
{
    QList<QByteArray> keys;
    const Section* s = FindSection(section);
    if (!s)
        return keys;
    QByteArray k, v;
    for (int line = s->header + 1; line < s->end; ++line) {
        if (KeyValue(m_lines[line], k, v))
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
    // The key is trimmed and the value written unchanged, with no quotes added.
    const QByteArray line = key.trimmed() + '=' + value;
    const Section* s = FindSection(section);
    if (!s) {
        m_lines.append('[' + section.trimmed() + ']');
        m_lines.append(line);
    } else if (const int k = FindKey(*s, key); k >= 0) {
        // The whole line of the key's first occurrence is replaced, so its spacing around '=' is
        // lost.
        m_lines[k] = line;
    } else {
        // After the last non-blank line of the section.
        int last = s->header;
        QByteArray name;
        // Stops at the next header of any name, so the key lands in the first occurrence, before
        // trailing blank lines: after "b=2" in "[S]\na=1\nb=2\n\n[T]".
        for (int i = s->header + 1; i < m_lines.size() && !SectionName(m_lines[i], name); ++i) {
            if (!m_lines[i].trimmed().isEmpty())
                last = i;
        }
        m_lines.insert(last + 1, line);
    }
    m_indexed = false; // line numbers may have moved
    // Without autoFlush, changes stay in memory until UpdateFile is called, and the result is
    // true.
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
        // The last line gets a line end only when the loaded data ended with one.
        if (i + 1 < m_lines.size() || m_endsWithEol)
            data += m_eol;
    }
    // Cleared first, so after a failed write m_error holds only what WriteFileBytes reports.
    m_error.clear();
    return WriteFileBytes(m_path, data, &m_error);
}
