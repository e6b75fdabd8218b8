#include "device/ServerReplies.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace Device {

namespace {

// The service's replies are flat objects. Anything nested deeper than this
// is not one of them, and refusing it while reading keeps a hostile reply
// from costing stack or memory in proportion to its depth.
constexpr int kMaxDepth = 32;

// The text members of a reply's top-level object, read without building a
// tree. A member given twice counts as its last value, as in a parsed tree.
class TopLevelTexts
{
public:
    using json = nlohmann::json;

    std::map<std::string, std::string> texts;
    bool isObject = false;

    bool null() { return Value(nullptr); }
    bool boolean(bool) { return Value(nullptr); }
    bool number_integer(json::number_integer_t) { return Value(nullptr); }
    bool number_unsigned(json::number_unsigned_t) { return Value(nullptr); }
    bool number_float(json::number_float_t, const json::string_t &) { return Value(nullptr); }
    bool string(json::string_t &text) { return Value(&text); }
    bool binary(json::binary_t &) { return Value(nullptr); }
    bool start_object(std::size_t) { return Open(true); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(json::string_t &name)
    {
        m_key = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    bool Value(const std::string *text)
    {
        if (m_depth == 1) {
            if (text) {
                texts[m_key] = *text;
            } else {
                texts.erase(m_key);
            }
        }
        return true;
    }
    bool Open(bool object)
    {
        if (m_depth == 0) {
            isObject = object;
        } else {
            Value(nullptr);
        }
        return ++m_depth <= kMaxDepth;
    }
    bool Close()
    {
        --m_depth;
        return true;
    }

    int m_depth = 0;
    std::string m_key;
};

// The text members of the body when it is one JSON object; nothing for
// anything else, a nesting too deep included.
std::optional<std::map<std::string, std::string>> ParseObject(const QByteArray &body)
{
    TopLevelTexts reader;
    const bool parsed = nlohmann::json::sax_parse(body.constBegin(), body.constEnd(), &reader);
    if (!parsed || !reader.isObject) {
        return std::nullopt;
    }
    return std::move(reader.texts);
}

std::optional<QString> TextMember(const std::optional<std::map<std::string, std::string>> &object, const char *name)
{
    if (!object) {
        return std::nullopt;
    }
    const auto found = object->find(name);
    if (found == object->end()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->second);
}

// A body that is no reply of the service is shown as it stands, but only
// its start: a message box cannot lay out megabytes of text.
constexpr qsizetype kMaxShownBody = 1000;

QString ShownBody(const QByteArray &body)
{
    if (body.size() <= kMaxShownBody) {
        return QString::fromUtf8(body);
    }
    return QString::fromUtf8(body.first(kMaxShownBody)) + QChar(0x2026);
}

} // namespace

std::optional<QString> ReadTokenReply(const QByteArray &body)
{
    return TextMember(ParseObject(body), "accessToken");
}

QString ReadErrorReply(const QByteArray &body, const std::map<QString, QString> &known)
{
    const auto object = ParseObject(body);
    const std::optional<QString> code = TextMember(object, "code");
    if (!code) {
        return ShownBody(body);
    }
    const auto text = known.find(*code);
    if (text != known.end()) {
        return text->second;
    }
    const QString description = TextMember(object, "error_description").value_or(QString());
    return description.isEmpty() ? *code : description;
}

} // namespace Device
