// Cod::make: reads a COD file back into a Cod.
//
// No block number in the file is trusted: every block read must lie wholly
// inside the file and is read at most once, whichever table claims it, so the
// reader never reads more than the file holds. The directory chain must go
// forward; a table's last block must not lie below its first.
#include <cstring>
#include <functional>
#include <istream>

#include "ArchiveReadBuf.h"
#include "ByteOrder.h"
#include "Cod.h"
#include "OsPath.h"
#include "Reporter.h"

namespace {

// Names the reader in every error report it makes.
const char kOrigin[] = "Cod::make()";

// Reads the big-endian fields: a long symbol's value and a debug message's address. For example,
// bytes 00 01 02 03 give 0x00010203.
uint32_t getBe32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Builds one Cod from a stream. Every block goes through readBlock, which marks it claimed, so the
// reader never reads more blocks than the file holds, however many tables name the same block.
class CodReading {
 public:
  // Counts only whole blocks. A 1300-byte file gives 2 blocks, and bytes 1024..1299 are never
  // read. A failed tellg gives -1, hence 0 blocks, so reading block 0 fails and the file is
  // refused.
  CodReading(std::istream& in, const std::string& name) : cIn(in), cName(name), cCod(new Cod) {
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    cFileBlocks = size > 0 ? static_cast<uint64_t>(size) / kCodBlockSize : 0;
    cClaimed.assign(static_cast<size_t>(cFileBlocks), false);
  }

  // Directories come first because every table is named by them. The global tables are named by
  // directory 0, the line and map tables by each directory, and the code blocks last. The first
  // table to claim a block gets it; a later table naming that block fails. Any failure has already
  // been reported when null comes back.
  std::unique_ptr<Cod> run() {
    if (!readDirectories()) return nullptr;
    // readDirectories has pushed at least one directory, so front() is valid here.
    const CodDirectory& first = cCod->cDirectories.front();
    if (!readTable(first.SymTab, first.SymEnd, "symbol table",
                   [&](const uint8_t* b) { return takeSymbols(b); }))
      return nullptr;
    if (!readTable(first.NamTab, first.NamEnd, "name table",
                   [&](const uint8_t* b) { return takeSourceNames(b); }))
      return nullptr;
    if (!readPerDirectory()) return nullptr;
    if (!readTable(first.LSymTab, first.LSymEnd, "long symbol table",
                   [&](const uint8_t* b) { return takeLongSymbols(b); }))
      return nullptr;
    if (!readTable(first.LocalVars, first.LocalEnd, "local vars table",
                   [&](const uint8_t* b) { return takeLocalEntries(b); }))
      return nullptr;
    if (!readTable(first.MessTab, first.MessEnd, "debug message table",
                   [&](const uint8_t* b) { return takeDebugMsgs(b); }))
      return nullptr;
    if (!readCode()) return nullptr;
    return std::move(cCod);
  }

 private:
  // Reports and gives false, so callers can write "return fail(...)".
  bool fail(const std::string& what) {
    reportError(kOrigin, "Cod file '" + cName + "' does not have " + what + ".");
    return false;
  }

  // Block n, once: it must lie wholly inside the file and not be read before.
  bool readBlock(uint32_t n, uint8_t* out) {
    // Testing n against cFileBlocks first keeps the cClaimed index in range.
    if (n >= cFileBlocks || cClaimed[n]) return false;
    cClaimed[n] = true;
    // Clears eof or fail left by the seek to the end or by a short read; otherwise the seekg would
    // do nothing.
    cIn.clear();
    cIn.seekg(static_cast<std::streamoff>(n) * kCodBlockSize);
    cIn.read(reinterpret_cast<char*>(out), kCodBlockSize);
    return cIn.gcount() == static_cast<std::streamsize>(kCodBlockSize);
  }

  bool readDirectories() {
    uint8_t bytes[kCodBlockSize];
    // Block 0 always holds the first directory.
    if (!readBlock(0, bytes)) return fail("a properly formed first directory");
    uint32_t at = 0;
    while (true) {
      cCod->cDirectories.emplace_back();
      fromBytes(bytes, cCod->cDirectories.back());
      const uint32_t next = cCod->cDirectories.back().NextDir;
      // A NextDir of 0 ends the chain. Block 0 is already claimed, so it could never be a linked
      // directory anyway.
      if (next == 0) break;
      // A next block at or below the current one is refused. The chain therefore only moves
      // forward and ends within 65535 links.
      if (next <= at || !readBlock(next, bytes)) return fail("a properly formed linked directory");
      at = next;
    }
    // Gives one line table, map list and code map per directory, as preWrite asserts.
    const size_t n = cCod->cDirectories.size();
    cCod->cLineInfoTables.resize(n);
    cCod->cMemoryMapLists.resize(n);
    cCod->cRawDataMaps.resize(n);
    return true;
  }

  // Blocks first..last of a table, each handed to `take`; no table when
  // first is 0.
  bool readTable(uint32_t first, uint32_t last, const std::string& table,
                 const std::function<bool(const uint8_t*)>& take) {
    const std::string what = "a proper " + table;
    // For example, first 5 and last 7 read blocks 5, 6 and 7. b is 32 bits wide, so a last of
    // 0xFFFF still ends the loop without wrapping.
    if (first == 0) return true;
    if (last < first) return fail(what);
    uint8_t bytes[kCodBlockSize];
    for (uint32_t b = first; b <= last; ++b)
      if (!readBlock(b, bytes) || !take(bytes)) return fail(what);
    return true;
  }

  // Line tables of all directories come first, then all memory maps, in the order the writer
  // numbers them.
  bool readPerDirectory() {
    for (size_t i = 0; i < cCod->cDirectories.size(); ++i) {
      const CodDirectory& d = cCod->cDirectories[i];
      std::vector<LineInfo>& lines = cCod->cLineInfoTables[i];
      if (!readTable(d.LineTab, d.LineEnd, "line info table",
                     [&](const uint8_t* b) { return takeLines(b, lines); }))
        return false;
    }
    for (size_t i = 0; i < cCod->cDirectories.size(); ++i) {
      const CodDirectory& d = cCod->cDirectories[i];
      std::list<MemoryMap>& maps = cCod->cMemoryMapLists[i];
      if (!readTable(d.MemMapOfs, d.MemMapEnd, "memory map table",
                     [&](const uint8_t* b) { return takeMaps(b, maps); }))
        return false;
    }
    return true;
  }

  // An Index entry of 0 means the slot has no code block, since block 0 is a directory. operator[]
  // creates slot k's Block before it is read.
  bool readCode() {
    for (size_t i = 0; i < cCod->cDirectories.size(); ++i) {
      const CodDirectory& d = cCod->cDirectories[i];
      for (int k = 0; k < kCodBlocksPerWindow; ++k) {
        if (d.Index[k] == 0) continue;
        Block& block = cCod->cRawDataMaps[i][k];
        if (!readBlock(d.Index[k], block.bytes)) return fail("a proper Index");
      }
    }
    return true;
  }

  // A name length above 12 marks the record, and so its table, as bad.
  static bool readSymbol(const uint8_t* p, Symbol& s) {
    fromBytes(p, s);
    return s.NameLen <= Symbol::MAX_LENGTH;
  }

  // A block holds 32 records of 16 bytes. Records with NameLen 0 are the zero fill and are
  // skipped.
  bool takeSymbols(const uint8_t* block) {
    for (size_t at = 0; at + sizeof(Symbol) <= kCodBlockSize; at += sizeof(Symbol)) {
      Symbol s;
      if (!readSymbol(block + at, s)) return false;
      if (s.NameLen != 0) cCod->cSymbols.push_back(s);
    }
    return true;
  }

  // A block holds 8 records of 64 bytes; records with FileNameLen 0 are fill.
  bool takeSourceNames(const uint8_t* block) {
    for (size_t at = 0; at + sizeof(SourceName) <= kCodBlockSize; at += sizeof(SourceName)) {
      SourceName s;
      fromBytes(block + at, s);
      if (s.FileNameLen > SourceName::MAX_LENGTH) return false;
      if (s.FileNameLen != 0) cCod->cSourceNames.push_back(s);
    }
    return true;
  }

  // A block holds 85 records of 6 bytes, and its last 2 bytes are unused. A record whose FileNum,
  // Line and CodeAddress are all 0 is dropped whatever its Flags.
  static bool takeLines(const uint8_t* block, std::vector<LineInfo>& lines) {
    for (size_t at = 0; at + sizeof(LineInfo) <= kCodBlockSize; at += sizeof(LineInfo)) {
      LineInfo l;
      fromBytes(block + at, l);
      if (l.FileNum != 0 || l.Line != 0 || l.CodeAddress != 0) lines.push_back(l);
    }
    return true;
  }

  // A block holds 128 records; a record with Start and Last both 0 is fill.
  static bool takeMaps(const uint8_t* block, std::list<MemoryMap>& maps) {
    for (size_t at = 0; at + sizeof(MemoryMap) <= kCodBlockSize; at += sizeof(MemoryMap)) {
      MemoryMap m;
      fromBytes(block + at, m);
      if (m.Start != 0 || m.Last != 0) maps.push_back(m);
    }
    return true;
  }

  // A length byte of 0, or a record that would run past the block, ends the block. With len 5, the
  // name is at 1..5, Type at 6..7, Value at 8..11, and the next record starts at 12.
  bool takeLongSymbols(const uint8_t* block) {
    for (size_t at = 0; at < kCodBlockSize && block[at] != 0;) {
      const size_t len = block[at];
      if (at + len + 7 > kCodBlockSize) break;
      LongSymbol s(std::string(reinterpret_cast<const char*>(block + at + 1), len),
                   getU16(block + at + 1 + len), getBe32(block + at + 3 + len));
      cCod->cLongSymbols.push_back(std::move(s));
      at += len + 7;
    }
    return true;
  }

  // Local groups run on across blocks: a header entry (7, "__LOCAL") opens a
  // group and the symbol entries after it belong to it; empty entries fill the
  // end of the table.
  bool takeLocalEntries(const uint8_t* block) {
    // Entries are 16 bytes, 32 per block. A group opened in one block keeps taking symbols in the
    // next, since entries go to cLocalGroups.back().
    for (size_t at = 0; at + 16 <= kCodBlockSize; at += 16) {
      const uint8_t* p = block + at;
      if (p[0] == 7 && std::memcmp(p + 1, "__LOCAL", 7) == 0) {
        cCod->cLocalGroups.emplace_back(getU32(p + 8), getU32(p + 12), std::list<Symbol>());
        continue;
      }
      if (p[0] == 0) continue;
      Symbol s;
      // A symbol entry before any header, or with an overlong name, fails the whole table.
      if (!readSymbol(p, s) || cCod->cLocalGroups.empty()) return false;
      cCod->cLocalGroups.back().Symbols.push_back(s);
    }
    return true;
  }

  // MsgLen sits at offset 5, and a length of 0 ends the block. With MsgLen 10 the record takes 16
  // bytes.
  bool takeDebugMsgs(const uint8_t* block) {
    for (size_t at = 0; at + 6 <= kCodBlockSize;) {
      const size_t len = block[at + 5];
      if (len == 0 || at + 6 + len > kCodBlockSize) break;
      cCod->cDebugMsgs.emplace_back(
          getBe32(block + at), block[at + 4],
          std::string(reinterpret_cast<const char*>(block + at + 6), len));
      at += len + 6;
    }
    return true;
  }

  std::istream& cIn;
  // Refers to the name passed to make, which outlives the reading.
  const std::string& cName;
  std::unique_ptr<Cod> cCod;
  uint64_t cFileBlocks = 0;
  // One flag per whole block of the file, all false at the start.
  std::vector<bool> cClaimed;  // per block of the file: read already
};

}  // namespace

std::unique_ptr<Cod> Cod::make(const std::string& name) {
  // Opened without waiting, and only as a regular file.
  ArchiveReadBuf file;
  // Open failures are reported here; failures while reading are reported by CodReading::fail.
  if (!file.open(osPath(name))) {
    reportError(kOrigin, "Could not open Cod file '" + name + "' for reading.");
    return nullptr;
  }
  std::istream in(&file);
  return CodReading(in, name).run();
}
