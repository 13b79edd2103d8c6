// Files and read-only file mappings, as the resource archive uses them.
// Emulates: CreateFileA (the five creation dispositions; share mode 0 as an
// exclusive lock that makes every other open of the file fail, in this process
// or another, until the handle is closed; any sharing as a shared lock),
// GetFileSize, ReadFile, CreateFileMappingA and OpenFileMappingA with names in one
// per-process namespace, MapViewOfFile/UnmapViewOfFile over mmap.
// Leaves out: writable and pagefile-backed mappings, the distinction between
// the individual share flags, security attributes, templates, file flags and
// attributes other than ignoring them. Paths may use '\' or '/'.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32/Handles.h"
#include "platform/win32/types.h"

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using SIZE_T = std::size_t;

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;

namespace dm::win32 {
// A path as the program writes it ('\' separators) in the host's form. Code
// that hands paths to host libraries (TinyXML opens files itself) uses it too.
std::string HostPath(const char* path);
}  // namespace dm::win32

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
// Synchronous only (no overlapped structure); *read is 0 at the file's end.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped);

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name);
HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytesToMap);
BOOL UnmapViewOfFile(LPCVOID baseAddress);
