#pragma once

#include "device/DeviceRecords.h"
#include "device/DeviceTypes.h"

#include "streams/Rs232Settings.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <memory>
#include <type_traits>

namespace StreamIO {
class CIoStream;
}

namespace Device {

class CCallback;
class CPackageHeader;
struct SDeviceTypeRow;
class CZvCommands;
struct SBlockDescriptor;

// The base of every instrument driver. One driver stands for one instrument
// of one type, bound to one open stream and talking to it through the command
// object it owns while attached. Most operations forward to that object and
// answer false, 0 or 1 when there is none; driver classes override what
// differs per instrument. Used by one thread at a time.
class CZvDevice
{
public:
    CZvDevice(NTypes type, const QString &displayName, std::uint32_t portMask, std::uint8_t familyCode);
    virtual ~CZvDevice();
    CZvDevice(const CZvDevice &) = delete;
    CZvDevice &operator=(const CZvDevice &) = delete;

    // A new driver of the same class with the same constructor values.
    virtual CZvDevice *CreateInstance() const = 0;
    virtual void GetUpdateErrorText(QString &out, int code) const;

    // Takes ownership of an open stream and creates the command object.
    virtual bool Attach(StreamIO::CIoStream *stream, NPorts port);
    // Deletes the command object and hands the stream back, still open.
    virtual StreamIO::CIoStream *Detach();
    virtual StreamIO::CIoStream *GetStream() const;
    virtual QString GetPortName() const;
    virtual NPorts GetPortType() const;

    // The update package is not owned; accepted only when none is set and
    // the stream is open.
    virtual bool SetUpdateFile(StreamIO::CIoStream *stream);
    virtual StreamIO::CIoStream *DetachUpdateFile();
    // Not owned; accepted only when none is set.
    virtual bool SetCallback(CCallback *callback);
    virtual CCallback *DetachCallback();

    virtual std::uint32_t GetTransferBlockSize() const;
    // Bit 0 CRC-16, bit 1 CRC-32 after each update block.
    virtual std::uint32_t GetTransferChecksum() const;
    // The serial settings a search hands to the serial stream; never null.
    virtual StreamIO::TRs232Settings *GetPortSettings();

    virtual bool RemoteLogin(TDeviceLogin &login);
    virtual bool RemoteLogout();
    virtual bool SetRemoteMode(bool on, int timeoutMs);
    virtual bool SendModeControl();

    virtual bool ListDirectory(std::uint16_t id, QString &out);
    virtual bool ReadFile(StreamIO::CIoStream *dest, const QString &path);
    // Note the argument order, unlike ReadFile.
    virtual bool RequestFile(const QString &path, StreamIO::CIoStream *dest);
    virtual bool WriteFile(const QString &path, StreamIO::CIoStream *src);
    virtual bool CreateEmptyFile(const QString &path);
    virtual bool MoveFile(const QString &from, const QString &to);
    virtual bool DeleteFile(const QString &path);
    // Resynchronises and returns the instrument to its operating mode.
    virtual bool RecoverConnection();

    // Asks the instrument who it is and checks the family code.
    virtual bool Identify(TDeviceIdent &ident) = 0;
    virtual QString GetInfoText() = 0;
    virtual void GetInfoQuery(QString &out);
    virtual bool RequiresWorkspaceLogin() const;
    virtual void SetWorkspaceLogin(bool done);
    virtual QString GetSerialNumber() const = 0;
    virtual bool GetContents(CContents &out) = 0;
    virtual bool GetIdentity(TDeviceIdent &out);
    // The 32-bit hardware id, -1 on failure.
    virtual std::int32_t GetHardwareId();
    virtual void GetHardwareRevision(QString &out) const;
    virtual void GetModuleHardwareRevision(QString &out) const;
    // Records the line-end mode without asking the instrument.
    virtual bool SetLineEndMode(bool crlf);
    virtual bool GetScreenshot(std::uint8_t *buffer, std::uint32_t &size, std::uint16_t &header);

    // Text query into the caller's buffer; a negative time-out means 1000 ms.
    virtual int QueryText(const char *command, char *buffer, int size, int timeoutMs);
    virtual int QueryTextRaw(const char *command, char *buffer, int size, int timeoutMs);
    // Long binary request with the callback as progress receiver; a negative
    // time-out means 2000 ms.
    virtual int RequestData(std::uint8_t command, std::uint8_t *buffer, int payloadLength, int *received,
                            int bufferSize, int timeoutMs, int totalMs);
    virtual void SetUpdateOption(std::uint8_t option);
    virtual std::uint8_t GetUpdateOption() const;
    // Short or extended binary command; a negative time-out means 1000 ms.
    virtual int SendBinaryCommand(std::uint8_t command, int payloadLength, std::uint8_t *buffer, int bufferSize,
                                  int timeoutMs);
    virtual bool GetClassFlag() const;
    virtual NError_code CheckPackage(const CContents &contents, const CPackageHeader &package);
    virtual bool CheckState(TDeviceIdent &ident, int purpose, int *waitMs);

    // Firmware-update steps, run by the update job in this order per block.
    virtual NError_code UpdateSkipBlock(const SBlockDescriptor &block);
    virtual NError_code UpdateCheck(const CPackageHeader &package);
    virtual NError_code UpdateInit(const CPackageHeader &package);
    virtual NError_code UpdateEnterMode(const CPackageHeader &package, const SBlockDescriptor &block);
    virtual NError_code UpdateTransfer(const SBlockDescriptor &block);
    virtual NError_code UpdateWrite(const SBlockDescriptor &block);
    virtual NError_code UpdateLeaveMode(const CPackageHeader &package, const SBlockDescriptor &block);
    virtual NError_code UpdateFinish();
    virtual void CloseConnection(bool keepStream);

    // Paths and listings travel as UTF-8 instead of the ANSI code page.
    void SetUtf8Mode(bool on);
    bool IsUtf8Mode() const { return m_utf8; }

    NTypes GetTypeId() const { return m_type; }
    std::uint32_t GetPortMask() const { return m_portMask; }
    const QString &GetDisplayName() const { return m_displayName; }
    std::uint8_t GetFamilyCode() const { return m_familyCode; }
    CCallback *GetCallback() const { return m_callback; }
    CZvCommands *GetCommands() const { return m_commands.get(); }
    const TDeviceLogin &GetLogin() const { return m_login; }
    // The update job's block counter, appended to the steps' status texts.
    void SetStatusSuffix(const QString &suffix) { m_statusSuffix = suffix; }
    const QString &GetStatusSuffix() const { return m_statusSuffix; }

protected:
    // A driver of a row of the type table: its four base values and its
    // serial settings.
    explicit CZvDevice(NTypes type);

    // The port kinds Attach accepts; the live drivers add WLAN.
    virtual bool AcceptsPort(NPorts port) const;
    // A status text to the callback, when one is set.
    void ReportMessage(const QString &text) const;
    // Progress to the callback (stage 1, no duration), when one is set.
    void ReportProgress(int percent) const;
    // Ends a mode step: progress 100 when the callback asks for it.
    void ReportStepDone() const;
    // The stream can be used: attached, open, and not throwing when asked.
    bool IsStreamOpen() const;
    // How most update steps begin: 9 when aborted, else 1 without a command
    // object, else 0.
    NError_code CheckStepReady() const;
    // Sends the package's key block once; false when the instrument refused.
    bool SendKey(const CPackageHeader &package);
    // "(letter - 'A') * 256 + number" of a revision text such as "B12", or
    // -1 when it does not read so.
    static int ParseHardwareRevision(const QString &text);
    // 10 when the instrument's hardware revision (its second module's, for a
    // package whose first component is for that module) lies outside the
    // package's range, else 0. No range, or no revision text, fits.
    NError_code CheckHardwareRange(const CPackageHeader &package) const;

    // Forms of operations that whole groups of driver classes share; each
    // class's operation calls the one it uses. They check the command object
    // and the stream (1) before the abort flag (9).
    // UpdateEnterMode that only reports the status text: the instrument was
    // prepared in UpdateInit.
    NError_code EnterModeStatusOnly();
    // UpdateTransfer of the drivers whose update loader takes the firmware as
    // text records: S-records and, with `hexRecords`, ":"-records. Other
    // blocks are left to the update job; an empty or partly sent text fails.
    NError_code TransferRecordBlock(const SBlockDescriptor &block, bool hexRecords);
    // UpdateWrite of the program's own instrument: blocks with the program
    // bit are programmed with the extra time query, stage 3 for kind 2.
    NError_code WriteBlockWithTimeQuery(const SBlockDescriptor &block);
    // RemoteLogout that clears the record and sends "RLGO" when it can.
    bool LogoutAndClear();
    // RemoteLogin by "RLGI": the flags as answered (plus the workspace flag
    // when none is needed), the record kept; true for a profile without a
    // password or one whose password the instrument accepted.
    bool LoginAndKeep(TDeviceLogin &login);
    // GetContents of one application entry; identifies first when the
    // signature is not known yet.
    bool SingleEntryContents(CContents &out, const QString &signature, const QString &appVersion);

    StreamIO::CIoStream *m_updateFile = nullptr;
    std::unique_ptr<StreamIO::CIoStream> m_stream;
    NPorts m_portType = PortNone;
    CCallback *m_callback = nullptr;
    StreamIO::TRs232Settings m_portSettings;
    std::unique_ptr<CZvCommands> m_commands; // exists exactly while attached
    TDeviceLogin m_login;
    bool m_keySent = false;
    std::uint8_t m_updateOption = 0;
    bool m_utf8 = false;
    QString m_statusSuffix;
    NTypes m_type;
    std::uint32_t m_portMask;
    QString m_displayName;
    std::uint8_t m_familyCode;

private:
    explicit CZvDevice(const SDeviceTypeRow &row);
};

// Builds a driver of one type; the argument is CreateDevice's transport.
using DeviceConstructor = CZvDevice *(*)(int transport);

// Makes CreateDevice build `type` with `constructor` (null: the row's
// stand-in again) and returns what it built with before. Driver libraries
// that the device library cannot see register their classes so, once at
// start. Throws std::logic_error naming the id when the type has no row.
DeviceConstructor RegisterDeviceConstructor(NTypes type, DeviceConstructor constructor);

// How `Driver` is built: a live driver class built from a transport value
// gets CreateDevice's, any other is built with no arguments.
template <class Driver>
DeviceConstructor DriverConstructor()
{
    return [](int transport) -> CZvDevice * {
        if constexpr (std::is_constructible_v<Driver, std::int32_t>) {
            return new Driver(transport);
        } else {
            return new Driver;
        }
    };
}

// Registers `Driver` for `type`.
template <class Driver>
void RegisterDriver(NTypes type)
{
    RegisterDeviceConstructor(type, DriverConstructor<Driver>());
}

// A test's registration: `constructor` builds `type` while it lives, then
// whatever was registered before does again.
class [[nodiscard]] CScopedDriver
{
public:
    CScopedDriver(NTypes type, DeviceConstructor constructor);
    ~CScopedDriver();
    CScopedDriver(const CScopedDriver &) = delete;
    CScopedDriver &operator=(const CScopedDriver &) = delete;

private:
    NTypes m_type;
    DeviceConstructor m_previous;
};

// CScopedDriver for `Driver` built as RegisterDriver builds it.
template <class Driver>
CScopedDriver ScopedDriver(NTypes type)
{
    return CScopedDriver(type, DriverConstructor<Driver>());
}

// A new driver of the type's registered class, else the stand-in its type
// row names; null for ids without a row. The transport value goes to the
// live drivers, 3 where the row says so. The caller owns the result.
CZvDevice *CreateDevice(NTypes type, int transport = 0);

// The type name of the table, or a null text for an id without a driver.
QString GetDeviceTypeName(NTypes type);

// The serial-number mask of the type's row and the digit range of the
// wildcard in its prefix (-1, -1 without one); an empty text and -1, -1 for
// types without a mask. Either bound may be null. Returned by value: the search asks
// from the worker thread while the wizard asks from the UI thread.
QString GetSerialNumberMask(NTypes type, int *digitLow = nullptr, int *digitHigh = nullptr);

// Empties `out` and fills in the type's WLAN network-name prefixes; types
// without prefixes leave `out` untouched.
void GetNetworkNamePrefixes(NTypes type, QStringList &out);

// The key of a device-information field number ("probeName", "=", ...).
QString GetInfoKeyName(int field);

// Appends an installed component: present, in `order`, of `kind`, at the
// version read from `version`.
void AddContentEntry(CContents &out, std::uint8_t order, std::int32_t kind, const QString &version);

// A value for an information query: "%", "&", "=", "#" and control
// characters written as %XX, so that the pairs split back unchanged; other
// text stays as it is.
QString EscapeInfoValue(const QString &value);

// An information query: each pair's key (a GetInfoKeyName number), "=" and
// its escaped value, the pairs joined by "&".
QString JoinInfoPairs(std::initializer_list<std::pair<int, QString>> pairs);

} // namespace Device
