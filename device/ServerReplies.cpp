#include "device/ServerReplies.h"

#include <nlohmann/json.hpp>

namespace Device {

namespace {

// The body as a JSON object; null for anything else.
nlohmann::json ParseObject(const QByteArray &body)
{
    nlohmann::json parsed = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json();
}

std::optional<QString> TextMember(const nlohmann::json &object, const char *name)
{
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

std::optional<QString> ReadTokenReply(const QByteArray &body)
{
    return TextMember(ParseObject(body), "accessToken");
}

QString ReadErrorReply(const QByteArray &body, const std::map<QString, QString> &known)
{
    const nlohmann::json object = ParseObject(body);
    const std::optional<QString> code = TextMember(object, "code");
    if (!code) {
        return QString::fromUtf8(body);
    }
    const auto text = known.find(*code);
    if (text != known.end()) {
        return text->second;
    }
    const QString description = TextMember(object, "error_description").value_or(QString());
    return description.isEmpty() ? *code : description;
}

} // namespace Device
