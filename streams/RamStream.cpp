/*
 * Implements CIoStream for files on the process's RAM disk by forwarding to one CRamFile. Open
 * resolves the disk, opens the file through it and keeps both pointers. Release hands the file
 * back to that same disk with the stream's open flags, so FIFO attach marks are cleared for the
 * right ends. The stream owns a linear file's position, which a FIFO sets back to 0 on every
 * access. Errors from the file arrive as FileException and become the stream's last error or go
 * through Fail.
 */
#include "streams/RamStream.h"

#include "platform/FileException.h"
#include "streams/RamDisk.h"
#include "streams/RamFile.h"
#include "streams/StreamTable.h"

namespace StreamIO {

namespace {
const QString RamPrefix = QStringLiteral("RAM:");
}

CRamStream::CRamStream(const QString &name, std::uint32_t flags) : CIoStream(name)
{
    // Open returns false only for a stream that is already open, which cannot happen here; disk
    // errors already throw from Open.
    if (!Open(name, flags)) {
        throw FileException(GetLastError(), GetName());
    }
}

CRamStream::~CRamStream()
{
    Release();
}

bool CRamStream::Open(const QString &name, std::uint32_t flags)
{
    // Reopening an open stream is refused rather than closing it first.
    if (IsOpen()) {
        SetLastError(FileException::NotSupported);
        return false;
    }
    // Names get "RAM:" unless they already start with it in any case, so "log" becomes "RAM:log".
    BeginOpen(name.startsWith(RamPrefix, Qt::CaseInsensitive) ? name : RamPrefix + name, flags);
    std::shared_ptr<CRamDisk> disk = GetRamDisk();
    if (!disk) {
        Fail(FileException::OutOfMemory);
    }
    try {
        m_file = disk->Open(GetName(), flags);
    } catch (const FileException &e) {
        // The code is recorded and the exception rethrown, so disk errors reach the caller as
        // exceptions.
        SetLastError(e.code());
        throw;
    }
    // Keeping the disk sends Release to the disk that holds the entry and keeps that disk alive
    // while the file is open.
    m_disk = std::move(disk);
    m_position = 0;
    return true;
}

void CRamStream::Release() noexcept
{
    if (m_file) {
        // The flags must be those given to Open, so the disk clears the right FIFO attach marks.
        m_disk->Release(m_file, GetOpenFlags());
        m_file.reset();
        m_disk.reset();
    }
}

void CRamStream::Close()
{
    Release();
    ClearError();
    m_position = 0;
}

void CRamStream::PurgeInput()
{
    ClearError();
    if (!IsOpen()) {
        // A closed FIFO stream reports InvalidHandle; a closed linear stream does nothing.
        if (GetOpenFlags() & Fifo) {
            Fail(FileException::InvalidHandle);
        }
        return;
    }
    // Purging a FIFO discards all unread bytes and frees its block; a linear file keeps its
    // content.
    if (m_file->IsFifo()) {
        m_file->SetEnd(0);
    }
}

std::uint32_t CRamStream::Read(void *buffer, std::uint32_t count)
{
    BeginRead();
    const std::uint32_t got = m_file->Read(&m_position, buffer, count);
    // An empty FIFO, or a position at or after the end, gives HandleEof.
    if (got == 0 && count != 0) {
        SetLastError(FileException::HandleEof);
    }
    return got;
}

std::uint32_t CRamStream::Write(const void *buffer, std::uint32_t count)
{
    BeginWrite();
    try {
        const std::uint32_t put = m_file->Write(&m_position, buffer, count);
        if (put == 0 && count != 0) {
            SetLastError(FileException::Timeout);
        }
        return put;
    } catch (const FileException &e) {
        Fail(e.code());
    }
}

bool CRamStream::IsSeekable() const
{
    // A closed stream answers from the flags of its last open.
    return m_file ? !m_file->IsFifo() : !(GetOpenFlags() & Fifo);
}

std::uint32_t CRamStream::GetLength()
{
    ClearError();
    RequireOpen();
    return m_file->Length();
}

std::uint32_t CRamStream::Seek(std::int32_t offset, std::uint32_t origin)
{
    ClearError();
    RequireOpen();
    try {
        m_file->Seek(&m_position, offset, origin);
    } catch (const FileException &e) {
        Fail(e.code());
    }
    return m_position;
}

std::uint32_t CRamStream::SeekTo(std::uint32_t position)
{
    // Unlike Seek, this does no bounds check: reading past the end then returns 0, and writing
    // there zero-fills the gap.
    m_position = position;
    return position;
}

void CRamStream::Truncate()
{
    BeginWrite();
    try {
        // Cuts the file at the current position; at position 0 the block is freed.
        m_file->SetEnd(m_position);
    } catch (const FileException &e) {
        Fail(e.code());
    }
}

bool CRamStream::Reserve(std::uint32_t bytes)
{
    ClearError();
    RequireOpen();
    try {
        // Failure is reported through the return value and the last error instead of an exception.
        m_file->Reserve(bytes);
    } catch (const FileException &e) {
        SetLastError(e.code());
        return false;
    }
    return true;
}

std::uint32_t CRamStream::GetCapacity()
{
    // A closed stream reports 0.
    return m_file ? m_file->Capacity() : 0;
}

} // namespace StreamIO
