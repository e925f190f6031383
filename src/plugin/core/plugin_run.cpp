/*
 * Prepares the run's services in a fixed order (locale, trace logger, colour, then the terminal)
 * before dispatching, so that the commands and the failure reports share the same terminal.
 */
#include "kit/context/plugin_context.hpp"
#include "kit/terminal/color.hpp"
#include "kit/terminal/ui.hpp"
#include "kit/trace/printer.hpp"
#include "plugin/core/failure.hpp"
#include "plugin/core/plugin.hpp"
#include "plugin/i18n/i18n.hpp"

namespace qst {

kit::Status QSTPlugin::Run(kit::PluginContext& context, const std::vector<std::string>& args) {
  i18n::Init(context.Locale(), env_);
  kit::trace::NewLogger(env_, context.Trace());
  kit::terminal::SetColorSetting(context.ColorEnabled());
  kit::terminal::InitColorSupport(env_);
  ui = kit::terminal::NewStdUI(env_);
  return Dispatch(context, *ui, args);
}

void QSTPlugin::ReportFailure(const kit::Error& error) {
  // A failure can be reported before Run has made a terminal, so one is made on demand and kept
  // for any later reports.
  if (!ui) ui = kit::terminal::NewStdUI(env_);
  ShowFailure(*ui, error);
}

}  // namespace qst
