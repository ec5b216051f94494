// Checks that read the records in place, following a pointer only once
// it is known to lie inside the module image.
#include <set>

#include "checks/hosted/hosted.h"
#include "host/area_list.h"
#include "host/element_chain.h"
#include "modfile/file_io.h"
#include "modfile/words.h"

namespace bench {
namespace {

using modfile::hex;
using modfile::hex_value;
using modfile::word;


template <size_t N>
void expect_zero(Findings& out, const uint32_t (&words)[N], const std::string& where) {
  for (size_t i = 0; i < N; ++i)
    if (words[i] != 0) out.fail(where + " word " + std::to_string(i) + " is " + hex_value(words[i]) + ", must be zero");
}

// The mouse-area list's shape, as the host walks it: GROUP_START,
// CLICK..., GROUP_END, LIST_END.
enum AreaPlace { AT_START, IN_GROUP, AFTER_GROUP, AT_END };

// Moves past a group or list marker; false when `kind` is out of place.
bool step_past_marker(AreaPlace& at, uint32_t kind) {
  if (kind == AREA_GROUP_START && at == AT_START) at = IN_GROUP;
  else if (kind == AREA_GROUP_END && at == IN_GROUP) at = AFTER_GROUP;
  else if (kind == AREA_LIST_END && at == AFTER_GROUP) at = AT_END;
  else return false;
  return true;
}

std::string area_out_of_place(int n, uint32_t kind) {
  return "mouse area " + std::to_string(n) + ": kind " + std::to_string(kind) +
         " out of place (GROUP_START, CLICK..., GROUP_END, LIST_END)";
}

}  // namespace

void check_linkage(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  MODULE_LINKAGE* l = h.linkage();
  if (l->module_id != MODULE_ID) out.fail("module_id is " + hex_value(l->module_id) + ", not 0x13");
  if (!h.in_code(reinterpret_cast<void*>(l->module_init))) out.fail("module_init is not a routine of the module");
  if (!h.in_code(reinterpret_cast<void*>(l->module_deinit))) out.fail("module_deinit is not a routine of the module");
  if (l->zero_0c || l->zero_10) out.fail("Linkage words at 0x0c and 0x10 must be zero");
  if (l->gauges[1]) out.fail("gauges[1] is not null: one gauge per module, then the end");
  uint32_t version = h.header()->header_version;
  uint32_t want = version == HEADER_VERSION_800 ? MODULE_VERSION_800 : MODULE_VERSION_610;
  if (l->module_version != want)
    out.fail("module_version " + hex_value(l->module_version) + " disagrees with header version " + std::to_string(version) +
             " (wants " + hex_value(want) + ")");
  IMPORT_ENTRY* t = h.import_table();
  if (t[0].import_id != IMPORT_ID_PANELS) out.fail("ImportTable[0].import_id is " + hex_value(t[0].import_id) + ", not 0x0F");
  if (t[1].import_id || t[1].import_table) out.fail("ImportTable[1] must be the zero end entry");
  // In the file, before the host writes it, the table word is null.
  const modfile::PeFile& pe = h.file();
  int64_t off = pe.file_offset(pe.exports.at("ImportTable") + 4, 4);
  if (off < 0 || pe.bytes[off] | pe.bytes[off + 1] | pe.bytes[off + 2] | pe.bytes[off + 3])
    out.fail("ImportTable[0].import_table is not null in the file");
}

void check_header(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  GAUGE_HEADER* g = h.header();
  // Pointers outside the image are the pointers check's to report.
  if (h.in_image(g->name, 1)) {
    bool ended = false;
    const std::string name = h.text_at(g->name, &ended);
    if (!ended) out.fail("name is not NUL-terminated within " + std::to_string(host::Host::MAX_TEXT) + " bytes");
    if (name.empty()) out.fail("name is empty");
  }
  if (g->zero_28) out.fail("header word 0x28 must be zero");
  expect_zero(out, g->zero_30, "header 0x30..0x4f");
  if (h.version_800()) {
    for (const host::HeaderRoutine& r : host::header_routines(g))
      if (r.routine) out.fail(std::string("a version-800 header has a ") + r.name + "; all seven must be null");
    if (!h.in_image(g->mouse_areas, sizeof(MOUSE_AREA)))
      out.fail("version-800 mouse_areas " + hex(word(g->mouse_areas)) + " lies outside the module image");
    expect_zero(out, reinterpret_cast<GAUGE_HEADER_800*>(g)->zero_58, "version-800 header 0x58..0xc3");
  } else {
    if (g->mouse_areas) out.fail("a version-610 header's mouse_areas must be null");
    if (g->event_routine) out.fail("a version-610 header's event_routine must be null");
  }
}

void check_pointers(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  GAUGE_HEADER* g = h.header();
  auto inside = [&](const void* p, size_t size, const std::string& what) {
    if (h.in_image(p, size)) return true;
    out.fail(what + " " + hex(word(p)) + " lies outside the module image");
    return false;
  };
  auto code = [&](const void* p, const std::string& what) {
    if (p && !h.in_code(p)) out.fail(what + " " + hex(word(p)) + " does not point into the module's code");
  };
  inside(g->name, 1, "header name");
  code(reinterpret_cast<void*>(h.linkage()->module_init), "module_init");
  code(reinterpret_cast<void*>(h.linkage()->module_deinit), "module_deinit");
  for (const host::HeaderRoutine& r : host::header_routines(g)) code(r.routine, r.name);
  code(reinterpret_cast<void*>(g->event_routine), "event_routine");
  if (g->mouse_areas && inside(g->mouse_areas, sizeof(MOUSE_AREA), "header mouse_areas"))
    host::walk_areas(h, g->mouse_areas, [&](MOUSE_AREA& a, int) {
      code(reinterpret_cast<void*>(a.handler), "mouse-area handler");
      return true;
    });
  if (!inside(g->elements, 4, "element list")) return;
  // The chain's shape is the elements check's to report.
  host::walk_chain(
      h, g->elements[0],
      [&](ELEMENT_HEAD* e, const host::ChainPlace&) {
        inside(e->owner_header, sizeof(GAUGE_HEADER), "owner_header");
        if (e->failures) inside(e->failures, sizeof(FAILURE_ENTRY), "failure list");
        if (e->element_kind == ICON_ELEMENT_KIND)
          code(reinterpret_cast<void*>(host::icon_parts(g, e).state_routine), "state_routine");
      },
      [](const std::string&, const host::ChainPlace&) {});
}

void check_elements(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  GAUGE_HEADER* g = h.header();
  bool v800 = h.version_800();
  if (!h.in_image(g->elements, 4)) {
    out.fail("the element list lies outside the module image");
    return;
  }
  if (!v800 && (!h.in_image(g->elements + 1, 4) || g->elements[1]))
    out.fail("the element list has no null after the root");
  host::walk_chain(
      h, g->elements[0],
      [&](ELEMENT_HEAD* e, const host::ChainPlace& at) {
        std::string where = at.text();
        int depth = at.depth;
        if (depth == 0 && e->element_kind != STATIC_ELEMENT_KIND) out.fail("the root element is not static");
        bool icon = e->element_kind == ICON_ELEMENT_KIND;
        if (e->owner_header != g) out.fail(where + " owner_header is not the gauge header");
        expect_zero(out, e->zero_10, where + " 0x10..0x1f");
        if (e->zero_24) out.fail(where + " word 0x24 must be zero");
        expect_zero(out, e->zero_34, where + " 0x34..0x3b");
        if (icon) {
          // The host writes the embedded variable's cells; the data leaves them null.
          const HOST_VARIABLE* var = host::icon_parts(g, e).variable;
          if (var->var_data)
            out.fail(where + " state_variable.var_data is " + hex(word(var->var_data)) +
                     ", must be null in the module's data: the host writes it");
          if (var->host_08 || var->host_14[0] || var->host_14[1])
            out.fail(where + " state_variable words 0x08, 0x14 and 0x18 are the host's and must be zero in the "
                             "module's data");
        }
        if (icon && v800) {
          auto* i = reinterpret_cast<ICON_ELEMENT_800*>(e);
          // 0x3c..0x57 is the embedded variable: any var_id may be bound there.
          if (i->zero_58) out.fail(where + " word 0x58 must be zero");
          expect_zero(out, i->zero_60, where + " 0x60..0x6f");
          expect_zero(out, i->zero_74, where + " 0x74..0x83");
          if (i->zero_88) out.fail(where + " word 0x88 must be zero");
          if (i->image_count == 0) out.fail(where + " has image_count 0");
        } else if (icon) {
          auto* i = reinterpret_cast<ICON_ELEMENT*>(e);
          expect_zero(out, i->zero_5c, where + " 0x5c..0x6f");
          expect_zero(out, i->zero_74, where + " 0x74..0x83");
          if (i->image_count == 0) out.fail(where + " has image_count 0");
        } else if (v800) {
          expect_zero(out, reinterpret_cast<STATIC_ELEMENT_800*>(e)->zero_3c, where + " 0x3c..0x5f");
        } else {
          auto* s = reinterpret_cast<STATIC_ELEMENT*>(e);
          if (depth == 0 && s->image_data != nullptr)
            out.fail(where + " image_data is not null in the module's data");
          expect_zero(out, s->zero_40, where + " 0x40..0x4f");
        }
        if (e->failures) {
          FAILURE_ENTRY* f = e->failures;
          for (int n = 0;; ++n, ++f) {
            if (n == 16 || !h.in_image(f, sizeof *f)) {
              out.fail(where + " failure list has no end entry inside the image within 16 entries");
              break;
            }
            if (f->zero_08) out.fail(where + " failure entry word 0x08 must be zero");
            if (f->failure_id == 0) break;
          }
        }
      },
      [&](const std::string& words, const host::ChainPlace& at) { out.fail(at.text() + ": " + words); });
}

void check_mouse_areas(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  // A version-610 gauge hands its list over only when installed; the host
  // takes a version-800 gauge's from its header then.
  h.install();
  MOUSE_AREA* list = h.installed_areas();
  const host::Host::Canvas canvas = h.canvas();
  const char* drawn = h.version_800() ? "the canvas that holds the background and every element"
                                      : "the background's bitmap";
  if (!list) {
    out.fail("no mouse-area list was handed to the host");
  } else {
    AreaPlace at = AT_START;
    // Every entry, the AREA_LIST_END included; false where the shape breaks.
    auto entry = [&](MOUSE_AREA* a, int n) {
      std::string where = "mouse area " + std::to_string(n);
      if (a->zero_18 || a->zero_20 || a->zero_28) out.fail(where + ": words 0x18, 0x20 and 0x28 must be zero");
      bool zero_box = !a->box_x && !a->box_y && !a->box_width && !a->box_height;
      if (a->area_kind == AREA_CLICK) {
        if (at != IN_GROUP && at != AT_START) out.fail(where + ": AREA_CLICK outside the group");
        if (at == AT_START) out.fail(where + ": the list does not start with AREA_GROUP_START");
        at = IN_GROUP;
        if (!h.in_code(reinterpret_cast<void*>(a->handler))) out.fail(where + ": handler is not a routine of the module");
        if (!a->event_mask) out.fail(where + ": event_mask is zero, so no event reaches the handler");
        if (a->box_width <= 0 || a->box_height <= 0) out.fail(where + ": empty box");
        else if (canvas.width > 0 &&
                 (a->box_x < 0 || a->box_y < 0 || int64_t(a->box_x) + a->box_width > canvas.width ||
                  int64_t(a->box_y) + a->box_height > canvas.height))
          out.fail(where + ": its box " + std::to_string(a->box_x) + "," + std::to_string(a->box_y) + " " +
                   std::to_string(a->box_width) + " x " + std::to_string(a->box_height) +
                   " reaches outside the gauge's drawn area, 0,0 " + std::to_string(canvas.width) + " x " +
                   std::to_string(canvas.height) + " (" + drawn +
                   "): the host shows nothing of the gauge there; keep the box inside it");
        return true;
      }
      if (a->handler) out.fail(where + ": only AREA_CLICK entries have a handler");
      if (a->event_mask)
        out.fail(where + ": event_mask is " + hex_value(a->event_mask) + "; only AREA_CLICK entries have one, it must be zero");
      if (!zero_box) out.fail(where + ": only AREA_CLICK entries have a box");
      if (!step_past_marker(at, a->area_kind)) {
        out.fail(area_out_of_place(n, a->area_kind));
        return false;
      }
      return true;
    };
    host::AreaListWalk w = host::walk_areas(h, list, [&](MOUSE_AREA& a, int n) { return entry(&a, n); });
    if (!w.ended()) out.fail(host::area_list_unended());
    else if (w.how == host::AreaListEnd::end) entry(list + w.count, w.count);
  }
  h.kill();
}

void check_bitmaps(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  for (const host::ElementView& v : h.elements()) {
    ELEMENT_HEAD* e = v.element;
    std::string name = "icon " + std::to_string(e->image_id);
    uint64_t count = 1;
    if (e->element_kind == ICON_ELEMENT_KIND) {
      // The host draws image_id + state; the state comes from the state
      // routine or the variable, so an icon with neither shows image 0 only.
      host::IconParts icon = host::icon_parts(h.header(), e);
      if (icon.state_routine || icon.variable->var_id) count = icon.image_count;
      if (count > host::MAX_ICON_IMAGES) {
        out.fail(name + " has image_count " + std::to_string(count) + "; the host draws at most " +
                 std::to_string(host::MAX_ICON_IMAGES) + " images an icon, so give the number of its bitmaps");
        count = 1;
      }
    }
    // Missing images in a row read as one finding.
    uint64_t missing_from = 0, missing = 0;
    auto say_missing = [&] {
      if (missing == 1) out.fail("bitmap " + std::to_string(missing_from) + " is missing from the module");
      if (missing > 1)
        out.fail("bitmaps " + std::to_string(missing_from) + " to " + std::to_string(missing_from + missing - 1) +
                 " are missing from the module (" + name + " has image_count " + std::to_string(count) + ")");
      missing = 0;
    };
    for (uint64_t k = 0; k < count; ++k) {
      uint64_t id = uint64_t(e->image_id) + k;
      size_t faults = h.faults().size();
      if (id > 0xffff) {
        say_missing();
        out.fail("image " + std::to_string(id) + " cannot be a bitmap: resource numbers end at 65535");
        break;
      }
      if (h.image(uint32_t(id))) {
        say_missing();
        continue;
      }
      std::string why = h.faults().size() > faults ? h.faults().back() : "bitmap " + std::to_string(id) + " is unusable";
      if (why.find("is missing") != std::string::npos) {
        if (!missing) missing_from = id;
        ++missing;
      } else {
        say_missing();
        out.fail(why);
      }
    }
    say_missing();
  }
}

void check_routines(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  GAUGE_HEADER* g = h.header();
  if (h.version_800()) {
    if (!h.in_code(reinterpret_cast<void*>(g->event_routine)))
      out.fail("a version-800 header needs an event_routine inside the module's code");
  } else {
    for (const host::HeaderRoutine& r : host::header_routines(g))
      if (!h.in_code(r.routine)) out.fail(r.name + " is not a routine of the module");
  }
  for (const host::ElementView& v : h.elements()) {
    if (v.element->element_kind != ICON_ELEMENT_KIND) continue;
    void* routine = reinterpret_cast<void*>(host::icon_parts(g, v.element).state_routine);
    if (routine && !h.in_code(routine))
      out.fail("icon " + std::to_string(v.element->image_id) + " state_routine is not a routine of the module");
  }
}

void check_loading_records(host::Host& h, Findings& out) {
  check_linkage("", h, {}, out);
  check_pointers("", h, {}, out);
}

void check_installed_areas(host::Host& h, Findings& out) {
  MOUSE_AREA* list = h.installed_areas();
  if (!list) return;
  // The host walks no other shape; the rest of the area rules are check's.
  AreaPlace at = AT_START;
  host::AreaListWalk w = host::walk_areas(h, list, [&](MOUSE_AREA& a, int n) {
    if (a.area_kind == AREA_CLICK && at == IN_GROUP) return true;
    if (step_past_marker(at, a.area_kind)) return true;
    out.fail(area_out_of_place(n, a.area_kind));
    return false;
  });
  if (!w.ended()) out.fail(host::area_list_unended());
  else if (w.how == host::AreaListEnd::end && !step_past_marker(at, AREA_LIST_END))
    out.fail(area_out_of_place(w.count, AREA_LIST_END));
}

}  // namespace bench
