/*
 * Keeps the map from file names to shared CRamFile objects and decides, under one mutex, whether a
 * stream may open a name. Open strips the disk prefix, applies the disposition and the share bits
 * the file's creator gave, creates missing files, counts the reference and marks which FIFO ends
 * are attached. Release undoes the count and the marks and drops the map entry with the last
 * reference. The reference count and the attach marks live in CRamFile but are written only here,
 * under the disk's lock.
 */
#include "streams/RamDisk.h"

#include "platform/FileException.h"
#include "streams/IoStream.h"
#include "streams/RamFile.h"

namespace StreamIO {

namespace {
constexpr std::uint32_t ShareBits = ShareRead | ShareWrite;
}

CRamDisk::CRamDisk(const QString &prefix) : m_prefix(prefix)
{
    // "RAM" becomes "RAM:" and "RAM:" stays as it is; "A:B" and "A::" throw, because the first
    // colon must be the last character.
    const qsizetype colon = m_prefix.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        m_prefix += QLatin1Char(':');
    } else if (colon != m_prefix.size() - 1) {
        throw FileException(FileException::InvalidName, m_prefix);
    }
}

CRamDisk::~CRamDisk() = default;

std::shared_ptr<CRamFile> CRamDisk::Open(const QString &name, std::uint32_t flags)
{
    QString local = name;
    // On a "RAM:" disk, "ram:log" becomes the key "log"; the key itself is compared exactly, so
    // "Log" is another file.
    if (local.startsWith(m_prefix, Qt::CaseInsensitive)) {
        local.remove(0, m_prefix.size());
    }
    if (local.contains(QLatin1Char(':'))) {
        throw FileException(FileException::InvalidName, local);
    }
    const bool read = flags & OpenRead;
    const bool write = flags & OpenWrite;
    const std::uint32_t disposition = flags & DispositionMask;

    std::lock_guard guard(m_lock);
    std::shared_ptr<CRamFile> file;
    if (auto it = m_files.find(local); it != m_files.end()) {
        file = it->second;
        const std::uint32_t has = file->Flags();
        if (disposition == CreateNew) {
            throw FileException(FileException::FileExists, name);
        }
        if (disposition == CreateAlways) {
            // Recreating an existing file is allowed only when its creator permitted shared
            // writing and it is not a FIFO.
            if (!(has & ShareWrite)) {
                throw FileException(FileException::SharingViolation, name);
            }
            if (has & Fifo) {
                throw FileException(FileException::OpenFailed, name);
            }
        }
        // Linear files, and FIFOs created with any share bit, follow the creator's share bits. A
        // FIFO created with none lets each end attach once instead: after a writer created it, one
        // reader may join, but a second writer throws.
        if (!(has & Fifo) || (has & ShareBits)) {
            if ((read && !(has & ShareRead)) || (write && !(has & ShareWrite))) {
                throw FileException(FileException::SharingViolation, name);
            }
            if (disposition == CreateAlways) {
                // The content is emptied only after the sharing checks passed; SetEnd(0) also
                // frees the block.
                file->SetEnd(0);
            }
        } else if ((read && (has & CRamFile::ReaderAttached)) || (write && (has & CRamFile::WriterAttached))) {
            throw FileException(FileException::SharingViolation, name);
        }
    } else {
        if (disposition == OpenExisting) {
            throw FileException(FileException::FileNotFound, name);
        }
        // The creator is never refused for sharing; its share and FIFO bits become the rules for
        // every later open.
        file = std::make_shared<CRamFile>(local, flags);
        m_files.emplace(local, file);
    }
    ++file->m_references;
    if ((file->m_flags & Fifo) && !(file->m_flags & ShareBits)) {
        if (read) {
            file->m_flags |= CRamFile::ReaderAttached;
        }
        if (write) {
            file->m_flags |= CRamFile::WriterAttached;
        }
    }
    return file;
}

void CRamDisk::Release(const std::shared_ptr<CRamFile> &file, std::uint32_t flags)
{
    if (!file) {
        return;
    }
    std::lock_guard guard(m_lock);
    // m_references counts opens, not shared_ptr owners. At zero the map entry goes, and the data
    // goes with it once the stream drops its pointer.
    if (--file->m_references <= 0) {
        // Only this very file: after Clear another may carry the name.
        if (auto it = m_files.find(file->Name()); it != m_files.end() && it->second == file) {
            m_files.erase(it);
        }
        return;
    }
    // Reached only while other opens remain; clearing the releasing end's mark lets a new reader
    // or writer attach.
    if ((file->m_flags & Fifo) && !(file->m_flags & ShareBits)) {
        if (flags & OpenRead) {
            file->m_flags &= ~CRamFile::ReaderAttached;
        }
        if (flags & OpenWrite) {
            file->m_flags &= ~CRamFile::WriterAttached;
        }
    }
}

void CRamDisk::Clear()
{
    std::lock_guard guard(m_lock);
    // Streams still holding a file keep it alive through their shared pointers; their later
    // Release finds no matching entry, and a new open of the same name creates a fresh file.
    m_files.clear();
}

std::size_t CRamDisk::FileCount() const
{
    std::lock_guard guard(m_lock);
    return m_files.size();
}

} // namespace StreamIO
