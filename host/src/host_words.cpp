// The words the host owns, checked after each routine: the operation
// table's address in ImportTable, the table itself, and the root's
// image_data. One the module changed is a fault that names the word and
// the routine, and is written back, so that what follows is the module's
// own doing and not the change's.
#include <cstring>

#include "host/host.h"
#include "operations.h"

namespace host {
namespace {

// The table as the host made it, to compare with and write back from.
const OperationTable& pristine_table() {
  static const OperationTable copy = *Host::Ops::table();
  return copy;
}

}  // namespace

void Host::check_host_words(CallLabel label) {
  if (!module_) return;
  auto changed = [&](const std::string& word, uint32_t was, uint32_t now) {
    fault(FaultKind::host_word_written, "the " + label_text(label) + " changed " + word + ", a word the host writes, from " +
          hex(was) + " to " + hex(now) + ": a module reads the host's words and never writes them");
  };
  OperationTable* table = Ops::table();
  const OperationTable& pristine = pristine_table();
  if (import_table_ && import_table_[0].import_table != table) {
    changed("ImportTable[0].import_table (the operation table's address)", word(table), word(import_table_[0].import_table));
    import_table_[0].import_table = table;
  }
  if (std::memcmp(table, &pristine, sizeof pristine) != 0) {
    auto* now = reinterpret_cast<uint32_t*>(table);
    const auto* was = reinterpret_cast<const uint32_t*>(&pristine);
    for (unsigned slot = 0; slot < TABLE_SLOTS; ++slot)
      if (now[slot] != was[slot]) {
        changed("slot " + std::to_string(slot) + " of the operation table (offset " + hex(slot * 4) + ")", was[slot], now[slot]);
        break;
      }
    std::memcpy(table, &pristine, sizeof pristine);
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

}  // namespace host
