#pragma once

#include <QByteArray>

#include <chrono>

// Helpers of the transport tests.
namespace TransportTest {

using Clock = std::chrono::steady_clock;

inline long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// n bytes counting up from from, so that order and loss both show.
inline QByteArray Counting(int n, int from = 0)
{
    QByteArray bytes;
    for (int i = 0; i < n; ++i) {
        bytes.append(char(from + i));
    }
    return bytes;
}

} // namespace TransportTest
