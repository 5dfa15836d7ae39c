/*
 * Sorts every symbol-table entry once into file, ".eof", ".list", ".nolist" or other, and keeps
 * the positions of the file and ".eof" symbols in ascending lists. The next one of either from any
 * index is then a binary search over those lists. nextFile and endOfFile move a caller's cursor
 * along them. listSwitch and includedFile each keep the result for the last start asked about and
 * rebuild it only when the start changes. Entries at cEnd and after are never classified.
 */
#include "ListingSymbols.h"

#include <algorithm>
#include <string>

#include "Coff2Cod.h"

ListingSymbols::ListingSymbols(const Coff& coff) {
  // The last entry is never looked at.
  cEnd = coff.cSymbols.empty() ? 0 : coff.cSymbols.size() - 1;
  // Both vectors are sized to cEnd so that a symbol index is also their index.
  cKinds.assign(cEnd, Kind::Other);
  cValues.assign(cEnd, 0);
  for (size_t i = 0; i < cEnd; ++i) {
    // An auxiliary entry keeps Kind::Other, so no scan stops on it.
    if (coff.cAuxKinds[i] != AUX_NONE) continue;
    if (isFileClassWithAux(coff, i)) {
      cKinds[i] = Kind::File;
      // The include line sits in the auxiliary entry that follows; i + 1 is always in range
      // because i < cEnd = size - 1.
      cValues[i] = coff.cSymbols[i + 1].file.x_incline;
      // Indices are pushed in rising order, which the lower_bound in firstFrom relies on.
      cFiles.push_back(i);
      continue;
    }
    const std::string_view name = Coff::nameView(coff.cSymbols[i].sym, coff.cStringTbl);
    if (name == ".eof") {
      cKinds[i] = Kind::Eof;
      cEofs.push_back(i);
    } else if (name == ".list" || name == ".nolist") {
      cKinds[i] = name == ".list" ? Kind::List : Kind::NoList;
      cValues[i] = coff.cSymbols[i].sym.n_value;
    }
  }
}

size_t ListingSymbols::firstFrom(const std::vector<size_t>& positions, size_t from) const {
  // With cFiles {3, 9}, from 4 gives 9, from 9 gives 9, and from 10 gives cEnd.
  const auto at = std::lower_bound(positions.begin(), positions.end(), from);
  return at == positions.end() ? cEnd : *at;
}

size_t ListingSymbols::stopFrom(size_t from) const {
  return std::min(firstFrom(cFiles, from), firstFrom(cEofs, from));
}

bool ListingSymbols::nextFile(size_t& cursor) const {
  const size_t file = firstFrom(cFiles, cursor);
  if (file == cEnd) {
    // A cursor already past cEnd is not moved back.
    cursor = std::max(cursor, cEnd);
    return false;
  }
  cursor = file;
  return true;
}

bool ListingSymbols::endOfFile(size_t& cursor) const {
  const size_t eof = firstFrom(cEofs, cursor);
  if (eof == cEnd) {
    cursor = std::max(cursor, cEnd);
    return false;
  }
  cursor = eof + 1;
  return true;
}

std::vector<size_t> ListingSymbols::topLevelFiles(size_t from, size_t to) const {
  std::vector<size_t> files;
  for (auto at = std::lower_bound(cFiles.begin(), cFiles.end(), from);
       at != cFiles.end() && *at < to; ++at)
    if (cValues[*at] == 0) files.push_back(*at);
  return files;
}

ListingSymbols::Switch ListingSymbols::listSwitch(size_t start, uint64_t line) {
  if (start != cSwitchStart) {
    // The first switch for each line wins, as a scan from `start` would find it.
    cSwitches.clear();
    // Switches are gathered only up to the next file or end symbol, since later ones belong to
    // another source.
    const size_t stop = stopFrom(start);
    for (size_t i = start; i < stop; ++i) {
      if (cKinds[i] == Kind::List) cSwitches.emplace(cValues[i], Switch::On);
      if (cKinds[i] == Kind::NoList) cSwitches.emplace(cValues[i], Switch::Off);
    }
    cSwitchStart = start;
  }
  // A line above 32 bits can match no stored n_value.
  if (line > UINT32_MAX) return Switch::None;
  const auto found = cSwitches.find(static_cast<uint32_t>(line));
  return found == cSwitches.end() ? Switch::None : found->second;
}

size_t ListingSymbols::stopOf(size_t start) {
  if (start != cStopStart) {
    cStop = stopFrom(start);
    cStopStart = start;
  }
  return cStop;
}

size_t ListingSymbols::includedFile(size_t start, uint64_t line) {
  const size_t stop = stopOf(start);
  // The stop is a file symbol, a ".eof" or cEnd; only a file symbol can be an include.
  if (stop == cEnd || cKinds[stop] != Kind::File) return kNone;
  const uint32_t incline = cValues[stop];
  return incline == line || (incline == 0 && stop == start) ? stop : kNone;
}
