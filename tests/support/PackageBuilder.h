#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace PackageBuilder {

inline void PutU16(QByteArray &b, std::uint16_t v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}

inline void PutU32(QByteArray &b, std::uint32_t v)
{
    PutU16(b, std::uint16_t(v & 0xFFFF));
    PutU16(b, std::uint16_t(v >> 16));
}

struct Component
{
    std::uint8_t flags = 0;
    std::uint8_t order = 0;
    std::uint16_t kind = 1;
    std::uint16_t version[3] = {1, 2, 3};
    const char *hw = "\0\0\0";
    std::uint8_t size = 0;
    std::uint16_t firstBlock = 0;
    std::uint16_t blockCount = 1;
};

struct Block
{
    std::uint32_t length;
    std::uint8_t enter = 0, leave = 0, kind = 0, module = 0;
    QByteArray data = {}; // empty: `length` bytes of 'd'
};

// A package laid out byte by byte as the instrument's update tool writes it.
struct Package
{
    std::uint32_t magic = 0x40765A40;
    std::uint32_t format = 1;
    std::uint16_t revision = 1;
    std::uint16_t contentsNumber = 7;
    std::optional<std::uint32_t> componentCount; // default: the records given
    std::vector<Component> components{Component{}};
    std::optional<std::uint32_t> blockCount; // default: the blocks given
    std::uint16_t os[3] = {4, 5, 6};
    std::uint32_t deviceType = 0x0D000042;
    std::uint8_t packageClass = 2;
    std::uint32_t valueA = 0xA1A2A3A4, valueB = 0xB1B2B3B4;
    std::uint16_t hwLow = 0x2101, hwHigh = 0x0205;
    std::vector<Block> blocks{Block{3}};

    QByteArray Bytes() const
    {
        QByteArray b;
        PutU32(b, magic);
        PutU32(b, format);
        PutU16(b, revision);
        PutU16(b, contentsNumber);
        PutU32(b, componentCount.value_or(std::uint32_t(components.size())));
        for (const Component &c : components) {
            b.append(char(c.flags)).append(char(c.order));
            PutU16(b, c.kind);
            for (std::uint16_t part : c.version)
                PutU16(b, part);
            b.append(c.hw, 3).append(char(c.size));
            PutU16(b, c.firstBlock);
            PutU16(b, c.blockCount);
        }
        PutU32(b, blockCount.value_or(std::uint32_t(blocks.size())));
        for (std::uint16_t part : os)
            PutU16(b, part);
        PutU16(b, 0xEEEE);
        PutU32(b, deviceType);
        b.append(char(packageClass));
        PutU32(b, valueA);
        PutU32(b, valueB);
        PutU16(b, hwLow);
        PutU16(b, hwHigh);
        PutU32(b, 0xEEEEEEEE);
        for (int i = 0; i < 128; ++i)
            b.append(char(i ^ 0x5A));
        for (const Block &k : blocks) {
            PutU32(b, 0xEEEEEEEE);
            PutU32(b, k.length);
            PutU16(b, 0xEEEE);
            b.append(char(k.enter)).append(char(k.leave)).append(char(k.kind)).append(char(k.module));
            PutU16(b, 0xEEEE);
        }
        for (const Block &k : blocks) {
            if (!k.data.isEmpty())
                b.append(k.data);
            else if (k.length <= 0x100000) // larger ones are lies the test cuts off
                b.append(QByteArray(int(k.length), 'd'));
        }
        return b;
    }
};

// A package of one component of `kind` for the hardware id `deviceType`,
// without a hardware-revision range, carrying `blocks`.
inline Package ForDevice(std::uint32_t deviceType, std::vector<Block> blocks, std::uint16_t kind = 1)
{
    Package package;
    package.deviceType = deviceType;
    package.hwLow = 0;
    package.hwHigh = 0;
    package.components[0].kind = kind;
    package.components[0].blockCount = std::uint16_t(blocks.size());
    package.blocks = std::move(blocks);
    return package;
}

// A block of `kind` carrying `data`.
inline Block DataBlock(std::uint8_t kind, const QByteArray &data)
{
    Block block{std::uint32_t(data.size())};
    block.kind = kind;
    block.data = data;
    return block;
}

// The block data of a record-text block: a sub-header of `headerLength`
// bytes (H in its second word, the text length in its fourth, the rest
// filler) and the text. `textLengthField` lies about the length when set.
inline QByteArray SubHeaderBlock(const QByteArray &text, std::uint32_t headerLength = 16,
                                 std::optional<std::uint32_t> textLengthField = {})
{
    QByteArray b;
    PutU32(b, 0x11111111);
    PutU32(b, headerLength);
    PutU32(b, 0x22222222);
    PutU32(b, textLengthField.value_or(std::uint32_t(text.size())));
    if (headerLength > 16)
        b.append(QByteArray(int(headerLength - 16), 'h'));
    return b + text;
}

inline QByteArray HexText(const std::vector<std::uint8_t> &bytes)
{
    QByteArray out;
    for (std::uint8_t v : bytes)
        out.append(QByteArray::number(v, 16).rightJustified(2, '0').toUpper());
    return out;
}

// One S-record line "S1", count, 16-bit address, data and the ones'
// complement check over count, address and data, ended by CR LF.
inline QByteArray SRecord(std::uint16_t address, const std::vector<std::uint8_t> &data)
{
    std::vector<std::uint8_t> body{std::uint8_t(data.size() + 3), std::uint8_t(address >> 8),
                                   std::uint8_t(address & 0xFF)};
    body.insert(body.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::uint8_t v : body)
        sum += v;
    body.push_back(std::uint8_t(~sum & 0xFF));
    return "S1" + HexText(body) + "\r\n";
}

// A ":"-record text for the radio module: a 12-character first line ending
// in "00", then one record per entry, each ":" and five bytes b0..b4 (the
// data count in b3, b4), the data and two check characters, joined by
// CR LF.
inline QByteArray ColonRecordText(const std::vector<std::vector<std::uint8_t>> &records)
{
    QByteArray text = ":00000000000"; // twelve characters, the last two "00"
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto &data = records[i];
        const auto address = std::uint16_t(0x100 * i);
        text += "\r\n:" +
                HexText({std::uint8_t(i), std::uint8_t(address >> 8), std::uint8_t(address & 0xFF),
                         std::uint8_t(data.size() >> 8), std::uint8_t(data.size() & 0xFF)}) +
                HexText(data) + "00";
    }
    return text;
}

} // namespace PackageBuilder
