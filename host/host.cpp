/*
 * Loads a gauge module, runs its routines and composes its picture. load() checks the file, has
 * Windows map it and keeps pointers to its records; the later calls enter the gauge through
 * guard(), which lets a faulting call be abandoned. For a frame the element chain is walked, icon
 * states are computed and cached, and the chain is walked again to draw the chosen images.
 * Version-800 gauges get numbered events for setup, evaluation and release, and the host updates
 * and draws them itself. unload() clears the pointers kept into the image.
 */
#include "host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <windows.h>

#include "operations.h"

namespace host {
namespace {

// The buffer starts zeroed, so a code without a system text yields just the number. The trailing
// line break and full stop are cut because the result is placed inside a longer message.
std::string windows_error(DWORD code) {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                 nullptr);
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
  return "error " + std::to_string(code) + (s.empty() ? "" : ": " + s);
}

bool is_version_800(const GAUGE_HEADER* h) { return h && h->header_version == HEADER_VERSION_800; }

}  // namespace

// The header version decides the record layout. Any kind other than icon is sized as a static
// element, so the kind must be checked separately, as walk() does.
size_t element_size(const GAUGE_HEADER* header, const ELEMENT_HEAD* element) {
  bool icon = element->element_kind == ICON_ELEMENT_KIND;
  if (is_version_800(header)) return icon ? sizeof(ICON_ELEMENT_800) : sizeof(STATIC_ELEMENT_800);
  return icon ? sizeof(ICON_ELEMENT) : sizeof(STATIC_ELEMENT);
}

// The first member points into the gauge's own record, so writing through it changes what the
// state routine reads. The element must already be known to be an icon.
IconParts icon_parts(const GAUGE_HEADER* header, ELEMENT_HEAD* element) {
  if (is_version_800(header)) {
    auto* icon = reinterpret_cast<ICON_ELEMENT_800*>(element);
    return {&icon->state_variable, icon->state_routine, icon->image_count};
  }
  auto* icon = reinterpret_cast<ICON_ELEMENT*>(element);
  return {&icon->state_variable, icon->state_routine, icon->image_count};
}

Host::Host() { Ops::table(); }

Host::~Host() { unload(); }

const void* Host::panels_table() const { return Ops::table(); }

// Comparing size with the room left avoids an overflow in a + size. With an image ending at
// 0x5000, 32 bytes at 0x4ff0 fail because 16 remain. Null fails too, as it lies below the image.
bool Host::in_image(const void* p, size_t size) const {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return module_ && a >= image_begin_ && a <= image_end_ && size <= image_end_ - a;
}

ELEMENT_HEAD* Host::root() const {
  if (!header_ || !in_image(header_->elements, sizeof(ELEMENT_HEAD*))) return nullptr;
  ELEMENT_HEAD* r = header_->elements[0];
  return in_image(r, sizeof(ELEMENT_HEAD)) ? r : nullptr;
}

// An id that was never set reads as 0.0, without a fault and without adding an entry.
double Host::variable(uint32_t id) const {
  auto it = variables_.find(id);
  return it == variables_.end() ? 0.0 : it->second;
}

void Host::fault(std::string what) { faults_.push_back(std::move(what)); }

void Host::log_routine(const char* name, std::vector<uint32_t> args) { calls_.push_back({false, name, std::move(args)}); }

void Host::log_op(const char* name, std::vector<uint32_t> args) { calls_.push_back({true, name, std::move(args)}); }

// Jumping through jump_ lands back at the setjmp, and the call reports false. The previous target
// is restored on both paths so that guarded calls can nest, and the locals needed after a jump are
// volatile because registers may not keep them. Frames jumped over do not run their destructors.
bool Host::guarded_call(void (*thunk)(void*), void* context) {
  void* buffer[5];
  void* volatile saved = jump_;
  Host* volatile self = this;
  jump_ = buffer;
  if (__builtin_setjmp(buffer)) {
    self->jump_ = saved;
    return false;
  }
  thunk(context);
  self->jump_ = saved;
  return true;
}

template <class F>
bool Host::guard(F f) {
  return guarded_call([](void* c) { (*static_cast<F*>(c))(); }, &f);
}

// The file is read, parsed and checked for its exports before Windows maps it, so a file refused
// there runs none of its code. Ops::current is a single pointer, which is why a second Host cannot
// load while another holds a module.
bool Host::load(const std::string& path, std::string& error) {
  unload();
  if (Ops::current) {
    error = "another gauge module is already loaded in this process";
    return false;
  }
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!read_file(path, bytes, reason)) {
    error = reason;
    return false;
  }
  if (!parse_pe(std::move(bytes), file_, reason)) {
    error = "'" + path + "' is not a gauge module: " + reason;
    return false;
  }
  for (const char* name : {"Linkage", "ImportTable"})
    if (!file_.exports.count(name)) {
      error = "'" + path + "' is not a gauge module: it exports no " + name;
      return false;
    }

  char full[MAX_PATH];
  // The altered search path needs an absolute path. A result as large as the buffer means the path
  // did not fit.
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) {
    error = "cannot resolve the path '" + path + "'";
    return false;
  }
  UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE m = LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  // Read the error before restoring the mode, since another API call may overwrite it.
  DWORD load_error = GetLastError();
  SetErrorMode(old_mode);
  if (!m) {
    error = "Windows could not load '" + path + "' (" + windows_error(load_error) + ")";
    return false;
  }
  // From here a refusal has to go through unload(), which frees the module and releases
  // Ops::current.
  module_ = m;
  Ops::current = this;
  image_begin_ = reinterpret_cast<uintptr_t>(m);
  image_end_ = image_begin_ + file_.size_of_image;

  linkage_ = reinterpret_cast<MODULE_LINKAGE*>(GetProcAddress(m, "Linkage"));
  import_table_ = reinterpret_cast<IMPORT_ENTRY*>(GetProcAddress(m, "ImportTable"));
  auto refuse = [&](const std::string& why) {
    error = "'" + path + "' is not a gauge module: " + why;
    unload();
    return false;
  };
  if (!in_image(import_table_, 2 * sizeof(IMPORT_ENTRY))) return refuse("ImportTable lies outside the module image");
  if (!in_image(linkage_, sizeof(MODULE_LINKAGE))) return refuse("Linkage lies outside the module image");
  // Before anything of the gauge runs, it must be able to reach the host.
  import_table_[0].import_table = Ops::table();

  GAUGE_HEADER* h = linkage_->gauges[0];
  // The header must fit at its basic size before header_version can be read; a version-800 header
  // is then checked again at its larger record type.
  if (!in_image(h, sizeof(GAUGE_HEADER))) return refuse("Linkage names no gauge header inside the module image");
  if (h->header_version != HEADER_VERSION_610 && h->header_version != HEADER_VERSION_800)
    return refuse("gauge header version " + std::to_string(h->header_version) + "; the host knows 610 and 800");
  if (is_version_800(h) && !in_image(h, sizeof(GAUGE_HEADER_800)))
    return refuse("version-800 gauge header runs past the module image");
  header_ = h;
  if (!root()) return refuse("the gauge header names no root element inside the module image");
  return true;
}

// Also runs when nothing is loaded. Icon states are keyed by element address and bitmaps by
// resource id, so both would be wrong for the next module. Variables, faults and the call log are
// kept.
void Host::unload() {
  if (module_) FreeLibrary(static_cast<HMODULE>(module_));
  if (Ops::current == this) Ops::current = nullptr;
  module_ = nullptr;
  file_ = PeFile{};
  linkage_ = nullptr;
  import_table_ = nullptr;
  header_ = nullptr;
  image_begin_ = image_end_ = 0;
  icon_states_.clear();
  bitmaps_.clear();
  areas_registered_ = false;
  areas_ = nullptr;
  elements_installed_ = false;
}

// A null routine field is a fault, not a call through null.
#define ROUTINE_OR_FAULT(field)                                                   \
  auto routine = header_ ? header_->field : nullptr;                              \
  if (!routine) {                                                                 \
    fault("the gauge header has no " #field);                                     \
    return;                                                                       \
  }

bool Host::version_800() const { return is_version_800(header_); }

// A version-800 gauge has its mouse areas taken from the header before the setup event; a bad list
// is a fault, but setup still runs.
void Host::install() {
  if (version_800()) {
    MOUSE_AREA* areas = header_->mouse_areas;
    if (in_image(areas, sizeof *areas)) {
      areas_ = areas;
      areas_registered_ = true;
    } else {
      fault("the version-800 gauge header names no mouse-area list inside the module image");
    }
    service(SERVICE_SETUP);
    return;
  }
  ROUTINE_OR_FAULT(install_routine);
  // Logged before the call, so a call that is abandoned still appears in the log.
  log_routine("gauge_install", {word(module_)});
  void* m = module_;
  guard([&] { routine(m); });
}

void Host::initialize() {
  ROUTINE_OR_FAULT(initialize_routine);
  log_routine("gauge_initialize", {});
  guard([&] { routine(); });
}

void Host::query() {
  ROUTINE_OR_FAULT(query_routine);
  log_routine("gauge_query", {});
  guard([&] { routine(); });
}

void Host::update() {
  if (version_800()) {
    evaluate();
    return;
  }
  ROUTINE_OR_FAULT(update_routine);
  log_routine("gauge_update", {});
  guard([&] { routine(); });
}

void Host::generate(uint32_t value) {
  ROUTINE_OR_FAULT(generate_routine);
  log_routine("gauge_generate", {value});
  guard([&] { routine(value); });
}

void Host::draw() {
  if (version_800()) {
    // Composed into a frame of its own, leaving the one returned by frame() unchanged.
    compose(last_drawn_);
    return;
  }
  ROUTINE_OR_FAULT(draw_routine);
  log_routine("gauge_draw", {});
  guard([&] { routine(); });
}

void Host::kill() {
  if (version_800()) {
    service(SERVICE_RELEASE);
    // Clicks are ignored from here until the next install().
    areas_registered_ = false;
    return;
  }
  ROUTINE_OR_FAULT(kill_routine);
  log_routine("gauge_kill", {});
  guard([&] { routine(); });
}

void Host::reset() { service(SERVICE_RESET); }

void Host::service(uint32_t number) {
  ROUTINE_OR_FAULT(event_routine);
  GAUGE_HEADER* h = header_;
  log_routine("event_routine", {word(h), number, 0});
  guard([&] { routine(h, number, 0); });
}

#undef ROUTINE_OR_FAULT

// Returns true once a handler has been called, even if that call was abandoned. The first matching
// area wins, and coordinates are compared as they stand, with no offset from group markers.
bool Host::click(int x, int y) {
  if (!areas_registered_ || !areas_) return false;
  for (MOUSE_AREA* a = areas_; in_image(a, sizeof *a); ++a) {
    if (a->area_kind == AREA_LIST_END) break;
    // The end marker is tested first, so a list of 256 entries with its end at index 256 still
    // passes.
    if (a - areas_ >= 256) {
      fault("mouse-area list has no AREA_LIST_END within 256 entries");
      break;
    }
    if (a->area_kind != AREA_CLICK || !(a->event_mask & AREA_EVENT_CLICK)) continue;
    // Right and bottom edges are outside: a box at y 106 with height 50 takes 106 to 155.
    if (x < a->box_x || y < a->box_y || x >= a->box_x + a->box_width || y >= a->box_y + a->box_height) continue;
    if (!a->handler) {
      fault("AREA_CLICK area without a handler");
      return false;
    }
    // y goes in the high half and x in the low: x 10, y 120 gives 0x0078000A. The mask keeps a
    // negative x out of y's half.
    uint32_t point = uint32_t(y) << 16 | (uint32_t(x) & 0xffff);
    auto handler = a->handler;
    log_routine("handler", {word(reinterpret_cast<void*>(handler)), point, AREA_EVENT_CLICK});
    guard([&] { handler(point, AREA_EVENT_CLICK); });
    return true;
  }
  return false;
}

namespace {

// The element chain, walked twice a frame: a few elements, kept on the
// stack unless a chain is long.
struct Chain {
  alignas(ElementView) std::byte buffer[16 * sizeof(ElementView)];
  std::pmr::monotonic_buffer_resource arena{buffer, sizeof buffer};
  std::pmr::vector<ElementView> views{&arena};
  // The arena does not reuse blocks given up by a growing vector, so reserving up front avoids
  // spending the buffer on small early blocks.
  Chain() { views.reserve(8); }
};

}  // namespace

// Appends the elements to out. A bad element is reported and left out with its children, while its
// siblings are still visited. States come from the last evaluation, or 0 if there was none.
void Host::walk(std::pmr::vector<ElementView>& out) {
  size_t first = out.size();
  // Depth first, parent before children, as the host draws.
  auto visit = [&](auto& self, ELEMENT_HEAD* e, int depth) -> void {
    if (depth > 32 || out.size() >= 256) {
      fault("element chain deeper than the host follows");
      return;
    }
    // The head must lie in the image before its kind is read, and the kind must be known before
    // the full size can be checked.
    if (!in_image(e, sizeof(ELEMENT_HEAD))) {
      fault("element " + hex(word(e)) + " lies outside the module image");
      return;
    }
    // Chains are a few elements long: a look back is cheaper than a set.
    if (std::any_of(out.begin() + first, out.end(), [e](const ElementView& v) { return v.element == e; })) {
      // This also catches an element listed under two parents, which is drawn once.
      fault("element chain loops back to " + hex(word(e)));
      return;
    }
    if ((e->element_kind != STATIC_ELEMENT_KIND && e->element_kind != ICON_ELEMENT_KIND) ||
        !in_image(e, element_size(header_, e))) {
      fault("element " + hex(word(e)) + " has kind " + std::to_string(e->element_kind) + " or runs past the image");
      return;
    }
    auto it = icon_states_.find(e);
    // A hidden element stays in the list and its children are still visited; hiding does not pass
    // down.
    out.push_back({e, it == icon_states_.end() ? 0 : it->second, (e->image_flags & HIDE_ELEMENT) != 0});
    if (!e->children) return;
    for (ELEMENT_HEAD** c = e->children;; ++c) {
      if (!in_image(c, sizeof *c)) {
        fault("child list " + hex(word(e->children)) + " runs outside the module image");
        return;
      }
      if (!*c) break;
      // A later entry that is no element is taken as a missing null, which stops the list. A bad
      // first entry goes on to the visit, which reports it as a bad element.
      if (c != e->children && (!in_image(*c, sizeof(ELEMENT_HEAD)) || ((*c)->element_kind != STATIC_ELEMENT_KIND &&
                                                                      (*c)->element_kind != ICON_ELEMENT_KIND))) {
        fault("child list " + hex(word(e->children)) + " of element " + hex(word(e)) + " has no null end: entry " +
              std::to_string(c - e->children) + " holds " + hex(word(*c)) + ", which is no element");
        return;
      }
      self(self, *c, depth + 1);
    }
  };
  if (ELEMENT_HEAD* r = root()) visit(visit, r, 0);
}

std::vector<ElementView> Host::elements() {
  Chain chain;
  walk(chain.views);
  return {chain.views.begin(), chain.views.end()};
}

// Copies the variable into the record, lets the routine turn it into a state, and caches the
// resulting image index; -1 draws nothing. Without a routine the variable's value is the state.
int Host::evaluate_icon(ELEMENT_HEAD* icon) {
  if (icon->element_kind != ICON_ELEMENT_KIND) return 0;
  auto [var, routine, count] = icon_parts(header_, icon);
  if (var->var_id != 0) var->value.n = variable(var->var_id);
  double state = routine || var->var_id ? var->value.n : 0.0;
  if (routine) {
    log_routine("state_routine", {word(reinterpret_cast<void*>(routine)), word(var)});
    if (!guard([&] { state = routine(var); })) state = -1.0;
  }
  // NaN and large values are settled before the conversion, which is undefined for them. With 3
  // images, -0.5 gives 0, 2.9 gives 2, and 3.0 gives 3, which is then a fault and hides the icon.
  int s = std::isnan(state) || state <= -1.0 ? -1 : state >= double(count) ? int(count) : int(state);
  if (s >= int(count)) {
    fault("icon " + hex(word(icon)) + " state " + std::to_string(state) + " beyond its " + std::to_string(count) +
          " images");
    s = -1;
  }
  icon_states_[icon] = s;
  return s;
}

void Host::evaluate_icons() {
  Chain chain;
  walk(chain.views);
  // Results go to icon_states_, not into these views, so a caller needing the new states must walk
  // again.
  for (ElementView& v : chain.views) evaluate_icon(v.element);
}

void Host::evaluate() {
  if (version_800()) service(SERVICE_EVALUATE);
  evaluate_icons();
}

const Bitmap* Host::image(uint32_t id) {
  auto it = bitmaps_.find(id);
  if (it != bitmaps_.end()) return it->second.width ? &it->second : nullptr;
  // The entry is made before the lookup, so a failed bitmap stays cached with width 0: its fault
  // is reported once and later calls return null.
  Bitmap& b = bitmaps_[id];
  HMODULE m = static_cast<HMODULE>(module_);
  HRSRC r = FindResourceA(m, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_BITMAP));
  HGLOBAL g = r ? LoadResource(m, r) : nullptr;
  const void* data = g ? LockResource(g) : nullptr;
  std::string reason;
  if (!data) {
    fault("bitmap " + std::to_string(id) + " is missing from the module");
    return nullptr;
  }
  if (!decode_bitmap(static_cast<const uint8_t*>(data), SizeofResource(m, r), b, reason)) {
    fault("bitmap " + std::to_string(id) + " is unusable: " + reason);
    b = Bitmap{};
    return nullptr;
  }
  return &b;
}

// Version 610 uses the background's size alone. For version 800, a 100 x 100 background and a 50 x
// 50 element at 80,90 give 130 x 140. Icons count with their first image, whatever their state.
Host::Canvas Host::canvas_of(std::span<const ElementView> chain) {
  Canvas c;
  const Bitmap* back = chain.empty() ? nullptr : image(chain[0].element->image_id);
  if (!back) return c;
  c.width = back->width;
  c.height = back->height;
  if (version_800())
    for (const ElementView& v : chain)
      if (const Bitmap* b = image(v.element->image_id)) {
        int32_t x = v.element->position_x, y = v.element->position_y;
        if (x < -4096 || x > 4096 || y < -4096 || y > 4096) {
          fault("element " + hex(word(v.element)) + " lies at " + std::to_string(x) + "," + std::to_string(y) +
                ", beyond any canvas the host composes");
          continue;
        }
        c.width = std::max(c.width, x + b->width);
        c.height = std::max(c.height, y + b->height);
      }
  return c;
}

Host::Canvas Host::canvas() { return module_ ? canvas_of(elements()) : Canvas{}; }

const Frame& Host::frame() {
  compose(frame_);
  return frame_;
}

// Evaluation comes before the walk because the views copy the cached states. With no module or no
// usable background the frame ends up 0 x 0 with no pixels.
void Host::compose(Frame& f) {
  // The buffer keeps its storage from frame to frame.
  f.width = f.height = 0;
  if (!module_) return f.rgba.clear();
  evaluate();
  Chain walked;
  walk(walked.views);
  std::span<const ElementView> chain = walked.views;
  Canvas c = canvas_of(chain);
  if (!c.width) return f.rgba.clear();
  f.width = c.width;
  f.height = c.height;
  auto drawn = [this](const ElementView& v) -> const Bitmap* {
    if (v.hidden) return nullptr;
    uint32_t id = v.element->image_id;
    if (v.element->element_kind == ICON_ELEMENT_KIND) {
      if (v.state < 0) return nullptr;
      // An icon's images have consecutive ids: image_id 8192 in state 1 draws 8193.
      id += uint32_t(v.state);
    }
    return image(id);
  };
  // What the background does not cover is black.
  f.rgba.resize(size_t(f.width) * f.height);
  const ELEMENT_HEAD* root = chain[0].element;
  const Bitmap* first = drawn(chain[0]);
  // The resized buffer may still hold the last frame. Clearing is skipped when the background
  // covers the whole canvas, since its opaque blit overwrites each pixel.
  if (!first || root->position_x != 0 || root->position_y != 0 || first->width != f.width ||
      first->height != f.height)
    fill_black(f);
  // Chain order is drawing order, so children land on top of their parents.
  for (size_t i = 0; i < chain.size(); ++i)
    if (const Bitmap* b = drawn(chain[i])) blit(f, *b, chain[i].element->position_x, chain[i].element->position_y, i == 0);
}

}  // namespace host
