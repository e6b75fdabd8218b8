/*
 * Runs one firmware-update job. CUpdateJob attaches the callback and package stream to the driver,
 * optionally checks the package's SHA-256 digest, reads the package header and block table, then
 * for each block either skips it or runs enter-mode, transfer, write and leave-mode before a final
 * finish step. Each driver step returns an error code that Raise turns into a thrown NError_code,
 * so the first failure unwinds to Run. Run recovers the connection there, unless the digest check
 * refused the package. Finish detaches only what was attached and reports through OnFinished.
 * SelectBlocks turns a content selection into per-block program/skip flags.
 */
#include "device/UpdateJob.h"

#include "device/Callback.h"
#include "device/DeviceRecords.h"
#include "device/DeviceThread.h"
#include "device/PackageHeader.h"
#include "device/ZvDevice.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "streams/IoStream.h"

#include <QCryptographicHash>

#include <algorithm>
#include <memory>

namespace Device {

namespace {

// True when the stream, from its position to its end, has the digest; the
// position is restored. A stream that cannot be read back cannot be checked.
bool HasDigest(StreamIO::CIoStream &stream, const QByteArray &expected)
{
    // Program treats false as a mismatch, so a package on an unseekable stream is refused whenever
    // a digest is required.
    if (!stream.IsSeekable()) {
        return false;
    }
    const std::uint32_t start = stream.GetPosition();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[64 * 1024];
    for (;;) {
        // Reads until Read returns 0, which is taken as the end of the stream; each chunk is at
        // most 64 KiB.
        const std::uint32_t got = stream.Read(buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        hash.addData(QByteArrayView(buffer, qsizetype(got)));
    }
    // Seeking back lets the header read in Program start at the same bytes the digest covered.
    stream.SeekTo(start);
    return hash.result() == expected;
}

class CUpdateJob
{
public:
    explicit CUpdateJob(const SJobEntry &job)
        : m_job(job), m_device(*job.device), m_callback(*job.callback), m_package(job.packageStream)
    {
    }

    void Run()
    {
        // Set before Program so the driver already has the option when the first update step runs.
        if (m_job.type == JobUpdateWithOption) {
            m_device.SetUpdateOption(1);
        }
        // NError_code comes from Raise or the explicit throws in Program; FileException comes from
        // stream access and is reported as a communication error without recovery.
        try {
            Program();
        } catch (NError_code code) {
            // A package refused for its digest has sent nothing: the
            // instrument has no mode to be brought back from.
            if (!m_digestRefused) {
                m_device.RecoverConnection();
            }
            Finish(ErrorText(code), code);
        } catch (const FileException &) {
            Finish(LoadResString(IdsCommunication), ErrCommunication);
        }
    }

private:
    static void Raise(NError_code code)
    {
        // ErrOk passes through, so every step call can be wrapped in Raise unconditionally.
        if (code != ErrOk) {
            throw code;
        }
    }

    QString ErrorText(NError_code code) const
    {
        QString text;
        m_device.GetUpdateErrorText(text, code);
        return text;
    }

    void Program()
    {
        if (!m_device.SetCallback(&m_callback)) {
            throw ErrNotReady;
        }
        // Each flag is set right after its attach succeeds, so Finish undoes only what was
        // attached, even when a later step throws.
        m_callbackSet = true;
        if (!m_device.SetUpdateFile(m_package)) {
            throw ErrNotReady;
        }
        m_fileSet = true;
        // An empty expected digest means no check. m_digestRefused is set before the throw so Run
        // skips RecoverConnection.
        if (!m_job.packageSha256.isEmpty() && !HasDigest(*m_package, m_job.packageSha256)) {
            m_digestRefused = true;
            throw ErrFileRead;
        }
        CPackageHeader header;
        if (!header.Read(m_package)) {
            throw ErrFileRead;
        }
        std::vector<SBlockDescriptor> blocks;
        if (!header.ReadBlockDescriptors(m_package, blocks)) {
            throw ErrFileRead;
        }
        const auto count = std::uint32_t(blocks.size());
        // SelectBlocks sizes the vector to count, so flags[i] is always in range in the loop
        // below.
        const std::vector<std::uint8_t> flags = SelectBlocks(m_job.blockSelection, header.m_componentCount, count);

        Raise(m_device.UpdateCheck(header));
        Raise(m_device.UpdateInit(header));
        // With three blocks or fewer the steps report their own progress. With more, the job
        // reports one overall percentage per block; for example, with 8 blocks, index 2 reports
        // (3*100)/8 = 37.
        m_callback.m_stepProgress = count <= 3;
        for (std::uint32_t i = 0; i < count; ++i) {
            const SBlockDescriptor &block = blocks[i];
            if (flags[i] == 0) {
                Raise(m_device.UpdateSkipBlock(block));
                continue;
            }
            const bool seekable = m_package->IsSeekable();
            // The end of this block's data is taken before any step reads, so the stream can be
            // realigned afterwards; it is 0 and unused on an unseekable stream.
            const std::uint64_t end = seekable ? std::uint64_t(m_package->GetPosition()) + block.dataLength : 0;
            // For example, block index 1 of 5 fills IdsBlockSuffix with "2" and "5"; a
            // single-block package gets an empty suffix.
            m_device.SetStatusSuffix(count > 1 ? FormatTableText(LoadResString(IdsBlockSuffix),
                                                                 {QString::number(i + 1), QString::number(count)})
                                               : QString());
            if (!m_callback.m_stepProgress) {
                m_callback.OnProgress(int((i + 1) * 100ULL / count), 1, 0);
            }
            Raise(m_device.UpdateEnterMode(header, block));
            Raise(m_device.UpdateTransfer(block));
            Raise(m_device.UpdateWrite(block));
            Raise(m_device.UpdateLeaveMode(header, block));
            // The next block begins where this one's data ends, whatever the
            // steps read of it.
            if (seekable && m_package->GetPosition() != end) {
                // An end beyond the stream means the block table claims more data than the package
                // holds, so the job fails as a read error.
                if (end > m_package->GetLength()) {
                    throw ErrFileRead;
                }
                // The narrowing to 32 bits is covered by the length check just above.
                m_package->SeekTo(std::uint32_t(end));
            }
        }
        Raise(m_device.UpdateFinish());
        Finish(QString(), ErrOk);
    }

    // Takes the package back and deletes it, takes the callback back, and
    // reports the result.
    void Finish(const QString &text, int code)
    {
        if (m_fileSet) {
            m_fileSet = false;
            try {
                // The unique_ptr deletes the detached stream when this scope ends, after
                // CloseNoThrow.
                std::unique_ptr<StreamIO::CIoStream> stream(m_device.DetachUpdateFile());
                if (stream) {
                    stream->CloseNoThrow();
                }
            } catch (const FileException &) {
                // The package is done with; a failing close changes nothing.
            }
        }
        if (m_callbackSet) {
            m_callbackSet = false;
            m_device.DetachCallback();
        }
        // Success arrives here from Program with empty text and ErrOk; failures arrive from Run.
        m_callback.OnFinished(text, code);
    }

    const SJobEntry &m_job;
    CZvDevice &m_device;
    CCallback &m_callback;
    StreamIO::CIoStream *m_package;
    bool m_callbackSet = false;
    bool m_fileSet = false;
    bool m_digestRefused = false;
};

} // namespace

std::vector<std::uint8_t> SelectBlocks(const CContents *selection, std::uint32_t componentCount,
                                       std::uint32_t blockCount)
{
    // Every block defaults to 1, which covers a null selection and any blocks past the last entry
    // walked.
    std::vector<std::uint8_t> flags(blockCount, 1);
    if (!selection) {
        return flags;
    }
    const auto &entries = selection->entries;
    // Entries beyond componentCount are ignored even if the selection has more.
    const std::size_t walked = std::min<std::size_t>(entries.size(), componentCount);
    std::uint32_t index = 0;
    for (std::size_t e = 0; e < walked && index < blockCount; ++e) {
        const SContentEntry &entry = entries[e];
        const std::uint8_t flag = (entry.presentFlags & SContentEntry::FlagSkip) ? 0 : 1;
        const std::uint32_t rangeEnd = std::uint32_t(entry.firstBlock) + entry.blockCount;
        // Flags start at the running index, not at firstBlock, and the do-while writes at least
        // one flag per entry. Example with 6 blocks: entry {first 0, count 2, skip} then {first 2,
        // count 3} gives flags 0,0,1,1,1 and leaves flags[5] at 1.
        do {
            flags[index++] = flag;
        } while (index < rangeEnd && index < blockCount);
    }
    return flags;
}

void RunUpdateJob(const SJobEntry &job)
{
    // An incomplete entry returns without any OnFinished call.
    if (!job.callback || !job.device || !job.packageStream) {
        return;
    }
    CUpdateJob(job).Run();
}

} // namespace Device
