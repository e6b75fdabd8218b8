#pragma once

#include "drivers/ClassicIdent.h"

#include "device/ZvDevice.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace Device {

// What the drivers of the classic instruments that answer text commands
// directly (no radio module between) share: the "@ID@" identity, the info
// text, and for most of them the firmware update through the instrument's
// update loader with mode frames and S-records.
//
// The classes differ in their answer's field order, how they read empty
// fields, how they ask the loader who it is and how they call it up; those
// are constructor values, the rest is here once.
class CClassicTextDevice : public CZvDevice
{
public:
    // Link states: the instrument's application answers, or its loader.
    static constexpr std::uint8_t LinkApplication = 8;
    static constexpr std::uint8_t LinkUpdate = 3;

    enum class FieldOrder {
        Standard,         // name; hardware revision; serial; signature; application
        ApplicationFirst, // name; application; serial; signature; [hardware revision]
        WithBootloader,   // Standard, then an optional bootloader version
    };
    // How the update loader is asked for its identity.
    enum class LoaderQuery {
        None,         // not asked: "@ID@" alone decides
        ModeG,        // "SC030102F9" then "SI"
        ModeGNoPurge, // the same without flushing and purging first
        LoaderMode,   // switches to loader mode 2 for "SI" and back
    };

    struct STraits
    {
        FieldOrder order = FieldOrder::Standard;
        bool repeatedFill = false;
        QString serialPlaceholder; // empty: a serial "-" stays
        LoaderQuery query = LoaderQuery::None;
        // The binary command that hands over to the update loader; none for
        // drivers without a loader update.
        bool hasLoader = false;
        std::uint8_t loaderCommand = 0;
        QByteArray loaderPayload;
        int enterFrames = 0;   // "SC030000FC" frames after the loader command
        int enterPauseMs = 0;  // before each
        int loaderPauseMs = 0; // before the loader command
        int eraseTimeoutMs = 15000;
    };

    bool Identify(TDeviceIdent &out) override;
    QString GetInfoText() override;
    QString GetSerialNumber() const override { return m_ident.serialNumber; }
    bool GetContents(CContents &out) override;
    bool GetIdentity(TDeviceIdent &out) override;
    // The signature read by identifying; 0 when that fails.
    std::int32_t GetHardwareId() override;

    NError_code UpdateInit(const CPackageHeader &package) override;
    NError_code UpdateEnterMode(const CPackageHeader &package, const SBlockDescriptor &block) override;
    NError_code UpdateTransfer(const SBlockDescriptor &block) override;
    NError_code UpdateWrite(const SBlockDescriptor &block) override;
    NError_code UpdateLeaveMode(const CPackageHeader &package, const SBlockDescriptor &block) override;
    NError_code UpdateFinish() override;

    virtual bool QueryUpdateIdentity(QString &out);

    std::uint8_t GetLinkState() const { return m_linkState; }
    std::uint8_t GetLoaderMode() const { return m_loaderMode; }

protected:
    CClassicTextDevice(NTypes type, STraits traits);

    // The drivers whose application hands over on command 0xD2 0x01 and
    // whose loader is selected by "SC030102F9" around its steps.
    static STraits SelectingLoader(const QString &serialPlaceholder, LoaderQuery query, int enterFrames,
                                   int enterPauseMs);

    // The two classes that track the loader mode; the others keep it 0.
    bool TracksLoaderMode() const { return m_traits.query == LoaderQuery::LoaderMode; }
    // "SC030202F8" answered 'G' (from loader mode 1 after "SC030100FB"
    // answered 'G'), only in update mode; loader mode 2.
    bool SwitchToMode2();
    // "SC03" mode "02" answered 'G', after leaving the other mode; only in
    // update mode.
    bool SwitchLoaderMode(std::uint8_t mode);
    // The first part of the loader update: stream time-outs of at least the
    // loader's, and from application mode the hand-over to the loader.
    NError_code EnterLoader();
    // A mode frame; with an acknowledgement letter, one byte read and compared.
    bool SendModeFrame(const QByteArray &frame, char acknowledge);
    // The identity text of the application ("@ID@"), or failing that of the
    // update loader; the link state follows whoever answered.
    bool AskIdentity(QString &answer);
    // The answer's fields into the stored identity; accepted or not.
    bool ReadAnswer(QString answer);
    // Run after the loader has left, before the update is reported done:
    // Pullmax checks its calibration. False fails the update.
    virtual bool CheckAfterUpdate() { return true; }

    TBootDeviceIdent m_ident;
    std::uint32_t m_signatureValue = 0;
    QString m_infoText;
    std::uint8_t m_linkState = LinkApplication;
    std::uint8_t m_loaderMode = 0;

private:
    void OnApplicationAnswered();
    NError_code InitLoader(const CPackageHeader &package);
    NError_code EraseInLoaderMode();
    NError_code EraseAfterModeG();

    STraits m_traits;
};

} // namespace Device
