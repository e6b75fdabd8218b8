#pragma once

#include "tools/instrument-sim/Config.h"
#include "tools/instrument-sim/DeviceTree.h"
#include "tools/instrument-sim/SocketIo.h"

#include <QByteArray>
#include <QString>

namespace InstrumentSim {

class Instrument;

// One connection to the instrument: reads the host's bytes, tells text
// commands (after the DLE wake-up) from binary frames (first byte 0xC0 to
// 0xEF), and answers them as the instrument's firmware would.
class Session
{
public:
    Session(Instrument &instrument, int fd, int stopFd, int id);
    void Run();

private:
    // Text commands.
    void TextCommand();
    void Answer(const QString &command, const QByteArray &answer, Fault fault);
    void AnswerCr(const QByteArray &answer);
    void Identity(const QString &command, Fault fault);
    void ListDirectory(const QString &command, Fault fault);
    void RequestFile(Fault fault);
    void LoadFile(const QByteArray &args, Fault fault);
    void DeleteFile(const QString &command, const QByteArray &args, Fault fault);
    void SaveFile(const QString &command, const QByteArray &args, Fault fault);
    void MoveFile(const QString &command, const QByteArray &args, Fault fault);
    void Login(const QString &command, const QByteArray &args, Fault fault);
    // Sends prefix, the announced length and the body, with the body faults,
    // or the refusal when the body cannot be read; false when the connection
    // ended.
    bool SendBody(const QByteArray &prefix, const DeviceTree::Body &body, Fault fault, const QByteArray &refusal);
    // The 4-byte little-endian length that follows some commands.
    bool ReadLength(QByteArray &raw, quint32 &length);
    // Answers "?" to a command not accepted; else answers OK and reads the
    // 4-byte length the client sends next.
    bool AcceptAndReadLength(const QString &command, bool accepted, Fault fault, QByteArray &raw, quint32 &length);
    // A path in UTF-8 or the 8-bit code page. Paths that name a listed
    // entry (REQF, DELF, LOAD without quotes) are `strict`, as on the
    // instrument: bytes that are not UTF-8 in UTF-8 mode name nothing.
    // Others fall back to the code page.
    QString DecodePath(const QByteArray &bytes, bool utf8, bool strict = false) const;

    // Binary frames.
    void Frame(unsigned char first);
    void ShortAnswer(const QByteArray &data, Fault fault);
    void RawAnswer(const QByteArray &bytes, Fault fault);
    void KeyBlock(QByteArray &raw, Fault fault);
    void SingleTransfer(const QByteArray &payload, Fault fault);
    void ChunkedTransfer(const QByteArray &payload, Fault fault);
    enum class Check { Good, Bad, Lost };
    // Reads a block of data and its checksums: with `both` each checksum
    // whose flag is set (chunks), otherwise CRC-16 when bit 0 is set, else
    // CRC-32 when bit 1 is (key block, single block).
    Check ReadChecked(qsizetype length, int checksumFlags, bool both, QByteArray &data);
    // The same into `wire`, which has room for the data and the checksums.
    Check ReadChecked(char *wire, qsizetype length, int checksumFlags, bool both);
    static int ChecksumSize(int checksumFlags, bool both);

    void Junk(const QByteArray &bytes);

    Instrument &m_instrument;
    SocketIo m_io;
    int m_id;
    int m_timeoutMs;
};

} // namespace InstrumentSim
