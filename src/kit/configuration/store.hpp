// The machinery shared by the two configuration stores (used by
// core_config.cpp only): a record loaded once on first use, read under a
// shared lock, changed under an exclusive one, and written back through a
// locked re-read of the file so that changes made by other processes survive.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "kit/configuration/persistor.hpp"
#include "kit/configuration/records.hpp"

namespace kit::configuration {

using ErrorHandler = std::function<void(const Error&)>;

namespace detail {

template <class Data>
class Store {
 public:
  using Change = std::function<void(Data&)>;
  using Members = std::vector<std::pair<std::string, std::string>>;

  // `stamp` runs before every whole-record save (not when the file is first created).
  Store(std::unique_ptr<Persistor> persistor, ErrorHandler onError, Data defaults,
        Change stamp = {})
      : data_(defaults),
        defaults_(std::move(defaults)),
        persistor_(std::move(persistor)),
        onError_(std::move(onError)),
        stamp_(std::move(stamp)) {}

  template <class F>
  auto Read(F&& read) const {
    std::shared_lock lock(mutex_);
    ensureLoaded();
    return read(static_cast<const Data&>(data_));
  }

  // Applies `change` to the newest record in the file and saves the whole record.
  void UpdateRecord(const Change& change) {
    std::unique_lock lock(mutex_);
    ensureLoaded();
    Data next = data_;
    auto saved = persistor_->Update(
        [&](const std::optional<std::string>& current) -> Result<std::optional<std::string>> {
          if (current) {
            Data fresh = defaults_;
            KIT_TRY(fresh.Unmarshal(*current));
            next = std::move(fresh);
          }
          change(next);
          if (stamp_) stamp_(next);
          KIT_TRY_ASSIGN(auto bytes, next.Marshal());
          next.raw = next.ToJSON();
          return std::optional<std::string>(std::move(bytes));
        });
    if (saved) {
      data_ = std::move(next);
      return;
    }
    change(data_);
    onError_(saved.error());
  }

  // Sets top-level string members: in the file as it is now (all its other
  // members kept, names sorted at every depth) and, through `apply`, in the
  // record. The file is re-read under its lock, so members that another
  // process wrote since this one loaded the file are kept.
  void UpdateMembers(const Members& members, const Change& apply) {
    std::unique_lock lock(mutex_);
    ensureLoaded();
    std::optional<Error> declined;
    auto saved = writeMembers([&](const Data&) -> Result<Members> { return members; },
                              [&](Data& data, const Members&) { apply(data); }, declined);
    if (saved) return;
    keepInMemory(members, [&](Data& data) { apply(data); });
    onError_(saved.error());
  }

  // As UpdateMembers, with the members that `make` gives. `make` runs under
  // the file's lock and receives the record as the file holds it then, so
  // what it computes from that record and what is written are one step for
  // every other process. When `make` fails nothing is written and its error
  // is returned; failures of the file itself go to the error handler. The
  // write may still be finishing on return (Persistor::UpdateAside): the
  // caller goes on with the new members at once, and FinishWrites reports
  // how the write ended.
  Status UpdateMembersFrom(const std::function<Result<Members>(const Data& stored)>& make,
                           const std::function<void(Data&, const Members&)>& apply) {
    std::unique_lock lock(mutex_);
    ensureLoaded();
    std::optional<Members> made;
    std::optional<Error> declined;
    auto saved = writeMembers(
        [&](const Data& stored) -> Result<Members> {
          auto members = make(stored);
          if (members) made = *members;
          return members;
        },
        apply, declined, &Persistor::UpdateAside);
    if (declined) return Fail(std::move(*declined));
    if (saved) return {};
    if (made) keepInMemory(*made, [&](Data& data) { apply(data, *made); });
    onError_(saved.error());
    return {};
  }

  // Waits for a write left finishing; its failure goes to the error handler.
  void FinishWrites() {
    std::unique_lock lock(mutex_);
    if (auto finished = persistor_->FinishWrites(); !finished) onError_(finished.error());
  }

 private:
  // The locked read-change-write of UpdateMembers; `declined` receives the
  // error of `make`, in which case nothing is written.
  Status writeMembers(const std::function<Result<Members>(const Data& stored)>& make,
                      const std::function<void(Data&, const Members&)>& apply,
                      std::optional<Error>& declined,
                      Status (Persistor::*update)(const Persistor::Change&) = &Persistor::Update) {
    Data next = data_;
    auto saved = (*persistor_.*update)(
        [&](const std::optional<std::string>& current) -> Result<std::optional<std::string>> {
          json::Value base;
          if (current) {
            Data fresh = defaults_;
            KIT_TRY(fresh.Unmarshal(*current));
            KIT_TRY_ASSIGN(auto object, ParseObject(*current));
            base = std::move(object);
            next = std::move(fresh);
          } else {
            base = data_.ToJSON();
          }
          auto members = make(static_cast<const Data&>(next));
          if (!members) {
            declined = members.error();
            return std::optional<std::string>();
          }
          for (const auto& [name, value] : *members) base[name] = value;
          apply(next, *members);
          next.raw = base;
          return std::optional<std::string>(json::Write(SortKeys(base), 2));
        });
    if (saved && !declined) data_ = std::move(next);
    return saved;
  }

  // The process goes on with the new values even though the file could not take them.
  void keepInMemory(const Members& members, const Change& apply) {
    apply(data_);
    for (const auto& [name, value] : members) data_.raw[name] = value;
  }

  // Loads the file once, whatever the outcome. Failures go to the error handler
  // and leave the defaults in place; a file that cannot be decoded is not touched.
  void ensureLoaded() const {
    std::lock_guard guard(loadMutex_);
    if (loaded_) return;
    loaded_ = true;
    auto loaded = persistor_->Load(data_);
    if (!loaded) onError_(loaded.error());
  }

  mutable std::shared_mutex mutex_;
  mutable std::mutex loadMutex_;
  mutable bool loaded_ = false;
  mutable Data data_;
  const Data defaults_;
  std::unique_ptr<Persistor> persistor_;
  ErrorHandler onError_;
  Change stamp_;
};

}  // namespace detail
}  // namespace kit::configuration
