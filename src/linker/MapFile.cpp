// The map file of a finished link, and the error map written after section
// allocation. A map reads like this (the banner line first):
//
//   Linker Map File - Created Thu Dec 10 10:20:55 2026
//
//                                    Section Info
//                     Section       Type    Address   Location Size(Bytes)
//                   ---------  ---------  ---------  ---------  ---------
//                       .code       code   0x000000    program   0x000020
//                        .lib       code   0x000100    program   0x000003
//                        .bss      udata   0x000020       data   0x000004
//
//
//
//                                 Program Memory Usage
//                                  Start         End
//                              ---------   ---------
//                               0x000000    0x00000f
//                               0x000100    0x000101
//               18 out of 8192 program addresses used, program memory utilization is 0%
//
//
//
//                                 Symbols - Sorted by Name
//                        Name    Address   Location    Storage File
//                   ---------  ---------  ---------  --------- ---------
//                        main   0x000000    program     extern main.c
//                     counter   0x000020       data     extern main.c
//
// then the same rows sorted by address. The error map holds the usage of
// every declared memory as far as sections were placed:
//
//   Linker Error Map File - Created Thu Dec 10 10:20:55 2026
//
//   *Warning* - This is only a partial map file due to a link time error.
//      Only sections which were allocated prior to the error are shown below.
//
//   CODEPAGES:
//       Memory      Start        End              Section    Address Size(Bytes)
//    ---------  ---------  ---------            ---------  ---------  ---------
//        page0     0x0000     0x07ff               .cinit     0x0000     0x0002
//                                                   .code     0x0010     0x0020
//
// This file writes the tables; the symbol rows are collected in MapSymbols.cpp
// and put in their two orders in MapSort.cpp.
#include "MapFile.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "Banner.h"
#include "Descriptors.h"
#include "HexDigits.h"
#include "MapSort.h"
#include "MapSymbols.h"
#include "Reporter.h"
#include "TextHelpers.h"
#include "TextWriter.h"
#include "Trace.h"
#include "linker.h"
#include "mgproc.h"

namespace {

using Rows = std::vector<SectionInfo>;

const char* const kDashes = "---------";
// Table rows go to the writer in chunks of about this size.
constexpr size_t kChunkSize = size_t(1) << 17;

std::string_view wordOf(uint8_t code, std::initializer_list<std::string_view> words) {
  return code < words.size() ? *(words.begin() + code) : std::string_view();
}
std::string_view scnTypeWord(uint8_t type) {
  return wordOf(type, {"unknown", "code", "idata", "udata", "romdata"});
}
std::string_view locationWord(uint8_t location) { return wordOf(location, {"program", "data"}); }
std::string_view storageWord(uint8_t storageClass) {
  return wordOf(storageClass, {"extern", "static"});
}
std::string_view kindWord(uint8_t kind) { return wordOf(kind, {"function", "variable"}); }

std::string nowText() { return localTimeText(static_cast<uint32_t>(std::time(nullptr))) + "\n"; }

std::string hex3(uint32_t value) { return toHex(value, 3); }

// Table rows formatted straight into a chunk that goes to the file whole (a
// chunk as large as this passes the writer's own buffer): the symbol tables of
// a large link hold hundreds of thousands of rows. A row asks for room for its
// longest text first, and its columns are then copied in without checks.
class RowText {
 public:
  explicit RowText(TextWriter& out) : cOut(out), cChunk(kChunkSize) {}
  ~RowText() { flush(); }
  RowText(const RowText&) = delete;
  RowText& operator=(const RowText&) = delete;

  // Where the next `count` bytes go; the row's end is handed to endRow.
  char* room(size_t count) {
    if (cUsed + count > cChunk.size()) {
      flush();
      if (count > cChunk.size()) cChunk.resize(count);
    }
    return cChunk.data() + cUsed;
  }
  void endRow(char* end) { cUsed = static_cast<size_t>(end - cChunk.data()); }
  void flush() {
    if (cUsed != 0) cOut.write(std::string_view(cChunk.data(), cUsed));
    cUsed = 0;
  }

 private:
  TextWriter& cOut;
  std::vector<char> cChunk;
  size_t cUsed = 0;
};

constexpr size_t kNameWidth = 25;  // the name and file columns
const char kBlanks[kNameWidth + 1] = "                         ";

// The text at p (an empty view may have no characters at all); its end.
char* putText(char* p, std::string_view text) { return std::copy(text.begin(), text.end(), p); }

// `text` right-aligned in `width` columns, as "%*s" gives it (never cut).
char* putRight(char* p, std::string_view text, size_t width) {
  if (text.size() < width) {
    std::memset(p, ' ', width - text.size());
    p += width - text.size();
  }
  return putText(p, text);
}

// A name right-aligned in the 25 columns of its field, from a field of blanks.
char* putName(char* p, std::string_view name) {
  if (name.size() >= kNameWidth) return putText(p, name);
  std::memcpy(p, kBlanks, kNameWidth);
  putText(p + kNameWidth - name.size(), name);
  return p + kNameWidth;
}

// A file name left-aligned in 25 columns, as "%-25s" gives it (never cut).
char* putFile(char* p, std::string_view file) {
  std::memcpy(p, kBlanks, kNameWidth);
  putText(p, file);
  return p + std::max(file.size(), kNameWidth);
}

// "  0x" and the value's low 24 bits as six lower-case digits: hex3's text
// right-aligned in ten columns.
char* putHex3(char* p, uint32_t value) {
  std::memcpy(p, "  0x", 4);
  return putHexBytes<3>(p + 4, value);
}

// Bytes per program location of the executable's processor.
uint32_t bytesPerProgramLocation(const Coff& output) {
  uint32_t procType = output.cOptHdr.proc_type & 0xFFFF;
  if (!isKnownProcType(procType)) return 2;
  return (romWidthBits(procTypeToProcessor(procType)) + 7) / 8;
}

void collectSections(const Coff& output, Rows& program, Rows& data) {
  for (const auto& [number, name] : output.cScnNum) {
    (void)number;
    auto it = output.cScnHdr.find(name);
    if (it == output.cScnHdr.end()) continue;
    const scnhdr& h = it->second;
    uint8_t type = static_cast<uint8_t>(scnType(h));
    uint8_t location = (type == SCNTYPE_IDATA || type == SCNTYPE_UDATA) ? 1 : 0;
    SectionInfo row(name, h.s_paddr, h.s_size, location, type, scnIsAbs(h), scnIsShare(h),
                    scnIsAccess(h));
    (location ? data : program).push_back(std::move(row));
  }
  std::stable_sort(program.begin(), program.end());
  std::stable_sort(data.begin(), data.end());
}

void writeSectionTable(TextWriter& out, const Rows& program, const Rows& data) {
  out.print("\n%33s%s\n", "", "Section Info");
  const char* fmt = "%25s %10s %10s %10s %10s\n";
  out.print(fmt, "Section", "Type", "Address", "Location", "Size(Bytes)");
  out.print(fmt, kDashes, kDashes, kDashes, kDashes, kDashes);
  RowText text(out);
  for (const Rows* rows : {&program, &data})
    for (const SectionInfo& r : *rows) {
      char* p = text.room(r.cName.size() + kNameWidth + 50);
      p = putRight(p, r.cName, kNameWidth);
      *p++ = ' ';
      p = putRight(p, scnTypeWord(r.cType), 10);
      *p++ = ' ';
      p = putHex3(p, r.cAddress);
      *p++ = ' ';
      p = putRight(p, locationWord(r.cLocation), 10);
      *p++ = ' ';
      p = putHex3(p, r.cSize);
      *p++ = '\n';
      text.endRow(p);
    }
}

// Runs of used program locations and the utilisation line.
void writeProgramUsage(TextWriter& out, const Rows& program, uint32_t bytesPerLoc, uint32_t total) {
  out.print("\n\n\n%30s%s\n", "", "Program Memory Usage ");
  const char* fmt = "%26s%10s  %10s%6s\n";
  out.print(fmt, "", "Start", "End", "");
  out.print(fmt, "", kDashes, kDashes, "");
  uint32_t used = 0;
  bool open = false;
  uint32_t runStart = 0;
  uint32_t runEnd = 0;
  for (const SectionInfo& r : program) {
    uint32_t n = r.cSize / bytesPerLoc + (r.cSize % bytesPerLoc ? 1 : 0);
    if (n == 0) continue;
    used += n;
    if (open && r.cAddress == runEnd + 1) {
      runEnd += n;
      continue;
    }
    if (open) out.print(fmt, "", hex3(runStart).c_str(), hex3(runEnd).c_str(), "");
    open = true;
    runStart = r.cAddress;
    runEnd = r.cAddress + n - 1;
  }
  if (open) out.print(fmt, "", hex3(runStart).c_str(), hex3(runEnd).c_str(), "");
  unsigned percent = (total == 0 || used >= total)
                         ? 100u
                         : static_cast<unsigned>(uint64_t(used) * 100 / total);
  out.print(
      "            %lu out of %lu program addresses used, program memory utilization is "
      "%u%%\n",
      static_cast<unsigned long>(used), static_cast<unsigned long>(total), percent);
  out.write("\n\n");
}


// The columns between a symbol row's name and its file for each location and
// storage, with the address's digits to be filled in at kDigitsAt:
// " " "  0x000000" " " location in 10 " " storage in 10 " ".
class MiddleColumns {
 public:
  static constexpr size_t kSize = 34;
  static constexpr size_t kDigitsAt = 5;

  MiddleColumns() {
    for (uint8_t location : {0, 1})
      for (uint8_t storage : {0, 1}) {
        char* p = cText[location][storage];
        *p++ = ' ';
        p = putHex3(p, 0);
        *p++ = ' ';
        p = putRight(p, locationWord(location), 10);
        *p++ = ' ';
        p = putRight(p, storageWord(storage), 10);
        *p++ = ' ';
      }
  }
  const char* text(uint8_t location, uint8_t storage) const { return cText[location][storage]; }

 private:
  char cText[2][2][kSize];
};

constexpr size_t kRowsAhead = 16;
constexpr size_t kNamesAhead = 8;

void writeSymbolTable(TextWriter& out, const char* title, const SymbolTable& symbols,
                      const std::vector<uint32_t>& order) {
  out.print("\n%30s%s\n", "", title);
  const char* fmt = "%25s %10s %10s %10s %-25s\n";
  out.print(fmt, "Name", "Address", "Location", "Storage", "File");
  out.print(fmt, kDashes, kDashes, kDashes, kDashes, kDashes);
  {
    const MiddleColumns middle;
    RowText text(out);
    const std::vector<SymRow>& rows = symbols.rows;
    for (size_t k = 0; k < order.size(); ++k) {
      // The rows come in no order of their own: a row is loaded sixteen rows
      // ahead, and its name eight ahead, so that their loads overlap.
      if (k + kRowsAhead < order.size()) __builtin_prefetch(&rows[order[k + kRowsAhead]]);
      if (k + kNamesAhead < order.size())
        __builtin_prefetch(rows[order[k + kNamesAhead]].name.data());
      const SymRow& r = rows[order[k]];
      const std::string_view file = symbols.fileOf(r);
      char* p = text.room(r.name.size() + file.size() + 2 * kNameWidth + MiddleColumns::kSize + 1);
      p = putName(p, r.name);
      std::memcpy(p, middle.text(r.location, r.storage), MiddleColumns::kSize);
      putHexBytes<3>(p + MiddleColumns::kDigitsAt, r.address);
      p = putFile(p + MiddleColumns::kSize, file);
      *p++ = '\n';
      text.endRow(p);
    }
  }
  out.write("\n\n");
}

template <typename Row>
void traceRows(const std::vector<Row>& rows) {
  if (!traceLevel("MapFile::write")) return;
  for (const Row& r : rows) r.print(std::cout);
}

void traceSymbols(const SymbolTable& symbols, const std::vector<uint32_t>& order) {
  if (!traceLevel("MapFile::write")) return;
  for (uint32_t i : order) {
    const SymRow& r = symbols.rows[i];
    SymbolInfo(std::string(r.name), r.address, r.location, r.storage, r.kind,
               std::string(symbols.fileOf(r)))
        .print(std::cout);
  }
}

}  // namespace

std::string scnTypeName(uint8_t type) { return std::string(scnTypeWord(type)); }
std::string locationName(uint8_t location) { return std::string(locationWord(location)); }
std::string storageName(uint8_t storageClass) { return std::string(storageWord(storageClass)); }
std::string kindName(uint8_t kind) { return std::string(kindWord(kind)); }

int MapFile::write(const std::string& name, const Coff& output, uint32_t totalProgramMemory) {
  TextWriter out;
  return write(out, name, output, totalProgramMemory) && (out.file().commit() || writeFailed(name));
}

int MapFile::writeFailed(const std::string& name) {
  reportError("MapFile::write()", "Could not write map file '" + name + "'.");
  return 0;
}

int MapFile::write(TextWriter& out, const std::string& name, const Coff& output,
                   uint32_t totalProgramMemory) {
  // A map written in place may have been opened for the partial map already.
  if (!out.file().isOpen() && !out.open(name)) {
    reportError("MapFile::write()", "Could not open map file '" + name + "' for writing.");
    return 0;
  }
  out.write(linkerBanner());
  out.write("\nLinker Map File - Created " + nowText());

  Rows program, data;
  collectSections(output, program, data);
  traceRows(program);
  traceRows(data);
  writeSectionTable(out, program, data);
  writeProgramUsage(out, program, bytesPerProgramLocation(output), totalProgramMemory);

  // Both orders are stable: rows equal in name keep their table order, and
  // rows at one address keep their order by name.
  SymbolTable symbols = collectSymbols(output);
  const SymbolOrders orders = orderSymbols(symbols.rows, output.cStringTbl);
  writeSymbolTable(out, "Symbols - Sorted by Name", symbols, orders.byName);
  traceSymbols(symbols, orders.byAddress);
  writeSymbolTable(out, "Symbols - Sorted by Address", symbols, orders.byAddress);
  return out.finish() || writeFailed(name);
}

int Linker::writeErrorMapFile() {
  if (cMapFile.empty()) return 1;
  auto out = std::make_unique<TextWriter>();
  if (!out->open(cMapFile)) {
    reportError("Linker::writeErrorMapFile()",
                "Could not open map file '" + cMapFile + "' for writing.");
    return 0;
  }
  std::ostringstream text;
  text << linkerBanner() << "\nLinker Error Map File - Created " << nowText()
       << "\n*Warning* - This is only a partial map file due to a link time error.\n"
       << "   Only sections which were allocated prior to the error are shown below.\n\n";
  const std::pair<const char*, const std::list<Memory>*> groups[] = {
      {"CODEPAGES:", &cCodePage},
      {"SHAREBANKS:", &cShareBanks},
      {"DATABANKS:", &cDataBanks},
      {"ACCESSBANKS:", &cAccessBanks}};
  for (const auto& [title, memories] : groups) {
    text << title << '\n';
    bool first = true;
    for (const Memory& m : *memories) {
      m.printUsage(text, first);
      first = false;
    }
    text << '\n';
  }
  // A map written in place (a FIFO, the console, a file that cannot be
  // replaced) takes the partial map only once the link has failed.
  if (out->file().inPlace()) {
    cErrorMapText = text.str();
    cErrorMap = std::move(out);
    return 1;
  }
  out->write(text.str());
  if (out->finish()) {
    cErrorMap = std::move(out);
    return 1;
  }
  reportError("Linker::writeErrorMapFile()", "Could not write map file '" + cMapFile + "'.");
  return 0;
}

int Linker::keepErrorMap() {
  if (!cErrorMap) return 1;
  std::unique_ptr<TextWriter> map = std::move(cErrorMap);
  if (map->file().inPlace()) {
    map->write(cErrorMapText);
    cErrorMapText.clear();
    return map->close() || MapFile::writeFailed(cMapFile);
  }
  return map->file().commit() || MapFile::writeFailed(cMapFile);
}

std::unique_ptr<TextWriter> Linker::takeMapWriter() {
  std::unique_ptr<TextWriter> map = std::move(cErrorMap);
  cErrorMapText.clear();
  if (!map || !map->file().inPlace()) map = std::make_unique<TextWriter>();
  return map;
}
