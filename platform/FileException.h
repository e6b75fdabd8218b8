#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

// The failure of a stream, archive or file operation. The numeric codes are
// the Win32 error numbers the program has always reported; callers and stored
// diagnostics compare against them, so they are kept as they are.
class FileException : public std::exception
{
public:
    enum Code : std::uint32_t {
        None = 0,
        FileNotFound = 2,
        AccessDenied = 5,
        InvalidHandle = 6,
        InvalidData = 13,
        OutOfMemory = 14,
        Seek = 25,
        WriteFault = 29,
        ReadFault = 30,
        SharingViolation = 32,
        HandleEof = 38,
        NotSupported = 50,
        FileExists = 80,
        InvalidParameter = 87,
        OpenFailed = 110,
        InsufficientBuffer = 122,
        InvalidName = 123,
        NegativeSeek = 131,
        SeekOnDevice = 132,
        NotAFile = 222, // ERROR_BAD_FILE_TYPE: a pipe, socket or device where a file was expected
        FileTooLarge = 223,
        Timeout = 1460,
    };

    FileException(std::uint32_t code, QString name = {});

    std::uint32_t code() const noexcept { return m_code; }
    const QString &name() const noexcept { return m_name; }
    const char *what() const noexcept override { return m_what.c_str(); }

    // Throws FileException(code, name) unless code is 0.
    static void ThrowIf(std::uint32_t code, const QString &name = {});

    // The Win32 code that stands for a POSIX errno value.
    static std::uint32_t FromErrno(int err);
    // The failure a system call reported with `err`: its Win32 code, and
    // the errno kept for the system's own wording (a read-only file system
    // and a refused permission share one Win32 code).
    static FileException FromSystem(int err, QString name = {});

    // The errno behind the failure, 0 when none was kept.
    int SystemError() const noexcept { return m_systemError; }
    // The system's text of the failure: of the errno kept, else of the
    // POSIX error the code stands for.
    QString SystemReason() const;

private:
    std::uint32_t m_code;
    QString m_name;
    int m_systemError = 0;
    std::string m_what;
};
