// A DirectSound device and buffers written for the tests, and fakes for the
// library's platform table. One FakeSound is live per test; every object
// counts its references and every call can be made to fail.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "sound_platform.h"

namespace sound_test {

// Fails `count` calls from the `from`-th on (1-based); from 0: never.
struct Fault {
  int from = 0;
  int count = 1 << 30;
  int calls = 0;
  bool hit() { return ++calls, from && calls >= from && calls - from < count; }
};

struct FakeBuffer {
  IDirectSoundBuffer com;  // first, so the library sees a COM object
  int id = 0;              // order of making, from 0
  int refs = 1;
  DWORD status = 0;        // settable: DSBSTATUS_PLAYING, DSBSTATUS_BUFFERLOST
  FakeBuffer* duplicate_of = nullptr;
  DSBUFFERDESC1 desc = {};
  // Lock hands out [0, split) of `first` and the rest in `second`; split 0
  // means one region.
  uint32_t split = 0;
  std::vector<uint8_t> first, second;
  int plays = 0, stops = 0, rewinds = 0, restores = 0, locks = 0, unlocks = 0;
  DWORD play_flags = 0;
  std::vector<LONG> volumes, pans;
  std::vector<DWORD> frequencies;
  // What the buffer holds: both regions, in order.
  std::vector<uint8_t> contents() const;
};

struct FakeDevice {
  IDirectSound com;
  int refs = 0;
  HWND window = nullptr;
  DWORD level = 0;
};

struct FakeSound {
  FakeDevice device;
  std::deque<FakeBuffer> buffers;  // every buffer made; addresses stay put
  std::set<void*> blocks;          // live LocalAlloc blocks
  UINT alloc_flags = 0;
  SIZE_T alloc_bytes = 0;
  int allocs = 0, frees = 0, lookups = 0;
  // Buffers still referenced when the device's last reference went.
  int buffers_alive_at_device_release = -1;
  const GUID* create_device_guid = reinterpret_cast<const GUID*>(1);
  IUnknown* create_device_outer = reinterpret_cast<IUnknown*>(1);
  uint32_t split = 0;  // given to every new buffer

  Fault create_device, cooperative, create_buffer, duplicate, lock, restore, play, status, query, alloc, find, load,
      lock_resource;

  // Installs the fakes in sound_platform (resources stay real, counted).
  FakeSound();
  ~FakeSound();
  FakeBuffer& buffer(int id) { return buffers.at(id); }
  static FakeBuffer* of(IDirectSoundBuffer* b) { return reinterpret_cast<FakeBuffer*>(b); }
  // References held on any buffer or the device, and blocks not freed.
  int live_references() const;

 private:
  SOUND_PLATFORM saved_;
};

extern FakeSound* fake;

// Names a fault slot, for test names and failure messages.
std::string fault_name(Fault FakeSound::*fault);
inline void PrintTo(Fault FakeSound::*fault, std::ostream* os) { *os << fault_name(fault); }
struct FaultName {
  template <typename Info>
  std::string operator()(const Info& info) const { return fault_name(info.param); }
};
inline const HWND fake_window = reinterpret_cast<HWND>(0x5150);

}  // namespace sound_test
