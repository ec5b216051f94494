// compat: would the module load on Windows 95 and NT 4, and run on a
// Pentium, the machines of the host's era? Reads the file alone.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include <Zydis/Decoder.h>
#include <Zydis/MetaInfo.h>
#include <Zydis/Mnemonic.h>

#include "checks/check.h"
#include "checks/compat_imports.h"
#include "modfile/pe_file.h"
#include "modfile/words.h"

namespace bench {
namespace {

using modfile::hex;

// The instruction sets of a Pentium without MMX, x87 included. PAUSE is
// REP NOP, which every processor runs as a NOP. Everything else (CMOV and
// FCMOV, FCOMI, UD2 and the rest of the Pentium Pro's, the multi-byte NOP,
// MMX, SSE...) faults there.
bool pentium_runs(ZydisISASet set) {
  switch (set) {
    case ZYDIS_ISA_SET_I86:
    case ZYDIS_ISA_SET_I186:
    case ZYDIS_ISA_SET_I286REAL:
    case ZYDIS_ISA_SET_I286PROTECTED:
    case ZYDIS_ISA_SET_I386:
    case ZYDIS_ISA_SET_I486REAL:
    case ZYDIS_ISA_SET_I486:
    case ZYDIS_ISA_SET_PENTIUMREAL:
    case ZYDIS_ISA_SET_X87:
    // Zydis keeps LAHF and SAHF in a set of their own, though both date from the 8086. Without
    // this line the usual x87 comparison (FNSTSW, then SAHF) would be reported as beyond the
    // Pentium.
    case ZYDIS_ISA_SET_LAHF:
    case ZYDIS_ISA_SET_PAUSE:
      return true;
    // Sets are let through by name, so one that a later Zydis adds counts as beyond the Pentium
    // until it is listed above.
    default:
      return false;
  }
}

void check_versions(const modfile::PeFile& pe, Findings& out) {
  // Compares major and minor as a pair: 3.51 and 4.0 pass, 4.10 and 5.0 do not.
  auto above_4 = [](uint16_t major, uint16_t minor) { return major > 4 || (major == 4 && minor > 0); };
  if (above_4(pe.os_major, pe.os_minor))
    out.fail(FindingId::os_version, "the PE header asks for OS version " + std::to_string(pe.os_major) + "." + std::to_string(pe.os_minor) +
             ", and Windows 95 and NT 4 load nothing above 4.0: link with --major-os-version 4 "
             "--minor-os-version 0");
  if (above_4(pe.subsystem_major, pe.subsystem_minor))
    out.fail(FindingId::os_version, "the PE header asks for subsystem version " + std::to_string(pe.subsystem_major) + "." +
             std::to_string(pe.subsystem_minor) +
             ", and Windows 95 and NT 4 load nothing above 4.0: link with --subsystem windows:4.0");
}

void check_tls(const modfile::PeFile& pe, Findings& out) {
  // The two branches exclude each other: a module with callbacks gets the failure alone, and the
  // warning is left for a TLS directory that has none.
  if (!pe.tls_callbacks.empty())
    out.fail(FindingId::tls_callback, "it has " + std::to_string(pe.tls_callbacks.size()) + " TLS callback" +
             (pe.tls_callbacks.size() > 1 ? "s" : "") + " (the first at " + hex(pe.tls_callbacks[0]) +
             "), which Windows before Vista does not run for a DLL that a host loads at run time: drop "
             "thread_local and __declspec(thread), and any TLS callback");
  else if (pe.tls_rva)
    out.warn(FindingId::tls_directory, "it has a TLS directory: thread-local data of a DLL that a host loads at run time does not work "
             "before Windows Vista");
}

bool is_dsound(std::string dll) {
  // The cast matters: tolower on a negative char, as a byte past 0x7f is where char is signed, is
  // undefined.
  for (char& c : dll) c = char(std::tolower(static_cast<unsigned char>(c)));
  return dll == "dsound.dll";
}

void check_imports(const modfile::PeFile& pe, Findings& out) {
  // A DLL outside the table is named once, with what it is asked for.
  std::map<std::string, std::vector<std::string>> unknown;
  // The DLL is tested before the function, so an ordinal taken from an unlisted DLL is gathered
  // under that DLL and not reported as an ordinal. A function written "#12" is ordinal 12;
  // substr(1) drops the mark.
  for (const modfile::PeFile::Import& i : pe.imported_functions) {
    if (!system_dll(i.dll))
      unknown[i.dll].push_back(i.function);
    else if (i.function[0] == '#')
      out.fail(FindingId::import_by_ordinal, "it imports ordinal " + i.function.substr(1) + " of " + i.dll +
               ", which may not exist on Windows 95 or NT 4: import by name");
    else if (!compat_import_exists(i.dll, i.function))
      out.fail(FindingId::import_not_in_era, "it imports " + i.function + " from " + i.dll +
               ", which is not among the functions that exist since Windows 95 and NT 4");
  }
  // The map is ordered by DLL name, so the findings come in the same order on each run. Six
  // functions from one DLL read as the first four and "and 2 more".
  for (const auto& [dll, functions] : unknown) {
    std::string names;
    for (size_t k = 0; k < functions.size() && k < 4; ++k) names += (k ? ", " : "") + functions[k];
    if (functions.size() > 4) names += " and " + std::to_string(functions.size() - 4) + " more";
    out.fail(FindingId::unknown_dll, "it imports " + names + " from " + dll +
             ", a DLL outside the bench's table of what Windows 95 and NT 4 both have");
  }
  // Walks the list of DLLs, not of functions, so the warning does not repeat for each function
  // taken from dsound.dll.
  for (const std::string& dll : pe.imports)
    if (is_dsound(dll))
      out.warn(FindingId::static_dsound,
               "it imports dsound.dll statically, as a gauge linked with GaugeKit::sound does, so it loads only on "
               "a machine with DirectX: a Windows 95 or NT 4 machine without DirectX installed refuses the whole "
               "module, not just its sound. Most hosts of the era had DirectX; to load without it too, call "
               "LoadLibraryA(\"dsound.dll\") and GetProcAddress at run time instead of linking GaugeKit::sound");
}

void check_instructions(const modfile::PeFile& pe, Findings& out) {
  ZydisDecoder decoder;
  ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
  struct Seen {
    uint32_t first = 0;
    int count = 0;
    ZydisISASet set = ZYDIS_ISA_SET_INVALID;
  };
  std::map<std::string, Seen> beyond;
  int total = 0;
  for (const modfile::PeSection& s : pe.sections) {
    if (!s.executable()) continue;
    // Takes the smaller of the two sizes, or the raw size when the virtual one is 0. With 0x600
    // raw and 0x512 virtual bytes the sweep stops at 0x512, before the file's padding; a virtual
    // size past the raw one has no bytes in the file to read.
    uint32_t size = s.virtual_size && s.virtual_size < s.raw_size ? s.virtual_size : s.raw_size;
    // The sum is made in 64 bits so that a large offset cannot wrap round and pass the test. A
    // section that runs past the file is cut to the bytes left, and one that starts past its end
    // gets size 0, so the loop does not run.
    if (uint64_t(s.raw_offset) + size > pe.bytes.size()) size = uint32_t(pe.bytes.size() - std::min<size_t>(pe.bytes.size(), s.raw_offset));
    const uint8_t* code = pe.bytes.data() + s.raw_offset;
    // A linear sweep, as the code is laid out; a byte that decodes to
    // nothing (padding, data) is stepped over.
    for (uint32_t at = 0; at < size;) {
      ZydisDecodedInstruction insn;
      if (!ZYAN_SUCCESS(ZydisDecoderDecodeInstruction(&decoder, nullptr, code + at, size - at, &insn))) {
        ++at;
        continue;
      }
      if (!pentium_runs(insn.meta.isa_set)) {
        // Counted by mnemonic, so a thousand CMOVs of one kind make one entry. The address and the
        // set shown are those of the first one met.
        Seen& seen = beyond[ZydisMnemonicGetString(insn.mnemonic)];
        if (!seen.count++) {
          // The address at the preferred base, as a disassembler shows it, not an offset in the
          // file.
          seen.first = pe.image_base + s.virtual_address + at;
          seen.set = insn.meta.isa_set;
        }
        ++total;
      }
      at += insn.length;
    }
  }
  if (beyond.empty()) return;
  std::string list;
  for (const auto& [mnemonic, seen] : beyond) {
    if (!list.empty()) list += ", ";
    list += mnemonic + " (" + ZydisISASetGetString(seen.set) + ") at " + hex(seen.first);
    if (seen.count > 1) list += " and " + std::to_string(seen.count - 1) + " more";
  }
  out.fail(FindingId::instructions, std::to_string(total) + " instruction" + (total > 1 ? "s" : "") +
           " beyond the Pentium's (i586 with x87), which fault there: " + list +
           "; build with -march=pentium -mfpmath=387 -mno-mmx -mno-sse");
}

}  // namespace

// None of the four parts stops the others, so one run reports all that keeps the module off the
// older systems.
void check_compat(const ModuleFile& f, Findings& out) {
  const modfile::PeFile& pe = f.pe;
  check_versions(pe, out);
  check_tls(pe, out);
  check_imports(pe, out);
  check_instructions(pe, out);
}

}  // namespace bench
