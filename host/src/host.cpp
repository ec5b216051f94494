// The host stand-in: loading, the lifecycle calls, clicks, icons and frames.
#include "host/host.h"
#include "host/area_list.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <windows.h>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "host/checked_call.h"
#include "host/element_chain.h"
#include "modfile/record_walks.h"
#include "host/fault_words.h"
#include "host/message_words.h"
#include "operations.h"
#include "call_words.h"
#include "host/wide_path.h"
#include "modfile/file_io.h"

namespace host {
namespace {

// A null header counts as not version 800, so a call made with no module loaded takes the older
// path, where the missing routine is said as a fault.
bool is_version_800(const GAUGE_HEADER* h) { return h && h->header_version == HEADER_VERSION_800; }

// A word at a time with no branch but the loop's: what the host compares
// each frame is a few words (the memo's heads, call names), and a call to
// the library's memcmp costs more than comparing them.
bool same_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
  uint32_t differ = 0;
  for (; n >= 4; a += 4, b += 4, n -= 4) {
    uint32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    differ |= x ^ y;
  }
  for (; n; --n) differ |= uint32_t(*a++ ^ *b++);
  return differ == 0;
}

// The lengths are compared first, so same_bytes() reads no further than either text goes.
bool same_text(const std::string& text, std::string_view other) {
  return text.size() == other.size() &&
         same_bytes(reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<const uint8_t*>(other.data()), text.size());
}

// N counts the literal's closing zero, so N - 1 characters are compared: nine for "elements_".
template <size_t N>
bool begins(const std::string& text, const char (&start)[N]) {
  return text.size() >= N - 1 &&
         same_bytes(reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<const uint8_t*>(start), N - 1);
}

// The whole part, toward zero, of a value in (-1, 2^31), from its bits:
// the FPU's own conversion switches its rounding mode there and back.
int whole_part(double v) {
  // The sign bit is masked off with the exponent: a value between -1 and 0 has a negative exponent
  // and gives 0 like any other fraction.
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int exponent = int(bits >> 52 & 0x7FF) - 1023;  // v is 1.m x 2^exponent
  if (exponent < 0) return 0;                           // |v| < 1
  // The leading 1 that the format leaves out is put back at bit 52. 5.5 is 1.375 x 2^2: the
  // exponent is 2, and the mantissa shifted right by 50 leaves 5.
  const uint64_t mantissa = (bits & 0xFFFFFFFFFFFFFull) | 1ull << 52;
  return int(exponent >= 52 ? mantissa << (exponent - 52) : mantissa >> (52 - exponent));
}

}  // namespace

size_t element_size(const GAUGE_HEADER* header, const ELEMENT_HEAD* element) {
  return modfile::element_size(is_version_800(header), element->element_kind);
}

// The two versions lay an icon out differently, so its fields are reached through here. The
// variable comes back as an address inside the module's own record: evaluate_icon() writes the
// value there and passes the same address to the state routine.
IconParts icon_parts(const GAUGE_HEADER* header, ELEMENT_HEAD* element) {
  if (is_version_800(header)) {
    auto* icon = reinterpret_cast<ICON_ELEMENT_800*>(element);
    return {&icon->state_variable, icon->state_routine, icon->image_count};
  }
  auto* icon = reinterpret_cast<ICON_ELEMENT*>(element);
  return {&icon->state_variable, icon->state_routine, icon->image_count};
}

namespace {
// Static, not in the Host: a heap address would differ from run to run
// (and between the two parents), and a trace shows it.
uint32_t g_image_record[8];
}  // namespace

// The image record is one for the process, so making another Host zeroes it for an earlier one
// too.
Host::Host() : image_record_(g_image_record) {
  std::fill(std::begin(g_image_record), std::end(g_image_record), 0u);
  install_crash_guard();
}

Host::~Host() { unload(); }

const void* Host::panels_table() const { return Ops::table(); }

// The size is compared with the room left instead of being added to the address, so a huge size
// cannot wrap round and pass. With an image from 0x10000 to 0x12000, four bytes at 0x11ffc are
// inside and five are not. With no module loaded nothing is inside.
bool Host::in_image(const void* p, size_t size) const {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return module_ && a >= image_begin_ && a <= image_end_ && size <= image_end_ - a;
}

// The same test for addresses held as numbers. The size is 64-bit so that one above 4 GB is not
// cut down to a small one that would fit.
bool Host::inside(uint32_t address, uint64_t size) const {
  return module_ && address >= image_begin_ && address <= image_end_ && size <= image_end_ - address;
}

bool Host::in_code(uint32_t address) const { return in_code(reinterpret_cast<const void*>(uintptr_t(address))); }

// Checks nothing itself: the address and size must have passed inside() first, or the read can
// fault in the host.
void Host::copy(uint32_t address, void* to, size_t size) const {
  std::memcpy(to, reinterpret_cast<const void*>(uintptr_t(address)), size);
}

// Whether an address is code comes from the sections of the file as parsed, found by offset from
// the load address, not from the protection the page has now. An address in the image but in no
// section is not code.
bool Host::in_code(const void* p) const {
  if (!in_image(p, 1)) return false;
  const PeSection* s = file_.section_at(word(p) - word(module_));
  return s && s->executable();
}

// Two steps, each checked before it is followed: the slot that holds the first element's address,
// then the element's head. Null if either lies outside the image, which callers take as no chain.
ELEMENT_HEAD* Host::root() const {
  if (!header_ || !in_image(header_->elements, sizeof(ELEMENT_HEAD*))) return nullptr;
  ELEMENT_HEAD* r = header_->elements[0];
  return in_image(r, sizeof(ELEMENT_HEAD)) ? r : nullptr;
}

double Host::variable(uint32_t id) const {
  auto it = variables_.find(id);
  return it == variables_.end() ? 0.0 : it->second;
}

// The two lists run in step, the kind at an index belonging to the words at the same index, so
// whatever adds or removes an entry must do it in both.
void Host::fault(FaultKind kind, std::string what) {
  faults_.push_back(said(std::move(what)));
  fault_kinds_.push_back(kind);
}

// Takes the newest fault back out of the lists, so that load() can return it as its error without
// its standing as a fault as well. The lists must not be empty; load() calls this only after
// guard() has failed.
std::string Host::take_last_fault() {
  std::string why = std::move(faults_.back());
  faults_.pop_back();
  fault_kinds_.pop_back();
  return why;
}

// `mark` is the log's length before the routine ran, so only what the routine itself called is
// looked at; the log must not be cleared in between. The wanted operations must come exactly once
// each and in order: for an update, one elements_update and no other element or mouse operation.
void Host::expect_forwarded(size_t mark, const char* routine, std::initializer_list<std::string_view> want) {
  // The element and mouse operations a version-610 routine passes its
  // call on to, as the standard routines do; the rest may come anywhere.
  auto forwarding = [](const Call& c) { return c.op && (begins(c.name, "elements_") || begins(c.name, "mouse_areas_")); };
  // Once an update: compared in place, words made only for a fault.
  const std::string_view* next = want.begin();
  // An operation too many ends the loop with `same` false; one too few leaves `next` short of the
  // end. Both reach the slow part below.
  bool same = true;
  for (size_t i = mark; i < calls_.size() && same; ++i)
    if (forwarding(calls_[i])) same = next != want.end() && same_text(calls_[i].name, *next++);
  if (same && next == want.end()) return;
  std::string got, wanted;
  for (size_t i = mark; i < calls_.size(); ++i)
    if (forwarding(calls_[i])) got += (got.empty() ? "" : ", ") + calls_[i].name;
  for (std::string_view n : want) wanted += (wanted.empty() ? "" : ", ") + std::string(n);
  fault(FaultKind::forwarding, std::string(routine) + " called " + (got.empty() ? "nothing" : got) + "; a host expects " +
        (wanted.empty() ? "nothing" : wanted));
}

// Every call is logged: a cleared entry is taken again with its storage,
// in the order it was logged, so that a driver that clears the log each
// frame allocates nothing for the calls its frames repeat, and finds each
// repeated name in place.
void Host::log(bool op, std::string_view name, std::initializer_list<uint32_t> args) {
  if (spare_next_ < spare_calls_.size())
    calls_.push_back(std::move(spare_calls_[spare_next_++]));
  else
    calls_.emplace_back();
  Call& c = calls_.back();
  // Names and words on the heap: an entry moved to and from the spares
  // then moves pointers, not its characters through a call to memcpy.
  if (c.name.capacity() < 24) c.name.reserve(24);
  if (c.words.capacity() < 16) c.words.reserve(16);
  c.op = op;
  if (!same_text(c.name, name)) c.name.assign(name);
  // By hand: at most a few words, fewer than a call to memmove is worth.
  c.args.resize(args.size());
  uint32_t* to = c.args.data();
  for (uint32_t a : args) *to++ = a;
  // A reused entry still holds what its last call was about, so each of these fields is put back
  // before say_call() fills any in.
  c.about = Call::About::nothing;
  c.number = 0;
  c.value = 0;
  c.named = nullptr;
  c.words.clear();
}

void Host::clear_calls() {
  // One swap: these entries are the next calls' spares. Spares left over
  // from a frame of more calls go, else they would be moved each frame.
  spare_calls_.swap(calls_);
  // The next call logged takes the first entry again, so a frame that repeats the last one's calls
  // meets the same names in the same order. Indexes into the log taken before this point no longer
  // hold.
  spare_next_ = 0;
  calls_.clear();
}

// Runs `thunk` so that a fault in it comes back here. The crash guard and the trapped table slots
// jump through jump_, and __builtin_setjmp then returns a second time, nonzero. The frames jumped
// over are simply dropped and their destructors do not run, so a thunk should own nothing that
// needs one.
bool Host::guarded_call(void (*thunk)(void*), void* context) {
  void* buffer[5];
  // The outer guard's buffer is kept, since a guarded call can be made inside another. These
  // locals are volatile because they are read after the jump, when a copy held in a register may
  // be lost.
  void* volatile saved = jump_;
  CheckedCall* volatile calls = host_checked_current;
  Host* volatile self = this;
  jump_ = buffer;
  // The crash guard takes back faults of this thread only.
  thread_ = GetCurrentThreadId();
  if (__builtin_setjmp(buffer)) {
    self->jump_ = saved;
    // A thunk that was jumped out of did not unlink its call record, so the record of the call
    // outside it is put back here.
    host_checked_current = calls;
    // A trapped slot has recorded its own fault before it jumps; only a crash still has to be put
    // into words, now that the stack is back in this frame. The flag is cleared first so that a
    // later trap is not taken for a crash.
    if (self->crashed_) {
      self->crashed_ = false;
      if (!self->table_write_fault()) self->fault(FaultKind::crash, self->crash_fault());
    }
    // The pointer the host was following is done with; left set, it would be blamed for a later
    // crash in the host.
    self->following_ = nullptr;
    return false;
  }
  thunk(context);
  self->jump_ = saved;
  return true;
}

template <class F>
bool Host::guard(F f) {
  // A lambda without captures can be passed as a plain function pointer, so `f` itself goes as the
  // context. It lives in this frame, which lasts as long as the call.
  return guarded_call([](void* c) { (*static_cast<F*>(c))(); }, &f);
}

void Host::enter(const char* where, Phase phase) {
  // An empty place gets no prefix, so it stays empty and reads as nowhere. Longer words are cut to
  // the field's size.
  std::snprintf(progress_->where, sizeof progress_->where, "%s%s", *where ? message_prefix() : "", where);
  progress_->phase = uint32_t(phase);
  // The count goes up last, after the words and the phase it announces.
  progress_->beat = progress_->beat + 1;
}

bool Host::call_module(CallLabel name, void* routine, std::initializer_list<uint32_t> args, bool floating,
                       double* result) {
  // After a stack overflow the stack has no guard left: the module's
  // first fault stands, and nothing of it runs again here.
  if (tainted_) {
    // Said once for the process's whole stay in this state: the later calls are refused in
    // silence, so the first fault is not buried.
    if (!refused_after_taint_) fault(FaultKind::crash, "the host calls nothing more of the module in this process after that fault");
    refused_after_taint_ = true;
    return false;
  }
  // Calls the driver has asked to leave out are not made: each is noted as met and faulted as a
  // hang with the reason given for it, and the caller sees a call that did not return.
  for (const auto& [call, why] : skipped_)
    if (call.routine == name.routine && call.number == name.number) {
      skipped_met_.push_back(call);
      fault(FaultKind::hang, why);
      return false;
    }
  // A null routine is refused here too, since address 0 lies outside the image.
  if (!in_code(routine)) {
    std::string label = label_text(name);
    fault(FaultKind::wild_routine, label + " is " + hex(word(routine)) + ", which is not in the module's code; the host does not call it");
    return false;
  }
  CheckedCall c;
  c.routine = routine;
  // The call record has room for four arguments.
  c.count = uint32_t(std::min<size_t>(args.size(), 4));
  for (uint32_t i = 0; i < c.count; ++i) c.args[i] = args.begin()[i];  // no call to memmove for a word or two
  c.floating = floating;
  // The module may be entered again from inside a call, so the outer call's label is kept and put
  // back, and a watching process then sees the outer call in progress again.
  uint32_t outer_routine = progress_->call_routine, outer_number = progress_->call_number;
  progress_->call_number = name.number;
  progress_->call_routine = uint32_t(name.routine);
  progress_->beat = progress_->beat + 1;
  // compose() compares this count to learn whether a routine of the module has run since it last
  // walked the chain.
  ++module_entries_;
  const uint64_t began = clock_stamp();
  bool returned = guard([&] { host_checked_call(&c); });
  // Only a call that returned is timed: one cut off by a fault would put a time into the sample
  // that the routine never took.
  if (returned) times_.add(name, clock_stamp() - began);
  if (after_call_) after_call_(after_call_context_);
  progress_->call_routine = outer_routine;
  progress_->call_number = outer_number;
  progress_->beat = progress_->beat + 1;
  // This check and the watch run after a failed call too, because a routine can have written over
  // the host's memory before it crashed.
  check_host_words(name);
  if (routine_watch_) routine_watch_(routine_context_, name);
  if (!returned) return false;
  // Above zero, bytes of the arguments were left on the stack, as by a cdecl routine: 4 for one
  // argument. Below zero, the routine took off more than was pushed: -4 if it expects two and was
  // given one.
  int32_t left = c.left_on_stack();
  if (left == 0 && std::memcmp(c.saved, c.after, sizeof c.saved) == 0) {
    if (result) *result = floating ? c.st0 : double(c.eax);
    return true;
  }
  std::string label = label_text(name);
  std::string plural = c.count > 1 ? "s" : "";
  if (left > 0)
    fault(FaultKind::stack_arguments, label + " did not remove its argument" + plural + " (" + std::to_string(left) +
          " bytes): declare it __stdcall");
  else if (left < 0)
    fault(FaultKind::stack_arguments, label + " removed " + std::to_string(-left) + " bytes more than its argument" + plural +
          ": it takes more arguments than the host passes (" + std::to_string(c.count) + ")");
  if (*c.clobbered())
    fault(FaultKind::saved_registers, label + " did not restore the callee-saved register(s) " + c.clobbered() +
          "; a __stdcall routine must keep ebx, esi, edi and ebp");
  // The result still counts after these faults: the thunk has put the stack pointer and the saved
  // registers back itself, so the host can go on. True means that the routine returned, not that
  // it was without fault.
  if (result) *result = floating ? c.st0 : double(c.eax);
  return true;
}

bool Host::load(const std::string& path, std::string& error) {
  unload();
  // The crash guard and the operation table find their host through one static pointer, so a
  // process can hold one loaded module at a time.
  if (Ops::current) {
    error = "another gauge module is already loaded in this process";
    return false;
  }
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!modfile::read_file(path, bytes, reason)) {
    error = reason;
    return false;
  }
  if (!modfile::parse_pe(std::move(bytes), file_, reason)) {
    error = "'" + path + "' is not a gauge module: " + reason;
    return false;
  }
  // The exports are looked up in the parsed file, before Windows loads it, so that a DLL that is
  // no gauge is refused without its DllMain running.
  for (const char* name : {"Linkage", "ImportTable"})
    if (!file_.exports.count(name)) {
      error = "'" + path + "' is not a gauge module: it exports no " + name;
      return false;
    }

  // LOAD_WITH_ALTERED_SEARCH_PATH needs an absolute path; the DLLs the module depends on are then
  // looked for beside it. A return of 32768 or more is the room that would have been needed, not a
  // length written.
  wchar_t full[32768];
  std::wstring wide = widen(path);
  DWORD n = GetFullPathNameW(wide.c_str(), 32768, full, nullptr);
  if (n == 0 || n >= 32768) {
    error = "cannot resolve the path '" + path + "'";
    return false;
  }
  // Keeps Windows from putting up a message box for a missing DLL, which would hold the process
  // until someone answered. The old mode is put back whether or not the load returns.
  UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
  HMODULE m = nullptr;
  DWORD load_error = 0;
  // Set before the load, since DllMain runs inside it and a crash there is taken back only if the
  // guard finds its host.
  Ops::current = this;
  enter("in DllMain, at load", Phase::load);
  bool returned = guard([&] {
    m = LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // Read at once, before another system call can replace it.
    load_error = GetLastError();
  });
  enter("");
  SetErrorMode(old_mode);
  if (!returned) {
    // Abandoned inside the system's loader: nothing more is safe here.
    tainted_ = true;
    error = "'" + path + "' " + take_last_fault();
    Ops::current = nullptr;
    return false;
  }
  if (!m) {
    Ops::current = nullptr;
    error = "Windows could not load '" + path + "': " + windows_message(load_error, path);
    return false;
  }
  // in_image() works from these three fields, so they are set before any pointer of the module is
  // checked. From here on a refusal must go through refuse(), which unloads the module again.
  module_ = m;
  image_begin_ = reinterpret_cast<uintptr_t>(m);
  image_end_ = image_begin_ + file_.size_of_image;

  linkage_ = reinterpret_cast<MODULE_LINKAGE*>(GetProcAddress(m, "Linkage"));
  import_table_ = reinterpret_cast<IMPORT_ENTRY*>(GetProcAddress(m, "ImportTable"));
  auto refuse = [&](const std::string& why) {
    error = "'" + path + "' is not a gauge module: " + why;
    unload();
    return false;
  };
  // An exported name can lead to an address in another DLL, so finding it does not show that it
  // lies in this image.
  if (!in_image(import_table_, 2 * sizeof(IMPORT_ENTRY))) return refuse("ImportTable lies outside the module image");
  if (!in_image(linkage_, sizeof(MODULE_LINKAGE))) return refuse("Linkage lies outside the module image");
  // Before anything of the gauge runs, it must be able to reach the host.
  following_ = "writing the operation table's address into ImportTable";
  enter("at load", Phase::load);
  // Guarded because a module may keep ImportTable in a read-only section, where this write faults;
  // following_ then lets the crash words say what the host was doing.
  bool written = guard([&] { import_table_[0].import_table = Ops::table(); });
  following_ = nullptr;
  enter("");
  if (!written) {
    return refuse(take_last_fault());
  }

  modfile::GaugeRecords found;
  std::string why;
  if (!modfile::find_records(*this, word(linkage_), word(import_table_), found, why)) return refuse(why);
  // Set only once the records have been checked, since the rest of the host takes a header that is
  // not null as readable. Only the first gauge in the list is used.
  header_ = linkage_->gauges[0];
  return true;
}

void Host::unload() {
  if (module_) {
    // DllMain runs once more in here, so the module's fields and Ops::current stay in place until
    // FreeLibrary is back: a crash needs them to be taken back and placed. The faults and the
    // variables outlast an unload, and tainted_ is not cleared, so call_module() keeps refusing
    // after another load.
    enter("in DllMain, at unload", Phase::unload);
    HMODULE m = static_cast<HMODULE>(module_);
    if (!guard([&] { FreeLibrary(m); })) tainted_ = true;
    enter("");
  }
  // A Host that has loaded nothing must not displace the one that has.
  if (Ops::current == this) Ops::current = nullptr;
  module_ = nullptr;
  file_ = PeFile{};
  linkage_ = nullptr;
  import_table_ = nullptr;
  header_ = nullptr;
  image_begin_ = image_end_ = 0;
  icon_states_.clear();
  // The memo holds addresses in the image just freed, and holds() would read through them to
  // compare.
  chain_.sound = false;
  bitmaps_.clear();
  areas_registered_ = false;
  areas_ = nullptr;
  elements_installed_ = false;
  times_.clear();
  image_data_written_ = false;
  states_said_.clear();
}

// A null routine field is a fault, not a call through null.
#define ROUTINE_OR_FAULT(field)                                                   \
  auto routine = header_ ? header_->field : nullptr;                              \
  if (!routine) {                                                                 \
    fault(FaultKind::missing_routine, "the gauge header has no " #field);                                     \
    return;                                                                       \
  }

bool Host::version_800() const { return is_version_800(header_); }

void Host::install() {
  ++inputs_;
  // A version-800 gauge does not register its mouse areas through the operation table; the host
  // takes the list from the header, then sends the setup service. If the list lies outside the
  // image, a fault is recorded and the service is still sent.
  if (version_800()) {
    MOUSE_AREA* areas = header_->mouse_areas;
    if (in_image(areas, sizeof *areas)) {
      areas_ = areas;
      areas_registered_ = true;
    } else {
      fault(FaultKind::no_area_list, "the version-800 gauge header names no mouse-area list inside the module image");
    }
    service(SERVICE_SETUP);
    return;
  }
  ROUTINE_OR_FAULT(install_routine);
  log_routine("gauge_install", {word(module_)});
  say_call(calls_.size() - 1, "gauge_install, with the module's own handle");
  size_t mark = calls_.size();
  // The forwarding is compared only when the routine returned: after a crash the list would be cut
  // short and bring a second, misleading fault.
  if (call_module({Routine::install}, reinterpret_cast<void*>(routine), {word(module_)})) expect_forwarded(mark, "install", {"elements_install", "mouse_areas_install", "mouse_areas_register"});
}

void Host::initialize() {
  ROUTINE_OR_FAULT(initialize_routine);
  log_routine("gauge_initialize", {});
  size_t mark = calls_.size();
  if (call_module({Routine::initialize}, reinterpret_cast<void*>(routine), {})) expect_forwarded(mark, "initialize", {"elements_initialize"});
}

void Host::query() {
  ROUTINE_OR_FAULT(query_routine);
  log_routine("gauge_query", {});
  size_t mark = calls_.size();
  if (call_module({Routine::query}, reinterpret_cast<void*>(routine), {})) expect_forwarded(mark, "query", {"elements_query"});
}

void Host::update() {
  ++updates_;
  if (version_800()) {
    evaluate();
    return;
  }
  ROUTINE_OR_FAULT(update_routine);
  log_routine("gauge_update", {});
  size_t mark = calls_.size();
  if (call_module({Routine::update}, reinterpret_cast<void*>(routine), {})) expect_forwarded(mark, "update", {"elements_update"});
}

void Host::generate(uint32_t value) {
  ROUTINE_OR_FAULT(generate_routine);
  log_routine("gauge_generate", {value});
  size_t mark = calls_.size();
  if (call_module({Routine::generate}, reinterpret_cast<void*>(routine), {value})) expect_forwarded(mark, "generate", {"elements_generate"});
}

void Host::draw() {
  if (version_800()) {
    // The host draws a version-800 gauge itself, into a frame kept apart from the one frame()
    // returns.
    compose(last_drawn_);
    return;
  }
  ROUTINE_OR_FAULT(draw_routine);
  log_routine("gauge_draw", {});
  size_t mark = calls_.size();
  if (call_module({Routine::draw}, reinterpret_cast<void*>(routine), {})) expect_forwarded(mark, "draw", {"elements_draw"});
}

void Host::kill() {
  if (version_800()) {
    service(SERVICE_RELEASE);
    // No operation of the gauge's unregisters the areas in this version, so it is done here;
    // clicks after this hit nothing.
    areas_registered_ = false;
    return;
  }
  ROUTINE_OR_FAULT(kill_routine);
  log_routine("gauge_kill", {});
  size_t mark = calls_.size();
  if (call_module({Routine::kill}, reinterpret_cast<void*>(routine), {})) expect_forwarded(mark, "kill", {"mouse_areas_unregister", "elements_kill"});
}

void Host::reset() { service(SERVICE_RESET); }

void Host::service(uint32_t number) {
  ROUTINE_OR_FAULT(event_routine);
  GAUGE_HEADER* h = header_;
  log_routine("event_routine", {word(h), number, 0});
  say_call(calls_.size() - 1, Call::About::service, number);
  call_module({Routine::service, number}, reinterpret_cast<void*>(routine),
              {word(h), number, 0});
}

#undef ROUTINE_OR_FAULT

// Gives the click to the first area in list order that takes the event and holds the point. False
// means that no handler was tried; true means that one was, even if it crashed or was refused.
bool Host::click(int x, int y, uint32_t event) {
  ++inputs_;
  if (!areas_registered_ || !areas_) return false;
  MOUSE_AREA* hit = nullptr;
  int hit_index = 0;
  AreaListWalk w = walk_areas(*this, areas_, [&](MOUSE_AREA& a, int n) {
    // Returning true walks on to the next area. One event flag in common with the mask is enough.
    if (a.area_kind != AREA_CLICK || !(a.event_mask & event)) return true;
    // The right and bottom edges are outside: a box at 10 with width 20 takes x from 10 to 29.
    if (x < a.box_x || y < a.box_y || x >= a.box_x + a.box_width || y >= a.box_y + a.box_height) return true;
    hit = &a;
    hit_index = n;
    return false;
  });
  if (w.how == AreaListEnd::too_long) fault(FaultKind::area_list_unended, area_list_unended());
  if (!hit) return false;
  if (!hit->handler) {
    fault(FaultKind::area_no_handler, "AREA_CLICK area without a handler");
    return false;
  }
  // y goes in the high half and x in the low: 5,3 becomes 0x00030005. The mask keeps the sign bits
  // of a negative x out of y's half.
  uint32_t point = uint32_t(y) << 16 | (uint32_t(x) & 0xffff);
  auto handler = hit->handler;
  log_routine("handler", {word(reinterpret_cast<void*>(handler)), point, event});
  say_call(calls_.size() - 1, "handler of area " + std::to_string(hit_index) + " (" + mouse_event_words(event) + " at " +
                                  std::to_string(x) + "," + std::to_string(y) + ")");
  size_t mark = calls_.size();
  if (call_module({Routine::handler, uint32_t(hit_index)}, reinterpret_cast<void*>(handler), {point, event}) &&
      !version_800())
    expect_forwarded(mark, "a click handler", {});
  return true;
}

namespace {

// The element chain, walked twice a frame: a few elements, kept on the
// stack unless a chain is long.
struct Chain {
  // Declared before the arena, and the arena before the views, so that each is there while the
  // next one uses it. With room for eight reserved at once, a chain of up to eight elements needs
  // no heap.
  alignas(ElementView) std::byte buffer[16 * sizeof(ElementView)];
  std::pmr::monotonic_buffer_resource arena{buffer, sizeof buffer};
  std::pmr::vector<ElementView> views{&arena};
  Chain() { views.reserve(8); }
};

}  // namespace

// The module's memory as the walk reads it, keeping each read for the memo.
class RecordedMemory : public modfile::ModuleMemory {
 public:
  RecordedMemory(const Host& h, std::vector<uint8_t>& bytes, std::vector<Host::ChainMemo::Read>& reads)
      : h_(h), bytes_(bytes), reads_(reads) {}
  bool inside(uint32_t address, uint64_t size) const override { return h_.inside(address, size); }
  bool in_code(uint32_t address) const override { return h_.in_code(address); }
  void copy(uint32_t address, void* to, size_t size) const override {
    h_.copy(address, to, size);
    // The offset is where the bytes are about to go, so the read is noted before they are added.
    reads_.push_back({address, uint32_t(size), uint32_t(bytes_.size())});
    bytes_.insert(bytes_.end(), static_cast<uint8_t*>(to), static_cast<uint8_t*>(to) + size);
  }

 private:
  const Host& h_;
  std::vector<uint8_t>& bytes_;
  std::vector<Host::ChainMemo::Read>& reads_;
};

#if defined(__i386__) || defined(__x86_64__)
// Sixteen bytes a compare where the processor has SSE2: the reads are
// mostly element heads of 60 bytes, twice a frame.
struct WideCompare {
  __attribute__((target("sse2"))) static bool same(const std::vector<Host::ChainMemo::Read>& reads, const uint8_t* bytes);
};

// The memo's bytes against the module's memory as it is now. For a 60-byte read the loop covers
// bytes 0 to 47 and the last compare 44 to 59.
bool WideCompare::same(const std::vector<Host::ChainMemo::Read>& reads, const uint8_t* bytes) {
  __m128i differ = _mm_setzero_si128();
  for (const Host::ChainMemo::Read& r : reads) {
    const uint8_t* a = reinterpret_cast<const uint8_t*>(uintptr_t(r.address));
    const uint8_t* b = bytes + r.offset;
    if (r.size < 16) {
      if (!same_bytes(a, b, r.size)) return false;
      continue;
    }
    size_t i = 0;
    for (; i + 16 <= r.size; i += 16)
      differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
    // The last sixteen again, over what is compared: nothing outside the read.
    if (i < r.size)
      differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + r.size - 16)),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + r.size - 16))));
  }
  // Each byte without a difference compares equal to zero and gives one set bit, so only sixteen
  // set bits mean that everything matched.
  return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
}

const bool HAS_SSE2 = [] {
  __builtin_cpu_init();  // this may run before the library's own constructor
  return __builtin_cpu_supports("sse2") != 0;
}();
#endif

// The module may relink its elements or change their heads between frames, so the memo stands only
// while every byte the walk read is unchanged. The root and the version are compared apart, as
// they come from the header and not from a recorded read.
bool Host::ChainMemo::holds(const Host& h) const {
  if (!sound || root != h.root() || v800 != h.version_800()) return false;
#if defined(__i386__) || defined(__x86_64__)
  if (HAS_SSE2) return WideCompare::same(reads, bytes.data());
#endif
  for (const Read& r : reads)
    if (!same_bytes(reinterpret_cast<const uint8_t*>(uintptr_t(r.address)), &bytes[r.offset], r.size)) return false;
  return true;
}

// Walks the chain again only when the memo no longer holds. The reference is to the memo's own
// list, which a later call may refill, so copy it before running the module's code. A faulty chain
// still gives the elements the walk reached.
const std::vector<ELEMENT_HEAD*>& Host::chain(bool report) {
  if (chain_.holds(*this)) return chain_.elements;
  chain_.sound = true;
  chain_.root = root();
  chain_.v800 = version_800();
  chain_.elements.clear();
  chain_.reads.clear();
  chain_.bytes.clear();
  RecordedMemory m(*this, chain_.bytes, chain_.reads);
  modfile::walk_chain(
      m, chain_.v800, word(chain_.root),
      [&](uint32_t e, const modfile::ElementHead32&, const ChainPlace&) {
        chain_.elements.push_back(reinterpret_cast<ELEMENT_HEAD*>(uintptr_t(e)));
      },
      [&](const std::string& words, const ChainPlace& at) {
        // A faulty chain is walked again each time, and faulted each time.
        chain_.sound = false;
        if (report) fault(FaultKind::element_chain, at.text() + ": " + words);
      });
  return chain_.elements;
}

int Host::icon_state(const ELEMENT_HEAD* e) const {
  auto it = std::lower_bound(icon_states_.begin(), icon_states_.end(), e,
                             [](const auto& kept, const ELEMENT_HEAD* p) { return kept.first < p; });
  // An icon not evaluated yet is in state 0, its first image.
  return it != icon_states_.end() && it->first == e ? it->second : 0;
}

int Host::set_icon_state(const ELEMENT_HEAD* e, int state) {
  auto it = std::lower_bound(icon_states_.begin(), icon_states_.end(), e,
                             [](const auto& kept, const ELEMENT_HEAD* p) { return kept.first < p; });
  if (it != icon_states_.end() && it->first == e)
    it->second = state;
  else
    icon_states_.insert(it, {e, state});
  return state;
}

void Host::walk(std::pmr::vector<ElementView>& out) {
  // Copied into views, so a state routine that runs while the views are gone through cannot change
  // the list under the loop.
  for (ELEMENT_HEAD* e : chain()) out.push_back({e, icon_state(e), (e->image_flags & HIDE_ELEMENT) != 0});
}

std::string Host::text_at(const char* p, bool* ended) const {
  return ModuleMemory::text_at(word(p), modfile::MAX_NAME_BYTES, ended);
}

std::array<HeaderRoutine, modfile::HEADER_ROUTINE_COUNT> header_routines(const GAUGE_HEADER* g) {
  // The header as its words: record_layouts.cpp holds the two layouts the same.
  modfile::Header32 words;
  std::memcpy(&words, g, sizeof words);
  std::array<HeaderRoutine, modfile::HEADER_ROUTINE_COUNT> out;
  for (size_t i = 0; i < out.size(); ++i) {
    const modfile::HeaderRoutineField& f = modfile::HEADER_ROUTINES[i];
    out[i] = {f.name, reinterpret_cast<void*>(uintptr_t(words.*f.word))};
  }
  return out;
}

void Host::check_routine_pointers() {
  if (!header_) return;
  // Looks at the pointers without calling any. A null one passes: it is a fault only when the host
  // comes to call it.
  auto code = [&](const void* p, const std::string& name) {
    if (p && !in_code(p))
      fault(FaultKind::wild_routine, name + " is " + hex(word(p)) + ", which is not in the module's code: a host that calls it crashes");
  };
  const GAUGE_HEADER* g = header_;
  if (version_800()) {
    code(reinterpret_cast<void*>(g->event_routine), "event_routine");
  } else {
    for (const HeaderRoutine& r : header_routines(g)) code(r.routine, r.name);
  }
  walk_areas(*this, areas_, [&](MOUSE_AREA& a, int n) {
    if (a.area_kind == AREA_CLICK) code(reinterpret_cast<void*>(a.handler), "the handler of mouse area " + std::to_string(n));
    return true;
  });
  for (const ElementView& v : elements())
    if (v.element->element_kind == ICON_ELEMENT_KIND)
      code(reinterpret_cast<void*>(icon_parts(header_, v.element).state_routine),
           "the state routine of icon " + std::to_string(v.element->image_id));
}

std::vector<ElementView> Host::elements() {
  Chain chain;
  walk(chain.views);
  // The views lie in this function's own arena, so they are copied into an ordinary vector before
  // it goes.
  return {chain.views.begin(), chain.views.end()};
}

// Gives the index of the image to draw, or -1 for hidden, and keeps it as the icon's state. The
// variable's value is written first, then the state routine may turn it into a state; without a
// routine the value itself is the state, and without either the state is 0.
int Host::evaluate_icon(ELEMENT_HEAD* icon) {
  state_words_.clear();
  if (icon->element_kind != ICON_ELEMENT_KIND) return 0;
  auto [var, routine, count] = icon_parts(header_, icon);
  auto name = [icon] { return "icon " + std::to_string(icon->image_id); };
  if (count > MAX_ICON_IMAGES) {
    fault(FaultKind::icon_images, name() + " has image_count " + std::to_string(count) + "; the host draws at most " +
          std::to_string(MAX_ICON_IMAGES) + " images an icon");
    count = MAX_ICON_IMAGES;
  }
  if (var->var_id != 0) {
    following_ = "writing the value of the icon's embedded variable";
    // The icon's record belongs to the module and may be in read-only memory, so the write is
    // guarded; if it faults, the icon is hidden and its routine is not called.
    bool written = guard([&] { var->value.n = variable(var->var_id); });
    following_ = nullptr;
    if (!written) return set_icon_state(icon, -1);
  }
  double state = routine || var->var_id ? var->value.n : 0.0;
  if (routine) {
    log_routine("state_routine", {word(reinterpret_cast<void*>(routine)), word(var)});
    // An index, not a reference: the routine may log calls of its own, and the log can then move
    // in memory.
    size_t logged = calls_.size() - 1;
    if (!call_module({Routine::state, icon->image_id}, reinterpret_cast<void*>(routine), {word(var)}, true, &state))
      state = -1.0;
    say_call(logged, Call::About::state_routine, icon->image_id, state);
  }
  // A value no image stands for is hidden, as it always was; now said too.
  if (routine && state_value_fault(icon, state) && std::isinf(state)) return set_icon_state(icon, -1);
  int s = -1;
  if (!std::isnan(state) && state > -1.0) {
    // count is at most MAX_ICON_IMAGES: as a 32-bit int it converts
    // without a 64-bit load of two 32-bit stores.
    if (state < double(int32_t(count))) {
      // With image 100 and four images, 3.7 gives 3 and draws image 103, while 4 is faulted as
      // outside 100 to 103 and stays hidden. Between -1 and 0 the whole part is 0, the first
      // image.
      s = whole_part(state);
    } else {
      char shown[32];
      std::snprintf(shown, sizeof shown, "%g", state);
      fault(FaultKind::icon_state, name() + " is in state " + shown + ", but it has " + std::to_string(count) + " image" +
            (count == 1 ? "" : "s") + (count ? " (" + std::to_string(icon->image_id) + " to " +
                                                   std::to_string(uint64_t(icon->image_id) + count - 1) + ")"
                                             : "") +
            "; the host draws none");
    }
  }
  return set_icon_state(icon, s);
}

bool Host::state_value_fault(const ELEMENT_HEAD* icon, double state) {
  state_words_.clear();
  // Whole numbers from -1 up are what a host draws; NaN fails every compare.
  if (state >= -1.0 && state == std::floor(state) && !std::isinf(state)) return false;
  char shown[40];
  std::snprintf(shown, sizeof shown, "%.17g", state);
  // One spelling for every NaN, since the runtime may print its sign or payload and the list of
  // values already said would take them for different ones.
  if (std::isnan(state)) std::snprintf(shown, sizeof shown, "nan");
  bool hidden = std::isnan(state) || state <= -1.0 || std::isinf(state);
  state_words_ = "the state routine of icon " + std::to_string(icon->image_id) + " gave " + shown +
                 ": a state is a whole number, -1 for hidden or an image from 0 up; " +
                 (hidden ? "this one is drawn hidden, as if it were -1" : "this one is drawn as its whole part, which a host may round otherwise");
  // Each icon's each value once: a routine that gives NaN gives it every frame.
  std::string said = std::to_string(icon->image_id) + " " + shown;
  if (std::find(states_said_.begin(), states_said_.end(), said) != states_said_.end()) return true;
  // Past 64 entries a new value is still faulted but no longer remembered, so it is said each time
  // it comes. The bound keeps a routine that gives a fresh value every frame from growing the
  // list.
  if (states_said_.size() < 64) states_said_.push_back(said);
  fault(FaultKind::state_value, state_words_);
  return true;
}

void Host::evaluate_icons() {
  Chain chain;
  evaluate_icons(chain.views);
}

void Host::evaluate_icons(std::pmr::vector<ElementView>& views) {
  walk(views);
  for (ElementView& v : views) {
    int s = evaluate_icon(v.element);
    if (v.element->element_kind == ICON_ELEMENT_KIND) v.state = s;
  }
}

void Host::evaluate() {
  if (version_800()) service(SERVICE_EVALUATE);
  evaluate_icons();
}

const Bitmap* Host::image(uint32_t id) {
  auto it = bitmaps_.find(id);
  if (it != bitmaps_.end()) return it->second.width ? &it->second : nullptr;
  // The entry is made before anything is looked up: an image that fails stays there with width 0,
  // so later calls return null at once and its fault is said once, not every frame.
  Bitmap& b = bitmaps_[id];
  HMODULE m = static_cast<HMODULE>(module_);
  HRSRC r = FindResourceA(m, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_BITMAP));
  HGLOBAL g = r ? LoadResource(m, r) : nullptr;
  const void* data = g ? LockResource(g) : nullptr;
  std::string reason;
  if (!data) {
    fault(FaultKind::bitmap_missing, "bitmap " + std::to_string(id) + " is missing from the module");
    return nullptr;
  }
  DWORD size = SizeofResource(m, r);
  // The resource directory is the module's word; a size past the image
  // would have the host read memory that is not the module's.
  if (!in_image(data, size)) {
    fault(FaultKind::bitmap_unusable, "bitmap " + std::to_string(id) + " claims " + std::to_string(size) +
          " bytes, which run past the end of the module image");
    return nullptr;
  }
  if (!decode_bitmap(static_cast<const uint8_t*>(data), size, b, reason)) {
    fault(FaultKind::bitmap_unusable, "bitmap " + std::to_string(id) + " is unusable: " + reason);
    b = Bitmap{};
    return nullptr;
  }
  return &b;
}

Host::Canvas Host::canvas_of(std::span<const ElementView> chain) {
  // Without the first element's image there is no canvas, and so no frame.
  if (chain.empty() || !image(chain[0].element->image_id)) return {};
  // Every frame: on the stack unless a chain is long, and no more of it
  // made than a short chain needs.
  PlacedImage on_stack[8];
  std::vector<PlacedImage> on_heap;
  if (chain.size() > std::size(on_stack)) on_heap.resize(chain.size());
  std::span<PlacedImage> placed = on_heap.empty() ? std::span<PlacedImage>(on_stack, chain.size()) : std::span(on_heap);
  for (size_t i = 0; i < chain.size(); ++i) {
    const ElementView& v = chain[i];
    PlacedImage& p = placed[i];
    p = {v.element->position_x, v.element->position_y, 0, 0};
    // Before version 800 only the background's size is asked for here; the other elements go in as
    // 0 x 0. An image that cannot be used also leaves its element at 0 x 0.
    const Bitmap* b = version_800() || i == 0 ? image(v.element->image_id) : nullptr;
    if (b) p.width = b->width, p.height = b->height;
    if (b && version_800() && beyond_canvas(p))
      fault(FaultKind::beyond_canvas, "element " + hex(word(v.element)) + " lies at " + std::to_string(p.x) + "," + std::to_string(p.y) +
            ", beyond any canvas the host composes");
  }
  // Qualified, or the member of the same name would be found instead.
  return host::canvas_of(version_800(), placed);
}

Host::Canvas Host::canvas() { return module_ ? canvas_of(elements()) : Canvas{}; }

// The frame belongs to the host and is drawn over by the next call; copy it to keep it.
const Frame& Host::frame() {
  compose(frame_);
  return frame_;
}

void Host::compose(Frame& f) {
  // The buffer keeps its storage from frame to frame.
  f.width = f.height = 0;
  if (!module_) return f.rgba.clear();
  if (version_800()) service(SERVICE_EVALUATE);
  Chain walked;
  // Taken after the evaluate service, so that only the state routines run below can change it.
  uint32_t entered = module_entries_;
  evaluate_icons(walked.views);
  // The chain as evaluated is the chain now, unless a state routine ran
  // since, or the chain is faulty (walked, and faulted, again as before).
  if (module_entries_ != entered || !chain_.sound) {
    walked.views.clear();
    walk(walked.views);
  }
  std::span<const ElementView> chain = walked.views;
  Canvas c = canvas_of(chain);
  if (!c.width) return f.rgba.clear();
  // Checked before the buffer is sized, so that positions a module gives cannot ask for a huge
  // frame.
  if (c.width > MAX_CANVAS_SIDE || c.height > MAX_CANVAS_SIDE) {
    fault(FaultKind::canvas_too_large, "the gauge's canvas is " + std::to_string(c.width) + " x " + std::to_string(c.height) +
          " pixels; the bench draws frames of at most " + std::to_string(MAX_CANVAS_SIDE) + " x " +
          std::to_string(MAX_CANVAS_SIDE) + ", so it draws none");
    return f.rgba.clear();
  }
  f.width = c.width;
  f.height = c.height;
  auto drawn = [this](const ElementView& v) -> const Bitmap* {
    if (v.hidden) return nullptr;
    uint32_t id = v.element->image_id;
    if (v.element->element_kind == ICON_ELEMENT_KIND) {
      if (v.state < 0) return nullptr;
      // An icon's images have consecutive numbers: icon 8192 in state 3 draws bitmap 8195.
      id += uint32_t(v.state);
    }
    return image(id);
  };
  // What the background does not cover is black.
  f.rgba.resize(size_t(f.width) * f.height);
  const ELEMENT_HEAD* root = chain[0].element;
  const Bitmap* first = drawn(chain[0]);
  // The buffer still holds the last frame's pixels, which would show wherever the background does
  // not reach. Filling is skipped only when the first image covers the frame exactly.
  if (!first || root->position_x != 0 || root->position_y != 0 || first->width != f.width ||
      first->height != f.height)
    fill_black(f);
  // Later elements go over earlier ones. Only the first is drawn opaque; in the others black is
  // the key colour and lets what is beneath show.
  for (size_t i = 0; i < chain.size(); ++i)
    if (const Bitmap* b = drawn(chain[i])) blit(f, *b, chain[i].element->position_x, chain[i].element->position_y, i == 0);
}

}  // namespace host
