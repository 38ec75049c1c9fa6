/*
 * Reads and writes RIFF chunk trees in a QFile through calls shaped like the platform's multimedia
 * file I/O, returning MMRESULT codes. Descend scans sibling chunk headers from the current file
 * position until one matches, never past the parent chunk's data or the file end. For a chunk
 * being read, Ascend seeks past it; for one made by CreateChunk, it patches the size field from
 * the current position. Every operation works at the file's current position, so
 * Descend/CreateChunk and Ascend calls must nest like the chunks. Failed writes keep their system
 * text in m_writeError through NoteWriteError.
 */
#include "Riff.h"

#include <cerrno>
#include <cstring>

namespace {
// These two ids carry a four-byte form type after the size, which Descend reads only for them.
const std::uint32_t kRiff = TRiffFile::FourCC("RIFF");
const std::uint32_t kList = TRiffFile::FourCC("LIST");
} // namespace

TRiffFile::~TRiffFile()
{
    Close();
}

// Packs the characters little-endian, the first in the lowest byte, and pads with spaces once the
// text ends, so "fmt" gives the bytes f, m, t, space as stored in a WAV file.
std::uint32_t TRiffFile::FourCC(const char* text)
{
    std::uint32_t v = 0;
    // Once the terminator is seen, no later byte of text is read, so strings shorter than four
    // characters are fine.
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
        unsigned char c = ' ';
        if (!ended && text[i] != '\0')
            c = static_cast<unsigned char>(text[i]);
        else
            ended = true;
        v |= static_cast<std::uint32_t>(c) << (8 * i);
    }
    return v;
}

MMRESULT TRiffFile::Open(const QString& path, Mode mode)
{
    // Releases any file already open on this object; its close result is not reported.
    Close();
    m_mode = mode;
    m_file.setFileName(path);
    // Every mode but Read truncates, so an existing file of that name is emptied.
    const QIODevice::OpenMode how =
        mode == Mode::Read ? QIODevice::ReadOnly : (QIODevice::ReadWrite | QIODevice::Truncate);
    if (!m_file.open(how)) {
        m_openError = m_file.errorString();
        // FileNotFound only when the open failed and the path does not exist; every other failure
        // is CannotOpen, with Qt's text kept in m_openError.
        return m_file.error() == QFileDevice::OpenError && !QFile::exists(path) ? MMIOERR::FileNotFound
                                                                                : MMIOERR::CannotOpen;
    }
    // Recordings are written into the work folder, whose files are private to the user.
    if (mode != Mode::Read)
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_openError.clear();
    m_writeError.clear();
    return MMSYSERR::NoError;
}

MMRESULT TRiffFile::Close()
{
    if (!m_file.isOpen())
        return MMSYSERR::NoError;
    // errno is cleared so that a nonzero value afterwards comes from this flush; NoteWriteError
    // falls back to Qt's text when it stays 0.
    errno = 0;
    // A read-only file has nothing to flush and always closes successfully.
    const bool ok = m_mode == Mode::Read || m_file.flush();
    if (!ok)
        NoteWriteError(errno);
    // The file is closed even after a failed flush; the failure shows only in the result and
    // m_writeError.
    m_file.close();
    return ok ? MMSYSERR::NoError : MMIOERR::CannotClose;
}

bool TRiffFile::ReadU32(std::uint32_t& v)
{
    unsigned char b[4];
    if (m_file.read(reinterpret_cast<char*>(b), 4) != 4)
        return false;
    // Little-endian regardless of the host; on a short read v is left unchanged.
    v = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
        (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return true;
}

bool TRiffFile::WriteU32(std::uint32_t v)
{
    // 0x12345678 is written as the bytes 78 56 34 12, the order ReadU32 expects.
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    errno = 0;
    if (m_file.write(b, 4) == 4)
        return true;
    NoteWriteError(errno);
    return false;
}

void TRiffFile::NoteWriteError(int systemError)
{
    m_writeError = systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError)) : m_file.errorString();
}

MMRESULT TRiffFile::Descend(tRiffChunk& ck, const tRiffChunk* parent, Find how)
{
    if (!m_file.isOpen())
        return MMSYSERR::InvalHandle;
    // The search stops at the nearer of the file end and the end of the parent's data
    // (dwDataOffset + cksize).
    const qint64 fileEnd = m_file.size();
    qint64 end = fileEnd;
    if (parent) {
        const qint64 parentEnd = static_cast<qint64>(parent->dwDataOffset) + parent->cksize;
        if (parentEnd < end)
            end = parentEnd;
    }
    // Starts at the current position, which must be a chunk header: the start of the file, just
    // after a parent's form type, or where Ascend left off.
    for (;;) {
        const qint64 at = m_file.pos();
        // Fewer than 8 bytes left cannot hold an id and a size.
        if (at + 8 > end)
            return MMIOERR::ChunkNotFound;
        tRiffChunk found;
        if (!ReadU32(found.ckid) || !ReadU32(found.cksize))
            return MMIOERR::ChunkNotFound;
        // dwDataOffset lies past id and size; for RIFF and LIST the form type is the first four
        // data bytes, so a match leaves the position 12 bytes in, otherwise 8.
        found.dwDataOffset = static_cast<std::uint32_t>(at + 8);
        const bool isForm = found.ckid == kRiff || found.ckid == kList;
        if (isForm) {
            if (at + 12 > end || !ReadU32(found.fccType))
                return MMIOERR::ChunkNotFound;
        }
        bool match = false;
        switch (how) {
        case Find::Next:
            match = true;
            break;
        case Find::Riff:
            // The caller's ck is both pattern and result: fccType 0 accepts any form type.
            match = found.ckid == kRiff && (ck.fccType == 0 || ck.fccType == found.fccType);
            break;
        case Find::List:
            match = found.ckid == kList && (ck.fccType == 0 || ck.fccType == found.fccType);
            break;
        case Find::Chunk:
            // Only the id is compared here, so a RIFF or LIST chunk can match too.
            match = found.ckid == ck.ckid;
            break;
        }
        if (match) {
            ck = found;
            return MMSYSERR::NoError;
        }
        // Skip the contents and the pad byte after an odd size.
        const qint64 next = at + 8 + static_cast<qint64>(found.cksize) + (found.cksize & 1);
        // A next equal to the end means the siblings are exhausted.
        if (next >= end || !m_file.seek(next))
            return MMIOERR::ChunkNotFound;
    }
}

MMRESULT TRiffFile::Ascend(tRiffChunk& ck)
{
    if (!m_file.isOpen())
        return MMSYSERR::InvalHandle;
    // A dirty chunk came from CreateChunk: its size is the distance from dwDataOffset to the
    // current position, so the caller must stand right after the last byte written. For RIFF and
    // LIST this includes the form type.
    if (ck.dirty) {
        const qint64 end = m_file.pos();
        const qint64 size = end - ck.dwDataOffset;
        // A negative size or one that overflows the 32-bit field cannot be stored.
        if (size < 0 || size > 0xFFFFFFFFLL)
            return MMIOERR::CannotWrite;
        ck.cksize = static_cast<std::uint32_t>(size);
        // A seek writes out what is buffered, so its failure is a failed write too.
        errno = 0;
        // The size field is the four bytes just before dwDataOffset.
        if (!m_file.seek(static_cast<qint64>(ck.dwDataOffset) - 4)) {
            NoteWriteError(errno);
            return MMIOERR::CannotWrite;
        }
        if (!WriteU32(ck.cksize))
            return MMIOERR::CannotWrite;
        // Data offset 20 and position 27 give size 7, written at 16; back at 27 a pad byte
        // follows, leaving the position at 28.
        if (!m_file.seek(end))
            return MMIOERR::CannotSeek;
        if ((ck.cksize & 1) && Write("\0", 1) != 1)
            return MMIOERR::CannotWrite;
        ck.dirty = false;
        return MMSYSERR::NoError;
    }
    // For a chunk being read: skips the data and any pad byte to the next sibling header.
    const qint64 next = static_cast<qint64>(ck.dwDataOffset) + ck.cksize + (ck.cksize & 1);
    // Seeking past the end of a damaged file is allowed; the next search then fails.
    if (!m_file.seek(next))
        return MMIOERR::CannotSeek;
    return MMSYSERR::NoError;
}

MMRESULT TRiffFile::CreateChunk(tRiffChunk& ck, Create how)
{
    if (!m_file.isOpen() || m_mode != Mode::Create)
        return MMSYSERR::InvalHandle;
    // The chunk starts at the current position; for Create::Chunk the caller's ckid is kept.
    const qint64 at = m_file.pos();
    if (how == Create::Riff)
        ck.ckid = kRiff;
    else if (how == Create::List)
        ck.ckid = kList;
    // A zero size is a placeholder that Ascend overwrites.
    if (!WriteU32(ck.ckid) || !WriteU32(0))
        return MMIOERR::CannotWrite;
    ck.cksize = 0;
    ck.dwDataOffset = static_cast<std::uint32_t>(at + 8);
    if (how != Create::Chunk && !WriteU32(ck.fccType))
        return MMIOERR::CannotWrite;
    // Marks the chunk so Ascend patches its size instead of skipping it.
    ck.dirty = true;
    return MMSYSERR::NoError;
}

qint64 TRiffFile::Read(void* data, qint64 size)
{
    // Otherwise QFile's result, which may be short at the end of the file.
    if (!m_file.isOpen() || size < 0)
        return -1;
    return m_file.read(static_cast<char*>(data), size);
}

qint64 TRiffFile::Write(const void* data, qint64 size)
{
    // A short write keeps the error text but still returns the count written.
    if (!m_file.isOpen() || m_mode != Mode::Create || size < 0)
        return -1;
    errno = 0;
    const qint64 written = m_file.write(static_cast<const char*>(data), size);
    if (written != size)
        NoteWriteError(errno);
    return written;
}

qint64 TRiffFile::Seek(qint64 offset, Origin origin)
{
    if (!m_file.isOpen())
        return -1;
    qint64 target = offset;
    if (origin == Origin::Cur)
        target += m_file.pos();
    else if (origin == Origin::End)
        target += m_file.size();
    // Returns the new absolute position; a target before the start gives -1.
    if (target < 0 || !m_file.seek(target))
        return -1;
    return target;
}
