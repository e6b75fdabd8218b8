#include "export/DxfLineWriter.h"

#include <charconv>
#include <cmath>

namespace {
constexpr std::size_t kBlock = 1 << 16;
}

DxfLineWriter::DxfLineWriter(std::ostream &out) : m_out(out)
{
    m_buffer.reserve(kBlock + 4096);
}

void DxfLineWriter::End()
{
    m_buffer += "\r\n";
    if (m_buffer.size() >= kBlock)
        Drain();
}

void DxfLineWriter::Drain()
{
    if (!m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size())))
        throw DxfWriteError();
    m_buffer.clear();
}

void DxfLineWriter::Line(std::string_view text)
{
    m_buffer += text;
    End();
}

void DxfLineWriter::TextLine(std::string_view text)
{
    const std::size_t start = m_buffer.size();
    m_buffer += text;
    for (std::size_t i = start; i < m_buffer.size(); ++i) {
        const auto byte = static_cast<unsigned char>(m_buffer[i]);
        if (byte < 0x20 || byte == 0x7F)
            m_buffer[i] = ' ';
    }
    End();
}

void DxfLineWriter::RealLine(double value)
{
    // Fixed notation of the largest double needs some 310 digits.
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
    m_buffer.append(digits, result.ptr);
    End();
}

void DxfLineWriter::IntLine(long long value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_buffer.append(digits, result.ptr);
    End();
}

void DxfLineWriter::HexLine(uint32_t value)
{
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
    m_buffer.append(digits, result.ptr);
    End();
}

void DxfLineWriter::Finish()
{
    Drain();
    if (!m_out.flush())
        throw DxfWriteError();
}

std::string DxfFixed(double value, int decimals)
{
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    return std::string(digits, result.ptr);
}
