#pragma once

// The vector states the clean-state call must undo, for the tests and the
// benchmarks.

#include <QHash>
#include <QString>

namespace DirtyVectorState {

// The state the program's event handling leaves: a QHash<QString, ...>
// insert. On processors that keep the upper halves marked in use until a
// vzeroupper (Intel's) that leaves them dirty; processors that mark them
// clean again once they hold zeros are left clean by it.
inline void AfterHashInsert()
{
    static QHash<QString, int> table;
    static int next = 0;
    table.insert(QStringLiteral("key-%1").arg(next++ % 64), next);
}

#if defined(__x86_64__) || defined(__i386__)
// Data in the upper halves of a ymm register: dirty on every processor with
// AVX, as an insert leaves it on the first kind.
__attribute__((target("avx"))) inline void UpperHalves()
{
    if (__builtin_cpu_supports("avx")) {
        __asm__ volatile("vpcmpeqb %%ymm8, %%ymm8, %%ymm8" ::: "xmm8");
    }
}
#else
inline void UpperHalves() {}
#endif

} // namespace DirtyVectorState
