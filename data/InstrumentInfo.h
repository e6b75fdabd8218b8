#pragma once

#include <QString>

#include <array>

// The seven texts that describe the instrument a series came from, in the
// order of the measurement block's header. Nothing gives the single texts a
// meaning of their own; they travel with the series.
class CInstrumentInfo
{
public:
    static constexpr int TextCount = 7;

    CInstrumentInfo() { Reset(); }
    void Reset();

    QString &Text(int index) { return texts[static_cast<std::size_t>(index)]; }
    const QString &Text(int index) const { return texts[static_cast<std::size_t>(index)]; }

    bool operator==(const CInstrumentInfo &) const = default;

    std::array<QString, TextCount> texts;
};
