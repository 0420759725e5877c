#include "startup/ServiceRegistry.h"

#include <cxxabi.h>

#include <cstdlib>

namespace {

QString readableName(std::type_index key) {
  int status = 0;
  char *demangled = abi::__cxa_demangle(key.name(), nullptr, nullptr, &status);
  const QString name = QString::fromLatin1(status == 0 ? demangled : key.name());
  std::free(demangled);
  return name;
}

}  // namespace

ServiceRegistry &ServiceRegistry::instance() {
  static ServiceRegistry registry;
  return registry;
}

void ServiceRegistry::reset() {
  // Moved out first: an instance's destructor may look up other services.
  auto entries = std::move(entries_);
  entries_.clear();
  order_.clear();
}

void ServiceRegistry::insert(std::type_index key, Entry entry) {
  order_.removeAll(readableName(key));
  order_.append(readableName(key));
  entries_.insert_or_assign(key, std::move(entry));
}

std::shared_ptr<void> ServiceRegistry::lookup(std::type_index key) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) throw ServiceNotRegistered(readableName(key));
  Entry &entry = found->second;
  switch (entry.lifetime) {
    case Lifetime::factory:
      return entry.build();
    case Lifetime::lazySingleton:
      if (!entry.instance) entry.instance = entry.build();
      return entry.instance;
    case Lifetime::singleton:
      break;
  }
  return entry.instance;
}
