/*
 * Renders snapshots as gauge families in the text exposition form. Writer builds the text: Family
 * writes a family's HELP and TYPE lines, Sample writes one sample line with escaped labels, and
 * Take hands the text over at the end. The up, poll duration and last-success families come from
 * the latest poll; the role, license, connection and item families come only from the last poll
 * that reached the server, and are left out while there is none. The four item families go through
 * ItemFamily, which differs only in the counter it reads.
 */
#include "monitoring/MetricsText.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace zor::monitoring {
namespace {

using Labels = std::initializer_list<std::pair<const char*, std::string>>;

class Writer {
 public:
  // Every family is typed gauge, the timestamps included.
  void Family(const char* name, const char* help) {
    text_ += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n";
  }
  // zor_up with server "a" and value 1 gives the line zor_up{server="a"} 1; without labels the
  // braces are left out, and %.15g writes whole numbers without a decimal point.
  void Sample(const char* name, Labels labels, double value) {
    text_ += name;
    const char* separator = "{";
    for (const auto& [key, labelValue] : labels) {
      text_ += std::string(separator) + key + "=\"" + EscapeLabelValue(labelValue) + "\"";
      separator = ",";
    }
    if (labels.size() != 0) text_ += "}";
    char number[64];
    std::snprintf(number, sizeof number, " %.15g\n", value);
    text_ += number;
  }
  // Moves the text out, so it is called once, after the last sample.
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// One sample per snapshot row, that is per item and packet, not summed; the packet labels keep
// those series apart. The member pointer picks the counter, e.g. &ItemUsage::borrowed.
void ItemFamily(Writer& out, const ServerSnapshot& snapshot, const char* name, const char* help,
                std::int64_t ItemUsage::*field) {
  out.Family(name, help);
  for (const ItemUsage& item : snapshot.items) {
    out.Sample(name,
               {{"server", snapshot.serverName},
                {"kind", item.isSystem ? "system" : "module"},
                {"number", std::to_string(item.itemId)},
                {"name", item.name},
                {"packet", std::to_string(item.packetId)},
                {"packet_name", item.packetName},
                {"pool", item.isPool ? "true" : "false"}},
               static_cast<double>(item.*field));
  }
}

}  // namespace

std::string EscapeLabelValue(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string RenderMetrics(const ServerSnapshot& latest, const ServerSnapshot* lastGood,
                          MetricsFormat format) {
  Writer out;
  const std::string& server = latest.serverName;
  out.Family("zor_up", "Whether the last poll reached the server (1) or not (0).");
  out.Sample("zor_up", {{"server", server}}, latest.up ? 1 : 0);
  out.Family("zor_poll_duration_seconds", "How long the last poll of the server took.");
  out.Sample("zor_poll_duration_seconds", {{"server", server}}, latest.pollSeconds);
  out.Family("zor_last_successful_poll_timestamp_seconds",
             "When a poll last reached the server (0: never since the exporter started).");
  out.Sample("zor_last_successful_poll_timestamp_seconds", {{"server", server}},
             lastGood ? static_cast<double>(lastGood->polledAtUnix) : 0);
  if (lastGood != nullptr) {
    const ServerSnapshot& good = *lastGood;
    out.Family("zor_server_role",
               "The member of the server that answered the last successful poll, by role.");
    // Three samples with exactly one of them 1, so a query can pick out the answering member by
    // its role label.
    for (ServerRole role : {ServerRole::Standalone, ServerRole::Primary, ServerRole::Standby}) {
      out.Sample("zor_server_role",
                 {{"server", server}, {"role", RoleName(role)}, {"address", good.address}},
                 good.role == role ? 1 : 0);
    }
    out.Family("zor_license_unlimited", "Whether the server's license has no end date.");
    out.Sample("zor_license_unlimited", {{"server", server}}, good.licenseUnlimited ? 1 : 0);
    // For an unlimited license the end timestamp family is left out entirely rather than given a
    // placeholder value.
    if (!good.licenseUnlimited) {
      out.Family("zor_license_end_timestamp_seconds", "When the server's license ends (UTC).");
      out.Sample("zor_license_end_timestamp_seconds", {{"server", server}},
                 static_cast<double>(good.licenseEndUnix));
    }
    out.Family("zor_connections", "Connections of the server by kind.");
    // The index runs over the ConnectionKind values in order, which is the order of the
    // connections array.
    for (std::size_t kind = 0; kind < kConnectionKinds; ++kind) {
      out.Sample(
          "zor_connections",
          {{"server", server}, {"kind", ConnectionKindName(static_cast<ConnectionKind>(kind))}},
          static_cast<double>(good.connections[kind]));
    }
    ItemFamily(out, good, "zor_license_in_use", "Licenses of an item in use.", &ItemUsage::inUse);
    ItemFamily(out, good, "zor_licenses", "Licenses of an item in all (its total).",
               &ItemUsage::total);
    ItemFamily(out, good, "zor_license_borrowed", "Licenses of an item borrowed.",
               &ItemUsage::borrowed);
    ItemFamily(out, good, "zor_license_borrow_limit", "Licenses of an item that may be borrowed.",
               &ItemUsage::borrowLimit);
  }
  std::string text = out.Take();
  // OpenMetrics text has to end with this marker; Prometheus text has none.
  if (format == MetricsFormat::OpenMetrics) text += "# EOF\n";
  return text;
}

}  // namespace zor::monitoring
