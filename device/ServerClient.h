#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Device {

class CHttpsAbort;

// The client of the maker's workspace service: signs the user in (an access
// token for e-mail and password) and posts usage events, as JSON over HTTPS.
// One per process (Instance); tests make their own. Requests are synchronous
// and show nothing: the caller runs them where they do not hold up the
// window. Failures come back as false and LastError(), never as exceptions.
class CServerClient
{
public:
    enum NEventType { EventDeviceType = 0, EventFirmwareUpdate = 1, EventProbeConnection = 2 };
    enum NTrigger {
        TriggerLogin = 0,
        TriggerLogout = 1,
        TriggerUpdateStarted = 2,
        TriggerUpdateAborted = 3,
        TriggerUpdateFinished = 4,
        TriggerUpdateFailed = 5,
        TriggerProbeConnecting = 6,
    };

    static CServerClient &Instance();

    // Product and version from the executable's version record; the service
    // address from the settings when an https one is stored there.
    CServerClient();

    // Stores the credentials and, when not empty and https, the service
    // address; then gets a token unless one was got for these same
    // credentials, and gathers the PC's facts once. True when logged in.
    bool Login(const QString &email, const QString &password, const QString &serverAddress);

    // The instrument's "key=value&key=value" information, percent-decoded,
    // sent with every event but the device-type ones.
    void SetDeviceInfo(const QString &infoQuery);

    // Posts one event; false when not logged in, for indices outside the
    // tables, or when the service refuses it.
    bool SendEvent(int type, int trigger);

    bool IsLoggedIn() const { return m_loggedIn; }
    const QString &LastError() const { return m_lastError; }
    const QString &LastResponse() const { return m_lastResponse; }
    const QString &ClientId() const { return m_clientId; }
    const QString &BaseAddress() const { return m_baseAddress; }

    // Where the machine facts are read from ("/" for this PC).
    void SetFactsRoot(const QString &root) { m_factsRoot = root; }
    // The certificate authorities to trust; empty for the system's.
    void SetTrustedCaFile(const QString &path) { m_caFile = path; }
    // Raising it ends the request running and fails the later ones; null
    // for none. It must outlive the requests.
    void SetAbort(CHttpsAbort *abort) { m_abort = abort; }

    // "<vendor>-<model>-" and the first 16 bytes of the SHA-256 digest of
    // the computer name followed by the machine GUID, in upper-case hex.
    static QString MakeClientId(const QString &vendor, const QString &model, const QString &computerName,
                                const QString &machineGuid);
    // The text of the events' "clientTS": milliseconds since 1970 UTC.
    const QString &ClientTimeStamp() const { return m_clientTimeStamp; }

    // The settings key of the service address ("ServerAddress") and of the
    // sign-up page ("LoginPage").
    static const QString SettingsKey;
    // What a failed login shows: "Login failed", and the last error after a
    // blank line when there is one.
    static QString LoginFailedText(const QString &lastError);
    // The sign-up page: the stored https one, or the service's own.
    static QString LoginPageAddress();

private:
    bool RequestToken();
    void ReadOsFacts();
    void ReadComputerFacts();
    QByteArray EventBody(int type, int trigger);
    // Posts JSON to the service path; the body of a 200 reply, else nothing
    // with the last error set from the reply or the failure.
    std::optional<QByteArray> Post(const QString &path, const QByteArray &body, QStringList headers);

    QString m_email;
    QString m_password;
    QString m_baseAddress;
    QString m_authorization;
    QString m_clientTimeStamp;
    QString m_product = QStringLiteral("UnknownApp");
    QString m_appVersion = QStringLiteral("0.0.0");
    QString m_osVersion;
    QString m_platform;
    QString m_deviceModel;
    QString m_vendor;
    QString m_errorDetail;
    QString m_lastResponse;
    std::vector<std::pair<QString, QString>> m_deviceInfo;
    bool m_loggedIn = false;
    // The credentials the token was got for.
    QString m_tokenEmail;
    QString m_tokenPassword;
    QString m_lastError;
    std::map<QString, QString> m_errorCodes;
    QString m_clientId;
    QString m_factsRoot = QStringLiteral("/");
    QString m_caFile;
    CHttpsAbort *m_abort = nullptr;
};

} // namespace Device
