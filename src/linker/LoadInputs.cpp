// Reading the inputs: the object files and libraries are located and read,
// and every object must pass the checks an input passes before the link takes
// it (the library members the import takes pass the same checks).
#include <string>
#include <vector>

#include "FileSpec.h"
#include "OsPath.h"
#include "Reporter.h"
#include "WholeFile.h"
#include "linker.h"

namespace {

// Objects may lie in the current directory or on the library path; libraries
// only on the library path.
enum class Search { currentDirFirst, libPathOnly };

// Where a file named `name` is read from: a name with a directory part as
// given, a bare name in the first candidate directory that holds it. False when
// there is no such file. With `file`, each candidate is opened and read rather
// than only looked up, so that the file found is read already; one that is
// found but cannot be read that way is left unread for its reader to report.
bool locate(const std::string& name, const std::list<std::string>& libPath, Search search,
            std::string& found, WholeFile* file = nullptr) {
  std::list<std::string> candidates;
  if (FileSpec(name).hasPath()) {
    candidates.push_back(name);
  } else {
    if (search == Search::currentDirFirst) candidates.push_back(inCurrentDir(name));
    for (const std::string& dir : libPath) candidates.push_back(joinPath(dir, name));
  }
  for (const std::string& candidate : candidates) {
    const FileSpec spec(candidate);
    bool missing = false;
    if (file && spec.hasName() && file->read(osPath(candidate), Coff::kReadWholeAtMost, missing)) {
      found = candidate;
      return true;
    }
    if (!missing && spec.fileExists()) {
      found = candidate;
      return true;
    }
  }
  return false;
}

// Replaces every name of the list by the path it is read from; fails on the
// first name that is not found, before any file is converted. With `files`,
// each file found is read into its place there (see locate).
int locateAll(std::list<std::string>& names, const std::list<std::string>& libPath, Search search,
              std::string& message, std::vector<WholeFile>* files = nullptr) {
  std::list<std::string> found;
  if (files) files->resize(names.size());
  size_t i = 0;
  for (const std::string& name : names) {
    std::string path;
    if (!locate(name, libPath, search, path, files ? &(*files)[i++] : nullptr)) {
      message = "could not find file '" + name + "'.";
      return 0;
    }
    found.push_back(path);
  }
  names.swap(found);
  return 1;
}

// Line numbers point at symbols, so an input with line numbers needs a symbol
// table; the verifier lets every index pass when the table is empty. Each
// line is reported as the verifier reports a bad index.
bool linesHaveSymbols(const Coff& coff, const std::string& origin) {
  if (!coff.cSymbols.empty()) return true;
  bool ok = true;
  for (const auto& [section, lines] : coff.cLineNums) {
    for (size_t j = 0; j < lines.size(); ++j) {
      std::string where = "Coff file '" + coff.cCoffName + "', section '" + section + "' line[" +
                          std::to_string(j) + "] has an invalid ";
      reportError(origin, where + "l_srcndx.");
      reportError(origin, where + "l_fcnndx.");
      ok = false;
    }
  }
  return ok;
}

}  // namespace

// Every check an input passes before the link takes it.
bool Linker::acceptable(const Coff& coff, const std::string& origin) {
  return coff.verify() && linesHaveSymbols(coff, origin);
}

// --- Loading -------------------------------------------------------------------------

int Linker::loadObjectFiles(std::string& message) {
  if (cObjectFile.empty()) {
    message = "no input object files specified.";
    return 0;
  }
  std::vector<WholeFile> files;
  if (!locateAll(cObjectFile, cLibPath, Search::currentDirFirst, message, &files)) return 0;
  cObjectIds.reserve(files.size());
  size_t i = 0;
  for (const std::string& name : cObjectFile) {
    WholeFile& file = files[i++];
    std::unique_ptr<Coff> coff = Coff::make(name, file);
    cObjectIds.push_back(file.id());
    file.dropBytes();
    if (!coff || !acceptable(*coff, "Linker::loadObjectFiles()")) return 0;
    cCoff.push_back(std::move(coff));
  }
  return 1;
}

int Linker::loadLibraryFiles(std::string& message) {
  if (!locateAll(cLibraryFile, cLibPath, Search::libPathOnly, message)) return 0;
  for (const std::string& name : cLibraryFile) {
    std::unique_ptr<Archive> archive = Archive::make(name);
    if (!archive) return 0;
    cArchives.push_back(std::move(archive));
  }
  return 1;
}
