#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

// A lookup of a service that was never registered.
class ServiceNotRegistered : public std::logic_error {
 public:
  explicit ServiceNotRegistered(const QString &key)
      : std::logic_error(("no service is registered for " + key).toStdString()) {}
};

// The process-wide registry of services, keyed by the type they are looked
// up by. A factory builds a new instance at every lookup, a lazy singleton
// at the first lookup, a singleton is built before it is registered.
class ServiceRegistry {
 public:
  static ServiceRegistry &instance();

  template <class Key>
  void registerFactory(std::function<std::shared_ptr<Key>()> build) {
    add<Key>(Lifetime::factory, std::move(build), nullptr);
  }
  template <class Key>
  void registerLazySingleton(std::function<std::shared_ptr<Key>()> build) {
    add<Key>(Lifetime::lazySingleton, std::move(build), nullptr);
  }
  template <class Key>
  void registerSingleton(std::shared_ptr<Key> instance) {
    add<Key>(Lifetime::singleton, nullptr, std::move(instance));
  }

  // Throws ServiceNotRegistered.
  template <class Key>
  std::shared_ptr<Key> get() {
    return std::static_pointer_cast<Key>(lookup(typeid(Key)));
  }
  template <class Key>
  bool isRegistered() const {
    return entries_.contains(typeid(Key));
  }

  // Forgets every registration and every instance.
  void reset();
  // The keys in the order they were registered.
  const QStringList &registrationOrder() const { return order_; }

 private:
  enum class Lifetime { factory, lazySingleton, singleton };
  struct Entry {
    Lifetime lifetime;
    std::function<std::shared_ptr<void>()> build;
    std::shared_ptr<void> instance;
  };

  template <class Key>
  void add(Lifetime lifetime, std::function<std::shared_ptr<Key>()> build,
           std::shared_ptr<Key> instance) {
    std::function<std::shared_ptr<void>()> erased;
    if (build) erased = [build = std::move(build)] { return std::shared_ptr<void>(build()); };
    insert(typeid(Key), Entry{lifetime, std::move(erased), std::move(instance)});
  }
  void insert(std::type_index key, Entry entry);
  std::shared_ptr<void> lookup(std::type_index key);

  std::unordered_map<std::type_index, Entry> entries_;
  QStringList order_;
};
