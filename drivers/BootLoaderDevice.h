#pragma once

#include "device/Clock.h"
#include "device/DeviceThread.h"
#include "device/PackageHeader.h"
#include "device/UpdateFrames.h"
#include "device/ZvCommands.h"
#include "device/ZvDevice.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "streams/IoStream.h"

#include <cstdint>
#include <cstring>

namespace Device {

// The boot-loader side of the instruments that answer "ISBL": "GTBL" sends
// them to their loader, "FERA" erases, the flash-block text goes through
// "FBLO"/"FVAL", and "GTFW" starts the firmware again. The instrument drops
// off the port around each switch, so the stream is closed and reopened by
// its name. `Base` is the driver base the class adds this to.
template <class Base>
class TBootLoaderDevice : public Base
{
public:
    static constexpr std::uint8_t ModeApplication = 8;
    static constexpr std::uint8_t ModeLoader = 3;

    // "ISBL": the mode is the loader's when the answer is exactly "1". No
    // answer, or a line without text, is false and changes nothing.
    bool GetOperatingMode(std::uint8_t &mode)
    {
        if (!this->m_commands) {
            return false;
        }
        char answer[64] = {};
        if (this->QueryText("ISBL", answer, sizeof answer, 2000) <= 0) {
            return false;
        }
        mode = std::strcmp(answer, "1") == 0 ? ModeLoader : ModeApplication;
        return true;
    }

    std::uint8_t GetLinkState() const { return m_linkState; }

protected:
    using Base::Base;

    // How long the instrument needs to leave the port after "GTBL", and for
    // how long after the command the port may take to come back.
    struct SLoaderTiming
    {
        int settleMs;
        int reopenWithinMs;
    };

    // Everything after the base's UpdateInit: loader, then erase. 0, 1 or 6.
    NError_code EnterLoaderAndErase(SLoaderTiming timing)
    {
        if (!this->m_stream) {
            return ErrNotReady;
        }
        try {
            StreamIO::CIoStream &stream = *this->m_stream;
            std::int32_t readMs = 0;
            std::int32_t writeMs = 0;
            if (!stream.GetTimeouts(readMs, writeMs)) {
                return ErrCommunication;
            }
            if ((readMs < 3000 || writeMs < 3000) && !stream.SetTimeouts(3000, 3000)) {
                return ErrCommunication;
            }
            GetOperatingMode(m_linkState);
            if (m_linkState != ModeLoader) {
                if (!SendRaw("GTBL")) {
                    return ErrCommunication;
                }
                stream.CloseNoThrow();
                const std::int64_t closedAt = Clock::NowMs();
                Clock::Sleep(timing.settleMs);
                if (!ReopenUntil(closedAt, timing.reopenWithinMs) || !GetOperatingMode(m_linkState) ||
                    m_linkState != ModeLoader) {
                    return ErrCommunication;
                }
            }
            this->ReportMessage(LoadResString(IdsErase) + this->m_statusSuffix);
            this->ReportProgress(0);
            char answer[64] = {};
            // The loader echoes "FERA" and adds nothing when the erase went well.
            if (this->m_commands->QueryText("FERA", answer, sizeof answer, 20000, false, false) != 0) {
                return ErrCommunication;
            }
            this->ReportProgress(100);
            return ErrOk;
        } catch (const FileException &) {
            return ErrCommunication;
        }
    }

    // A flash block: its sub-header, then its text as flash blocks checked
    // over the whole text, or over each line's words.
    NError_code SendFlashBlock(const SBlockDescriptor &block, bool checkWords)
    {
        SBlockSubHeader header;
        if (!ReadBlockSubHeader(*this->m_updateFile, block.dataLength, header)) {
            return ErrNotReady;
        }
        const int sent =
            this->m_commands->SendFlashBlocks(this->m_updateFile, header.textLength, this->m_callback, checkWords);
        if (sent != int(header.textLength)) {
            return IsDeviceThreadAborted(0) ? ErrAborted : ErrTransfer;
        }
        return ErrOk;
    }

    // "GTFW", then the port closed and opened again once the firmware runs.
    // Stream failures pass to the update job.
    NError_code StartFirmware(int settleMs)
    {
        if (!SendRaw("GTFW")) {
            return ErrCommunication;
        }
        Clock::Sleep(settleMs);
        this->m_stream->CloseNoThrow();
        if (!this->m_stream->Reopen() || !GetOperatingMode(m_linkState) || m_linkState != ModeApplication) {
            return ErrCommunication;
        }
        return ErrOk;
    }

    // DLE, the word and CR as raw bytes in one write.
    bool SendRaw(const char *word)
    {
        QByteArray bytes(1, char(CZvCommands::WakeUp));
        bytes += word;
        bytes += char(CZvCommands::Cr);
        return this->m_stream->Write(bytes.constData(), std::uint32_t(bytes.size())) == std::uint32_t(bytes.size());
    }

    // Tries to reopen the stream until it opens or `limitMs` have passed
    // since `startMs`; at least once.
    bool ReopenUntil(std::int64_t startMs, int limitMs)
    {
        for (;;) {
            try {
                if (this->m_stream->Reopen()) {
                    return true;
                }
            } catch (const FileException &) {
            }
            if (Clock::ElapsedMs(startMs) >= limitMs) {
                return false;
            }
            Clock::Sleep(100);
        }
    }

    std::uint8_t m_linkState = ModeApplication;
};

} // namespace Device
