/*
 * Fills the table of platform calls with one thin wrapper for each slot, which passes its
 * arguments on and returns the result unchanged. Because the table is constinit, the build fails
 * if an entry ever needs run-time initialisation, so the slots are usable before any constructor
 * runs.
 */
#include "sound_platform.h"

// Addresses of imported functions are not link-time constants; these
// wrappers are, so the table needs no start-up code.
static HRESULT WINAPI real_direct_sound_create(const GUID* device, IDirectSound** out, IUnknown* outer) {
  return DirectSoundCreate(device, out, outer);
}
static HWND WINAPI real_get_active_window() { return GetActiveWindow(); }
static HRSRC WINAPI real_find_resource(HMODULE module, const char* name, const char* type) {
  return FindResourceA(module, name, type);
}
static HGLOBAL WINAPI real_load_resource(HMODULE module, HRSRC resource) { return LoadResource(module, resource); }
// The pointer needs no unlock and stays good while the module is loaded, which lets sounds be read
// in place.
static void* WINAPI real_lock_resource(HGLOBAL loaded) { return LockResource(loaded); }
static DWORD WINAPI real_sizeof_resource(HMODULE module, HRSRC resource) { return SizeofResource(module, resource); }
static HLOCAL WINAPI real_local_alloc(UINT flags, SIZE_T bytes) { return LocalAlloc(flags, bytes); }
static HLOCAL WINAPI real_local_free(HLOCAL block) { return LocalFree(block); }

constinit SOUND_PLATFORM sound_platform = {
    .direct_sound_create = real_direct_sound_create,
    .get_active_window = real_get_active_window,
    .find_resource = real_find_resource,
    .load_resource = real_load_resource,
    .lock_resource = real_lock_resource,
    .sizeof_resource = real_sizeof_resource,
    .local_alloc = real_local_alloc,
    .local_free = real_local_free,
};
