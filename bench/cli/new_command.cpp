// gaugebench new: writes a complete starting gauge that builds, passes
// check and previews as it stands.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/options.h"
#include "modfile/file_io.h"
#include "scaffold/templates.h"
#include "scaffold/placeholder_art.h"
#include "scaffold/placeholders.h"
#include "scaffold/standalone_project.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

const char* NEW_HELP =
    "usage: gaugebench new NAME [--header 610|800] [--dir DIR] [--standalone [--kit DIR]]\n"
    "\n"
    "Writes a complete starting gauge named NAME: its records, routines, .def\n"
    "and .rc, placeholder 8-bit artwork, a preview.scn with expect steps and\n"
    "its CMake file. It is one push-to-test lamp on host variable 100.\n"
    "\n"
    "{options}"
    "\n"
    "By default the gauge goes into gauges/NAME/ of the project this is run at\n"
    "the top of; the next make builds it into dist/NAME.gau with a preview\n"
    "dist/preview/NAME.png, and its preview.scn runs as a test. NAME is a\n"
    "lower-case letter, then lower-case letters, digits or _, at most 32 in all.\n"
    "An existing folder is never written into.\n";

// Names CMake or the project's own build already use, and the device
// names Windows will not give to a file or folder.
const char* const RESERVED[] = {"all", "clean", "help", "install", "test", "package", "gaugebench", "gaugesound",
                                "gauge_framework", "gauge_sound", "gauge_host", "gauge_host_types", "modfile",
                                "bench_cli", "bench_session", "bench_child", "bench_checks", "bench_hosted_checks",
                                "bench_scenario", "bench_pictures", "bench_scaffold", "bench_view", "zydis_decoder",
                                "con", "prn", "aux", "nul"};

// Matches com1 to com9 and lpt1 to lpt9; com0 and com10 pass. Lower case is enough, since
// good_name has turned capitals away before it asks.
bool windows_device(const std::string& name) {
  return name.size() == 4 && (name.rfind("com", 0) == 0 || name.rfind("lpt", 0) == 0) && name[3] >= '1' &&
         name[3] <= '9';
}

// The name becomes a folder, several file names and part of the template texts, so no slash, dot,
// space or capital may come through. lamp_2 passes; 2lamp, Lamp and con do not.
bool good_name(const std::string& name) {
  if (name.empty() || name.size() > 32 || name[0] < 'a' || name[0] > 'z') return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  // Only a whole match is refused: test is, test_lamp is not.
  for (const char* r : RESERVED)
    if (name == r) return false;
  return !windows_device(name);
}

std::string filled(const std::string& text, const std::string& name) {
  const Placeholder values[] = {{"NAME", name}};
  return filled_in(text, values);
}

// Binary, so every line ends in LF as on the Linux side.
bool write_file(const fs::path& path, const std::string& bytes, std::string& error) {
  return modfile::write_file(modfile::utf8_of(path), bytes, error);
}

}  // namespace

int new_command(int argc, char** argv) {
  std::string name, dir;
  int header = 610;
  bool standalone = false;
  std::string kit;
  auto layout = [&](const char* value, bool is_default, const char* help) {
    return Option{.flag = "--header", .value = value, .help = help, .choice = true, .is_default = is_default,
                  .bad = "{flag} is 610 or 800, not '{value}'",
                  .take = [&header](const std::string& v, long long) { return header = std::stoi(v), GO_ON; }};
  };
  const Options options = {
      layout("610", header == 610, "seven routines that forward to the host"),
      layout("800", header == 800, "one event routine that the host sends services to"),
      text_option("--dir", "DIR", dir, "write DIR/NAME/ instead of gauges/NAME/"),
      switch_option("--standalone", standalone,
                    "write NAME/ (or DIR/NAME/) as a project of its own that\n"
                    "builds and tests with the installed kit: CMakePresets.json,\n"
                    "README.md, .gitignore, and its check and preview as tests"),
      text_option("--kit", "DIR", kit,
                  "the kit it builds with, installed in DIR; by default the\n"
                  "kit this gaugebench came with, else $GAUGEKIT when built"),
  };
  auto help = [&] { std::fputs(filled_help(NEW_HELP, options, 16).c_str(), stdout); };
  auto given = [&](const std::string& a) {
    if (name.empty()) return name = a, GO_ON;
    say(stderr, "gaugebench new: one NAME only, and '%s' is a second; see gaugebench new --help\n", a.c_str());
    return 2;
  };
  if (int code = parse_options("new", options, argc, argv, given, help); code != GO_ON) return code;
  if (name.empty()) {
    say(stderr, "gaugebench new: needs a NAME; see gaugebench new --help\n");
    return 2;
  }
  if (!good_name(name)) {
    say(stderr,
                 "gaugebench new: '%s' is not a gauge name: use a lower-case letter, then lower-case letters, "
                 "digits or _ (at most 32), and no name the build or Windows keeps for itself\n",
                 name.c_str());
    return 2;
  }
  std::error_code ec;
  if (!kit.empty() && !standalone) {
    say(stderr, "gaugebench new: --kit is for a project of its own; add --standalone, or leave --kit out\n");
    return 2;
  }
  if (!kit.empty() && !is_kit(kit)) {
    say(stderr,
                 "gaugebench new: %s holds no installed gauge kit (lib/cmake/GaugeKit/GaugeKitConfig.cmake); give "
                 "the folder given as --prefix to cmake --install --component kit\n",
                 kit.c_str());
    return 2;
  }
  if (!kit.empty()) kit = modfile::utf8_of(fs::absolute(modfile::utf8_path(kit), ec).lexically_normal());
  if (standalone && kit.empty()) kit = installed_kit();
  if (dir.empty() && !standalone && !fs::is_directory("gauges", ec)) {
    say(stderr,
                 "gaugebench new: there is no gauges/ folder here; run it at the top of the gauge project, "
                 "or give --dir DIR or --standalone\n");
    return 1;
  }
  fs::path parent = !dir.empty() ? modfile::utf8_path(dir) : standalone ? fs::path(".") : fs::path("gauges");
  fs::path folder = parent / name;
  std::string shown = folder.lexically_normal().generic_string();
  if (fs::exists(folder, ec)) {
    say(stderr, "gaugebench new: %s already exists; choose another name, or move it away first\n",
                 shown.c_str());
    return 1;
  }
  if (!fs::create_directories(folder / "res", ec)) {
    say(stderr, "gaugebench new: cannot make %s: %s\n", shown.c_str(), ec.message().c_str());
    return 1;
  }

  std::string error;
  bool ok = true;
  for (const TemplateFile& t : gauge_templates(header)) {
    if (standalone && std::string(t.path) == "CMakeLists.txt") continue;
    ok = ok && write_file(folder / filled(t.path, name), filled(t.text, name), error);
  }
  if (standalone)
    for (const ProjectFile& f : standalone_files(kit)) ok = ok && write_file(folder / f.path, filled(f.text, name), error);
  auto art = [&](const char* file, LampFace face, bool framed) {
    std::vector<uint8_t> bmp = lamp_bitmap(100, face, framed);
    ok = ok && write_file(folder / "res" / file, std::string(bmp.begin(), bmp.end()), error);
  };
  if (header == 800) {
    art("4096.bmp", LampFace::FRAME_ONLY, true);
    art("8192.bmp", LampFace::DARK, false);
    art("8193.bmp", LampFace::LIT, false);
  } else {
    art("4096.bmp", LampFace::DARK, true);
    art("8192.bmp", LampFace::LIT, false);
  }
  if (!ok) {
    say(stderr, "gaugebench new: %s; %s is left incomplete, remove it and try again\n", error.c_str(),
                 shown.c_str());
    return 1;
  }

  say(stdout, "Wrote %s/, a version-%d gauge: records.cpp, %s.h, %s.cpp, %s.def, %s.rc, res/, preview.scn, "
              "CMakeLists.txt%s\n",
              shown.c_str(), header, name.c_str(), name.c_str(), name.c_str(), name.c_str(),
              !standalone ? "" : kit.empty() ? ", CMakePresets.json, README.md, .gitignore"
                                          : ", CMakePresets.json, CMakeUserPresets.json, README.md, .gitignore");
  if (standalone)
    std::fputs(standalone_next_steps(host::terminal_text(kit), host::terminal_text(shown)).c_str(), stdout);
  else
    say(stdout, "Next: make builds dist/%s.gau and dist/preview/%s.png; then\n"
                "  ./gaugebench check dist/%s.gau\n"
                "  ./gaugebench run dist/%s.gau %s/preview.scn\n",
                name.c_str(), name.c_str(), name.c_str(), name.c_str(), shown.c_str());
  return 0;
}

}  // namespace bench
