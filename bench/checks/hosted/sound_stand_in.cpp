// The stand-in's device, buffers and 3D buffers, as COM objects.
#include "checks/hosted/sound_stand_in.h"

#include <dsound.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "checks/wave_rules.h"

namespace bench {

// Plays the part of DirectSound in memory: create hands out a device, the device makes or
// duplicates buffers, and a buffer gives out a 3D object when queried for one. They share their
// state through Made, which owns every object and keeps the byte and open-device counts. Release
// only lowers counts and lets go of samples; the objects themselves live until the SoundStandIn
// goes. SetCooperativeLevel has to succeed before CreateSoundBuffer can. Making a secondary
// buffer, playing or stopping one, and the first device opening or the last one closing are passed
// on to the SoundListener.
struct StandInDevice;
struct StandInBuffer;
struct StandIn3D;

struct SoundStandIn::Made {
  SoundStandIn* owner;
  std::deque<std::unique_ptr<StandInDevice>> devices;
  std::deque<std::unique_ptr<StandInBuffer>> buffers;
  std::deque<std::unique_ptr<StandIn3D>> buffers_3d;
  // Counted once for each block of samples, however many duplicates share it: CreateSoundBuffer
  // adds, and the release of the last sharer subtracts.
  size_t bytes = 0;  // held by every buffer's samples
  int open_devices = 0;
};

namespace {

bool same(REFIID a, const GUID& b) { return std::memcmp(&a, &b, sizeof b) == 0; }

}  // namespace

// The samples a buffer and its duplicates share.
struct Samples {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> format;
};

// One object with its buffer, as DirectSound's is: each reference to it
// is one to the buffer too.
struct StandIn3D : IDirectSound3DBuffer {
  IUnknown* buffer = nullptr;
  // Starts at zero, unlike a buffer's count, because the QueryInterface that makes the object
  // calls AddRef right after.
  ULONG refs = 0;
  explicit StandIn3D(IUnknown* b) : buffer(b) {}
  // Forwarding to the buffer gives both interfaces the same IUnknown pointer, which is how COM
  // tells that they are one object.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return buffer->QueryInterface(iid, out); }
  ULONG STDMETHODCALLTYPE AddRef() override {
    buffer->AddRef();
    return ++refs;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    if (!refs) return 0;
    // A fresh buffer has count 1, and querying its 3D interface makes it 2. Releasing the buffer
    // pointer first leaves 1, so the samples last until the 3D pointer is released as well.
    buffer->Release();
    return --refs;
  }
  HRESULT STDMETHODCALLTYPE GetAllParameters(LPDS3DBUFFER) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE GetConeAngles(LPDWORD, LPDWORD) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE GetConeOrientation(LPD3DVECTOR) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE GetConeOutsideVolume(LPLONG) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE GetMaxDistance(LPD3DVALUE) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE GetMinDistance(LPD3DVALUE) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE GetMode(LPDWORD) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE GetPosition(LPD3DVECTOR) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE GetVelocity(LPD3DVECTOR) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE SetAllParameters(LPCDS3DBUFFER, DWORD) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE SetConeAngles(DWORD, DWORD, DWORD) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE SetConeOrientation(D3DVALUE, D3DVALUE, D3DVALUE, DWORD) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE SetConeOutsideVolume(LONG, DWORD) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE SetMaxDistance(D3DVALUE, DWORD) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE SetMinDistance(D3DVALUE, DWORD) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE SetMode(DWORD, DWORD) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE SetPosition(D3DVALUE, D3DVALUE, D3DVALUE, DWORD) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE SetVelocity(D3DVALUE, D3DVALUE, D3DVALUE, DWORD) override { return DS_OK; }
};

struct StandInBuffer : IDirectSoundBuffer {
  SoundStandIn::Made* made;
  // Null once the count has reached zero, which is how the other methods recognise a released
  // buffer.
  std::shared_ptr<Samples> samples;
  std::string name;  // the resource it was made from, or ""
  DWORD flags = 0;
  // The reference the maker hands to its caller, so neither CreateSoundBuffer nor
  // DuplicateSoundBuffer calls AddRef.
  ULONG refs = 1;
  bool looping = false;
  LONG volume = 0, pan = 0;
  DWORD frequency = 0;
  StandIn3D* three_d = nullptr;

  StandInBuffer(SoundStandIn::Made* m, std::shared_ptr<Samples> s, std::string n, DWORD f)
      : made(m), samples(std::move(s)), name(std::move(n)), flags(f) {}
  SoundListener& listener();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (same(iid, IID_IUnknown) || same(iid, IID_IDirectSoundBuffer)) {
      *out = static_cast<IDirectSoundBuffer*>(this);
      AddRef();
      return S_OK;
    }
    if (same(iid, IID_IDirectSound3DBuffer) && (flags & DSBCAPS_CTRL3D)) {
      if (!three_d) three_d = made->buffers_3d.emplace_back(std::make_unique<StandIn3D>(this)).get();
      three_d->AddRef();  // and so its buffer
      *out = static_cast<IDirectSound3DBuffer*>(three_d);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    if (!refs) return 0;
    if (--refs == 0) {
      // Only the last sharer gives the bytes back. With a 1000-byte buffer and one duplicate, the
      // first to go sees a use count of 2 and subtracts 0; the second sees 1 and subtracts 1000.
      // This has to come before the reset, which drops the use count.
      made->bytes -= samples.use_count() == 1 ? samples->bytes.size() : 0;
      samples.reset();
    }
    return refs;
  }
  HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS caps) override {
    if (!caps || caps->dwSize < sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
    caps->dwFlags = flags;
    caps->dwBufferBytes = samples ? DWORD(samples->bytes.size()) : 0;
    caps->dwUnlockTransferRate = caps->dwPlayCpuOverhead = 0;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD play, LPDWORD write) override {
    if (play) *play = 0;
    if (write) *write = 0;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX to, DWORD room, LPDWORD written) override {
    if (!samples) return DSERR_INVALIDPARAM;
    DWORD n = DWORD(samples->format.size());
    if (to) std::memcpy(to, samples->format.data(), std::min(n, room));
    if (written) *written = to ? std::min(n, room) : n;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetVolume(LPLONG v) override { return v ? (*v = volume, DS_OK) : DSERR_INVALIDPARAM; }
  HRESULT STDMETHODCALLTYPE GetPan(LPLONG v) override { return v ? (*v = pan, DS_OK) : DSERR_INVALIDPARAM; }
  HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD v) override {
    return v ? (*v = frequency, DS_OK) : DSERR_INVALIDPARAM;
  }
  // A sound that is not looped is over at once: the stand-in keeps no
  // clock, so a run replays alike however fast the machine is.
  HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD status) override {
    if (!status) return DSERR_INVALIDPARAM;
    *status = looping ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return DSERR_ALREADYINITIALIZED; }
  HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, LPVOID* first, LPDWORD first_bytes, LPVOID* second,
                                 LPDWORD second_bytes, DWORD lock_flags) override {
    if (!samples || !first || !first_bytes) return DSERR_INVALIDPARAM;
    DWORD size = DWORD(samples->bytes.size());
    if (lock_flags & DSBLOCK_ENTIREBUFFER) offset = 0, bytes = size;
    // An empty buffer, such as a primary one, fails here for every offset, and the subtraction
    // below cannot wrap.
    if (offset >= size || bytes > size || bytes == 0) return DSERR_INVALIDPARAM;
    // The buffer is circular, so a range past its end goes on from the start. With 1000 bytes,
    // offset 900 and length 300, the first part is 100 bytes from 900 and the second 200 bytes
    // from 0.
    DWORD head = std::min(bytes, size - offset);
    *first = samples->bytes.data() + offset;
    *first_bytes = head;
    if (second) *second = head < bytes ? samples->bytes.data() : nullptr;
    if (second_bytes) *second_bytes = bytes - head;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE Play(DWORD, DWORD, DWORD play_flags) override {
    if (!samples) return DSERR_INVALIDPARAM;
    // Has to be read before `looping` is overwritten: it is true only when a looped play meets a
    // loop already under way.
    bool again = looping && (play_flags & DSBPLAY_LOOPING);
    looping = play_flags & DSBPLAY_LOOPING;
    listener().played(name, looping, again);
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD at) override {
    return samples && at < samples->bytes.size() ? DS_OK : DSERR_INVALIDPARAM;
  }
  HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX) override {
    return flags & DSBCAPS_PRIMARYBUFFER ? DS_OK : DSERR_INVALIDCALL;
  }
  HRESULT STDMETHODCALLTYPE SetVolume(LONG v) override {
    if (!(flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (v < DSBVOLUME_MIN || v > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    volume = v;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPan(LONG v) override {
    if (!(flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (v < DSBPAN_LEFT || v > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    pan = v;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFrequency(DWORD v) override {
    if (!(flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    // Zero is let through although it is outside the range: in DirectSound it is
    // DSBFREQUENCY_ORIGINAL, the rate of the buffer's own format.
    if (v && (v < MIN_SOUND_RATE || v > MAX_SOUND_RATE)) return DSERR_INVALIDPARAM;
    frequency = v;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    // Cleared so that the next looped Play counts as a new start, not as `again`. The listener
    // hears of the stop even when nothing was looping.
    looping = false;
    listener().stopped(name);
    return DS_OK;
  }
  // Nothing to copy back, since Lock gave out pointers into the samples themselves.
  HRESULT STDMETHODCALLTYPE Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE Restore() override { return DS_OK; }
};

struct StandInDevice : IDirectSound {
  SoundStandIn::Made* made;
  SoundListener* listener;
  ULONG refs = 1;
  bool level_set = false;
  StandInDevice(SoundStandIn::Made* m, SoundListener* l) : made(m), listener(l) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!same(iid, IID_IUnknown) && !same(iid, IID_IDirectSound)) return E_NOINTERFACE;
    *out = static_cast<IDirectSound*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    if (!refs) return 0;
    // The second decrement runs only when this device's count reaches zero, so further references
    // to one device do not disturb the number of open ones.
    if (--refs == 0 && --made->open_devices == 0) listener->device_open(false);
    return refs;
  }
  HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC desc, LPLPDIRECTSOUNDBUFFER out,
                                              IUnknown* outer) override {
    if (!desc || !out || outer) return outer ? DSERR_NOAGGREGATION : DSERR_INVALIDPARAM;
    *out = nullptr;
    if (desc->dwSize != sizeof(DSBUFFERDESC1) && desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    if (!level_set) return DSERR_UNINITIALIZED;
    // For a primary buffer this stays empty but not null, since null would mark the buffer as
    // released.
    auto samples = std::make_shared<Samples>();
    std::string name;
    if (!(desc->dwFlags & DSBCAPS_PRIMARYBUFFER)) {
      if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
      const auto* f = reinterpret_cast<const uint8_t*>(desc->lpwfxFormat);
      // Past 16 bytes a format says how much more it has.
      uint32_t format_bytes = 16 + (desc->lpwfxFormat->wFormatTag != WAVE_FORMAT_PCM ? desc->lpwfxFormat->cbSize + 2 : 0);
      // For PCM the length is 16; for another tag it is 18 plus cbSize, so a cbSize of 32 gives
      // 50. This check and the next come before anything is stored or counted, so a refused
      // request leaves the total as it was.
      if (!sound_format_fault(f, format_bytes, desc->dwBufferBytes).empty()) return DSERR_BADFORMAT;
      if (made->bytes + desc->dwBufferBytes > MAX_STAND_IN_BYTES) return DSERR_OUTOFMEMORY;
      samples->bytes.assign(desc->dwBufferBytes, 0);
      samples->format.assign(f, f + format_bytes);
      made->bytes += desc->dwBufferBytes;
      // The caller's own pointer is passed, not the copy in `samples`, because the listener names
      // the buffer by where the format lies.
      name = listener->buffer_made(desc->lpwfxFormat);
    }
    *out = made->buffers.emplace_back(std::make_unique<StandInBuffer>(made, std::move(samples), std::move(name), desc->dwFlags)).get();
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCaps(LPDSCAPS caps) override {
    if (!caps || caps->dwSize < sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    DWORD size = caps->dwSize;
    std::memset(caps, 0, size);
    caps->dwSize = size;
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
    caps->dwMinSecondarySampleRate = MIN_SOUND_RATE;
    caps->dwMaxSecondarySampleRate = MAX_SOUND_RATE;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPLPDIRECTSOUNDBUFFER out) override {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    // Only a buffer of this device, still held, can be duplicated.
    StandInBuffer* from = nullptr;
    // Comparing addresses avoids dereferencing `original`, which may be null or point to an object
    // not made here.
    for (const auto& b : made->buffers)
      if (static_cast<IDirectSoundBuffer*>(b.get()) == original) from = b.get();
    // A released buffer has no samples to share. The new buffer adds nothing to the byte total, as
    // it points to the same samples, but it loops and is adjusted on its own.
    if (!from || !from->samples || (from->flags & DSBCAPS_PRIMARYBUFFER)) return DSERR_INVALIDPARAM;
    *out = made->buffers.emplace_back(std::make_unique<StandInBuffer>(made, from->samples, from->name, from->flags)).get();
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND, DWORD level) override {
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    level_set = true;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE Compact() override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LPDWORD config) override {
    return config ? (*config = DSSPEAKER_STEREO, DS_OK) : DSERR_INVALIDPARAM;
  }
  HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE Initialize(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }
};

SoundListener& StandInBuffer::listener() { return made->owner->listener(); }

SoundStandIn::SoundStandIn(SoundListener& listener) : listener_(listener), made_(std::make_unique<Made>()) {
  made_->owner = this;
}
// Defined here because destroying the unique_ptr needs the complete type of Made, which the header
// only declares.
SoundStandIn::~SoundStandIn() = default;

SoundStandIn::Held SoundStandIn::held() const {
  Held h;
  // Released objects stay in the deques, so the reference counts have to tell. 3D objects need no
  // count of their own, since each reference to one is held on its buffer too.
  for (const auto& d : made_->devices) h.devices += d->refs != 0;
  for (const auto& b : made_->buffers) h.buffers += b->refs != 0;
  return h;
}

HRESULT SoundStandIn::create(const GUID*, void** out, IUnknown* outer) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  *out = static_cast<IDirectSound*>(made_->devices.emplace_back(std::make_unique<StandInDevice>(made_.get(), &listener_)).get());
  // The old value is tested: the first device takes the count from 0 to 1 and is announced, while
  // a second one takes it from 1 to 2 unannounced.
  if (made_->open_devices++ == 0) listener_.device_open(true);
  return DS_OK;
}

}  // namespace bench
