// The rules of the records, over any module memory, and the checks that
// apply them to the file. A pointer is followed only once it is known to
// lie inside the module image.
#include "checks/records.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <map>
#include <span>

#include "host/bitmap.h"
#include "host/fault_words.h"
#include "modfile/header_routines.h"
#include "modfile/words.h"
#include "scenario/mouse_events.h"

namespace bench {
namespace {

using modfile::GaugeRecords;
using modfile::hex;
using modfile::hex_value;
using modfile::MAX_NAME_BYTES;
using modfile::ModuleMemory;

// The bytes as a host of the era draws them, in the Western code page
// (Windows-1252), as UTF-8: what a UTF-8 name turns into there.
std::string as_code_page_1252(const std::string& bytes) {
  // 0x80..0x9f; 0 where the code page has no character.
  static const uint16_t HIGH[32] = {0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                    0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017d, 0,
                                    0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                    0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178};
  // Each input byte is one character of the code page, whatever UTF-8 sequence it came from. The
  // UTF-8 bytes c3 a9 (one accented letter) become U+00C3 and U+00A9, written as c3 83 c2 a9, so
  // the result shows two characters where the name meant one.
  std::string out;
  for (char c : bytes) {
    // The cast comes first because char may be signed: a byte above 0x7f would otherwise turn
    // negative and miss the table's index range.
    uint8_t b = uint8_t(c);
    // Only 0x80 to 0x9f go through the table. Bytes below 0x80 and from 0xa0 up have the same
    // number in Unicode as in the code page.
    uint32_t u = b < 0x80 ? b : b < 0xa0 ? HIGH[b - 0x80] : b;
    // Zero stands for a gap in the table, such as byte 0x81, and is shown as a question mark.
    if (!u) u = '?';
    if (u < 0x80) {
      out += char(u);
    } else if (u < 0x800) {
      out += char(0xc0 | (u >> 6));
      out += char(0x80 | (u & 0x3f));
    } else {
      // Three bytes are enough for all the table holds, as its entries are 16 bits wide. Byte 0x80
      // maps to 0x20ac, which is written as e2 82 ac.
      out += char(0xe0 | (u >> 12));
      out += char(0x80 | ((u >> 6) & 0x3f));
      out += char(0x80 | (u & 0x3f));
    }
  }
  return out;
}

// The array is taken by reference so that its length comes from the record's own field and cannot
// disagree with it. Each nonzero word gives its own finding, and its index counts from the start
// of the array, not of the record: word 2 of "header 0x30..0x4f" is the header's word at 0x38.
template <size_t N>
void expect_zero(Findings& out, FindingId id, const uint32_t (&words)[N], const std::string& where) {
  for (size_t i = 0; i < N; ++i)
    if (words[i] != 0) out.fail(id, where + " word " + std::to_string(i) + " is " + hex_value(words[i]) + ", must be zero");
}

// The seven routines of a version-610 header, in field order, each named
// as the host names its call (modfile/header_routines.h).
std::vector<std::pair<std::string, uint32_t>> header_routines(const modfile::Header32& g) {
  std::vector<std::pair<std::string, uint32_t>> out;
  for (const modfile::HeaderRoutineField& f : modfile::HEADER_ROUTINES) out.push_back({f.name, g.*f.word});
  return out;
}

// The mouse-area list's shape, as the host walks it: GROUP_START,
// CLICK..., GROUP_END, LIST_END.
enum AreaPlace { AT_START, IN_GROUP, AFTER_GROUP, AT_END };

// Moves past a group or list marker; false when `kind` is out of place.
bool step_past_marker(AreaPlace& at, uint32_t kind) {
  // AREA_CLICK is not a marker, so it returns false here in every place; callers deal with clicks
  // before they call. On false, `at` is left as it was.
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

// The file's bitmaps by number, decoded once; a null entry is unusable,
// with its words, or absent from the file.
struct FileBitmaps {
  // Held by reference, so the image must outlive this object.
  const modfile::MappedImage& image;
  struct Seen {
    host::Bitmap bitmap;
    std::string why;
    bool absent = false;
  };
  // A map keeps its nodes in place as it grows, so a bitmap pointer that get returned stays valid
  // while other numbers are looked up.
  std::map<uint32_t, Seen> seen;
  // The call to get has to come first: it makes the entry and fills in `absent`, which is read
  // only after it.
  bool missing(uint32_t id) { return get(id) == nullptr && seen[id].absent; }
  const host::Bitmap* get(uint32_t id) {
    // An entry is decoded only when its number is first asked for. Later calls, failed numbers
    // included, answer from what is stored, so a bitmap shared by several elements costs one
    // decode.
    auto [it, fresh] = seen.try_emplace(id);
    Seen& one = it->second;
    host::Bitmap& b = one.bitmap;
    std::string& why = one.why;
    if (fresh) {
      modfile::Resource r;
      std::string damage, reason;
      switch (modfile::find_resource(image, modfile::RESOURCE_BITMAP, id, r, damage)) {
        case modfile::ResourceFind::missing:
          one.absent = true;
          why = "bitmap " + std::to_string(id) + " is missing from the module";
          break;
        case modfile::ResourceFind::damaged: why = "bitmap " + std::to_string(id) + " " + damage; break;
        case modfile::ResourceFind::found:
          // The resource's address is in the module's address space; taking the base away gives
          // its offset in the image's bytes.
          if (!host::decode_bitmap(image.bytes.data() + (r.address - image.base), r.size, b, reason)) {
            why = "bitmap " + std::to_string(id) + " is unusable: " + reason;
            // A nonzero width is what marks an entry as usable, so anything a failed decode left
            // in the bitmap is cleared here.
            b = host::Bitmap{};
          }
      }
    }
    return b.width ? &b : nullptr;
  }
  // To be asked only after get has seen the number. The index would otherwise create an empty
  // entry, and a later get would take it for one already tried and return null without any words.
  const std::string& why(uint32_t id) { return seen[id].why; }
};

// An element's address and a copy of its head, kept so that the checks of bitmaps and placement
// can go over the chain as a plain list. The address is still needed to read the rest of an icon,
// which the head does not hold.
struct ChainEntry {
  uint32_t address;
  modfile::ElementHead32 head;
};
// Collects the chain in the order walk_chain visits it. Breaks in the chain are passed over in
// silence, since element_rules reports them; the list then holds the elements reached.
std::vector<ChainEntry> chain_of(const ModuleMemory& m, const GaugeRecords& r) {
  std::vector<ChainEntry> chain;
  modfile::walk_chain(
      m, r.v800, r.root, [&](uint32_t e, const modfile::ElementHead32& h, const modfile::ChainPlace&) { chain.push_back({e, h}); },
      [](const std::string&, const modfile::ChainPlace&) {});
  return chain;
}

// Works out the gauge's canvas from each element's position and the size of its first image. The
// bitmaps object is shared with the caller, so what is decoded here is not decoded again by the
// check that follows.
host::Canvas canvas_from(const GaugeRecords& r, const std::vector<ChainEntry>& chain, FileBitmaps& bitmaps) {
  std::vector<host::PlacedImage> placed;
  for (const ChainEntry& e : chain) {
    // An element whose bitmap is missing or unusable still gets an entry, of size 0 by 0, so that
    // the list keeps the chain's order and length.
    host::PlacedImage p{e.head.position_x, e.head.position_y, 0, 0};
    if (const host::Bitmap* b = bitmaps.get(e.head.image_id)) p.width = b->width, p.height = b->height;
    placed.push_back(p);
  }
  return host::canvas_of(r.v800, placed);
}

// The name of a record's word at `at`, for the words of a finding; null
// for a word that must be zero.
enum class RecordKind { linkage, import_entry, header, text, list, element, icon, mouse_area };
// Takes a byte offset into a record. Only loaded_records_rules uses it, to say which field a
// rewritten word belongs to. The tables below are indexed by word, so an entry added or dropped in
// the middle shifts the name of each one after it.
const char* field_name(RecordKind kind, uint32_t at, bool v800) {
  static const char* const LINKAGE[] = {"module_id", "module_init", "module_deinit", nullptr, nullptr,
                                        "module_version", "gauges[0]", "gauges[1]"};
  // The seven routines sit in field order from header word 3 on.
  constexpr const auto& R = modfile::HEADER_ROUTINES;
  // Holds the table below to the layout: it names R[0] to R[6] from index 3, so query_routine has
  // to be at byte 12 and the routines have to be seven.
  static_assert(offsetof(modfile::Header32, query_routine) == 3 * 4 && modfile::HEADER_ROUTINE_COUNT == 7);
  static const char* const HEADER[] = {"header_version", "name", "elements", R[0].name, R[1].name, R[2].name,
                                       R[3].name, R[4].name, R[5].name, R[6].name, nullptr, "gauge_size",
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       "mouse_areas", "event_routine"};
  static const char* const HEAD[] = {"element_kind", "image_id", "position_x", "position_y", nullptr, nullptr,
                                     nullptr, nullptr, "owner_header", nullptr, "children", "failures",
                                     "image_flags"};
  static const char* const VARIABLE[] = {"state_variable.var_id", "state_variable.var_data", nullptr,
                                         "state_variable.value", "state_variable.value"};
  static const char* const AREA[] = {"area_kind", "box_x", "box_y", "box_width", "box_height", "cursor", nullptr,
                                     "event_mask", nullptr, "handler"};
  // Offsets become word indexes: header offset 0x0c gives index 3, the first of the seven
  // routines, and linkage offset 0x14 gives index 5, module_version.
  uint32_t i = at / 4;
  // An index past a table's end gives null, which lets a table stop at its last named word while
  // the record goes on.
  auto pick = [i](const auto& names) -> const char* { return i < std::size(names) ? names[i] : nullptr; };
  switch (kind) {
    case RecordKind::linkage: return pick(LINKAGE);
    case RecordKind::import_entry: return i == 0 ? "import_id" : nullptr;
    case RecordKind::header: return pick(HEADER);
    case RecordKind::mouse_area: return pick(AREA);
    case RecordKind::text: case RecordKind::list: return nullptr;
    case RecordKind::element: case RecordKind::icon:
      // Both kinds of element share the head, so it is settled first. After it a static element
      // has at most one named word, and the rest of the tests are for icons.
      if (at < sizeof(modfile::ElementHead32)) return pick(HEAD);
      if (kind == RecordKind::element) return !v800 && at == offsetof(modfile::Static32, image_data) ? "image_data" : nullptr;
      if (at < offsetof(modfile::Icon32, state_routine)) {
        // The index here counts from the start of the embedded variable. Its bytes 0x0c and 0x10
        // give 3 and 4, which both read state_variable.value, and 0x14 gives 5, past the table, so
        // null.
        uint32_t v = (at - offsetof(modfile::Icon32, state_variable)) / 4;
        return v < std::size(VARIABLE) ? VARIABLE[v] : nullptr;
      }
      // Tested ahead of the version, at the offset Icon32 gives it, so both icon layouts have to
      // keep image_count at the same place.
      if (at == offsetof(modfile::Icon32, image_count)) return "image_count";
      if (!v800) return at == offsetof(modfile::Icon32, state_routine) ? "state_routine" : nullptr;
      if (at == offsetof(modfile::Icon800_32, image_mode)) return "image_mode";
      return at == offsetof(modfile::Icon800_32, state_routine) ? "state_routine" : nullptr;
  }
  return nullptr;
}

}  // namespace

// The import table's pointer word comes as an argument of its own instead of being read through
// `m`: the host writes that word in a loaded module, and the rule is about its value in the file.
// check_linkage reads it from the file's image.
void linkage_rules(const ModuleMemory& m, const GaugeRecords& r, uint32_t import_word_in_file, Findings& out) {
  const modfile::Linkage32& l = r.link;
  if (l.module_id != MODULE_ID) out.fail(FindingId::module_id, "module_id is " + hex_value(l.module_id) + ", not 0x13");
  if (!m.in_code(l.module_init)) out.fail(FindingId::module_routine, "module_init is not a routine of the module");
  if (!m.in_code(l.module_deinit)) out.fail(FindingId::module_routine, "module_deinit is not a routine of the module");
  if (l.zero_0c || l.zero_10) out.fail(FindingId::linkage_zero_words, "Linkage words at 0x0c and 0x10 must be zero");
  if (l.gauges[1]) out.fail(FindingId::one_gauge, "gauges[1] is not null: one gauge per module, then the end");
  // The header decides which version the gauge is, and the linkage has to agree with it; a
  // mismatch is reported against the linkage.
  uint32_t want = r.v800 ? MODULE_VERSION_800 : MODULE_VERSION_610;
  if (l.module_version != want)
    out.fail(FindingId::version_mismatch, "module_version " + hex_value(l.module_version) + " disagrees with header version " +
             std::to_string(r.head.header_version) + " (wants " + hex_value(want) + ")");
  // Entries are 8 bytes, an id and a table pointer, so the second is at +8. Both must already be
  // known to lie in the module, as this function does not test it.
  const auto t0 = m.read<modfile::ImportEntry32>(r.import_table);
  const auto t1 = m.read<modfile::ImportEntry32>(r.import_table + 8);
  if (t0.import_id != IMPORT_ID_PANELS) out.fail(FindingId::import_table, "ImportTable[0].import_id is " + hex_value(t0.import_id) + ", not 0x0F");
  if (t1.import_id || t1.import_table) out.fail(FindingId::import_table, "ImportTable[1] must be the zero end entry");
  // In the file, before the host writes it, the table word is null.
  if (import_word_in_file) out.fail(FindingId::import_table, "ImportTable[0].import_table is not null in the file");
}

// A name in writable data that runs over the start of another object the
// module refers to has no NUL of its own: it filled its field, and a host
// reads on into what follows. (Read-only strings may share their tails,
// and a literal always has its NUL.)
void name_field_rule(const modfile::MappedImage& m, uint32_t name, Findings& out) {
  // A name outside the image is left to pointer_rules, which reports it.
  if (!m.inside(name, 1)) return;
  bool writable = false;
  for (const modfile::PeSection& s : m.sections)
    writable |= name - m.base >= s.virtual_address && name - m.base < s.virtual_address + s.virtual_size &&
                s.writable();
  // Only a name in a writable section goes on to the search below; for the reason given above,
  // sharing bytes is ordinary among read-only strings.
  if (!writable) return;
  bool ended = false;
  const std::string text = m.text_at(name, MAX_NAME_BYTES, &ended);
  uint32_t first_other = 0;
  // Finds the nearest object that starts within the name's text or right at its end. Take a name
  // field of 8 bytes at 0x1000, filled to the last, and another object at 0x1008 whose first 3
  // bytes are not NUL: the text reads as 11 bytes, 0x1008 lies within it, and the finding says 8
  // bytes. With a name of 3 letters in that field the text ends at 0x1003 and the same object is
  // not in reach.
  for (uint32_t slot : m.pointer_slots) {
    uint32_t target = 0;
    // Slots are offsets from the base, and each holds the full address it points to. Pointers to
    // the name itself are among them, which is why the test below wants a target strictly above
    // it.
    m.copy(m.base + slot, &target, 4);
    // The NUL itself may be the next object's first byte.
    if (target > name && target <= name + text.size() && (!first_other || target < first_other)) first_other = target;
  }
  if (!first_other) return;
  out.fail(FindingId::name_unended, "name \"" + host::shown_text(text) + "\" has no NUL of its own: after " +
           std::to_string(first_other - name) + " bytes it runs into another object the module uses, so a host "
           "shows both; give the name's field room for its NUL");
}

// Judges the name and the header's own fields. The version splits the rest: a version-800 header
// must have its seven routines null and a mouse-area list in the image, while a version-610 header
// must have neither a list nor an event routine.
void header_rules(const ModuleMemory& m, const GaugeRecords& r, Findings& out) {
  const modfile::Header32& g = r.head;
  // Pointers outside the image are the pointers check's to report.
  if (m.inside(g.name, 1)) {
    bool ended = false;
    const std::string name = m.text_at(g.name, MAX_NAME_BYTES, &ended);
    // The text is cut at MAX_NAME_BYTES, so the tests below work on what was read even when no NUL
    // turned up.
    if (!ended) out.fail(FindingId::name_unended, "name is not NUL-terminated within " + std::to_string(MAX_NAME_BYTES) + " bytes");
    if (name.empty()) out.fail(FindingId::name_unended, "name is empty");
    // The host shows the name as it is: a control byte shows as garbage.
    if (host::has_control_byte(name))
      out.fail(FindingId::name_control_byte, "name \"" + host::shown_text(name) + "\" holds a control byte, which a host shows as garbage: keep it "
               "to printable text");
    else if (std::any_of(name.begin(), name.end(), [](char c) { return uint8_t(c) >= 0x80; }))
      out.warn(FindingId::name_not_ascii, "name \"" + host::shown_text(name) + "\" is not plain ASCII: a host of the era shows "
               "its bytes in the system's code page, as \"" + host::shown_text(as_code_page_1252(name)) +
               "\"; keep the name to ASCII");
  }
  if (g.zero_28) out.fail(FindingId::header_zero_words, "header word 0x28 must be zero");
  expect_zero(out, FindingId::header_zero_words, g.zero_30, "header 0x30..0x4f");
  if (r.v800) {
    // Only stray values are caught here; routine_rules asks for the event_routine that a
    // version-800 header needs in their place.
    for (const auto& [name, routine] : header_routines(g))
      if (routine) out.fail(FindingId::version_fields, "a version-800 header has a " + name + "; all seven must be null");
    if (!m.inside(g.mouse_areas, sizeof(modfile::MouseArea32)))
      out.fail(FindingId::version_fields, "version-800 mouse_areas " + hex(g.mouse_areas) + " lies outside the module image");
    // The longer version-800 header is read again from its address, because r.head holds only the
    // part both versions share.
    expect_zero(out, FindingId::header_zero_words, m.read<modfile::Header800_32>(r.header).zero_58, "version-800 header 0x58..0xc3");
  } else {
    if (g.mouse_areas) out.fail(FindingId::version_fields, "a version-610 header's mouse_areas must be null");
    if (g.event_routine) out.fail(FindingId::version_fields, "a version-610 header's event_routine must be null");
  }
}

// Reports pointers that lead outside the image or, for routines, outside its code. A routine that
// is null passes here and is judged by routine_rules, so the two together cover absent and
// misdirected ones.
void pointer_rules(const ModuleMemory& m, const GaugeRecords& r, Findings& out) {
  const modfile::Header32& g = r.head;
  auto inside = [&](uint32_t p, uint32_t size, const std::string& what) {
    if (m.inside(p, size)) return true;
    out.fail(FindingId::pointer_outside_image, what + " " + hex(p) + " lies outside the module image");
    return false;
  };
  auto code = [&](uint32_t p, const std::string& what) {
    if (p && !m.in_code(p)) out.fail(FindingId::pointer_not_code, what + " " + hex(p) + " does not point into the module's code");
  };
  inside(g.name, 1, "header name");
  code(r.link.module_init, "module_init");
  code(r.link.module_deinit, "module_deinit");
  for (const auto& [name, routine] : header_routines(g)) code(routine, name);
  code(g.event_routine, "event_routine");
  // The order matters: a null list is passed over, one outside the image is reported, and only a
  // list whose first entry lies inside is walked.
  if (g.mouse_areas && inside(g.mouse_areas, sizeof(modfile::MouseArea32), "header mouse_areas"))
    modfile::walk_areas(m, g.mouse_areas, [&](uint32_t, const modfile::MouseArea32& a, int) {
      code(a.handler, "mouse-area handler");
      return true;
    });
  // Without a readable element list the chain is not walked at all, since its root is found
  // through that list.
  if (!inside(g.elements, 4, "element list")) return;
  // The chain's shape is the elements check's to report.
  modfile::walk_chain(
      m, r.v800, r.root,
      [&](uint32_t e, const modfile::ElementHead32& h, const modfile::ChainPlace&) {
        inside(h.owner_header, sizeof(modfile::Header32), "owner_header");
        // A null failure list means the element has none, unlike owner_header above, which is
        // tested whatever its value.
        if (h.failures) inside(h.failures, sizeof(modfile::Failure32), "failure list");
        if (h.element_kind == ICON_ELEMENT_KIND) code(modfile::icon_words(m, r.v800, e).state_routine, "state_routine");
      },
      [](const std::string&, const modfile::ChainPlace&) {});
}

// Walks the element chain once and applies the rules of each element's layout. There are four
// layouts, by version and by static or icon, and each has its zero words in other places. The
// words judged are those of the module's data before a host has filled in its own.
void element_rules(const ModuleMemory& m, const GaugeRecords& r, Findings& out) {
  const modfile::Header32& g = r.head;
  bool v800 = r.v800;
  if (!m.inside(g.elements, 4)) {
    out.fail(FindingId::element_list, "the element list lies outside the module image");
    return;
  }
  // A version-610 list is the root followed by a null. Whether the second word lies in the image
  // is tested first, so that it is read only if it does.
  if (!v800 && (!m.inside(g.elements + 4, 4) || m.read<uint32_t>(g.elements + 4)))
    out.fail(FindingId::element_list, "the element list has no null after the root");
  // This walk is the one in these rules that reports where the chain breaks, through its second
  // callback. The other walks pass an empty one, so a broken chain gives one finding and not one
  // for each check.
  modfile::walk_chain(
      m, v800, r.root,
      [&](uint32_t e, const modfile::ElementHead32& h, const modfile::ChainPlace& at) {
        std::string where = at.text();
        if (at.depth == 0 && h.element_kind != STATIC_ELEMENT_KIND) out.fail(FindingId::root_not_static, "the root element is not static");
        bool icon = h.element_kind == ICON_ELEMENT_KIND;
        if (h.owner_header != r.header) out.fail(FindingId::element_owner, where + " owner_header is not the gauge header");
        expect_zero(out, FindingId::element_zero_words, h.zero_10, where + " 0x10..0x1f");
        if (h.zero_24) out.fail(FindingId::element_zero_words, where + " word 0x24 must be zero");
        expect_zero(out, FindingId::element_zero_words, h.zero_34, where + " 0x34..0x3b");
        // IMAGE_BIT_7 marks a version-800 element; the host reads the flags
        // by the gauge's version, so the other version's draw differently.
        if (v800 && !(h.image_flags & IMAGE_BIT_7))
          out.warn(FindingId::image_flags_version, where + " has image_flags " + hex_value(h.image_flags & ~uint32_t(HIDE_ELEMENT)) +
                   ", a version-610 element's: every element of a version-800 gauge carries IMAGE_FLAGS_800 (0x83)");
        else if (!v800 && (h.image_flags & IMAGE_BIT_7))
          out.warn(FindingId::image_flags_version, where + " has image_flags " + hex_value(h.image_flags & ~uint32_t(HIDE_ELEMENT)) +
                   ", a version-800 element's (bit 0x80) in a version-610 gauge: give it a version-610 value");
        if (icon) {
          // The host writes the embedded variable's cells; the data leaves them null.
          const modfile::Variable32 var = modfile::icon_words(m, v800, e).var;
          if (var.var_data)
            out.fail(FindingId::host_written_field, where + " state_variable.var_data is " + hex(var.var_data) +
                     ", must be null in the module's data: the host writes it");
          if (var.host_08 || var.host_14[0] || var.host_14[1])
            out.fail(FindingId::host_written_field, where + " state_variable words 0x08, 0x14 and 0x18 are the host's and must be zero in the "
                             "module's data");
        }
        if (icon && v800) {
          // The head passed in is only the start of the record, so the whole element is read again
          // from its address in the layout that fits its version and kind.
          const auto i = m.read<modfile::Icon800_32>(e);
          // 0x3c..0x57 is the embedded variable: any var_id may be bound there.
          if (i.zero_58) out.fail(FindingId::element_zero_words, where + " word 0x58 must be zero");
          expect_zero(out, FindingId::element_zero_words, i.zero_60, where + " 0x60..0x6f");
          expect_zero(out, FindingId::element_zero_words, i.zero_74, where + " 0x74..0x83");
          if (i.zero_88) out.fail(FindingId::element_zero_words, where + " word 0x88 must be zero");
          if (i.image_count == 0) out.fail(FindingId::icon_no_images, where + " has image_count 0");
        } else if (icon) {
          const auto i = m.read<modfile::Icon32>(e);
          expect_zero(out, FindingId::element_zero_words, i.zero_5c, where + " 0x5c..0x6f");
          expect_zero(out, FindingId::element_zero_words, i.zero_74, where + " 0x74..0x83");
          if (i.image_count == 0) out.fail(FindingId::icon_no_images, where + " has image_count 0");
        } else if (v800) {
          expect_zero(out, FindingId::element_zero_words, m.read<modfile::Static800_32>(e).zero_3c, where + " 0x3c..0x5f");
        } else {
          const auto s = m.read<modfile::Static32>(e);
          // Only the root, at depth 0, is held to a null image_data.
          if (at.depth == 0 && s.image_data) out.fail(FindingId::host_written_field, where + " image_data is not null in the module's data");
          expect_zero(out, FindingId::element_zero_words, s.zero_40, where + " 0x40..0x4f");
        }
        if (h.failures) {
          // The end entry may be at any index from 0 to 15. Reaching index 16, or an entry that is
          // not wholly inside the image, ends the search with one finding, so a list without an
          // end cannot run on.
          for (int n = 0;; ++n) {
            uint32_t f = h.failures + uint32_t(n) * sizeof(modfile::Failure32);
            if (n == 16 || !m.inside(f, sizeof(modfile::Failure32))) {
              out.fail(FindingId::failure_list, where + " failure list has no end entry inside the image within 16 entries");
              break;
            }
            const auto entry = m.read<modfile::Failure32>(f);
            if (entry.zero_08) out.fail(FindingId::failure_list, where + " failure entry word 0x08 must be zero");
            // The end entry is tested only after its word 0x08 was, so that word has to be zero
            // there too.
            if (entry.failure_id == FAILURE_LIST_END) break;
          }
        }
      },
      [&](const std::string& words, const modfile::ChainPlace& at) { out.fail(FindingId::element_chain, at.text() + ": " + words); });
}

// Asks for the routines each version cannot do without: event_routine in a version-800 header, all
// seven in a version-610 one. An icon's state_routine is optional, so it is judged only when it is
// not null.
void routine_rules(const ModuleMemory& m, const GaugeRecords& r, Findings& out) {
  if (r.v800) {
    if (!m.in_code(r.head.event_routine)) out.fail(FindingId::routine_missing, "a version-800 header needs an event_routine inside the module's code");
  } else {
    for (const auto& [name, routine] : header_routines(r.head))
      if (!m.in_code(routine)) out.fail(FindingId::routine_missing, name + " is not a routine of the module");
  }
  modfile::walk_chain(
      m, r.v800, r.root,
      [&](uint32_t e, const modfile::ElementHead32& h, const modfile::ChainPlace&) {
        if (h.element_kind != ICON_ELEMENT_KIND) return;
        uint32_t routine = modfile::icon_words(m, r.v800, e).state_routine;
        if (routine && !m.in_code(routine))
          out.fail(FindingId::routine_missing, "icon " + std::to_string(h.image_id) + " state_routine is not a routine of the module");
      },
      [](const std::string&, const modfile::ChainPlace&) {});
}

// A click area reduced to what the cover needs; `n` is its place in the list, for the words of a
// finding. The box is kept in 64 bits so that adding a width to a position taken from 32-bit
// fields cannot overflow.
struct ClickBox {
  int n;
  int64_t x, y, w, h;
  uint32_t mask;
};

// Whether the boxes of `before` that take `event` cover all of `b`'s box:
// the host gives a click to the first area that takes it.
bool covered(const ClickBox& b, std::span<const ClickBox> before, uint32_t event, std::vector<int>& by) {
  std::vector<const ClickBox*> takers;
  // The box's own edges start the grid, and each taker adds its edges, cut to the box. Take a box
  // 10 by 10 at 0,0 with earlier ones 6 by 10 at 0,0 and at 4,0: the x edges are 0, 4, 6 and 10,
  // and each strip lies in one of the two, so it is covered. Were the second 3 by 10 at 7,0, the
  // strip from 6 to 7 would be open.
  std::vector<int64_t> xs{b.x, b.x + b.w}, ys{b.y, b.y + b.h};
  for (const ClickBox& a : before) {
    // Boxes that only touch along an edge share no pixel, hence <= and >= in these tests.
    if (!(a.mask & event) || a.x >= b.x + b.w || a.y >= b.y + b.h || a.x + a.w <= b.x || a.y + a.h <= b.y) continue;
    takers.push_back(&a);
    for (int64_t x : {a.x, a.x + a.w}) xs.push_back(std::clamp(x, b.x, b.x + b.w));
    for (int64_t y : {a.y, a.y + a.h}) ys.push_back(std::clamp(y, b.y, b.y + b.h));
  }
  if (takers.empty()) return false;
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  // Each cell between the edges is covered whole or not at all.
  for (size_t i = 0; i + 1 < xs.size(); ++i)
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
      // Edges that coincide give a cell without area, which needs no cover.
      if (xs[i] == xs[i + 1] || ys[j] == ys[j + 1]) continue;
      bool in = std::any_of(takers.begin(), takers.end(), [&](const ClickBox* a) {
        return a->x <= xs[i] && xs[i + 1] <= a->x + a->w && a->y <= ys[j] && ys[j + 1] <= a->y + a->h;
      });
      if (!in) return false;
    }
  // `by` builds up over the events of one area and takes each number once. It lists every taker
  // that overlaps the box, even one whose part the others cover as well.
  for (const ClickBox* a : takers)
    if (std::find(by.begin(), by.end(), a->n) == by.end()) by.push_back(a->n);
  return true;
}

// A click area that earlier ones hide: wholly (no event of its mask can
// reach it) a failure, for some of its events a warning.
void area_reach_rules(const std::vector<ClickBox>& boxes, Findings& out) {
  // Beyond this many the cover is not worked out: no gauge has so many.
  constexpr size_t MOST = 256;
  if (boxes.size() > MOST) return;
  // Starts at 1, as the first area has nothing before it. The order of `boxes` has to be the
  // list's order, because an area can only be hidden by earlier ones.
  for (size_t k = 1; k < boxes.size(); ++k) {
    const ClickBox& b = boxes[k];
    // An empty box or a zero mask has its own finding in area_list_rules.
    if (b.w <= 0 || b.h <= 0 || !b.mask) continue;
    std::span<const ClickBox> before(boxes.data(), k);
    std::vector<int> by;
    std::string lost;
    bool all = true;
    // Each event is worked out alone, as earlier areas may take different ones. If this area's
    // mask is 0x3 and the one over it takes 0x1, event 0x1 is lost and 0x2 gets through, which
    // makes a warning. The loop ends when the shift moves the bit out of the 32-bit word and
    // leaves zero.
    for (uint32_t bit = 1; bit; bit <<= 1) {
      if (!(b.mask & bit)) continue;
      if (covered(b, before, bit, by)) {
        const char* word = mouse_event_name(bit);
        lost += (lost.empty() ? "" : ", ") + (word ? std::string(word) : hex_value(bit));
      } else {
        all = false;
      }
    }
    if (lost.empty()) continue;
    // The numbers were gathered event by event, so they are put back in list order for the
    // message.
    std::sort(by.begin(), by.end());
    std::string areas;
    for (int n : by) areas += (areas.empty() ? "" : ", ") + std::to_string(n);
    std::string where = "mouse area " + std::to_string(b.n);
    bool one = by.size() == 1;
    std::string cover = (one ? "mouse area " : "mouse areas ") + areas + ", before it in the list, " +
                        (one ? "covers" : "cover") + " its box, and the host gives a click to the first area that takes it";
    if (all)
      out.fail(FindingId::area_unreachable, where + " can never be clicked: " + cover + "; put it before " +
               (one ? "that one" : "them") + ", or keep the boxes apart");
    else
      out.warn(FindingId::area_unreachable, where + " never gets these events (" + lost + "): " + cover);
  }
}

// Judges each entry's fields and the list's shape in one walk, and keeps the click boxes for
// area_reach_rules at the end. A canvas without width means that the drawn area is not known, and
// boxes are then not tested against it.
void area_list_rules(const ModuleMemory& m, uint32_t list, bool v800, host::Canvas canvas, Findings& out) {
  const char* drawn = v800 ? "the canvas that holds the background and every element" : "the background's bitmap";
  AreaPlace at = AT_START;
  std::vector<ClickBox> boxes;
  // Every entry, the AREA_LIST_END included; false where the shape breaks.
  auto entry = [&](const modfile::MouseArea32& a, int n) {
    std::string where = "mouse area " + std::to_string(n);
    if (a.zero_18 || a.zero_20 || a.zero_28) out.fail(FindingId::area_fields, where + ": words 0x18, 0x20 and 0x28 must be zero");
    bool zero_box = !a.box_x && !a.box_y && !a.box_width && !a.box_height;
    if (a.area_kind == AREA_CLICK) {
      if (at != IN_GROUP && at != AT_START) out.fail(FindingId::area_shape, where + ": AREA_CLICK outside the group");
      if (at == AT_START) out.fail(FindingId::area_shape, where + ": the list does not start with AREA_GROUP_START");
      // After a misplaced click the walk goes on as if inside a group, so one slip is not reported
      // again for each later entry. A list of CLICK, CLICK, GROUP_END, LIST_END gives one shape
      // finding, for the missing start.
      at = IN_GROUP;
      if (!m.in_code(a.handler)) out.fail(FindingId::area_handler, where + ": handler is not a routine of the module");
      if (!a.event_mask) out.fail(FindingId::area_event_mask, where + ": event_mask is zero, so no event reaches the handler");
      // Empty boxes are kept too; area_reach_rules passes over them when it asks what is hidden.
      boxes.push_back({n, a.box_x, a.box_y, a.box_width, a.box_height, a.event_mask});
      if (a.box_width <= 0 || a.box_height <= 0)
        out.fail(FindingId::area_empty_box, where + ": empty box");
      else if (canvas.width > 0 &&
               (a.box_x < 0 || a.box_y < 0 || int64_t(a.box_x) + a.box_width > canvas.width ||
                int64_t(a.box_y) + a.box_height > canvas.height))
        out.fail(FindingId::area_outside, where + ": its box " + std::to_string(a.box_x) + "," + std::to_string(a.box_y) + " " +
                 std::to_string(a.box_width) + " x " + std::to_string(a.box_height) +
                 " reaches outside the gauge's drawn area, 0,0 " + std::to_string(canvas.width) + " x " +
                 std::to_string(canvas.height) + " (" + drawn +
                 "): the host shows nothing of the gauge there; keep the box inside it");
      return true;
    }
    if (a.handler) out.fail(FindingId::area_fields, where + ": only AREA_CLICK entries have a handler");
    if (a.event_mask)
      out.fail(FindingId::area_fields, where + ": event_mask is " + hex_value(a.event_mask) + "; only AREA_CLICK entries have one, it must be zero");
    // A marker has to have all four box fields at zero, its position as well as its size.
    if (!zero_box) out.fail(FindingId::area_fields, where + ": only AREA_CLICK entries have a box");
    if (!step_past_marker(at, a.area_kind)) {
      out.fail(FindingId::area_shape, area_out_of_place(n, a.area_kind));
      // False stops the walk: what follows a marker out of place has no known role, and judging it
      // would only add findings that come from the first.
      return false;
    }
    return true;
  };
  // The walk hands over the entries before the end one. When it stopped at AREA_LIST_END, that
  // entry is read from its place, `count` entries on from the start, and put through the same
  // rules, which also tells whether the list may end there.
  modfile::AreaListWalk w =
      modfile::walk_areas(m, list, [&](uint32_t, const modfile::MouseArea32& a, int n) { return entry(a, n); });
  if (!w.ended()) out.fail(FindingId::area_shape, modfile::area_list_unended());
  else if (w.how == modfile::AreaListEnd::end)
    entry(m.read<modfile::MouseArea32>(list + uint32_t(w.count) * sizeof(modfile::MouseArea32)), w.count);
  area_reach_rules(boxes, out);
}

// The shape alone, without the rules for fields, handlers and boxes. It does not recover as
// area_list_rules does: the first entry out of place gives the finding and ends the walk.
void area_shape_rules(const ModuleMemory& m, uint32_t list, Findings& out) {
  if (!list) return;
  // The host walks no other shape; the rest of the area rules are check's.
  AreaPlace at = AT_START;
  modfile::AreaListWalk w = modfile::walk_areas(m, list, [&](uint32_t, const modfile::MouseArea32& a, int n) {
    // A click anywhere but in the group falls through to step_past_marker, which refuses it, and
    // so is reported. GROUP_START, CLICK, LIST_END passes this walk but fails below, as the list
    // ends with the group still open.
    if (a.area_kind == AREA_CLICK && at == IN_GROUP) return true;
    if (step_past_marker(at, a.area_kind)) return true;
    out.fail(FindingId::area_shape, area_out_of_place(n, a.area_kind));
    return false;
  });
  if (!w.ended()) out.fail(FindingId::area_shape, modfile::area_list_unended());
  else if (w.how == modfile::AreaListEnd::end && !step_past_marker(at, AREA_LIST_END))
    out.fail(FindingId::area_shape, area_out_of_place(w.count, AREA_LIST_END));
}

// Compares the records in the file with the same records in the loaded module, word by word. What
// to compare is gathered from the file alone, and each address is used in both memories, so both
// have to speak of the module at the same base.
void loaded_records_rules(const ModuleMemory& file, const GaugeRecords& r, const ModuleMemory& loaded,
                          Findings& out) {
  // Every record the host reads, as [address, size), its name and kind.
  struct Span {
    uint32_t address, size;
    std::string what;
    RecordKind kind;
  };
  using K = RecordKind;
  // Of ImportTable[0] only the id is compared, because the host writes the table pointer after it
  // and a change there is not the module's doing.
  std::vector<Span> spans = {{r.linkage, sizeof(modfile::Linkage32), "Linkage", K::linkage},
                             {r.import_table, 4, "ImportTable[0]", K::import_entry},
                             {r.import_table + 8, 8, "ImportTable[1]", K::import_entry},
                             {r.header, r.v800 ? uint32_t(sizeof(modfile::Header800_32)) : uint32_t(sizeof(modfile::Header32)),
                              "the gauge header", K::header}};
  if (file.inside(r.head.name, 1)) {
    bool ended = false;
    // Adds the NUL to the length when there is one: a name of 3 letters is compared over 4 bytes,
    // so a NUL that was overwritten shows up.
    size_t n = file.text_at(r.head.name, MAX_NAME_BYTES, &ended).size() + ended;
    spans.push_back({r.head.name, uint32_t(n), "the gauge name", K::text});
  }
  if (file.inside(r.head.elements, 4)) spans.push_back({r.head.elements, 4, "the element list", K::list});
  modfile::walk_chain(
      file, r.v800, r.root,
      [&](uint32_t e, const modfile::ElementHead32& h, const modfile::ChainPlace& at) {
        bool icon = h.element_kind == ICON_ELEMENT_KIND;
        spans.push_back({e, modfile::element_size(r.v800, h.element_kind), at.text(), icon ? K::icon : K::element});
        if (h.children)
          for (uint32_t n = 0; n < modfile::CHAIN_MAX_CHILDREN && file.inside(h.children + 4 * n, 4); ++n) {
            // Noted before the test for the end, so the closing null is compared too and a list
            // that grew as the module loaded is seen.
            spans.push_back({h.children + 4 * n, 4, at.text() + "'s child list", K::list});
            if (!file.read<uint32_t>(h.children + 4 * n)) break;
          }
      },
      [](const std::string&, const modfile::ChainPlace&) {});
  if (r.v800)
    modfile::walk_areas(file, r.head.mouse_areas, [&](uint32_t a, const modfile::MouseArea32&, int n) {
      spans.push_back({a, sizeof(modfile::MouseArea32), "mouse area " + std::to_string(n), K::mouse_area});
      return true;
    });
  // At most this many words are described; the rest are only counted. With 11 changed words there
  // is the opening finding, 8 lines for words, and a last one that says 3 more.
  constexpr size_t MOST = 8;
  size_t changed = 0;
  for (const Span& s : spans) {
    if (!file.inside(s.address, s.size) || !loaded.inside(s.address, s.size)) continue;
    for (uint32_t at = 0; at < s.size; at += 4) {
      // The last piece may be shorter than a word, as with a name of 6 bytes, which is read as 4
      // and 2. Both values start at zero so that the bytes not copied compare equal.
      uint32_t width = std::min<uint32_t>(4, s.size - at), was = 0, is = 0;
      file.copy(s.address + at, &was, width);
      loaded.copy(s.address + at, &is, width);
      if (was == is) continue;
      if (changed++ == 0)
        out.fail(FindingId::records_rewritten, "the module rewrote its records as it loaded, and a host reads them as loaded, so the checks of "
                 "the file do not speak for them: leave the records as the file has them");
      if (changed > MOST) continue;
      const char* field = field_name(s.kind, at, r.v800);
      out.fail(FindingId::records_rewritten, s.what + " word " + hex_value(at) + (field ? std::string(" (") + field + ")" : "") + " is " + hex(is) +
               " once loaded, " + hex(was) + " in the file");
    }
  }
  if (changed > MOST) out.fail(FindingId::records_rewritten, "... and " + std::to_string(changed - MOST) + " more rewritten words of the records");
}

// Gives an empty canvas when the file's records were not found, which area_list_rules takes as no
// known area to test boxes against.
host::Canvas file_canvas(const ModuleFile& f) {
  if (!f.unfound.empty()) return {};
  FileBitmaps bitmaps{f.image, {}};
  return canvas_from(f.records, chain_of(f.image, f.records), bitmaps);
}

void check_linkage(const ModuleFile& f, Findings& out) {
  if (!has_records(f, out)) return;
  linkage_rules(f.image, f.records, f.image.word_at(f.records.import_table + 4), out);
}

void check_header(const ModuleFile& f, Findings& out) {
  if (!has_records(f, out)) return;
  header_rules(f.image, f.records, out);
  // Kept apart from header_rules because it needs the file's sections and pointer slots, which the
  // plain module memory those rules take does not offer.
  name_field_rule(f.image, f.records.head.name, out);
}

void check_pointers(const ModuleFile& f, Findings& out) {
  if (has_records(f, out)) pointer_rules(f.image, f.records, out);
}

void check_elements(const ModuleFile& f, Findings& out) {
  if (has_records(f, out)) element_rules(f.image, f.records, out);
}

void check_routines(const ModuleFile& f, Findings& out) {
  if (has_records(f, out)) routine_rules(f.image, f.records, out);
}

void check_mouse_areas(const ModuleFile& f, Findings& out) {
  // A version-610 gauge hands its list over only when installed, so the
  // part of this check that loads the module reads that one.
  if (!has_records(f, out) || !f.records.v800) return;
  // The list must have room for its first entry before it is walked; otherwise this one finding
  // stands for all the area rules.
  if (!f.image.inside(f.records.head.mouse_areas, sizeof(modfile::MouseArea32)))
    return out.fail(FindingId::area_list_missing, "no mouse-area list was handed to the host");
  area_list_rules(f.image, f.records.head.mouse_areas, true, file_canvas(f), out);
}

// Tests that what each element can show lies inside the gauge's frame. For an icon that is the box
// around the drawn pixels of all its images together, so a state that reaches outside is found
// even if the first image fits.
void check_placement(const ModuleFile& f, Findings& out) {
  if (!has_records(f, out)) return;
  const modfile::MappedImage& m = f.image;
  FileBitmaps bitmaps{m, {}};
  std::vector<ChainEntry> chain = chain_of(m, f.records);
  const host::Canvas frame = canvas_from(f.records, chain, bitmaps);
  // Without a background there is no frame; the bitmaps check says why.
  if (!frame.width) return;
  const char* whose = f.records.v800 ? "the canvas that holds the background and every element"
                                     : "the background's bitmap";
  for (const ChainEntry& c : chain) {
    const modfile::ElementHead32& e = c.head;
    // The largest image the element may show: an icon's any state.
    uint32_t count = 1;
    if (e.element_kind == ICON_ELEMENT_KIND)
      count = std::min(modfile::icon_words(m, f.records.v800, c.address).image_count, modfile::MAX_ICON_IMAGES);
    // What it draws: pure black is see-through on all but the background,
    // so only the box of its other pixels counts.
    bool root = c.address == f.records.root;
    // Starts as an inside-out box that the first drawn pixel replaces. A `right` still at -1
    // afterwards means that nothing was drawn. Right and bottom are one past the last pixel.
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    // An icon with image_count 0 still has its first image looked at. The sum is made in 64 bits
    // so that a large image_id cannot wrap round to a small, valid number.
    for (uint32_t k = 0; k < std::max(count, 1u) && uint64_t(e.image_id) + k <= 0xffff; ++k)
      if (const host::Bitmap* b = bitmaps.get(e.image_id + k)) {
        if (root) {
          // The background's black pixels are drawn, so its whole bitmap counts.
          left = top = 0, right = std::max(right, b->width), bottom = std::max(bottom, b->height);
          continue;
        }
        for (int row = 0; row < b->height; ++row)
          for (uint32_t r = b->row_runs[row]; r < b->row_runs[row + 1]; ++r) {
            left = std::min<int>(left, b->runs[r].start);
            right = std::max<int>(right, b->runs[r].start + b->runs[r].length);
            top = std::min(top, row), bottom = std::max(bottom, row + 1);
          }
      }
    // Nothing to place: the images are all black, or none could be used, which check_bitmaps
    // reports.
    if (right < 0) continue;
    int width = right - left, height = bottom - top;
    // The box is moved by its offset within the image, so an image with a black border may hang
    // over the frame by that border without a finding.
    host::PlacedImage at{int32_t(e.position_x + left), int32_t(e.position_y + top), width, height};
    std::string what = std::string(e.element_kind == ICON_ELEMENT_KIND ? "icon " : "static element ") +
                       std::to_string(e.image_id);
    if (host::beyond_canvas(at)) {
      out.fail(FindingId::beyond_canvas, what + " lies at " + std::to_string(at.x) + "," + std::to_string(at.y) +
               ", beyond any canvas the host composes");
      continue;
    }
    // The sums are made in 64 bits against overflow. An edge that meets the frame's is inside: in
    // a frame 100 wide, an element at 60 may be 40 wide but not 41.
    if (at.x < 0 || at.y < 0 || int64_t(at.x) + width > frame.width || int64_t(at.y) + height > frame.height)
      out.fail(FindingId::element_outside_frame, what + " at " + std::to_string(at.x) + "," + std::to_string(at.y) + ", " + std::to_string(width) +
               " x " + std::to_string(height) + ", reaches outside the gauge's frame, 0,0 " +
               std::to_string(frame.width) + " x " + std::to_string(frame.height) + " (" + whose +
               "): the host clips what lies outside; move it inside");
  }
}

// Looks up each image an element can ask for and reports the missing, the unusable and those whose
// numbers are too high, then compares the sizes of the ones that decoded.
void check_bitmaps(const ModuleFile& f, Findings& out) {
  if (!has_records(f, out)) return;
  const modfile::MappedImage& m = f.image;
  FileBitmaps bitmaps{m, {}};
  for (const ChainEntry& c : chain_of(m, f.records)) {
    const modfile::ElementHead32& e = c.head;
    // Called an icon whatever the element's kind, because the messages that use it need more than
    // one image, and only an icon has more than one.
    std::string name = "icon " + std::to_string(e.image_id);
    uint64_t count = 1;
    if (e.element_kind == ICON_ELEMENT_KIND) {
      // The host draws image_id + state; the state comes from the state
      // routine or the variable, so an icon with neither shows image 0 only.
      const modfile::IconWords icon = modfile::icon_words(m, f.records.v800, c.address);
      if (icon.state_routine || icon.var.var_id) count = icon.image_count;
      if (count > modfile::MAX_ICON_IMAGES) {
        out.fail(FindingId::icon_too_many_images, name + " has image_count " + std::to_string(count) + "; the host draws at most " +
                 std::to_string(modfile::MAX_ICON_IMAGES) + " images an icon, so give the number of its bitmaps");
        // The count cannot be believed, so only the first image is still looked up, and one bad
        // number does not turn into a long run of missing bitmaps.
        count = 1;
      }
    }
    // Missing images in a row read as one finding.
    uint64_t missing_from = 0, missing = 0;
    struct Size {
      uint32_t id;
      int width, height;
    };
    std::vector<Size> sizes;
    // Reports the run of missing images gathered so far and starts afresh. It is called before
    // each other outcome and once after the loop, so findings come in image order and a run at the
    // end is not lost. With images 100 to 105 and 102 to 104 missing, the usable 105 brings out
    // one finding, "bitmaps 102 to 104".
    auto say_missing = [&] {
      if (missing == 1) out.fail(FindingId::bitmap_missing, "bitmap " + std::to_string(missing_from) + " is missing from the module");
      if (missing > 1)
        out.fail(FindingId::bitmap_missing, "bitmaps " + std::to_string(missing_from) + " to " + std::to_string(missing_from + missing - 1) +
                 " are missing from the module (" + name + " has image_count " + std::to_string(count) + ")");
      missing = 0;
    };
    for (uint64_t k = 0; k < count; ++k) {
      // In 64 bits, so that the sum cannot wrap round and the limit below sees the true number.
      uint64_t id = uint64_t(e.image_id) + k;
      if (id > 0xffff) {
        say_missing();
        out.fail(FindingId::image_number, "image " + std::to_string(id) + " cannot be a bitmap: resource numbers end at 65535");
        // Each later image would have a higher number still, so one finding does for all of them.
        break;
      }
      if (const host::Bitmap* b = bitmaps.get(uint32_t(id))) {
        say_missing();
        sizes.push_back({uint32_t(id), b->width, b->height});
      } else if (bitmaps.missing(uint32_t(id))) {
        // Remembers where the run begins; the images that follow only lengthen it.
        if (!missing) missing_from = id;
        ++missing;
      } else {
        say_missing();
        out.fail(FindingId::bitmap_unusable, bitmaps.why(uint32_t(id)));
      }
    }
    say_missing();
    // The host draws each image at the icon's place: a larger one covers
    // what lies beside it, a smaller one leaves the last image showing.
    auto other = std::find_if(sizes.begin(), sizes.end(), [&](const Size& z) {
      // All are compared with the first usable image. When there is none the search has nothing to
      // visit, so front is not called on an empty list.
      return z.width != sizes.front().width || z.height != sizes.front().height;
    });
    if (other != sizes.end()) {
      std::string list;
      for (const Size& z : sizes)
        list += (list.empty() ? "" : ", ") + std::to_string(z.id) + " is " + std::to_string(z.width) + " x " +
                std::to_string(z.height);
      out.warn(FindingId::image_sizes_differ, name + ": its images differ in size (" + list +
               "); the host draws each at the icon's place, so make them one size");
    }
  }
}

}  // namespace bench
