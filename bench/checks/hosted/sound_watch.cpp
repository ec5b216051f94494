// The hooks that hand the module the stand-in device and see its resource
// lookups, and the faults they find.
#include "checks/hosted/sound_watch.h"

#include <dsound.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "checks/hosted/import_patch.h"
#include "checks/wave_rules.h"
#include "host/fault_words.h"
#include "modfile/module_memory.h"
#include "modfile/words.h"

namespace bench {
namespace {

// Redirects a module's calls to DirectSoundCreate, FindResource and GetProcAddress to hooks, and
// turns what they see into host faults. attach stores the real functions and the current watch in
// globals, since a hook gets no context argument, then patches the module's slots. A named RCDATA
// lookup reaches looked_up, which checks the sound and remembers where its bytes lie; buffer_made
// later finds a buffer's name from the address of its format. Plays and stops go under that name
// into a bounded log, new starts also into the flood count, and after_routine looks for objects
// still held once a kill returns.
SoundWatch* g_watch = nullptr;
void* g_real_find_a = nullptr;
void* g_real_find_w = nullptr;
void* g_real_get_proc = nullptr;

HRESULT WINAPI hook_create(LPCGUID device, LPDIRECTSOUND* out, LPUNKNOWN outer) {
  if (!g_watch) return DSERR_NODRIVER;
  return g_watch->stand_in().create(device, reinterpret_cast<void**>(out), outer);
}

// Looked up anew at each call, because dsound.dll may be loaded only after attach has run;
// GetModuleHandleA does not load it.
void* real_create() {
  HMODULE dsound = GetModuleHandleA("dsound.dll");
  return dsound ? reinterpret_cast<void*>(GetProcAddress(dsound, "DirectSoundCreate")) : nullptr;
}

HRSRC WINAPI hook_find_a(HMODULE module, LPCSTR name, LPCSTR type) {
  HRSRC found = reinterpret_cast<decltype(&FindResourceA)>(g_real_find_a)(module, name, type);
  // The real lookup read the name, so it is readable up to its end.
  if (g_watch && type == RT_RCDATA && !IS_INTRESOURCE(name))
    g_watch->looked_up(module, name, std::string(name, strnlen(name, modfile::MAX_NAME_BYTES)), found);
  return found;
}

HRSRC WINAPI hook_find_w(HMODULE module, LPCWSTR name, LPCWSTR type) {
  HRSRC found = reinterpret_cast<decltype(&FindResourceW)>(g_real_find_w)(module, name, type);
  // RT_RCDATA is resource type 10, written out here because the macro's character type follows the
  // UNICODE setting. Characters beyond ASCII become '?' in the text, while the address passed on
  // is that of the wide name.
  if (g_watch && type == MAKEINTRESOURCEW(10) && !IS_INTRESOURCE(name)) {
    std::string text;
    for (size_t i = 0; name[i] && i < modfile::MAX_NAME_BYTES; ++i) text += name[i] < 0x80 ? char(name[i]) : '?';
    g_watch->looked_up(module, name, text, found);
  }
  return found;
}

FARPROC WINAPI hook_get_proc(HMODULE module, LPCSTR name) {
  FARPROC found = reinterpret_cast<decltype(&GetProcAddress)>(g_real_get_proc)(module, name);
  void* create = real_create();
  // Catches a module that fetches DirectSoundCreate at run time instead of importing it. Comparing
  // the result and not the name also covers a lookup by ordinal.
  if (g_watch && found && reinterpret_cast<void*>(found) == create)
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(hook_create));
  return found;
}

// Every slot of the module that holds `real`, in its import table or
// copied from it, made to hold `hook`.
void redirect(void* module, void* real, void* hook) {
  if (!real) return;
  each_import_slot(module, real, [&](void** slot) { write_slot(slot, hook); });
  each_data_pointer(module, real, [&](void** slot) { write_slot(slot, hook); });
}

// Edit distance that ignores case, kept in one row of the usual table: after round i, row[j] is
// the cost of turning the first i characters of `a` into the first j of `b`. "beep" against
// "Beeps" gives 1.
size_t distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      bool differ = std::toupper(uint8_t(a[i - 1])) != std::toupper(uint8_t(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + differ});
      diagonal = up;
    }
  }
  return row[b.size()];
}

BOOL CALLBACK add_name(HMODULE, LPCSTR, LPSTR name, LONG_PTR names) {
  if (!IS_INTRESOURCE(name)) reinterpret_cast<std::vector<std::string>*>(names)->push_back(name);
  return TRUE;
}

}  // namespace

SoundWatch::SoundWatch() : stand_in_(*this) {}

SoundWatch::~SoundWatch() {
  if (g_watch == this) g_watch = nullptr;
}

void SoundWatch::attach(host::Host& h) {
  host_ = &h;
  g_watch = this;
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  g_real_find_a = reinterpret_cast<void*>(GetProcAddress(kernel, "FindResourceA"));
  g_real_find_w = reinterpret_cast<void*>(GetProcAddress(kernel, "FindResourceW"));
  g_real_get_proc = reinterpret_cast<void*>(GetProcAddress(kernel, "GetProcAddress"));
  void* module = h.module_handle();
  redirect(module, g_real_find_a, reinterpret_cast<void*>(hook_find_a));
  redirect(module, g_real_find_w, reinterpret_cast<void*>(hook_find_w));
  redirect(module, g_real_get_proc, reinterpret_cast<void*>(hook_get_proc));
  // Does nothing when dsound.dll is not yet loaded; hook_get_proc then covers a later run-time
  // lookup.
  redirect(module, real_create(), reinterpret_cast<void*>(hook_create));
  h.watch_routines(after_routine, this);
}

void SoundWatch::after_routine(void* watch, host::CallLabel label) {
  auto* w = static_cast<SoundWatch*>(watch);
  bool kill = label.routine == host::Routine::kill ||
              (label.routine == host::Routine::service && label.number == host::SERVICE_RELEASE);
  if (!kill || !w->host_) return;
  SoundStandIn::Held held = w->stand_in_.held();
  if (!held.devices && !held.buffers) return;
  auto count = [](size_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); };
  std::string what = held.devices && held.buffers ? count(held.devices, "sound device") + " and " + count(held.buffers, "sound buffer")
                     : held.devices             ? count(held.devices, "sound device")
                                                : count(held.buffers, "sound buffer");
  w->host_->add_fault(host::FaultKind::held_after_kill,
                      host::label_text(label) + " returned with " + what + " of the module's still held: a host kills the "
                      "gauge at every closing of its panel, so each reopening leaks them; release them in kill "
                      "(sound_release)");
}

void SoundWatch::count_start(const std::string& name) {
  if (!host_) return;
  uint64_t update = host_->updates_begun(), inputs = host_->inputs();
  Streak& s = streaks_[name];
  // With starts at updates 10, 11 and 12 the streak grows to 3; another start at 12 leaves it, and
  // the next at 14 begins again at 1, as does a changed input count.
  if (s.updates == 0 || s.inputs != inputs || update > s.update + 1)
    s = {inputs, update, 1};
  else if (update == s.update + 1)
    s.update = update, ++s.updates;
  if (s.updates != FLOOD_UPDATES || !flooded_.insert(name).second) return;
  std::string shown = name.empty() ? std::string("a sound from no resource") : "sound " + host::shown_text(name);
  host_->add_fault(host::FaultKind::sound_flood,
                   "the module started " + shown + " at each of " + std::to_string(FLOOD_UPDATES) +
                   " updates in a row with no input between them: " + std::to_string(HOST_UPDATES_A_SECOND) +
                   " times a second at a host's " + std::to_string(HOST_UPDATES_A_SECOND) +
                   " updates a second, a flood; start it when what it tells begins, not at every update");
}

std::vector<SoundAction> SoundWatch::actions_since(uint64_t& seen) const {
  std::vector<SoundAction> out;
  // Actions dropped from the front are skipped. With first_action_ at 100, five actions kept and
  // `seen` at 98, this returns numbers 100 to 104 and sets `seen` to 105.
  for (uint64_t n = std::max(seen, first_action_); n < first_action_ + actions_.size(); ++n)
    out.push_back(actions_[n - first_action_]);
  seen = first_action_ + actions_.size();
  return out;
}

void SoundWatch::device_open(bool open) {
  device_open_ = open;
  // past_list_end takes the last record as the neighbour of the next one looked up, so those of an
  // earlier device session must not linger.
  if (open) records_.clear();
}

// The bytes a sound record takes (gsound.h's SOUND_RECORD): its name, then
// the buffer set the library writes at init.
constexpr uint32_t SOUND_RECORD_BYTES = 36;

bool SoundWatch::past_list_end(uint32_t where) {
  const host::Host& h = *host_;
  uint32_t base = modfile::word(h.module_handle());
  const modfile::PeSection* s = h.inside(where, SOUND_RECORD_BYTES) ? h.file().section_at(where - base) : nullptr;
  // A record lies in writable data, so such an address is taken for one. Without an earlier lookup
  // there is no neighbour to search for.
  if ((s && s->writable()) || records_.empty()) return false;
  // The list: a word that holds `where` right after one that holds the
  // record looked up before it.
  uint32_t prev = records_.back(), entry = 0;
  // Only the sections the module may read: a list lies in data.
  constexpr uint32_t READABLE = 0x40000000;
  for (const modfile::PeSection& sec : h.file().sections) {
    if (!(sec.characteristics & READABLE)) continue;
    uint32_t end = base + sec.virtual_address + sec.virtual_size;
    // Starts one word into the section so that the word before can be read too, and stops at the
    // first match. If a list holds A, B and X, and A and B were looked up before X, the match is
    // X's slot, with B just in front of it.
    for (uint32_t a = base + sec.virtual_address + 4; !entry && a + 4 <= end; a += 4)
      if (h.inside(a - 4, 8) && *reinterpret_cast<const uint32_t*>(uintptr_t(a)) == where &&
          *reinterpret_cast<const uint32_t*>(uintptr_t(a - 4)) == prev)
        entry = a;
  }
  if (!entry) return false;
  uint32_t first = entry - 4;
  // Steps back while the word in front is a record already looked up, so `first` ends at the
  // earliest of them. In the list A, B, X it moves from B to A, and the distance to `entry` gives
  // 2 records.
  while (h.inside(first - 4, 4) &&
         std::count(records_.begin(), records_.end(), *reinterpret_cast<const uint32_t*>(uintptr_t(first - 4))))
    first -= 4;
  bool ended = false;
  std::string text = h.inside(where, 1) ? h.text_at(reinterpret_cast<const char*>(uintptr_t(where)), &ended) : "";
  std::string holds = modfile::hex(where) + (ended && !text.empty() && !host::has_control_byte(text)
                                                 ? " (the text \"" + host::shown_text(text) + "\")"
                                                 : "");
  host_->add_fault(host::FaultKind::sound_list_unended,
                   "the sound library walked the sound list at " + modfile::hex(first) + " past its end: after " +
                       std::to_string((entry - first) / 4) + " record(s), entry " + std::to_string((entry - first) / 4) +
                       " holds " + holds + ", which is no sound record (a record lies in writable data, where the "
                       "library writes its buffer set): end the list with a null, {&record, ..., nullptr}");
  return true;
}

void SoundWatch::looked_up(void* module, const void* where, const std::string& name, void* found) {
  // A lookup while the module holds no device is not of a sound.
  if (!device_open_ || !host_) return;
  if (module == host_->module_handle()) {
    uint32_t at = modfile::word(where);
    // The key begins with a control byte to keep it apart from printable sound names in the same
    // set; once it is there, the section scan is skipped.
    bool past = said_.count("\1list") == 0 && past_list_end(at);
    // Added only after the check, which reads the last element as the record before this one.
    records_.push_back(at);
    if (past) {
      said_.insert("\1list");
      return;
    }
  }
  std::string shown = host::shown_text(name);
  // One fault at most per name, whatever its kind, so the order of the tests below matters: a
  // lookup under a foreign handle is told as that and not as a missing resource.
  auto once = [&](host::FaultKind kind, const std::string& what) {
    if (said_.insert(name).second) host_->add_fault(kind, what);
  };
  HMODULE own = static_cast<HMODULE>(host_->module_handle());
  if (host::has_control_byte(name))
    return once(host::FaultKind::sound_lookup, "the module looks up the sound \"" + shown + "\", whose name holds a control byte: a resource's "
                "name is printable text");
  if (module != own)
    return once(host::FaultKind::sound_lookup, "the module looked up the sound " + shown + " under the module handle " + modfile::hex(modfile::word(module)) +
                ", not its own (" + modfile::hex(modfile::word(own)) + "): a module finds its resources under the handle its install "
                "routine is given" + (host_->version_800() ? std::string(", which a version-800 gauge takes from the framework's this_module()") : ""));
  if (!found) {
    std::vector<std::string> carried;
    EnumResourceNamesA(own, RT_RCDATA, add_name, reinterpret_cast<LONG_PTR>(&carried));
    std::string nearest;
    for (const std::string& c : carried)
      if (nearest.empty() || distance(c, name) < distance(nearest, name)) nearest = c;
    return once(host::FaultKind::sound_missing, "the module looks up the sound " + shown + ", but it carries no RCDATA resource of that name" +
                (nearest.empty() ? std::string(" (it carries none at all)")
                                 : "; the nearest it has is " + host::shown_text(nearest)) +
                ": give the sound and its resource one name");
  }
  HRSRC resource = static_cast<HRSRC>(found);
  HGLOBAL data = LoadResource(own, resource);
  const auto* bytes = static_cast<const uint8_t*>(data ? LockResource(data) : nullptr);
  DWORD size = SizeofResource(own, resource);
  if (!bytes) return once(host::FaultKind::sound_unplayable, "resource " + shown + " is found but cannot be loaded");
  if (std::string fault = wave_fault(bytes, size); !fault.empty()) return once(host::FaultKind::sound_unplayable, "resource " + shown + " " + fault);
  // Resource data stays mapped while the module is loaded, so its address can identify the sound
  // later. A resource found twice keeps its first entry, and a WAV with a fault has already
  // returned above.
  if (std::none_of(loaded_.begin(), loaded_.end(), [&](const Loaded& l) { return l.begin == bytes; }))
    loaded_.push_back({name, bytes, bytes + size});
}

std::string SoundWatch::buffer_made(const void* format) {
  const auto* at = static_cast<const uint8_t*>(format);
  // The end is exclusive. A format that the module copied elsewhere before making the buffer
  // matches nothing and yields "".
  for (const Loaded& l : loaded_)
    if (at >= l.begin && at < l.end) return l.name;
  return "";
}

void SoundWatch::played(const std::string& name, bool looping, bool again) {
  note({name, looping ? SoundAction::loop : SoundAction::play});
  // A loop that merely goes on is logged but is no new start, so it cannot build a streak.
  if (!again) count_start(name);
}

void SoundWatch::stopped(const std::string& name) { note({name, SoundAction::stop}); }

void SoundWatch::note(SoundAction a) {
  actions_.push_back(std::move(a));
  // Dropping the oldest action moves first_action_ along, so each remaining action keeps its
  // number and the readers' `seen` values stay valid.
  if (actions_.size() > MAX_SOUND_ACTIONS) {
    actions_.pop_front();
    ++first_action_;
  }
}

}  // namespace bench
