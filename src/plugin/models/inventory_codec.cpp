// Codecs of the inventory records. A listing can hold thousands of resources,
// so Resource decoding dispatches on the key's length before comparing.
#include "plugin/models/codec_internal.hpp"

namespace qst::models::codec {

// The first member of the wrong kind stops the read, and readObject records that key in the error
// path. Unknown keys are skipped.
bool read(Decoder& d, const Value& v, LastOperation& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "type") return read(d, m, out.Type);
    if (key == "state") return read(d, m, out.State);
    if (key == "description") return read(d, m, out.Description);
    if (key == "updated_at") return read(d, m, out.UpdatedAt);
    return true;
  });
}

Value write(const LastOperation& v) {
  return ObjectWriter()
      .put("type", v.Type)
      .put("state", v.State)
      .put("description", v.Description)
      .put("updated_at", v.UpdatedAt)
      .done();
}

// The "start_date" key is stored in StartData and written back under the same key.
bool read(Decoder& d, const Value& v, PlanHistory& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "resource_plan_id") return read(d, m, out.ResourcePlanID);
    if (key == "start_date") return read(d, m, out.StartData);
    return true;
  });
}

Value write(const PlanHistory& v) {
  return ObjectWriter()
      .put("resource_plan_id", v.ResourcePlanID)
      .put("start_date", v.StartData)
      .done();
}

// Keys are bucketed by length, so each key is compared with at most four candidates. For example,
// "created_at" has 10 characters and is checked only against the four 10-character keys. A new key
// must go under the case for its exact length, or it is silently ignored.
bool read(Decoder& d, const Value& v, Resource& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    // A length with no case falls straight through to the final return.
    switch (key.size()) {
      case 2:
        if (key == "id") return read(d, m, out.ID);
        break;
      case 3:
        if (key == "crn") return read(d, m, out.CRN);
        break;
      case 4:
        if (key == "guid") return read(d, m, out.GUID);
        if (key == "name") return read(d, m, out.Name);
        if (key == "type") return read(d, m, out.Type);
        break;
      case 5:
        if (key == "state") return read(d, m, out.State);
        break;
      case 9:
        if (key == "region_id") return read(d, m, out.RegionID);
        break;
      case 10:
        if (key == "account_id") return read(d, m, out.AccountID);
        if (key == "created_at") return read(d, m, out.CreatedAt);
        if (key == "deleted_at") return read(d, m, out.DeletedAt);
        if (key == "updated_at") return read(d, m, out.UpdatedAt);
        break;
      case 11:
        if (key == "create_time") return read(d, m, out.CreateTime);
        if (key == "resource_id") return read(d, m, out.ResourceID);
        break;
      case 12:
        if (key == "plan_history") return read(d, m, out.PlanHistory);
        break;
      case 13:
        if (key == "dashboard_url") return read(d, m, out.DashboardURL);
        break;
      case 14:
        if (key == "last_operation") return read(d, m, out.LastOperation);
        break;
      case 16:
        if (key == "resource_plan_id") return read(d, m, out.ResourcePlanID);
        break;
      case 17:
        if (key == "resource_group_id") return read(d, m, out.ResourceGroupID);
        if (key == "resource_keys_url") return read(d, m, out.ResourceKeysURL);
        break;
      case 20:
        if (key == "resource_aliases_url") return read(d, m, out.ResourceAliasesURL);
        break;
      case 21:
        if (key == "resource_bindings_url") return read(d, m, out.ResourceBindingsURL);
        break;
    }
    // Keys with an unlisted length, or matching nothing in their case, end here and are ignored
    // rather than failing.
    return true;
  });
}

// Keys are written in alphabetical order, not in the input's order or the order of the reader's
// switch.
Value write(const Resource& v) {
  return ObjectWriter()
      .put("account_id", v.AccountID)
      .put("create_time", v.CreateTime)
      .put("created_at", v.CreatedAt)
      .put("crn", v.CRN)
      .put("dashboard_url", v.DashboardURL)
      .put("deleted_at", v.DeletedAt)
      .put("guid", v.GUID)
      .put("id", v.ID)
      .put("last_operation", v.LastOperation)
      .put("name", v.Name)
      .put("plan_history", v.PlanHistory)
      .put("region_id", v.RegionID)
      .put("resource_aliases_url", v.ResourceAliasesURL)
      .put("resource_bindings_url", v.ResourceBindingsURL)
      .put("resource_group_id", v.ResourceGroupID)
      .put("resource_id", v.ResourceID)
      .put("resource_keys_url", v.ResourceKeysURL)
      .put("resource_plan_id", v.ResourcePlanID)
      .put("state", v.State)
      .put("type", v.Type)
      .put("updated_at", v.UpdatedAt)
      .done();
}

// Only these three keys of a page are read; everything else is skipped.
bool read(Decoder& d, const Value& v, ResourcesResponse& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "rows_count") return read(d, m, out.RowsCount);
    if (key == "next_url") return read(d, m, out.NextURL);
    if (key == "resources") return read(d, m, out.Resources);
    return true;
  });
}

Value write(const ResourcesResponse& v) {
  return ObjectWriter()
      .put("rows_count", v.RowsCount)
      .put("next_url", v.NextURL)
      .put("resources", v.Resources)
      .done();
}

// Unknown keys in the error body are ignored. A member of the wrong kind fails with its key named
// in the path.
bool read(Decoder& d, const Value& v, InventoryError& out) {
  return readObject(d, v, [&](std::string_view key, const Value& m) {
    if (key == "error_code") return read(d, m, out.ErrorCode);
    if (key == "message") return read(d, m, out.Message);
    if (key == "status_code") return read(d, m, out.StatusCode);
    if (key == "transaction_id") return read(d, m, out.TransactionID);
    return true;
  });
}

// Written in the same order the reader checks the keys.
Value write(const InventoryError& v) {
  return ObjectWriter()
      .put("error_code", v.ErrorCode)
      .put("message", v.Message)
      .put("status_code", v.StatusCode)
      .put("transaction_id", v.TransactionID)
      .done();
}

}  // namespace qst::models::codec
