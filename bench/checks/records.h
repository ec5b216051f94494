// The rules of the records a host reads, written once over any module
// memory: the file as the bench maps it (the checks of the file) and the
// loaded module (what the child refuses a module for, and what it sees
// once the module has run). Addresses are the module's 32-bit words.
#pragma once

#include <string>

#include "checks/check.h"
#include "host/canvas.h"
#include "modfile/mapped_image.h"
#include "modfile/record_walks.h"

namespace bench {

// Linkage and ImportTable; `import_word_in_file` is ImportTable[0]'s
// table word as the file holds it, before a host writes it.
void linkage_rules(const modfile::ModuleMemory& m, const modfile::GaugeRecords& r, uint32_t import_word_in_file,
                   Findings& out);
void header_rules(const modfile::ModuleMemory& m, const modfile::GaugeRecords& r, Findings& out);
void pointer_rules(const modfile::ModuleMemory& m, const modfile::GaugeRecords& r, Findings& out);
void element_rules(const modfile::ModuleMemory& m, const modfile::GaugeRecords& r, Findings& out);
void routine_rules(const modfile::ModuleMemory& m, const modfile::GaugeRecords& r, Findings& out);
// Every rule of a mouse-area list, its click boxes inside `canvas`.
void area_list_rules(const modfile::ModuleMemory& m, uint32_t list, bool v800, host::Canvas canvas, Findings& out);
// Only the shape a host walks: GROUP_START, CLICK..., GROUP_END, LIST_END.
void area_shape_rules(const modfile::ModuleMemory& m, uint32_t list, Findings& out);

// Where the records as loaded differ from the file's, `file` being the
// file mapped at the loaded module's base; the ImportTable word the host
// writes is left out.
void loaded_records_rules(const modfile::ModuleMemory& file, const modfile::GaugeRecords& r,
                          const modfile::ModuleMemory& loaded, Findings& out);

// The canvas of the gauge as the file's bitmaps make it.
host::Canvas file_canvas(const ModuleFile& f);

}  // namespace bench
