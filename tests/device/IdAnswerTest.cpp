/*
 * Checks how an identification answer fills the ten TDeviceInfo fields and which flaw gives which
 * refusal, how empty fields get a '-', and how CZvCommands::RemoteLogin escapes its fields, falls
 * back to an older command form and reads user and flags, all against a ScriptedStream.
 */
#include "device/IdAnswer.h"
#include "device/ZvCommands.h"

#include "ScriptedStream.h"

#include <gtest/gtest.h>

using namespace Device;

TEST(IdAnswer, TenFieldsAreStoredWithEmptyOnesAsDash)
{
    TDeviceInfo info;
    ASSERT_EQ(ParseIdAnswer(QStringLiteral("@ID@Raveruda;A3;SN1;0D020100;2.3.0.0;;B1;-;de;"), info, 13),
              IdAnswerResult::Accepted);
    EXPECT_EQ(info.ident.name, QStringLiteral("Raveruda"));
    EXPECT_EQ(info.hwRevision, QStringLiteral("A3"));
    EXPECT_EQ(info.ident.serialNumber, QStringLiteral("SN1"));
    EXPECT_EQ(info.signatureText, QStringLiteral("0D020100"));
    EXPECT_EQ(info.signature, 0x0D020100u);
    EXPECT_EQ(info.ident.appVersion, QStringLiteral("2.3.0.0"));
    // An empty inner field becomes "-", while the empty tenth field after the final ';' stays an
    // empty string.
    EXPECT_EQ(info.osVersion, QStringLiteral("-"));
    EXPECT_EQ(info.bootloaderVersion, QStringLiteral("B1"));
    EXPECT_EQ(info.multimediaVersion, QStringLiteral("-"));
    EXPECT_EQ(info.localization, QStringLiteral("de"));
    EXPECT_EQ(info.timezoneId, QString());
}

TEST(IdAnswer, FaultyAnswersAreRefusedForTheirReason)
{
    struct Case
    {
        const char *answer;
        IdAnswerResult result;
    } cases[] = {
        {"R;A3;SN1;0E020100;2.3.0.0;OS;B1;M;de;tz", IdAnswerResult::Rejected},   // family 14
        {"R;A3;SN1;0D020100;2.3.0.0;OS;B1;M;de", IdAnswerResult::MissingFields}, // nine fields
        {"R;A3;SN1;zz;2.3.0.0;OS;B1;M;de;tz", IdAnswerResult::BadSignature},
        {"R;A3;SN1;10D020100;2.3.0.0;OS;B1;M;de;tz", IdAnswerResult::BadSignature}, // beyond 32 bits
        {";A3;SN1;0D020100;2.3.0.0;OS;B1;M;de;tz", IdAnswerResult::Rejected},       // no name
        {"R;;;;;;;;;", IdAnswerResult::BadSignature},                               // every field "-"
        {"R;A3;SN1; 0x0d020100;2.3.0.0;OS;B1;M;de;tz;extra", IdAnswerResult::Accepted},
        {"", IdAnswerResult::MissingFields},
    };
    for (const Case &c : cases) {
        TDeviceInfo info;
        EXPECT_EQ(ParseIdAnswer(QString::fromLatin1(c.answer), info, 13), c.result) << c.answer;
    }
    // What was taken before the answer ran out stays stored.
    TDeviceInfo partial;
    ParseIdAnswer(QStringLiteral("R;A3;SN1"), partial, 13);
    EXPECT_EQ(partial.ident.serialNumber, QStringLiteral("SN1"));
}

TEST(IdAnswer, FillingEmptyFieldsRepeatsUntilNoneIsLeft)
{
    // One pass would not do: the non-overlapping matches in ";;;;" give ";-;;-;", which still
    // holds ";;". A lone trailing ';' has no pair and is left alone.
    EXPECT_EQ(FillEmptyFields(QStringLiteral("a;;;;b")), QStringLiteral("a;-;-;-;b"));
}

TEST(RemoteLoginCommand, FieldsAreEscapedAndTheAnswerGivesUserAndFlags)
{
    TDeviceLogin login;
    login.user = QStringLiteral("a\"b\\c");
    login.password = QStringLiteral("p\"w\\");
    login.value = 0x1A2B;
    const QByteArray first = "RLGI \"a\\\"b\\\\c\"; \"p\\\"w\\\\\"; 00001A2B\r";
    ScriptedStream stream({ScriptedStream::Wake(), {first, "admin;5\r"}});
    CZvCommands commands(&stream);
    commands.SetLineEndMode(false, false);
    ASSERT_TRUE(commands.RemoteLogin(login));
    // A 0x10 byte precedes the command; quote and backslash each get a backslash, and the value
    // goes out as eight upper-case hex digits.
    EXPECT_EQ(stream.written, "\x10" + first);
    EXPECT_EQ(login.user, QStringLiteral("admin"));
    EXPECT_EQ(login.flags, 5);
    EXPECT_EQ(login.password, QStringLiteral("p\"w\\"));

    // The older form without the value is tried when the first is refused;
    // an answer starting with ';' means no user.
    TDeviceLogin plain;
    // The command with value 0 is answered "?", and only then is the older form without the value
    // sent.
    ScriptedStream older(
        {ScriptedStream::Wake(), {"00000000\r", "?\r"}, ScriptedStream::Wake(), {"RLGI \"\"; \"\"\r", ";1\r"}});
    CZvCommands olderCommands(&older);
    olderCommands.SetLineEndMode(false, false);
    ASSERT_TRUE(olderCommands.RemoteLogin(plain));
    EXPECT_EQ(plain.user, QString());
    EXPECT_EQ(plain.flags, 1);

    // Missing flags, non-numeric flags and 70000 all fail, and user keeps its old value.
    for (const char *answer : {"admin\r", "admin;x\r", "admin;70000\r"}) {
        TDeviceLogin bad;
        bad.user = QStringLiteral("keep");
        ScriptedStream link({ScriptedStream::Wake(), {"00000000\r", answer}});
        CZvCommands c(&link);
        c.SetLineEndMode(false, false);
        EXPECT_FALSE(c.RemoteLogin(bad)) << answer;
        EXPECT_EQ(bad.user, QStringLiteral("keep")) << answer;
    }

    // 256 bytes with the NUL do not fit the instrument's buffer.
    TDeviceLogin longLogin;
    longLogin.user = QString(120, QLatin1Char('u'));
    // Each quote is escaped to two characters, so the password alone takes 240, and nothing is
    // written.
    longLogin.password = QString(120, QLatin1Char('"'));
    ScriptedStream unused;
    CZvCommands c(&unused);
    EXPECT_FALSE(c.RemoteLogin(longLogin));
    EXPECT_TRUE(unused.written.isEmpty());
}
