// The shared area on Windows: a temporary file that the system deletes
// once the last handle to it has closed. The parent maps it too: Windows
// refuses to cut a file short while a view of it is mapped.
#include "session/shared_area.h"

#include <cstring>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "host/fault_words.h"
#include "host/wide_path.h"

namespace bench {

bool SharedArea::create(std::string& error) {
  wchar_t dir[MAX_PATH + 1] = {}, name[MAX_PATH + 1] = {};
  if (!GetTempPathW(MAX_PATH, dir) || !GetTempFileNameW(dir, L"gbr", 0, name)) {
    error = "cannot make the file the bench shares with the module's process: " +
            host::windows_message(GetLastError(), "the temporary folder");
    return false;
  }
  HANDLE f = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    error = "cannot open the file the bench shares with the module's process: " +
            host::windows_message(GetLastError(), host::narrow(name));
    DeleteFileW(name);
    return false;
  }
  file_ = intptr_t(f);
  child_path_ = host::narrow(name);
  // A child at low integrity opens it too: the file carries a low label.
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"S:(ML;;NW;;;LW)", SDDL_REVISION_1, &sd, nullptr)) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL sacl = nullptr;
    if (GetSecurityDescriptorSacl(sd, &present, &sacl, &defaulted) && present)
      SetSecurityInfo(f, SE_FILE_OBJECT, LABEL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, sacl);
    LocalFree(sd);
  }
  HANDLE mapping = CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, DWORD(wire::SHARED_BYTES), nullptr);
  view_ = mapping ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
  if (mapping) CloseHandle(mapping);  // the view keeps it
  if (!view_) {
    error = "cannot map the file the bench shares with the module's process: " +
            host::windows_message(GetLastError(), child_path_);
    return false;
  }
  return true;
}

bool SharedArea::read_header(wire::SharedHeader& into) const {
  if (!view_) return false;
  std::memcpy(static_cast<void*>(&into), view_, sizeof into);
  return true;
}

bool SharedArea::read_frames(void* into, size_t length) const {
  if (!view_ || length > wire::FRAME_AREA_BYTES) return false;
  std::memcpy(into, static_cast<const uint8_t*>(view_) + wire::FRAMES_AT, length);
  return true;
}

bool SharedArea::write_header(size_t offset, const void* bytes, size_t length) {
  if (!view_ || offset > wire::FRAMES_AT || length > wire::FRAMES_AT - offset) return false;
  std::memcpy(static_cast<uint8_t*>(view_) + offset, bytes, length);
  return true;
}

// Deleted on close already.
void SharedArea::unlink() {}

SharedArea::~SharedArea() {
  if (view_) UnmapViewOfFile(view_);
  if (file_ != -1) CloseHandle(HANDLE(file_));
}

}  // namespace bench
