// The settings writer's constructor from a manager and a domain: a thin
// adapter over the one from a settings map, kept beside the manager so that
// the file layer never depends on it.
#include "store/file/settings_writer.h"
#include "store/manager/settings_manager.h"

namespace SMImplementation {

SettingsWriter::SettingsWriter(SASM::SettingsManager* manager, const SASM::SimpleString& domain)
    : SettingsWriter(*manager->EnsureSettingsAreLoadedForDomain(domain)) {}

}  // namespace SMImplementation
