// The library import: the members of the libraries that define the names the
// inputs refer to and nothing else defines.
//
// What it takes: the objects as loadObjectFiles left them in cCoff, and the
// libraries in cArchives, in declaration order. What it leaves: cCoff holds
// the objects and then each imported member in the order it was imported (an
// input's place there is its FileKey, so this order decides where each
// member's sections and symbols land in the output); cInputNames holds every
// input's names by id, for the merge of the string tables and the symbol
// phases; each library has given its imported members away (takeMember), and
// releaseLibraries frees the rest.
//
// In which order: first every object is taken in, in load order. Then each
// pass imports the member that defines the smallest pending name (by its
// bytes), from the first library (in declaration order) that defines it and
// in that library from the first member, the one its symbol map names. A name
// is pending when an input taken in refers to it, no input taken in defines it
// and some library does. The member is taken in at once: its definitions end
// the names it defines as pending, its references may add pending names, and
// the next pass takes the smallest again. The import ends when nothing is
// pending. A member is imported once at most; one that does not define the
// name it was taken for leaves that name undefined, for the symbol phases to
// report.
//
// How a pass stays cheap: every input's names get ids as the input is taken in
// (InputNames); the names defined so far are marked by id, the references made
// while undefined are kept as a list that is looked up in the libraries' index
// before the next pass, since most of them are defined by inputs taken in
// later, and the pending names as an ordered map, so a pass costs only the new
// member's symbols.
//
// Why ids and not views: InputNames copies the texts end to end into one
// block, which moves when an imported member's new names make it grow. A view
// kept across the taking in of a member would then point into freed storage;
// an id stays valid, and the pending map reads the texts through it at each
// comparison. Only the libraries' index (LibraryIndex) keeps views, into the
// members, which neither move nor change while the import runs.
#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Assert.h"
#include "SymbolWalk.h"
#include "Trace.h"
#include "ViewMap.h"
#include "linker.h"

namespace {

// Where a library member lies: the library's place in the link's list and the
// member's in the library.
struct MemberPlace {
  uint32_t library;
  uint32_t member;
};

// The member that defines each external name of the libraries, indexed from
// the members' symbol tables: the first library that defines the name, and in
// it the first member, the one its symbol map names. The views point into the
// members, which stay where they are while the import runs (an imported member
// changes owner, not place, and no member is changed or freed before the
// import ends). Saves a lookup per library and member for every undefined
// name; guarded by bench/zorvik_bench.sh.
class LibraryIndex {
 public:
  explicit LibraryIndex(const std::vector<std::unique_ptr<Archive>>& archives) {
    size_t definitions = 0;
    for (const auto& archive : archives)
      for (const auto& member : archive->cMembers) definitions += member->cSymbols.size();
    cIndex.reserve(definitions);
    while (cFilterBits < 31 && (size_t(1) << cFilterBits) < 8 * definitions) ++cFilterBits;
    cFilter.assign((size_t(1) << cFilterBits) / 64 + 1, 0);
    for (uint32_t a = 0; a < archives.size(); ++a) {
      const auto& members = archives[a]->cMembers;
      for (uint32_t m = 0; m < members.size(); ++m)
        forEachSymbol(*members[m], [&](size_t, const syment& sym) {
          if (!isExtDef(sym)) return;
          std::string_view name = Coff::nameView(sym, members[m]->cStringTbl);
          const uint32_t hash = ViewMap<MemberPlace>::hashOf(name);
          cIndex.tryEmplace(name, hash, MemberPlace{a, m});
          const uint32_t bit = filterBit(hash);
          cFilter[bit / 64] |= uint64_t(1) << (bit % 64);
        });
    }
  }

  // `hash` is ViewMap::hashOf(name).
  const MemberPlace* find(std::string_view name, uint32_t hash) const {
    return cIndex.find(name, hash);
  }
  // False when no library defines a name of this hash; true when one may. Far
  // smaller than the index, so that the many names of the inputs that no
  // library defines are passed over without a look into it.
  bool mayDefine(uint32_t hash) const {
    const uint32_t bit = filterBit(hash);
    return (cFilter[bit / 64] >> (bit % 64)) & 1;
  }
  const ViewMap<MemberPlace>& index() const { return cIndex; }

 private:
  // The hash's high bits pick the filter's bit; the index's slots take the low ones.
  uint32_t filterBit(uint32_t hash) const { return cFilterBits ? hash >> (32 - cFilterBits) : 0; }

  ViewMap<MemberPlace> cIndex;
  unsigned cFilterBits = 0;       // a bit for each of 2^cFilterBits hashes
  std::vector<uint64_t> cFilter;  // set for the hashes of the libraries' names
};

// Orders name ids by their texts, read from InputNames at each comparison.
class ByText {
 public:
  explicit ByText(const InputNames& names) : cNames(&names) {}
  bool operator()(uint32_t a, uint32_t b) const { return cNames->text(a) < cNames->text(b); }

 private:
  const InputNames* cNames;
};

class ImportState {
 public:
  ImportState(const std::vector<std::unique_ptr<Archive>>& archives, InputNames& names)
      : cLibraries(archives), cNames(names), cPending(ByText(names)) {
    for (const auto& archive : archives) cImported.emplace_back(archive->cMembers.size(), false);
  }

  // Takes in the next input's external definitions and references. The entry
  // after a symbol is its auxiliary entry exactly when the reader took it as
  // one.
  void add(const Coff& coff) {
    const size_t file = cNames.inputs();
    cNames.addInput(coff);
    if (cDefined.size() < cNames.size())
      cDefined.resize(std::max(cNames.size(), 2 * cDefined.size()));
    const std::vector<uint32_t>& ids = cNames.symbolIds(file);
    for (size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] == InputNames::kNoId) continue;
      if (isExtDef(coff.cSymbols[i].sym))
        define(ids[i]);
      else
        refer(ids[i]);
    }
  }

  // Nothing is pending. Names referenced while undefined are looked up in the
  // libraries here, once the inputs taken in so far have defined what they
  // define: most references are to other inputs. A name taken by next() may
  // come back here when a later member refers to it; its member is imported
  // already, so taking it again imports nothing.
  bool done() {
    auto hashAt = [this](size_t i) { return cNames.hash(cUndefined[i]); };
    visitLoadingAhead(cLibraries.index(), cUndefined.size(), hashAt, [this](size_t i) {
      const uint32_t id = cUndefined[i];
      if (cDefined[id]) return;
      if (const MemberPlace* place = inLibraries(id)) cPending.emplace(id, *place);
    });
    cUndefined.clear();
    return cPending.empty();
  }

  // The smallest pending name and the member that defines it; the name is no
  // longer pending afterwards, so a member that was meant to define it and
  // does not leaves it undefined for good.
  std::pair<std::string, MemberPlace> next() {
    auto first = cPending.begin();
    std::pair<std::string, MemberPlace> taken(std::string(cNames.text(first->first)),
                                              first->second);
    cPending.erase(first);
    return taken;
  }

  // True the first time a member is asked for.
  bool firstImport(const MemberPlace& place) {
    auto&& imported = cImported[place.library][place.member];
    if (imported) return false;
    imported = true;
    return true;
  }

 private:
  const MemberPlace* inLibraries(uint32_t id) const {
    return cLibraries.find(cNames.text(id), cNames.hash(id));
  }

  void define(uint32_t id) {
    if (cDefined[id]) return;
    cDefined[id] = 1;
    if (!cPending.empty()) cPending.erase(id);
  }

  // A name that no library defines is never looked for in them.
  void refer(uint32_t id) {
    if (cDefined[id] || !cLibraries.mayDefine(cNames.hash(id))) return;
    if (cUndefined.size() == cUndefined.capacity() && cUndefined.size() >= kPruneFrom) prune();
    cUndefined.push_back(id);
  }

  // Drops the names that done() would pass over: those defined since they were
  // referred to, and those no library defines. Most references of a large link
  // are to inputs taken in later, and the list would otherwise hold them all.
  // Once the list is full again it is pruned again, or doubled when most of it
  // stays.
  static constexpr size_t kPruneFrom = 4096;
  void prune() {
    auto passedOver = [this](uint32_t id) { return cDefined[id] || inLibraries(id) == nullptr; };
    cUndefined.erase(std::remove_if(cUndefined.begin(), cUndefined.end(), passedOver),
                     cUndefined.end());
    if (cUndefined.size() > cUndefined.capacity() / 2)
      cUndefined.reserve(2 * cUndefined.capacity());
  }

  const LibraryIndex cLibraries;
  InputNames& cNames;
  std::vector<uint8_t> cDefined;     // by name id: some input taken in defines it
  std::vector<uint32_t> cUndefined;  // first referenced while undefined, not yet looked up
  // Referenced, undefined, defined by a library: the names' ids in the order
  // of their texts. The keys are ids, not views, since the texts move when an
  // imported member's new names grow InputNames' block. Taking the smallest
  // name costs a step, not a scan of the pending names; guarded by
  // bench/zorvik_bench.sh.
  std::map<uint32_t, MemberPlace, ByText> cPending;
  std::vector<std::vector<bool>> cImported;  // per library, the members already taken
};

}  // namespace

int Linker::importLibraryMembers(std::string& /*message*/) {
  const int& tracing = traceLevelRef("Linker::importLibraryMembers");
  size_t strings = 0;
  for (const auto& coff : cCoff) strings += coff->cStringTbl.size();
  // Inputs share most names, so a third of their strings is room enough to
  // start with.
  cInputNames.clear();
  cInputNames.reserve(strings / 3, strings / 3 * 16);
  ImportState state(cArchives, cInputNames);
  for (const auto& coff : cCoff) state.add(*coff);
  while (!state.done()) {
    const auto [symbol, place] = state.next();
    if (!state.firstImport(place)) continue;
    // The library gives the member away whole: nothing else asks for it.
    Archive& library = *cArchives[place.library];
    std::unique_ptr<Coff> member = library.takeMember(place.member);
    ZV_ASSERT(member != nullptr);
    if (!acceptable(*member, "Linker::importLibraryMembers()")) return 0;
    if (tracing) {
      std::cout << "Linker::importLibraryMembers() - imported library '" << library.cName
                << "', member '" << member->cCoffName << "' for symbol '" << symbol << "'." << '\n';
    }
    state.add(*member);
    cCoff.push_back(std::move(member));
  }
  // The merge reads the names by id; the map from texts is no longer needed.
  cInputNames.dropMap();
  return 1;
}
