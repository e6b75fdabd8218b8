#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <thread>

namespace KvTest {

// A private folder for the whole test run: XDG_CONFIG_HOME points below it,
// so settings written by a test never touch the user's own.
QString RunFolder();

// A fresh, empty folder below RunFolder() for one test.
QString NewTempFolder(const QString &hint = {});

// "127.A.B.host", with A.B the low 16 bits of this process's id: a loopback
// address no other running test process uses, for tests that must listen on
// the instrument's fixed port. Test processes side by side, of this run or of
// another checkout on the same machine, then never meet on an address.
QString LoopbackAddress(int host);

// Polls until `condition` holds, at most `ms`; false when it never did. For
// state another thread records without a signal to wait on. The limit is
// only reached when something is wrong, so it is generous.
template <class Condition>
bool WaitUntil(Condition condition, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Writes a fixture file, making its folders; false when it cannot.
bool WriteFile(const QString &path, const QByteArray &content);

} // namespace KvTest
