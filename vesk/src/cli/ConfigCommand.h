#pragma once

// `velkor config`: the configuration check as a start does it, then the
// runtime configuration in the layout of config.yaml. Ends the event loop
// with 0, or 1 after saying what failed and what to do.
namespace ConfigCommand {

void start(bool verbose);

}  // namespace ConfigCommand
