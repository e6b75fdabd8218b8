#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace Device {

// The access token of a token reply: the "accessToken" member of its JSON
// object; nothing when the body is not such an object or has no text there.
// A body nested deeper than the service ever nests (32 levels) is no object
// of the service's: it is refused while being read.
std::optional<QString> ReadTokenReply(const QByteArray &body);

// The message for the user of an error reply. With a text "code" member: the
// text of a known code (`known` maps codes to texts), else its
// "error_description", else the code itself. A body without one (not JSON,
// or no text "code") is shown as it stands, cut after its first 1,000 bytes.
QString ReadErrorReply(const QByteArray &body, const std::map<QString, QString> &known);

} // namespace Device
