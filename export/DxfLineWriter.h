#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

// Writes the lines of a DXF file, each ended with CR LF, into a stream.
// Lines are gathered in a buffer and handed to the stream in large blocks;
// any failure of the stream raises DxfWriteError. Numbers never depend on the
// locale: reals are fixed with 6 decimals and a full stop; a value that is
// not finite is written as 0.
class DxfLineWriter
{
public:
    explicit DxfLineWriter(std::ostream &out);
    DxfLineWriter(const DxfLineWriter &) = delete;
    DxfLineWriter &operator=(const DxfLineWriter &) = delete;

    // A line written as it stands (fixed text of the drawing).
    void Line(std::string_view text);
    // A line of text from the caller: control characters become blanks, so
    // that no text can split the code/value pairs.
    void TextLine(std::string_view text);
    void RealLine(double value);
    void IntLine(long long value);
    void HexLine(uint32_t value);

    void Pair(std::string_view code, std::string_view value)
    {
        Line(code);
        Line(value);
    }
    void Text(std::string_view code, std::string_view value)
    {
        Line(code);
        TextLine(value);
    }
    void Real(std::string_view code, double value)
    {
        Line(code);
        RealLine(value);
    }
    void Int(std::string_view code, long long value)
    {
        Line(code);
        IntLine(value);
    }
    void Hex(std::string_view code, uint32_t value)
    {
        Line(code);
        HexLine(value);
    }

    // Hands the rest of the buffer to the stream and flushes it.
    void Finish();

private:
    // Room for n more bytes in the block, handing the block on when full.
    char *Room(std::size_t n);
    void Drain();

    std::ostream &m_out;
    std::unique_ptr<char[]> m_block;
    std::size_t m_used = 0;
};

class DxfWriteError : public std::runtime_error
{
public:
    DxfWriteError() : std::runtime_error("Error saving DXF content!") {}
};

// The real in fixed notation with the given decimals and a full stop.
std::string DxfFixed(double value, int decimals);
