// The table of functions that exist since Windows 95 and Windows NT 4, for
// the DLLs gauges use. Only functions that both systems export are listed
// (InterlockedCompareExchange, for one, is NT 4's alone). The list is not
// every function of those DLLs: a function missing from it is reported, and
// one that does exist on both systems may be added here.
#include "checks/compat_imports.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace bench {
namespace {

// Answers, from a table fixed at build time, whether a DLL is known and whether it has a given
// function. Both public functions go through find, which compares DLL names in lower case;
// compat_import_exists then reads the entry's names one by one. A function's DLL must be in the
// table before its name can match, so callers that want to tell an unknown DLL from an unknown
// function ask system_dll first. Nothing here changes at run time.
struct Dll {
  const char* name;
  const char* functions;  // separated by spaces
};

// DLL names must be written in lower case, as find lower-cases only the name it is given. The
// pieces of a function list are joined by the compiler, so each piece but the last ends in a
// space; without it two names would run together and neither would be found. The order of entries
// and names does not affect the result.
const Dll TABLE[] = {
    {"kernel32.dll",
     "AllocConsole Beep CloseHandle CompareFileTime CompareStringA CopyFileA CreateDirectoryA CreateEventA "
     "CreateFileA CreateFileMappingA CreateMutexA CreateProcessA CreateSemaphoreA CreateThread "
     "DeleteCriticalSection DeleteFileA DisableThreadLibraryCalls DuplicateHandle EnterCriticalSection "
     "ExitProcess ExitThread FileTimeToLocalFileTime FileTimeToSystemTime FindClose FindFirstFileA "
     "FindNextFileA FindResourceA FindResourceExA FlushFileBuffers FormatMessageA FreeConsole FreeLibrary "
     "FreeResource GetACP GetCPInfo GetCommandLineA GetComputerNameA GetCurrentDirectoryA GetCurrentProcess "
     "GetCurrentProcessId GetCurrentThread GetCurrentThreadId GetDiskFreeSpaceA GetDriveTypeA "
     "GetEnvironmentVariableA GetExitCodeThread GetFileAttributesA GetFileSize GetFileTime GetFileType "
     "GetFullPathNameA GetLastError GetLocalTime GetLogicalDrives GetModuleFileNameA GetModuleHandleA "
     "GetOEMCP GetPrivateProfileIntA GetPrivateProfileStringA GetProcAddress GetProcessHeap "
     "GetProfileIntA GetProfileStringA GetStartupInfoA GetStdHandle GetStringTypeA GetSystemDirectoryA "
     "GetSystemInfo GetSystemTime GetSystemTimeAsFileTime GetTempFileNameA GetTempPathA "
     "GetThreadPriority GetTickCount GetTimeZoneInformation GetVersion GetVersionExA GetVolumeInformationA "
     "GetWindowsDirectoryA GlobalAlloc GlobalFree GlobalHandle GlobalLock GlobalMemoryStatus GlobalReAlloc "
     "GlobalSize GlobalUnlock HeapAlloc HeapCreate HeapDestroy HeapFree HeapReAlloc HeapSize "
     "InitializeCriticalSection InterlockedDecrement InterlockedExchange InterlockedIncrement IsBadCodePtr "
     "IsBadReadPtr IsBadStringPtrA IsBadWritePtr IsDBCSLeadByte LCMapStringA LeaveCriticalSection "
     "LoadLibraryA LoadLibraryExA LoadResource LocalAlloc LocalFree LocalLock LocalReAlloc LocalSize "
     "LocalUnlock LockResource MapViewOfFile MoveFileA MulDiv MultiByteToWideChar OpenEventA OpenFileMappingA "
     "OpenMutexA OpenProcess OutputDebugStringA QueryPerformanceCounter QueryPerformanceFrequency "
     "RaiseException ReadFile ReleaseMutex ReleaseSemaphore RemoveDirectoryA ResetEvent ResumeThread "
     "RtlUnwind SetCurrentDirectoryA SetEndOfFile SetEnvironmentVariableA SetErrorMode SetEvent "
     "SetFileAttributesA SetFilePointer SetFileTime SetHandleCount SetLastError SetPriorityClass "
     "SetThreadPriority SetUnhandledExceptionFilter SizeofResource Sleep SuspendThread "
     "SystemTimeToFileTime TerminateProcess TerminateThread TlsAlloc TlsFree TlsGetValue TlsSetValue "
     "UnhandledExceptionFilter UnmapViewOfFile VirtualAlloc VirtualFree VirtualProtect VirtualQuery "
     "WaitForMultipleObjects WaitForSingleObject WideCharToMultiByte WriteFile WritePrivateProfileStringA "
     "lstrcatA lstrcmpA lstrcmpiA lstrcpyA lstrcpynA lstrlenA"},
    {"user32.dll",
     "BeginPaint CallWindowProcA CharLowerA CharNextA CharUpperA ClientToScreen CreateWindowExA "
     "DefWindowProcA DestroyWindow DispatchMessageA DrawTextA EndPaint EnableWindow FillRect FindWindowA "
     "GetActiveWindow GetAsyncKeyState GetClientRect GetCursorPos GetDC GetDesktopWindow GetFocus "
     "GetForegroundWindow GetKeyState GetMessageA GetParent GetSystemMetrics GetWindowLongA GetWindowRect "
     "GetWindowTextA InvalidateRect IsWindow IsWindowVisible KillTimer LoadBitmapA LoadCursorA LoadIconA "
     "LoadStringA MessageBeep MessageBoxA PeekMessageA PostMessageA PostQuitMessage RegisterClassA "
     "RegisterWindowMessageA ReleaseCapture ReleaseDC ScreenToClient SendMessageA SetCapture SetCursor "
     "SetFocus SetTimer SetWindowLongA SetWindowPos SetWindowTextA ShowWindow TranslateMessage "
     "UpdateWindow wsprintfA wvsprintfA"},
    {"gdi32.dll",
     "BitBlt CreateBitmap CreateCompatibleBitmap CreateCompatibleDC CreateDIBSection CreateFontA "
     "CreateFontIndirectA CreatePalette CreatePen CreateSolidBrush DeleteDC DeleteObject Ellipse GetDIBits "
     "GetDeviceCaps GetObjectA GetPixel GetStockObject GetTextExtentPoint32A LineTo MoveToEx Polygon "
     "RealizePalette Rectangle SelectObject SelectPalette SetBkColor SetBkMode SetDIBitsToDevice SetPixel "
     "SetTextColor StretchBlt StretchDIBits TextOutA"},
    {"advapi32.dll",
     "RegCloseKey RegCreateKeyExA RegDeleteKeyA RegDeleteValueA RegEnumKeyExA RegEnumValueA RegOpenKeyExA "
     "RegQueryValueExA RegSetValueExA"},
    // DirectX 3, the last of Windows NT 4; DirectSoundCaptureCreate came with 5.
    {"dsound.dll", "DirectSoundCreate DirectSoundEnumerateA"},
};

// Works on its own copy, so the caller's spelling stays as it was for messages.
std::string lower(std::string s) {
  // The lambda takes an unsigned char because tolower is undefined for negative values other than
  // EOF, which a plain char can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// "KERNEL32.dll" and "kernel32.dll" give the same entry. The name must include its extension, as
// the table's do: "kernel32" finds nothing. The pointer leads into the static table, so the caller
// need not free it.
const Dll* find(const std::string& dll) {
  std::string name = lower(dll);
  for (const Dll& d : TABLE)
    if (name == d.name) return &d;
  return nullptr;
}

}  // namespace

// A DLL listed here passes both this test in compat and the import test in exports, so a new table
// entry loosens both checks.
bool system_dll(const std::string& dll) { return find(dll) != nullptr; }

// Unlike the DLL's name, the function's is compared with its case, as Windows does with exported
// names: "Sleep" is found in kernel32.dll and "sleep" is not.
bool compat_import_exists(const std::string& dll, const std::string& function) {
  const Dll* d = find(dll);
  // An unknown DLL gives false too, the same answer as a missing function.
  if (!d) return false;
  std::istringstream names(d->functions);
  // Compares whole words, so "GetVersion" does not match by being the start of "GetVersionExA".
  // The list is split anew for each call.
  for (std::string f; names >> f;)
    if (f == function) return true;
  return false;
}

}  // namespace bench
