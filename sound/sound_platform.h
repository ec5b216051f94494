// Every platform call the library makes goes through sound_platform, so a
// test can put fakes in its slots. Statically initialised with the real
// functions; nothing writes it in a gauge.
#pragma once

#if !defined(CINTERFACE)
#error "build with CINTERFACE: the library calls COM through plain vtables"
#endif

#include <windows.h>
#include <dsound.h>
#include <stdint.h>

#pragma pack(push, 4)
struct SOUND_PLATFORM {
  HRESULT(WINAPI* direct_sound_create)(const GUID* device, IDirectSound** out, IUnknown* outer);
  HWND(WINAPI* get_active_window)();
  HRSRC(WINAPI* find_resource)(HMODULE module, const char* name, const char* type);
  HGLOBAL(WINAPI* load_resource)(HMODULE module, HRSRC resource);
  void*(WINAPI* lock_resource)(HGLOBAL loaded);
  DWORD(WINAPI* sizeof_resource)(HMODULE module, HRSRC resource);
  HLOCAL(WINAPI* local_alloc)(UINT flags, SIZE_T bytes);
  HLOCAL(WINAPI* local_free)(HLOCAL block);
};
#pragma pack(pop)
static_assert(sizeof(SOUND_PLATFORM) == 32);

extern SOUND_PLATFORM sound_platform;
