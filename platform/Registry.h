#pragma once

#include "platform/HookSlot.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// The roots of a registry path, with the handle values of the Windows program.
enum RegistryRoot : std::uint32_t {
    HKEY_CURRENT_USER = 0x80000001,
    HKEY_LOCAL_MACHINE = 0x80000002,
};

// Extra access flags the callers pass; kept for the same calls, without
// effect here (there is only one view of the values).
enum RegistryAccess : std::uint32_t {
    KEY_WOW64_64KEY = 0x0100,
    KEY_WOW64_32KEY = 0x0200,
};

// A stored registry value. Only the size of a value matters to ReadDword, so
// the kind is kept beside the data.
struct RegistryValue
{
    enum Kind { String = 1, Dword = 4 };
    Kind kind = String;
    std::uint32_t number = 0; // Dword
    QString text;             // String, without its terminating zero
};

// Typed values under a key "Software\<Organisation>\<Application>\<sub...>".
// HKEY_CURRENT_USER keys live in $XDG_CONFIG_HOME/<Organisation>/
// <Application>.ini (~/.config when the variable is unset), with the rest of
// the key as the INI group. Every call opens the file, works and closes it,
// so values written by another process (the upgrade tool) are seen at once.
// HKEY_LOCAL_MACHINE is read-only; its values come from the machine-identity
// source (see SetMachineSource).
class CRegistry
{
public:
    CRegistry(QString subkey, RegistryRoot root = HKEY_CURRENT_USER, std::uint32_t extraAccess = 0);
    virtual ~CRegistry();

    void SetKey(QString subkey, RegistryRoot root = HKEY_CURRENT_USER, std::uint32_t extraAccess = 0);

    // Reads the value whatever its kind, by size: false (and `value`
    // unchanged) when the key or value is missing or longer than 4 bytes; a
    // string counts its UTF-16 units and terminating zero, 2 bytes each.
    bool ReadDword(const QString &name, std::uint32_t &value) const;
    // ReadDword; `value` is true exactly when the number is 1.
    bool ReadBool(const QString &name, bool &value) const;
    // Empties `value` first; false when the key or value is missing or the
    // value is longer than 2047 characters. The text ends at its first zero.
    bool ReadString(const QString &name, QString &value) const;

    // The stored value with its kind, for readers that check the kind as
    // the registry API does; nothing when the key or value is missing.
    std::optional<RegistryValue> ReadValue(const QString &name) const { return Read(name); }
    // Writes a value with its kind, showing nothing; false when it failed.
    bool WriteValue(const QString &name, const RegistryValue &value) const { return Write(name, value); }
    // True when the key holds at least one value or subkey (it can be opened).
    bool KeyExists() const;

    // A failed write shows string 1000 with the error icon. WriteDword and
    // WriteBool return true in every case; WriteString false when it failed.
    bool WriteDword(const QString &name, std::uint32_t value) const;
    bool WriteBool(const QString &name, bool value) const;
    // Texts are cut to 4095 characters.
    bool WriteString(const QString &name, const QString &value) const;

    // The INI file and group of a HKEY_CURRENT_USER key, or nothing when the
    // key does not name an organisation and application under "Software".
    struct Location
    {
        QString file;
        QString group;
    };
    static std::optional<Location> LocationOf(const QString &subkey);

    // The source of HKEY_LOCAL_MACHINE values: (subkey, value name) -> value.
    // Without one every such read fails.
    using MachineSource = std::function<std::optional<RegistryValue>(const QString &subkey, const QString &name)>;
    static void SetMachineSource(MachineSource source);
    static HookSlot<MachineSource> &MachineSourceSlot();

    // The text shown when a write fails; the application sets it from string
    // 1000 when it loads its settings. Until then string 1000 is loaded for
    // each box.
    static void SetWriteErrorText(const QString &text);

private:
    std::optional<RegistryValue> Read(const QString &name) const;
    bool Write(const QString &name, const RegistryValue &value) const;

    QString m_subkey;
    RegistryRoot m_root;
    [[maybe_unused]] std::uint32_t m_extraAccess;
};
