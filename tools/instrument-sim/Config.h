#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace InstrumentSim {

// What the simulated instrument says about itself and how it behaves when no
// fault is injected. Every field may be changed between commands.
struct Config
{
    // Folder whose contents appear as "\SD Card\0D020100\measurements\".
    // Empty: an empty measurement folder.
    QString root;
    // A few entries outside the measurement folder (a folder before
    // "0D020100" and one after "measurements"), as a real file system has.
    bool listSiblings = true;

    // The ten fields of the "@ID@" answer, in wire order. An empty field goes
    // out as nothing between two ';'.
    QString name = QStringLiteral("Raveruda");
    QString hardwareRevision = QStringLiteral("A3");
    QString serialNumber = QStringLiteral("RV10-0042");
    QString signature = QStringLiteral("0D020100");
    QString appVersion = QStringLiteral("2.3.0.0");
    QString osVersion = QStringLiteral("6.0.2.0");
    QString bootloaderVersion = QStringLiteral("1.2.0.0");
    QString multimediaVersion = QStringLiteral("1.4.0.0");
    QString localization = QStringLiteral("en");
    QString timezoneId = QStringLiteral("W. Europe Standard Time");
    // Replaces the whole "@ID@" answer line when set (bytes as sent).
    std::optional<QByteArray> identityAnswer;

    // Answer of the hardware-id frame C0 F1.
    std::uint32_t hardwareId = 0x0D020100;

    // Listing and path text in UTF-8 instead of Windows-1252. Unset: UTF-8
    // exactly when the application version is above 2.2.0.0.
    std::optional<bool> utf8;
    // Line-end mode the instrument starts in (EC0/EC1 change it).
    bool crlf = false;

    // The seven "GPOW" fields: battery in mV, five fields the program keeps
    // without reading them, and the power source.
    QString battery = QStringLiteral("4120");
    QString powerSource = QStringLiteral("AC_LINE_ONLINE");

    // The active user profile, for "RLGI".
    QString user = QStringLiteral("Inspector");
    QString password; // empty: the profile has no password
    bool superUser = false;
    // Replaces the computed login flags when set.
    std::optional<int> loginFlags;

    // Checksums the instrument expects on update transfers: bit 0 CRC-16,
    // bit 1 CRC-32 (what the program's own driver uses: 2).
    int transferChecksum = 2;
    // Operating mode at power-on, and the times the instrument announces.
    int operatingMode = 12;
    unsigned switchTimeMs = 50;
    unsigned programTimeMs = 20;
    unsigned secondStepTimeMs = 20;

    // How long the instrument waits for the rest of a command it has begun
    // to receive before it forgets it.
    int midCommandTimeoutMs = 3000;
};

// Faults that can be injected per command (see README.md for which command
// each one applies to).
enum class Fault {
    None,
    Silence,        // no answer at all
    Question,       // text: the answer line "?"
    BadHeader,      // DIRS: the length header one too high
    Refuse,         // REQF/SAVE: 'n'; DELF, MOVF: "?"
    RefuseNonEmpty, // DELF: refuses a folder that still holds entries
    ZeroLength,     // REQF/LOAD: announces a body of 0 bytes
    HugeLength,     // REQF/LOAD: announces 128 MiB + 1 bytes
    Truncate,       // REQF/LOAD: half the body, then the connection closes
    Reset,          // REQF/LOAD: half the body, then the connection is reset
    CrLf,           // text: this answer framed for CR LF mode, with echo
    Status,         // binary: status byte 0xF3 in place of the answer
    BadCount,       // binary: one answer byte fewer than the frame needs
    Nak,            // update frames: a negative acknowledge
    Resend,         // chunked transfer: the first chunk is asked for again
    Trickle,        // text: the answer goes out one byte every 20 ms
};

// "silence", "question", "bad-header", ...; nullopt for an unknown name.
std::optional<Fault> FaultFromName(const QString &name);
QString FaultName(Fault fault);

// One command as the instrument received it.
struct LogEntry
{
    QString command;  // "DIRS", "REQF", "@ID@", "F4.10", "F1", "junk", ...
    QByteArray bytes; // exactly as received (transfer data not included)
    int connection = 0;
};

// The last remote login as the instrument decoded it.
struct LoginAttempt
{
    QString user;
    QString password;
    bool hasValue = false;
    std::uint32_t value = 0;
};

} // namespace InstrumentSim
