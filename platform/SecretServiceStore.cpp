/*
 * Keeps credentials in the Secret Service through libsecret's synchronous calls: each credential
 * is one item under a fixed schema with target, user and type attributes, and the password as the
 * item's secret. Write first removes every item of the same target and then stores the new one;
 * Enumerate searches every item of the schema, filters on the target name and reads each secret.
 * Failures of the library come back as GError values, which ErrorOf turns into errno codes through
 * SecretServiceError and then frees.
 */
#include "platform/SecretServiceStore.h"

#include <libsecret/secret.h>

#include <cerrno>
#include <new>
#include <string>
#include <utility>

#include "foundation/CrtNumber.h"

namespace zor::platform {
namespace {

const SecretSchema* Schema() {
  // The flags ask for no exception to matching, so libsecret also matches each item's schema name
  // in searches and clears; the attribute with a null name ends the attribute list.
  static const SecretSchema schema = {"com.talvo.ZorMonitor.Credential",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"type", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// The store's answer as this host's error; frees it.
std::int32_t ErrorOf(GError* error) {
  // A call that failed without filling in an error, such as a false store result with no GError,
  // is reported as EIO.
  if (error == nullptr) return EIO;
  const std::int32_t result = SecretServiceError(error->domain, error->code);
  g_error_free(error);
  return result;
}

struct HashTable {
  // Keys and values are copied in with g_strdup and freed with g_free when the table is released
  // at the end of its scope.
  GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  ~HashTable() { g_hash_table_unref(table); }
  void Put(const char* key, const std::string& value) {
    g_hash_table_insert(table, g_strdup(key), g_strdup(value.c_str()));
  }
};

// Attribute values are plain UTF-8; a target name is matched again ignoring case after the
// search, so the attribute keeps the spelling it was saved with.
String Attribute(GHashTable* attributes, const char* name) {
  const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, name));
  return value ? FromUtf8(value) : String();
}

}  // namespace

std::int32_t SecretServiceError(std::uint32_t domain, int code) {
  // The keyring's objects are missing or locked: its prompt to create or unlock it was dismissed,
  // and the library then asks a collection that does not exist.
  if (domain == SECRET_ERROR) {
    return code == SECRET_ERROR_IS_LOCKED || code == SECRET_ERROR_NO_SUCH_OBJECT ? ECANCELED : EIO;
  }
  if (domain == G_IO_ERROR && code == G_IO_ERROR_CANCELLED) return ECANCELED;
  if (domain == G_DBUS_ERROR) {
    switch (code) {
      case G_DBUS_ERROR_UNKNOWN_METHOD:
      case G_DBUS_ERROR_UNKNOWN_OBJECT:
      case G_DBUS_ERROR_UNKNOWN_INTERFACE:
        return ECANCELED;
      case G_DBUS_ERROR_ACCESS_DENIED:
        return EACCES;
      default:
        // Any other bus error, such as an unknown service name when no keyring daemon runs, counts
        // as no reachable service.
        return ECONNREFUSED;
    }
  }
  // No session bus (its address missing or dead, or starting one failed): nothing to talk to.
  if (domain == G_IO_ERROR || domain == G_SPAWN_ERROR || domain == G_SPAWN_EXIT_ERROR) {
    return ECONNREFUSED;
  }
  return EIO;
}

std::int32_t SecretServiceStore::Write(const StoredCredential& credential) {
  try {
    const std::string target = ToUtf8(credential.targetName);
    {
      // One entry per target name, whoever's user name it held.
      HashTable match;
      // Only the target attribute is given, so items of that target with any user or type are
      // removed; only the error is checked, so clearing nothing is not a failure.
      match.Put("target", target);
      GError* error = nullptr;
      secret_password_clearv_sync(Schema(), match.table, nullptr, &error);
      if (error != nullptr) return ErrorOf(error);
    }
    HashTable attributes;
    attributes.Put("target", target);
    attributes.Put("user", ToUtf8(credential.userName));
    attributes.Put("type", std::to_string(credential.type));
    // The password goes to libsecret as a NUL-terminated UTF-8 string held in wiped memory; the
    // target name also serves as the item's label.
    const SecureBytes password = SecureToUtf8(credential.password);
    GError* error = nullptr;
    const gboolean stored = secret_password_storev_sync(
        Schema(), attributes.table, SECRET_COLLECTION_DEFAULT, target.c_str(),
        reinterpret_cast<const char*>(password.Data()), nullptr, &error);
    if (!stored) return ErrorOf(error);
    return 0;
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

std::int32_t SecretServiceStore::Enumerate(StringView filter, std::vector<StoredCredential>& out) {
  out.clear();
  HashTable any;
  GError* error = nullptr;
  // An empty attribute table matches every item of the schema; without the unlock flag, locked
  // items come back but are not unlocked, and their secrets are asked for up front.
  GList* items = secret_password_searchv_sync(
      Schema(), any.table,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      &error);
  if (error != nullptr) {
    g_list_free_full(items, g_object_unref);
    return ErrorOf(error);
  }
  std::int32_t result = 0;
  try {
    for (GList* at = items; at != nullptr; at = at->next) {
      auto* item = static_cast<SecretRetrievable*>(at->data);
      GHashTable* attributes = secret_retrievable_get_attributes(item);
      if (attributes == nullptr) continue;
      StoredCredential credential;
      credential.targetName = Attribute(attributes, "target");
      credential.userName = Attribute(attributes, "user");
      const String type = Attribute(attributes, "type");
      credential.type = type.empty() ? kGenericCredential : StrToULong(type);
      g_hash_table_unref(attributes);
      // The filter is applied after the search, on the spelling the target name was stored with.
      if (!MatchesCredentialFilter(filter, credential.targetName)) continue;

      GError* secretError = nullptr;
      SecretValue* value = secret_retrievable_retrieve_secret_sync(item, nullptr, &secretError);
      // A failed secret read is not reported; the item is dropped like a locked one.
      if (secretError != nullptr) g_error_free(secretError);
      if (value == nullptr) continue;  // locked
      gsize length = 0;
      const gchar* bytes = secret_value_get(value, &length);
      credential.password = SecureFromUtf8(bytes, length);
      secret_value_unref(value);
      out.push_back(std::move(credential));
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory drops every credential gathered so far rather than returning a partial
    // list.
    out.clear();
    result = ENOMEM;
  }
  g_list_free_full(items, g_object_unref);
  return result;
}

}  // namespace zor::platform
