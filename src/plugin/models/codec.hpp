// JSON decoding and encoding of the service records.
//
// Decoding follows the services' conventions: unknown keys are ignored, a
// missing key or a JSON null leaves the member empty (absent for optional
// members and lists), and a value of the wrong kind fails the whole decoding
// with a kit::Error of kind Decode naming the member, e.g.
//   invalid value for "tasks[1].progress_percent": expected an integer, got a string
// Integers reject fractions and values beyond 64 bits; timestamps must be RFC 3339.
//
// Encoding writes every member in declared order under its key, absent optional
// members and lists as null, except members documented as left out when empty.
#pragma once

#include <string_view>

#include "kit/core/json_writer.hpp"
#include "kit/core/result.hpp"
#include "plugin/models/parse.hpp"
#include "plugin/models/records.hpp"

namespace qst::models {

// Decodes into `record`, which should be default-constructed. On failure the
// record may be partly filled; callers discard it.
template <class T>
kit::Status Decode(const kit::json::Value& json, T& record);

template <class T>
kit::json::Value Encode(const T& record);

template <class T>
kit::Result<T> Decode(const kit::json::Value& json) {
  T record{};
  KIT_TRY(Decode(json, record));
  return record;
}

// Parses the text (ParseJSON) and decodes it.
template <class T>
kit::Result<T> DecodeJSON(std::string_view text) {
  KIT_TRY_ASSIGN(auto json, ParseJSON(text));
  return Decode<T>(json);
}

// Inventory pages take a faster reader with the same results and errors.
template <>
kit::Result<ResourcesResponse> DecodeJSON<ResourcesResponse>(std::string_view text);

// The record types Decode and Encode are available for (instantiated in the
// library; anything else fails to link).
// clang-format off
#define QST_MODELS_FOR_EACH_RECORD(X) \
  X(Deployment) \
  X(DeploymentWrapper) \
  X(Task) \
  X(TaskWrapper) \
  X(Tasks) \
  X(TaskErrorWrapper) \
  X(Backup) \
  X(BackupWrapper) \
  X(Backups) \
  X(Host) \
  X(Authentication) \
  X(Certificate) \
  X(URIConnection) \
  X(PostgresConnection) \
  X(RedissConnection) \
  X(MongoConnection) \
  X(AMQPSConnection) \
  X(UnknownConnection) \
  X(CLIConnection) \
  X(Connection) \
  X(ConnectionWrapper) \
  X(MemoryGroup) \
  X(CPUGroup) \
  X(Group) \
  X(Groups) \
  X(MemoryGroupSet) \
  X(CPUGroupSet) \
  X(GroupSet) \
  X(SetGroup) \
  X(Version) \
  X(Deployable) \
  X(Deployables) \
  X(User) \
  X(UserWrapper) \
  X(UserTemplateValues) \
  X(WhitelistIPAddress) \
  X(WhitelistIPAddressWrapper) \
  X(WhitelistIPAddressListWrapper) \
  X(ConfigurationSettings) \
  X(LastOperation) \
  X(PlanHistory) \
  X(Resource) \
  X(ResourcesResponse) \
  X(InventoryError) \
  X(List<Task>) \
  X(List<Backup>) \
  X(List<Group>) \
  X(List<Deployable>) \
  X(List<WhitelistIPAddress>) \
  X(List<Resource>)
// clang-format on

#define QST_MODELS_DECLARE_CODEC(T)                                   \
  extern template kit::Status Decode<T>(const kit::json::Value&, T&); \
  extern template kit::json::Value Encode<T>(const T&);
QST_MODELS_FOR_EACH_RECORD(QST_MODELS_DECLARE_CODEC)
#undef QST_MODELS_DECLARE_CODEC

}  // namespace qst::models
