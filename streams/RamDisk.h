#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace StreamIO {

class CRamFile;

// The process-wide set of named in-memory files (one, made by InitStreamIO).
// A file lives while a stream holds it and vanishes with its data when the
// last one lets go. Names are compared case-sensitively.
//
// Lock order: this disk's lock, then a file's lock, never the reverse.
class CRamDisk
{
public:
    // The prefix must end with its only ':' (one is appended when it has
    // none); otherwise throws 123.
    explicit CRamDisk(const QString &prefix);
    ~CRamDisk();
    CRamDisk(const CRamDisk &) = delete;
    CRamDisk &operator=(const CRamDisk &) = delete;

    const QString &Prefix() const { return m_prefix; }

    // Opens (or creates) the file for a stream with these open flags; the
    // name may carry the prefix in any case. Throws 123 for a ':' after the
    // prefix, 2, 32, 80 or 110 by the sharing and disposition rules.
    std::shared_ptr<CRamFile> Open(const QString &name, std::uint32_t flags);
    // The stream that opened the file with these flags lets it go.
    void Release(const std::shared_ptr<CRamFile> &file, std::uint32_t flags);

    // Forgets every file; streams still holding one keep it to themselves.
    void Clear();
    std::size_t FileCount() const;

private:
    QString m_prefix;
    mutable std::mutex m_lock;
    std::map<QString, std::shared_ptr<CRamFile>> m_files;
};

} // namespace StreamIO
