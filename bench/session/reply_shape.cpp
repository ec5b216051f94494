// The table of what each field of the child's records may be.
#include "session/reply_shape.h"

#include "checks/findings.h"
#include "session/protocol.h"

namespace bench {
namespace {

using json = nlohmann::json;

// Judges a parsed JSON record from the child against a table of keys and shapes, and returns an
// empty string or the first mismatch in words. Both public functions hand their own table to
// fault_in, which walks it in order and asks fits about each listed key that the record has; a
// list of records then gets a second pass over its members. A listed key that is absent passes,
// and a key the table does not list is ignored. The tables are constant, so no state passes from
// one call to the next.
enum class Shape { text, integer, value, flag, texts, integers, objects, findings };

// One member of a record inside a list. With required false the key may be missing, but once
// present it must still fit its shape.
struct Member {
  const char* key;
  Shape shape;
  bool required;
};

// A top-level key. It has no required flag, because fault_in skips a key the record lacks. Copying
// an initializer_list does not copy its elements, so members must come from a list that lives as
// long as the table, as the namespace-scope constants below do.
struct Field {
  const char* key;
  Shape shape;
  // For a list of objects: the members each must have or may have.
  std::initializer_list<Member> members = {};
};

const std::initializer_list<Member> ELEMENT = {
    {"image", Shape::integer, true}, {"kind", Shape::text, true},    {"state", Shape::integer, true},
    {"hidden", Shape::flag, true},   {"x", Shape::integer, true},    {"y", Shape::integer, true},
    {"width", Shape::integer, true}, {"height", Shape::integer, true}};
const std::initializer_list<Member> AREA = {{"index", Shape::integer, true}, {"x", Shape::integer, true},
                                            {"y", Shape::integer, true},     {"width", Shape::integer, true},
                                            {"height", Shape::integer, true},
                                            {"handler", Shape::integer, true},
                                            {"event_mask", Shape::integer, true},
                                            {"handler_offset", Shape::integer, false},
                                            {"events", Shape::text, false}};
const std::initializer_list<Member> VARIABLE = {{"id", Shape::integer, true}, {"value", Shape::value, true}};
const std::initializer_list<Member> BOUNDARY = {
    {"variable", Shape::integer, true}, {"below", Shape::value, true}, {"above", Shape::value, true}};
const std::initializer_list<Member> NAMED = {{"name", Shape::text, true}, {"value", Shape::integer, true}};
// A call, a key event or a write: each kind has its own members.
const std::initializer_list<Member> CALL = {{"op", Shape::text, false},       {"routine", Shape::text, false},
                                            {"args", Shape::integers, false}, {"key", Shape::integer, false},
                                            {"parameter", Shape::integer, false}, {"named", Shape::text, false},
                                            {"value", Shape::integer, false}, {"by", Shape::text, false},
                                            {"words", Shape::text, false},    {"line", Shape::integer, false}};

// Table order decides which fault is reported when a record has several. These entries copy the
// member lists above, which must therefore be defined, and so initialised, first. The key "named"
// is a list of records here but a text inside a call; the two never meet, since members are looked
// up in their own list's items.
const Field REPLY[] = {
    {"faults", Shape::texts},      {"failures", Shape::texts},  {"causes", Shape::findings},
    {"warnings", Shape::findings}, {"trace", Shape::text},      {"error", Shape::text},
    {"bench_error", Shape::text},
    {"load_error", Shape::text},   {"verdict", Shape::text},    {"check", Shape::text},
    {"name", Shape::text},         {"seed", Shape::integer},    {"version", Shape::integer},
    {"ready", Shape::flag},        {"tainted", Shape::flag},    {"registered", Shape::flag},
    {"elements", Shape::objects, ELEMENT}, {"areas", Shape::objects, AREA},
    {"variables", Shape::objects, VARIABLE}, {"named", Shape::objects, NAMED},
    {"boundaries", Shape::objects, BOUNDARY},
    {"calls", Shape::objects, CALL},  {"fault", Shape::text},   {"omitted", Shape::integer},
};

const Field EVENT[] = {{"width", Shape::integer}, {"height", Shape::integer}, {"line", Shape::integer},
                       {"frame", Shape::text},    {"expect_frame", Shape::text}, {"format", Shape::text}};

// The words complete a sentence that fault_in begins: {"seed": "7"} gives "seed is not a whole
// number within the bench's limits".
const char* shape_words(Shape s) {
  switch (s) {
    case Shape::text: return "a text";
    case Shape::integer: return "a whole number";
    case Shape::value: return "a number";
    case Shape::flag: return "true or false";
    case Shape::texts: return "a list of texts";
    case Shape::integers: return "a list of whole numbers";
    case Shape::objects: return "a list of records";
    case Shape::findings: return "a list of findings, each an ID of the bench's catalogue and a text";
  }
  return "of its kind";
}

// The limit counts bytes, not characters, and is inclusive. The type test comes first because
// get_ref throws on a value that is no string.
bool text_ok(const json& v, size_t most) { return v.is_string() && v.get_ref<const std::string&>().size() <= most; }

bool fits(const json& v, Shape s, size_t most_text) {
  auto list_of = [&](auto&& each) {
    // The length is tested before the walk, so an oversized list costs nothing more: 65536 items
    // pass, 65537 do not. An empty list fits.
    if (!v.is_array() || v.size() > MAX_REPLY_ITEMS) return false;
    for (const json& e : v)
      if (!each(e)) return false;
    return true;
  };
  switch (s) {
    case Shape::text: return text_ok(v, most_text);
    // Goes by how the number was parsed: 3 fits, but 3.0 is a floating-point value and does not.
    case Shape::integer: return v.is_number_integer();
    // A variable's value: a number, or its word for nan and infinities.
    case Shape::value: return v.is_number() || text_ok(v, 8);
    case Shape::flag: return v.is_boolean();
    case Shape::texts: return list_of([](const json& e) { return text_ok(e, MAX_REPLY_TEXT); });
    case Shape::integers: return list_of([](const json& e) { return e.is_number_integer(); });
    // Settles just that the items are objects; fault_in checks their members afterwards and relies
    // on this when it calls contains on them.
    case Shape::objects: return list_of([](const json& e) { return e.is_object(); });
    // {"id": "GB012", "text": "..."}, and nothing else.
    case Shape::findings:
      return list_of([](const json& e) {
        // The order matters: each test makes the next lookup or conversion valid, since a const
        // operator[] needs the key to exist and get needs a string. Two entries, both of them
        // named here, leave no room for a third key.
        return e.is_object() && e.size() == 2 && e.contains("id") && text_ok(e["id"], 8) &&
               find_finding(e["id"].get<std::string>()) && e.contains("text") && text_ok(e["text"], MAX_REPLY_TEXT);
      });
  }
  return false;
}

std::string fault_in(const json& record, const Field* begin, const Field* end) {
  if (!record.is_object()) return "the record is no JSON object";
  for (const Field* f = begin; f != end; ++f) {
    if (!record.contains(f->key)) continue;
    const json& v = record[f->key];
    // The trace may take 200 << 20 = 209715200 bytes where other texts stop at 65536.
    size_t most = std::string(f->key) == "trace" ? MAX_REPLY_TRACE : MAX_REPLY_TEXT;
    if (!fits(v, f->shape, most)) return std::string(f->key) + " is not " + shape_words(f->shape) + " within the bench's limits";
    if (f->shape != Shape::objects) continue;
    for (const json& item : v)
      for (const Member& m : f->members) {
        // Unlike at the top level, absence can be a fault here: an area without "x" is refused,
        // one without "events" passes.
        if (!item.contains(m.key)) {
          if (m.required) return std::string(f->key) + " has a record without its " + m.key;
          continue;
        }
        if (!fits(item[m.key], m.shape, MAX_REPLY_TEXT))
          return std::string(f->key) + " has a " + m.key + " that is not " + shape_words(m.shape);
      }
  }
  return "";
}

}  // namespace

std::string reply_shape_fault(const json& body) { return fault_in(body, std::begin(REPLY), std::end(REPLY)); }

std::string event_shape_fault(const json& head) {
  std::string why = fault_in(head, std::begin(EVENT), std::end(EVENT));
  if (!why.empty()) return why;
  // fault_in has already made sure that a side present is a whole number, so get cannot throw. An
  // unsigned value too large for long long, such as 2^63, turns negative and is caught by the
  // first test. Zero and the limit itself pass.
  for (const char* side : {"width", "height"})
    if (head.contains(side) && (head[side].get<long long>() < 0 || uint64_t(head[side].get<long long>()) > protocol::MAX_FRAME_SIDE))
      return std::string("a frame's ") + side + " is past the " + std::to_string(protocol::MAX_FRAME_SIDE) +
             " pixels the bench takes";
  return "";
}

}  // namespace bench
