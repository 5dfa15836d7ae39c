// Pointing each function's auxiliary entry at its last begin line, once the
// layout has given every section's line numbers their place in the file
// (Coff::preWrite calls it).
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Coff.h"
#include "TextHelpers.h"
#include "Trace.h"

namespace {

std::string hex(uint64_t value) { return toHex(static_cast<uint32_t>(value), 4); }

// For one section's line list: each function's (l_fcnndx's) last begin line,
// as its position in the list.
using LastBeginLines = std::unordered_map<uint32_t, uint32_t>;

LastBeginLines lastBeginLines(const std::vector<coff_lineno>& lines) {
  LastBeginLines last;
  uint32_t m = 0;
  for (const coff_lineno& line : lines) {
    if (isFcnBegin(line)) last[line.l_fcnndx] = m;
    ++m;
  }
  return last;
}

}  // namespace

void Coff::fixupAuxFcns() {
  bool tracing = traceLevel("Coff::fixupAuxFcns") != 0;
  std::map<std::string, LastBeginLines> lastBegins;  // filled per section on first use
  for (size_t i = 0; i + 1 < cSymbols.size(); ++i) {
    if (cAuxKinds[i] != AUX_NONE || cAuxKinds[i + 1] != AUX_FCN) continue;
    const syment& sym = cSymbols[i].sym;
    if (auxKind(sym) != AUX_FCN || i > UINT32_MAX) continue;
    auto num = cScnNum.find(sym.n_scnum);
    if (num == cScnNum.end()) continue;
    auto hdr = cScnHdr.find(num->second);
    auto lines = cLineNums.find(num->second);
    if (hdr == cScnHdr.end() || lines == cLineNums.end()) continue;
    auto [begins, added] = lastBegins.try_emplace(num->second);
    if (added) begins->second = lastBeginLines(lines->second);
    auto m = begins->second.find(static_cast<uint32_t>(i));
    if (m == begins->second.end()) continue;
    aux_fcn& aux = cSymbols[i + 1].fcn;
    uint32_t old = aux.x_lnnoptr;
    aux.x_lnnoptr = hdr->second.s_lnnoptr + static_cast<uint32_t>(sizeof(coff_lineno)) * m->second;
    if (tracing)
      std::cout << "Coff::fixupAuxFcns() - symbol '" << getName(sym, cStringTbl) << "' in section '"
                << num->second << "'  from " << hex(old) << " to " << hex(aux.x_lnnoptr) << '\n';
  }
}
