#pragma once

// The vector states the clean-state call must undo, for the tests and the
// benchmarks.

#include <QHash>
#include <QString>

namespace DirtyVectorState {

// The state the program's event handling leaves: a QHash<QString, ...>
// insert. Qt's VAES string hash leaves the upper halves in use after short
// keys (up to 7 characters on an AMD Zen 5) and, on processors that keep
// them marked until a vzeroupper (Intel's), after longer ones too; the keys
// here are short.
inline void AfterHashInsert()
{
    static QHash<QString, int> table;
    static int next = 0;
    table.insert(QStringLiteral("key-%1").arg(next++ % 64), next);
}

#if defined(__x86_64__) || defined(__i386__)
// Data in the upper halves of a ymm register: dirty on every processor with
// AVX, as an insert leaves it on the first kind. Not a function built for
// AVX: the compiler would end that with a vzeroupper.
inline void UpperHalves()
{
    if (__builtin_cpu_supports("avx")) {
        __asm__ volatile("vpcmpeqb %%ymm8, %%ymm8, %%ymm8" ::: "xmm8");
    }
}
#else
inline void UpperHalves() {}
#endif

} // namespace DirtyVectorState
