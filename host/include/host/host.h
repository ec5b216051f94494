// The host stand-in: loads a gauge module, hands it an operation table and
// drives it as a flight-simulator host does, logging every call. One module
// is driven at a time per process, since the operation table is global.
//
// A version-800 gauge has one event routine instead of the seven; the host
// reads its element and mouse-area lists from the header and sends these
// services (logged as "event_routine" calls: header, number, 0):
//   install()        4  set-up; the header's mouse areas count as
//                        registered from here until kill()
//   update()         6  evaluation, then the icon states are taken
//   draw(), frame()  6  evaluation, then the frame is composed
//   reset()         10  reset
//   kill()          12  release; the mouse areas are unregistered after it
// service(n) sends any number. initialize(), query() and generate() have
// no version-800 counterpart and fault.
//
// Frames: the canvas is the background's box. A version-800 gauge's
// elements may lie outside it (frostpane's icon sits beside its
// background), so for version 800 the canvas grows to hold every element's
// box from the gauge origin; nothing of such a gauge is clipped away.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/bitmap.h"
#include "host/call_times.h"
#include "host/canvas.h"
#include "host/fault_kind.h"
#include "host/frame.h"
#include "host/progress.h"
#include "modfile/header_routines.h"
#include "modfile/module_memory.h"
#include "modfile/pe_file.h"
#include "modfile/record_walks.h"
#include "modfile/words.h"
#include "records.h"
#include "services.h"

namespace host {

using modfile::hex;
using modfile::hex_value;
using modfile::PeFile;
using modfile::PeSection;
using modfile::word;

// The services a version-800 gauge is sent: the framework's numbers.
using ::SERVICE_EVALUATE;
using ::SERVICE_RELEASE;
using ::SERVICE_RESET;
using ::SERVICE_SETUP;

// One call across the boundary, in order: host operations the module
// called (`op` true) and module routines the host called.
struct Call {
  // What the host can say of the call beyond its pointers. The calls of
  // every frame keep numbers, put into words only when read (call_words),
  // so that no frame formats text.
  enum class About : uint8_t { nothing, text, root_element, state_routine, refresh, refresh_named, service };
  bool op = false;
  std::string name;
  std::vector<uint32_t> args;
  About about = About::nothing;
  uint32_t number = 0;                 // the icon, variable or service
  double value = 0;                    // the state a state routine gave
  const std::string* named = nullptr;  // the named variable refreshed, the host's own key
  std::string words;                   // About::text
};

// The call in words; empty when the host can say no more than its pointers.
std::string call_words(const Call& c);

struct KeyEvent {
  uint32_t event = 0;
  uint32_t parameter = 0;
};

// An element's size, and an icon's parts, as the header's version lays
// them out.
size_t element_size(const GAUGE_HEADER* header, const ELEMENT_HEAD* element);

using modfile::MAX_ICON_IMAGES;

struct IconParts {
  HOST_VARIABLE* variable;  // the embedded one the state routine is given
  STATE_ROUTINE state_routine;
  uint32_t image_count;
};
IconParts icon_parts(const GAUGE_HEADER* header, ELEMENT_HEAD* icon);

// The seven routines of a version-610 header, in field order, each named
// as the host names its call (modfile/header_routines.h).
struct HeaderRoutine {
  std::string name;  // "install_routine"
  void* routine;
};
std::array<HeaderRoutine, modfile::HEADER_ROUTINE_COUNT> header_routines(const GAUGE_HEADER* header);

// What the host knows of one element of the chain.
struct ElementView {
  ELEMENT_HEAD* element = nullptr;
  int state = 0;  // icons: the last evaluated state; -1 hidden
  bool hidden = false;
};

// The host reads the records through its memory side (modfile's walks and
// the checks of the records) as the bench reads them from the file.
class Host : public modfile::ModuleMemory {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Refuses anything that is not a 32-bit gauge module, with a reason that
  // says what is wrong; never runs code of a file that is not a DLL. The
  // path is UTF-8.
  bool load(const std::string& path, std::string& error);
  void unload();
  bool loaded() const { return module_ != nullptr; }

  void* module_handle() const { return module_; }
  const PeFile& file() const { return file_; }
  MODULE_LINKAGE* linkage() const { return linkage_; }
  IMPORT_ENTRY* import_table() const { return import_table_; }
  GAUGE_HEADER* header() const { return header_; }
  ELEMENT_HEAD* root() const;
  const void* panels_table() const;
  // True when [p, p + size) lies inside the loaded module's image.
  bool in_image(const void* p, size_t size) const;
  // True when p points into an executable section of the loaded module.
  // The host calls no routine pointer that is not.
  bool in_code(const void* p) const;
  // The text the module holds at p: up to its NUL, at most
  // modfile::MAX_NAME_BYTES bytes, and only as far as the image goes.
  // `ended`, when given, says whether the NUL came within those.
  std::string text_at(const char* p, bool* ended = nullptr) const;
  // The loaded module as memory, by 32-bit address.
  bool inside(uint32_t address, uint64_t size) const override;
  bool in_code(uint32_t address) const override;
  void copy(uint32_t address, void* to, size_t size) const override;

  // A fault for every routine pointer the host may call (the header's
  // routines, the installed areas' handlers, the icons' state routines)
  // that does not point into the module's code, called or not.
  void check_routine_pointers();

  // A routine that hung once is not called again: a call of it, by its
  // kind and number, becomes the fault `why` instead.
  void skip_routine(CallLabel call, std::string why) { skipped_.push_back({call, std::move(why)}); }
  // Whether a call of that skipped routine came, and was refused.
  bool skipped_met(CallLabel call) const {
    return std::any_of(skipped_met_.begin(), skipped_met_.end(),
                       [&](const CallLabel& c) { return c.routine == call.routine && c.number == call.number; });
  }

  // How long each routine's calls took since load or the last clear.
  const CallTimes& call_times() const { return times_; }
  void clear_call_times() { times_.clear(); }
  // Called after every call into the module's routines, returned or not:
  // for what watches beside the host between calls.
  void set_after_call(void (*after)(void*), void* context) {
    after_call_ = after;
    after_call_context_ = context;
  }

  // Where progress is kept; the host's own record unless set.
  void set_progress(Progress* p) { progress_ = p; }
  Progress& progress() { return *progress_; }
  // After a stack overflow or a fault inside the system's loader this
  // process is not fit to host another module: its driver should end it.
  bool tainted() const { return tainted_; }
  // Which of the module's pointers the host is following, for fault words.
  const char* following() const { return following_; }

  // Version-610 routines; each is skipped with a fault when it is null.
  // install, update, draw and kill send a version-800 gauge its services.
  void install();
  void initialize();
  void query();
  void update();
  void generate(uint32_t value);
  void draw();
  void kill();
  // Version 800: the reset service, and any service by number; a fault
  // when the header has no event routine.
  void reset();
  void service(uint32_t number);

  // Hit-tests a mouse event (one MOUSE_ bit, a left press unless given)
  // against the registered areas and calls the handler of the first
  // AREA_CLICK area whose box holds the point and whose event_mask has
  // the event, with the point (y << 16 | x) and the event. False when no
  // handler was called (areas not registered, or no area there).
  bool click(int x, int y, uint32_t event = AREA_EVENT_CLICK);

  // A set of any variable but the tick counter (variable 1, the host's
  // clock) is an input, as a named variable taken and a click are.
  void set_variable(uint32_t id, double value) {
    inputs_ += id != 1;
    variables_[id] = value;
  }
  double variable(uint32_t id) const;
  // A named host variable's 32-bit cell; made on first use.
  int32_t& named(const std::string& name) {
    ++inputs_;
    return named_[name];
  }
  bool has_named(const std::string& name) const { return named_.count(name) != 0; }
  // Every named variable made so far, in name order.
  std::vector<std::string> named_names() const {
    std::vector<std::string> out;
    for (const auto& [name, cell] : named_) out.push_back(name);
    return out;
  }

  // What a watch beside the host counts by: the updates begun so far, and
  // the inputs (sets, named variables taken, clicks, installs).
  uint64_t updates_begun() const { return updates_; }
  uint64_t inputs() const { return inputs_; }
  // Told after every call of a routine of the module, returned or not,
  // with its label: one watch at a time, none when `watch` is null.
  using RoutineWatch = void (*)(void* context, CallLabel label);
  void watch_routines(RoutineWatch watch, void* context) {
    routine_watch_ = watch;
    routine_context_ = context;
  }

  const std::vector<Call>& calls() const { return calls_; }
  void clear_calls();
  const std::vector<KeyEvent>& key_events() const { return key_events_; }
  // Trapped slots, bad records, missing bitmaps: everything a host would
  // have to refuse or work around.
  const std::vector<std::string>& faults() const { return faults_; }
  // The kind of each fault, in step with faults().
  const std::vector<FaultKind>& fault_kinds() const { return fault_kinds_; }
  // A fault that something watching beside the host saw the module make.
  void add_fault(FaultKind kind, std::string what) { fault(kind, std::move(what)); }
  bool areas_registered() const { return areas_registered_; }
  bool version_800() const;
  MOUSE_AREA* installed_areas() const { return areas_; }

  // The element chain from the root, as far as it is sound.
  std::vector<ElementView> elements();
  // What the host does before it takes the icon states: the evaluation
  // service for version 800, then every icon of the chain.
  void evaluate();
  // One icon now, as the host evaluates it: its embedded variable is
  // brought up to date and its state routine called. Returns the state
  // (-1 hidden) and keeps it as the icon's last evaluated state.
  int evaluate_icon(ELEMENT_HEAD* icon);
  // Why the last icon evaluated got no state a host draws as it is: the
  // words of its state-value fault, said once; "" when its state was one.
  const std::string& state_value_words() const { return state_words_; }
  // The box frames are composed in, from the gauge origin (see above);
  // 0 x 0 when the background has no usable bitmap.
  using Canvas = host::Canvas;
  Canvas canvas();
  // Which picture is which:
  //   draw()        the host's draw call: a version-610 gauge's
  //                 draw_routine, whose elements_draw has the host compose
  //                 into last_drawn(); a version-800 gauge is composed
  //                 there at once.
  //   frame()       what the host would draw now, without the gauge's draw
  //                 routine: evaluated and composed into a frame the host
  //                 keeps and reuses, valid until the next frame().
  //   last_drawn()  what the last draw() composed; empty before one.
  // A driver that wants "the frame now" calls draw() and takes last_drawn()
  // where the header has a draw routine, and frame() where it has none.
  const Frame& frame();
  const Frame& last_drawn() const { return last_drawn_; }
  // A bitmap resource of the module, decoded; null (and a fault) if unusable.
  const Bitmap* image(uint32_t id);

  // Entry points of the operation table (operations.cpp).
  struct Ops;

 private:
  friend struct Ops;
  friend struct OpsImpl;
  friend struct CrashGuard;
  friend class RecordedMemory;
  friend struct WideCompare;
  friend std::string crash_words(const void*);
  template <class F>
  bool guard(F f);
  void fault(FaultKind kind, std::string what);
  // Takes back the last fault, for a load that fails with its words.
  std::string take_last_fault();
  // Names are the host's own literals: their lengths are known.
  template <size_t N>
  void log_routine(const char (&name)[N], std::initializer_list<uint32_t> args) {
    log(false, {name, N - 1}, args);
  }
  // A fault when a version-610 routine, called since `mark`, passed its
  // call on to other element and mouse operations than `want`.
  void expect_forwarded(size_t mark, const char* routine, std::initializer_list<std::string_view> want);
  template <size_t N>
  void log_op(const char (&name)[N], std::initializer_list<uint32_t> args) {
    log(true, {name, N - 1}, args);
  }
  void log(bool op, std::string_view name, std::initializer_list<uint32_t> args);
  void say_call(size_t index, std::string words) {
    if (index >= calls_.size()) return;
    calls_[index].about = Call::About::text;
    calls_[index].words = std::move(words);
  }
  void say_call(size_t index, Call::About about, uint32_t number = 0, double value = 0,
                const std::string* named = nullptr) {
    if (index >= calls_.size()) return;
    Call& c = calls_[index];
    c.about = about;
    c.number = number;
    c.value = value;
    c.named = named;
  }
  bool guarded_call(void (*thunk)(void*), void* context);
  // Calls a routine of the module through the checking thunk, with
  // `label` naming it in faults. False
  // when it was not called or did not return.
  bool call_module(CallLabel label, void* routine, std::initializer_list<uint32_t> args, bool floating = false,
                   double* result = nullptr);
  void enter(const char* where, Phase phase = Phase::none);
  void evaluate_icons();
  // Walks the chain into `views` and evaluates its icons, each view
  // holding the state it was given.
  void evaluate_icons(std::pmr::vector<ElementView>& views);
  Canvas canvas_of(std::span<const ElementView> chain);
  void walk(std::pmr::vector<ElementView>& out);
  // The sound elements of the chain in walk order, walked afresh only when
  // a byte the last walk read has changed; the shape's faults are reported
  // when `report` says so. Valid until the next module code runs.
  const std::vector<ELEMENT_HEAD*>& chain(bool report = true);
  void compose(Frame& f);
  // A fault for each word of the host's the module changed, written back
  // (host_words.cpp).
  void check_host_words(CallLabel label);
  // A crash that was a write into the operation table, said as such.
  bool table_write_fault();
  // A fault when a state routine's value is none a host draws as it is.
  bool state_value_fault(const ELEMENT_HEAD* icon, double state);
  int icon_state(const ELEMENT_HEAD* e) const;
  int set_icon_state(const ELEMENT_HEAD* e, int state);

  void* module_ = nullptr;
  PeFile file_;
  MODULE_LINKAGE* linkage_ = nullptr;
  IMPORT_ENTRY* import_table_ = nullptr;
  GAUGE_HEADER* header_ = nullptr;
  uintptr_t image_begin_ = 0;
  uintptr_t image_end_ = 0;

  std::map<uint32_t, double> variables_;
  std::map<std::string, int32_t> named_;
  // Each icon's last evaluated state, by address: a few, so a sorted list.
  std::vector<std::pair<const ELEMENT_HEAD*, int>> icon_states_;
  // The last walk of the chain that met no fault, and every byte of the
  // module it read, in order: while those bytes are the same, the walk's
  // answer is too. The walk's places were inside the image when read and
  // the image does not move, so they are compared in place.
  struct ChainMemo {
    bool sound = false;
    ELEMENT_HEAD* root = nullptr;
    bool v800 = false;
    std::vector<ELEMENT_HEAD*> elements;
    struct Read {
      uint32_t address, size, offset;
    };
    std::vector<Read> reads;
    std::vector<uint8_t> bytes;
    bool holds(const Host& h) const;
  };
  ChainMemo chain_;
  uint32_t module_entries_ = 0;  // calls into the module's routines so far
  uint64_t updates_ = 0;
  uint64_t inputs_ = 0;
  RoutineWatch routine_watch_ = nullptr;
  void* routine_context_ = nullptr;
  std::map<uint32_t, Bitmap> bitmaps_;
  std::vector<Call> calls_;
  std::vector<Call> spare_calls_;  // cleared ones, whose storage the next calls reuse
  size_t spare_next_ = 0;          // the next spare to take; those before it are taken
  std::vector<KeyEvent> key_events_;
  std::vector<std::string> faults_;
  std::vector<FaultKind> fault_kinds_;
  std::vector<std::pair<CallLabel, std::string>> skipped_;
  std::vector<CallLabel> skipped_met_;

  bool areas_registered_ = false;
  MOUSE_AREA* areas_ = nullptr;
  bool elements_installed_ = false;
  bool image_data_written_ = false;  // into the root, by elements_install
  std::vector<std::string> states_said_;  // "icon value" of the state values already a fault
  std::string state_words_;
  // What image_data points to: the process's one record (host.cpp), at
  // one address every run, so that a trace that shows it is the same.
  uint32_t* image_record_;
  Frame last_drawn_;
  Frame frame_;
  void* jump_ = nullptr;  // where a trapped slot or a crash returns to
  unsigned long thread_ = 0;  // the thread that calls into the module
  const char* following_ = nullptr;  // which module pointer the host is following
  bool tainted_ = false;
  bool refused_after_taint_ = false;
  // A crash caught in a call, kept until the host is back in its frame.
  bool crashed_ = false;
  alignas(8) unsigned char crash_record_[80] = {};
  uintptr_t crash_top_ = 0;
  std::string crash_fault();
  CallTimes times_;
  void (*after_call_)(void*) = nullptr;
  void* after_call_context_ = nullptr;
  Progress own_progress_{};
  Progress* progress_ = &own_progress_;
};

}  // namespace host
