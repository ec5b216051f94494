// sounds: every sound resource the module looks up when it is installed
// exists as the kind the sound library loads (a named RCDATA resource),
// and is the PCM WAV that library plays. The lookups are seen by patching
// FindResourceA in the module's import table; the resources are read from
// the module file.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "checks/hosted/hosted.h"
#include "checks/hosted/import_patch.h"
#include "modfile/mapped_image.h"
#include "wave_parse.h"

namespace bench {

using modfile::word;
namespace {

const host::Host* g_host = nullptr;
std::vector<std::string> g_names;
void* g_real_find = nullptr;

HRSRC WINAPI hook_find_resource(HMODULE module, LPCSTR name, LPCSTR type) {
  // A name the module itself holds, looked up as a sound is.
  if (type == MAKEINTRESOURCEA(10) && !IS_INTRESOURCE(name) && g_host && g_host->in_image(name, 1) &&
      g_names.size() < 64) {
    bool ended = false;
    std::string text = g_host->text_at(name, &ended);
    if (std::find(g_names.begin(), g_names.end(), text) == g_names.end()) g_names.push_back(text);
  }
  return reinterpret_cast<decltype(&FindResourceA)>(g_real_find)(module, name, type);
}

size_t distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (toupper(a[i - 1]) != toupper(b[j - 1]))});
      diagonal = up;
    }
  }
  return row[b.size()];
}

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// What a resource that should be a WAV file starts with instead.
std::string starts_with(const uint8_t* p, uint32_t n) {
  if (n >= 3 && !std::memcmp(p, "ID3", 3)) return "ID3, an MP3 tag";
  if (n >= 2 && p[0] == 0xff && (p[1] & 0xe0) == 0xe0) return "an MP3 frame";
  if (n >= 4 && !std::memcmp(p, "OggS", 4)) return "OggS, an Ogg stream";
  if (n >= 4 && !std::memcmp(p, "fLaC", 4)) return "fLaC, a FLAC stream";
  std::string shown;
  for (uint32_t i = 0; i < std::min<uint32_t>(n, 4); ++i) {
    char b[8];
    std::snprintf(b, sizeof b, p[i] >= 0x20 && p[i] < 0x7f ? "%c" : "\\x%02x", p[i]);
    shown += b;
  }
  return n ? "\"" + shown + "\"" : "nothing (it is empty)";
}

// "" when the bytes are a PCM WAV the sound library plays; else why not.
std::string wave_fault(const uint8_t* p, uint32_t n) {
  if (n < 12 || std::memcmp(p, "RIFF", 4) || std::memcmp(p + 8, "WAVE", 4))
    return "is not a WAV file: it starts with " + starts_with(p, n);
  const void* format = nullptr;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  if (wave_parse(p, n, &format, &data, &length) != 1)
    return "is a WAV file whose fmt and data chunks do not both lie inside the resource";
  const auto* f = static_cast<const uint8_t*>(format);
  uint16_t tag = u16(f), channels = u16(f + 2), bits = u16(f + 14);
  uint32_t rate = u32(f + 4);
  if (tag != 1) return "is a WAV file of format " + std::to_string(tag) + ", not PCM (1), which the sound library plays";
  if (channels < 1 || channels > 2) return "has " + std::to_string(channels) + " channels; the sound library plays 1 or 2";
  if (bits != 8 && bits != 16) return "has " + std::to_string(bits) + " bits a sample; the sound library plays 8 or 16";
  if (rate < 100 || rate > 100000) return "plays at " + std::to_string(rate) + " Hz; the sound library plays 100 to 100000";
  if (!length) return "is a WAV file with no sound in its data chunk";
  return "";
}

}  // namespace

void check_sounds(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  static const char* const NAMES[] = {"FindResourceA"};
  std::vector<std::pair<void**, void*>> patched;
  g_host = &h;
  g_names.clear();
  each_import(h.module_handle(), NAMES, 1, [&](int, void** slot) {
    g_real_find = *slot;
    patched.push_back({slot, *slot});
    write_slot(slot, reinterpret_cast<void*>(hook_find_resource));
  });
  // And the copies some runtimes make of it at load.
  if (g_real_find)
    each_data_pointer(h.module_handle(), g_real_find, [&](void** slot) {
      patched.push_back({slot, *slot});
      write_slot(slot, reinterpret_cast<void*>(hook_find_resource));
    });
  // The sound library loads its sounds when the gauge is set up.
  h.install();
  h.update();
  h.kill();
  for (auto& [slot, original] : patched) write_slot(slot, original);
  g_host = nullptr;
  if (g_names.empty()) return;
  modfile::MappedImage file;
  std::string why;
  if (!modfile::map_image(h.file(), word(h.module_handle()), file, why)) return out.fail(why);
  for (const std::string& name : g_names) {
    modfile::Resource r;
    std::vector<std::string> carried;
    switch (modfile::find_named_resource(file, modfile::RESOURCE_RCDATA, name, r, why, &carried)) {
      case modfile::ResourceFind::missing: {
        std::string nearest;
        for (const std::string& c : carried)
          if (nearest.empty() || distance(c, name) < distance(nearest, name)) nearest = c;
        out.fail("the module plays the sound " + name + ", but it carries no RCDATA resource of that name" +
                 (nearest.empty() ? std::string(" (it carries none at all)") : "; the nearest it has is " + nearest) +
                 ": give the sound record the resource's name");
        break;
      }
      case modfile::ResourceFind::damaged: out.fail("sound resource " + name + " " + why); break;
      case modfile::ResourceFind::found:
        if (std::string fault = wave_fault(file.bytes.data() + (r.address - file.base), r.size); !fault.empty())
          out.fail("resource " + name + " " + fault);
    }
  }
}

}  // namespace bench
