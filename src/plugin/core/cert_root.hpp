// Where the plug-in keeps certificates unless told otherwise.
#pragma once

#include <string>

namespace kit {
class Environment;
}

namespace qst {

// The default of --certroot: the configuration directory's plugins/qst/qstcerts.
// Reads no file.
std::string DefaultCertRoot(const kit::Environment& env);

}  // namespace qst
