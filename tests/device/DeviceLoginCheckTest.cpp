/*
 * Tests CDeviceLoginCheck and RemoteLoginAttempt. The check compares the rights bits of an
 * instrument's login with a required mask, and recovers through message boxes, a password-dialog
 * callback or a workspace-login factory. ScriptedLoginDevice replays login answers and counts
 * logins. ScriptedBoxes installs a scoped message-box override that records each text and flag set
 * and answers from a queue. FakeWorkspace is the object the factory returns. Each test runs Check
 * and inspects the login count, the box texts and the login left in the driver.
 */
#include "device/DeviceLoginCheck.h"
#include "device/DeviceRecords.h"
#include "device/PlatformDevice.h"
#include "platform/UiHooks.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <deque>

using namespace Device;

namespace {

// An instrument whose login answers are scripted: each RemoteLogin takes the
// next (success, flags) pair; the last one repeats.
class ScriptedLoginDevice : public CPlatformDevice
{
public:
    struct Answer
    {
        bool ok;
        std::uint16_t flags;
    };
    explicit ScriptedLoginDevice(std::vector<Answer> answers, bool workspace = false)
        : m_answers(std::move(answers)), m_workspace(workspace)
    {
    }

    bool RemoteLogin(TDeviceLogin &login) override
    {
        // The index is clamped to the last answer, so {{true, 0x05}} answers every login with
        // 0x05, however many retries happen.
        const Answer answer = m_answers[std::min(logins, m_answers.size() - 1)];
        ++logins;
        login.flags = answer.flags;
        // The stored login, with the scripted flags, is what the tests later read back through
        // GetLogin.
        m_login = login;
        return answer.ok;
    }
    bool RequiresWorkspaceLogin() const override { return m_workspace; }
    // What a login through the dialog leaves with the driver.
    void KeepLogin(std::uint16_t flags) { m_login.flags = flags; }

    // Counts RemoteLogin calls, so the tests can tell whether Check logged in at all and how often
    // it retried.
    std::size_t logins = 0;

private:
    std::vector<Answer> m_answers;
    bool m_workspace;
};

// Answers message boxes from a script (Cancel once it runs out) and keeps
// their texts.
class ScriptedBoxes
{
public:
    explicit ScriptedBoxes(std::deque<int> answers = {})
        : m_answers(std::move(answers)), m_installed(MessageBoxSlot().Override([this](const MessageBoxRequest &box) {
              texts << box.text;
              flags.push_back(box.flags);
              if (m_answers.empty()) {
                  // Once the queue is empty, every further box is answered with Cancel, which ends
                  // a retry loop.
                  return int(IDCANCEL);
              }
              const int answer = m_answers.front();
              m_answers.pop_front();
              return answer;
          }))
    {
    }

    QStringList texts;
    std::vector<unsigned> flags;

private:
    std::deque<int> m_answers;
    HookSlot<MessageBoxHook>::Scoped m_installed;
};

const QString kNoSuperUser = QStringLiteral(
    "The active user profile in the device does not have super user rights.\r\nChange the active user then press retry.");

class FakeWorkspace : public IWorkspaceLogin
{
public:
    // The dialog counter is held by reference, so the test can read it after the check has
    // discarded this object.
    FakeWorkspace(bool storedWorks, int &dialogs) : m_storedWorks(storedWorks), m_dialogs(dialogs) {}
    int DoModal() override
    {
        ++m_dialogs;
        return IDOK;
    }
    // Returning true lets Check finish the workspace login without opening the dialog (DoModal).
    bool TryStoredLogin() override { return m_storedWorks; }
    int ShowLoginError() override { return IDCANCEL; }
    QString EmailAddress() const override { return QStringLiteral("new@example.org"); }

private:
    bool m_storedWorks;
    int &m_dialogs;
};

} // namespace

TEST(DeviceLoginCheck, NoRequirementsAskNothing)
{
    ScriptedLoginDevice device({{false, 0}});
    // With a zero mask and no callbacks, Check succeeds without a single login.
    CDeviceLoginCheck check(0, {});
    EXPECT_TRUE(check.Check(device));
    EXPECT_EQ(device.logins, 0u);
}

TEST(DeviceLoginCheck, AMissingRightIsAnnouncedAndRetriedFromTheLogin)
{
    // Retry once, then Cancel.
    ScriptedBoxes boxes({IDRETRY});
    ScriptedLoginDevice device({{true, 0x05}});
    // 0x03 needs bit 0x02, and the login reports 0x05, so the warning appears. Retry logs in
    // again, gets 0x05 once more and warns again. The empty queue then answers Cancel, so Check
    // fails after two logins and two boxes.
    CDeviceLoginCheck check(0x03, {});
    EXPECT_FALSE(check.Check(device));
    EXPECT_EQ(device.logins, 2u);
    EXPECT_EQ(boxes.texts, (QStringList{kNoSuperUser, kNoSuperUser}));
    EXPECT_EQ(boxes.flags[0], unsigned(MB_RETRYCANCEL | MB_ICONWARNING));

    // The user changes the profile and retries: the rights are there.
    ScriptedBoxes retry({IDRETRY});
    // The retried login returns 0x07, which contains both required bits, so only one box is shown.
    ScriptedLoginDevice fixed({{true, 0x05}, {true, 0x07}});
    EXPECT_TRUE(CDeviceLoginCheck(0x03, {}).Check(fixed));
    EXPECT_EQ(retry.texts, QStringList{kNoSuperUser});
}

TEST(DeviceLoginCheck, AFailedLoginAsksForThePasswordOnlyWhenTheProfileHasOne)
{
    {
        ScriptedBoxes boxes;
        ScriptedLoginDevice device({{false, 0}});
        int dialogs = 0;
        // A failed login with flags 0 never calls the password callback and shows the generic
        // error. In the next block, a failed login with flags 0x01 calls it instead.
        CDeviceLoginCheck check(0x01, {[&](CZvDevice &) { return ++dialogs, int(IDOK); }, {}});
        EXPECT_FALSE(check.Check(device));
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Unknown error at device login.")});
    }
    {
        ScriptedBoxes boxes;
        ScriptedLoginDevice device({{false, 0x01}});
        // The callback stands in for the dialog: it leaves flags 0x07 with the driver, and Check
        // accepts that without logging in again and without any box.
        CDeviceLoginCheck check(0x03, {[&](CZvDevice &driver) {
                                           static_cast<ScriptedLoginDevice &>(driver).KeepLogin(0x07);
                                           return int(IDOK);
                                       },
                                       {}});
        EXPECT_TRUE(check.Check(device));
        EXPECT_TRUE(boxes.texts.isEmpty());
    }
}

TEST(DeviceLoginCheck, ARequirementNoMessageAnnouncesFailsAtOnce)
{
    // For each of these masks the one login lacks the bits, yet no box appears, even though three
    // Retry answers are queued, so Check fails at once.
    for (const std::uint16_t required : {std::uint16_t(0x04), std::uint16_t(0x08), std::uint16_t(0x21)}) {
        ScriptedBoxes boxes({IDRETRY, IDRETRY, IDRETRY});
        ScriptedLoginDevice device({{true, 0x00}});
        EXPECT_FALSE(CDeviceLoginCheck(required, {}).Check(device)) << required;
        EXPECT_EQ(device.logins, 1u);
        EXPECT_TRUE(boxes.texts.isEmpty());
    }
}

TEST(DeviceLoginCheck, StoredWorkspaceCredentialsLogInWithoutADialog)
{
    ScriptedBoxes boxes;
    ScriptedLoginDevice device({{true, 0x00}}, true);
    int dialogs = 0;
    // Check hands the stored server credentials to the factory. The fake then succeeds with them,
    // so the dialog counter stays at zero. Afterwards the login carries FlagWorkspace, and
    // serverUsername has been replaced by the fake's EmailAddress.
    CDeviceLoginCheck check(0x10, {{}, [&](CZvDevice &, const QString &user, const QString &password) {
                                       EXPECT_EQ(user, QStringLiteral("me@example.org"));
                                       EXPECT_EQ(password, QStringLiteral("secret"));
                                       return std::make_unique<FakeWorkspace>(true, dialogs);
                                   }});
    check.serverUsername = QStringLiteral("me@example.org");
    check.serverPassword = QStringLiteral("secret");
    EXPECT_TRUE(check.Check(device));
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(device.GetLogin().flags & TDeviceLogin::FlagWorkspace);
    EXPECT_EQ(check.serverUsername, QStringLiteral("new@example.org"));
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST(DeviceLoginCheck, TheLoginDialogsAttemptOffersRetryAfterARefusal)
{
    ScriptedBoxes boxes({IDRETRY});
    // The first attempt is refused, shows "Login failed" and returns the box's Retry answer. The
    // second is accepted, returns IDOK and leaves its user in the driver.
    ScriptedLoginDevice device({{false, 0x01}, {true, 0x05}});
    EXPECT_EQ(RemoteLoginAttempt(device, QStringLiteral("user"), QStringLiteral("wrong")), IDRETRY);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Login failed")});
    EXPECT_EQ(RemoteLoginAttempt(device, QStringLiteral("user"), QStringLiteral("right")), IDOK);
    EXPECT_EQ(device.GetLogin().user, QStringLiteral("user"));
}
