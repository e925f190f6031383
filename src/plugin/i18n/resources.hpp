// The plug-in's own catalogues (en_US, zh_Hans), embedded like the kit's.
#pragma once

#include <span>

#include "kit/i18n/resources.hpp"

namespace qst::i18n::resources {

std::span<const kit::i18n::EmbeddedFile> EmbeddedFiles();
// en_US as plain strings.
std::span<const kit::i18n::EmbeddedMessage> BuiltinMessages();

}  // namespace qst::i18n::resources
