#pragma once
// Loading the plug-ins of a calculation: for every submechanism, and for the preparatory
// submechanism, the library its data name and the three procedures (z-function, initialise,
// finalise) looked up in it, once per calculation, on the main thread, before any of them is
// called. The shapes of the procedures and of the records handed to them are the plug-in
// contract, native/plugins/pluginContract.h.
//
// A blank library name means "no plug-in" (null handle and procedures, no message); a blank
// procedure name means "no such procedure" (null, no lookup). Library names come from the
// configuration data and are loaded and run, so only plain file names are loaded: a name that
// holds "/", "\" or ":", or is "." or "..", is refused. Libraries are never released.

#include <string_view>

#include "io/allInputData.h"
#include "platform/dynamicLibrary.h"

namespace calculation {

// The loading step: loadPluginEntry for every submechanism in list order, then for the
// preparatory submechanism.
void loadSubmechanismDlls(io::allData& data);

// One entry: its library (a library that cannot be loaded, or whose name is not a plain file name,
// is the fatal error "Error loading dll <name>." with the reason as a context text; in the
// expected-fatal-error mode the lookups still follow, each non-blank one failing), then its
// z-function, initialise and finalise procedure in that order, each by loadDllFunction; the handle
// and the three addresses are stored in the entry (null where absent).
void loadPluginEntry(io::submechanism& entry);

// The address of the export `procedureName` (trimmed) of the library; null without a lookup for a
// blank name; null with the fatal error "Error loading function <name>." when the library is not
// loaded or has no such export. Nothing is ever called through the null it returns.
void* loadDllFunction(platform::LibraryHandle library, std::string_view procedureName);

} // namespace calculation
