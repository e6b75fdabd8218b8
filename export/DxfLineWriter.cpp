/*
 * Buffers DXF lines in one 64 KiB block and hands them to the stream whenever the next line would
 * not fit. Each line method reserves room through Room, writes the text and the CR LF, then
 * advances m_used. The rest of the block reaches the stream only through Finish.
 */
#include "export/DxfLineWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr std::size_t kBlock = 1 << 16;
// The longest number line: a double in fixed notation needs some 320 bytes.
constexpr std::size_t kNumberRoom = 400;

// A drawing holds no "nan" or "inf": such a value (damaged settings) is
// drawn at 0, where a reader of the file can still open it.
double Finite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

DxfLineWriter::DxfLineWriter(std::ostream &out) : m_out(out), m_block(new char[kBlock]) {}

void DxfLineWriter::Drain()
{
    if (m_used != 0 && !m_out.write(m_block.get(), static_cast<std::streamsize>(m_used)))
        throw DxfWriteError();
    m_used = 0;
}

char *DxfLineWriter::Room(std::size_t n)
{
    // n must not exceed kBlock; after a drain the whole block is free.
    if (m_used + n > kBlock)
        Drain();
    return m_block.get() + m_used;
}

void DxfLineWriter::Line(std::string_view text)
{
    // A line longer than the block goes straight to the stream after the buffered lines, so the
    // order is kept; only its CR LF is buffered.
    if (text.size() + 2 > kBlock) {
        Drain();
        if (!m_out.write(text.data(), static_cast<std::streamsize>(text.size())))
            throw DxfWriteError();
        text = {};
    }
    char *at = Room(text.size() + 2);
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\r';
    at[text.size() + 1] = '\n';
    m_used += text.size() + 2;
}

void DxfLineWriter::TextLine(std::string_view text)
{
    const auto control = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    };
    // Bytes of 0x80 and above pass untouched, and a copy is made only when a control byte is
    // found.
    if (std::none_of(text.begin(), text.end(), control)) {
        Line(text);
        return;
    }
    std::string clean(text);
    std::replace_if(clean.begin(), clean.end(), control, ' ');
    Line(clean);
}

void DxfLineWriter::RealLine(double value)
{
    char *at = Room(kNumberRoom);
    // The two bytes held back from the 400 reserved take the CR LF; m_used is set from the end
    // pointer, so it counts only what was written.
    char *end = std::to_chars(at, at + kNumberRoom - 2, Finite(value), std::chars_format::fixed, 6).ptr;
    *end++ = '\r';
    *end++ = '\n';
    m_used = static_cast<std::size_t>(end - m_block.get());
}

void DxfLineWriter::IntLine(long long value)
{
    char *at = Room(32);
    char *end = std::to_chars(at, at + 30, value).ptr;
    *end++ = '\r';
    *end++ = '\n';
    m_used = static_cast<std::size_t>(end - m_block.get());
}

void DxfLineWriter::HexLine(uint32_t value)
{
    char *at = Room(16);
    // At most 8 lowercase hex digits, well within the 14 bytes.
    char *end = std::to_chars(at, at + 14, value, 16).ptr;
    *end++ = '\r';
    *end++ = '\n';
    m_used = static_cast<std::size_t>(end - m_block.get());
}

void DxfLineWriter::Finish()
{
    Drain();
    if (!m_out.flush())
        throw DxfWriteError();
}

std::string DxfFixed(double value, int decimals)
{
    char digits[kNumberRoom];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, Finite(value), std::chars_format::fixed, decimals);
    return std::string(digits, result.ptr);
}
