/*
 * Maps errno and getaddrinfo failures to Winsock-style codes and classifies those codes.
 * WsaFromErrno looks the error up in a table, and WsaFromGai handles resolver results, falling
 * back to that table for EAI_SYSTEM. The two predicates tell a lost or reset connection apart from
 * other failures.
 */
#include "streams/SocketError.h"

#include <netdb.h>

#include <cerrno>

namespace StreamIO {

namespace {

struct ErrnoRow
{
    int err;
    std::uint32_t wsa;
};

// ENETRESET, ECONNABORTED, ECONNRESET/EPIPE, ENOTCONN and ETIMEDOUT are the
// ones the streams act on (reconnect, listen anew); the rest only travel to
// the caller as the thrown code.
constexpr ErrnoRow kErrnoTable[] = {
    {EINTR, WsaEIntr},
    {EACCES, WsaEAcces},
    {EPERM, WsaEAcces},
    {EFAULT, WsaEFault},
    {EINVAL, WsaEInval},
    {EMFILE, WsaEMFile},
    {ENFILE, WsaEMFile},
    {EAGAIN, WsaEWouldBlock},
    {EINPROGRESS, WsaEInProgress},
    {EALREADY, WsaEInProgress},
    {ENOTSOCK, WsaENotSock},
    {EBADF, WsaENotSock},
    {EMSGSIZE, WsaEMsgSize},
    {EAFNOSUPPORT, WsaEAfNoSupport},
    {EADDRINUSE, WsaEAddrInUse},
    {EADDRNOTAVAIL, WsaEAddrNotAvail},
    {ENETDOWN, WsaENetDown},
    {ENETUNREACH, WsaENetUnreach},
    {ENETRESET, WsaENetReset},
    {ECONNABORTED, WsaEConnAborted},
    {ECONNRESET, WsaEConnReset},
    {EPIPE, WsaEConnReset},
    {ENOBUFS, WsaENoBufs},
    {ENOMEM, WsaENoBufs},
    {EISCONN, WsaEIsConn},
    {ENOTCONN, WsaENotConn},
    {ETIMEDOUT, WsaETimedOut},
    {ECONNREFUSED, WsaEConnRefused},
    {EHOSTDOWN, WsaEHostDown},
    {EHOSTUNREACH, WsaEHostUnreach},
};

} // namespace

std::uint32_t WsaFromErrno(int err)
{
    // A linear search where the first match wins; EPIPE, for instance, yields WsaEConnReset.
    for (const ErrnoRow &row : kErrnoTable) {
        if (row.err == err) {
            return row.wsa;
        }
    }
    // Any errno not in the table becomes WsaENetDown.
    return WsaENetDown;
}

std::uint32_t WsaFromGai(int gaiError, int err)
{
    switch (gaiError) {
    case 0: return 0;
    case EAI_NONAME: return WsaHostNotFound;
#ifdef EAI_NODATA
    // This case is only built where the C library defines EAI_NODATA.
    case EAI_NODATA: return WsaNoData;
#endif
    case EAI_AGAIN: return WsaTryAgain;
    case EAI_FAIL: return WsaNoRecovery;
    case EAI_SERVICE: return WsaTypeNotFound;
    case EAI_FAMILY: return WsaEAfNoSupport;
    case EAI_MEMORY: return WsaENoBufs;
    case EAI_SYSTEM: return WsaFromErrno(err);
    // An unknown resolver code is reported as unrecoverable.
    default: return WsaNoRecovery;
    }
}

} // namespace StreamIO

namespace StreamIO {

bool IsConnectionLoss(std::uint32_t wsa)
{
    return wsa == WsaENetReset || wsa == WsaEConnAborted || wsa == WsaEConnReset || wsa == WsaENotConn ||
           wsa == WsaETimedOut;
}

bool IsResetCode(std::uint32_t wsa)
{
    // Both codes here also count as connection loss, while network reset, not connected and
    // time-out do not count as a reset.
    return wsa == WsaEConnAborted || wsa == WsaEConnReset;
}

} // namespace StreamIO
