// Building blocks of the record codecs: readers that walk decoded JSON values
// in place and writers that build the output values. Used only inside
// qst_models.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/core/json_writer.hpp"
#include "kit/core/result.hpp"
#include "plugin/models/records.hpp"

namespace qst::models::codec {

using kit::json::Value;

// Collects the first failure of a decoding and the path of members and
// elements leading to it; the path is built only while a failure unwinds.
class Decoder {
 public:
  bool fail(std::string problem) {
    problem_ = std::move(problem);
    return false;
  }
  // Record that the failure happened inside member `key` / element `index`.
  bool inMember(std::string_view key);
  bool inElement(std::size_t index);
  kit::Error error() const;

 private:
  std::string problem_;
  std::string path_;
};

// "expected <what>, got <kind of value>"
std::string expected(std::string_view what, const Value& got);

bool read(Decoder& d, const Value& v, std::string& out);
bool read(Decoder& d, const Value& v, std::int64_t& out);
bool read(Decoder& d, const Value& v, bool& out);
bool read(Decoder& d, const Value& v, Timestamp& out);
bool read(Decoder& d, const Value& v, AnyJSON& out);
bool read(Decoder& d, const Value& v, TextMap& out);

Value write(const std::string& v);
Value write(std::int64_t v);
Value write(bool v);
Value write(const Timestamp& v);
Value write(const AnyJSON& v);
Value write(const TextMap& v);

#define QST_MODELS_DECLARE_READ_WRITE(T)         \
  bool read(Decoder& d, const Value& v, T& out); \
  Value write(const T& v);
QST_MODELS_DECLARE_READ_WRITE(Deployment)
QST_MODELS_DECLARE_READ_WRITE(DeploymentWrapper)
QST_MODELS_DECLARE_READ_WRITE(Task)
QST_MODELS_DECLARE_READ_WRITE(TaskWrapper)
QST_MODELS_DECLARE_READ_WRITE(Tasks)
QST_MODELS_DECLARE_READ_WRITE(TaskErrorWrapper)
QST_MODELS_DECLARE_READ_WRITE(Backup)
QST_MODELS_DECLARE_READ_WRITE(BackupWrapper)
QST_MODELS_DECLARE_READ_WRITE(Backups)
QST_MODELS_DECLARE_READ_WRITE(Host)
QST_MODELS_DECLARE_READ_WRITE(Authentication)
QST_MODELS_DECLARE_READ_WRITE(Certificate)
QST_MODELS_DECLARE_READ_WRITE(URIConnection)
QST_MODELS_DECLARE_READ_WRITE(PostgresConnection)
QST_MODELS_DECLARE_READ_WRITE(RedissConnection)
QST_MODELS_DECLARE_READ_WRITE(MongoConnection)
QST_MODELS_DECLARE_READ_WRITE(AMQPSConnection)
QST_MODELS_DECLARE_READ_WRITE(UnknownConnection)
QST_MODELS_DECLARE_READ_WRITE(CLIConnection)
QST_MODELS_DECLARE_READ_WRITE(Connection)
QST_MODELS_DECLARE_READ_WRITE(ConnectionWrapper)
QST_MODELS_DECLARE_READ_WRITE(MemoryGroup)
QST_MODELS_DECLARE_READ_WRITE(CPUGroup)
QST_MODELS_DECLARE_READ_WRITE(DiskGroup)
QST_MODELS_DECLARE_READ_WRITE(Group)
QST_MODELS_DECLARE_READ_WRITE(Groups)
QST_MODELS_DECLARE_READ_WRITE(MemoryGroupSet)
QST_MODELS_DECLARE_READ_WRITE(CPUGroupSet)
QST_MODELS_DECLARE_READ_WRITE(DiskGroupSet)
QST_MODELS_DECLARE_READ_WRITE(GroupSet)
QST_MODELS_DECLARE_READ_WRITE(SetGroup)
QST_MODELS_DECLARE_READ_WRITE(Version)
QST_MODELS_DECLARE_READ_WRITE(Deployable)
QST_MODELS_DECLARE_READ_WRITE(Deployables)
QST_MODELS_DECLARE_READ_WRITE(User)
QST_MODELS_DECLARE_READ_WRITE(UserWrapper)
QST_MODELS_DECLARE_READ_WRITE(UserTemplateValues)
QST_MODELS_DECLARE_READ_WRITE(WhitelistIPAddress)
QST_MODELS_DECLARE_READ_WRITE(WhitelistIPAddressWrapper)
QST_MODELS_DECLARE_READ_WRITE(WhitelistIPAddressListWrapper)
QST_MODELS_DECLARE_READ_WRITE(ConfigurationSettings)
QST_MODELS_DECLARE_READ_WRITE(LastOperation)
QST_MODELS_DECLARE_READ_WRITE(PlanHistory)
QST_MODELS_DECLARE_READ_WRITE(Resource)
QST_MODELS_DECLARE_READ_WRITE(ResourcesResponse)
QST_MODELS_DECLARE_READ_WRITE(InventoryError)
#undef QST_MODELS_DECLARE_READ_WRITE

template <class T>
bool read(Decoder& d, const Value& v, std::optional<T>& out) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  if (!out) out.emplace();
  return read(d, v, *out);
}

template <class T>
bool read(Decoder& d, const Value& v, List<T>& out) {
  out.clear();
  if (v.is_null()) {
    out.setPresent(false);
    return true;
  }
  if (!v.is_array()) return d.fail(expected("an array", v));
  const auto& array = v.get_ref<const Value::array_t&>();
  out.setPresent(true);
  out.reserve(array.size());
  for (const auto& element : array) {
    if (!read(d, element, out.emplace_back())) return d.inElement(out.size() - 1);
  }
  return true;
}

// Calls member(key, value) -> bool for each member of an object; a null
// leaves the record as it is.
template <class F>
bool readObject(Decoder& d, const Value& v, F&& member) {
  if (v.is_null()) return true;
  if (!v.is_object()) return d.fail(expected("an object", v));
  for (const auto& [key, value] : v.get_ref<const Value::object_t&>()) {
    if (!member(std::string_view(key), value)) return d.inMember(key);
  }
  return true;
}

template <class T>
Value write(const std::optional<T>& v) {
  return v ? write(*v) : Value(nullptr);
}

template <class T>
Value write(const List<T>& list) {
  if (!list.present()) return Value(nullptr);
  Value out = Value::array();
  auto& array = out.get_ref<Value::array_t&>();
  array.reserve(list.size());
  for (const auto& element : list) array.push_back(write(element));
  return out;
}

// Appends members in order (keys are distinct by construction).
class ObjectWriter {
 public:
  template <class T>
  ObjectWriter& put(const char* key, const T& member) {
    object().emplace_back(key, write(member));
    return *this;
  }
  // Leaves out an absent optional member.
  template <class T>
  ObjectWriter& putUnlessAbsent(const char* key, const std::optional<T>& member) {
    if (member) put(key, *member);
    return *this;
  }
  // Leaves out an absent or empty list.
  template <class T>
  ObjectWriter& putUnlessEmpty(const char* key, const List<T>& member) {
    if (!member.empty()) put(key, member);
    return *this;
  }
  Value done() { return std::move(value_); }

 private:
  Value::object_t& object() { return value_.get_ref<Value::object_t&>(); }
  Value value_ = Value::object();
};

}  // namespace qst::models::codec
