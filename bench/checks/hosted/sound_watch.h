// What a hosted module does with sound, seen from beside the host: it is
// given the stand-in device (sound_stand_in.h) in place of DirectSound, and
// every resource it looks up while it holds a device is a sound it means to
// play, which must exist and be a WAV the sound library plays. What is
// wrong is a host fault, so every command that drives the module says it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "checks/hosted/flood_rate.h"
#include "checks/hosted/sound_stand_in.h"
#include "host/host.h"

namespace bench {

constexpr size_t MAX_SOUND_ACTIONS = 4096;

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
  // What it played and stopped from action number `seen` on, in order,
  // and `seen` moved past them; each reader keeps its own count. Only the
  // last MAX_SOUND_ACTIONS are kept.
  std::vector<SoundAction> actions_since(uint64_t& seen) const;

  // For the hooks.
  host::Host* host() { return host_; }
  SoundStandIn& stand_in() { return stand_in_; }
  // `where` is the name as the module passed it, its record's address.
  void looked_up(void* module, const void* where, const std::string& name, void* found);

 private:
  std::string buffer_made(const void* format) override;
  void played(const std::string& name, bool looping, bool again) override;
  // After each routine: a kill must have released what the module made.
  static void after_routine(void* watch, host::CallLabel label);
  // A sound started at update after update with no input between.
  void count_start(const std::string& name);
  void stopped(const std::string& name) override;
  void device_open(bool open) override;
  // A fault when the name looked up at `where` is no sound record but the
  // entry after the last one of a list: the list has no null end.
  bool past_list_end(uint32_t where);
  void note(SoundAction a);

  host::Host* host_ = nullptr;
  SoundStandIn stand_in_;
  bool device_open_ = false;
  std::set<std::string> said_;  // names already a fault
  std::vector<uint32_t> records_;  // the names looked up since the device opened, in order
  struct Loaded {
    std::string name;
    const uint8_t* begin;
    const uint8_t* end;
  };
  std::vector<Loaded> loaded_;  // the sound resources found, where they lie
  struct Streak {
    uint64_t inputs = 0, update = 0;
    int updates = 0;  // in a row, the last of them `update`
  };
  std::map<std::string, Streak> streaks_;
  std::set<std::string> flooded_;  // sounds already a flood fault
  std::deque<SoundAction> actions_;
  uint64_t first_action_ = 0;  // the number of actions_[0]
};

}  // namespace bench
