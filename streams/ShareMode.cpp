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

// True when some other open holds the marker.
bool Held(int fd, Marker marker)
{
    struct flock probe;
    std::memset(&probe, 0, sizeof probe);
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = MarkerBase + marker;
    probe.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) {
        return false; // a file system without locks: nothing is enforced
    }
    return probe.l_type != F_UNLCK;
}

void Take(int fd, Marker marker)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = MarkerBase + marker;
    lock.l_len = 1;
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
    if ((read && Held(fd, DeniesRead)) || (write && Held(fd, DeniesWrite)) ||
        (!shareRead && Held(fd, HasRead)) || (!shareWrite && Held(fd, HasWrite))) {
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
