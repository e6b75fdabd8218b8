#include "update/FwFailCounters.h"

#include "platform/Registry.h"

#include <optional>

namespace {

const QString kCountName = QStringLiteral("FwUpdateFailCount");
const QString kLimitName = QStringLiteral("FwUpdateFailCountMax");

// A string value read as a decimal number, the way the counters were
// always written; nothing for a missing value or another kind.
std::optional<int> ReadNumberText(const CRegistry &registry, const QString &name)
{
    const std::optional<RegistryValue> value = registry.ReadValue(name);
    if (!value || value->kind != RegistryValue::String) {
        return std::nullopt;
    }
    // Leading digits only, as the text was written; junk reads as 0.
    const QString text = value->text.trimmed();
    qsizetype end = 0;
    if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+'))) {
        ++end;
    }
    while (end < text.size() && text[end].isDigit() && end < 10) {
        ++end;
    }
    return text.left(end).toInt();
}

} // namespace

bool SFwFailCounters::RegisterFailure()
{
    ++count;
    if (count <= limit) {
        return false;
    }
    limit = count <= 10 ? 10 : limit / 2;
    count = 0;
    return true;
}

void SFwFailCounters::RegisterSuccess()
{
    count = 0;
    limit = SuccessLimit;
}

void SFwFailCounters::Load(const QString &registryKey)
{
    const CRegistry registry(registryKey);
    if (!registry.KeyExists()) {
        return;
    }
    if (const std::optional<int> stored = ReadNumberText(registry, kCountName)) {
        count = *stored;
    }
    limit = ReadNumberText(registry, kLimitName).value_or(SuccessLimit);
}

void SFwFailCounters::Save(const QString &registryKey) const
{
    const CRegistry registry(registryKey);
    registry.WriteString(kCountName, QString::number(count));
    registry.WriteString(kLimitName, QString::number(limit));
}
