#pragma once

// Code that writes the upper halves of the ymm registers and returns without
// a vzeroupper (Qt's VAES string hash does, behind every QHash<QString, ...>
// look-up) leaves the thread's vector state "dirty": from then on every legacy
// SSE instruction, that is all of our floating-point code and much of libm,
// is merged with those halves, several times slower (how much depends on the
// processor generation). The state is seen in XINUSE (xgetbv with ecx = 1),
// bit 2. Threads started later inherit it.
//
// Every numeric pass the user waits for calls CleanVectorState at its entry.
// It costs about a nanosecond where the processor has AVX, and nothing where
// it has none.
void CleanVectorState();

// Whether the calling thread's ymm upper halves are in use: 1 when dirty,
// 0 when clean, -1 where the processor cannot tell (no xgetbv with ecx = 1).
int VectorUpperInUse();
