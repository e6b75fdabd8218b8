/*
 * Speaks to the workspace service as one synchronous client. Login stores the credentials and may
 * switch the base address. It gets a bearer token through Post and reads the PC's facts from the
 * machine identity under m_factsRoot. SendEvent builds a JSON event from those facts, the version
 * record and the device info, then posts it with the token. Post is the only path to the network.
 * It records the raw reply and sets m_lastError on any failure, which Login and SendEvent report
 * as false.
 */
#include "device/ServerClient.h"

#include "device/HttpsPost.h"
#include "device/ServerReplies.h"
#include "platform/NetworkDefaults.h"
#include "platform/Registry.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "streams/FileVersionInfo.h"
#include "streams/MachineIdentity.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QSysInfo>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <array>

namespace Device {

namespace {

// The built-in service addresses are placeholders: nothing is sent to a
// real host until the settings name one.
QString DefaultBase()
{
    return NetworkDefault(QStringLiteral("WorkspaceServerAddress"));
}

QString DefaultLoginPage()
{
    return NetworkDefault(QStringLiteral("WorkspaceLoginPage"));
}

// The order matches the NEventType and NTrigger values, because SendEvent uses those values
// directly as indices.
constexpr std::array<const char *, 3> kEventTypes = {"DEVICE_TYPE", "FIRMWARE_UPDATE", "PROBE_CONNECTION"};
constexpr std::array<const char *, 7> kTriggers = {"login",
                                                   "logout",
                                                   "firmware_update_started",
                                                   "firmware_update_aborted",
                                                   "firmware_update_finished",
                                                   "firmware_update_failed",
                                                   "probe_connecting"};

bool IsHttps(const QString &address)
{
    // StrictMode with a required host means "https:" alone or a relative text is refused.
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// An https address stored under the name, else the fallback.
QString StoredAddress(const QString &name, const QString &fallback)
{
    QString stored;
    // A stored value that is not an https address is ignored, as is a missing one.
    if (CRegistry(CServerClient::SettingsKey).ReadString(name, stored) && IsHttps(stored)) {
        return stored;
    }
    return fallback;
}

std::string Utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

const QString CServerClient::SettingsKey = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Workspace");

CServerClient &CServerClient::Instance()
{
    static CServerClient client;
    return client;
}

CServerClient::CServerClient() : m_baseAddress(StoredAddress(QStringLiteral("ServerAddress"), DefaultBase()))
{
    CFileVersionInfo version;
    // The version words are taken 3, 2, 1, giving major.minor.build. If the record cannot be read,
    // the "0.0.0" default stays.
    if (version.ReadModule()) {
        if (!version.GetProductName().isEmpty()) {
            m_product = version.GetProductName();
        }
        m_appVersion = QStringLiteral("%1.%2.%3")
                           .arg(version.GetProductVersionWord(3))
                           .arg(version.GetProductVersionWord(2))
                           .arg(version.GetProductVersionWord(1));
    }
}

QString CServerClient::LoginFailedText(const QString &lastError)
{
    QString text = LoadResString(IdsLoginFailed);
    if (!lastError.isEmpty()) {
        text += QLatin1String("\r\n\r\n") + lastError;
    }
    return text;
}

QString CServerClient::LoginPageAddress()
{
    return StoredAddress(QStringLiteral("LoginPage"), DefaultLoginPage());
}

bool CServerClient::Login(const QString &email, const QString &password, const QString &serverAddress)
{
    m_email = email;
    m_password = password;
    // A differing https address replaces the base and forces a new token. An empty or non-https
    // argument keeps the current base.
    if (!serverAddress.isEmpty() && IsHttps(serverAddress) && serverAddress != m_baseAddress) {
        m_baseAddress = serverAddress;
        m_loggedIn = false; // a token of another service is no use here
    }
    // The code-to-text map is filled on the first Login and kept. Every Post runs after a Login,
    // so error replies can always use it.
    if (m_errorCodes.empty()) {
        m_errorCodes = {{QStringLiteral("ErrorWrongLoginCredentials"), LoadResString(IdsWrongCredentials)},
                        {QStringLiteral("ErrorEmailNotVerified"), LoadResString(IdsNotVerified)},
                        {QStringLiteral("InvalidDeviceName"), LoadResString(IdsInvalidDeviceName)}};
    }
    // A token is for the credentials it was got with.
    if (m_loggedIn && (m_tokenEmail != email || m_tokenPassword != password)) {
        m_loggedIn = false;
        m_authorization.clear();
    }
    // The credentials are only recorded as the token's after a success, so a failed attempt
    // retries on the next Login.
    if (!m_loggedIn) {
        m_loggedIn = RequestToken();
        if (m_loggedIn) {
            m_tokenEmail = email;
            m_tokenPassword = password;
        }
    }
    // An empty result leaves the field empty, so the facts are read again on the next Login.
    if (m_platform.isEmpty()) {
        ReadOsFacts();
    }
    if (m_deviceModel.isEmpty()) {
        ReadComputerFacts();
    }
    return m_loggedIn;
}

bool CServerClient::RequestToken()
{
    m_lastError.clear();
    nlohmann::ordered_json body;
    body["username"] = Utf8(m_email);
    // The password is sent Base64-encoded from its UTF-8 bytes, not as plain text.
    body["password"] = m_password.toUtf8().toBase64().toStdString();
    body["grantType"] = "password";
    const std::optional<QByteArray> reply =
        Post(QStringLiteral("/api/token/get/"), QByteArray::fromStdString(body.dump()), {});
    if (!reply) {
        return false;
    }
    // A 200 reply without a text "accessToken" member still fails the login, with its own message.
    const std::optional<QString> token = ReadTokenReply(*reply);
    if (!token) {
        m_lastError = LoadResString(IdsUnreadableReply);
        return false;
    }
    m_authorization = QLatin1String("Bearer ") + *token;
    return true;
}

void CServerClient::ReadOsFacts()
{
    const TMachineIdentity identity = ReadMachineIdentity(m_factsRoot);
    // Both fields are set only when the product id is known, so the OS version stays empty along
    // with the platform.
    if (!identity.productId.isEmpty()) {
        m_platform = identity.productId;
        m_osVersion = QSysInfo::kernelVersion();
    }
}

void CServerClient::ReadComputerFacts()
{
    const TMachineIdentity identity = ReadMachineIdentity(m_factsRoot);
    if (!identity.biosManufacturer.isEmpty()) {
        m_vendor = identity.biosManufacturer;
    }
    if (!identity.biosProduct.isEmpty()) {
        m_deviceModel = identity.biosProduct;
    }
    // The id is recomputed on every call. If the BIOS gave no names, the vendor and model from
    // earlier runs remain.
    m_clientId = MakeClientId(m_vendor, m_deviceModel, identity.computerName, identity.machineGuid);
}

QString CServerClient::MakeClientId(const QString &vendor, const QString &model, const QString &computerName,
                                    const QString &machineGuid)
{
    // The name and the GUID are plain ASCII on every system that has them.
    const QByteArray digest =
        QCryptographicHash::hash((computerName + machineGuid).toLatin1(), QCryptographicHash::Sha256);
    // 16 of the 32 digest bytes, in hex, give 32 upper-case characters after "<vendor>-<model>-".
    return vendor + u'-' + model + u'-' + QString::fromLatin1(digest.left(16).toHex().toUpper());
}

void CServerClient::SetDeviceInfo(const QString &infoQuery)
{
    m_deviceInfo.clear();
    // Pairs are split at their first '=' only. "a=1&b&c=x%20y" gives (a,"1"), (b,""), (c,"x y"),
    // and empty pairs are skipped.
    for (const QString &pair : infoQuery.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        const QString key = equals < 0 ? pair : pair.left(equals);
        const QString value = equals < 0 ? QString() : pair.mid(equals + 1);
        m_deviceInfo.emplace_back(QUrl::fromPercentEncoding(key.toUtf8()), QUrl::fromPercentEncoding(value.toUtf8()));
    }
}

QByteArray CServerClient::EventBody(int type, int trigger)
{
    m_clientTimeStamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    nlohmann::ordered_json content;
    content["appVersion"] = Utf8(m_appVersion);
    content["deviceID"] = Utf8(m_clientId);
    content["osVersion"] = Utf8(m_osVersion);
    content["platform"] = Utf8(m_platform);
    content["deviceModel"] = Utf8(m_deviceModel);
    content["product"] = Utf8(m_product);
    content["vendor"] = Utf8(m_vendor);
    if (type != EventDeviceType) {
        // Each key is assigned into the object, so a repeated key, or one named like a fixed
        // field, replaces the earlier value.
        for (const auto &[key, value] : m_deviceInfo) {
            content[Utf8(key)] = Utf8(value);
        }
    }
    // m_errorDetail is only sent with TriggerUpdateFailed.
    if (trigger == TriggerUpdateFailed) {
        content["error"] = Utf8(m_errorDetail);
    }
    nlohmann::ordered_json event;
    event["type"] = kEventTypes[std::size_t(type)];
    event["trigger"] = kTriggers[std::size_t(trigger)];
    // clientTS is sent as a number parsed back from the stored text, so the two always agree.
    event["clientTS"] = m_clientTimeStamp.toLongLong();
    event["content"] = std::move(content);
    nlohmann::ordered_json body;
    body["events"] = nlohmann::ordered_json::array({std::move(event)});
    return QByteArray::fromStdString(body.dump());
}

bool CServerClient::SendEvent(int type, int trigger)
{
    // Indices are checked before EventBody uses them on the tables.
    if (type < 0 || type >= int(kEventTypes.size()) || trigger < 0 || trigger >= int(kTriggers.size())) {
        return false;
    }
    // The body is built, and the time stamp updated, even when the login check below then refuses
    // the event.
    const QByteArray body = EventBody(type, trigger);
    if (!m_loggedIn) {
        return false;
    }
    return Post(QStringLiteral("/api/events/"), body, {QStringLiteral("Authorization: ") + m_authorization})
        .has_value();
}

std::optional<QByteArray> CServerClient::Post(const QString &path, const QByteArray &body, QStringList headers)
{
    headers.prepend(QStringLiteral("Content-Type: application/json"));
    const SHttpsReply reply = HttpsPost(m_baseAddress + path, body, headers, m_caFile, m_abort);
    if (!reply.ok) {
        m_lastError = LoadResString(IdsException);
        return std::nullopt;
    }
    // The raw reply is kept for any status, so LastResponse also shows refused requests.
    m_lastResponse = QString::fromUtf8(reply.body);
    if (reply.status != 200) {
        // A non-200 reply maps a known "code" through m_errorCodes, otherwise it falls back to the
        // reply's own text.
        m_lastError = ReadErrorReply(reply.body, m_errorCodes);
        return std::nullopt;
    }
    return reply.body;
}

} // namespace Device
