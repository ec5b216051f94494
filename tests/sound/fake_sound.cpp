/*
 * Stands in for DirectSound and the Windows calls around it, so tests can count calls and make
 * chosen ones fail. Constructing a FakeSound saves the global platform table and points it at the
 * functions here; destroying it puts the table back. Code under test then gets a device and
 * buffers whose vtables lead to the b_ and d_ functions, which find their state through the global
 * fake pointer. Each Fault member is asked by hit() whether the current call should fail.
 * Resources and memory blocks are real Windows ones, with counting and failures added.
 */
#include "fake_sound.h"

#include <cstring>

namespace sound_test {

// The platform functions carry no context argument, so they reach their state through this. Only
// one FakeSound may exist at a time.
FakeSound* fake = nullptr;

// Joins the two regions of the last Lock in order, so a test sees one run of bytes however the
// lock was split.
std::vector<uint8_t> FakeBuffer::contents() const {
  std::vector<uint8_t> all(first);
  all.insert(all.end(), second.begin(), second.end());
  return all;
}

namespace {

// {279AFA86-4981-11CE-A521-0020AF0BE560}, written out here on purpose.
constexpr GUID iid_3d_buffer = {0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

FakeBuffer* self(IDirectSoundBuffer* b) { return FakeSound::of(b); }

// Callers keep the address of com and duplicate_of across later additions, so the container must
// not move its elements.
FakeBuffer& new_buffer() {
  FakeBuffer& b = fake->buffers.emplace_back();
  b.id = int(fake->buffers.size()) - 1;
  b.split = fake->split;
  return b;
}

// IDirectSoundBuffer
HRESULT WINAPI b_query(IDirectSoundBuffer* b, REFIID iid, void** out) {
  *out = nullptr;
  if (fake->query.hit() || !IsEqualGUID(iid, iid_3d_buffer)) return E_NOINTERFACE;
  // The same pointer goes out under another reference, which the caller has to release or
  // live_references() stays above zero.
  ++self(b)->refs;
  *out = b;
  return S_OK;
}
ULONG WINAPI b_addref(IDirectSoundBuffer* b) { return ++self(b)->refs; }
// A buffer at zero references stays in the list, so its counters can still be read after the set
// is freed.
ULONG WINAPI b_release(IDirectSoundBuffer* b) { return --self(b)->refs; }
HRESULT WINAPI b_status(IDirectSoundBuffer* b, DWORD* status) {
  if (fake->status.hit()) {
    *status = 0xFFFFFFFF;  // must not be believed
    return DSERR_INVALIDCALL;
  }
  *status = self(b)->status;
  return DS_OK;
}
HRESULT WINAPI b_lock(IDirectSoundBuffer* b, DWORD offset, DWORD bytes, void** p1, DWORD* n1, void** p2, DWORD* n2,
                      DWORD flags) {
  FakeBuffer& f = *self(b);
  // Counted before the failure check, so refused locks show up as well.
  ++f.locks;
  if (fake->lock.hit() || offset != 0 || flags != 0 || bytes > f.desc.dwBufferBytes) return DSERR_INVALIDPARAM;
  // A split of 1000 on 1322 bytes gives regions of 1000 and 322. A split of 0, or one not below
  // the size, gives a single region and a null second pointer.
  uint32_t n = f.split && f.split < bytes ? f.split : bytes;
  // Old contents are overwritten with filler, so bytes the caller fails to write show up in
  // contents().
  f.first.assign(n, 0xEE);
  f.second.assign(bytes - n, 0xEE);
  *p1 = f.first.data();
  *n1 = n;
  *p2 = f.second.empty() ? nullptr : f.second.data();
  *n2 = DWORD(f.second.size());
  return DS_OK;
}
HRESULT WINAPI b_play(IDirectSoundBuffer* b, DWORD reserved, DWORD priority, DWORD flags) {
  FakeBuffer& f = *self(b);
  if (fake->play.hit() || reserved || priority) return DSERR_INVALIDCALL;
  ++f.plays;
  f.play_flags = flags;
  // The playing bit stays until Stop or the test clears it; no time passes in the fake.
  f.status |= DSBSTATUS_PLAYING;
  if (flags & DSBPLAY_LOOPING) f.status |= DSBSTATUS_LOOPING;
  return DS_OK;
}
HRESULT WINAPI b_set_position(IDirectSoundBuffer* b, DWORD position) {
  // Only a move to the start counts as a rewind; other positions succeed unrecorded.
  if (position == 0) ++self(b)->rewinds;
  return DS_OK;
}
HRESULT WINAPI b_set_frequency(IDirectSoundBuffer* b, DWORD f) {
  // Every value is kept in call order, not just the last one.
  self(b)->frequencies.push_back(f);
  return DS_OK;
}
HRESULT WINAPI b_set_pan(IDirectSoundBuffer* b, LONG p) {
  self(b)->pans.push_back(p);
  return DS_OK;
}
HRESULT WINAPI b_set_volume(IDirectSoundBuffer* b, LONG v) {
  self(b)->volumes.push_back(v);
  return DS_OK;
}
HRESULT WINAPI b_stop(IDirectSoundBuffer* b) {
  ++self(b)->stops;
  // Stopping leaves the position alone; a rewind is a separate call and is counted separately.
  self(b)->status &= ~DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  return DS_OK;
}
HRESULT WINAPI b_unlock(IDirectSoundBuffer* b, void* p1, DWORD n1, void* p2, DWORD n2) {
  FakeBuffer& f = *self(b);
  ++f.unlocks;
  // Unlocking anything but what Lock handed out loses the copy.
  if (p1 != f.first.data() || n1 != f.first.size() || n2 != f.second.size() || (n2 && p2 != f.second.data()))
    f.first.clear(), f.second.clear();
  return DS_OK;
}
HRESULT WINAPI b_restore(IDirectSoundBuffer* b) {
  FakeBuffer& f = *self(b);
  ++f.restores;
  // A failed restore keeps both the lost bit and the old contents.
  if (fake->restore.hit()) return DSERR_BUFFERLOST;
  f.status &= ~DWORD(DSBSTATUS_BUFFERLOST);
  f.first.assign(f.first.size(), 0);  // a restored buffer holds silence
  f.second.assign(f.second.size(), 0);
  return DS_OK;
}

// Slots are filled by name and the rest stay null, so calling a method the fake does not provide
// goes through a null pointer.
IDirectSoundBufferVtbl buffer_vtbl = [] {
  IDirectSoundBufferVtbl v = {};
  v.QueryInterface = b_query;
  v.AddRef = b_addref;
  v.Release = b_release;
  v.GetStatus = b_status;
  v.Lock = b_lock;
  v.Play = b_play;
  v.SetCurrentPosition = b_set_position;
  v.SetFrequency = b_set_frequency;
  v.SetPan = b_set_pan;
  v.SetVolume = b_set_volume;
  v.Stop = b_stop;
  v.Unlock = b_unlock;
  v.Restore = b_restore;
  return v;
}();

// IDirectSound
ULONG WINAPI d_addref(IDirectSound*) { return ++fake->device.refs; }
ULONG WINAPI d_release(IDirectSound*) {
  if (--fake->device.refs == 0) {
    int alive = 0;
    // Taken at the moment the last device reference goes, so a test can tell whether buffers
    // outlived the device.
    for (const FakeBuffer& b : fake->buffers) alive += b.refs > 0;
    fake->buffers_alive_at_device_release = alive;
  }
  return fake->device.refs;
}
HRESULT WINAPI d_create_buffer(IDirectSound*, const DSBUFFERDESC* desc, IDirectSoundBuffer** out, IUnknown* outer) {
  *out = nullptr;
  if (fake->create_buffer.hit() || outer) return DSERR_INVALIDPARAM;
  FakeBuffer& b = new_buffer();
  b.com.lpVtbl = &buffer_vtbl;
  // Copies as many bytes as the fake's own descriptor has. The format pointer is copied as a
  // pointer, so it still refers to the caller's memory.
  std::memcpy(&b.desc, desc, sizeof b.desc);
  *out = &b.com;
  return DS_OK;
}
HRESULT WINAPI d_duplicate(IDirectSound*, IDirectSoundBuffer* source, IDirectSoundBuffer** out) {
  *out = nullptr;
  if (fake->duplicate.hit() || !source) return DSERR_INVALIDPARAM;
  FakeBuffer& b = new_buffer();
  FakeBuffer& from = *self(source);
  b.com.lpVtbl = &buffer_vtbl;
  b.desc = from.desc;
  // The duplicate gets its own copy of the bytes, so filling the source later does not change it.
  b.first = from.first;
  b.second = from.second;
  b.duplicate_of = &from;
  *out = &b.com;
  return DS_OK;
}
HRESULT WINAPI d_cooperative(IDirectSound*, HWND window, DWORD level) {
  // Recorded before the failure check, so the arguments can be examined even when the call fails.
  fake->device.window = window;
  fake->device.level = level;
  return fake->cooperative.hit() ? DSERR_INVALIDPARAM : DS_OK;
}

IDirectSoundVtbl device_vtbl = [] {
  IDirectSoundVtbl v = {};
  v.AddRef = d_addref;
  v.Release = d_release;
  v.CreateSoundBuffer = d_create_buffer;
  v.DuplicateSoundBuffer = d_duplicate;
  v.SetCooperativeLevel = d_cooperative;
  return v;
}();

// Platform
HRESULT WINAPI p_direct_sound_create(const GUID* guid, IDirectSound** out, IUnknown* outer) {
  fake->create_device_guid = guid;
  fake->create_device_outer = outer;
  if (fake->create_device.hit()) {
    *out = reinterpret_cast<IDirectSound*>(0xBAD);  // must not be kept
    return DSERR_NODRIVER;
  }
  // Set to one, not incremented: each successful creation starts the single device afresh.
  fake->device.refs = 1;
  *out = &fake->device.com;
  return DS_OK;
}
HWND WINAPI p_active_window() { return fake_window; }
HRSRC WINAPI p_find(HMODULE m, const char* name, const char* type) {
  // Failed lookups count too. Otherwise the real resource of the given module is found.
  ++fake->lookups;
  return fake->find.hit() ? nullptr : FindResourceA(m, name, type);
}
HGLOBAL WINAPI p_load(HMODULE m, HRSRC r) { return fake->load.hit() ? nullptr : LoadResource(m, r); }
void* WINAPI p_lock(HGLOBAL g) { return fake->lock_resource.hit() ? nullptr : LockResource(g); }
HLOCAL WINAPI p_alloc(UINT flags, SIZE_T bytes) {
  ++fake->allocs;
  fake->alloc_flags = flags;
  fake->alloc_bytes = bytes;
  if (fake->alloc.hit()) return nullptr;
  HLOCAL block = LocalAlloc(flags, bytes);
  // Blocks handed out and not yet freed; live_references() counts them and the destructor frees
  // what is left.
  fake->blocks.insert(block);
  return block;
}
HLOCAL WINAPI p_free(HLOCAL block) {
  ++fake->frees;
  // Erasing also catches a second free of the same block, because the first one removed it from
  // the set.
  if (fake->blocks.erase(block) != 1) return block;  // not ours: fail as Windows does
  return LocalFree(block);
}

}  // namespace

// The table is copied before the body overwrites it; the destructor needs that copy to restore the
// real functions.
FakeSound::FakeSound() : saved_(sound_platform) {
  device.com.lpVtbl = &device_vtbl;
  fake = this;
  sound_platform.direct_sound_create = p_direct_sound_create;
  sound_platform.get_active_window = p_active_window;
  sound_platform.find_resource = p_find;
  sound_platform.load_resource = p_load;
  sound_platform.lock_resource = p_lock;
  sound_platform.local_alloc = p_alloc;
  sound_platform.local_free = p_free;
}

FakeSound::~FakeSound() {
  // Frees what a failed test left behind, so one leak does not carry into later tests.
  for (void* block : blocks) LocalFree(block);
  sound_platform = saved_;
  fake = nullptr;
}

// A pointer to member has no printable form, so names are found by comparing against this list; a
// fault missing from it gives "unnamed".
std::string fault_name(Fault FakeSound::*fault) {
  static const std::pair<Fault FakeSound::*, const char*> names[] = {
      {&FakeSound::create_device, "create_device"}, {&FakeSound::cooperative, "cooperative"},
      {&FakeSound::create_buffer, "create_buffer"}, {&FakeSound::duplicate, "duplicate"},
      {&FakeSound::lock, "lock"},                   {&FakeSound::restore, "restore"},
      {&FakeSound::play, "play"},                   {&FakeSound::status, "status"},
      {&FakeSound::query, "query"},                 {&FakeSound::alloc, "alloc"},
      {&FakeSound::find, "find"},                   {&FakeSound::load, "load"},
      {&FakeSound::lock_resource, "lock_resource"},
  };
  for (auto [f, name] : names)
    if (f == fault) return name;
  return "unnamed";
}

// Sums device references, unfreed blocks and buffer references. A loaded one-buffer set adds two,
// its block and its buffer; zero means that everything was given back.
int FakeSound::live_references() const {
  int n = device.refs + int(blocks.size());
  for (const FakeBuffer& b : buffers) n += b.refs;
  return n;
}

}  // namespace sound_test
