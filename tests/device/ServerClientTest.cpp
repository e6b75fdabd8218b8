/*
 * Drives the workspace service client against a local HTTPS test server that records each request
 * as a JSON object with its path, content type, authorization and body. The tests cover login and
 * token reuse, the fields of event bodies, how refusals and unreadable replies turn into the last
 * error, the client-id hash and the built-in default addresses. The server and its keys are made
 * once for the suite. Each test gets a fresh folder of fake system facts that the client reads,
 * plus a request count taken at its start.
 */
#include "HttpsTestServer.h"

#include "device/ServerClient.h"
#include "device/ServerReplies.h"
#include "platform/NetworkDefaults.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QUrl>

#include <nlohmann/json.hpp>

using namespace Device;

namespace {

// One HTTPS service for the whole suite: making its keys takes a while.
class ServerClientTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = new HttpsTestServer;
        QString error;
        // A failed start is only recorded here. Every test's SetUp then fails with this error
        // instead of the whole suite aborting.
        started = server->Start(error);
        startError = error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(started) << startError;
        // The facts root stands in for `/`. The os-release ID and VERSION_ID give the platform
        // "debian-12", and the DMI vendor and product files give "V" and "M".
        facts = KvTest::NewTempFolder(QStringLiteral("facts"));
        WriteFile(QStringLiteral("etc/os-release"), "ID=debian\nVERSION_ID=\"12\"\n");
        WriteFile(QStringLiteral("sys/class/dmi/id/sys_vendor"), "V\n");
        WriteFile(QStringLiteral("sys/class/dmi/id/product_name"), "M\n");
        client.SetFactsRoot(facts);
        client.SetTrustedCaFile(server->CaFile());
        // These default replies let a login succeed with token "t0k" and let events be accepted. A
        // test may override them.
        server->SetReply(QStringLiteral("/api/token/get/"), 200, R"({"accessToken":"t0k"})");
        server->SetReply(QStringLiteral("/api/events/"), 200, "{}");
        // The server keeps requests across tests, so only those after this count belong to the
        // running test.
        requestsBefore = int(server->Requests().size());
    }

    void WriteFile(const QString &name, const QByteArray &content) const
    {
        ASSERT_TRUE(KvTest::WriteFile(facts + u'/' + name, content));
    }

    // The requests made since the test began.
    QList<QJsonObject> NewRequests() const { return server->Requests().mid(requestsBefore); }

    static QJsonObject Body(const QJsonObject &request)
    {
        // The body is stored as text, so it is parsed again here. Text that is not an object gives
        // an empty object.
        return QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object();
    }

    bool Login(const QString &email, const QString &password)
    {
        return client.Login(email, password, server->BaseUrl());
    }

    static HttpsTestServer *server;
    static bool started;
    static std::string startError;
    QString facts;
    CServerClient client;
    int requestsBefore = 0;
};

HttpsTestServer *ServerClientTest::server = nullptr;
bool ServerClientTest::started = false;
std::string ServerClientTest::startError;

// The member names of an object in the order they were written (QJsonObject
// sorts them); `path` leads to the object.
QStringList Keys(const QString &jsonText, const std::vector<std::string> &path)
{
    // Parsed with ordered_json so member order is kept. `path` steps are indices inside arrays and
    // member names inside objects; a missing step throws from `at`.
    nlohmann::ordered_json node = nlohmann::ordered_json::parse(jsonText.toStdString());
    for (const std::string &step : path) {
        node = node.is_array() ? node.at(std::stoul(step)) : node.at(step);
    }
    QStringList keys;
    for (const auto &item : node.items()) {
        keys << QString::fromStdString(item.key());
    }
    return keys;
}

} // namespace

TEST_F(ServerClientTest, TheTokenRequestCarriesTheCredentials)
{
    // The quote in the e-mail and the non-ASCII password exercise escaping and encoding in the
    // request body.
    ASSERT_TRUE(Login(QStringLiteral("a\"b@example.com"), QStringLiteral("Grüße")));
    QList<QJsonObject> requests = NewRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].value(QStringLiteral("path")).toString(), QStringLiteral("/api/token/get/"));
    EXPECT_EQ(requests[0].value(QStringLiteral("contentType")).toString(), QStringLiteral("application/json"));
    const QString text = requests[0].value(QStringLiteral("body")).toString();
    // The members must appear in exactly this order in the sent text, which QJsonObject alone
    // could not show.
    EXPECT_EQ(Keys(text, {}),
              (QStringList{QStringLiteral("username"), QStringLiteral("password"), QStringLiteral("grantType")}));
    const QJsonObject body = Body(requests[0]);
    EXPECT_EQ(body.value(QStringLiteral("username")).toString(), QStringLiteral("a\"b@example.com"));
    // The password field is not the text that was passed in; the body carries this fixed encoded
    // form.
    EXPECT_EQ(body.value(QStringLiteral("password")).toString(), QStringLiteral("R3LDvMOfZQ=="));
    EXPECT_EQ(body.value(QStringLiteral("grantType")).toString(), QStringLiteral("password"));

    // The same credentials need no new token; other ones do.
    EXPECT_TRUE(Login(QStringLiteral("a\"b@example.com"), QStringLiteral("Grüße")));
    // Still one request: a repeated login with the same credentials reuses the cached token.
    EXPECT_EQ(NewRequests().size(), 1);
    server->SetReply(QStringLiteral("/api/token/get/"), 401, R"({"code":"ErrorWrongLoginCredentials"})");
    // An empty password is new credentials, so a second token request goes out. It carries an
    // empty password string, and the 401 code maps to a readable text.
    EXPECT_FALSE(Login(QStringLiteral("a\"b@example.com"), QString()));
    requests = NewRequests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(Body(requests[1]).value(QStringLiteral("password")).toString(), QString());
    EXPECT_EQ(client.LastError(), QStringLiteral("The e-mail or password you entered is incorrect"));
}

TEST_F(ServerClientTest, EventsCarryTheTokenAndThePcFacts)
{
    ASSERT_TRUE(Login(QStringLiteral("user@example.com"), QStringLiteral("pw")));
    // The device info is a query string. Its percent-escapes are decoded, so `SN%261` arrives as
    // "SN&1".
    client.SetDeviceInfo(QStringLiteral("probeName=Raveruda&probeAppVersion=2.3.0.0&probeSN=SN%261"));
    ASSERT_TRUE(client.SendEvent(CServerClient::EventDeviceType, CServerClient::TriggerLogin));
    ASSERT_TRUE(client.SendEvent(CServerClient::EventProbeConnection, CServerClient::TriggerProbeConnecting));
    const QList<QJsonObject> requests = NewRequests();
    // One token request followed by one request per event, hence the `i + 1` below.
    ASSERT_EQ(requests.size(), 3);
    const QStringList common{QStringLiteral("appVersion"), QStringLiteral("deviceID"),    QStringLiteral("osVersion"),
                             QStringLiteral("platform"),   QStringLiteral("deviceModel"), QStringLiteral("product"),
                             QStringLiteral("vendor")};
    const QStringList probe{QStringLiteral("probeName"), QStringLiteral("probeAppVersion"), QStringLiteral("probeSN")};
    struct Expected
    {
        const char *type;
        const char *trigger;
        QStringList keys;
    };
    const Expected expected[] = {{"DEVICE_TYPE", "login", common},
                                 {"PROBE_CONNECTION", "probe_connecting", common + probe}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject &request = requests[i + 1];
        EXPECT_EQ(request.value(QStringLiteral("path")).toString(), QStringLiteral("/api/events/"));
        EXPECT_EQ(request.value(QStringLiteral("authorization")).toString(), QStringLiteral("Bearer t0k"));
        EXPECT_EQ(request.value(QStringLiteral("contentType")).toString(), QStringLiteral("application/json"));
        const QJsonArray events = Body(request).value(QStringLiteral("events")).toArray();
        ASSERT_EQ(events.size(), 1);
        const QJsonObject event = events[0].toObject();
        EXPECT_EQ(event.value(QStringLiteral("type")).toString(), QLatin1String(expected[i].type));
        EXPECT_EQ(event.value(QStringLiteral("trigger")).toString(), QLatin1String(expected[i].trigger));
        EXPECT_TRUE(event.value(QStringLiteral("clientTS")).isDouble());
        EXPECT_EQ(Keys(request.value(QStringLiteral("body")).toString(), {"events", "0", "content"}), expected[i].keys);
        const QJsonObject content = event.value(QStringLiteral("content")).toObject();
        EXPECT_EQ(content.value(QStringLiteral("vendor")).toString(), QStringLiteral("V"));
        EXPECT_EQ(content.value(QStringLiteral("deviceModel")).toString(), QStringLiteral("M"));
        EXPECT_EQ(content.value(QStringLiteral("platform")).toString(), QStringLiteral("debian-12"));
        // The device ID begins with vendor and model, as MakeClientId builds it.
        EXPECT_TRUE(content.value(QStringLiteral("deviceID")).toString().startsWith(QStringLiteral("V-M-")));
    }
    const QJsonObject content = Body(requests[2])
                                    .value(QStringLiteral("events"))
                                    .toArray()[0]
                                    .toObject()
                                    .value(QStringLiteral("content"))
                                    .toObject();
    EXPECT_EQ(content.value(QStringLiteral("probeSN")).toString(), QStringLiteral("SN&1"));
}

TEST_F(ServerClientTest, RefusalsBecomeTheLastError)
{
    struct Case
    {
        int status;
        QByteArray body;
        const char *lastError;
    };
    const Case cases[] = {
        {401, R"({"code":"ErrorEmailNotVerified"})", "The e-mail has not been verified yet"},
        {400, R"({"code":"X"})", "X"},
        {400, R"({"code":"X","error_description":"\u0041\u0042"})", "AB"},
        {400, R"({"code":"X","error_description":"a\u0041b"})", "aAb"},
        {500, "Service down", "Service down"},
        {200, "{}", "The reply of the workspace service could not be read."},
        {200, R"({"accessToken":"t","accessToken":5})", "The reply of the workspace service could not be read."},
    };
    for (const Case &c : cases) {
        server->SetReply(QStringLiteral("/api/token/get/"), c.status, c.body);
        // A new client per case keeps the token cached by one case from hiding the next case's
        // reply.
        CServerClient fresh;
        fresh.SetFactsRoot(facts);
        fresh.SetTrustedCaFile(server->CaFile());
        EXPECT_FALSE(fresh.Login(QStringLiteral("u@example.com"), QStringLiteral("p"), server->BaseUrl()))
            << c.body.constData();
        EXPECT_EQ(fresh.LastError(), QString::fromUtf8(c.lastError)) << c.body.constData();
    }
    // The reason follows two CRLF pairs. With no reason only the heading is returned.
    EXPECT_EQ(CServerClient::LoginFailedText(QStringLiteral("The e-mail has not been verified yet")),
              QStringLiteral("Login failed\r\n\r\nThe e-mail has not been verified yet"));
    EXPECT_EQ(CServerClient::LoginFailedText(QString()), QStringLiteral("Login failed"));

    // A service whose certificate this client cannot verify is not talked to.
    server->SetReply(QStringLiteral("/api/token/get/"), 200, R"({"accessToken":"t0k"})");
    client.SetTrustedCaFile(server->ForeignCaFile());
    const qsizetype heard = NewRequests().size();
    EXPECT_FALSE(Login(QStringLiteral("u@example.com"), QStringLiteral("p")));
    EXPECT_EQ(client.LastError(), QStringLiteral("Exception occurred"));
    // With a CA that does not vouch for the server, the handshake fails before any request is
    // recorded, and the last error is a generic text.
    EXPECT_EQ(NewRequests().size(), heard);
    // `client` never got a token in this test, so sending an event fails before any request.
    EXPECT_FALSE(client.SendEvent(0, 0)) << "not logged in";
}

// A nesting as deep as a hostile reply may make it (2 MB, under the size
// cap of a reply) around `inner`.
QByteArray Nested(const QByteArray &head, const QByteArray &inner, const QByteArray &tail, int depth = 1000000)
{
    // With the default depth, 1,000,000 '[' and as many ']' add about 2 MB to head, inner and
    // tail.
    return head + QByteArray(depth, '[') + inner + QByteArray(depth, ']') + tail;
}

TEST_F(ServerClientTest, DeeplyNestedRepliesAreMalformedNotACrash)
{
    const QByteArray token = Nested(R"({"accessToken":)", R"("t")", "}");
    server->SetReply(QStringLiteral("/api/token/get/"), 200, token);
    EXPECT_FALSE(Login(QStringLiteral("u@example.com"), QStringLiteral("p")));
    // A token reply nested this deep is reported as unreadable rather than read or crashing the
    // parser.
    EXPECT_EQ(client.LastError(), QStringLiteral("The reply of the workspace service could not be read."));

    const QByteArray error = Nested(R"({"code":"ErrorWrongLoginCredentials","x":)", "1", "}");
    server->SetReply(QStringLiteral("/api/token/get/"), 401, error);
    EXPECT_FALSE(Login(QStringLiteral("u@example.com"), QStringLiteral("p")));
    // An error reply that cannot be parsed falls back to its raw text, cut to the first 1000
    // characters plus an ellipsis, U+2026.
    EXPECT_EQ(client.LastError(), QString::fromLatin1(error.first(1000)) + QChar(0x2026));
    EXPECT_FALSE(client.IsLoggedIn());
}

TEST(ServerClient, TheClientIdHashesComputerNameAndMachineGuid)
{
    // The machine GUID is hashed as given: with and without dashes the same GUID yields different
    // IDs.
    EXPECT_EQ(CServerClient::MakeClientId(QStringLiteral("V"), QStringLiteral("M"), QStringLiteral("PC1"),
                                          QStringLiteral("0123456789abcdef0123456789abcdef")),
              QStringLiteral("V-M-5288AB39DFDA75193047F54F48AF6A8F"));
    EXPECT_EQ(CServerClient::MakeClientId(QStringLiteral("V"), QStringLiteral("M"), QStringLiteral("PC1"),
                                          QStringLiteral("01234567-89ab-cdef-0123-456789abcdef")),
              QStringLiteral("V-M-92B4F69247C37F9CA9B915D5DA6530CE"));
}

TEST(ServerClient, RepliesThatAreNotObjectsCarryNoToken)
{
    // Empty text, an array, a bare string, a numeric token and an unterminated string all give no
    // token.
    for (const char *body : {"", "[]", "\"accessToken\"", R"({"accessToken":5})", "{\"accessToken\":\"x"}) {
        EXPECT_FALSE(ReadTokenReply(QByteArray(body)).has_value()) << body;
    }
    EXPECT_EQ(ReadTokenReply(R"({"accessToken":"a\"b"})").value_or(QString()), QStringLiteral("a\"b"));

    // Nesting the service never sends is refused, however deep; what it
    // may send is read, the last of a repeated member counting.
    const std::map<QString, QString> known{{QStringLiteral("K"), QStringLiteral("known")}};
    const struct
    {
        QByteArray body;
        std::optional<QString> token;
        QString error;
    } cases[] = {
        {Nested(R"({"accessToken":"t","a":)", "", "}"), std::nullopt, {}},
        {Nested("", R"({"accessToken":"t"})", ""), std::nullopt, {}},
        {Nested(R"({"code":"K","accessToken":"t","a":)", "", "}", 31), QStringLiteral("t"), QStringLiteral("known")},
        {Nested(R"({"code":"K","accessToken":"t","a":)", "", "}", 32), std::nullopt, {}},
        {R"({"a":{"accessToken":"x","code":"K"},"accessToken":"t"})", QStringLiteral("t"), {}},
        {R"({"code":"K","code":["K"],"code":"Z","error_description":"b","accessToken":"u","accessToken":"t"})",
         QStringLiteral("t"), QStringLiteral("b")},
    };
    for (const auto &c : cases) {
        const std::string shown = c.body.left(60).toStdString();
        EXPECT_EQ(ReadTokenReply(c.body), c.token) << shown;
        const QString error = ReadErrorReply(c.body, known);
        if (c.error.isEmpty()) {
            // An empty expected error means the raw body, shortened past 1000 bytes as in the
            // deep-nesting test.
            EXPECT_EQ(error, c.body.size() > 1000 ? QString::fromLatin1(c.body.first(1000)) + QChar(0x2026)
                                                  : QString::fromLatin1(c.body))
                << shown;
        } else {
            EXPECT_EQ(error, c.error) << shown;
        }
    }
}

TEST(ServerClient, WithoutSettingsTheServiceIsAPlaceholderOfTheDefaultsFile)
{
    // Nothing stored: the built-in addresses, which lead to no real host.
    const auto where = CRegistry::LocationOf(CServerClient::SettingsKey);
    // Removes the stored service settings from the real settings file, so this test leaves that
    // group empty afterwards.
    QSettings(where->file, QSettings::IniFormat).remove(where->group);
    CServerClient client;
    for (const QString &address : {client.BaseAddress(), CServerClient::LoginPageAddress()}) {
        const QUrl url(address);
        EXPECT_EQ(url.scheme(), QStringLiteral("https")) << address.toStdString();
        EXPECT_TRUE(url.host().endsWith(QStringLiteral(".example"))) << address.toStdString();
    }
    EXPECT_EQ(client.BaseAddress(), NetworkDefault(QStringLiteral("WorkspaceServerAddress")));
    EXPECT_EQ(CServerClient::LoginPageAddress(), NetworkDefault(QStringLiteral("WorkspaceLoginPage")));
    // The default Host is also checked to be a placeholder address ending in ".example".
    EXPECT_TRUE(QUrl(NetworkDefault(QStringLiteral("Host"))).toString().endsWith(QStringLiteral(".example")));
}
