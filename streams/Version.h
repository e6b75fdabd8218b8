#pragma once

#include <QString>

#include <compare>
#include <cstdint>

// A version number packed so that numeric order is version order. Four-part
// versions a.b.c.d (each 0..65535) put a in bits 48-63 and d in bits 0-15.
// Two-part texts pack as two 32-bit halves instead, so "2.2" is a different
// and smaller value than "2.2.0.0"; callers that compare with stored numbers
// rely on exactly this. 0 means no version, or a text that did not parse.
class CVersion
{
public:
    CVersion() = default;
    explicit CVersion(const QString &text);

    static CVersion FromValue(std::uint64_t value);
    static CVersion FromParts(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d);

    std::uint64_t Value() const { return m_value; }
    bool IsEmpty() const { return m_value == 0; }

    // kind 2: high and low 32 bits; 3: parts 0-2; 4: parts 0-3; anything
    // else: the whole value as a signed 64-bit number.
    QString ToString(int kind = 4) const;

    // 0 is the first part (bits 48-63), 3 the last; other indices give 0.
    std::uint16_t GetPart(int index) const;

    // Unsigned 64-bit order: high 32 bits first, then the low ones.
    friend bool operator==(const CVersion &, const CVersion &) = default;
    friend std::strong_ordering operator<=>(const CVersion &, const CVersion &) = default;

private:
    std::uint64_t m_value = 0;
};
