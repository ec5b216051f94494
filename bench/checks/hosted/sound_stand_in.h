// A silent DirectSound device that the bench hands a hosted module in place
// of the machine's: it opens wherever the bench runs (a sandbox has no sound
// card, and a real device may not open under load), takes only what
// DirectSound takes, and tells its owner what the module makes and plays.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace bench {

class SoundStandIn;

// What the stand-in tells its owner.
struct SoundListener {
  virtual ~SoundListener() = default;
  // A buffer is made from a format that lies at `format`: the owner names
  // it (the resource the format lies in), or "" when it cannot.
  virtual std::string buffer_made(const void* format) = 0;
  // `again`: a looped buffer that was looping already, which goes on as it was.
  virtual void played(const std::string& name, bool looping, bool again) = 0;
  virtual void stopped(const std::string& name) = 0;
  virtual void device_open(bool open) = 0;
};

// Every object the stand-in makes stays in memory as long as it does: a
// module may still call one while it unloads, after its last release.
class SoundStandIn {
 public:
  explicit SoundStandIn(SoundListener& listener);
  ~SoundStandIn();
  SoundStandIn(const SoundStandIn&) = delete;
  SoundStandIn& operator=(const SoundStandIn&) = delete;

  // DirectSoundCreate's own work, for the one hook that calls it.
  HRESULT create(const GUID* device, void** out, IUnknown* outer);

  struct Made;
  SoundListener& listener() { return listener_; }
  // The devices and buffers made that are not yet released.
  struct Held {
    size_t devices = 0, buffers = 0;
  };
  Held held() const;

 private:
  SoundListener& listener_;
  std::unique_ptr<Made> made_;
};

// The most the stand-in's buffers hold between them.
constexpr size_t MAX_STAND_IN_BYTES = size_t(64) << 20;

}  // namespace bench
