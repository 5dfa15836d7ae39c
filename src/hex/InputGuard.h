// The HEX files must never replace the COFF file they are made from: a name
// such as fw.hex for the input, or a link to it, would otherwise have the
// input written over with its own HEX text. Nor may the two files of INHX8S
// be one file (prog.hxl a link to prog.hxh): the high bytes would be written
// over the low ones.
#ifndef ZV_HEX_INPUTGUARD_H
#define ZV_HEX_INPUTGUARD_H

#include <string>
#include <vector>

// False, after reporting it, when one of the outputs is the input file itself
// (the same file, whatever the name it is reached by).
bool outputsSpareInput(const std::string& coffName, const std::vector<std::string>& outputs);

// False, after reporting it, when two of the outputs are one file: the same
// name, the same file, or links that lead to one place, existing or not.
bool outputsSpareEachOther(const std::vector<std::string>& outputs);

#endif
