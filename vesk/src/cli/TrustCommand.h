#pragma once

// `velkor trust` installs the root certificate into every trust store (the
// system's, asking for the administrator password, and the browsers'), or
// with --user only into the user's own stores; `velkor untrust` removes it
// from every store. Both print one line per store and end the event loop
// with 0 when every store is as asked.
namespace TrustCommand {

struct Options {
  bool userStoresOnly = false;
  bool verbose = false;
};

void startTrust(Options options);
void startUntrust(bool verbose);

}  // namespace TrustCommand
