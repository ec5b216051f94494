// exports: what a host looks for in the file before it loads the module.
#include "checks/check.h"
#include "checks/compat_imports.h"

namespace bench {

void check_exports(const ModuleFile& f, Findings& out) {
  const modfile::PeFile& pe = f.pe;
  for (const char* name : {"Linkage", "ImportTable"}) {
    auto it = pe.exports.find(name);
    if (it == pe.exports.end()) {
      out.fail(FindingId::export_missing, std::string("exports no ") + name);
      out.unfit = true;  // a host finds no gauge: what needs the records rests on this
      continue;
    }
    const modfile::PeSection* s = pe.section_at(it->second, 8);
    if (!s || !s->writable() || s->executable())
      out.fail(FindingId::export_not_writable, std::string(name) + " is not exported from writable data (the host writes into it)");
  }
  for (const std::string& dll : pe.imports)
    if (!system_dll(dll)) out.fail(FindingId::non_system_import, "imports " + dll + ", which a user's machine may not have; link it statically");
}

}  // namespace bench
