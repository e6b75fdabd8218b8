/*
 * Converts between Fault values and their text names by a linear search of one 16-entry table, in
 * either direction.
 */
#include "tools/instrument-sim/Config.h"

#include <array>
#include <utility>

namespace InstrumentSim {

namespace {

// One entry for each Fault enumerator. A value left out would come back from FaultName as an empty
// string, and FaultFromName would not know its name.
constexpr std::array<std::pair<Fault, const char16_t *>, 16> kNames = {{
    {Fault::None, u"none"},
    {Fault::Silence, u"silence"},
    {Fault::Question, u"question"},
    {Fault::BadHeader, u"bad-header"},
    {Fault::Refuse, u"refuse"},
    {Fault::RefuseNonEmpty, u"refuse-nonempty"},
    {Fault::ZeroLength, u"zero-length"},
    {Fault::HugeLength, u"huge-length"},
    {Fault::Truncate, u"truncate"},
    {Fault::Reset, u"reset"},
    {Fault::CrLf, u"crlf"},
    {Fault::Status, u"status"},
    {Fault::BadCount, u"bad-count"},
    {Fault::Nak, u"nak"},
    {Fault::Resend, u"resend"},
    {Fault::Trickle, u"trickle"},
}};

} // namespace

std::optional<Fault> FaultFromName(const QString &name)
{
    for (const auto &[fault, text] : kNames) {
        // The match is exact and case-sensitive, so "Silence" is an unknown name.
        if (name == QStringView(text)) {
            return fault;
        }
    }
    return std::nullopt;
}

QString FaultName(Fault fault)
{
    for (const auto &[f, text] : kNames) {
        if (f == fault) {
            return QString::fromUtf16(text);
        }
    }
    return {};
}

} // namespace InstrumentSim
