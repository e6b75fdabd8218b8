#include "streams/ShareMode.h"

#include "platform/FileException.h"
#include "streams/IoStream.h"

#include <fcntl.h>

#include <cstring>
#include <mutex>

namespace StreamIO::detail {

namespace {

// Marker bytes at the top of the offset range, where no file data lies.
constexpr off_t MarkerBase = 0x7FFFFFFFFFFFF000;
enum Marker : off_t {
    HasRead = 0,
    HasWrite = 1,
    DeniesRead = 2,
    DeniesWrite = 3,
};

struct flock MarkerRange(short type, Marker marker)
{
    struct flock range;
    std::memset(&range, 0, sizeof range); // l_pid must be 0 for these locks
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = MarkerBase + marker;
    range.l_len = 1;
    return range;
}

// True when some other open holds the marker.
bool Held(int fd, Marker marker)
{
    struct flock probe = MarkerRange(F_WRLCK, marker);
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) {
        return false; // a file system without locks: nothing is enforced
    }
    return probe.l_type != F_UNLCK;
}

void Take(int fd, Marker marker)
{
    struct flock lock = MarkerRange(F_RDLCK, marker);
    ::fcntl(fd, F_OFD_SETLK, &lock); // shared locks do not conflict with each other
}

} // namespace

std::uint32_t LockShareMode(int fd, std::uint32_t flags)
{
    // Test and take as one step for the threads of this process.
    static std::mutex serial;
    std::lock_guard guard(serial);

    const bool read = flags & OpenRead;
    const bool write = flags & OpenWrite;
    const bool shareRead = flags & ShareRead;
    const bool shareWrite = flags & ShareWrite;
    if ((read && Held(fd, DeniesRead)) || (write && Held(fd, DeniesWrite)) || (!shareRead && Held(fd, HasRead)) ||
        (!shareWrite && Held(fd, HasWrite))) {
        return FileException::SharingViolation;
    }
    if (read) {
        Take(fd, HasRead);
    }
    if (write) {
        Take(fd, HasWrite);
    }
    if (!shareRead) {
        Take(fd, DeniesRead);
    }
    if (!shareWrite) {
        Take(fd, DeniesWrite);
    }
    return 0;
}

} // namespace StreamIO::detail
