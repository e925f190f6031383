// What a command's run is given besides its command line: the terminal, the
// host context and the inventory client, made on first use.
#pragma once

#include <memory>

namespace kit {
class PluginContext;
}
namespace kit::terminal {
class UI;
}
namespace qst::api {
class InventoryClient;
}

namespace qst {

class CommandContext {
 public:
  CommandContext(kit::terminal::UI& ui, kit::PluginContext& plugin);
  ~CommandContext();
  CommandContext(const CommandContext&) = delete;
  CommandContext& operator=(const CommandContext&) = delete;

  kit::terminal::UI& ui;
  kit::PluginContext& plugin;

  // Making the client refreshes the IAM token once for the run, so it is made
  // when the run first asks the inventory something: a run refused for its
  // command line, or ended at a password prompt, refreshes nothing.
  const api::InventoryClient& Inventory();

 private:
  std::unique_ptr<api::InventoryClient> inventory_;
};

}  // namespace qst
