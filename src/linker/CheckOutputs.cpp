// Outputs against inputs: neither the executable nor the map file may be one
// of the objects, libraries (as found) or command files that the link reads,
// by name or by identity, so that hard and symbolic links count.
#include <sys/stat.h>

#include <string>

#include "OsPath.h"
#include "linker.h"

namespace {

// A file the link writes, with its identity when it exists already.
class OutputName {
 public:
  explicit OutputName(const std::string& name) : cName(name) {
    cExists = !name.empty() && ::stat(osPath(name).c_str(), &cId) == 0;
  }

  const std::string& name() const { return cName; }

  // True when the input (found, so existing) is this file: the same name, or
  // the same device and inode, so that hard and symbolic links count.
  bool is(const std::string& input, const FileId& inputId) const {
    if (cName.empty()) return false;
    if (input == cName) return true;
    return cExists && inputId.is(cId.st_dev, cId.st_ino);
  }

 private:
  std::string cName;
  struct stat cId {};
  bool cExists = false;
};

// The identity of an input as it is now: unknown when it cannot be looked up.
FileId currentId(const std::string& input) {
  struct stat st;
  if (::stat(osPath(input).c_str(), &st) != 0) return FileId();
  return FileId{st.st_dev, st.st_ino, true};
}

}  // namespace

// The objects read whole while they were found are known by the identity
// they were opened with; every other input is looked up here.
int Linker::checkOutputsSpareInputs(std::string& message) const {
  const OutputName output(cOutputFile), map(cMapFile);
  const std::string* outputHit = nullptr;
  const std::string* mapHit = nullptr;
  auto check = [&](const std::string& input, const FileId* known) {
    const FileId id = known && known->known ? *known : currentId(input);
    if (!outputHit && output.is(input, id)) outputHit = &input;
    if (!mapHit && map.is(input, id)) mapHit = &input;
  };
  size_t i = 0;
  for (const std::string& input : cObjectFile) {
    check(input, i < cObjectIds.size() ? &cObjectIds[i] : nullptr);
    ++i;
  }
  for (const std::list<std::string>* inputs : {&cLibraryFile, &cCommandFiles})
    for (const std::string& input : *inputs) check(input, nullptr);
  if (outputHit) {
    message = "the output file '" + output.name() + "' is the input file '" + *outputHit + "'.";
    return 0;
  }
  if (mapHit) {
    message = "the map file '" + map.name() + "' is the input file '" + *mapHit + "'.";
    return 0;
  }
  return 1;
}
