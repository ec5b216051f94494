// What a hosted module does with sound, seen from beside the host: it is
// given the stand-in device (sound_stand_in.h) in place of DirectSound, and
// every resource it looks up while it holds a device is a sound it means to
// play, which must exist and be a WAV the sound library plays. What is
// wrong is a host fault, so every command that drives the module says it.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "checks/hosted/sound_stand_in.h"
#include "host/host.h"

namespace bench {

struct SoundAction {
  std::string resource;  // "" when the played buffer was made from no resource it carries
  enum Kind { play, loop, stop } kind;
};

// One at a time in a process; declared before the host it watches, so that
// it outlives the module's unload, when the module may still release what
// the stand-in made.
class SoundWatch : SoundListener {
 public:
  SoundWatch();
  ~SoundWatch() override;
  SoundWatch(const SoundWatch&) = delete;
  SoundWatch& operator=(const SoundWatch&) = delete;

  // Between the module's load and its install.
  void attach(host::Host& h);
  // What it played and stopped since the last take, in order.
  std::vector<SoundAction> take_actions();

  // For the hooks.
  host::Host* host() { return host_; }
  SoundStandIn& stand_in() { return stand_in_; }
  void looked_up(void* module, const std::string& name, void* found);

 private:
  std::string buffer_made(const void* format) override;
  void played(const std::string& name, bool looping) override;
  void stopped(const std::string& name) override;
  void device_open(bool open) override { device_open_ = open; }

  host::Host* host_ = nullptr;
  SoundStandIn stand_in_;
  bool device_open_ = false;
  std::set<std::string> said_;  // names already a fault
  struct Loaded {
    std::string name;
    const uint8_t* begin;
    const uint8_t* end;
  };
  std::vector<Loaded> loaded_;  // the sound resources found, where they lie
  std::vector<SoundAction> actions_;
};

}  // namespace bench
