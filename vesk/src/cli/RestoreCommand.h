#pragma once

// `velkor restore`: undoes what a run that did not stop left behind and
// says what it undid. Ends the event loop with 0, also when there was
// nothing to undo; 1 when undoing failed.
namespace RestoreCommand {

void start(bool verbose);

}  // namespace RestoreCommand
