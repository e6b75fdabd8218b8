#pragma once

#include <cstdint>

namespace StreamIO::detail {

// Windows share modes for disk files, built on open-file-description locks:
// each open holds shared locks on marker bytes far beyond any data, one for
// each access it has and one for each access it denies to others, and tests
// the opposite markers before taking them. Within this program the rules of
// the Windows program hold (a conflicting open fails with 32). Another
// process sees them only when it takes the same locks, so a program that
// ignores them can still open and change a file held here; nor can a check
// and its lock be made atomic between processes.
//
// Takes the locks for an open with these flags on fd (a regular file opened
// for reading); returns 0, or 32 when an earlier open forbids this one.
std::uint32_t LockShareMode(int fd, std::uint32_t flags);

} // namespace StreamIO::detail
