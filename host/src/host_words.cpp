// The words the host owns: the operation table's address in ImportTable
// and the root's image_data, checked after each routine, and the table
// itself, which is read-only, so that a write to it faults there. One the
// module changed is a fault that names the word and the routine, and is
// written back, so that what follows is the module's own doing.
#include <windows.h>

#include "host/host.h"
#include "operations.h"

namespace host {

void Host::check_host_words(CallLabel label) {
  if (!module_) return;
  auto changed = [&](const std::string& word, uint32_t was, uint32_t now) {
    fault(FaultKind::host_word_written, "the " + label_text(label) + " changed " + word + ", a word the host writes, from " +
          hex(was) + " to " + hex(now) + ": a module reads the host's words and never writes them");
  };
  OperationTable* table = Ops::table();
  if (import_table_ && import_table_[0].import_table != table) {
    changed("ImportTable[0].import_table (the operation table's address)", word(table), word(import_table_[0].import_table));
    import_table_[0].import_table = table;
  }
  ELEMENT_HEAD* r = root();
  if (image_data_written_ && r && in_image(r, sizeof(STATIC_ELEMENT))) {
    auto* s = reinterpret_cast<STATIC_ELEMENT*>(r);
    if (s->image_data != image_record_) {
      changed("the root element's image_data", word(image_record_), word(s->image_data));
      s->image_data = image_record_;
    }
  }
}

bool Host::table_write_fault() {
  const auto* r = reinterpret_cast<const EXCEPTION_RECORD*>(crash_record_);
  if (r->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || r->NumberParameters < 2 || r->ExceptionInformation[0] != 1)
    return false;
  uintptr_t at = r->ExceptionInformation[1], table = reinterpret_cast<uintptr_t>(Ops::table());
  if (at < table || at >= table + sizeof(OperationTable)) return false;
  uint32_t slot = uint32_t(at - table) / 4;
  std::string who = progress_->call_routine
                        ? "the " + label_text({Routine(progress_->call_routine), progress_->call_number})
                        : "the module (" + where_text(*progress_) + ")";
  fault(FaultKind::host_word_written, who + " wrote slot " +
        std::to_string(slot) + " of the operation table (offset " + hex(slot * 4) + "), which the host owns and keeps "
        "read-only: a module reads the host's words and never writes them");
  return true;
}

}  // namespace host
