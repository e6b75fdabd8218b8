// Arbitrary instrument bytes after text commands: the line reader, the echo
// and CR handling, the listing header and the login answer must stay within
// their buffers whatever comes. The first byte picks the line-end mode, the
// UTF-8 flag and the destination size.
#include "FuzzLink.h"

#include "device/DeviceRecords.h"
#include "device/ZvCommands.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const std::uint8_t control = data[0];
    FuzzLink link(data + 1, size - 1);
    Device::CZvCommands commands(&link);
    commands.SetLineEndMode((control & 1) != 0, false);
    commands.SetUtf8Mode((control & 2) != 0);

    if (commands.SendTextCommand("GPOW", 2000) &&
        (commands.GetAnswer().size() > 1022 || commands.GetAnswer().contains('?'))) {
        std::abort();
    }
    char small[32];
    const int destSize = 2 + (control >> 4);
    const int n = commands.QueryText("XY", small, destSize, 1000, (control & 4) != 0, (control & 8) != 0);
    if (n > 0 && qstrlen(small) >= std::size_t(destSize)) {
        std::abort();
    }
    QString listing;
    commands.ListDirectory(0, listing);
    TDeviceLogin login;
    commands.RemoteLogin(login);
    TDeviceIdent ident;
    commands.QueryIdentity(ident);
    commands.SetLineEndMode(false, true);
    return 0;
}
