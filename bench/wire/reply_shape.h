// How a record the child sends is written and read from its one
// description: each field's key and type give the JSON the child writes,
// the check of what the parent takes (type, size) and the typed value, so
// that a module that writes to the channel can make a check fail but
// never crash or mislead the parent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace bench::wire {

using json = nlohmann::json;

// Limits on what the child's records may hold.
constexpr size_t MAX_REPLY_TEXT = 1 << 16;    // one string, the trace apart
constexpr size_t MAX_REPLY_ITEMS = 1 << 16;   // one list
constexpr size_t MAX_REPLY_TRACE = 200 << 20;  // the trace lines of one reply

// What the parent knows when it reads: the finding IDs of its catalogue.
struct Reading {
  bool (*known_finding)(const std::string& id) = nullptr;
};

// A variable's value: a number, or "nan", "inf" or "-inf", which JSON has
// no numbers for.
struct Value {
  double number = 0;
};
// A finding as the child sends it: an ID of the bench's catalogue and its words.
struct Finding {
  std::string id;
  std::string text;
};

// One field of a record: its key, where the record keeps it and the most
// bytes a text in it may hold. A std::optional field may be missing.
template <class Owner, class T>
struct Field {
  const char* key;
  T Owner::*at;
  size_t most = MAX_REPLY_TEXT;
};
template <class Owner, class T>
constexpr Field<Owner, T> field(const char* key, T Owner::*at, size_t most = MAX_REPLY_TEXT) {
  return {key, at, most};
}

// A record is a type with `fields(const T*)`, a tuple of its Fields.
template <class T>
concept Described = requires { fields(static_cast<const T*>(nullptr)); };

template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
template <class T> struct is_list : std::false_type {};
template <class T> struct is_list<std::vector<T>> : std::true_type {};
template <class T> struct is_record_list : std::false_type {};
template <Described T> struct is_record_list<std::vector<T>> : std::true_type {};

bool text_fits(const json& v, size_t most);
bool take_value(const json& v, Value& out);
json put_value(const Value& v);
bool take_finding(const json& v, Finding& out, const Reading& r);

// The words for a type in a refusal ("a list of texts").
template <class T>
std::string words() {
  if constexpr (is_optional<T>::value) return words<typename T::value_type>();
  else if constexpr (std::is_same_v<T, std::string>) return "a text";
  else if constexpr (std::is_same_v<T, int64_t>) return "a whole number";
  else if constexpr (std::is_same_v<T, bool>) return "true or false";
  else if constexpr (std::is_same_v<T, Value>) return "a number";
  else if constexpr (std::is_same_v<T, std::vector<std::string>>) return "a list of texts";
  else if constexpr (std::is_same_v<T, std::vector<int64_t>>) return "a list of whole numbers";
  else if constexpr (std::is_same_v<T, std::vector<Finding>>)
    return "a list of findings, each an ID of the bench's catalogue and a text";
  else if constexpr (is_list<T>::value) return "a list of records";
  else return "a record";
}

template <class T>
bool take(const json& v, T& out, size_t most, const Reading& r);

// A record's members from `v`, an object: false when one it must have is
// missing or one does not fit.
template <Described T>
bool take_members(const json& v, T& out, const Reading& r) {
  bool ok = true;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& f) {
          using M = std::remove_reference_t<decltype(out.*f.at)>;
          if (!ok) return;
          if (!v.contains(f.key)) {
            ok = is_optional<M>::value;
            return;
          }
          ok = take(v[f.key], out.*f.at, f.most, r);
        };
        (one(f), ...);
        (void)one;
      },
      fields(static_cast<const T*>(nullptr)));
  return ok;
}

// Reads `v` into `out` if it has the shape of T; false, `out` unspecified, if not.
template <class T>
bool take(const json& v, T& out, size_t most, const Reading& r) {
  if constexpr (is_optional<T>::value) {
    out.emplace();
    return take(v, *out, most, r);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!text_fits(v, most)) return false;
    out = v.get<std::string>();
    return true;
  } else if constexpr (std::is_same_v<T, int64_t>) {
    if (!v.is_number_integer()) return false;
    out = v.get<int64_t>();
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
  } else if constexpr (std::is_same_v<T, Value>) {
    return take_value(v, out);
  } else if constexpr (std::is_same_v<T, Finding>) {
    return take_finding(v, out, r);
  } else if constexpr (is_list<T>::value) {
    if (!v.is_array() || v.size() > MAX_REPLY_ITEMS) return false;
    out.assign(v.size(), {});
    for (size_t i = 0; i < v.size(); ++i)
      if (!take(v[i], out[i], MAX_REPLY_TEXT, r)) return false;
    return true;
  } else {
    return v.is_object() && take_members(v, out, r);
  }
}

template <class T>
json put(const T& v) {
  if constexpr (std::is_same_v<T, Value>) {
    return put_value(v);
  } else if constexpr (std::is_same_v<T, Finding>) {
    return {{"id", v.id}, {"text", v.text}};
  } else if constexpr (is_list<T>::value && !std::is_same_v<T, std::vector<std::string>> &&
                       !std::is_same_v<T, std::vector<int64_t>>) {
    json out = json::array();
    for (const auto& e : v) out.push_back(put(e));
    return out;
  } else if constexpr (Described<T>) {
    json out = json::object();
    std::apply(
        [&](const auto&... f) {
          auto one = [&](const auto& f) {
            const auto& m = v.*f.at;
            using M = std::remove_cvref_t<decltype(m)>;
            if constexpr (is_optional<M>::value) {
              if (m) out[f.key] = put(*m);
            } else {
              out[f.key] = put(m);
            }
          };
          (one(f), ...);
          (void)one;
        },
        fields(static_cast<const T*>(nullptr)));
    return out;
  } else {
    return json(v);
  }
}

// A whole record: every field may be missing (an answer says what it
// has), each present one must fit, and in a list of records every member
// but the optional ones must be there. "" when it fits, else what is
// wrong ("causes is not a list of texts"), the first field the record
// lists that does not.
template <Described T>
std::string read_record(const json& v, T& out, const Reading& r) {
  if (!v.is_object()) return "the record is no JSON object";
  std::string why;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& f) {
          using M = std::remove_reference_t<decltype(out.*f.at)>;
          if (!why.empty() || !v.contains(f.key)) return;
          const json& x = v[f.key];
          const std::string key = f.key;
          if constexpr (is_record_list<M>::value) {
            // The list first, then each member of each record, for a
            // refusal that names the member.
            using E = typename M::value_type;
            bool objects = x.is_array() && x.size() <= MAX_REPLY_ITEMS;
            for (size_t i = 0; objects && i < x.size(); ++i) objects = x[i].is_object();
            if (!objects) {
              why = key + " is not " + words<M>() + " within the bench's limits";
              return;
            }
            M& list = out.*f.at;
            list.assign(x.size(), E{});
            for (size_t i = 0; i < x.size() && why.empty(); ++i)
              std::apply(
                  [&](const auto&... m) {
                    auto member = [&](const auto& m) {
                      using N = std::remove_reference_t<decltype(list[i].*m.at)>;
                      if (!why.empty()) return;
                      if (!x[i].contains(m.key)) {
                        if (!is_optional<N>::value) why = key + " has a record without its " + m.key;
                        return;
                      }
                      if (!take(x[i][m.key], list[i].*m.at, m.most, r))
                        why = key + " has a " + m.key + " that is not " + words<N>();
                    };
                    (member(m), ...);
                  },
                  fields(static_cast<const E*>(nullptr)));
          } else if (!take(x, out.*f.at, f.most, r)) {
            why = key + " is not " + words<M>() + " within the bench's limits";
          }
        };
        (one(f), ...);
        (void)one;
      },
      fields(static_cast<const T*>(nullptr)));
  return why;
}

// Every described record as JSON, as its fields say (`json j = reply;`).
template <Described T>
void to_json(json& j, const T& v) {
  j = put(v);
}
// The typed record from the child's JSON: "" when it fits, else why not.
template <Described T>
std::string from_json(const json& j, T& out, const Reading& r) {
  return read_record(j, out, r);
}

}  // namespace bench::wire
