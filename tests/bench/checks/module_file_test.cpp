// The module file as the parent reads it, on the real built modules: the
// image mapped and relocated, the records found, resources read, and the
// rules of the records applied with no module code run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "checks/check.h"
#include "checks/records.h"
#include "host/bitmap.h"
#include "modfile/file_io.h"
#include "modfile/mapped_image.h"
#include "modfile/record_walks.h"

namespace {

// Sorted because directory_iterator gives no fixed order: the tests that take modules().at(0) must
// get the same file on each run. A folder that is missing throws here; one with no .gau files
// gives an empty list.
std::vector<std::string> modules() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(MODULES_DIR))
    if (e.path().extension() == ".gau") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Uses EXPECT, as ASSERT cannot return from a function that gives back a value. On a failure the
// test is marked failed but goes on with whatever pe holds.
modfile::PeFile parsed(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string why;
  modfile::PeFile pe;
  EXPECT_TRUE(modfile::read_file(path, bytes, why)) << why;
  EXPECT_TRUE(modfile::parse_pe(std::move(bytes), pe, why)) << why;
  return pe;
}

modfile::GaugeRecords records_of(const modfile::PeFile& pe, const modfile::MappedImage& m) {
  modfile::GaugeRecords r;
  std::string why;
  // The exports are offsets from the image's start, so they are added to m.base, where this image
  // is mapped, and not to pe.image_base. One pe can then serve an image at home and a moved one. A
  // module without either export makes at() throw.
  EXPECT_TRUE(modfile::find_records(m, m.base + pe.exports.at("Linkage"), m.base + pe.exports.at("ImportTable"), r, why))
      << why;
  return r;
}

TEST(ModuleFile, EveryBuiltModulePassesEveryCheckOfTheFile) {
  ASSERT_FALSE(modules().empty()) << "no modules in " << MODULES_DIR;
  for (const std::string& path : modules())
    for (const bench::Check& c : bench::all_checks()) {
      // A check with no file part cannot run on a path alone, so it is passed over.
      if (!c.file) continue;
      bench::Findings f = bench::run_file_check(c, path);
      EXPECT_TRUE(f.passed()) << path << " " << c.name << ": " << (f.problems.empty() ? "" : f.problems[0].text);
    }
}

// Mapped elsewhere, every pointer of the records moves with the image: the
// module's relocations cover them all, and the rules still hold.
TEST(ModuleFile, RelocatedRecordsMoveWithTheImage) {
  for (const std::string& path : modules()) {
    modfile::PeFile pe = parsed(path);
    modfile::MappedImage at_home, moved;
    std::string why;
    // A base of 0 asks for the module's own preferred address, which the comparison with
    // pe.image_base below confirms.
    ASSERT_TRUE(modfile::map_image(pe, 0, at_home, why)) << why;
    const uint32_t delta = 0x10000000;
    ASSERT_TRUE(modfile::map_image(pe, pe.image_base + delta, moved, why)) << why;
    EXPECT_EQ(at_home.base, pe.image_base);
    modfile::GaugeRecords a = records_of(pe, at_home), b = records_of(pe, moved);
    // head.name and head.elements are pointers stored inside the record, so they shift only if the
    // relocations were applied. With a preferred base of 0x10000000, say, a name at 0x10003000
    // must be found at 0x20003000.
    EXPECT_EQ(b.header, a.header + delta) << path;
    EXPECT_EQ(b.head.name, a.head.name + delta) << path;
    EXPECT_EQ(b.head.elements, a.head.elements + delta) << path;
    EXPECT_EQ(b.root, a.root + delta) << path;
    // Equal shifts prove only the arithmetic. Reading the text through both pointers shows that
    // they reach the same bytes.
    EXPECT_EQ(at_home.text_at(a.head.name, modfile::MAX_NAME_BYTES), moved.text_at(b.head.name, modfile::MAX_NAME_BYTES)) << path;
    bench::Findings f;
    // The rules run on the moved image, where a pointer that missed its relocation would still
    // hold an address based on the old home.
    bench::pointer_rules(moved, b, f);
    bench::element_rules(moved, b, f);
    bench::routine_rules(moved, b, f);
    EXPECT_TRUE(f.passed()) << path << ": " << (f.problems.empty() ? "" : f.problems[0].text);
  }
}

TEST(ModuleFile, TheBackgroundBitmapIsFoundAndDecodes) {
  for (const std::string& path : modules()) {
    modfile::PeFile pe = parsed(path);
    modfile::MappedImage m;
    std::string why;
    ASSERT_TRUE(modfile::map_image(pe, 0, m, why)) << why;
    modfile::GaugeRecords r = records_of(pe, m);
    // The bitmap's resource id is not fixed: it comes from the head of the root element.
    uint32_t id = m.read<modfile::ElementHead32>(r.root).image_id;
    modfile::Resource res;
    ASSERT_EQ(modfile::find_resource(m, modfile::RESOURCE_BITMAP, id, res, why), modfile::ResourceFind::found) << why;
    host::Bitmap b;
    // res.address is an address in the mapped image, so the base is taken off to index its bytes.
    EXPECT_TRUE(host::decode_bitmap(m.bytes.data() + (res.address - m.base), res.size, b, why)) << why;
    EXPECT_GT(b.width, 0);
    // Relies on no module having a bitmap 65000. An absent resource must be reported as missing, a
    // result of its own.
    EXPECT_EQ(modfile::find_resource(m, modfile::RESOURCE_BITMAP, 65000, res, why), modfile::ResourceFind::missing);
  }
}

// A damaged file is refused in words, never read past its end.
TEST(ModuleFile, DamagedLayoutsAreRefusedInWords) {
  modfile::PeFile pe = parsed(modules().at(0));
  // The first case patches the relocation directory. Without one, its offset would land on
  // unrelated bytes.
  ASSERT_NE(pe.relocation_rva, 0u);
  struct Case {
    const char* name;
    void (*damage)(modfile::PeFile&);
    const char* words;
  } cases[] = {
      {"a relocation block that overruns its directory",
       [](modfile::PeFile& p) {
         // A relocation block opens with a 4-byte page address and then its 4-byte size, so +4 is
         // the size and at + 3 its top byte. A size of 0x0000000c becomes 0x7f00000c, far past the
         // directory.
         int64_t at = p.file_offset(p.relocation_rva + 4, 4);
         p.bytes[at + 3] = 0x7f;
       },
       "does not fit its directory"},
      {"an image larger than the bench maps", [](modfile::PeFile& p) { p.size_of_image = 0x7fff0000; },
       "the bench maps modules of"},
      {"a section past its image", [](modfile::PeFile& p) { p.sections.back().virtual_address = p.size_of_image; },
       "lies past the end of its image"},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy, so a refusal can come only from that case's change.
    modfile::PeFile damaged = pe;
    c.damage(damaged);
    modfile::MappedImage m;
    std::string why;
    EXPECT_FALSE(modfile::map_image(damaged, 0, m, why)) << c.name;
    EXPECT_NE(why.find(c.words), std::string::npos) << c.name << ": " << why;
  }
}

// The records as loaded against the file's: a word the module rewrote is
// named with its field and both values; the host's own word is left out.
TEST(ModuleFile, RewrittenRecordsAreNamedByField) {
  modfile::PeFile pe = parsed(modules().at(0));
  modfile::MappedImage file;
  std::string why;
  ASSERT_TRUE(modfile::map_image(pe, 0, file, why)) << why;
  modfile::GaugeRecords r = records_of(pe, file);

  // Stands for the module's memory after loading. It starts equal to the file's image, so the
  // words written below are the only differences.
  modfile::MappedImage loaded = file;
  // The host writes ImportTable[0]'s table word: no finding.
  uint32_t table = 0x12345678;
  std::memcpy(loaded.bytes.data() + (r.import_table + 4 - loaded.base), &table, 4);
  bench::Findings same;
  bench::loaded_records_rules(file, r, loaded, same);
  EXPECT_TRUE(same.passed()) << same.problems.at(0).text;

  uint32_t wild = 0x7ff00000;
  std::memcpy(loaded.bytes.data() + (r.header + offsetof(modfile::Header32, name) - loaded.base), &wild, 4);
  bench::Findings changed;
  bench::loaded_records_rules(file, r, loaded, changed);
  // One problem sums up the rewrite and one names the word, in that order. The table word written
  // earlier is still changed in this copy and must not add a third.
  ASSERT_EQ(changed.problems.size(), 2u);
  EXPECT_NE(changed.problems[0].text.find("rewrote its records as it loaded"), std::string::npos);
  EXPECT_EQ(changed.problems[1].text, "the gauge header word 0x4 (name) is 0x7ff00000 once loaded, " + modfile::hex(r.head.name) +
                                     " in the file");
}

}  // namespace
