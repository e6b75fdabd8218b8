#pragma once

#include <QByteArray>
#include <QString>

#include <bit>
#include <cstdint>
#include <type_traits>

namespace FieldLike {

// FNV-1a over values' bytes, one value at a time (never a struct's padding),
// so that a hash taken of results changes exactly when a result does.
class CHash
{
public:
    template <typename T>
    CHash &operator<<(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        if constexpr (std::is_same_v<T, float>) {
            Bytes(std::bit_cast<std::uint32_t>(value));
        } else if constexpr (std::is_same_v<T, double>) {
            Bytes(std::bit_cast<std::uint64_t>(value));
        } else {
            Bytes(static_cast<std::uint64_t>(value));
        }
        return *this;
    }
    CHash &operator<<(const QString &text)
    {
        *this << text.size();
        for (const QChar c : text) {
            *this << c.unicode();
        }
        return *this;
    }
    CHash &operator<<(const QByteArray &bytes)
    {
        *this << bytes.size();
        for (const char c : bytes) {
            *this << static_cast<std::uint8_t>(c);
        }
        return *this;
    }
    std::uint64_t Value() const { return m_value; }

private:
    void Bytes(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i) {
            m_value = (m_value ^ ((v >> (8 * i)) & 0xFF)) * 0x100000001B3ULL;
        }
    }
    std::uint64_t m_value = 0xCBF29CE484222325ULL;
};

} // namespace FieldLike
