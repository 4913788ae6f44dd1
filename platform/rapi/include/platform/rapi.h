// The C interface of the device-link library ("librapi.so"): the remote API
// through which a desktop program reaches the device in the cradle.
// Programs never link against it: they load it at run time and look every
// function up by name (see platform/rapi_library.h).
//
// Conventions:
//  1. Paths are zero-terminated UTF-16 device paths; a missing leading
//     backslash is supplied.
//  2. Handles are 32-bit values; kCeInvalidHandle (all bits set) is the
//     failure of the calls that return one. File, find and process handles
//     are closed with CeCloseHandle (finds also with CeFindClose).
//  3. A failed call returns 0 (FALSE), kCeInvalidHandle or
//     kCeInvalidAttributes. CeGetLastError then says what the device met
//     (the kCeError... codes); CeRapiGetError says whether the connection
//     itself failed (0, or an HRESULT whose low 16 bits are the transport's
//     error, kCeErrorConnectionReset after a reset).
//  4. CeRapiInitEx starts a connection and returns at once. The event in
//     RapiInit is a file descriptor owned by the library that becomes
//     readable when the connection attempt has ended; hrRapiInit is then 0
//     for a connection. CeRapiUninit ends it (and closes the descriptor),
//     whatever state it is in.
//  5. After a connection reset every call fails until CeRapiUninit and a new
//     CeRapiInitEx; handles of the old connection are dead.
//  6. Not thread-safe beyond this: one thread calls, while the library may
//     finish a connection attempt on its own thread.
#pragma once

#include <cstdint>

extern "C" {

using CeHandle = uint32_t;
inline constexpr CeHandle kCeInvalidHandle = 0xFFFFFFFFu;
inline constexpr uint32_t kCeInvalidAttributes = 0xFFFFFFFFu;

struct RapiInit {
  uint32_t cbSize;      // 12
  uint32_t heRapiInit;  // out: the event (a descriptor to wait on)
  int32_t hrRapiInit;   // out: the outcome, valid once the event is signalled
};
static_assert(sizeof(RapiInit) == 12);

struct CeFileTime {
  uint32_t low, high;
};

struct CeFindData {
  uint32_t dwFileAttributes;
  CeFileTime ftCreationTime;
  CeFileTime ftLastAccessTime;
  CeFileTime ftLastWriteTime;
  uint32_t nFileSizeHigh;
  uint32_t nFileSizeLow;
  uint32_t dwOID;
  char16_t cFileName[260];
};

struct CeProcessInformation {
  CeHandle hProcess;
  CeHandle hThread;
  uint32_t dwProcessId;
  uint32_t dwThreadId;
};

// HRESULTs.
inline constexpr int32_t kCeOk = 0;
inline constexpr int32_t kCeFail = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t kCeInvalidArgument = static_cast<int32_t>(0x80070057u);
// The device is not there (no device, or not one): the connection result.
inline constexpr int32_t kCeNotReady = static_cast<int32_t>(0x80070015u);
// Transport errors: a reset connection, a connection that went away.
inline constexpr uint32_t kCeErrorConnectionReset = 10054;
inline constexpr int32_t kCeConnectionReset =
    static_cast<int32_t>(0x80070000u | kCeErrorConnectionReset);
inline constexpr int32_t kCeConnectionLost = static_cast<int32_t>(0x80070000u | 10060u);
inline constexpr int32_t kCeNotConnected = static_cast<int32_t>(0x80070000u | 2250u);

// Device-side error codes (CeGetLastError).
inline constexpr uint32_t kCeErrorFileNotFound = 2;
inline constexpr uint32_t kCeErrorPathNotFound = 3;
inline constexpr uint32_t kCeErrorAccessDenied = 5;
inline constexpr uint32_t kCeErrorInvalidHandle = 6;
inline constexpr uint32_t kCeErrorNoMoreFiles = 18;
inline constexpr uint32_t kCeErrorSharingViolation = 32;
inline constexpr uint32_t kCeErrorInvalidParameter = 87;
inline constexpr uint32_t kCeErrorDiskFull = 112;
inline constexpr uint32_t kCeErrorInsufficientBuffer = 122;
inline constexpr uint32_t kCeErrorDirNotEmpty = 145;
inline constexpr uint32_t kCeErrorAlreadyExists = 183;
inline constexpr uint32_t kCeErrorIo = 1117;

// CeCreateFile access, dispositions and attributes.
inline constexpr uint32_t kCeGenericRead = 0x80000000u;
inline constexpr uint32_t kCeGenericWrite = 0x40000000u;
inline constexpr uint32_t kCeCreateNew = 1;
inline constexpr uint32_t kCeCreateAlways = 2;
inline constexpr uint32_t kCeOpenExisting = 3;
inline constexpr uint32_t kCeOpenAlways = 4;
inline constexpr uint32_t kCeTruncateExisting = 5;
inline constexpr uint32_t kCeFileAttributeNormal = 0x80;
// CeSetFilePointer methods.
inline constexpr uint32_t kCeFileBegin = 0;
inline constexpr uint32_t kCeFileCurrent = 1;
inline constexpr uint32_t kCeFileEnd = 2;

// Connection.
using CeRapiInitExFunction = int32_t (*)(RapiInit* init);
using CeRapiUninitFunction = int32_t (*)();
using CeRapiGetErrorFunction = int32_t (*)();
using CeGetLastErrorFunction = uint32_t (*)();
// Folder listings: the entries of the pattern's folder whose names match its
// last component, in name order.
using CeFindFirstFileFunction = CeHandle (*)(const char16_t* pattern, CeFindData* data);
using CeFindNextFileFunction = int32_t (*)(CeHandle find, CeFindData* data);
using CeFindCloseFunction = int32_t (*)(CeHandle find);
using CeGetFileAttributesFunction = uint32_t (*)(const char16_t* path);
// Files. `share`, `security` and `template_file` are accepted and ignored: a
// file has one writer at a time, and a running program's file has none.
using CeCreateFileFunction = CeHandle (*)(const char16_t* path, uint32_t access, uint32_t share,
                                          void* security, uint32_t disposition, uint32_t attributes,
                                          CeHandle template_file);
using CeWriteFileFunction = int32_t (*)(CeHandle file, const void* buffer, uint32_t count,
                                        uint32_t* written, void* overlapped);
// Moves the file position; returns its low 32 bits (the high ones in
// *distance_high when given), kCeInvalidAttributes with an error on failure.
using CeSetFilePointerFunction = uint32_t (*)(CeHandle file, int32_t distance,
                                              int32_t* distance_high, uint32_t method);
using CeCloseHandleFunction = int32_t (*)(CeHandle handle);
using CeDeleteFileFunction = int32_t (*)(const char16_t* path);
// Fails (kCeErrorAlreadyExists) when `to` exists.
using CeMoveFileFunction = int32_t (*)(const char16_t* from, const char16_t* to);
using CeCreateDirectoryFunction = int32_t (*)(const char16_t* path, void* security);
// Shell folders by number (2 programs menu, 38 program files): the characters
// written without the terminating zero, 0 on failure.
using CeGetSpecialFolderPathFunction = uint32_t (*)(int32_t folder, uint32_t length,
                                                    char16_t* buffer);
// Shortcut files: creating fails when the file exists.
using CeSHCreateShortcutFunction = uint32_t (*)(const char16_t* shortcut, const char16_t* target);
using CeSHGetShortcutTargetFunction = int32_t (*)(const char16_t* shortcut, char16_t* target,
                                                  int32_t length);
// Starts a program on the device and returns at once; the program's file is
// locked while it runs. The arguments between the command line and `info`
// are accepted and ignored.
using CeCreateProcessFunction = int32_t (*)(const char16_t* program, const char16_t* command_line,
                                            void* process_security, void* thread_security,
                                            int32_t inherit, uint32_t flags, void* environment,
                                            const char16_t* folder, void* startup,
                                            CeProcessInformation* info);

}  // extern "C"
