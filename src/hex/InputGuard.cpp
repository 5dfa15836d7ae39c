/*
 * Stops any HEX output from replacing the COFF input or another output, reporting the first clash
 * found.
 */
#include "InputGuard.h"

#include <sys/stat.h>

#include "OsPath.h"
#include "Reporter.h"
#include "SameFile.h"

bool outputsSpareInput(const std::string& coffName, const std::vector<std::string>& outputs) {
  struct stat input;
  // An input that stat cannot read passes; an output not yet made is skipped.
  if (::stat(osPath(coffName).c_str(), &input) != 0) return true;
  for (const std::string& name : outputs) {
    struct stat output;
    if (::stat(osPath(name).c_str(), &output) != 0) continue;
    if (!sameIdentity(output, input)) continue;
    reportError("main()", "Hex file '" + name + "' is the Coff file '" + coffName +
                              "'; the input would be overwritten.");
    return false;
  }
  return true;
}

bool outputsSpareEachOther(const std::vector<std::string>& outputs) {
  // Each later name is compared with every earlier one.
  for (size_t later = 1; later < outputs.size(); ++later) {
    for (size_t earlier = 0; earlier < later; ++earlier) {
      if (!sameFile(outputs[later], outputs[earlier])) continue;
      reportError("main()", "Hex file '" + outputs[later] + "' is the Hex file '" +
                                outputs[earlier] + "'; one would overwrite the other.");
      return false;
    }
  }
  return true;
}
