#pragma once

#include <cstdint>

namespace StreamIO {

// Winsock error numbers the socket streams report and act on.
enum : std::uint32_t {
    WsaEIntr = 10004,
    WsaEAcces = 10013,
    WsaEFault = 10014,
    WsaEInval = 10022,
    WsaEMFile = 10024,
    WsaEWouldBlock = 10035,
    WsaEInProgress = 10036,
    WsaENotSock = 10038,
    WsaEMsgSize = 10040,
    WsaEAfNoSupport = 10047,
    WsaEAddrInUse = 10048,
    WsaEAddrNotAvail = 10049,
    WsaENetDown = 10050,
    WsaENetUnreach = 10051,
    WsaENetReset = 10052,
    WsaEConnAborted = 10053,
    WsaEConnReset = 10054,
    WsaENoBufs = 10055,
    WsaEIsConn = 10056,
    WsaENotConn = 10057,
    WsaETimedOut = 10060,
    WsaEConnRefused = 10061,
    WsaEHostDown = 10064,
    WsaEHostUnreach = 10065,
    WsaVerNotSupported = 10092,
    WsaTypeNotFound = 10109,
    WsaHostNotFound = 11001,
    WsaTryAgain = 11002,
    WsaNoRecovery = 11003,
    WsaNoData = 11004,
};

// The Winsock code for a POSIX errno of a socket call (one table for every
// socket path); an errno the table does not know is reported as 10050.
std::uint32_t WsaFromErrno(int err);

// The Winsock code for a getaddrinfo() result (EAI_SYSTEM uses errno).
std::uint32_t WsaFromGai(int gaiError, int err);

} // namespace StreamIO

namespace StreamIO {

// ERROR_OPERATION_ABORTED: a wait or connect ended by a cancel from another
// thread; the streams turn it into a time-out (1460).
constexpr std::uint32_t ErrorOperationAborted = 995;

// True for the codes that mean the connection is gone (10052, 10053, 10054,
// 10057, 10060).
bool IsConnectionLoss(std::uint32_t wsa);

// True for 10053 and 10054: the peer aborted or reset the connection.
bool IsResetCode(std::uint32_t wsa);

} // namespace StreamIO
